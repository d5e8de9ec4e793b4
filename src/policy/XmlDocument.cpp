#include "policy/XmlDocument.h"

#include <cmath>
#include <cstring>

#include "base/Numbers.h"
#include "base/Text.h"
#include "platform/Device.h"

namespace {

constexpr size_t kLongestPlainValue = 512;
// The byte source counts in int.
constexpr long kLargestFile = INT32_MAX;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

OrvRetType toRetType(int parserResult) {
    switch (parserResult) {
        case XMLLIB_OK:
            return ORV_RET_OK;
        case XMLLIB_NO_MEMORY:
            return ORV_RET_NO_MEMORY;
        case XMLLIB_BAD_ARGUMENT:
        case XMLLIB_BAD_ENCODING:
        case XMLLIB_NO_INPUT:
            return ORV_RET_INVALID;
        default:
            return ORV_RET_PARSE_ERROR;
    }
}

// The source's cursor, if `count` bytes remain at `offset` from it.
XmlCursor* cursorHolding(xmllib_metainfo_s_type* source, int64_t offset, int64_t count) {
    auto* cursor = source ? static_cast<XmlCursor*>(source->context) : nullptr;
    const bool holds = cursor && offset >= 0 && count >= 0 && offset + count <= cursor->remaining;
    return holds ? cursor : nullptr;
}

std::string textOrNull(const XmlNode* node) {
    const std::string_view text = node ? xmlText(node->text) : "";
    return std::string(text.empty() ? "NULL" : text);
}

OrvRetType readContents(const XmlReader& reader, FILE* file, long length, char*& buffer) {
    XmlBuffer contents(length < kLargestFile ? static_cast<char*>(std::calloc(length + 1, 1))
                                             : nullptr);
    if (!contents) {
        HUX_LOG_AS(reader.module, ORV_LOG_ERROR, "Out of memory! %ld", length);
        return ORV_RET_NO_MEMORY;
    }
    const size_t count = std::fread(contents.get(), 1, length, file);
    if (std::cmp_equal(count, length)) {
        buffer = contents.release();
    } else {
        HUX_LOG_AS(reader.module, ORV_LOG_ERROR, "%s%s", reader.readFailureText,
                   errnoText().c_str());
    }
    if (reader.logsFileLengths) {
        HUX_LOG_AS(reader.module, ORV_LOG_INFO, " fileLengthRead=%zu", count);
    }
    return buffer ? ORV_RET_OK : ORV_RET_FILE_ERROR;
}

}  // namespace

const xmllib_string_s_type* xmlContent(const XmlNode* element) {
    for (const XmlNode* node = element ? element->child : nullptr; node; node = node->sibling) {
        if (node->type == XMLLIB_NODE_CONTENT) return &node->text;
    }
    return nullptr;
}

bool isQuoted(std::string_view text) {
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
           text.back() == text.front();
}

std::string_view withoutQuotes(std::string_view text) {
    return isQuoted(text) ? text.substr(1, text.size() - 2) : text;
}

int XmlCursor::peekBytes(xmllib_metainfo_s_type* source, int offset, int count,
                         unsigned char* out) {
    const XmlCursor* cursor = cursorHolding(source, offset, count);
    if (!cursor) return -1;
    if (out) std::copy_n(cursor->data + offset, count, out);
    return 0;
}

int XmlCursor::getBytes(xmllib_metainfo_s_type* source, int count, char* out) {
    XmlCursor* cursor = cursorHolding(source, 0, count);
    if (!cursor) return -1;
    if (out) std::copy_n(cursor->data, count, out);
    cursor->data += count;
    cursor->remaining -= count;
    return 0;
}

OrvRetType XmlReader::readFile(const char* path, char*& buffer, long& length) const {
    buffer = nullptr;
    length = 0;
    if (!path) {
        HUX_LOG_AS(module, ORV_LOG_ERROR,
                   "invalid file name passed to readXMLFile with fileNameIn=NULL");
        return ORV_RET_INVALID;
    }
    const std::unique_ptr<FILE, FileCloser> file(
        std::fopen(platform::devicePath(path).c_str(), "re"));
    if (!file) {
        HUX_LOG_AS(module, ORV_LOG_ERROR, "Error opening file: %s with error=%s", path,
                   errnoText().c_str());
        return ORV_RET_FILE_ERROR;
    }
    const OrvRetType result = readFileLength(file.get(), length);
    if (logsFileLengths) HUX_LOG_AS(module, ORV_LOG_INFO, " readFileLength fileLength=%ld", length);
    return result == ORV_RET_OK ? readContents(*this, file.get(), length, buffer) : result;
}

OrvRetType XmlReader::readFileLength(FILE* file, long& length) const {
    length = 0;
    if (!file) {
        HUX_LOG_AS(module, ORV_LOG_ERROR, "invalid data with filePtr=NULL");
        return ORV_RET_INVALID;
    }
    OrvRetType result = ORV_RET_OK;
    const auto fail = [&](const char* what) {
        HUX_LOG_AS(module, ORV_LOG_ERROR, "%s with error=%s", what, errnoText().c_str());
        result = ORV_RET_ERROR;
    };
    if (std::fseek(file, 0, SEEK_END) != 0) fail("fseek failed to seek to the end of file");
    length = std::ftell(file);
    if (length < 0) fail("failed to find file size");
    if (std::fseek(file, 0, SEEK_SET) != 0) fail("fseek failed to seek to the beginning of file");
    return result;
}

OrvRetType XmlReader::readString(const XmlNode* element, std::span<char> out) const {
    const xmllib_string_s_type* content = xmlContent(element);
    if (!content) {
        HUX_LOG_AS(module, ORV_LOG_ERROR, "String element's content is missing.");
        return ORV_RET_INVALID;
    }
    const std::string_view text = xmlText(*content);
    if (text.empty()) {
        HUX_LOG_AS(module, ORV_LOG_ERROR, "String element's content is null");
        return ORV_RET_INVALID;
    }
    const size_t longest = out.empty() ? 0 : out.size() - 1;
    if (text.size() > longest) {
        HUX_LOG_AS(module, ORV_LOG_ERROR, "Element length %zu exceeds the max limit %zu",
                   text.size(), longest);
        return ORV_RET_INVALID;
    }
    copyText(out, text);
    return ORV_RET_OK;
}

std::optional<std::string> XmlReader::numberText(const XmlNode* element,
                                                 const char* logPrefix) const {
    const xmllib_string_s_type* content = xmlContent(element);
    if (!content) {
        HUX_LOG_AS(module, ORV_LOG_ERROR, "%snumeric element's content is missing.", logPrefix);
        return std::nullopt;
    }
    noteOverlong(xmlText(*content));
    return std::string(xmlText(*content));
}

void XmlReader::noteOverlong(std::string_view text, const char* logPrefix) const {
    if (text.size() <= kLongestPlainValue) return;
    HUX_LOG_AS(module, ORV_LOG_ERROR, "%sLen exceeds the limit 512\n", logPrefix);
}

bool XmlReader::acceptFloat(const XmlNode* element, double value) const {
    if (std::isnan(value)) {
        HUX_LOG_AS(module, ORV_LOG_ERROR, "Floating value is not a number ... dumping node");
    } else if (value == HUGE_VAL) {
        HUX_LOG_AS(module, ORV_LOG_ERROR,
                   "Floating value has caused overflow. errno:%d %s ... dumping node", errno,
                   errnoText().c_str());
    } else {
        return true;
    }
    dumpNode(element);
    return false;
}

void XmlReader::dumpNode(const XmlNode* node) const {
    if (!node) return;
    HUX_LOG_AS(module, ORV_LOG_DEBUG, "xmllib node dump ***********");
    HUX_LOG_AS(module, ORV_LOG_DEBUG, "comment=%s", textOrNull(node).c_str());
    HUX_LOG_AS(module, ORV_LOG_DEBUG, "content=%s", textOrNull(node).c_str());
    HUX_LOG_AS(module, ORV_LOG_DEBUG, "element=%s", textOrNull(node).c_str());
    HUX_LOG_AS(module, ORV_LOG_DEBUG, "sibling=%s", textOrNull(node->sibling).c_str());
    HUX_LOG_AS(module, ORV_LOG_DEBUG, "child=%s", textOrNull(node->child).c_str());
}

bool XmlReader::acceptAsElement(const XmlNode& node, const char* label) const {
    if (node.type == XMLLIB_NODE_ELEMENT || node.type == XMLLIB_NODE_EMPTY_ELEMENT) return true;
    if (node.type == XMLLIB_NODE_COMMENT || node.type == XMLLIB_NODE_INSTRUCTION) return false;
    HUX_LOG_AS(module, ORV_LOG_ERROR, "%s Unexpected Node Type %d with name %s", label, node.type,
               textOrNull(&node).c_str());
    dumpNode(&node);
    return false;
}

OrvRetType XmlDocument::parse(const XmlReader& reader, const char* text, long length) {
    HUX_LOG_AS(reader.module, ORV_LOG_DEBUG, "%s XML file was read successfully", reader.name);
    HUX_LOG_AS(reader.module, ORV_LOG_DEBUG, "%s XML file length %ld", reader.name, length);

    XmlCursor cursor{text, saturate<uint32_t>(length)};
    xmllib_metainfo_s_type source{&cursor, std::malloc, std::free, XmlCursor::peekBytes,
                                  XmlCursor::getBytes};
    XmlNode* tree = nullptr;
    int errorCode = 0;
    const OrvRetType result =
        toRetType(xmllib_parser_parse(XMLLIB_ENCODING_UTF8, &source, &tree, &errorCode));
    mTree.reset(tree);

    if (result != ORV_RET_OK) {
        HUX_LOG_AS(reader.module, ORV_LOG_ERROR,
                   "%s XMLLIB parse failed! Ret val: %d Error Code: %d", reader.name, result,
                   errorCode);
        return result;
    }
    if (!mTree) HUX_LOG_AS(reader.module, ORV_LOG_ERROR, "No XML tree. parseTreeOut is NULL");
    return mTree ? ORV_RET_OK : ORV_RET_ERROR;
}
