/*
 * Generates the profiles, the policy and the ANDSF store that the library reads, and notes each
 * change in the journal. Each rewrite draws its values, writes the file and then may ruin it. For
 * profiles it remembers what was written, so that the simulation can predict whether an agent will
 * be accepted. The history databases are not written with values here, only damaged.
 */
#pragma once

#include <map>

#include "platform/Device.h"
#include "simulation/Dice.h"
#include "simulation/Journal.h"
#include "support/DeviceFiles.h"

// Writes the device's files with random values, and now and then ruins one. The waits that they
// configure stay short enough for a verdict in two minutes.
class FileRewriter {
public:
    // Describes the file as last written. It is sound unless maybeRuin() struck, and the
    // simulation expects an agent to be refused exactly when it is not.
    struct Profile {
        bool isSound = false;
        bool bqeDisabled = false;
    };

    // Starts from an empty data directory.
    FileRewriter(Dice& dice, Journal& journal) : mDice(dice), mJournal(journal) {
        // Files left by an earlier simulation would make the outcome depend on more than the seed.
        for (const auto& file : std::filesystem::directory_iterator(platform::devicePath(kData))) {
            std::filesystem::remove(file);
        }
    }

    // Writes it first, if this simulation has not yet.
    Profile profile(const std::string& name) {
        if (!mProfiles.contains(name)) rewriteProfile(name);
        return mProfiles[name];
    }

    void rewriteProfile(const std::string& name) {
        const bool bqeDisabled = mDice.oneIn(4);
        // Both thresholds follow this one roll, so that adding always asks for a stronger signal
        // than dropping: -60 against -70, or -80 against -88.
        const bool demanding = mDice.oneIn(2);
        const XmlChanges changes = {
            {"BQE_Disabled", bqeDisabled},
            {"ICD_Disabled", mDice.oneIn(4)},
            {"BBD_Disabled", mDice.oneIn(4)},
            {"DBD_Disabled", mDice.oneIn(4)},
            {"CQETimer", mDice.pick({0, 1, 2, 2, 2})},
            {"LTE/Threshold", mDice.pick({0, 500'000, 2'000'000, 30'000'000})},
            {"RSSIAddThreshold", demanding ? "-60,-65,-70" : "-80,-80,-80"},
            {"RSSIDropThreshold", demanding ? "-70,-75,-80" : "-88,-88,-88"},
            {"MACHysteresisTimer", mDice.pick({10, 20})}};
        note(name, changes);
        mDevice.writeProfile(name, changes);
        // The ruin has to come after the write, which would otherwise repair the file.
        mProfiles[name] = {!maybeRuin(DeviceFiles::profilePath(name)), bqeDisabled};
    }

    void rewritePolicy() {
        const XmlChanges changes = {{"T_BLACKLIST_BQE", mDice.pick({5, 60, 900})},
                                    {"T_BLACKLIST_CQE", mDice.pick({5, 60, 900})},
                                    {"T_BLACKLIST_TQE", mDice.pick({5, 60, 900})},
                                    {"T_passiveBQE", mDice.pick({0, 1, 5, 5})},
                                    {"PollInterval", mDice.pick({0, 60, 60, 250, 250, 1000})},
                                    {"BurstDuration", mDice.pick({0, 1, 2, 5})},
                                    {"TopN", mDice.pick({0, 1, 4, 4, 4, 4})},
                                    {"Delay", mDice.pick({0, 0, 2000, -2000})},
                                    {"BQE_Past_Size", mDice.pick({1, 2, 7})},
                                    {"BQE_validity_short_timer", mDice.pick({0, 10800})},
                                    {"ICD_Past_Size", mDice.pick({1, 2, 7})},
                                    {"ICD_validity_short_timer", mDice.pick({0, 3600})},
                                    {"ICD_Timeout", mDice.pick({1, 4, 8})}};
        note("policy", changes);
        mDevice.writePolicy(changes);
        // The outcome is not recorded, because the referee's promises hold with a broken policy
        // too.
        maybeRuin(DeviceFiles::kPolicyPath);
    }

    void rewriteAndsf() {
        std::ostringstream update;
        // Operands of a chain of << are evaluated from left to right, so these rolls keep their
        // order.
        update << "UPDATE hux SET ICD_Disabled = " << (mDice.oneIn(4) ? "'true'" : "'false'")
               << ", MaxAuthTime = " << mDice.pick({5, 60, 60})
               << ", IcdBanRetest = " << mDice.pick({3, 10});
        mJournal.note("write ANDSF:", update.str());
        mDevice.writeAndsf(update.str());
        maybeRuin(DeviceFiles::kAndsfPath);
    }

    // The database may not exist yet, in which case ruin() only attempts to delete it.
    void ruinHistory() { ruin(std::string(kData) + mDice.pick({"bqe_hist.db", "icd_hist.db"})); }

private:
    static constexpr const char* kData = "/data/vendor/connectivity/";

    void note(const std::string& file, const XmlChanges& changes) {
        std::string text;
        for (const auto& [element, content] : changes) text += ' ' + element + '=' + content;
        mJournal.note("write", file + ':' + text);
    }

    bool maybeRuin(const std::string& devicePath) {
        const bool ruined = mDice.oneIn(8);
        if (ruined) ruin(devicePath);
        return ruined;
    }

    void ruin(const std::string& devicePath) {
        const std::filesystem::path path = platform::devicePath(devicePath);
        // A missing file takes this branch without a roll, since asking for its size below would
        // throw. An existing one is deleted half the time, and cut short or overwritten a quarter
        // of the time each.
        if (!exists(path) || mDice.oneIn(2)) {
            mJournal.note("delete", devicePath);
            remove(path);
        } else if (mDice.oneIn(2)) {
            mJournal.note("cut short", devicePath);
            // A file of 1001 bytes keeps its first 500.
            resize_file(path, file_size(path) / 2);
        } else {
            mJournal.note("overwrite", devicePath);
            // The tags do not match, so this fails as XML as well as as a database.
            mDevice.write(devicePath, "<a>neither a policy nor a database</b>");
        }
    }

    Dice& mDice;
    Journal& mJournal;
    const DeviceFiles mDevice{platform::devicePath("")};
    std::map<std::string, Profile> mProfiles;
};
