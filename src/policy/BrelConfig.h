#pragma once

#include <optional>
#include <string>

#include "base/DescriptorWatch.h"
#include "base/UniqueFd.h"
#include "policy/OrvBasePolicyConfig.h"

using brel_config_modified_cb_type = void (*)();

// Reads the policy file, from the primary directory or else from the fallback, and again whenever
// the primary one is rewritten. A file counts whole or not at all. OrvPolicyConfig owns the one
// instance.
class HUX_EXPORT BrelConfig : public OrvBasePolicyConfig {
public:
    BrelConfig();
    OrvRetType refresh() override;
    ~BrelConfig() override;

    // Starts watching, and reads nothing yet. `onModified` runs after each successful refresh().
    OrvRetType initialize(OrvCom* com, brel_config_modified_cb_type onModified);

    // The values of the last file accepted; null before initialize.
    const BrelConfigParamsType* activeParams() const { return mActive ? &*mActive : nullptr; }

    // Reads one file on top of the defaults. Only refresh() makes the values active.
    OrvRetType sync(const char* path);
    OrvRetType traverseParseTree(xmllib_encoding_e_type encoding, const XmlNode* first);

    // The element's type number, or one more than the highest for a name that is unknown.
    static unsigned getElementType(const char* name, unsigned length);
    static OrvRetType readWifiDefaultStateElementContent(const XmlNode* node, bool* on);
    static OrvRetType readPathHistoryElementContent(const XmlNode* node, uint16_t* days);
    static OrvRetType readHysteresisTimerElementContent(const XmlNode* node, uint16_t* seconds);
    static OrvRetType readRATElementAttributes(const XmlAttribute* first, orv_rat_type& rat);

    static void BrelConfigFileModifiedCb(int fd, void* context);
    static void freePolicyPrefConfig(BrelConfigParamsType* params);

    // Neither moves the watch.
    void setConfigDirPathAndFileName(const std::string& directory, const std::string& name);
    void setConfigFbDirPathAndFileName(const std::string& directory, const std::string& name);
    const char* getConfigFileAbsolutePath() const;
    const char* getConfigFbFileAbsolutePath() const;

private:
    void watchPrimaryDirectory(OrvCom& com);
    OrvRetType readElement(xmllib_encoding_e_type encoding, const XmlNode& element);
    OrvRetType readRatElement(xmllib_encoding_e_type encoding, const XmlNode& element);

    std::optional<BrelConfigParamsType> mActive;
    BrelConfigParamsType mWorking;
    BrelBeePollParametersType* mCurrentRat = nullptr;  // inside a RAT element only
    bool mMetBeeContainer = false;
    brel_config_modified_cb_type mOnModified = nullptr;

    std::string mPrimaryDirectory;
    std::string mFileName;
    std::string mPrimaryPath;
    std::string mFallbackPath;

    UniqueFd mInotify;
    DescriptorWatch mInotifyWatch;
    int mWatchDescriptor = -1;  // ends with mInotify
};
