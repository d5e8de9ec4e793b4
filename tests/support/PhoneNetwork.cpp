/*
 * Joins two network namespaces by two veth pairs and opens TCP sockets on either side.
 * buildNetwork comes first, since it fills the namespace descriptors that the rest relies on. A
 * thread enters the second namespace just for the length of onInternet, but a socket stays in the
 * namespace where it was opened, so a listener made there goes on working from the phone's side.
 */
#include "support/PhoneNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>

#include <stdexcept>
#include <system_error>

#include "StandInHost.h"

namespace {

constexpr int kPatienceMillis = 30'000;

// Addresses are usable at once, and a reply may come in on any link.
constexpr const char* kKernelSettings = R"(
    for scope in all default; do
        echo 0 > /proc/sys/net/ipv4/conf/$scope/rp_filter
        echo 0 > /proc/sys/net/ipv6/conf/$scope/accept_dad
    done
    ip link set lo up
)";

// The server addresses sit on lo, so they belong to neither link and can be reached through both.
constexpr const char* kInternetSide = R"(
    ip -batch - <<END
        address add 203.0.113.1/32 dev lo
        address add 2001:db8:ffff::1/128 dev lo
        address add 192.0.2.1/24 dev ap0
        address add 2001:db8:1::1/64 dev ap0 nodad
        address add 198.51.100.1/24 dev cell0
        address add 2001:db8:2::1/64 dev cell0 nodad
        link set ap0 up
        link set cell0 up
END
)";

// The links go up before the routes, as the kernel refuses a route through a link that is down.
// The rule compares the low 16 bits of a mark: 0x10064 matches 100 and uses table 100, while 101
// falls through to the main table and leaves by rmnet0.
constexpr const char* kPhoneSide = R"(
    ip -batch - <<END
        address add 192.0.2.2/24 dev wlan0
        address add 198.51.100.2/24 dev rmnet0
        link set wlan0 up
        link set rmnet0 up
        route add default via 198.51.100.1
        route add default via 192.0.2.1 table 100
        rule add fwmark 100/0xffff table 100
END
    ip -6 -batch - <<END
        address add 2001:db8:1::2/64 dev wlan0 nodad
        address add 2001:db8:2::2/64 dev rmnet0 nodad
        route add default via 2001:db8:2::1
        route add default via 2001:db8:1::1 table 100
        rule add fwmark 100/0xffff table 100
END
)";

void check(int result, const char* call) {
    if (result != 0) throw std::system_error(errno, std::generic_category(), call);
}

// Namespaces belong to threads, and /proc/self would show that of the main thread, whichever
// thread asks.
UniqueFd currentNamespace() {
    return UniqueFd(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
}

const sockaddr* asSockaddr(const BrelVeshSockAddrUnion& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

}  // namespace

void PhoneNetwork::buildNetwork() {
    // The way back must be held before unshare leaves this namespace. The second descriptor keeps
    // the new namespace alive once no thread is in it.
    mPhone = currentNamespace();
    check(unshare(CLONE_NEWNET), "unshare");
    mInternet = currentNamespace();
    check(setns(mPhone.get(), CLONE_NEWNET), "setns");
    buildLinks();
    standin::addNetwork(standin::Host::kWifiNetwork, {.mark = kWifiNetId, .dnsServer = kServer});
    standin::addNetwork(standin::Host::kCellNetwork, {.mark = kCellNetId, .dnsServer = kServer});
}

void PhoneNetwork::buildLinks() const {
    // The path names this process by number, because /proc/self in the shell's child would be that
    // child, which has no such descriptor.
    const std::string internet =
        "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(mInternet.get());
    // These settings come before the links, since a new interface copies the values of `default`.
    shell(kKernelSettings);
    onInternet([] { shell(kKernelSettings); });
    shell("ip link add wlan0 type veth peer name ap0 netns " + internet);
    shell("ip link add rmnet0 type veth peer name cell0 netns " + internet);
    onInternet([] { shell(kInternetSide); });
    shell(kPhoneSide);
}

void PhoneNetwork::shell(const std::string& commands) {
    const std::string script = "set -e; PATH=$PATH:/usr/sbin:/sbin\n" + commands;
    if (std::system(script.c_str()) != 0) throw std::runtime_error("failed: " + commands);
}

void PhoneNetwork::onInternet(const std::function<void()>& work) const {
    check(setns(mInternet.get(), CLONE_NEWNET), "setns");
    work();
    check(setns(mPhone.get(), CLONE_NEWNET), "setns");
}

BrelVeshSockAddrUnion PhoneNetwork::addressOf(const char* text, uint16_t port) {
    // A colon occurs in IPv6 text only. The buffer has room for the larger family, and inet_pton
    // fills 4 or 16 bytes of it.
    const int family = std::strchr(text, ':') ? AF_INET6 : AF_INET;
    in6_addr bytes{};
    if (inet_pton(family, text, &bytes) != 1) throw std::invalid_argument(text);
    BrelVeshSockAddrUnion address;
    BrelSetupVeshSockAddr(address, family, &bytes, htons(port));
    return address;
}

UniqueFd PhoneNetwork::listenOn(const char* address, uint16_t port) const {
    const BrelVeshSockAddrUnion local = addressOf(address, port);
    UniqueFd fd;
    onInternet([&] { fd.reset(socket(local.family(), SOCK_STREAM | SOCK_CLOEXEC, 0)); });
    const int on = 1;
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    check(bind(fd.get(), asSockaddr(local), sizeof local), "bind");
    check(listen(fd.get(), SOMAXCONN), "listen");
    return fd;
}

std::vector<std::string> PhoneNetwork::acceptedFrom(const UniqueFd& listener, size_t count) {
    std::vector<std::string> peers;
    pollfd queue{.fd = listener.get(), .events = POLLIN};
    // Below `count`, each wait may last 30 seconds; after that a timeout of 0 takes just what is
    // queued. A timeout returns a shorter list and does not throw. Each accepted socket closes at
    // the end of its turn.
    while (poll(&queue, 1, peers.size() < count ? kPatienceMillis : 0) > 0) {
        BrelVeshSockAddrUnion peer;
        socklen_t length = sizeof peer;
        const UniqueFd fd(accept(listener.get(), reinterpret_cast<sockaddr*>(&peer), &length));
        if (!fd) break;
        const std::string text = peer.toString();
        // Cuts at the last colon, as an IPv6 address has colons of its own.
        peers.push_back(text.substr(0, text.rfind(':')));
    }
    return peers;
}

UniqueFd PhoneNetwork::connectTo(const char* address, uint16_t port, uint32_t mark) {
    const BrelVeshSockAddrUnion remote = addressOf(address, port);
    UniqueFd fd(socket(remote.family(), SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The mark must precede connect, which chooses the route and the source address.
    check(setsockopt(fd.get(), SOL_SOCKET, SO_MARK, &mark, sizeof mark), "setsockopt");
    check(connect(fd.get(), asSockaddr(remote), sizeof remote), "connect");
    return fd;
}
