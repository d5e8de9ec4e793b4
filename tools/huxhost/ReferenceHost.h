#pragma once

#include <list>
#include <string>

#include "SimulatedWorld.h"
#include "Transcript.h"
#include "base/UniqueFd.h"

class HuxFactory;
class IHuxAgent;

// The daemon's role in a simulated world: it loads libhux.so, owns the factory and the agents, and
// writes what the library tells it into a transcript.
class ReferenceHost {
public:
    ReferenceHost();
    ~ReferenceHost();

    // Loads the library that lies beside this program, or throws std::runtime_error. The operations
    // after it need the library.
    void start();
    void createAgent(const std::string& profile);
    // Destroys the oldest agent of the profile, if there is one.
    void dropAgent(const std::string& profile);
    void permitBlacklisting();
    void testBackhaul();

    standin::Host host;
    SimulatedWorld world{host};
    Transcript transcript;

private:
    // An agent together with its observer.
    struct Client : HuxObserver {
        Client(const Transcript& out, std::string name, IHuxAgent* created)
            : transcript(out), profile(std::move(name)), agent(created) {}

        void update(HuxResult& result) override { transcript.verdict(profile, result); }

        const Transcript& transcript;
        std::string profile;
        IHuxAgent* agent;
    };

    void openReplyChannel();
    static void onReply(int fd, void* context);

    HuxFactory* mFactory = nullptr;
    std::list<Client> mClients;
    UniqueFd mReplyReader;
    UniqueFd mReplyWriter;
};
