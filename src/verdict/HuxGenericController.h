#pragma once

#include "verdict/HuxBaseController.h"

class BrelByteCounter;
class CQSampling;
class HuxConfigParameters;
class OrvCom;
class OrvSrm;
class TQSampling;

// The controller that an agent owns while the Wi-Fi is connected. It hands every verdict to a
// callback, which must not destroy it.
class HUX_EXPORT HuxGenericController : public HuxBaseController {
public:
    using ResultCallback = void (*)(HuxResult result, void* user);

    // Every argument must outlive the controller.
    HuxGenericController(const std::string& profile, OrvTimer& timer, OrvCom& com,
                         CQSampling& cqSampling, TQSampling& tqSampling, BQSampling& bqSampling,
                         BrelByteCounter& byteCounter, HuxConfigParameters& parameters,
                         OrvSrm& srm);
    ~HuxGenericController() override;

    void WlanUpInd(unsigned deviceId) override;
    void WlanDownInd() override;

    // For a screen that went off before the controller was there to hear of it.
    void setScreenOn(bool on);

    void regResultCallback(ResultCallback callback, void* user);
    void notifyResult(HuxResult& result);

private:
    ResultCallback mNotifyResultCb = nullptr;
    void* mResultUser = nullptr;
};
