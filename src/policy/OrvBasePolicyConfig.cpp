#include "policy/OrvBasePolicyConfig.h"

#include <libxml/tree.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "OrvTimer.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;

constexpr std::string_view kSupportedVersion = "1.0";

// The kernel refuses a read that has no room for the next event, and keeps the event.
constexpr size_t kLargestInotifyEvent = sizeof(inotify_event) + NAME_MAX + 1;
constexpr size_t kInotifyBufferSize = 4 * kLargestInotifyEvent;

struct FileEvent {
    int watchDescriptor;
    uint32_t mask;
    uint32_t paddedNameLength;
    std::string name;
};

// Empty after a failure, which is logged.
std::string_view readInotify(int fd, std::span<char> buffer) {
    const ssize_t length = read(fd, buffer.data(), buffer.size());
    if (length > 0) return {buffer.data(), static_cast<size_t>(length)};
    if (length == 0) {
        HUX_LOGE("could not read inotify event data because the event buffer was too small");
    } else if (errno == EINTR) {
        HUX_LOGE("could not read inotify event data...need to reissue 'read' system call");
    } else {
        HUX_LOGE("could not read inotify event data with error = %s", errnoText().c_str());
    }
    return {};
}

// Takes the first event off `bytes`, if all of it is there.
std::optional<FileEvent> takeEvent(std::string_view& bytes) {
    inotify_event header{};
    if (bytes.size() < sizeof header) return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    const std::string_view name = bytes.substr(sizeof header, header.len);
    if (name.size() < header.len) return std::nullopt;
    bytes.remove_prefix(sizeof header + header.len);
    return FileEvent{header.wd, header.mask, header.len,
                     std::string(name.substr(0, name.find('\0')))};
}

bool isRewriteOf(const FileEvent& event, int watchDescriptor, const char* fileName) {
    const bool watched = event.watchDescriptor == watchDescriptor;
    const bool written = event.mask & IN_CLOSE_WRITE;
    if (!watched) {
        HUX_LOGD(
            "inotify event with watch descriptor=%d does not match watch descriptor being "
            "monitored=%d",
            event.watchDescriptor, watchDescriptor);
    }
    if (!written) HUX_LOGD("inotify event was not a close-after-write event");
    if (!watched || !written) return false;

    if (!event.name.empty() && event.name == fileName) return true;
    HUX_LOGD(
        "inotify event does not pertain to the filename being monitored=%s, "
        "file_modified_name_length=%u file_modified=%s",
        fileName, event.paddedNameLength, event.name.empty() ? "empty string" : event.name.c_str());
    return false;
}

bool requireCallback(OrvBasePolicyConfig::UpdateCallback callback) {
    if (!callback) HUX_LOGE("subPPCUpdCbPtr == NULL");
    return callback != nullptr;
}

}  // namespace

OrvBasePolicyConfig::~OrvBasePolicyConfig() = default;

OrvRetType OrvBasePolicyConfig::subscribeUpdateNotificationHdlr(UpdateCallback callback,
                                                                void* context) {
    HUX_LOGD("Calling subscribeUpdateNotificationHdlr");
    if (!requireCallback(callback)) return ORV_RET_ERROR;
    const std::scoped_lock lock(mSubscribersMutex);
    mSubscribers.push_back({callback, context});
    HUX_LOGD("No of subscribeUpdateNotificationHdlr %zu", mSubscribers.size());
    return ORV_RET_OK;
}

OrvRetType OrvBasePolicyConfig::unSubscribeUpdateNotificationHdlr(UpdateCallback callback,
                                                                  void* context) {
    HUX_LOGD("Calling unSubscribeUpdateNotificationHdlr");
    if (!requireCallback(callback)) return ORV_RET_ERROR;
    const std::scoped_lock lock(mSubscribersMutex);
    std::erase(mSubscribers, Subscriber{callback, context});
    return ORV_RET_OK;
}

int OrvBasePolicyConfig::handleInotifyEvent(int fd, int watchDescriptor, const char* fileName) {
    char buffer[kInotifyBufferSize];
    std::string_view events = readInotify(fd, buffer);
    while (const auto event = takeEvent(events)) {
        if (!isRewriteOf(*event, watchDescriptor, textOr(fileName))) continue;
        HUX_LOGI("%s configuration file has been modified", event->name.c_str());
        HUX_LOGD("mask=%u name=%s", event->mask, event->name.c_str());
        // This also covers the writes that the rest of the batch tells of.
        refresh();
        return 1;
    }
    return 0;
}

int OrvBasePolicyConfig::reReadCfgFileTimerExpirationHdlr(void* object) {
    HUX_LOGI("reReadCfgFileTimerExpirationHdlr is called");
    if (!object) {
        HUX_LOGE("CbDataPtr is NULL");
        return OrvTimer::kDone;
    }
    static_cast<OrvBasePolicyConfig*>(object)->refresh();
    return OrvTimer::kRepeat;
}

OrvRetType OrvBasePolicyConfig::readXMLFile(const char* path, char*& buffer, long& length) {
    return kXml.readFile(path, buffer, length);
}

OrvRetType OrvBasePolicyConfig::readFileLength(FILE* file, long& length) {
    return kXml.readFileLength(file, length);
}

int OrvBasePolicyConfig::getBytesFromXMLParser(xmllib_metainfo_s_type* source, int count,
                                               char* out) {
    return XmlCursor::getBytes(source, count, out);
}

int OrvBasePolicyConfig::peekBytesIntoXMLParser(xmllib_metainfo_s_type* source, int offset,
                                                int count, unsigned char* out) {
    return XmlCursor::peekBytes(source, offset, count, out);
}

const xmllib_string_s_type* OrvBasePolicyConfig::readContentOfElement(const XmlNode* node) {
    return xmlContent(node);
}

bool OrvBasePolicyConfig::isStringInQuotes(const xmllib_string_s_type* text) {
    return text && isQuoted(xmlText(*text));
}

void OrvBasePolicyConfig::dump_node(const XmlNode* node) {
    kXml.dumpNode(node);
}

_xmlNode* OrvBasePolicyConfig::RetrieveChildElement(_xmlNode* parent, const unsigned char* name) {
    for (xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
        if (xmlStrcmp(child->name, name) == 0) return child;
    }
    return nullptr;
}

OrvRetType OrvBasePolicyConfig::readVersionElementContent(const XmlNode* node) {
    const xmllib_string_s_type* content = xmlContent(node);
    if (content && kSupportedVersion.starts_with(xmlText(*content))) return ORV_RET_OK;
    HUX_LOGD("Either no version specified or version is incorrect.Only Version 1.0 is supported");
    return ORV_RET_INVALID;
}

OrvRetType OrvBasePolicyConfig::readUintElementContent(const XmlNode* node, unsigned* value) {
    int number = 0;
    const OrvRetType result = readIntElementContent(node, &number);
    if (result == ORV_RET_OK) *value = number;
    return result;
}

OrvRetType OrvBasePolicyConfig::readIntElementContent(const XmlNode* node, int* value) {
    const auto text = kXml.numberText(node);
    if (!text) return ORV_RET_INVALID;
    *value = std::atoi(text->c_str());
    return ORV_RET_OK;
}

OrvRetType OrvBasePolicyConfig::readDoubleElementContent(const XmlNode* node, double* value) {
    const auto text = kXml.numberText(node, "OrvOemPolicy ");
    if (!text) return ORV_RET_INVALID;
    const double number = std::atof(text->c_str());
    // Unlike a float, a double may be infinite.
    if (!std::isinf(number) && !kXml.acceptFloat(node, number)) return ORV_RET_INVALID;
    *value = number;
    return ORV_RET_OK;
}

OrvRetType OrvBasePolicyConfig::readFloatElementContent(const XmlNode* node, float* value) {
    const auto text = kXml.numberText(node);
    if (!text) return ORV_RET_INVALID;
    errno = 0;
    const float number = std::strtof(text->c_str(), nullptr);
    if (!kXml.acceptFloat(node, number)) return ORV_RET_INVALID;
    *value = number;
    return ORV_RET_OK;
}

OrvRetType OrvBasePolicyConfig::readStringElementContent(const XmlNode* node, char* out,
                                                         unsigned size) {
    return kXml.readString(node, {out, size});
}
