#pragma once

#include <array>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/Export.h"
#include "policy/BrelModulesConfigType.h"
#include "policy/XmlDocument.h"

struct _xmlNode;

// What the reader of the policy file and the shared policy object both build on: typed readers of
// XML elements, the events of a watched file, and the subscribers to policy updates.
class HUX_EXPORT OrvBasePolicyConfig {
public:
    using UpdateCallback = void (*)(BrelPPCUpdCbDataType);

    // Indexed by orv_rat_type.
    HUX_KEEP static constexpr std::array<std::string_view, ORV_RAT_UNSET> BrelRATTypeStr = {
        "WWAN", "WLAN", "ANY", "NONE"};
    HUX_KEEP static constexpr std::array<std::string_view, 6> AttributeTypeStr = {
        "id", "Pri", "Standard", "Version", "units", "Type"};
    // In milliseconds: the interval for reReadCfgFileTimerExpirationHdlr.
    HUX_KEEP static constexpr int BREL_REREAD_CFG_FILE_TIME_OUT_TRIG = 86'400'000;

    OrvBasePolicyConfig() = default;
    virtual OrvRetType refresh() = 0;
    virtual ~OrvBasePolicyConfig();

    // A subscription is the pair of callback and context. A subscriber may subscribe or unsubscribe
    // anyone while it is being notified.
    OrvRetType subscribeUpdateNotificationHdlr(UpdateCallback callback, void* context);
    OrvRetType unSubscribeUpdateNotificationHdlr(UpdateCallback callback, void* context);

    // Reads the waiting events. Returns 1 if `fileName` was written and refresh() called, else 0.
    int handleInotifyEvent(int fd, int watchDescriptor, const char* fileName);
    static int reReadCfgFileTimerExpirationHdlr(void* object);

    // On success the caller frees `buffer`.
    static OrvRetType readXMLFile(const char* path, char*& buffer, long& length);
    static OrvRetType readFileLength(FILE* file, long& length);
    static int getBytesFromXMLParser(xmllib_metainfo_s_type* source, int count, char* out);
    static int peekBytesIntoXMLParser(xmllib_metainfo_s_type* source, int offset, int count,
                                      unsigned char* out);

    static const xmllib_string_s_type* readContentOfElement(const XmlNode* node);
    static bool isStringInQuotes(const xmllib_string_s_type* text);
    static void dump_node(const XmlNode* node);
    static _xmlNode* RetrieveChildElement(_xmlNode* parent, const unsigned char* name);

    // Any beginning of "1.0" will do.
    static OrvRetType readVersionElementContent(const XmlNode* node);
    // A number is whatever the text starts with, else 0. On failure `*value` stays as it was.
    static OrvRetType readUintElementContent(const XmlNode* node, unsigned* value);
    static OrvRetType readIntElementContent(const XmlNode* node, int* value);
    static OrvRetType readDoubleElementContent(const XmlNode* node, double* value);
    static OrvRetType readFloatElementContent(const XmlNode* node, float* value);
    static OrvRetType readStringElementContent(const XmlNode* node, char* out, unsigned size);

protected:
    struct Subscriber {
        UpdateCallback callback;
        void* context;

        bool operator==(const Subscriber&) const = default;
    };

    static constexpr XmlReader kXml = {LogModule::kPolicy, "BrelConfig",
                                       "Error reading file with error="};

    // In order of subscription. For the host's thread, which needs no lock to read them.
    const std::vector<Subscriber>& subscribers() const { return mSubscribers; }

private:
    std::vector<Subscriber> mSubscribers;
    std::mutex mSubscribersMutex;
};
