/*
 * Checks the tree that the XML parser builds and the documents it refuses. `parse` feeds a string
 * through `getBytes`, turns the tree into one line of text with `describe` and frees it, or gives
 * nothing when the parser reports an error.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/XmlParser.h"

namespace {

int getBytes(xmllib_metainfo_s_type* source, int count, char* out) {
    auto& rest = *static_cast<std::string_view*>(source->context);
    // A request is met in full or refused with nothing consumed.
    if (rest.size() < static_cast<size_t>(count)) return -1;
    rest.remove_prefix(rest.copy(out, count));
    return 0;
}

// Each node as "kind:text[name=value](children) ".
std::string describe(const xmllib_parsetree_node_s_type* node) {
    const auto textOf = [](xmllib_string_s_type text) {
        return std::string(text.data, text.data + text.length);
    };
    std::string out;
    for (; node; node = node->sibling) {
        out += std::to_string(node->type) + ":" + textOf(node->text);
        for (const auto* attribute = node->attributes; attribute; attribute = attribute->next) {
            out += std::string("[") + attribute->name + "=" + textOf(attribute->value) + "]";
        }
        out += node->child ? "(" + describe(node->child) + ") " : " ";
    }
    return out;
}

std::optional<std::string> parse(std::string_view xml) {
    // The context is the address of this function's own view, which `getBytes` shortens as the
    // parser reads on.
    xmllib_metainfo_s_type source{&xml, malloc, free, nullptr, getBytes};
    xmllib_parsetree_node_s_type* tree = nullptr;
    int error = 0;
    if (xmllib_parser_parse(XMLLIB_ENCODING_UTF8, &source, &tree, &error) != XMLLIB_OK) return {};
    const std::string description = describe(tree);
    xmllib_parser_free(free, tree);
    return description;
}

TEST(XmlParser, GivesTheDeclarationFirstAndNoBlanksBetweenElements) {
    EXPECT_EQ(
        parse("<?xml version='1.0'?>\n<a id='1' no=''>\n <!--c--> <b>x &amp; y</b>\n <c/>\n</a>"),
        "5:xml 0:a[id=1][no=](4:c 0:b(2:x & y ) 1:c ) ");
    // A blank that is an element's whole content is kept. The two spaces are that text and the one
    // that ends each node.
    EXPECT_EQ(parse("<a> </a>"), "0:a(2:  ) ");
}

TEST(XmlParser, RefusesMalformedAndEntityLadenDocuments) {
    std::string tooDeep;
    // Such depth must be refused by the parser, since one recursion per level, as in `describe`,
    // could exhaust the stack.
    for (int level = 0; level < 100'000; ++level) tooDeep += "<a>";
    const std::string documents[] = {
        "",
        "<a><b></a>",
        "<a>unfinished",
        "<a>\xff\xfe</a>",
        "<a>&undeclared;</a>",
        "<!DOCTYPE a [<!ENTITY x 'ha'><!ENTITY y '&x;&x;&x;'>]><a>&y;</a>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><a>&x;</a>",
        "<!DOCTYPE a SYSTEM 'http://example.invalid/a.dtd'><a/>",
        tooDeep,
    };
    for (const std::string& document : documents) {
        EXPECT_EQ(parse(document), std::nullopt) << document.substr(0, 80);
    }
}

}  // namespace
