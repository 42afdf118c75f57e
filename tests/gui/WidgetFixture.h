// The GUI fixture with the fonts, the named strings and the widget kinds: the progress bar's right before the
// group kind (kind 2), after it the test widget (kind 4) and then the resource view, button, edit box, scroll
// bar, label and picture managers, so that their templates make controls of kinds 5 to 10. The default font
// "_default" is built as the font manager loads.
#pragma once

#include "GuiFixture.h"
#include "gui/widgets/GuiButton.h"
#include "gui/widgets/GuiEditBox.h"
#include "gui/widgets/GuiLabel.h"
#include "gui/widgets/GuiPicture.h"
#include "gui/widgets/GuiResource.h"
#include "gui/widgets/GuiScrollBar.h"
#include "gui/widgets/GuiProgressBar.h"
#include "text/Text.h"
#include "text/TextResource.h"
#include "text/UniStringsManager.h"

class WidgetTest : public GuiTest
{
protected:
    bool WithWidgets() const override { return true; }
    // The fonts and named strings, and the progress bar's kind right before the group's.
    void AddManagersBeforeGroup() override
    {
        CreateResourceManager(TEXTMANAGERCreator, g_TEXTManager, "TEXT", RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(UNISTRINGSMANAGERCreator, g_UNISTRINGSManager, "UNISTRINGS",
                              RESOURCEFLAG_NOPOOL);
        CreateResourceManager(GUIPROGRESSBARMANAGERCreator, g_GUIPROGRESSBARManager, "GUIPROGRESSBAR",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
    }
    void LoadWidgetManagers() override { g_TEXTManager->OnLoad(); }
    void AddWidgetManagers() override
    {
        constexpr unsigned int flags = RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE;
        CreateResourceManager(GUIRESOURCEMANAGERCreator, g_GUIRESOURCEManager, "GUIRESOURCE", flags);
        CreateResourceManager(GUIBUTTONMANAGERCreator, g_GUIBUTTONManager, "GUIBUTTON", flags);
        CreateResourceManager(GUIEDITBOXMANAGERCreator, g_GUIEDITBOXManager, "GUIEDITBOX", flags);
        CreateResourceManager(GUISCROLLBARMANAGERCreator, g_GUISCROLLBARManager, "GUISCROLLBAR", flags);
        CreateResourceManager(GUILABELMANAGERCreator, g_GUILABELManager, "GUILABEL", flags);
        CreateResourceManager(GUIPICTUREMANAGERCreator, g_GUIPICTUREManager, "GUIPICTURE", flags);
    }
    void ClearWidgetManagers() override
    {
        g_TEXTManager = nullptr;
        g_UNISTRINGSManager = nullptr;
        g_GUIPROGRESSBARManager = nullptr;
        g_GUIRESOURCEManager = nullptr;
        g_GUIBUTTONManager = nullptr;
        g_GUIEDITBOXManager = nullptr;
        g_GUISCROLLBARManager = nullptr;
        g_GUILABELManager = nullptr;
        g_GUIPICTUREManager = nullptr;
    }

    GUILABELMASTER* Label(const char* name, const char* font = "_default")
    {
        GUILABELMASTER* master = static_cast<GUILABELMASTER*>(g_GUILABELManager->AddMaster(name));
        master->SetFont(CONSTANTSTRING<char>(font));
        return master;
    }

    // A screen of one child made from the template, at the position and size given, shown and stepped once.
    GUICONTROL* ShowOne(const char* master, VECTOR2 pos, VECTOR2 size)
    {
        const std::string name = std::string("screen_of_") + master;
        GUIGROUPMASTER* screen = Group(name.c_str());
        Slot(screen, 0, master, "w", pos, size);
        g_gui->SetScreen(FIXEDSTRING<512, char>(name.c_str()));
        Frame();
        return Child("w");
    }

    static uint32_t Rgb(RGBCOLOR c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

    static TEXTRESOURCE* TextOf(const SAFEID& id)
    {
        return dynamic_cast<TEXTRESOURCE*>(g_resources->GetResource(id));
    }
};
