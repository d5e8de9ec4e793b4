#pragma once

#include <cstddef>
#include <cstdint>

enum xmllib_encoding_e_type : uint32_t { XMLLIB_ENCODING_UTF8 = 1 };

enum xmllib_node_e_type : uint32_t {
    XMLLIB_NODE_ELEMENT = 0,
    XMLLIB_NODE_EMPTY_ELEMENT = 1,
    XMLLIB_NODE_CONTENT = 2,
    XMLLIB_NODE_OTHER = 3,
    XMLLIB_NODE_COMMENT = 4,
    XMLLIB_NODE_INSTRUCTION = 5,  // the XML declaration is one
};

enum xmllib_result_e_type : int {
    XMLLIB_OK = 0,
    XMLLIB_BAD_ARGUMENT = 1,
    XMLLIB_NO_MEMORY = 2,
    XMLLIB_BAD_ENCODING = 3,
    XMLLIB_NO_INPUT = 4,
    XMLLIB_SYNTAX_ERROR = 5,
};

// Not NUL-terminated.
struct xmllib_string_s_type {
    char* data;
    uint32_t length;
};

struct xmllib_parsetree_attribute_s_type {
    char* name;  // NUL-terminated
    xmllib_string_s_type value;
    xmllib_parsetree_attribute_s_type* next;
};

struct xmllib_parsetree_node_s_type {
    xmllib_node_e_type type;
    xmllib_string_s_type text;  // an element's name, or the content of any other node
    xmllib_parsetree_attribute_s_type* attributes;
    xmllib_parsetree_node_s_type* child;
    xmllib_parsetree_node_s_type* sibling;
};

// Where the parser gets its bytes and its memory. The two readers return 0, or -1 when fewer bytes
// remain than were asked for.
struct xmllib_metainfo_s_type {
    void* context;
    void* (*allocate)(size_t size);
    void (*release)(void* block);
    int (*peekBytes)(xmllib_metainfo_s_type* source, int offset, int count, unsigned char* out);
    int (*getBytes)(xmllib_metainfo_s_type* source, int count, char* out);
};

extern "C" {

// Returns an xmllib_result_e_type. On success `*tree` is the first top-level node; otherwise it is
// null and `*errorCode` tells more.
int xmllib_parser_parse(xmllib_encoding_e_type encoding, xmllib_metainfo_s_type* source,
                        xmllib_parsetree_node_s_type** tree, int* errorCode);

void xmllib_parser_free(void (*release)(void*), xmllib_parsetree_node_s_type* tree);
}
