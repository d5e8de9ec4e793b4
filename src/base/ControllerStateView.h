#pragma once

#include <cstdint>

#include "base/Export.h"

// The state of a verdict machine.
enum BaseDefaultStateEnum_e : uint32_t { WLAN_DOWN, WLAN_TEST, CQE_BAN, ICD_BAN, WLAN_GOOD };
using BaseDefaultStateEnum_t = BaseDefaultStateEnum_e;

// The state of a channel detector.
enum BaseCqeStateEnum_e : uint32_t { CQE_DISABLE, CQE_ENABLE, CQE_FAIL, CQE_PASS };
using BaseCqeStateEnum_t = BaseCqeStateEnum_e;

// What an estimator may know of the controller that it works for.
class HUX_EXPORT ControllerStateView {
public:
    virtual BaseDefaultStateEnum_e DefaultState() const = 0;
    virtual BaseCqeStateEnum_e CqeState() const = 0;

protected:
    ~ControllerStateView() = default;
};
