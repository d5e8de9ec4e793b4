/*
 * Feeds a policy file to the parser and, if it parses, to a running agent. The constructor sets
 * the feature property once for all inputs, and the seeds are the example file, plain and with
 * extra elements. A run writes the file, joins a network and lets virtual time pass, then swaps
 * the file between and during connections.
 */
#include "base/BrelUtils.h"
#include "base/ProfileNames.h"
#include "fuzz/AgentRun.h"
#include "fuzz/FuzzTarget.h"
#include "policy/BrelConfig.h"

namespace {

constexpr const char* kExamplePath = "/vendor/etc/orv/BrelConfig.xml";
constexpr const char* kPortalBssid = "02:00:00:00:00:03";

constexpr const char* kProbeServers = R"(
<URI>http://probe.invalid/file</URI>
<PostURI>"http://probe.invalid/post"</PostURI>)";
constexpr const char* kCheckServers = R"(
<ICD_URI>https://check.invalid/parameters</ICD_URI>
<ICD_HTTP_URI>http://check.invalid:80/check</ICD_HTTP_URI>)";
constexpr const char* kRatByType = R"(
<RAT Type="WLAN" Pri="1"><PollInterval>100</PollInterval></RAT>)";

// The input is BrelConfig.xml. If it is accepted, the library starts with it, and then exchanges it
// for the example and back while the estimators are at work.
class PolicyFuzzer : public FuzzTarget {
public:
    PolicyFuzzer() { standin::setProperty(kFeatureProperty, std::to_string(kFeatureSelection)); }

private:
    std::vector<Bytes> seeds() override {
        Bytes fuller = withAddition(mExample, "<ActiveBQE>", kProbeServers);
        fuller = withAddition(fuller, "<ICD>", kCheckServers);
        return {mExample, withAddition(fuller, "<BitrateEstimationManager>", kRatByType)};
    }

    void run(ByteSpan input) override {
        writeFile(DeviceFiles::kPolicyPath, input);
        // This parse only decides whether to go on: a rejected file ends the run before an agent
        // exists.
        if (BrelConfig().sync(DeviceFiles::kPolicyPath) != ORV_RET_OK) return;

        AgentRun agent(host, kInternetProfile);
        host.wifiUp(kSsid, kBssid);
        runFor(10s);
        host.wifiDown();
        writeFile(DeviceFiles::kPolicyPath, mExample);
        host.wifiUp(kSsid, kOtherBssid);
        runFor(1s);
        writeFile(DeviceFiles::kPolicyPath, input);
        agent.worsen();
        runFor(20s);
        // The input is on the device again, so both joins meet it: first at the access point from
        // the start, then at one new to this run.
        for (const char* bssid : {kBssid, kPortalBssid}) {
            host.wifiDown();
            host.wifiUp(kSsid, bssid);
            runFor(5s);
        }
    }

    // Read once at construction, so that whatever run() writes later leaves the example unchanged.
    const Bytes mExample = readFile(kExamplePath);
};

}  // namespace

std::unique_ptr<FuzzTarget> makeFuzzTarget() {
    return std::make_unique<PolicyFuzzer>();
}
