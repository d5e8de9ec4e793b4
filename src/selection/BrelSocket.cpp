#include "selection/BrelSocket.h"

#include <fcntl.h>
#include <netinet/tcp.h>

#include <tuple>

#include "OrvTypes.h"
#include "base/Log.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

constexpr size_t kLongestText = 199;

const char* familyName(int family) {
    if (family == AF_INET) return "IPv4";
    return family == AF_INET6 ? "IPv6" : "Unknown";
}

const char* typeName(int type) {
    if (type == SOCK_STREAM) return "TCP";
    return type == SOCK_DGRAM ? "UDP" : "Unknown";
}

UniqueFd duplicate(int fd) {
    return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

auto kindOf(const BrelSocket::Details& socket) {
    return std::tie(socket.tags[1], socket.type, socket.family);
}

auto ipv4DestinationOf(const BrelSocket::Details& socket) {
    return std::tie(socket.dest.v4.sin_addr.s_addr, socket.dest.v4.sin_port);
}

}  // namespace

const char* const BrelSocket::SOCKET_STATES[] = {
    "NEW",
    "CONNECT",
    "TRACKED",
    "UNTRACKED",
    "MARK_DEFAULT",
    "MARK_UPDATED",
    "FORCE_CLOSE_SUCCESS",
    "FORCE_CLOSE_FAILED",
    "CLOSE_SUCCESS",
    "CLOSE_FAILED",
};

BrelSocket::BrelSocket(UniqueFd fd, Details details)
    : mFd(std::move(fd)), mDetails(std::move(details)) {}

BrelSocket::BrelSocket(const BrelSocket& other)
    : BrelSocket(duplicate(other.fd()), other.mDetails) {}

BrelSocket& BrelSocket::operator=(const BrelSocket& other) {
    if (this == &other) return *this;
    mFd = duplicate(other.fd());
    mDetails = other.mDetails;
    return *this;
}

BrelSocket::~BrelSocket() {
    Close(nullptr, "Destructor");
}

uint32_t BrelSocket::getMark() const {
    return mDetails.mark;
}

uint32_t BrelSocket::getDevId() const {
    return mDetails.devId;
}

void BrelSocket::setMark(uint32_t mark) {
    mDetails.mark = mark;
}

void BrelSocket::setAppFdVal(int appFd) {
    mDetails.appFd = appFd;
}

bool BrelSocket::readMark() {
    socklen_t length = sizeof mDetails.mark;
    return getsockopt(fd(), SOL_SOCKET, SO_MARK, &mDetails.mark, &length) == 0;
}

int BrelSocket::updateSocketMark(uint32_t netId) {
    const bool isExplicit = getMark() & (kExplicitlySelected | kProtectedFromVpn);
    const uint32_t mark =
        (getMark() & kPermissionBits) | netId | (isExplicit ? kExplicitlySelected : 0);
    if (setsockopt(fd(), SOL_SOCKET, SO_MARK, &mark, sizeof mark) != 0) {
        HUX_LOGW(" setsockopt failed with errno = %d", errno);
        return ORV_RET_ERROR;
    }
    HUX_LOGD(" mark set to %d", mark);
    setMark(mark);
    return ORV_RET_OK;
}

std::optional<int> BrelSocket::tcpState() const {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd(), IPPROTO_TCP, TCP_INFO, &info, &length) == 0) return info.tcpi_state;
    HUX_LOGW("Failed to get tcp info, error = %s\n", errnoText().c_str());
    return std::nullopt;
}

void BrelSocket::shutDown() const {
    shutdown(fd(), SHUT_RDWR);
}

void BrelSocket::Close(BrelInterfaceManager* /*manager*/, const char* reason) {
    if (mDetails.state == CLOSE_SUCCESS || mDetails.state == CLOSE_FAILED) return;
    HUX_LOGD("BrelSocket::Close fd: %d", fd());
    const int result = mFd ? close(mFd.release()) : 0;
    if (result == 0) {
        LogSocketStatus(CLOSE_SUCCESS, reason);
        return;
    }
    const int error = errno;
    LogSocketStatus(CLOSE_FAILED,
                    formatText("%d %s %d", result, errorText(error).c_str(), error).c_str());
}

void BrelSocket::LogSocketStatus(BrelSocketStateEnum_e state, const char* reason) {
    const bool failed = state == FORCE_CLOSE_FAILED || state == CLOSE_FAILED;
    HUX_LOG(failed ? ORV_LOG_ERROR : ORV_LOG_TRACE,
            "[SOCKET STATE] transition %s -> %s for socket={%s}%s%s",
            nameIn(SOCKET_STATES, mDetails.state), nameIn(SOCKET_STATES, state), toString().c_str(),
            reason ? " reason=" : "", textOr(reason));
    mDetails.state = state;
}

std::string BrelSocket::toString() const {
    return formatText(
               "dest:%s fd=%d family=%s type=%s pid=%d uid=%d mark_value=%d app_fd=%d "
               "isDefIfaceSock=%s %s ",
               mDetails.dest.toString().c_str(), fd(), familyName(mDetails.family),
               typeName(mDetails.type), mDetails.pid, mDetails.uid, mDetails.mark, mDetails.appFd,
               boolText(mDetails.isDefIfaceSock), mDetails.appName.c_str())
        .substr(0, kLongestText);
}

void BrelSocket::Dump() const {
    HUX_LOGD("BrelSocket::Dump : pid = %d, uid = %d, Mark=%d, app_fd=%d", mDetails.pid,
             mDetails.uid, mDetails.mark, mDetails.appFd);
}

bool BrelSocket::operator<(const BrelSocket& other) const {
    const Details& theirs = other.mDetails;
    if (mDetails.tags[0] != theirs.tags[0]) return mDetails.tags[0] < theirs.tags[0];
    if (kindOf(mDetails) != kindOf(theirs)) return kindOf(mDetails) < kindOf(theirs);
    return isComparable() && ipv4DestinationOf(mDetails) < ipv4DestinationOf(theirs);
}

bool BrelSocket::operator==(const BrelSocket& other) const {
    return match(other);
}

bool BrelSocket::match(const BrelSocket& pattern) const {
    const Details& wanted = pattern.mDetails;
    return (wanted.tags[0] == 0 || wanted.tags[0] == mDetails.tags[0]) &&
           kindOf(mDetails) == kindOf(wanted) && isComparable() &&
           ipv4DestinationOf(mDetails) == ipv4DestinationOf(wanted);
}

bool BrelSocket::isComparable() const {
    if (mDetails.family != AF_INET && mDetails.family != AF_INET6) {
        HUX_LOGE("Unknown address family in tracked socket: %d", mDetails.family);
    }
    return mDetails.family == AF_INET;
}
