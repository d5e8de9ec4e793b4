/*
 * Sets the library up on an example device and takes it down again. Each client gets its profile
 * before its agent exists, and is attached before the controller starts. From then on its verdicts
 * pile up until they are taken.
 */
#include "support/LibraryTest.h"

void PrintTo(const HuxResult& result, std::ostream* out) {
    *out << '{' << result.quality << ", " << result.reason << '}';
}

void LibraryTest::Client::update(HuxResult& result) {
    EXPECT_NE(agent, nullptr) << "a verdict came from a destroyed agent";
    verdicts.push_back(result);
    if (onVerdict) onVerdict(result);
}

LibraryTest::LibraryTest(SimulatedWorld::Netlink netlink)
    : world(standin::Host::current(), netlink) {
    device.installExamples();
}

LibraryTest::~LibraryTest() {
    // The fixture of a test is destroyed before this base, so callbacks that refer to its members
    // must go before agents are destroyed.
    world.onMessage = nullptr;
    for (Client& client : mClients) client.onVerdict = nullptr;
    for (Client& client : mClients) destroy(client);
    delete init();
}

HuxFactory& LibraryTest::start() {
    init()->createHux(host.com, host.timer, &host.logBuffer, false);
    return *init();
}

LibraryTest::Client& LibraryTest::addClient(const std::string& profile, const XmlChanges& changes) {
    device.writeProfile(profile, changes);
    // A list never moves its elements, so the address given to attach stays good as clients are
    // added.
    Client& client = mClients.emplace_back();
    client.agent = start().createHuxAgent(profile, host.timer, host.com);
    if (!client.agent) throw std::runtime_error("no agent for " + profile);
    client.agent->attach(&client);
    client.agent->startController();
    return client;
}

void LibraryTest::destroy(Client& client) {
    if (client.agent) init()->destroyHuxAgent(client.agent);
    client.agent = nullptr;
}

void LibraryTest::connect(const char* bssid) {
    host.wifiUp(kSsid, bssid);
    runFor(kSettle);
}

LibraryTest::Verdicts LibraryTest::next(Client& client) {
    runFor(kSettle);
    return client.take();
}
