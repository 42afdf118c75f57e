// The tag language of rich texts: the input's first byte picks the layout format, its other bytes are 16-bit
// little-endian units of the text, shown by a rich text of a font with the ASCII glyphs in slot 0 (slot 1 the
// same font, the others empty), with named strings that name each other and an inline decal. Expressions
// evaluate to nothing (no command manager while the text is built). The text is laid out, revealed over a few
// frames, paged and scrolled, then the control goes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "gui/widgets/guirichtext.h"
#include "models/Decal.h"
#include "resources/Resources.h"
#include "text/Text.h"
#include "text/UniStringsManager.h"

namespace
{
GUIRICHTEXTMASTER* s_master = nullptr;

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
        CreateResourceManager(GUIRICHTEXTMANAGERCreator, g_GUIRICHTEXTManager, "GUIRICHTEXT",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
        g_UNISTRINGSManager->SetText("a", L"<:color,1 2 3>x<:str,b>");
        g_UNISTRINGSManager->SetText("b", L"<:scale,2>y<:str,a>");
        g_UNISTRINGSManager->SetText("c", L"<:decal,icon 1 1 0.1 0>\n\nz");
        g_DECALManager->GetResourceMasterId("icon");
        auto* font = static_cast<TEXTMASTER*>(g_TEXTManager->AddMaster("fuzz"));
        for (int code = 0x20; code < 0x7F; ++code)
        {
            CHARINFO glyph;
            glyph.width = 0.5f + static_cast<float>(code % 5) / 10.0f;
            glyph.height = 0.8f;
            glyph.xAdvance = glyph.width;
            glyph.page = static_cast<int8_t>(code % 2);
            glyph.cell = -1;
            glyph.right = 0.1f;
            glyph.bottom = 0.1f;
            font->SetGlyph(static_cast<wchar_t>(code), glyph);
        }
        font->SetShaderNames(0, CONSTANTSTRING<char>("fuzzpage0"));
        font->SetShaderNames(1, CONSTANTSTRING<char>("fuzzpage1"));
        s_master = static_cast<GUIRICHTEXTMASTER*>(g_GUIRICHTEXTManager->AddMaster("fuzz"));
        s_master->SetFont(0, CONSTANTSTRING<char>("fuzz"));
        s_master->SetFont(1, CONSTANTSTRING<char>("fuzz"));
        s_master->SetScale(VECTOR2(0.1f, 0.1f));
        s_master->SetDisplaySpeed(40.0f);
        s_master->SetFadeSpeed(0.1f);
        s_master->SetScrollSpeed(3.0f);
        return true;
    }();
    (void)s_started;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Start();
    if (size == 0)
        return 0;
    s_master->SetTextFormat(data[0] % 4);
    s_master->SetIgnoreBreakLine((data[0] & 4) != 0);
    std::vector<wchar_t> text;
    for (size_t i = 1; i + 1 < size && text.size() < 4096; i += 2)
        text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    text.push_back(0);

    CMDMGR* commands = g_cmdMgr;
    g_cmdMgr = nullptr;
    GUIRICHTEXT* control = new GUIRICHTEXT(s_master->GetSafeId(), nullptr, nullptr);
    control->Init();
    control->SetText(CONSTANTSTRING<wchar_t>(text.data()));
    for (int frame = 0; frame < 6; ++frame)
    {
        g_kernel->m_gameDt = 0.1f;
        g_kernel->m_rawDt = 0.1f;
        control->Step();
        if (frame == 2)
            control->NextPage();
        if (frame == 3)
            control->SetPercentage(0.7f);
        if (frame == 4)
            control->DisplayFullText();
    }
    control->SetRelSize(VECTOR2(0.5f, 0.7f));
    control->Step();
    control->Destroy();
    delete control;
    g_cmdMgr = commands;
    return 0;
}
