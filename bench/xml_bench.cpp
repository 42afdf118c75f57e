// Throughput of the XML reader next to tinyxml2 and pugixml on the same generated documents: a large entity
// file and a language text bank. The reader parses wide text (one UTF-16 unit per wchar_t), the others the
// UTF-8 bytes of the same document; throughput is counted in UTF-8 bytes for all. Timing covers parse and
// tree release. The references allocate from the host's C library (HOSTALLOCATIONSCOPE), as they would in a
// program of their own, not from the engine's console-sized banks. The C library is told to keep the memory
// given back (no trimming, no mapping of large blocks), so that no parser pays the kernel's page faults for
// memory the one before it gave back: left alone, whether a parser's blocks are mapped afresh on every parse
// depends on the sizes of blocks that earlier code in the process freed.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>

#include "foundation/HeapManager.h"
#include "foundation/xmlParser.h"

#ifdef KORVAN_HAVE_TINYXML2
#include <tinyxml2.h>
#endif
#ifdef KORVAN_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace
{

std::wstring widenUtf8(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        unsigned int code = c;
        size_t extra = 0;
        if (c >= 0xF0)
        {
            code = c & 0x07;
            extra = 3;
        }
        else if (c >= 0xE0)
        {
            code = c & 0x0F;
            extra = 2;
        }
        else if (c >= 0xC0)
        {
            code = c & 0x1F;
            extra = 1;
        }
        for (size_t k = 0; k < extra && i < text.size(); ++k, ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        if (code >= 0x10000)
        {
            code -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<wchar_t>(code));
        }
    }
    return out;
}

struct Document
{
    std::string m_utf8;
    std::wstring m_wide;
    const wchar_t* m_root;
    int m_rootChildren;
};

// An entity file: objects with their attributes and one "properties" child per attribute set.
Document makeEntityFile()
{
    const char* names[] = {"Position", "Orientation", "Scale", "Visible", "Texture", "Script"};
    const char* values[] = {"12.5 0 -3.25", "90 0 0", "1 1 1", "1", "menu_bg 0", "me:Show() &amp; me:Play()"};
    const int objects = 12000;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Korvan>\n";
    for (int i = 0; i < objects; ++i)
    {
        text += "  <object type=\"ACTOR\" name=\"actor_" + std::to_string(i) + "\" version=\"3\">\n";
        for (int p = 0; p < 6; ++p)
        {
            text += "    <properties n=\"";
            text += names[p];
            text += "\" k=\"" + std::to_string(p) + "\" i=\"0\" l=\"1\">";
            text += values[p];
            text += "</properties>\n";
        }
        text += "  </object>\n";
    }
    text += "</Korvan>\n";
    return {text, widenUtf8(text), L"Korvan", objects};
}

// A language text bank with non-ASCII texts.
Document makeTextBank()
{
    const char* texts[] = {"D\xc3\xa9marrer la partie \xc2\xab rapide \xc2\xbb",
                           "\xc2\xbfQui\xc3\xa9n dijo esto? \xc3\x91"
                           "and\xc3\xba",
                           "Gr\xc3\xb6\xc3\x9f"
                           "e \xc3\x84nderung f\xc3\xbcr Spieler &amp; G\xc3\xa4ste",
                           "Citt\xc3\xa0 perch\xc3\xa9 cos\xc3\xac",
                           "\xe3\x82\xb9\xe3\x82\xbf\xe3\x83\xbc\xe3\x83\x88"};
    const int fields = 40000;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<textbank>\n";
    for (int i = 0; i < fields; ++i)
    {
        text += "  <textfield>\n    <id>TXT_QUESTION_" + std::to_string(i) + "</id>\n    <text>";
        text += texts[i % 5];
        text += "</text>\n  </textfield>\n";
    }
    text += "</textbank>\n";
    return {text, widenUtf8(text), L"textbank", fields};
}

const Document& entityFile()
{
    static const Document document = makeEntityFile();
    return document;
}

const Document& textBank()
{
    static const Document document = makeTextBank();
    return document;
}

void finish(benchmark::State& state, const Document& document, int children)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(document.m_utf8.size()));
    if (children != document.m_rootChildren)
        state.SkipWithError("the parse did not give the expected tree");
}

void korvanParse(benchmark::State& state, const Document& document)
{
    int children = 0;
    for (auto _ : state)
    {
        XMLNode root = XMLNode::parseString(document.m_wide.c_str(), document.m_root);
        children = root.nChildNode();
        benchmark::DoNotOptimize(children);
    }
    finish(state, document, children);
}

#ifdef KORVAN_HAVE_TINYXML2
void tinyxml2Parse(benchmark::State& state, const Document& document)
{
    HOSTALLOCATIONSCOPE host;
    int children = 0;
    for (auto _ : state)
    {
        tinyxml2::XMLDocument parsed;
        parsed.Parse(document.m_utf8.data(), document.m_utf8.size());
        children = 0;
        for (const tinyxml2::XMLElement* e = parsed.RootElement()->FirstChildElement(); e;
             e = e->NextSiblingElement())
            ++children;
        benchmark::DoNotOptimize(children);
    }
    finish(state, document, children);
}
#endif

#ifdef KORVAN_HAVE_PUGIXML
void pugixmlParse(benchmark::State& state, const Document& document)
{
    HOSTALLOCATIONSCOPE host;
    int children = 0;
    for (auto _ : state)
    {
        pugi::xml_document parsed;
        parsed.load_buffer(document.m_utf8.data(), document.m_utf8.size());
        children = 0;
        for (pugi::xml_node e = parsed.document_element().first_child(); e; e = e.next_sibling())
            children += e.type() == pugi::node_element;
        benchmark::DoNotOptimize(children);
    }
    finish(state, document, children);
}
#endif

void registerParsers(const char* documentName, const Document& (*document)())
{
    const std::string suffix = std::string("/") + documentName;
    benchmark::RegisterBenchmark(("korvan_wide" + suffix).c_str(),
                                 [document](benchmark::State& state) { korvanParse(state, document()); })
        ->Unit(benchmark::kMillisecond);
#ifdef KORVAN_HAVE_TINYXML2
    benchmark::RegisterBenchmark(("tinyxml2_utf8" + suffix).c_str(),
                                 [document](benchmark::State& state) { tinyxml2Parse(state, document()); })
        ->Unit(benchmark::kMillisecond);
#endif
#ifdef KORVAN_HAVE_PUGIXML
    benchmark::RegisterBenchmark(("pugixml_utf8" + suffix).c_str(),
                                 [document](benchmark::State& state) { pugixmlParse(state, document()); })
        ->Unit(benchmark::kMillisecond);
#endif
}

// The console report, then the CPU time of each other parser divided by ours for each document.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (!run.error_occurred && run.iterations > 0)
                m_seconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }

    void printRatios() const
    {
        for (const char* documentName : {"entity_file", "text_bank"})
        {
            const auto ours = m_seconds.find(std::string("korvan_wide/") + documentName);
            if (ours == m_seconds.end())
                continue;
            for (const char* other : {"tinyxml2_utf8", "pugixml_utf8"})
            {
                const auto theirs = m_seconds.find(std::string(other) + "/" + documentName);
                if (theirs != m_seconds.end())
                    printf("%-12s %-14s time ratio %s / korvan_wide = %.2f\n", documentName, other, other,
                           theirs->second / ours->second);
            }
        }
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    registerParsers("entity_file", entityFile);
    registerParsers("text_bank", textBank);
    benchmark::Initialize(&argc, argv);
    printf("entity file %zu bytes UTF-8, text bank %zu bytes UTF-8\n", entityFile().m_utf8.size(),
           textBank().m_utf8.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
