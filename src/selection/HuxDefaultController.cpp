/*
 * Builds the detectors and the verdict machine that judge a Wi-Fi link, and passes the calls of
 * the host and of the interface manager on to them. Link changes go to the verdict machine,
 * changes of the default network to the CQE machine, and address reports go out as events. The
 * machines lean on the socket manager, the interface manager and the selection, so they are
 * dropped when one of those goes away.
 */
#include "selection/HuxDefaultController.h"

#include "base/HostMessage.h"
#include "selection/BqeDefaultStateMachine.h"
#include "selection/BrelInterfaceSelection.h"
#include "selection/CqeDefaultStateMachine.h"
#include "selection/HuxDefaultStateMachine.h"
#include "selection/TqeDefaultStateMachine.h"

namespace {

constexpr LogModule kLogModule = LogModule::kDefaultSelector;

}  // namespace

HuxDefaultController::HuxDefaultController(const std::string& profile, BrelSocketManager* sockets,
                                           OrvTimer& timer, BrelInterfaceManager* interfaces,
                                           BrelInterfaceSelection* selection, OrvCom& com,
                                           BQSampling& bqSampling, CQSampling& cqSampling,
                                           TQSampling& tqSampling, BrelByteCounter& byteCounter,
                                           OrvSrm& srm, HuxConfigParameters* parameters)
    : HuxBaseController(profile, timer, bqSampling), mInterfaces(interfaces) {
    // All four pointers are checked before anything is made, because the verdict machine and the
    // detectors get them as references. So a null one leaves no machine at all, not a partial set.
    if (parameters && sockets && interfaces && selection) {
        mCqe = std::make_unique<CqeDefaultStateMachine>(profile, timer, com, cqSampling,
                                                        byteCounter, *parameters, srm);
        mBqe = std::make_unique<BqeDefaultStateMachine>(profile, &bqSampling, timer, *parameters);
        mTqe = std::make_unique<TqeDefaultStateMachine>(profile, timer, com, tqSampling,
                                                        *parameters, byteCounter);
        // hasMachines() looks at mVerdict alone, and the other methods then use mCqe unchecked.
        mVerdict =
            std::make_unique<HuxDefaultStateMachine>(profile, interfaces, sockets, selection);

        const auto retire = [this] { destroyMachines(); };
        mSocketsWatch.watch(sockets->lifetime(), retire);
        mInterfacesWatch.watch(interfaces->lifetime(), retire);
        mSelectionWatch.watch(selection->lifetime(), retire);
    } else {
        HUX_LOGE(" failed to create hux state machine.");
    }
    HUX_LOGI(" HuxStateManager Ctor.");
}

HuxDefaultController::~HuxDefaultController() = default;

void HuxDefaultController::WlanUpInd(unsigned deviceId) {
    if (hasMachines()) mVerdict->WlanUpInd(deviceId);
}

void HuxDefaultController::WlanDownInd() {
    if (hasMachines()) mVerdict->WlanDownInd(REASON_NONE);
}

void HuxDefaultController::WlanDefaultInd() {
    if (hasMachines()) sendHostMessage(PreferNetworkRequest{ORV_RAT_WLAN});
}

// Unlike WlanDefaultInd, this also tells the CQE machine of the new default. For the Wi-Fi,
// GoToWLANGood does that itself after its request.
void HuxDefaultController::WwanDefaultInd() {
    if (!hasMachines()) return;
    sendHostMessage(PreferNetworkRequest{ORV_RAT_WWAN});
    notifyDefaultRAT(ORV_RAT_WWAN);
}

bool HuxDefaultController::SwitchToWWANIfInterfaceAvailable() {
    std::set<orv_rat_type> available;
    // Without machines the interface manager may be gone, so it is not asked; the set stays empty
    // and the answer is false.
    if (hasMachines()) mInterfaces->GetAvailableInterfaces(available);
    if (!available.contains(ORV_RAT_WWAN)) return false;
    WwanDefaultInd();
    return true;
}

void HuxDefaultController::notifyDefaultRAT(orv_rat_type rat) {
    if (hasMachines()) mCqe->notifyDefaultRat(rat);
}

void HuxDefaultController::WwanAddressAvailable() {
    if (hasMachines()) dispatchEvent(ORV_VESH_DEF_SEL_WWAN_ADDRESS_AVAILABLE, nullptr);
}

void HuxDefaultController::setWlanAddressAvailability(bool available) {
    if (!hasMachines()) return;
    // Only a repeated "available" is dropped. The calls true, true, false, false raise three
    // events, since every loss is passed on.
    const bool wasAnnounced = std::exchange(mWlanAddressAnnounced, available);
    if (available && wasAnnounced) return;
    dispatchEvent(ORV_VESH_DEF_SEL_WLAN_ADDRESS_AVAILABILITY, &available);
}

HuxStateManagerStateEnum_t HuxDefaultController::State() const {
    HUX_LOGT("%s:%d state: %d", HUX_HERE, HUX_STATE_MANAGER_INITIAL);
    return HUX_STATE_MANAGER_INITIAL;
}

bool HuxDefaultController::ICDRetestInProgress() const {
    return false;
}
