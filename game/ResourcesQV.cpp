// The game's resource managers and render passes: hooks after the engine's own.
#include "game/ResourcesQV.h"

#include "game/LockedContent.h"
#include "game/PlayerTemplate.h"
#include "game/PuzzleType.h"
#include "game/StartupTemplate.h"
#include "game/Trivia.h"
#include "resources/Resources.h"

void LoadManagersQV()
{
    CreateResourceManager(PLAYERMANAGERCreator, g_PLAYERManager, "PLAYER", RESOURCEFLAG_NOPOOL);
    CreateResourceManager(STARTUPMANAGERCreator, g_STARTUPManager, "STARTUP", RESOURCEFLAG_NOPOOL);
    CreateResourceManager(TRIVIAMANAGERCreator, g_TRIVIAManager, "TRIVIA", RESOURCEFLAG_NOPOOL);
    CreateResourceManager(PUZZLETYPEMANAGERCreator, g_PUZZLETYPEManager, "PUZZLETYPE", RESOURCEFLAG_NOPOOL);
    CreateResourceManager(LOCKEDCONTENTMANAGERCreator, g_LOCKEDCONTENTManager, "LOCKEDCONTENT",
                          RESOURCEFLAG_NOPOOL);
}

void RegisterRenderPassesQV()
{
    if (!g_resources)
        return;
    g_resources->AddRenderPassName("Shadows");
    g_resources->AddRenderPassName("Gui");
    g_resources->AddRenderPassName("Distortion");
}
