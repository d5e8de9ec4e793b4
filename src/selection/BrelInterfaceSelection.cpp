#include "selection/BrelInterfaceSelection.h"

#include "base/Callback.h"
#include "base/Text.h"
#include "selection/GlobalIpv6Addresses.h"
#include "selection/HostLink.h"

namespace {

constexpr LogModule kLogModule = LogModule::kSelection;

constexpr uint16_t kTlsPort = 443;

int socketType(int fd) {
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
        HUX_LOGW("Failed to get so_type, error = %s\n", errnoText().c_str());
    }
    return type;
}

std::string hexText(const in6_addr& address) {
    const auto& words = address.s6_addr32;
    return formatText("%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
}

void logEndpoints(const BrelVeshSockAddrUnion& local, const BrelVeshSockAddrUnion& dest) {
    if (dest.family() == AF_INET) {
        HUX_LOGD("Select: Dest daddr AF_INET %x:%d", dest.v4.sin_addr.s_addr, dest.port());
    } else if (dest.family() == AF_INET6) {
        HUX_LOGD("Select: Dest daddr AF_INET6 %s:%d", hexText(dest.v6.sin6_addr).c_str(),
                 dest.port());
    }
    if (local.family() == AF_INET) {
        HUX_LOGD(" Select v4 getsockname addr %08x", local.v4.sin_addr.s_addr);
    } else if (local.family() == AF_INET6) {
        HUX_LOGD("Select v6 getsockname addr %s", hexText(local.v6.sin6_addr).c_str());
    }
}

void matchFamily(BrelVeshSockAddrUnion& local, const BrelVeshSockAddrUnion& dest) {
    if (local.family() != AF_INET6 || dest.family() != AF_INET) return;
    HUX_LOGD(" Transforming v4 destined v6 sock as mapped addr");
    const in_addr address = embeddedIpv4(local.v6.sin6_addr);
    BrelSetupVeshSockAddr(local, AF_INET, &address, local.v6.sin6_port);
}

void logUnselected(BrelSocket& socket, int result) {
    if (result == BREL_RET_REFUSED) {
        socket.LogSocketStatus(
            UNTRACKED,
            "could not select an interface for socket because there are no interfaces available");
        return;
    }
    HUX_LOGE("SelectCommon returned %d", result);
    socket.LogSocketStatus(UNTRACKED, "could not select an interface for socket");
}

}  // namespace

BrelInterfaceSelection::BrelInterfaceSelection(OrvCom& com, OrvTimer& timer,
                                               BrelByteCounter& /*byteCounter*/,
                                               std::shared_ptr<OrvPolicyConfig> policy)
    : mCom(com),
      mTimer(timer),
      mSrm(OrvSrm::getInstance()),
      mPolicy(std::move(policy)),
      mSockets(timer, isVerboseLogging()) {
    HUX_LOGT("BrelInterfaceSelection, constructed");
    if (mSrm) {
        mDefaultNetworkEvent.subscribe(*mSrm, {SRM_DEFAULT_NETWORK_CHANGE_EVENT}, srmEventHandler,
                                       this);
    } else {
        HUX_LOGE("Srm is null");
    }
    if (mPolicy) {
        mPolicyEvent.subscribe(*mPolicy, {ORV_POLICY_CHANGED_EVENT}, OrvPolicyUpdateCb, this);
    }
}

BrelInterfaceSelection::~BrelInterfaceSelection() {
    HUX_LOGT("BrelInterfaceSelection, destructor");
}

void BrelInterfaceSelection::InitializeLinks(std::shared_ptr<OrvPolicyConfig> /*policy*/,
                                             OrvCom& /*com*/, BQSampling& /*bqSampling*/,
                                             BrelNetlinkSocket& netlink, CQSampling& /*cqSampling*/,
                                             TQSampling& /*tqSampling*/) {
    if (mInterfaces) return;
    mInterfaces = std::make_unique<BrelInterfaceManager>(mTimer, mCom, netlink);
    mPlacement.emplace(*mInterfaces, mSrm, mPolicy.get());
    if (!mInterfaces->getWlanLinkManager()) {
        HUX_LOGE("BrelInterfaceSelection::InitializeLinks() could not get WlanLinkManager");
    }
}

BrelInterfaceManager* BrelInterfaceSelection::getInterfaceManager() const {
    return mInterfaces.get();
}

BrelSocketManager* BrelInterfaceSelection::getBrelSocketManager() {
    return &mSockets;
}

HuxDefaultController* BrelInterfaceSelection::getInterfaceSelector() const {
    return mInterfaces ? mInterfaces->getController() : nullptr;
}

int BrelInterfaceSelection::Select(int fd, BrelVeshSockAddrUnion& local,
                                   BrelVeshSockAddrUnion& dest, int comfd, int app_fd, int uid,
                                   int pid) {
    UniqueFd descriptor(fd);
    const int type = socketType(fd);
    if (type == SOCK_DGRAM) {
        HUX_LOGD("Skipping Interface Selection for UDP Socketdest:%s fd=%d pid=%d uid=%d app_fd=%d",
                 dest.toString().c_str(), fd, pid, uid, app_fd);
        return BREL_RET_NOT_SELECTED;
    }
    logEndpoints(local, dest);
    matchFamily(local, dest);

    const BrelSocket::Details details{.appFd = app_fd,
                                      .type = type,
                                      .family = local.family(),
                                      .dest = dest,
                                      .pid = pid,
                                      .uid = uid};
    auto socket = std::make_unique<BrelSocket>(std::move(descriptor), details);
    socket->LogSocketStatus(CONNECT, "Select");
    if (!mSockets.isAnyConnectAllowed() && checkAnyConnect(socket.get())) {
        HUX_LOGD("Temporarily denying selection of anyconnect ssl socks");
        return BREL_RET_REFUSED;
    }
    const int result = SelectInterface(socket, local, comfd);
    if (result != BREL_RET_OK) HUX_LOGE("SelectV4 returned error %d", result);
    return result;
}

int BrelInterfaceSelection::SelectInterface(std::unique_ptr<BrelSocket>& socket,
                                            const BrelVeshSockAddrUnion& local, int comfd) {
    if (!socket || !mPlacement) return BREL_RET_NOT_SELECTED;
    if (mPlacement->isPremarked(*socket)) {
        HUX_LOGD("Skip interface selection for pre-marked socket");
        return BREL_RET_NOT_SELECTED;
    }
    BrelAddressTable addresses = mInterfaces->getInterfaceAddrs();
    const int result = SelectCommon(socket.get(), addresses, local);
    if (result == BREL_RET_OK) return TrackBrelSocket(std::move(socket), comfd);
    logUnselected(*socket, result);
    return result;
}

int BrelInterfaceSelection::SelectCommon(BrelSocket* socket, BrelAddressTable& addresses,
                                         const BrelVeshSockAddrUnion& local) {
    if (!socket || !mPlacement) return BREL_RET_NOT_SELECTED;
    return mPlacement->place(*socket, addresses, local);
}

orv_rat_type BrelInterfaceSelection::RemoveUnusableInterfaces(
    BrelAddressTable& addresses, const std::vector<orv_rat_type>& accessTypes,
    SocketPlacement::RatLookup ratOf) {
    return mPlacement ? mPlacement->removeUnusable(addresses, accessTypes, ratOf)
                      : ORV_RAT_UNCLAIMED;
}

int BrelInterfaceSelection::TrackBrelSocket(std::unique_ptr<BrelSocket> socket, int comfd) {
    if (!socket) return BREL_RET_NOT_SELECTED;
    BrelSocket& tracked = *socket;
    mSockets.track(tracked.details().uid, tracked.details().pid, comfd, std::move(socket));
    tracked.LogSocketStatus(MARK_DEFAULT, nullptr);
    return BREL_RET_OK;
}

void BrelInterfaceSelection::Reselect(BrelSocket* socket) {
    if (!socket) {
        HUX_LOGW("Found null brelsocket");
        return;
    }
    if (checkAnyConnect(socket)) setAnyConnectTimer(&mSockets);
    const BrelSocket::Details& details = socket->details();
    HUX_LOGT("%s:%d for %d %d %d %s", HUX_HERE, details.uid, details.pid, details.appFd,
             details.appName.c_str());
    if (!details.isDefIfaceSock) return;
    socket->shutDown();
    socket->replaceFd(-1);
    mSockets.tryForceClose(socket);
}

void BrelInterfaceSelection::UpdateConfig() {
    HUX_LOGT("BrelInterfaceSelection::UpdateConfig");
    mSockets.UpdateConfig(this);
}

void BrelInterfaceSelection::srmEventHandler(SrmEvent event, const void* data, void* selection) {
    auto* self = callbackOwner<BrelInterfaceSelection>(selection, kLogModule);
    if (!self) return;
    if (!self->mSrm) {
        HUX_LOGE("SRM is NULL!");
        return;
    }
    const orv_rat_type current = self->mSrm->getDefaultNetwork();
    HUX_LOGD("Current default net is %d", current);
    if (event != SRM_DEFAULT_NETWORK_CHANGE_EVENT) return;
    const auto* announced = eventData<orv_rat_type>(data, kLogModule);
    if (!announced) return;

    const orv_rat_type previous = std::exchange(self->mPreviousDefault, *announced);
    if (isRadio(previous) && isRadio(current)) self->handleDefaultNetworkChange(previous);
}

void BrelInterfaceSelection::OrvPolicyUpdateCb(OrvPolicyUpdateEvent_e /*event*/,
                                               const void* /*data*/, void* selection) {
    auto* self = callbackOwner<BrelInterfaceSelection>(selection, kLogModule);
    if (!self) return;
    if (!self->mPolicy || self->mPolicy->dump() != ORV_RET_OK) {
        HUX_LOGW("OrvPolicyConfig dump is FAILED");
    }
    self->UpdateConfig();
}

int BrelInterfaceSelection::getPrevDefIfaceName(orv_rat_type rat, char* name) const {
    if (!mSrm || !name) {
        HUX_LOGE("%s:%d, srm is null", HUX_HERE);
        return ORV_RET_ERROR;
    }
    if (isRadio(rat)) copyText({name, ORV_IFNAME_SIZE}, readHostLink(*mSrm, rat).ifName);
    return ORV_RET_OK;
}

int BrelInterfaceSelection::reset_connections_ipv6(const char* ifname) {
    init_ioctl_sock();
    if (const auto addresses = globalIpv6Addresses(textOr(ifname))) {
        for (const std::string& address : *addresses) {
            HUX_LOGD(
                "%s:%d, ioctl SIOCKILLADDR deprecated, can not destory sockets on ipV6address=%s "
                "for now",
                HUX_HERE, address.c_str());
        }
    } else {
        HUX_LOGE("BrelInterfaceSelection: unable to fopen /proc/net/if_inet6. f is null.");
    }
    close_ioctl_sock();
    return ORV_RET_ERROR;
}

int BrelInterfaceSelection::init_ioctl_sock() {
    mIoctlSocket.reset(socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (mIoctlSocket) return ORV_RET_OK;
    HUX_LOGE("init_ioctl_sock: socket() failed: %s\n", errnoText().c_str());
    return ORV_RET_ERROR;
}

int BrelInterfaceSelection::close_ioctl_sock() {
    mIoctlSocket.reset();
    return ORV_RET_OK;
}

void BrelInterfaceSelection::DataSockEv(const epoll_event* event, void* selection) {
    auto* self = callbackOwner<BrelInterfaceSelection>(selection, kLogModule);
    if (!self || !eventData<epoll_event>(event, kLogModule)) return;
    if (event->events & EPOLLHUP) {
        HUX_LOGD("DataSockEv ignoring HUP for %d", event->data.fd);
        return;
    }
    const UniqueFd fd(event->data.fd);
    HUX_LOGD("DataSockEv ev %x fd %d p %p closing", event->events, fd.get(), selection);
    self->mCom.removeComEventHandler(fd.get());
    const int result = shutdown(fd.get(), SHUT_RDWR);
    const int error = result == 0 ? 0 : errno;
    HUX_LOGD("shutdown %d %s %d", result, errorText(error).c_str(), error);
}

void BrelInterfaceSelection::handleDefaultNetworkChange(orv_rat_type previous) {
    HUX_LOGD(" Received SRM_DEFAULT_NETWORK_CHANGE_EVENT");
    UpdateConfig();
    char name[ORV_IFNAME_SIZE] = {};
    if (getPrevDefIfaceName(previous, name) != ORV_RET_OK || name[0] == '\0') return;
    if (reset_connections_ipv6(name) != ORV_RET_OK) {
        HUX_LOGD("%s:%d: IPV6 Socket reset error.", HUX_HERE);
    }
}

bool checkAnyConnect(const BrelSocket* socket) {
    if (!socket || socket->details().dest.port() != kTlsPort) return false;
    const size_t position = socket->details().appName.find("vpnagent");
    return position != std::string::npos && position > 0;
}

void setAnyConnectTimer(BrelSocketManager* manager) {
    if (!manager) return;
    manager->denyAnyConnect();
    manager->anyConnectSockTimerAdd();
}
