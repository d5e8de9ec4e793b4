#include "base/HostMessage.h"

#include "OrvCom.h"
#include "OrvUtils.h"
#include "base/HostCall.h"
#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kHostMessage;

// The host's number for its connection to the framework.
constexpr int kServerFd = 0;

}  // namespace

void sendHostMessage(MessageId id, void* payload) {
    HUX_LOGD("sending unsolicited message. fd:%d type:%s (%d)", kServerFd,
             OrvUtils::getOrvMsgStr(id), id);
    const HostCall call;
    if (payload) {
        OrvCom::sendUnsolicitedMsgServer(id, payload);
    } else {
        OrvCom::sendUnsolicitedMsg(kServerFd, id);
    }
}
