#pragma once

#include "base/UniqueFd.h"
#include "factory/HuxFactory.h"
#include "simulation/FickleServers.h"
#include "simulation/FileRewriter.h"

// One life of the library, from createHux to the deletion of the factory, under a host whose every
// move follows from a seed. The host also acts from inside the library's calls to it.
class Simulation {
public:
    // Resets `host` and the clock, so that nothing depends on the simulations before it.
    static void prepare(standin::Host& host, chipsetType_t chipset, uint64_t seed);

    Simulation(standin::Host& host, uint64_t seed, Journal& journal, Referee::Tally& tally);
    ~Simulation();

    void run();

    // The internet agent has no observer, so its verdicts are read from the log.
    void readLogLine(const std::string& text);

private:
    struct Agent : HuxObserver {
        Agent(Simulation& owner, Referee::Client& admitted) : simulation(owner), client(admitted) {}
        void update(HuxResult& result) override;

        Simulation& simulation;
        Referee::Client& client;
        IHuxAgent* handle = nullptr;  // while the host may use it
    };

    struct Step {
        void (Simulation::*take)();
        unsigned weight;
        unsigned weightInsideCall;
    };
    static const Step kSteps[];

    void takeStep();
    void react();
    void receive(const standin::Message& message);
    void calmDown();
    void tearDown();

    void passTime();
    void wait(std::chrono::milliseconds duration);
    void changeDate();

    void changeWifi();
    void join();
    void roam();
    void leave();
    void announce(const std::string& ssid, const std::string& bssid);
    void changeBand();
    void changeRadio();
    void setRadioAnswers(bool answers);
    void changeChannel();
    void changeBackhaul();
    void changeInternet();
    void changeCellular();
    void changeDefaultNetwork();
    void changeSwitch();
    void raiseEmptyEvent();
    void answerUnasked() { mServers.answerUnasked(); }

    void createAgent();
    void destroyAgent();
    void destroy(Agent& agent);
    void permitBlacklisting();
    void testBackhaul();
    void collectReplies();

    void rewriteFile();
    void replaceAndsf();

    bool isConnected() const { return mHost.resources.wlan.status == NETWORK_CONNECTED; }

    standin::Host& mHost;
    Journal& mJournal;
    Dice mDice;
    Referee mReferee;
    SimulatedWorld mWorld{mHost};
    FickleServers mServers{mHost, mDice, mJournal, mReferee};
    FileRewriter mFiles{mDice, mJournal};

    HuxFactory* mFactory = nullptr;
    std::list<Agent> mAgents;
    Agent* mInternetAgent = nullptr;

    const uint32_t mReactionOdds = mDice.pick({2, 6, 30});
    unsigned mReactionsLeft = 0;
    unsigned mDepth = 0;
    bool mInWifiEvent = false;

    UniqueFd mReplyReader;
    UniqueFd mReplyWriter;
    int mRepliesOwed = 0;
};
