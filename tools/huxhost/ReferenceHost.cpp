/*
 * Connects the simulated host and world to the transcript, then drives the library through its
 * factory. Each agent is paired with a list entry that observes it. Backhaul replies take another
 * way: the library writes them to one end of a socket pair, and the event loop reads the other.
 */
#include "ReferenceHost.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <filesystem>
#include <stdexcept>

#include "agent/IHuxAgent.h"
#include "factory/HuxFactory.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kLongestThreadWait = 30s;

HuxFactory* loadLibrary() {
    // The path is built from the running program, so neither the working directory nor the
    // loader's search path matters.
    const auto path = std::filesystem::canonical("/proc/self/exe").replace_filename("libhux.so");
    void* library = dlopen(path.c_str(), RTLD_NOW);
    void* entry = library ? dlsym(library, "init") : nullptr;
    if (!entry) throw std::runtime_error(dlerror());
    return reinterpret_cast<decltype(&init)>(entry)();
}

}  // namespace

ReferenceHost::ReferenceHost() {
    world.onMessage = std::bind_front(&Transcript::message, &transcript);
    host.onBlacklist = std::bind_front(&Transcript::blacklist, &transcript);
    host.onFeatureState = [this](const OrvFeatureInfoType&) {
        transcript.print("feature off", "the library cannot steer the internet path");
    };
}

ReferenceHost::~ReferenceHost() {
    // The transcript is closed before the agents go. They are destroyed through the factory, so it
    // is deleted last; without a start() the list is empty and the pointer null.
    transcript.close();
    for (const Client& client : mClients) mFactory->destroyHuxAgent(client.agent);
    delete mFactory;
}

void ReferenceHost::start() {
    transcript.startClock();
    mFactory = loadLibrary();
    mFactory->createHux(host.com, host.timer, &host.logBuffer, false);
}

void ReferenceHost::createAgent(const std::string& profile) {
    IHuxAgent* agent = mFactory->createHuxAgent(profile, host.timer, host.com);
    if (!agent) {
        transcript.print("refused " + profile, "the library would not create this agent");
        return;
    }
    // The library keeps a pointer to the observer, and a std::list never moves its entries.
    // Attaching before the controller starts means that no early verdict is missed.
    agent->attach(&mClients.emplace_back(transcript, profile, agent));
    agent->startController();
}

void ReferenceHost::dropAgent(const std::string& profile) {
    const auto client = std::ranges::find(mClients, profile, &Client::profile);
    if (client == mClients.end()) return;
    // The agent goes first, because its observer lives in the entry erased next.
    mFactory->destroyHuxAgent(client->agent);
    mClients.erase(client);
}

void ReferenceHost::permitBlacklisting() {
    for (const Client& client : mClients) {
        client.agent->setBlacklistPermission(BLACKLIST_PERMISSION_ALLOWED);
    }
}

void ReferenceHost::testBackhaul() {
    if (!mReplyWriter) openReplyChannel();
    // Counted after the reply channel is open, so its descriptor is in both counts and only the
    // test's own are waited for.
    const size_t watchedBefore = host.loop.descriptorCount();
    OrvIpcReqMsg_s request;
    const int result = mFactory->detectBrokenBackhaul(request, mReplyWriter.get());
    transcript.print("backhaul " + std::to_string(result),
                     result == BREL_RET_PENDING ? "a connect test runs" : "no connect test runs");
    // The test's thread works in real time, so virtual time waits until its outcome has been read.
    host.loop.awaitDescriptors([&] { return host.loop.descriptorCount() == watchedBefore; },
                               kLongestThreadWait);
}

void ReferenceHost::openReplyChannel() {
    int ends[2];
    // SOCK_SEQPACKET keeps message boundaries, so one recv() yields one whole reply.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::system_error(errno, std::generic_category(), "socketpair");
    }
    mReplyReader.reset(ends[0]);
    mReplyWriter.reset(ends[1]);
    host.loop.addDescriptor(mReplyReader.get(), onReply, this);
}

void ReferenceHost::onReply(int fd, void* context) {
    OrvIpcRspMsg_s reply;
    // A closed channel gives 0 and an error -1; neither equals the size, so both are ignored like
    // a truncated reply.
    if (recv(fd, &reply, sizeof reply, 0) != sizeof reply) return;
    static_cast<ReferenceHost*>(context)->transcript.print("reply " + std::to_string(reply.result),
                                                           reply.result == BREL_RET_OK
                                                               ? "the default network works"
                                                               : "there is no way to the internet");
}
