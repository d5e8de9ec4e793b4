// The platform's parser interface on top of libxml2.

#include "platform/XmlParser.h"

#include <libxml/parser.h>

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace {

using Node = xmllib_parsetree_node_s_type;
using Attribute = xmllib_parsetree_attribute_s_type;

// NOCDATA turns CDATA sections into ordinary text, so they arrive as content nodes. IGNORE_ENC
// disregards an encoding named in the document, which is read as UTF-8 whatever it declares.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_IGNORE_ENC |
                              XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr int kLargestRead = 4096;
constexpr int kNoDeclaration = -1;  // in xmlDoc::standalone

std::string_view view(const xmlChar* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The source does not tell its length, so ask for less and less.
std::string readAll(xmllib_metainfo_s_type& source) {
    std::string bytes;
    char chunk[kLargestRead];
    // With 5000 bytes, one read takes 4096, and the remaining 904 go in reads of 512, 256, 128 and
    // 8. This relies on a failed read consuming nothing.
    for (int count = kLargestRead; count > 0; count /= 2) {
        while (source.getBytes(&source, count, chunk) == 0) bytes.append(chunk, count);
    }
    return bytes;
}

// Without a document type there is no entity to expand and nothing to fetch.
void refuseDocumentType(void* parser, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* context = static_cast<xmlParserCtxt*>(parser);
    xmlStopParser(context);
    // Makes xmlCtxtReadMemory discard what it has built and return null, which parse reports as a
    // syntax error.
    context->wellFormed = 0;
}

// Tells indentation from content: both blanks in "<a> <b/> </a>" have a sibling and are dropped,
// while the one in "<a> </a>" stands alone and is kept.
bool isBlankBetweenNodes(xmlNode& node) {
    return xmlIsBlankNode(&node) && (node.prev || node.next);
}

// Copies a document into blocks of the caller's allocator. Each block is linked in as soon as it
// exists, so a tree cut short by std::bad_alloc can still be freed.
class TreeBuilder {
public:
    explicit TreeBuilder(const xmllib_metainfo_s_type& source) : mAllocate(source.allocate) {}

    void copyDocument(const xmlDoc& document, Node** link) {
        // libxml2 has no node for the XML declaration, so one is made up here. Only -1 means that
        // there was none; a declaration without a standalone attribute has another negative value.
        if (document.standalone != kNoDeclaration) {
            link = &add(link, XMLLIB_NODE_INSTRUCTION, "xml").sibling;
        }
        copyNodes(document.children, link);
    }

private:
    // The link is the address of the pointer that receives the next copy: at first the parent's
    // child or the root, then the sibling of the latest copy. A skipped blank leaves it unchanged,
    // so the list has no gaps.
    void copyNodes(xmlNode* first, Node** link) {
        for (xmlNode* node = first; node; node = node->next) {
            if (!isBlankBetweenNodes(*node)) link = &copyNode(*node, link).sibling;
        }
    }

    Node& copyNode(const xmlNode& node, Node** link) {
        switch (node.type) {
            case XML_ELEMENT_NODE:
                return copyElement(node, link);
            case XML_TEXT_NODE:
                return add(link, XMLLIB_NODE_CONTENT, view(node.content));
            case XML_COMMENT_NODE:
                return add(link, XMLLIB_NODE_COMMENT, view(node.content));
            case XML_PI_NODE:
                // Only the target of an instruction is kept, not its content.
                return add(link, XMLLIB_NODE_INSTRUCTION, view(node.name));
            default:
                return add(link, XMLLIB_NODE_OTHER, view(node.name));
        }
    }

    Node& copyElement(const xmlNode& element, Node** link) {
        // Depends on the children alone, so "<a></a>" and "<a/>" both count as empty, but "<a>
        // </a>" does not.
        const auto type = element.children ? XMLLIB_NODE_ELEMENT : XMLLIB_NODE_EMPTY_ELEMENT;
        Node& copy = add(link, type, view(element.name));
        copyAttributes(element.properties, &copy.attributes);
        copyNodes(element.children, &copy.child);
        return copy;
    }

    void copyAttributes(const xmlAttr* first, Attribute** link) {
        for (const xmlAttr* attribute = first; attribute; attribute = attribute->next) {
            // Linked while its members are still null, so a failure in the copies below leaves an
            // attribute that can be released.
            Attribute& copy = *(*link = new (allocate(sizeof(Attribute))) Attribute{});
            // Names are promised with a terminator, so it is made part of the text that is copied.
            copy.name = copyText(std::string(view(attribute->name)) + '\0').data;
            copy.value = copyText(attribute->children ? view(attribute->children->content) : "");
            link = &copy.next;
        }
    }

    Node& add(Node** link, xmllib_node_e_type type, std::string_view text) {
        Node& node = *(*link = new (allocate(sizeof(Node))) Node{.type = type});
        node.text = copyText(text);
        return node;
    }

    // Exactly as long as the text, so that a sanitizer catches a reader that expects a terminator.
    xmllib_string_s_type copyText(std::string_view text) {
        // Avoids a request for zero bytes, whose null result would look like lack of memory. Empty
        // text therefore has null data, which later reaches the release function too.
        if (text.empty()) return {};
        auto* data = static_cast<char*>(allocate(text.size()));
        return {data, static_cast<uint32_t>(text.copy(data, text.size()))};
    }

    // Turns a null block into an exception, which spares the copying code its checks.
    // xmllib_parser_parse catches it, so it does not cross the C interface.
    void* allocate(size_t size) {
        void* block = mAllocate(size);
        if (!block) throw std::bad_alloc();
        return block;
    }

    void* (*mAllocate)(size_t);
};

xmllib_result_e_type parse(xmllib_metainfo_s_type& source, Node** tree, int& errorCode) {
    const std::string bytes = readAll(source);
    if (bytes.empty()) return XMLLIB_NO_INPUT;

    const std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(xmlNewParserCtxt(),
                                                                              xmlFreeParserCtxt);
    if (!parser) return XMLLIB_NO_MEMORY;
    // Has to be in place before the read below, which calls it on meeting a document type.
    parser->sax->internalSubset = refuseDocumentType;
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                          "UTF-8", kParseOptions),
        xmlFreeDoc);
    if (!document) {
        errorCode = parser->errNo;
        return XMLLIB_SYNTAX_ERROR;
    }
    // Writes straight into the caller's tree, so that the part built before an exception can be
    // found and freed.
    TreeBuilder(source).copyDocument(*document, tree);
    return XMLLIB_OK;
}

}  // namespace

int xmllib_parser_parse(xmllib_encoding_e_type encoding, xmllib_metainfo_s_type* source,
                        Node** tree, int* errorCode) {
    if (!source || !tree || !errorCode) return XMLLIB_BAD_ARGUMENT;
    *tree = nullptr;
    *errorCode = 0;
    // Checked after the outputs are cleared, so the caller finds a null tree on this error as
    // well.
    if (encoding != XMLLIB_ENCODING_UTF8) return XMLLIB_BAD_ENCODING;
    try {
        return parse(*source, tree, *errorCode);
    } catch (const std::bad_alloc&) {
        // Frees the partial tree and leaves null in its place. If memory ran out before the first
        // node, the tree is null and nothing is released.
        xmllib_parser_free(source->release, std::exchange(*tree, nullptr));
        return XMLLIB_NO_MEMORY;
    }
}

// Walks siblings in a loop and recurses only into children, so the stack grows with nesting and
// not with the length of a list.
void xmllib_parser_free(void (*release)(void*), Node* tree) {
    while (tree) {
        for (Attribute* attribute = tree->attributes; attribute;) {
            release(attribute->name);
            release(attribute->value.data);
            // The exchange reads the next pointer before release gets the block that holds it.
            release(std::exchange(attribute, attribute->next));
        }
        xmllib_parser_free(release, tree->child);
        release(tree->text.data);
        release(std::exchange(tree, tree->sibling));
    }
}
