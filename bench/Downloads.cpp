#include "Downloads.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>

#include "Measurement.h"

namespace {

constexpr uint16_t kPort = 443;

bool sendByte(const UniqueFd& fd) {
    return send(fd.get(), "x", 1, MSG_NOSIGNAL) == 1;
}

bool receiveByte(const UniqueFd& fd) {
    char byte = 0;
    return recv(fd.get(), &byte, 1, 0) == 1;
}

[[noreturn]] void serve(const UniqueFd& listener, const UniqueFd& control, int count) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::vector<UniqueFd> connections(count);
    for (UniqueFd& fd : connections) fd.reset(accept(listener.get(), nullptr, nullptr));
    while (receiveByte(control) && std::ranges::all_of(connections, sendByte)) sendByte(control);
    _exit(EXIT_SUCCESS);
}

}  // namespace

Downloads::Downloads(const PhoneNetwork& network, int count) : mConnections(count) {
    const UniqueFd listener = network.listenOn(PhoneNetwork::kServer, kPort);
    int ends[2];
    require(socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "there are descriptors to spare");
    mControl.reset(ends[0]);
    const UniqueFd serverEnd(ends[1]);

    mServer = fork();
    require(mServer >= 0, "the server starts");
    if (mServer == 0) serve(listener, serverEnd, count);
    for (UniqueFd& fd : mConnections) {
        fd = PhoneNetwork::connectTo(PhoneNetwork::kServer, kPort, PhoneNetwork::kWifiNetId);
    }
}

Downloads::~Downloads() {
    // Closing with data unread resets a connection, so none lingers into the next benchmark.
    mConnections.clear();
    shutdown(mControl.get(), SHUT_RDWR);
    waitpid(mServer, nullptr, 0);
}

void Downloads::receive() const {
    require(sendByte(mControl) && receiveByte(mControl), "the server sends on every connection");
}
