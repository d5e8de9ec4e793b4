/*
 * Writes the input as the voice profile, parses it, and goes on only if the parser accepts it. An
 * agent then meets a network that gets worse, and after it a second one. The seeds are the example
 * profile and a fuller copy with authentication settings and access point lists.
 */
#include "fuzz/AgentRun.h"
#include "fuzz/FuzzTarget.h"
#include "profile/HuxClientConfigParser.h"

namespace {

constexpr const char* kProfile = "voice";

constexpr const char* kAccessPoints = R"(
<apIds Type="SSID">
<apId>home</apId>
<apId>"office"</apId>
</apIds>)";
constexpr const char* kAuthentication = R"(
<Authentication>
<MaxAuthTime>60</MaxAuthTime>
<IcdBanRetest>3600</IcdBanRetest>
<AuthApps><Appname>portal</Appname></AuthApps>
</Authentication>)";

// The input is an operator's profile. If it is accepted, an agent judges two networks by it.
class ProfileFuzzer : public FuzzTarget {
public:
    ProfileFuzzer() : FuzzTarget(FUZZ_CHIPSET) {}

private:
    std::vector<Bytes> seeds() override {
        const Bytes example = readFile(mPath);
        Bytes local = withAddition(example, "<InterfaceManager>", kAuthentication);
        // withAddition() stops at the first match, so both CQE landmarks include the name before
        // the element. Their line break and indentation must match the example exactly.
        for (const char* element : {"<BQE_Thresholds Id=\"1\">", "<TQE_Thresholds Id=\"1\">",
                                    "\"Ostrel\">\n          <CQE_Thresholds Id=\"1\">",
                                    "\"Tarsk\">\n          <CQE_Thresholds Id=\"1\">"}) {
            local = withAddition(local, element, kAccessPoints);
        }
        return {example, local};
    }

    void run(ByteSpan input) override {
        writeFile(mPath, input);
        HuxClientConfig config;
        if (HuxClientConfigParser::getInstance()->parse(kProfile, DeviceFiles::kOperator, false,
                                                        &config) != ORV_RET_OK) {
            return;
        }

        AgentRun agent(host, kProfile);
        host.wifiUp(kSsid, kBssid);
        runFor(10s);
        agent.worsen();
        runFor(10s);
        host.wifiDown();
        // The lists in the fuller seed name "home" but not "elsewhere", so the two networks fall
        // on either side of them.
        host.wifiUp("elsewhere", kOtherBssid);
        runFor(5s);
    }

    const std::string mPath = DeviceFiles::profilePath(kProfile);
};

}  // namespace

std::unique_ptr<FuzzTarget> makeFuzzTarget() {
    return std::make_unique<ProfileFuzzer>();
}
