// PARSER: splits a line of the command language into arguments (words, quoted strings, parenthesised groups,
// brace blocks, '#' escapes), splits text at separators, joins arguments again and removes escapes.
// PARSERW splits wide text at separators.
//
// Arguments are zero-terminated strings inside the parser's working copy; they stay valid until the next
// call.
#pragma once

#include "foundation/SafeArrays.h"
#include "foundation/ShortString.h"

class PARSER
{
public:
    using ARGV = SAFEARRAYS<unsigned int, 512, 64, 64>;

    PARSER();
    PARSER(const PARSER&) = delete;
    PARSER& operator=(const PARSER&) = delete;

    // Splits the line into arguments. With open given, a line ending inside a brace block fails quietly and
    // sets *open (false otherwise); every other failure is logged. A failure leaves no arguments.
    bool Parse(const char* line, bool* open);
    // Splits text at every character among separators, dropping empty pieces; always true.
    bool Explode(const char* text, const char* separators);
    // Joins arguments first to last into one, separator between them; false with fewer than two arguments
    // or when first >= last after clamping.
    bool MergeArgv(int first, int last, char separator);
    // Replaces the '#' escapes of text in place; empties the parser.
    void Unescape(GENSTRING<char>& text);
    // The argument, or an empty text for an index outside 0 to m_argc - 1.
    const char* GetArgv(int index) const;
    bool IsParsed() const { return m_parsed; }

    // The offset pool shared by every parser, made on first use and destroyed at exit.
    static ARGV::POOL* GetManager();

    int m_argc;

private:
    void Empty();

    GENSTRING<char> m_work;
    ARGV m_argv;
    bool m_parsed;
};

class PARSERW
{
public:
    static constexpr int MAX_ARGC = 4096;

    PARSERW();
    PARSERW(const PARSERW&) = delete;
    PARSERW& operator=(const PARSERW&) = delete;

    // As PARSER::Explode on wide text, keeping at most MAX_ARGC pieces; always true.
    bool Explode(const wchar_t* text, const wchar_t* separators);
    const wchar_t* GetArgv(int index) const;

    int m_argc;

private:
    GENSTRING<wchar_t> m_work;
    unsigned int m_argv[MAX_ARGC];
};
