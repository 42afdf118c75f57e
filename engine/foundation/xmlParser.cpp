// The XML reader: tokenizer, lenient element parser, entity decoding and the reference-counted node handles.
// A tree's nodes, arrays and strings are cut from one arena of malloc'ed chunks, given back at once.
#include "foundation/xmlParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"

XMLNode XMLNode::emptyXMLNode;
XMLClear XMLNode::emptyXMLClear = {nullptr, nullptr, nullptr};

namespace
{

struct XMLClearTag
{
    const wchar_t* m_open;
    size_t m_openLength;
    const wchar_t* m_close;
    size_t m_closeLength;
    const wchar_t* m_lowered; // the open tag in lower case, for matching
};

// Open tags match ignoring case, in this order.
const XMLClearTag g_clearTags[] = {
    {L"<![CDATA[", 9, L"]]>", 3, L"<![cdata["},     {L"<PRE>", 5, L"</PRE>", 6, L"<pre>"},
    {L"<Script>", 8, L"</Script>", 9, L"<script>"}, {L"<!--", 4, L"-->", 3, L"<!--"},
    {L"<!DOCTYPE", 9, L">", 1, L"<!doctype"},
};

enum TokenTypeTag
{
    TOKEN_TEXT = 0,
    TOKEN_QUOTED_TEXT,
    TOKEN_TAG_START,
    TOKEN_END_TAG_START,
    TOKEN_TAG_CLOSE,
    TOKEN_EQUALS,
    TOKEN_DECLARATION_START,
    TOKEN_SHORT_CLOSE,
    TOKEN_CLEAR_START,
    TOKEN_END_OF_TEXT
};

// The parse state.
struct XML
{
    const wchar_t* m_text;
    size_t m_index;
    XMLError m_error;
    const wchar_t* m_endTag; // pending unmatched end tag, pointing into the text
    const XMLClearTag* m_clearTags;
};

struct XMLEntity
{
    const wchar_t* m_name;
    size_t m_length;
    wchar_t m_character;
};

// Names in lower case; they match ignoring case.
const XMLEntity g_entities[] = {
    {L"lt;", 3, L'<'}, {L"gt;", 3, L'>'}, {L"amp;", 4, L'&'}, {L"apos;", 5, L'\''}, {L"quot;", 5, L'"'},
};

inline wchar_t foldCase(wchar_t c)
{
    return static_cast<wchar_t>(LowerChar(c));
}

bool equalsIgnoringCase(const wchar_t* a, const wchar_t* b)
{
    return a && b && wcsicmp(a, b) == 0;
}

// What the tokenizer looks for in a character; characters outside the table have no flags.
enum CharFlag : unsigned char
{
    CHAR_ENDS_TEXT = 1,  // the end, a blank, '<', '=', '>', and '/' when '>' follows
    CHAR_ENDS_QUOTE = 2, // the end, '<' and either quote
    CHAR_AMPERSAND = 4
};

struct CharFlagTable
{
    unsigned char m_flags[128];

    constexpr CharFlagTable() : m_flags()
    {
        for (const char c : {'\t', '\n', '\r', ' ', '<', '=', '>', '/'})
            m_flags[static_cast<unsigned char>(c)] = CHAR_ENDS_TEXT;
        for (const char c : {'<', '"', '\''})
            m_flags[static_cast<unsigned char>(c)] |= CHAR_ENDS_QUOTE;
        m_flags[0] = CHAR_ENDS_TEXT | CHAR_ENDS_QUOTE;
        m_flags[static_cast<unsigned char>('&')] = CHAR_AMPERSAND;
    }
};

constexpr CharFlagTable g_charFlags;

inline unsigned charFlags(wchar_t c)
{
    const auto code = static_cast<unsigned int>(c);
    return code < 128 ? g_charFlags.m_flags[code] : 0;
}

inline bool isBlank(wchar_t c)
{
    constexpr unsigned long long blanks = (1ull << '\t') | (1ull << '\n') | (1ull << '\r') | (1ull << ' ');
    const auto code = static_cast<unsigned int>(c);
    return code <= L' ' && ((blanks >> code) & 1) != 0;
}

inline const wchar_t* skipBlanks(const wchar_t* p)
{
    while (isBlank(*p))
        ++p;
    return p;
}

// The end of a text token whose first character is at `p`; `ampersand` is set when the token holds a '&'.
inline const wchar_t* scanText(const wchar_t* p, bool* ampersand)
{
    *ampersand = *p == L'&';
    for (++p;; ++p)
    {
        const unsigned flags = charFlags(*p) & (CHAR_ENDS_TEXT | CHAR_AMPERSAND);
        if (!flags)
            continue;
        if (flags & CHAR_AMPERSAND)
            *ampersand = true;
        else if (*p != L'/' || p[1] == L'>')
            return p;
    }
}

// The closing quote of the quoted text opened at `p`, or null when the text ends or a '<' comes first.
inline const wchar_t* scanQuoted(const wchar_t* p, bool* ampersand)
{
    const wchar_t quote = *p;
    for (++p;; ++p)
    {
        const unsigned flags = charFlags(*p) & (CHAR_ENDS_QUOTE | CHAR_AMPERSAND);
        if (!flags)
            continue;
        if (flags & CHAR_AMPERSAND)
            *ampersand = true;
        else if (*p == quote)
            return p;
        else if (*p != L'"' && *p != L'\'')
            return nullptr;
    }
}

const wchar_t* findString(const wchar_t* text, const wchar_t* pattern, size_t patternLength)
{
    for (const wchar_t* p = text; *p; ++p)
    {
        if (*p == pattern[0] && wmemcmp(p, pattern, patternLength) == 0)
            return p;
    }
    return nullptr;
}

// Printable ASCII copy of wide text for messages; anything else shows as '?'.
void narrowForMessage(const wchar_t* text, size_t length, char* out, size_t outSize)
{
    size_t n = 0;
    for (; text && n < length && text[n] && n + 1 < outSize; ++n)
        out[n] = (text[n] >= 0x20 && text[n] < 0x7F) ? static_cast<char>(text[n]) : '?';
    out[n] = 0;
}

// True when `text` begins with the `length` characters of `lowered` (lower case), ignoring case.
inline bool startsWithLowered(const wchar_t* text, const wchar_t* lowered, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        if (foldCase(text[i]) != lowered[i])
            return false;
    }
    return true;
}

// The clear-tag entry whose open tag begins the text at `p` (a '<' whose next character, lowered, is
// `second`), in table order.
const XMLClearTag* findClearTagAfter(const wchar_t* p, const XMLClearTag* tags, wchar_t second)
{
    for (size_t i = 0; i < sizeof(g_clearTags) / sizeof(g_clearTags[0]); ++i)
    {
        if (tags[i].m_lowered[1] == second &&
            startsWithLowered(p + 2, tags[i].m_lowered + 2, tags[i].m_openLength - 2))
            return &tags[i];
    }
    return nullptr;
}

// The clear-tag entry whose open tag begins the text at `p` (a '<'), in table order; every open tag begins
// "<!", "<p" or "<s", whatever the case.
inline const XMLClearTag* findClearTag(const wchar_t* p, const XMLClearTag* tags)
{
    const wchar_t second = foldCase(p[1]);
    if (second != L'!' && second != L'p' && second != L's')
        return nullptr;
    return findClearTagAfter(p, tags, second);
}

struct Token
{
    const wchar_t* m_start;
    size_t m_size;
    TokenTypeTag m_kind;
    bool m_hasAmpersand;           // text and quoted text only
    const XMLClearTag* m_clearTag; // kind 8 only
};

// Reads the next token and moves the position past it. Inlined into the parser's loop, so that the token
// stays in registers.
[[gnu::always_inline]] inline Token GetNextToken(XML* xml)
{
    const wchar_t* p = skipBlanks(xml->m_text + xml->m_index);
    Token token = {p, 1, TOKEN_TEXT, false, nullptr};
    switch (*p)
    {
    case 0:
        token.m_kind = TOKEN_END_OF_TEXT;
        token.m_size = 0;
        break;
    case L'<':
        if (p[1] == L'/')
        {
            token.m_kind = TOKEN_END_TAG_START;
            token.m_size = 2;
        }
        else if (p[1] == L'?')
        {
            token.m_kind = TOKEN_DECLARATION_START;
            token.m_size = 2;
        }
        else if (const XMLClearTag* tag = findClearTag(p, xml->m_clearTags))
        {
            token.m_clearTag = tag;
            token.m_kind = TOKEN_CLEAR_START;
            token.m_size = tag->m_openLength;
        }
        else
        {
            token.m_kind = TOKEN_TAG_START;
        }
        break;
    case L'>':
        token.m_kind = TOKEN_TAG_CLOSE;
        break;
    case L'=':
        token.m_kind = TOKEN_EQUALS;
        break;
    case L'/':
        if (p[1] == L'>')
        {
            token.m_kind = TOKEN_SHORT_CLOSE;
            token.m_size = 2;
            break;
        }
        token.m_size = static_cast<size_t>(scanText(p, &token.m_hasAmpersand) - p);
        break;
    case L'"':
    case L'\'':
    {
        bool ampersand = false;
        if (const wchar_t* close = scanQuoted(p, &ampersand))
        {
            token.m_kind = TOKEN_QUOTED_TEXT;
            token.m_size = static_cast<size_t>(close + 1 - p);
            token.m_hasAmpersand = ampersand;
            xml->m_index = static_cast<size_t>(skipBlanks(close + 1) - xml->m_text);
            return token;
        }
        token.m_size = static_cast<size_t>(scanText(p, &token.m_hasAmpersand) - p);
        break;
    }
    default:
        token.m_size = static_cast<size_t>(scanText(p, &token.m_hasAmpersand) - p);
        break;
    }
    xml->m_index = static_cast<size_t>(p + token.m_size - xml->m_text);
    return token;
}

// Reads on over the text, quoted text and "=" tokens that follow a text token outside a tag, as GetNextToken
// would one by one, and stops at the first token of another kind (a tag, a clear section, ">", "/>" or the
// end of the text); `ampersand` is set when one of the tokens read holds a '&'.
inline void skipTextTokens(XML* xml, bool* ampersand)
{
    const wchar_t* p = xml->m_text + xml->m_index;
    for (;;)
    {
        const wchar_t c = *p;
        if (isBlank(c) || c == L'=')
        {
            ++p;
            continue;
        }
        if (c == L'"' || c == L'\'')
        {
            if (const wchar_t* close = scanQuoted(p, ampersand))
            {
                p = close + 1;
                continue;
            }
        }
        else if (c == 0 || c == L'<' || c == L'>' || (c == L'/' && p[1] == L'>'))
        {
            break;
        }
        bool textAmpersand = false;
        p = scanText(p, &textAmpersand);
        *ampersand |= textAmpersand;
    }
    xml->m_index = static_cast<size_t>(p - xml->m_text);
}

// Reads the next token where a name is expected (after "<", "<?" or "</"); true when it is a text token,
// whose start and length are then given. A name that follows directly is read without the dispatch of
// GetNextToken, with the same result.
[[gnu::always_inline]] inline bool readName(XML* xml, const wchar_t** name, size_t* length)
{
    const wchar_t* p = xml->m_text + xml->m_index;
    if (charFlags(*p) != 0)
    {
        const Token token = GetNextToken(xml);
        *name = token.m_start;
        *length = token.m_size;
        return token.m_kind == TOKEN_TEXT;
    }
    bool ampersand = false;
    const wchar_t* end = scanText(p, &ampersand);
    *name = p;
    *length = static_cast<size_t>(end - p);
    xml->m_index = static_cast<size_t>(end - xml->m_text);
    return true;
}

// True when the next token is ">", which it then reads.
[[gnu::always_inline]] inline bool readTagClose(XML* xml)
{
    if (xml->m_text[xml->m_index] == L'>')
    {
        xml->m_index++;
        return true;
    }
    return GetNextToken(xml).m_kind == TOKEN_TAG_CLOSE;
}

int elementCount(const XMLNode::XMLNodeDataTag* d)
{
    return d->m_nChild + d->m_nAttribute + d->m_nText + d->m_nClear;
}

// Replaces the references of the five predefined entities in the `length` characters of `s` (which hold no
// terminating zero) and writes the result, terminated, to `out`, which has room for `length` + 1 characters.
// Returns the terminating zero written.
wchar_t* decodeEntities(const wchar_t* s, size_t length, wchar_t* out)
{
    size_t o = 0;
    for (size_t i = 0; i < length;)
    {
        const wchar_t* ampersand = wmemchr(s + i, L'&', length - i);
        const size_t run = ampersand ? static_cast<size_t>(ampersand - (s + i)) : length - i;
        wmemcpy(out + o, s + i, run);
        o += run;
        i += run;
        if (i == length)
            break;
        const XMLEntity* entity = nullptr;
        for (const XMLEntity& candidate : g_entities)
        {
            if (i + 1 + candidate.m_length <= length &&
                startsWithLowered(s + i + 1, candidate.m_name, candidate.m_length))
            {
                entity = &candidate;
                break;
            }
        }
        if (entity)
        {
            out[o++] = entity->m_character;
            i += 1 + entity->m_length;
            continue;
        }
        // An unknown reference loses only its ampersand; the text after it is kept.
        size_t shown = 0;
        while (shown < 10 && i + 1 + shown < length && s[i + 1 + shown] != L';')
            ++shown;
        char reference[16];
        narrowForMessage(s + i + 1, shown, reference, sizeof(reference));
        LOG::w("fromXMLString> unknown escape character: '&%s'", reference);
        ++i;
    }
    out[o] = 0;
    return out + o;
}

// A growable array of plain entries for the parse's scratch stacks.
template <typename T> struct ScratchArray
{
    T* m_entries = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;

    ~ScratchArray() { free(m_entries); }

    // Room for `extra` more entries.
    void reserve(size_t extra)
    {
        if (m_count + extra <= m_capacity)
            return;
        size_t capacity = m_capacity ? m_capacity * 2 : 64;
        while (capacity < m_count + extra)
            capacity *= 2;
        m_entries = static_cast<T*>(realloc(static_cast<void*>(m_entries), capacity * sizeof(T)));
        m_capacity = capacity;
    }

    void push(const T& entry)
    {
        reserve(1);
        m_entries[m_count++] = entry;
    }
};

struct NodeBlock;

// The memory of one parsed tree: its nodes, their arrays and their strings are cut from chunks taken from
// the C library, and the chunks go back together when no handle outside the tree's child arrays refers to
// any of its nodes any more. The arena itself lives at the start of its first chunk.
struct XMLArena
{
    static constexpr size_t FIRST_CHUNK = 8192;
    static constexpr size_t LAST_CHUNK = 1 << 20; // chunks double in size up to this one

    char* m_next; // the free room of the current chunk
    char* m_end;
    void* m_chunk;          // the current chunk; each chunk begins with a pointer to the one before
    size_t m_nextChunkSize; // allocation size of the next chunk
    long m_handles;         // handles outside the child arrays that refer to the tree's nodes
    NodeBlock* m_grown;     // nodes whose arrays addChild moved to blocks of their own

    static XMLArena* create()
    {
        void* chunk = malloc(FIRST_CHUNK);
        *static_cast<void**>(chunk) = nullptr;
        XMLArena* arena = reinterpret_cast<XMLArena*>(static_cast<char*>(chunk) + alignof(std::max_align_t));
        arena->m_next = reinterpret_cast<char*>(arena + 1);
        arena->m_end = static_cast<char*>(chunk) + FIRST_CHUNK;
        arena->m_chunk = chunk;
        arena->m_nextChunkSize = FIRST_CHUNK * 2;
        arena->m_handles = 0;
        arena->m_grown = nullptr;
        return arena;
    }

    // `bytes` bytes aligned to `align` (a power of two, at most that of max_align_t).
    [[gnu::always_inline]] inline void* allocate(size_t bytes, size_t align)
    {
        char* p = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(m_next) + align - 1) & ~(align - 1));
        if (p > m_end || static_cast<size_t>(m_end - p) < bytes)
            p = newChunk(bytes);
        m_next = p + bytes;
        return p;
    }

    // Room for `count` characters; the characters of it left unused at the end can be handed back.
    wchar_t* allocateCharacters(size_t count)
    {
        return static_cast<wchar_t*>(allocate(count * sizeof(wchar_t), alignof(wchar_t)));
    }
    void giveBackAfter(wchar_t* used) { m_next = reinterpret_cast<char*>(used); }

    // A terminated copy of the `length` characters at `s`.
    wchar_t* copy(const wchar_t* s, size_t length)
    {
        wchar_t* out = allocateCharacters(length + 1);
        memcpy(out, s, length * sizeof(wchar_t));
        out[length] = 0;
        return out;
    }

    // A chunk for a block of `bytes` bytes at least; returns the block's start, aligned for any use.
    char* newChunk(size_t bytes)
    {
        const size_t header = alignof(std::max_align_t);
        size_t size = m_nextChunkSize;
        while (size - header < bytes)
            size *= 2;
        if (m_nextChunkSize < LAST_CHUNK)
            m_nextChunkSize *= 2;
        void* chunk = malloc(size);
        *static_cast<void**>(chunk) = m_chunk;
        m_chunk = chunk;
        m_end = static_cast<char*>(chunk) + size;
        return static_cast<char*>(chunk) + header;
    }

    // Gives back every block of the tree; the arena's own chunk goes last.
    void destroy();
};

// Node data as the reader allocates it, in the tree's arena: the node, made when its element opens, then its
// arrays in one block when the element has been read; the strings lie between. Only addChild grows the child
// and order arrays of a finished node; grown arrays move out of the arena into blocks of their own.
struct NodeBlock
{
    XMLNode::XMLNodeDataTag m_data;
    XMLArena* m_arena;
    NodeBlock* m_nextGrown; // in the arena's list of nodes with grown arrays
    bool m_ownsChildArray;
    bool m_ownsOrderArray;
};

NodeBlock* blockOf(XMLNode::XMLNodeDataTag* d)
{
    return reinterpret_cast<NodeBlock*>(d);
}

void XMLArena::destroy()
{
    for (NodeBlock* block = m_grown; block; block = block->m_nextGrown)
    {
        if (block->m_ownsChildArray)
            free(block->m_data.m_child);
        if (block->m_ownsOrderArray)
            free(block->m_data.m_order);
    }
    for (void* chunk = m_chunk; chunk;)
    {
        void* previous = *static_cast<void**>(chunk);
        free(chunk);
        chunk = previous;
    }
}

// A node block in `arena` named `name`, under `parent`, without children, attributes, texts or clear
// sections.
XMLNode::XMLNodeDataTag* allocateNode(XMLArena* arena, XMLNode::XMLNodeDataTag* parent, wchar_t* name,
                                      int isDeclaration)
{
    NodeBlock* block = static_cast<NodeBlock*>(arena->allocate(sizeof(NodeBlock), alignof(NodeBlock)));
    block->m_data = {name, 0, 0, 0, 0, isDeclaration, parent, nullptr, nullptr, nullptr, nullptr, nullptr, 1};
    block->m_arena = arena;
    block->m_nextGrown = nullptr;
    block->m_ownsChildArray = false;
    block->m_ownsOrderArray = false;
    return &block->m_data;
}

// Where a node's arrays lie in the one block that holds them all, in bytes from its start.
struct ArrayLayout
{
    size_t m_texts;
    size_t m_clears;
    size_t m_attributes;
    size_t m_order;
    size_t m_size;

    ArrayLayout(int nChild, int nText, int nClear, int nAttribute)
    {
        static_assert(sizeof(XMLClear) % alignof(int) == 0 && sizeof(XMLAttribute) % alignof(int) == 0);
        m_texts = static_cast<size_t>(nChild) * sizeof(XMLNode);
        m_clears = m_texts + static_cast<size_t>(nText) * sizeof(wchar_t*);
        m_attributes = m_clears + static_cast<size_t>(nClear) * sizeof(XMLClear);
        m_order = m_attributes + static_cast<size_t>(nAttribute) * sizeof(XMLAttribute);
        m_size = m_order + static_cast<size_t>(nChild + nText + nClear + nAttribute) * sizeof(int);
    }
};

// Sets a node's counts and places its arrays (null when empty) in one block of `arena`; the caller fills
// them.
void placeArrays(XMLArena* arena, XMLNode::XMLNodeDataTag* d, int nChild, int nText, int nClear,
                 int nAttribute)
{
    d->m_nChild = nChild;
    d->m_nText = nText;
    d->m_nClear = nClear;
    d->m_nAttribute = nAttribute;
    const ArrayLayout layout(nChild, nText, nClear, nAttribute);
    if (layout.m_size == 0)
        return;
    char* bytes = static_cast<char*>(arena->allocate(layout.m_size, alignof(XMLNode)));
    const auto place = [bytes](int count, size_t offset) { return count > 0 ? bytes + offset : nullptr; };
    d->m_child = reinterpret_cast<XMLNode*>(place(nChild, 0));
    d->m_text = reinterpret_cast<wchar_t**>(place(nText, layout.m_texts));
    d->m_clear = reinterpret_cast<XMLClear*>(place(nClear, layout.m_clears));
    d->m_attribute = reinterpret_cast<XMLAttribute*>(place(nAttribute, layout.m_attributes));
    d->m_order = reinterpret_cast<int*>(bytes + layout.m_order);
}

// Grows one of a finished node's arrays by one entry, moving it out of the arena the first time.
void* growArray(NodeBlock* block, void* entries, bool* owned, size_t count, size_t entrySize)
{
    if (*owned)
        return realloc(entries, (count + 1) * entrySize);
    void* grown = malloc((count + 1) * entrySize);
    if (count > 0)
        memcpy(grown, entries, count * entrySize);
    if (!block->m_ownsChildArray && !block->m_ownsOrderArray)
    {
        block->m_nextGrown = block->m_arena->m_grown;
        block->m_arena->m_grown = block;
    }
    *owned = true;
    return grown;
}

// Appends one order entry to a finished node.
void appendOrder(XMLNode::XMLNodeDataTag* d, XMLElementType kind, int index)
{
    NodeBlock* block = blockOf(d);
    const int n = elementCount(d);
    d->m_order = static_cast<int*>(
        growArray(block, d->m_order, &block->m_ownsOrderArray, static_cast<size_t>(n), sizeof(int)));
    d->m_order[n] = index * 4 + kind;
}

enum AttributeState
{
    ATTRIBUTE_NAME,
    ATTRIBUTE_EQUALS,
    ATTRIBUTE_VALUE
};

struct ScratchClear
{
    const XMLClearTag* m_tag;
    wchar_t* m_value;
};

// The state of one element being read. Its strings go to the arena as they are read; its children, texts,
// clear sections, attributes and order entries collect on the scratch stacks from the given starts on, and
// move into one block of the element's arrays when it has been read.
struct ParseFrame
{
    XMLNode::XMLNodeDataTag* m_node; // made when the element opens, its arrays placed when it has been read
    wchar_t* m_name;                 // null for the document node
    size_t m_nameLength;
    int m_isDeclaration;
    const wchar_t* m_pendingText;
    bool m_pendingHasAmpersand;
    bool m_insideTag;
    AttributeState m_attributeState;
    const wchar_t* m_attributeName;
    size_t m_attributeNameLength;
    size_t m_firstChild;
    size_t m_firstText;
    size_t m_firstClear;
    size_t m_firstAttribute;
    size_t m_firstOrder;
};

// The element parser keeps its open elements here instead of recursing, so that deep nesting cannot exhaust
// the thread's stack, and collects their arrays on shared stacks, so that each node is allocated once.
struct ParseScratch
{
    XMLArena* m_arena;
    ScratchArray<ParseFrame> m_frames;
    ScratchArray<XMLNode::XMLNodeDataTag*> m_children; // finished children
    ScratchArray<wchar_t*> m_texts;
    ScratchArray<ScratchClear> m_clears;
    ScratchArray<XMLAttribute> m_attributes;
    ScratchArray<int> m_order;

    explicit ParseScratch(XMLArena* arena) : m_arena(arena) {}

    ParseFrame* top() { return &m_frames.m_entries[m_frames.m_count - 1]; }

    // Opens an element named with the `nameLength` characters at `name`.
    void pushFrame(const wchar_t* name, size_t nameLength, int isDeclaration, bool insideTag)
    {
        wchar_t* copied = name ? m_arena->copy(name, nameLength) : nullptr;
        XMLNode::XMLNodeDataTag* parent = m_frames.m_count > 0 ? top()->m_node : nullptr;
        m_frames.push({allocateNode(m_arena, parent, copied, isDeclaration), copied, nameLength,
                       isDeclaration, nullptr, false, insideTag, ATTRIBUTE_NAME, nullptr, 0,
                       m_children.m_count, m_texts.m_count, m_clears.m_count, m_attributes.m_count,
                       m_order.m_count});
    }

    wchar_t* copy(const wchar_t* s, size_t length) { return m_arena->copy(s, length); }
    // Copies with the entity references replaced; only a text with a '&' can hold one.
    wchar_t* decode(const wchar_t* s, size_t length, bool hasAmpersand)
    {
        if (!hasAmpersand)
            return copy(s, length);
        wchar_t* out = m_arena->allocateCharacters(length + 1);
        m_arena->giveBackAfter(decodeEntities(s, length, out) + 1);
        return out;
    }

    void addOrder(size_t index, XMLElementType kind) { m_order.push(static_cast<int>(index) * 4 + kind); }
    // The child's order entry is made when it opens, the child itself is added when it has been read.
    void openChild(ParseFrame* frame, const wchar_t* name, size_t nameLength, int isDeclaration)
    {
        addOrder(m_children.m_count - frame->m_firstChild, XML_ELEMENT_CHILD);
        pushFrame(name, nameLength, isDeclaration, true);
    }
    void addText(ParseFrame* frame, wchar_t* text)
    {
        addOrder(m_texts.m_count - frame->m_firstText, XML_ELEMENT_TEXT);
        m_texts.push(text);
    }
    void addClear(ParseFrame* frame, const XMLClearTag* tag, wchar_t* value)
    {
        addOrder(m_clears.m_count - frame->m_firstClear, XML_ELEMENT_CLEAR);
        m_clears.push({tag, value});
    }
    void addAttribute(ParseFrame* frame, wchar_t* name, wchar_t* value)
    {
        addOrder(m_attributes.m_count - frame->m_firstAttribute, XML_ELEMENT_ATTRIBUTE);
        m_attributes.push({name, value});
    }

    // Packs the top element into its node block: the counts, the name and every array but the children,
    // which the node class fills. The element's entries leave the scratch stacks.
    XMLNode::XMLNodeDataTag* packTop()
    {
        const ParseFrame* frame = top();
        const int nChild = static_cast<int>(m_children.m_count - frame->m_firstChild);
        const int nText = static_cast<int>(m_texts.m_count - frame->m_firstText);
        const int nClear = static_cast<int>(m_clears.m_count - frame->m_firstClear);
        const int nAttribute = static_cast<int>(m_attributes.m_count - frame->m_firstAttribute);
        XMLNode::XMLNodeDataTag* d = frame->m_node;
        placeArrays(m_arena, d, nChild, nText, nClear, nAttribute);
        if (nText > 0)
            memcpy(d->m_text, m_texts.m_entries + frame->m_firstText,
                   static_cast<size_t>(nText) * sizeof(wchar_t*));
        for (int i = 0; i < nClear; ++i)
        {
            const ScratchClear& clear = m_clears.m_entries[frame->m_firstClear + i];
            d->m_clear[i] = {clear.m_tag->m_open, clear.m_value, clear.m_tag->m_close};
        }
        if (nAttribute > 0)
            memcpy(static_cast<void*>(d->m_attribute), m_attributes.m_entries + frame->m_firstAttribute,
                   static_cast<size_t>(nAttribute) * sizeof(XMLAttribute));
        if (d->m_order)
            memcpy(d->m_order, m_order.m_entries + frame->m_firstOrder,
                   (m_order.m_count - frame->m_firstOrder) * sizeof(int));

        m_texts.m_count = frame->m_firstText;
        m_clears.m_count = frame->m_firstClear;
        m_attributes.m_count = frame->m_firstAttribute;
        m_order.m_count = frame->m_firstOrder;
        return d;
    }
};

enum FrameOutcome
{
    FRAME_CONTINUE, // the element goes on
    FRAME_END,      // the element ends (true)
    FRAME_FAIL      // the parse ends (false)
};

// Adds the pending text, up to `end` without trailing blanks, as a text of the element.
[[gnu::always_inline]] inline void addPendingText(ParseScratch* scratch, ParseFrame* frame,
                                                  const wchar_t* end, bool decode)
{
    if (!frame->m_pendingText)
        return;
    while (end > frame->m_pendingText && isBlank(end[-1]))
        --end;
    const size_t length = static_cast<size_t>(end - frame->m_pendingText);
    scratch->addText(frame, decode
                                ? scratch->decode(frame->m_pendingText, length, frame->m_pendingHasAmpersand)
                                : scratch->copy(frame->m_pendingText, length));
    frame->m_pendingText = nullptr;
}

FrameOutcome fail(XML* xml, XMLError error)
{
    xml->m_error = error;
    return FRAME_FAIL;
}

// Adds an attribute written without "=" when the tag closes; a declaration's trailing '?' is not part of it.
void addLastAttributeWithoutValue(ParseScratch* scratch, ParseFrame* frame)
{
    size_t length = frame->m_attributeNameLength;
    if (frame->m_isDeclaration && length > 0 && frame->m_attributeName[length - 1] == L'?')
        --length;
    if (length > 0)
        scratch->addAttribute(frame, scratch->copy(frame->m_attributeName, length), nullptr);
}

// Reads the value token of the attribute whose name and "=" have been read.
FrameOutcome parseAttributeValue(XML* xml, ParseScratch* scratch, ParseFrame* frame, const Token& read)
{
    if (read.m_kind != TOKEN_TEXT && read.m_kind != TOKEN_QUOTED_TEXT)
        return fail(xml, XML_ERROR_UNEXPECTED_TOKEN);
    const wchar_t* value = read.m_start;
    size_t size = read.m_size;
    if (read.m_kind == TOKEN_QUOTED_TEXT)
    {
        ++value;
        size -= 2;
    }
    if (frame->m_isDeclaration && size > 0 && value[size - 1] == L'?')
        --size;
    wchar_t* name = scratch->copy(frame->m_attributeName, frame->m_attributeNameLength);
    scratch->addAttribute(frame, name, scratch->decode(value, size, read.m_hasAmpersand));
    frame->m_attributeState = ATTRIBUTE_NAME;
    return FRAME_CONTINUE;
}

// Reads one token inside the element's start tag.
FrameOutcome parseInsideTag(XML* xml, ParseScratch* scratch, ParseFrame* frame, const Token& read)
{
    const wchar_t* token = read.m_start;
    const size_t size = read.m_size;
    const TokenTypeTag kind = read.m_kind;
    switch (frame->m_attributeState)
    {
    case ATTRIBUTE_NAME:
        if (kind == TOKEN_TEXT)
        {
            frame->m_attributeName = token;
            frame->m_attributeNameLength = size;
            frame->m_attributeState = ATTRIBUTE_EQUALS;
            return FRAME_CONTINUE;
        }
        break;
    case ATTRIBUTE_EQUALS:
        if (kind == TOKEN_EQUALS)
        {
            frame->m_attributeState = ATTRIBUTE_VALUE;
            return FRAME_CONTINUE;
        }
        if (kind == TOKEN_TEXT)
        {
            scratch->addAttribute(frame, scratch->copy(frame->m_attributeName, frame->m_attributeNameLength),
                                  nullptr);
            frame->m_attributeName = token;
            frame->m_attributeNameLength = size;
            return FRAME_CONTINUE;
        }
        if (kind == TOKEN_TAG_CLOSE || kind == TOKEN_SHORT_CLOSE)
        {
            addLastAttributeWithoutValue(scratch, frame);
            frame->m_attributeState = ATTRIBUTE_NAME;
        }
        break;
    case ATTRIBUTE_VALUE:
        return parseAttributeValue(xml, scratch, frame, read);
    }
    if (kind == TOKEN_TAG_CLOSE)
    {
        frame->m_insideTag = false;
        return FRAME_CONTINUE;
    }
    if (kind == TOKEN_SHORT_CLOSE)
        return FRAME_END;
    return fail(xml, XML_ERROR_UNEXPECTED_TOKEN);
}

// Reads the start tag just opened as far as it is made of attributes written name="value" (or with single
// quotes), and its close when one of those ends it: the tokens the attribute states would read one by one, to
// the same tree. Name and value share one copy, the characters between them unused. Anything else is left at
// its start to the attribute states (an attribute name read is handed over in the equals state).
[[gnu::always_inline]] inline FrameOutcome readAttributes(XML* xml, ParseScratch* scratch, ParseFrame* frame)
{
    const wchar_t* p = xml->m_text + xml->m_index;
    for (;;)
    {
        const wchar_t* name = skipBlanks(p);
        if (*name == L'>')
        {
            frame->m_insideTag = false;
            xml->m_index = static_cast<size_t>(name + 1 - xml->m_text);
            return FRAME_CONTINUE;
        }
        if (*name == L'/' && name[1] == L'>')
        {
            xml->m_index = static_cast<size_t>(name + 2 - xml->m_text);
            return FRAME_END;
        }
        if (charFlags(*name) != 0)
            break;
        bool ampersand = false;
        const wchar_t* nameEnd = scanText(name, &ampersand);
        const wchar_t* equals = skipBlanks(nameEnd);
        const wchar_t* value = *equals == L'=' ? skipBlanks(equals + 1) : equals;
        const wchar_t* close = nullptr;
        ampersand = false;
        if (*equals == L'=' && (*value == L'"' || *value == L'\''))
            close = scanQuoted(value, &ampersand);
        if (!close)
        {
            frame->m_attributeName = name;
            frame->m_attributeNameLength = static_cast<size_t>(nameEnd - name);
            frame->m_attributeState = ATTRIBUTE_EQUALS;
            p = nameEnd;
            break;
        }
        const size_t valueOffset = static_cast<size_t>(value + 1 - name);
        size_t valueLength = static_cast<size_t>(close - (value + 1));
        if (frame->m_isDeclaration && valueLength > 0 && close[-1] == L'?')
            --valueLength;
        wchar_t* copy = scratch->m_arena->allocateCharacters(static_cast<size_t>(close - name) + 1);
        memcpy(copy, name, static_cast<size_t>(close - name) * sizeof(wchar_t));
        copy[nameEnd - name] = 0;
        if (ampersand)
            decodeEntities(value + 1, valueLength, copy + valueOffset);
        else
            copy[valueOffset + valueLength] = 0;
        scratch->addAttribute(frame, copy, copy + valueOffset);
        p = close + 1;
    }
    xml->m_index = static_cast<size_t>(p - xml->m_text);
    return FRAME_CONTINUE;
}

// True when the end tag's name (a text token followed by '>') names the element, as myTagCompare decides.
bool endTagNames(const ParseFrame& frame, const wchar_t* name, size_t length)
{
    if (!frame.m_name)
        return false;
    const wchar_t* frameName = frame.m_name;
    // After the token comes a blank or the '>', so the same characters are a match.
    if (frame.m_nameLength == length)
    {
        size_t i = 0;
        while (i < length && frameName[i] == name[i])
            ++i;
        if (i == length)
            return true;
    }
    return myTagCompare(frameName, name) == 0;
}

} // namespace

// A handle outside the tree's child arrays takes a reference to its node and keeps the whole tree's arena.
void retainHandle(XMLNode::XMLNodeDataTag* d)
{
    d->m_refCount++;
    blockOf(d)->m_arena->m_handles++;
}

XMLNode::XMLNode(const XMLNode& other) : m_data(other.m_data)
{
    if (m_data)
        retainHandle(m_data);
}

XMLNode& XMLNode::operator=(const XMLNode& other)
{
    // Share first, so that assigning a handle to itself keeps its data alive.
    XMLNodeDataTag* shared = other.m_data;
    if (shared)
        retainHandle(shared);
    destroyCurrentBuffer();
    m_data = shared;
    return *this;
}

XMLNode::~XMLNode()
{
    destroyCurrentBuffer();
}

XMLNode::XMLNodeDataTag* XMLNode::createData(XMLNodeDataTag* parent, const wchar_t* name, int isDeclaration)
{
    XMLArena* arena = blockOf(parent)->m_arena;
    return allocateNode(arena, parent, arena->copy(name, wcslen(name)), isDeclaration);
}

// Fills `handles` with the child array's handles, each holding the one reference its child was created
// with.
void XMLNode::adoptChildren(XMLNodeDataTag* const* children, int count, XMLNode* handles)
{
    for (int i = 0; i < count; ++i)
        new (&handles[i]) XMLNode(children[i]);
}

XMLNode XMLNode::addChild(wchar_t* name, int isDeclaration)
{
    if (!name || !m_data)
        return emptyXMLNode;
    XMLNodeDataTag* child = createData(m_data, name, isDeclaration);
    free(name);
    NodeBlock* block = blockOf(m_data);
    const int n = m_data->m_nChild;
    m_data->m_child = static_cast<XMLNode*>(
        growArray(block, m_data->m_child, &block->m_ownsChildArray, static_cast<size_t>(n), sizeof(XMLNode)));
    new (&m_data->m_child[n]) XMLNode(child);
    appendOrder(m_data, XML_ELEMENT_CHILD, n);
    m_data->m_nChild++;
    retainHandle(child);
    return XMLNode(child);
}

void XMLNode::removeOrderElement(XMLNodeDataTag* data, XMLElementType kind, int index)
{
    const int n = elementCount(data);
    const int removed = index * 4 + kind;
    int out = 0;
    for (int i = 0; i < n; ++i)
    {
        const int entry = data->m_order[i];
        if (entry == removed)
            continue;
        data->m_order[out++] = (entry % 4 == kind && entry > removed) ? entry - 4 : entry;
    }
}

void XMLNode::destroyCurrentBuffer()
{
    if (m_data)
        releaseData(m_data);
    m_data = nullptr;
}

// Drops a handle's reference. A node is only reachable through handles outside the child arrays and the
// child arrays below it, so when the last such handle of a tree goes, nothing can reach any of its nodes and
// the whole arena goes at once, without a walk over the nodes. Until then every node keeps its memory: a
// handle kept on a child keeps its subtree, and the released nodes around it wait for the arena.
void XMLNode::releaseData(XMLNodeDataTag* data)
{
    data->m_refCount--;
    XMLArena* arena = blockOf(data)->m_arena;
    if (--arena->m_handles == 0)
        arena->destroy();
}

// Reads the text into a tree under this node, from outside any tag. False ends the whole parse (at the end
// of the text or on an error); the elements still open then keep what was read of them. Each element's
// arrays are placed when it has been read, so this handle gets the document node at the end.
bool XMLNode::ParseXMLElement(void* xmlState)
{
    XML* xml = static_cast<XML*>(xmlState);
    XMLArena* arena = XMLArena::create();
    ParseScratch scratch(arena);
    const auto finishTop = [&]()
    {
        const ParseFrame* frame = scratch.top();
        XMLNodeDataTag* d = scratch.packTop();
        adoptChildren(scratch.m_children.m_entries + frame->m_firstChild, d->m_nChild, d->m_child);
        scratch.m_children.m_count = frame->m_firstChild;
        scratch.m_frames.m_count--;
        if (scratch.m_frames.m_count > 0)
            scratch.m_children.push(d);
        else
        {
            destroyCurrentBuffer();
            m_data = d;
            arena->m_handles = 1;
        }
    };
    const auto failAll = [&]()
    {
        while (scratch.m_frames.m_count > 0)
            finishTop();
        return false;
    };

    scratch.pushFrame(nullptr, 0, 0, false);
    for (;;)
    {
        ParseFrame* frame = scratch.top();
        const Token token = GetNextToken(xml);
        FrameOutcome outcome = FRAME_CONTINUE;
        if (frame->m_insideTag)
        {
            outcome = parseInsideTag(xml, &scratch, frame, token);
            if (outcome == FRAME_CONTINUE)
                continue;
        }
        else
        {
            switch (token.m_kind)
            {
            case TOKEN_TEXT:
            case TOKEN_QUOTED_TEXT:
            case TOKEN_EQUALS:
                if (!frame->m_pendingText)
                {
                    frame->m_pendingText = token.m_start;
                    frame->m_pendingHasAmpersand = false;
                }
                frame->m_pendingHasAmpersand |= token.m_hasAmpersand;
                skipTextTokens(xml, &frame->m_pendingHasAmpersand);
                continue;
            case TOKEN_TAG_START:
            case TOKEN_DECLARATION_START:
            {
                addPendingText(&scratch, frame, token.m_start, false);
                const wchar_t* name = nullptr;
                size_t nameLength = 0;
                if (!readName(xml, &name, &nameLength))
                {
                    outcome = fail(xml, XML_ERROR_MISSING_START_TAG_NAME);
                    break;
                }
                scratch.openChild(frame, name, nameLength, token.m_kind == TOKEN_DECLARATION_START);
                outcome = readAttributes(xml, &scratch, scratch.top());
                if (outcome == FRAME_CONTINUE)
                    continue;
                break;
            }
            case TOKEN_END_TAG_START:
            {
                addPendingText(&scratch, frame, token.m_start, true);
                const wchar_t* name = nullptr;
                size_t nameLength = 0;
                if (!readName(xml, &name, &nameLength) || !readTagClose(xml))
                {
                    outcome = fail(xml, XML_ERROR_MISSING_END_TAG_NAME);
                    break;
                }
                if (!endTagNames(*frame, name, nameLength))
                {
                    xml->m_error = XML_WARNING_UNMATCHED_END_TAG;
                    xml->m_endTag = name;
                }
                outcome = FRAME_END;
                break;
            }
            case TOKEN_CLEAR_START:
            {
                addPendingText(&scratch, frame, token.m_start, false);
                const XMLClearTag* clearTag = token.m_clearTag;
                const wchar_t* value = xml->m_text + xml->m_index;
                const wchar_t* close = findString(value, clearTag->m_close, clearTag->m_closeLength);
                if (!close)
                {
                    outcome = fail(xml, XML_ERROR_UNMATCHED_END_TAG);
                    break;
                }
                scratch.addClear(frame, clearTag, scratch.copy(value, static_cast<size_t>(close - value)));
                xml->m_index = static_cast<size_t>(close + clearTag->m_closeLength - xml->m_text);
                continue;
            }
            case TOKEN_TAG_CLOSE:
            case TOKEN_SHORT_CLOSE:
                outcome = fail(xml, XML_ERROR_UNEXPECTED_TOKEN);
                break;
            case TOKEN_END_OF_TEXT:
                outcome = FRAME_FAIL;
                break;
            }
        }
        if (outcome == FRAME_FAIL)
            return failAll();
        // The element ends: its caller closes too while an unmatched end tag is pending, up to the element
        // the tag names; at the document node such a tag matches nothing.
        finishTop();
        while (scratch.m_frames.m_count > 0 && xml->m_endTag)
        {
            const ParseFrame* caller = scratch.top();
            if (!caller->m_name)
            {
                xml->m_error = XML_ERROR_UNMATCHED_END_TAG;
                return failAll();
            }
            if (myTagCompare(caller->m_name, xml->m_endTag) == 0)
                xml->m_endTag = nullptr;
            finishTop();
        }
        if (scratch.m_frames.m_count == 0)
            return true;
    }
}

XMLNode XMLNode::parseString(const wchar_t* text, const wchar_t* tag, XMLResults* results)
{
    if (!text)
    {
        if (results)
            *results = {XML_ERROR_NO_ELEMENTS, 0, 0};
        return emptyXMLNode;
    }
    XMLNode document;
    XML xml = {text, 0, XML_ERROR_NONE, nullptr, g_clearTags};
    document.ParseXMLElement(&xml);

    XMLNode result;
    if (xml.m_error < XML_ERROR_NO_XML_DATA)
    {
        if (tag && *tag)
        {
            const XMLNodeDataTag* node = document.m_data;
            const XMLNode* last = &emptyXMLNode;
            int i = 0;
            while (i < node->m_nChild)
            {
                last = &node->m_child[i];
                if (equalsIgnoringCase(last->m_data->m_name, tag))
                    break;
                if (last->m_data->m_isDeclaration)
                {
                    node = last->m_data;
                    i = 0;
                    continue;
                }
                ++i;
            }
            result = *last;
        }
        else
        {
            result = document;
        }
    }
    if (results)
    {
        results->m_error = xml.m_error;
        if (xml.m_error >= XML_ERROR_NO_XML_DATA)
            CountLinesAndColumns(text, xml.m_index, results);
    }
    return result;
}

// The file's bytes are taken as 16-bit units in the console's byte order (big-endian); an odd last byte is
// ignored.
XMLNode XMLNode::parseFile(const char* path, const wchar_t* tag, XMLResults* results)
{
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
    {
        if (results)
            *results = {XML_ERROR_FILE_NOT_FOUND, 0, 0};
        return emptyXMLNode;
    }
    unsigned char* bytes = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    for (;;)
    {
        if (length == capacity)
        {
            capacity = capacity ? capacity * 2 : 65536;
            bytes = static_cast<unsigned char*>(realloc(bytes, capacity));
        }
        const size_t read = fread(bytes + length, 1, capacity - length, file);
        if (read == 0)
            break;
        length += read;
    }
    fclose(file);

    const size_t units = length / 2;
    wchar_t* text = static_cast<wchar_t*>(malloc((units + 1) * sizeof(wchar_t)));
    for (size_t i = 0; i < units; ++i)
        text[i] = static_cast<wchar_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    text[units] = 0;
    free(bytes);

    XMLNode result = parseString(text, tag, results);
    free(text);
    return result;
}

XMLNode XMLNode::openFileHelper(const char* path, const wchar_t* tag)
{
    XMLResults results = {XML_ERROR_NONE, 0, 0};
    XMLNode node = parseFile(path, tag, &results);
    if (results.m_error != XML_ERROR_NONE)
    {
        char error[64];
        narrowForMessage(getError(results.m_error), 63, error, sizeof(error));
        printf("XML Parsing error inside file '%s'.\nError: %s\nAt line %i, column %i.\n", path ? path : "",
               error, results.m_line, results.m_column);
        if (results.m_error == XML_ERROR_FIRST_TAG_NOT_FOUND)
        {
            char name[256];
            narrowForMessage(tag, 255, name, sizeof(name));
            printf("Tag is '%s'.\n", name);
        }
        fflush(stdout);
        exit(255);
    }
    return node;
}

const wchar_t* XMLNode::getError(XMLError error)
{
    switch (error)
    {
    case XML_ERROR_NONE:
        return L"No error";
    case XML_WARNING_UNMATCHED_END_TAG:
        return L"Warning: Unmatched end tag";
    case XML_ERROR_NO_XML_DATA:
        return L"Error: No XML data";
    case XML_ERROR_FIRST_NOT_START_TAG:
        return L"Error: First token not start tag";
    case XML_ERROR_MISSING_START_TAG_NAME:
        return L"Error: Missing start tag name";
    case XML_ERROR_MISSING_END_TAG_NAME:
        return L"Error: Missing end tag name";
    case XML_ERROR_UNMATCHED_QUOTE:
        return L"Error: Unmatched quote";
    case XML_ERROR_UNMATCHED_END_TAG:
        return L"Error: Unmatched end tag";
    case XML_ERROR_UNEXPECTED_TOKEN:
        return L"Error: Unexpected token found";
    case XML_ERROR_INVALID_TAG:
        return L"Error: Invalid tag found";
    case XML_ERROR_NO_ELEMENTS:
        return L"Error: No elements found";
    case XML_ERROR_FILE_NOT_FOUND:
        return L"Error: File not found";
    case XML_ERROR_FIRST_TAG_NOT_FOUND:
        return L"Error: First Tag not found";
    }
    return L"Unknown";
}

const wchar_t* XMLNode::GetName() const
{
    return m_data ? m_data->m_name : nullptr;
}

bool XMLNode::isDeclaration() const
{
    return m_data && m_data->m_isDeclaration;
}

int XMLNode::nChildNode() const
{
    return m_data ? m_data->m_nChild : 0;
}

int XMLNode::nChildNode(const wchar_t* name) const
{
    int count = 0;
    for (int i = 0; i < nChildNode(); ++i)
    {
        if (equalsIgnoringCase(m_data->m_child[i].m_data->m_name, name))
            ++count;
    }
    return count;
}

XMLNode XMLNode::getChildNode(int i) const
{
    if (!m_data || i < 0 || i >= m_data->m_nChild)
        return emptyXMLNode;
    return m_data->m_child[i];
}

XMLNode XMLNode::getChildNode(const wchar_t* name, int* i) const
{
    for (int j = (i && *i > 0) ? *i : 0; j < nChildNode(); ++j)
    {
        if (equalsIgnoringCase(m_data->m_child[j].m_data->m_name, name))
        {
            if (i)
                *i = j + 1;
            return m_data->m_child[j];
        }
    }
    return emptyXMLNode;
}

const wchar_t* XMLNode::getAttribute(const wchar_t* name, int* i) const
{
    if (!m_data)
        return nullptr;
    for (int j = (i && *i > 0) ? *i : 0; j < m_data->m_nAttribute; ++j)
    {
        if (equalsIgnoringCase(m_data->m_attribute[j].m_name, name))
        {
            if (i)
                *i = j + 1;
            return m_data->m_attribute[j].m_value;
        }
    }
    return nullptr;
}

const wchar_t* XMLNode::getText(int i) const
{
    if (!m_data || i < 0 || i >= m_data->m_nText)
        return nullptr;
    return m_data->m_text[i];
}

XMLClear XMLNode::getClear(int i) const
{
    if (!m_data || i < 0 || i >= m_data->m_nClear)
        return emptyXMLClear;
    return m_data->m_clear[i];
}

int XMLNode::nElement() const
{
    return m_data ? elementCount(m_data) : 0;
}

wchar_t* fromXMLString(const wchar_t* s, size_t length)
{
    size_t n = 0;
    while (n < length && s[n])
        ++n;
    wchar_t* out = static_cast<wchar_t*>(malloc((n + 1) * sizeof(wchar_t)));
    decodeEntities(s, n, out);
    return out;
}

int myTagCompare(const wchar_t* name, const wchar_t* text)
{
    if (!name || !text)
        return 1;
    size_t n = 0;
    for (; name[n]; ++n)
    {
        if (foldCase(name[n]) != foldCase(text[n]))
            return 1;
    }
    switch (text[n])
    {
    case L'\t':
    case L'\n':
    case L'\r':
    case L' ':
    case L'/':
    case L'<':
    case L'=':
    case L'>':
        return 0;
    default:
        return 1;
    }
}

void CountLinesAndColumns(const wchar_t* text, size_t index, XMLResults* results)
{
    int line = 1;
    int column = 1;
    for (size_t i = 0; i < index && text[i]; ++i)
    {
        if (text[i] == L'\n')
        {
            ++line;
            column = 1;
        }
        else
        {
            ++column;
        }
    }
    results->m_line = line;
    results->m_column = column;
}
