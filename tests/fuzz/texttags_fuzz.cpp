// The inline tags of text resources: the input's 16-bit little-endian units as a text of a font with the
// ASCII glyphs, named strings that name each other; the tags expanded (expressions evaluate to nothing: no
// command manager while they run), the text wrapped in a box, its decals built and laid out, FitHeight run.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "command/CmdMgr.h"
#include "models/Decal.h"
#include "resources/Resources.h"
#include "text/Text.h"
#include "text/TextResource.h"
#include "text/UniStringsManager.h"

namespace
{
// One resource root for the run: the decals, the font with the ASCII glyphs and its page, the named strings.
void Start()
{
    static const bool s_started = []
    {
        FuzzStartCommands();
        g_resources = new RESOURCES;
        CreateResourceManager(DECALMANAGERCreator, g_DECALManager, "DECAL",
                              RESOURCEFLAG_ADDIFNOTFOUND | RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(TEXTMANAGERCreator, g_TEXTManager, "TEXT", RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(UNISTRINGSMANAGERCreator, g_UNISTRINGSManager, "UNISTRINGS",
                              RESOURCEFLAG_NOPOOL);
        g_UNISTRINGSManager->SetText("a", L"<[:b]>");
        g_UNISTRINGSManager->SetText("b", L"&:1 2 3;[:a]");
        g_UNISTRINGSManager->SetText("c", L"{:p 1 1 1 0}!:2;x");
        auto* font = static_cast<TEXTMASTER*>(g_TEXTManager->AddMaster("fuzz"));
        for (int code = 0x20; code < 0x7F; ++code)
        {
            CHARINFO glyph;
            glyph.width = 0.5f + static_cast<float>(code % 5) / 10.0f;
            glyph.cell = code % 3 ? code - 0x20 : -1;
            glyph.xAdvance = glyph.width;
            glyph.height = 1.0f;
            font->SetGlyph(static_cast<wchar_t>(code), glyph);
        }
        font->SetShaderNames(0, CONSTANTSTRING<char>("fuzzpage"));
        font->SetSpacingHorizontal(0.05f);
        return true;
    }();
    (void)s_started;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Start();
    std::vector<wchar_t> text;
    for (size_t i = 0; i + 1 < size && text.size() < 600; i += 2)
        text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    text.push_back(0);
    if (auto* resource = dynamic_cast<TEXTRESOURCE*>(g_TEXTManager->GetResource("fuzz")))
    {
        CMDMGR* commands = g_cmdMgr;
        g_cmdMgr = nullptr;
        resource->SetText(text.data());
        resource->SetScale(VECTOR3(0.02f, 0.03f, 1.0f));
        resource->SetBoxSize(VECTOR2(0.3f, 0.2f));
        resource->SearchTags();
        resource->WrapText();
        resource->UpdateDecalStructure();
        resource->UpdateDecalPosition();
        resource->UpdateColors();
        resource->FitHeight(VECTOR2(0.02f, 0.03f));
        // The next input starts from an empty text: the decals go back.
        resource->SetText(L"");
        resource->SearchTags();
        resource->UpdateDecalStructure();
        g_cmdMgr = commands;
        resource->Release();
    }
    return 0;
}
