// The command-line parser: a character state machine writing arguments in place into one working copy.
#include "foundation/Parser.h"

#include <cstring>
#include <cwchar>

#include "foundation/Log.h"

namespace
{

// Cuts text into arguments that share one working buffer, each recorded as an offset and ended by
// a zero. Parse runs the state machine named here, in which quotes, parentheses and braces hold
// blanks together; Explode cuts at a set of separators instead. Both replace the previous result,
// so a pointer from GetArgv lasts only until the buffer is next refilled or emptied. MergeArgv
// joins neighbours by overwriting the terminators between them, and Unescape borrows the buffer,
// dropping any result held. The wide-character parser has just the Explode path, with a fixed
// limit on pieces.
enum PARSESTATE
{
    STATE_BETWEEN = 0,
    STATE_SINGLEQUOTED = 1,
    STATE_DOUBLEQUOTED = 2,
    STATE_GROUP = 3,
    STATE_GROUPSINGLEQUOTED = 4,
    STATE_GROUPDOUBLEQUOTED = 5,
    STATE_BLOCK = 6,
    STATE_BLOCKSINGLEQUOTED = 7,
    STATE_BLOCKDOUBLEQUOTED = 8,
    STATE_WORD = 9,
    STATE_ESCAPE = 10
};

// Translating twice gives the same character as translating once, since each result maps to
// itself. Quoted text in a group or block relies on this: its escapes are translated but keep
// their '#', so parsing the argument again still works.
char EscapedChar(char c)
{
    switch (c)
    {
    case ':':
        return ';';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return c;
    }
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The pool of argument arrays, deleted at exit.
struct MANAGERSQUEUE
{
    PARSER::ARGV::POOL* m_pool = new PARSER::ARGV::POOL();
    ~MANAGERSQUEUE() { delete m_pool; }
};

// Room for the working copy: a brace block at the top level gains a space after '{' and a terminator after
// '}', so each '{' may cost two characters more than the line.
unsigned long WorkingLength(const char* text, unsigned long length)
{
    unsigned long braces = 0;
    for (unsigned long i = 0; i < length; ++i)
        braces += text[i] == '{';
    // "{a}" gives 3 + 2 = 5: '{', the added space, 'a', '}' and the terminator.
    return length + 2 * braces;
}

} // namespace

// The pool is built on the first call, which the PARSER constructor makes. A static PARSER
// therefore finishes construction after the pool's owner and is destroyed before it.
PARSER::ARGV::POOL* PARSER::GetManager()
{
    static MANAGERSQUEUE managerToDestroy;
    return managerToDestroy.m_pool;
}

PARSER::PARSER() : m_argc(0), m_argv(GetManager()), m_parsed(false) {}

void PARSER::Empty()
{
    m_work.Release();
    m_argv.Clear();
    m_argc = 0;
    m_parsed = false;
}

// An index out of range gives an empty string, never null, so callers may read optional arguments
// without checking the count.
const char* PARSER::GetArgv(int index) const
{
    if (index < 0 || index >= m_argc)
        return "";
    return m_work.S() + m_argv[static_cast<unsigned long>(index)];
}

// The line must not point into this parser's own buffer, because Empty releases that before the
// line is read. An empty or null line succeeds with no arguments; a failure leaves the parser
// empty.
bool PARSER::Parse(const char* line, bool* open)
{
    if (open)
        *open = false;
    unsigned long length = line ? static_cast<unsigned long>(std::strlen(line)) : 0;
    Empty();
    if (length == 0)
    {
        m_parsed = true;
        return true;
    }
    m_work.SetLength(WorkingLength(line, length));
    // One entry per character is enough, as each argument start uses up a character of the line.
    m_argv.SetSize(length);
    char* out = m_work.Buffer();
    if (!out || !m_argv.Data())
    {
        LOG::e("Parse> Error parsing \"%s\"", line);
        Empty();
        return false;
    }

    unsigned int written = 0;
    int state = STATE_BETWEEN;
    int escapeReturn = STATE_BETWEEN;
    int depth = 0;
    auto write = [&](char c) { out[written++] = c; };
    auto startArgument = [&]() { m_argv[static_cast<unsigned long>(m_argc++)] = written; };
    auto endArgument = [&]() { out[written++] = 0; };
    // In the quoted states of groups and blocks the character is kept, then may close the quote or escape.
    auto keepQuoted = [&](char c, char quote, int back)
    {
        write(c);
        if (c == quote)
            state = back;
        else if (c == '#')
        {
            escapeReturn = state;
            state = STATE_ESCAPE;
        }
    };

    for (unsigned long i = 0; i < length; ++i)
    {
        char c = line[i];
        switch (state)
        {
        case STATE_BETWEEN:
            // A semicolon is skipped only between arguments: "a ; b" gives "a" and "b", while
            // "a;b" stays one word.
            if (IsBlank(c) || c == ';')
                break;
            startArgument();
            if (c == '"')
                state = STATE_DOUBLEQUOTED;
            else if (c == '\'')
                state = STATE_SINGLEQUOTED;
            else if (c == '(')
            {
                state = STATE_GROUP;
                depth = 1;
            }
            else if (c == '{')
            {
                write('{');
                write(' ');
                state = STATE_BLOCK;
                depth = 1;
            }
            else
            {
                write(c);
                state = STATE_WORD;
            }
            break;
        case STATE_WORD:
            if (IsBlank(c))
            {
                endArgument();
                state = STATE_BETWEEN;
            }
            else if (c == '(')
            {
                // A parenthesis ends the word without a blank: "f(x y)" gives "f" and "x y". The
                // terminator takes the place of the dropped '('.
                endArgument();
                startArgument();
                state = STATE_GROUP;
                depth = 1;
            }
            else
                write(c);
            break;
        case STATE_SINGLEQUOTED:
        case STATE_DOUBLEQUOTED:
            if (c == (state == STATE_SINGLEQUOTED ? '\'' : '"'))
            {
                // The quotes are not stored, so a pair with nothing between them still yields an
                // empty argument.
                endArgument();
                state = STATE_BETWEEN;
            }
            else if (c == '#')
            {
                escapeReturn = state;
                state = STATE_ESCAPE;
            }
            else
                write(c);
            break;
        case STATE_GROUP:
            // Only the outermost parentheses are dropped. In "(a (b))" the first ')' lowers depth
            // from 2 to 1 and is written, the second reaches 0 and ends the argument "a (b)".
            if (c == ')' && --depth == 0)
            {
                endArgument();
                state = STATE_BETWEEN;
                break;
            }
            write(c);
            if (c == '(')
                ++depth;
            else if (c == '"')
                state = STATE_GROUPDOUBLEQUOTED;
            else if (c == '\'')
                state = STATE_GROUPSINGLEQUOTED;
            break;
        case STATE_GROUPSINGLEQUOTED:
            keepQuoted(c, '\'', STATE_GROUP);
            break;
        case STATE_GROUPDOUBLEQUOTED:
            keepQuoted(c, '"', STATE_GROUP);
            break;
        case STATE_BLOCK:
            // Written before the test, so the closing brace stays part of the argument, unlike the
            // parenthesis of a group.
            write(c);
            if (c == '}' && --depth == 0)
            {
                endArgument();
                state = STATE_BETWEEN;
            }
            else if (c == '{')
                ++depth;
            else if (c == '"')
                state = STATE_BLOCKDOUBLEQUOTED;
            else if (c == '\'')
                state = STATE_BLOCKSINGLEQUOTED;
            break;
        case STATE_BLOCKSINGLEQUOTED:
            keepQuoted(c, '\'', STATE_BLOCK);
            break;
        case STATE_BLOCKDOUBLEQUOTED:
            keepQuoted(c, '"', STATE_BLOCK);
            break;
        case STATE_ESCAPE:
            // In a plain quoted argument the '#' was not written, so "#n" becomes a lone newline;
            // in a group or block the '#' already stands before it.
            write(EscapedChar(c));
            state = escapeReturn;
            break;
        }
    }

    // Only a word may be ended by the end of the line; every other kind of argument needs its
    // closing character.
    if (state == STATE_WORD)
        endArgument();
    if (state == STATE_WORD || state == STATE_BETWEEN)
    {
        m_parsed = true;
        return true;
    }
    // An unfinished block is reported through open, without an error, if the caller passed it. A
    // line that stops inside a quote within the block counts as an error instead. The partial
    // result is dropped either way, so a retry needs the whole text again.
    if (state == STATE_BLOCK && open)
        *open = true;
    else
        LOG::e("Parse> Error parsing \"%s\"", line);
    Empty();
    return false;
}

// Runs of separators make no empty pieces: "a,,b" cut at ',' gives offsets 0 and 3. Null
// separators leave the text as one piece. The result is true on every path, so the argument count
// tells whether there are pieces.
bool PARSER::Explode(const char* text, const char* separators)
{
    unsigned long length = text ? static_cast<unsigned long>(std::strlen(text)) : 0;
    m_argc = 0;
    if (length == 0)
    {
        m_work.Release();
        m_argv.Clear();
        return true;
    }
    m_work.SetLength(WorkingLength(text, length));
    m_argv.SetSize(length);
    char* out = m_work.Buffer();
    if (!out || !m_argv.Data())
        return true;
    std::memcpy(out, text, length + 1);
    bool inPiece = false;
    for (unsigned long i = 0; i < length; ++i)
    {
        if (separators && std::strchr(separators, out[i]))
        {
            out[i] = 0;
            inPiece = false;
        }
        else if (!inPiece)
        {
            m_argv[static_cast<unsigned long>(m_argc++)] = static_cast<unsigned int>(i);
            inPiece = true;
        }
    }
    return true;
}

// Indices are clamped to the existing arguments, so a large last means "to the end". False means
// that nothing was changed.
bool PARSER::MergeArgv(int first, int last, char separator)
{
    if (m_argc < 2)
        return false;
    auto clamp = [this](int index) { return index < 0 ? 0 : (index > m_argc - 1 ? m_argc - 1 : index); };
    first = clamp(first);
    last = clamp(last);
    if (first >= last)
        return false;
    // Every terminator between two pieces goes: Explode leaves one for each separator it cut at.
    char* out = m_work.Buffer();
    for (int i = first + 1; i <= last; ++i)
    {
        const unsigned int previous = m_argv[static_cast<unsigned long>(i - 1)];
        // Walks back from the start of the piece over the zeros before it: "a,,b" merged with ' '
        // becomes "a  b", with both gaps filled. The bound at the previous offset keeps the walk
        // out of earlier pieces.
        for (unsigned int at = m_argv[static_cast<unsigned long>(i)]; at > previous && out[at - 1] == 0; --at)
            out[at - 1] = separator;
    }
    int removed = last - first;
    // Closes the gap in the offsets: merging 1 to 3 of five arguments moves entry 4 to entry 2 and
    // leaves three.
    for (int i = first + 1; i + removed < m_argc; ++i)
        m_argv[static_cast<unsigned long>(i)] = m_argv[static_cast<unsigned long>(i + removed)];
    m_argc -= removed;
    return true;
}

// Reads from the working copy and writes over text, which never grows because an escape turns two
// characters into one. Earlier arguments are lost unless text is empty, when the parser is left
// alone.
void PARSER::Unescape(GENSTRING<char>& text)
{
    if (text.Length() == 0)
        return;
    Empty();
    m_work = text.S();
    const char* in = m_work.S();
    char* out = text.Buffer();
    unsigned long written = 0;
    for (unsigned long i = 0; in[i]; ++i)
    {
        // A '#' with nothing after it is dropped.
        if (in[i] != '#')
            out[written++] = in[i];
        else if (in[i + 1])
            out[written++] = EscapedChar(in[++i]);
        else
            break;
    }
    out[written] = 0;
}

PARSERW::PARSERW() : m_argc(0), m_argv{} {}

bool PARSERW::Explode(const wchar_t* text, const wchar_t* separators)
{
    unsigned long length = text ? static_cast<unsigned long>(std::wcslen(text)) : 0;
    m_argc = 0;
    m_work = text;
    wchar_t* out = m_work.Buffer();
    if (length == 0 || !out)
        return true;
    bool inPiece = false;
    for (unsigned long i = 0; i < length; ++i)
    {
        if (separators && std::wcschr(separators, out[i]))
        {
            // Separators are cut even once the limit is reached, so the last piece kept still ends
            // in the right place.
            out[i] = 0;
            inPiece = false;
        }
        else if (!inPiece)
        {
            // Set before the limit test, so a piece that does not fit is logged once and not for
            // each of its characters.
            inPiece = true;
            if (m_argc >= MAX_ARGC)
                LOG::l("ERROR! Max argc reached when parsing!");
            else
                m_argv[m_argc++] = static_cast<unsigned int>(i);
        }
    }
    return true;
}

const wchar_t* PARSERW::GetArgv(int index) const
{
    if (index < 0 || index >= m_argc)
        return L"";
    return m_work.S() + m_argv[index];
}
