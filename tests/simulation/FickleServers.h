/*
 * Plays the servers behind the connectivity check and the download test, drawing its whims from
 * the simulation's Dice so that a seed repeats them. A request enters through receive(), deliver()
 * settles when and how often its reply runs, and a passed check leads on to a second delivery with
 * the parameters. Other messages go straight to the SimulatedWorld. Failed checks are also passed
 * to the Referee, which may then allow more time. Queued replies point back to this object, so
 * none may run after its end.
 */
#pragma once

#include "SimulatedWorld.h"
#include "connectivity/BrelDefaultInterfaceSelectorIcdState.h"
#include "simulation/Dice.h"
#include "simulation/Referee.h"

// Stands between the library's requests and a SimulatedWorld, and has them answered at once, late,
// twice, never or with nonsense. The host's loop must have run dry before this is destroyed.
class FickleServers {
public:
    using Delay = std::chrono::milliseconds;

    static constexpr Delay kLatestAnswer{30'000};

    // mWorld copies the handler that the host has at this moment. Build this before installing a
    // handler that calls receive(), or forwarded messages would come back here.
    FickleServers(standin::Host& host, Dice& dice, Journal& journal, Referee& referee)
        : mHost(host), mDice(dice), mJournal(journal), mReferee(referee), mWorld(host.onMessage) {}

    void setInternet(Internet internet) { mInternet = internet; }

    void receive(const standin::Message& message) {
        if (message.id == REQUEST_CONNECTIVITY_CHECK) {
            // Remembered even when no answer will come, because answerUnasked() refers to it. The
            // reply captures its own copy, since another check may replace this one before a late
            // reply runs.
            mLastCheck = message.as<ConnectivityCheckRequest>();
            if (mInternet != Internet::kSilent)
                deliver([this, check = mLastCheck] { answer(check); });
        } else if (message.id == REQUEST_START_ACTIVE_PROBE) {
            if (mIgnoresDownloads) return;
            // The mood is drawn when the reply runs, so two copies of one reply can differ.
            deliver([this, message] { isMoody() ? answerDownloadOddly() : mWorld(message); });
        } else {
            mWorld(message);
        }
    }

    void answerUnasked() {
        if (mDice.oneIn(2)) return answerDownloadOddly();
        mDice.oneIn(2) ? answer(mLastCheck) : sendParameters(mLastCheck);
    }

private:
    bool isMoody() { return mDice.oneIn(mMoodOdds); }

    void deliver(const std::function<void()>& reply) {
        if (!isMoody()) return mHost.loop.post(SimulatedWorld::kAnswerDelay, reply);
        // A quarter of the moody replies are lost and a quarter come twice.
        for (int copies = mDice.pick({0, 1, 1, 2}); copies > 0; --copies) {
            if (mDice.oneIn(4)) {
                // Runs before deliver() returns, so the library can get its answer while still
                // inside its own request.
                reply();
            } else {
                const Delay latest = mDice.pick({Delay(1), Delay(7000), kLatestAnswer});
                // A bound of 1 gives a delay of 0 ms, and one of 30,000 gives at most 29,999.
                mHost.loop.post(Delay(mDice.below(latest.count())), reply);
            }
        }
    }

    void answer(ConnectivityCheckRequest check) {
        auto result = mInternet == Internet::kOk ? ICD_HTTP_PASSED : ICD_HTTP_FAILED;
        if (isMoody()) {
            result = mDice.pick({ICD_HTTP_PASSED_UNRECORDED, ICD_HTTP_FAILED, ICD_HTTP_BLACKLIST});
        }
        mJournal.note("HTTP check", check.transactionId, "ends with", result);
        if (result == ICD_HTTP_FAILED) notePortal();
        mHost.raise(SRM_ICD_HTTP_RESULT_EVENT,
                    OrvSrmIcdHttpResultEventData{result, isMoody() ? nullptr : check.bssid,
                                                 check.transactionId});
        // These go through deliver() as well, so parameters can follow up to 30 s after an answer
        // that was itself 30 s late. Whoever drains the loop has to allow for both.
        if (result < ICD_HTTP_FAILED) deliver([this, check] { sendParameters(check); });
    }

    // ICD_Disabled counts as it stood at the first of a series of failures.
    void notePortal() {
        const auto* icd = BrelDefaultInterfaceSelectorIcdState::getInstance();
        if (!icd) return;
        // Outside a retest this failure is the first of its series, so the setting is latched
        // here. Later failures reuse it even if the policy has been rewritten since.
        if (!icd->ICDRetestInProgress()) {
            mPortalIsAwaited = activeModulesConfiguration()->icd.ICD_Disabled;
        }
        if (mPortalIsAwaited) mReferee.excuseEstimations();
    }

    void sendParameters(ConnectivityCheckRequest check) {
        // A braced list is evaluated from left to right, so the rolls keep their order on every
        // compiler.
        const OrvSrmIcdResultEventData parameters{
            .bssid = isMoody() ? nullptr : check.bssid,
            .flags = static_cast<uint8_t>(mDice.oneIn(2) ? 0 : mDice.below(UINT8_MAX)),
            .transactionId = check.transactionId,
            .icdProbability = mDice.pick({0U, 50U, 100U}),
            .icdQuota = mDice.pick({0U, 1U, 100U}),
            .bqeProbability = mDice.pick({0U, 50U, 100U}),
            .bqeQuota = mDice.pick({0U, 1U, 100U}),
            .maxBandwidthKbps = mDice.pick({0U, 1000U, 40'000U, UINT32_MAX}),
            .throughputKbps = mDice.pick({0U, 300U, 50'000U, UINT32_MAX}),
            .throughputDeviationKbps = mDice.pick({0U, 100U, UINT32_MAX})};
        // The plus promotes the flags to int, which prints as a number and not as a character.
        mJournal.note("parameters of check", check.transactionId, "with flags", +parameters.flags);
        mHost.raise(SRM_ICD_RESULT_EVENT, parameters);
    }

    void answerDownloadOddly() {
        // The bound lets the result run to one past JRTT_STOP_AND_PASS.
        const OrvSrmJrttResultEventData answer{
            .result = static_cast<OrvJrttResult>(mDice.below(JRTT_STOP_AND_PASS + 2)),
            .jrttMillis = mDice.pick({0U, 100U, UINT32_MAX}),
            .getTsSeconds = mDice.pick({0U, UINT32_MAX}),
            .getTsMillis = mDice.pick({0U, UINT32_MAX})};
        mJournal.note("download answered with", answer.result, answer.jrttMillis);
        mHost.raise(SRM_JRTT_RESULT_EVENT, answer);
    }

    standin::Host& mHost;
    Dice& mDice;
    Journal& mJournal;
    Referee& mReferee;
    const std::function<void(const standin::Message&)> mWorld;
    // Drawn once per simulation: with 3 every third decision is odd on average, with 50 hardly
    // any. It needs mDice, which must therefore be declared above it.
    const uint32_t mMoodOdds = mDice.pick({3, 8, 50});
    const bool mIgnoresDownloads = mDice.oneIn(6);
    Internet mInternet = Internet::kOk;
    ConnectivityCheckRequest mLastCheck;
    bool mPortalIsAwaited = false;
};
