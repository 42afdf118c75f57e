// The font the font-description fuzz targets parse into: one resource root and text master for the run,
// made on first use; each input clears its glyphs first.
#pragma once

#include "FuzzSupport.h"
#include "resources/Resources.h"
#include "text/Text.h"

inline TEXTMASTER* FuzzFont()
{
    static TEXTMASTER* s_font = []
    {
        FuzzStartCommands();
        g_resources = new RESOURCES;
        CreateResourceManager(TEXTMANAGERCreator, g_TEXTManager, "TEXT", RESOURCEFLAG_ATTACHABLE);
        return static_cast<TEXTMASTER*>(g_TEXTManager->AddMaster("fuzz"));
    }();
    return s_font;
}
