// The engine's XML reader: parses a whole wide text (one UTF-16 unit per wchar_t) into a tree of elements,
// attributes, texts and clear sections, handed out through reference-counted XMLNode handles. Read-only and
// lenient.
#pragma once

#include <cstddef>

enum XMLError
{
    XML_ERROR_NONE = 0,
    XML_WARNING_UNMATCHED_END_TAG = 1,
    XML_ERROR_NO_XML_DATA = 2,
    XML_ERROR_FIRST_NOT_START_TAG = 3,
    XML_ERROR_MISSING_START_TAG_NAME = 4,
    XML_ERROR_MISSING_END_TAG_NAME = 5,
    XML_ERROR_UNMATCHED_QUOTE = 6,
    XML_ERROR_UNMATCHED_END_TAG = 7,
    XML_ERROR_UNEXPECTED_TOKEN = 8,
    XML_ERROR_INVALID_TAG = 9,
    XML_ERROR_NO_ELEMENTS = 10,
    XML_ERROR_FILE_NOT_FOUND = 11,
    XML_ERROR_FIRST_TAG_NOT_FOUND = 12
};

// Kinds of the entries of a node's order array (index within its own array * 4 + kind).
enum XMLElementType
{
    XML_ELEMENT_CHILD = 0,
    XML_ELEMENT_ATTRIBUTE = 1,
    XML_ELEMENT_TEXT = 2,
    XML_ELEMENT_CLEAR = 3
};

struct XMLResults
{
    XMLError m_error;
    int m_line;
    int m_column;
};

// A clear section: raw text kept between an open and a close tag of the clear-tag table. The tags point into
// the table and are not owned; the value is.
struct XMLClear
{
    const wchar_t* m_openTag;
    wchar_t* m_value;
    const wchar_t* m_closeTag;
};

// An attribute; the value is null for an attribute written without "=".
struct XMLAttribute
{
    wchar_t* m_name;
    wchar_t* m_value;
};

class XMLNode
{
public:
    struct XMLNodeDataTag
    {
        wchar_t* m_name;
        int m_nChild;
        int m_nText;
        int m_nClear;
        int m_nAttribute;
        int m_isDeclaration;
        XMLNodeDataTag* m_parent;
        XMLNode* m_child;
        wchar_t** m_text;
        XMLClear* m_clear;
        XMLAttribute* m_attribute;
        int* m_order;
        int m_refCount;
    };

    static XMLNode emptyXMLNode;
    static XMLClear emptyXMLClear;

    constexpr XMLNode() : m_data(nullptr) {}
    XMLNode(const XMLNode& other);
    XMLNode& operator=(const XMLNode& other);
    ~XMLNode();

    static XMLNode parseString(const wchar_t* text, const wchar_t* tag = nullptr,
                               XMLResults* results = nullptr);
    static XMLNode parseFile(const char* path, const wchar_t* tag = nullptr, XMLResults* results = nullptr);
    static XMLNode openFileHelper(const char* path, const wchar_t* tag = nullptr);
    static const wchar_t* getError(XMLError error);

    const wchar_t* GetName() const;
    bool isEmpty() const { return m_data == nullptr; }
    bool isDeclaration() const;
    int nChildNode() const;
    int nChildNode(const wchar_t* name) const;
    XMLNode getChildNode(int i) const;
    XMLNode getChildNode(const wchar_t* name, int* i = nullptr) const;
    const wchar_t* getAttribute(const wchar_t* name, int* i = nullptr) const;
    const wchar_t* getText(int i = 0) const;
    XMLClear getClear(int i = 0) const;
    int nElement() const;

    // Appends a child that takes ownership of `name` (allocated with malloc); a null name adds nothing.
    XMLNode addChild(wchar_t* name, int isDeclaration);

    static void removeOrderElement(XMLNodeDataTag* data, XMLElementType kind, int index);

private:
    // Takes over one reference to `data`.
    explicit XMLNode(XMLNodeDataTag* data) : m_data(data) {}

    // Node data named with a copy of `name`, without children, attributes, texts or clear sections.
    static XMLNodeDataTag* createData(XMLNodeDataTag* parent, const wchar_t* name, int isDeclaration);
    static void adoptChildren(XMLNodeDataTag* const* children, int count, XMLNode* handles);
    static void releaseData(XMLNodeDataTag* data);

    // Parses the whole text into a new tree and makes this handle its document node.
    bool ParseXMLElement(void* xml);
    void destroyCurrentBuffer();

    XMLNodeDataTag* m_data;
};

// A malloc'ed copy of the first `length` characters of `s` (fewer when it ends first) with the entity
// references of the five predefined entities replaced.
wchar_t* fromXMLString(const wchar_t* s, size_t length);

// 0 when `text` begins with `name` (ignoring case) followed by a blank, '/', '<', '=' or '>'; 1 otherwise.
int myTagCompare(const wchar_t* name, const wchar_t* text);

// Line and column (both from 1) of position `index` of `text`.
void CountLinesAndColumns(const wchar_t* text, size_t index, XMLResults* results);
