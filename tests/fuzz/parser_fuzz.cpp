// The text parsers: a command line split into arguments (with and without the open-block report), rejoined
// and unescaped; text cut at separators, 8-bit and wide.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = FuzzText(data, size);

    PARSER line;
    bool open = false;
    line.Parse(text.c_str(), &open);
    if (line.Parse(text.c_str(), nullptr))
    {
        for (int i = 0; i <= line.m_argc; ++i)
            line.GetArgv(i);
        line.MergeArgv(1, line.m_argc - 1, ' ');
        line.GetArgv(1);
    }

    PARSER statements;
    statements.Explode(text.c_str(), ";");
    if (statements.m_argc > 1)
        statements.MergeArgv(0, 1, ';');
    GENSTRING<char> escaped;
    escaped = text.c_str();
    statements.Unescape(escaped);

    std::vector<wchar_t> wide(text.begin(), text.end());
    wide.push_back(0);
    PARSERW words;
    words.Explode(wide.data(), L" ,;");
    for (int i = 0; i < words.m_argc; ++i)
        words.GetArgv(i);
    return 0;
}
