// The widget fixture with the rich-text kind (its manager made after the picture's, so that its templates make
// controls of kind 11), the scripts kind for the script tags, and a font read from a BMFont description made
// here: lineHeight 10 and base 8, so a font unit is 10 pixels of the description; every printable ASCII
// character is 6 wide and 8 high at y offset 1 with an advance of 6 (0.6, 0.8, 0.1 and 0.6 in font units),
// except the blank and '-' (advance 4, 0.4 units). Its page "rt/page" covers the whole texture.
#pragma once

#include <string>

#include "WidgetFixture.h"
#include "gui/widgets/guirichtext.h"
#include "scripting/Scripts.h"

class RichTextTest : public WidgetTest
{
protected:
    void AddManagersBeforeGroup() override
    {
        WidgetTest::AddManagersBeforeGroup();
        CreateResourceManager(SCRIPTSMANAGERCreator, g_SCRIPTSManager, "SCRIPTS", RESOURCEFLAG_NOPOOL);
    }
    void AddWidgetManagers() override
    {
        WidgetTest::AddWidgetManagers();
        CreateResourceManager(GUIRICHTEXTMANAGERCreator, g_GUIRICHTEXTManager, "GUIRICHTEXT",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
    }
    void LoadWidgetManagers() override
    {
        WidgetTest::LoadWidgetManagers();
        m_font = static_cast<TEXTMASTER*>(g_TEXTManager->AddMaster("rt/font"));
        std::string description = "info face=t size=10 padding=0,0,0,0\n"
                                  "common lineHeight=10 base=8 scaleW=60 scaleH=80 pages=1\n"
                                  "chars count=95\n";
        for (int code = 32; code < 127; ++code)
        {
            const int advance = code == ' ' || code == '-' ? 4 : 6;
            description += "char id=" + std::to_string(code) + " x=0 y=0 width=6 height=8 xoffset=0 yoffset=1 " +
                           "xadvance=" + std::to_string(advance) + " page=0 chnl=15\n";
        }
        m_font->ParseBMFont(description.c_str());
        m_font->SetShaderNames(0, CONSTANTSTRING<char>("rt/page"));
    }
    void ClearWidgetManagers() override
    {
        WidgetTest::ClearWidgetManagers();
        g_GUIRICHTEXTManager = nullptr;
        g_SCRIPTSManager = nullptr;
    }

    // A template of the test font in slot 0, the format and text given, scale (0.1, 0.075): ten font units
    // across and ten down the page limit of a control area of (1, 1).
    GUIRICHTEXTMASTER* Rich(const char* name, const wchar_t* text, int format = RICHTEXTDISPLAYTYPE_NORMAL)
    {
        GUIRICHTEXTMASTER* master = static_cast<GUIRICHTEXTMASTER*>(g_GUIRICHTEXTManager->AddMaster(name));
        master->SetFont(0, CONSTANTSTRING<char>("rt/font"));
        master->SetText(CONSTANTSTRING<wchar_t>(text));
        master->SetTextFormat(format);
        master->SetScale(VECTOR2(0.1f, 0.075f));
        return master;
    }
    // The control of a template alone on a screen, the whole screen large.
    GUIRICHTEXT* ShowRich(const char* name, VECTOR2 pos = VECTOR2(0.0f, 0.0f), VECTOR2 size = VECTOR2(1.0f, 1.0f))
    {
        const std::string full = std::string("GRTX:") + name;
        return dynamic_cast<GUIRICHTEXT*>(ShowOne(full.c_str(), pos, size));
    }
    // A script master of Lua text.
    void Script(const char* name, const char* lua)
    {
        SCRIPTSMASTER* master = static_cast<SCRIPTSMASTER*>(g_SCRIPTSManager->AddMaster(name));
        master->SetScript(LuaScript(lua));
    }

    // The elements as text: glyphs as themselves, '|' for an empty line's placeholder, '#' for an inline decal.
    static std::wstring Codes(const GUIRICHTEXT* text)
    {
        std::wstring out;
        for (const CHARDECALINFO* r = text->GetFirstRecord(); r; r = r->next)
            out += r->IsPlaceholder() ? L'|' : (r->IsDecal() ? L'#' : static_cast<wchar_t>(r->code));
        return out;
    }
    static const CHARDECALINFO* Record(const GUIRICHTEXT* text, int index)
    {
        for (const CHARDECALINFO* r = text->GetFirstRecord(); r; r = r->next)
            if (r->index == index)
                return r;
        return nullptr;
    }
    static float Opacity(const GUIRICHTEXT* text, int index)
    {
        DECALRESOURCE* decal = text->GetRecordDecal(Record(text, index));
        return decal ? decal->GetOpacity() : -1.0f;
    }

    TEXTMASTER* m_font = nullptr;
};
