#include "bitrate/BrelBqeServerSettableParam.h"

#include "policy/OrvPolicyConfig.h"

namespace {

// Without a store nothing counts the downloads, so none is allowed.
constexpr uint32_t kNoDownloads = 0;

}  // namespace

const uint32_t& BrelBqeMbw::Default() const {
    return policyOrDefaults().bqe.Default_mbw;
}

const uint32_t& BrelBqeProb::Default() const {
    return kNoDownloads;
}

const uint32_t& BrelBqeQuota::Default() const {
    return kNoDownloads;
}
