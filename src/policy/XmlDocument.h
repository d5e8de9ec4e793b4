#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "OrvTypes.h"
#include "base/Log.h"
#include "platform/XmlParser.h"

// What the policy file and the client profiles have in common on top of the platform's parser.

using XmlNode = xmllib_parsetree_node_s_type;
using XmlAttribute = xmllib_parsetree_attribute_s_type;

// The parser's strings have no terminator: this is the only way to look at one.
inline std::string_view xmlText(const xmllib_string_s_type& text) {
    return text.data ? std::string_view(text.data, text.length) : std::string_view();
}

// An element's first text child, or null.
const xmllib_string_s_type* xmlContent(const XmlNode* element);

// Whether matching single or double quotes enclose the text.
bool isQuoted(std::string_view text);
std::string_view withoutQuotes(std::string_view text);

// A file in memory as the parser's byte source: the `context` of its metainfo.
struct XmlCursor {
    const char* data = nullptr;
    uint32_t remaining = 0;

    static int peekBytes(xmllib_metainfo_s_type* source, int offset, int count, unsigned char* out);
    static int getBytes(xmllib_metainfo_s_type* source, int count, char* out);
};

// Reads files and elements on behalf of one module, and logs in its name. Each user keeps one as a
// constant.
struct XmlReader {
    LogModule module;
    const char* name;             // of the user, as its log lines give it
    const char* readFailureText;  // the reason follows directly
    bool logsFileLengths = false;

    // `path` is the device's own. On success `buffer` holds `length` bytes and a terminator, for
    // the caller to free; otherwise it is null.
    OrvRetType readFile(const char* path, char*& buffer, long& length) const;
    OrvRetType readFileLength(FILE* file, long& length) const;

    // Calls `visit(const XmlNode&)` for each element among `first` and its later siblings, and
    // stops at the first result that is not ORV_RET_OK. `label` leads the line about a stray node.
    template <typename Visit>
    OrvRetType forEachElement(const XmlNode* first, const char* label, Visit visit) const {
        for (const XmlNode* node = first; node; node = node->sibling) {
            if (!acceptAsElement(*node, label)) continue;
            if (const OrvRetType result = visit(*node); result != ORV_RET_OK) return result;
        }
        return ORV_RET_OK;
    }

    // Copies an element's text, which must be neither empty nor too long to be terminated in `out`.
    OrvRetType readString(const XmlNode* element, std::span<char> out) const;

    // A terminated copy of an element's text, for a conversion. `logPrefix` leads the line about
    // missing content.
    std::optional<std::string> numberText(const XmlNode* element, const char* logPrefix = "") const;

    // Logs a text that is suspiciously long for a number or a name. It is used all the same.
    void noteOverlong(std::string_view text, const char* logPrefix = "") const;

    // Whether the number just converted from `element` can be used. Positive infinity and NaN
    // cannot, and are logged.
    bool acceptFloat(const XmlNode* element, double value) const;

    void dumpNode(const XmlNode* node) const;

private:
    bool acceptAsElement(const XmlNode& node, const char* label) const;
};

// Owns a buffer that XmlReader::readFile has filled.
struct XmlBufferDeleter {
    void operator()(char* buffer) const { std::free(buffer); }
};
using XmlBuffer = std::unique_ptr<char, XmlBufferDeleter>;

// Owns the tree of one file.
class XmlDocument {
public:
    // Logs how it went. After ORV_RET_OK there is a first node.
    OrvRetType parse(const XmlReader& reader, const char* text, long length);

    // The first top-level node, which is the XML declaration where there is one.
    const XmlNode* first() const { return mTree.get(); }

private:
    struct TreeDeleter {
        void operator()(XmlNode* tree) const { xmllib_parser_free(std::free, tree); }
    };

    std::unique_ptr<XmlNode, TreeDeleter> mTree;
};
