// TEXTRESOURCE::SetText and the step's work it asks for (tags, wrap, decals, layout) on a 512-character text,
// with tags and plain, against a reference converting the same text to glyph records with a plain loop and a
// map lookup per character.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "models/Decal.h"
#include "resources/Resources.h"
#include "text/Text.h"
#include "text/TextResource.h"
#include "text/UniStringsManager.h"

namespace
{
// One fixture shared by the four benchmarks. The constructor's order matters: g_resources comes
// first, then the managers, and only then the font and text that are obtained through them.
struct ROOT
{
    ROOT()
    {
        g_resources = new RESOURCES();
        g_resources->PauseBgLoading(true);
        CreateResourceManager(DECALMANAGERCreator, g_DECALManager, "DECAL",
                              RESOURCEFLAG_ADDIFNOTFOUND | RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(TEXTMANAGERCreator, g_TEXTManager, "TEXT", RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(UNISTRINGSMANAGERCreator, g_UNISTRINGSManager, "UNISTRINGS",
                              RESOURCEFLAG_NOPOOL);
        // The key has to match the name inside the [: ] tag added to m_tagged below.
        g_UNISTRINGSManager->SetText("bench/name", L"Moonvale");
        m_font = static_cast<TEXTMASTER*>(g_TEXTManager->AddMaster("bench"));
        // Gives the 95 codes 0x20 to 0x7E a glyph, in the font and in m_map alike, so both sides
        // work from equal records. Widths run from 0.5 to 0.8 in seven steps to vary the line
        // lengths: 'A' is 65, 65 % 7 is 2, so its width is 0.6 and its cell 33.
        for (int code = 0x20; code < 0x7F; ++code)
        {
            CHARINFO glyph;
            glyph.width = 0.5f + static_cast<float>(code % 7) / 20.0f;
            glyph.cell = code - 0x20;
            m_font->SetGlyph(static_cast<wchar_t>(code), glyph);
            m_map[static_cast<wchar_t>(code)] = glyph;
        }
        m_font->SetShaderNames(0, CONSTANTSTRING<char>("benchpage"));
        m_text = dynamic_cast<TEXTRESOURCE*>(g_TEXTManager->GetResource("bench"));
        m_text->SetScale(VECTOR3(0.02f, 0.03f, 1.0f));
        m_text->SetBoxSize(VECTOR2(0.9f, 0.9f));
        m_text->SetScreenPosition(VECTOR2(0.5f, 0.5f));
        // The texts: 512 characters of words with a colour, a size, an opacity and a named-string tag every
        // few words, and the same words without tags.
        const std::wstring words[] = {L"question ", L"answer ", L"moon ", L"vale ", L"quiz ", L"round "};
        for (int i = 0; m_tagged.size() < 512; ++i)
        {
            if (i % 6 == 1)
                m_tagged += L"&:255 200 40;";
            if (i % 6 == 3)
                m_tagged += L"!:1.25;";
            if (i % 6 == 4)
                m_tagged += L"%:0.8;";
            if (i % 12 == 5)
                m_tagged += L"[:bench/name] ";
            m_tagged += words[i % 6];
        }
        // Tag characters count towards the 512, so this text holds fewer words than m_plain. The
        // loop stops at 526 characters and the cut falls inside a colour tag, leaving "&:255 " at
        // the end.
        m_tagged.resize(512);
        for (int i = 0; m_plain.size() < 512; ++i)
            m_plain += words[i % 6];
        m_plain.resize(512);
    }

    TEXTMASTER* m_font = nullptr;
    TEXTRESOURCE* m_text = nullptr;
    std::map<wchar_t, CHARINFO> m_map;
    std::wstring m_tagged;
    std::wstring m_plain;
};

ROOT& Root()
{
    // Built on the first call, which the benchmark functions make before their timing loops, so
    // the setup is not measured.
    static ROOT s_root;
    return s_root;
}

void SetText(benchmark::State& state, const std::wstring& text)
{
    TEXTRESOURCE* resource = Root().m_text;
    for (auto _ : state)
    {
        resource->SetText(text.c_str());
        // What the next step does after SetText.
        resource->SearchTags();
        resource->WrapText();
        resource->UpdateDecalStructure();
        resource->UpdateDecalPosition();
        benchmark::DoNotOptimize(resource->GetCharCount());
    }
    // Items are source characters, tags included, counted the same way in Reference so that the
    // rates compare.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Tags get no special treatment here: their characters are looked up like the others.
void Reference(benchmark::State& state, const std::wstring& text)
{
    const std::map<wchar_t, CHARINFO>& glyphs = Root().m_map;
    // Sized once outside the loop, so that no allocation is timed.
    std::vector<CHARINFO> records(text.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < text.size(); ++i)
        {
            auto found = glyphs.find(text[i]);
            // A character without a glyph would get a default record; the texts here use only
            // codes that the map holds.
            records[i] = found == glyphs.end() ? CHARINFO() : found->second;
        }
        benchmark::DoNotOptimize(records.data());
        // Makes the compiler treat the records as read, so the stores of each pass are kept.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void TextResourceTagged(benchmark::State& state)
{
    SetText(state, Root().m_tagged);
}
void TextResourcePlain(benchmark::State& state)
{
    SetText(state, Root().m_plain);
}
void ReferenceTagged(benchmark::State& state)
{
    Reference(state, Root().m_tagged);
}
void ReferencePlain(benchmark::State& state)
{
    Reference(state, Root().m_plain);
}
} // namespace

// The part before the slash is the name that main passes to RunWithRatios, so rename both
// together.
BENCHMARK(TextResourceTagged)->Name("TextResource/tagged512");
BENCHMARK(TextResourcePlain)->Name("TextResource/plain512");
BENCHMARK(ReferenceTagged)->Name("Reference/tagged512");
BENCHMARK(ReferencePlain)->Name("Reference/plain512");

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, "SetText and its step's work / a map lookup per character",
                         "TextResource", "Reference");
}
