// The game's resource root, its managers and render passes.
#include "game/ResourcesQV.h"

#include <strings.h>

#include "game/LockedContent.h"
#include "game/PlayerTemplate.h"
#include "game/PuzzleType.h"
#include "game/StartupTemplate.h"
#include "game/Trivia.h"
#include "materials/Shader.h"
#include "media/Video.h"
#include "models/Decal.h"
#include "models/SimpleModel.h"

// Supplies the game's resource root, creates its managers, names its render passes and loads ahead
// what the first screens need. The precache starts from OnResourcesLoaded or from the
// PrecacheStartup command, whichever comes first, and m_precacheStarted holds it to one run.
// RunStartupPrecache records the logo and intro shader names in m_introPrecacheList, then has
// markers, pooled masters and decals load their minimum copies. CheckIntroPrecached polls that
// list only, so it says nothing about those copies.
KORVAN_CMD_DEFINE_TYPE_ID(RESOURCESQV)
KORVAN_CMD_DEFINE_ABSTRACT(RESOURCESQV, RESOURCES)

CMDINFO RESOURCESQV::_CMD_RESOURCESQV[] = {
    CmdRow("PrecacheStartup", 0, 0, &RESOURCESQV::PrecacheStartup),
    CmdRow("CheckIntroPrecached", 0, 0, &RESOURCESQV::CheckIntroPrecached),
    KORVAN_CMD_END_ROW,
};
ATTINFO RESOURCESQV::_ATT_RESOURCESQV[] = {KORVAN_ATT_END_ROW};

RESOURCES* RESOURCESQVCreate()
{
    return new RESOURCESQV();
}

namespace
{
// What the intro and the menus show first.
const char* const INTRO_SHADERS[] = {"SHDR:color/white", "SHDR:color/black", "SHDR:hud/newlayout/loading.png",
                                     "SHDR:backgrounds/bg_bluemoon.png"};
const char* const SIMPLE_MODEL_MARKERS[] = {"box",     "arrow",  "sphere", "sph_sound",
                                            "hexagon", "camera", "lookat"};
// The bonus packs' images load when the bonus screens show them.
constexpr const char* BONUS_PREFIX = "bonus/";
} // namespace

RESOURCESQV::~RESOURCESQV() = default;

void RESOURCESQV::OnResourcesLoaded()
{
    RESOURCES::OnResourcesLoaded();
    RunStartupPrecache();
}

SRESULT RESOURCESQV::PrecacheStartup(const CALLBACKARGUMENT&)
{
    RunStartupPrecache();
    return BoolResult(true);
}

SRESULT RESOURCESQV::CheckIntroPrecached(const CALLBACKARGUMENT&)
{
    // The list is empty until RunStartupPrecache has filled it, so a call before then is answered
    // true. IsPrecacheStarted tells the two cases apart.
    for (const std::string& name : m_introPrecacheList)
        if (!IsPrecacheReady(name.c_str()))
            return BoolResult(false);
    return BoolResult(true);
}

void RESOURCESQV::PrecacheForIntro(const char* name)
{
    // The name is noted whatever becomes of the load, so one that never gets ready keeps
    // CheckIntroPrecached at false.
    m_introPrecacheList.emplace_back(name);
    Precache(name);
}

void RESOURCESQV::RunStartupPrecache()
{
    if (m_precacheStarted)
        return;
    // Set before the work begins, so a call that arrives while the precache is still running
    // returns at once.
    m_precacheStarted = true;
    LOG::i("%s> Start precaching!", "PrecacheStartup");

    char name[600];
    if (g_STARTUPManager)
    {
        // Only the first startup master is read. Logos in any later one are not loaded ahead here.
        if (auto* logos = static_cast<STARTUPMASTER*>(g_STARTUPManager->GetFirstMaster()))
        {
            for (unsigned long i = 0; i < STARTUP_LOGO_SLOTS; ++i)
            {
                const char* image = logos->GetImageLogo(i).S();
                // An image takes the slot: the continue skips the video of the same slot.
                if (image[0])
                {
                    std::snprintf(name, sizeof name, "SHDR:%s", image);
                    PrecacheForIntro(name);
                    continue;
                }
                const char* video = logos->GetVideoLogo(i).S();
                // An empty video name or a missing video manager leaves film null, and the test
                // below then skips the slot.
                RESOURCEMASTER* film =
                    video[0] && g_VIDEOManager ? g_VIDEOManager->FindMaster(video) : nullptr;
                // The attribute is looked up before it is read, so a film without a RenderShader
                // is passed over.
                if (!film || !film->LocateAttributePtr("RenderShader", film->GetCmdType()))
                    continue;
                FIXEDSTRING<512, char> shader;
                film->GetShortStringAttribute(shader, "RenderShader", 0);
                // The prefix turns a shader's plain name into the form that INTRO_SHADERS uses:
                // "color/white" would become "SHDR:color/white".
                std::snprintf(name, sizeof name, "SHDR:%s", shader.S());
                PrecacheForIntro(name);
            }
        }
    }
    for (const char* shader : INTRO_SHADERS)
        PrecacheForIntro(shader);

    if (g_SIMPLEMODELManager)
        for (const char* marker : SIMPLE_MODEL_MARKERS)
            if (RESOURCEMASTER* master = g_SIMPLEMODELManager->FindMaster(marker))
                master->LoadMinCopies();

    for (int i = 0; i < g_maxResourceManagers; ++i)
    {
        RESOURCEMANAGER* manager = g_resourceManagers[i];
        // Slots can be empty. Managers flagged RESOURCEFLAG_NOPOOL are left out, which covers all
        // five that LoadManagersQV creates.
        if (!manager || (g_resourceFlags[i] & RESOURCEFLAG_NOPOOL))
            continue;
        for (RESOURCEMASTER* master = manager->GetFirstMaster(); master; master = master->GetNextMaster())
        {
            LOG::l("%s> : %s", "PrecacheStartup", master->GetFullName());
            master->LoadMinCopies();
        }
    }

    if (g_SHADERManager && g_DECALManager)
    {
        for (RESOURCEMASTER* shader = g_SHADERManager->GetFirstMaster(); shader;
             shader = shader->GetNextMaster())
        {
            // The 6 is the length of "bonus/" and must change with BONUS_PREFIX. Case is ignored,
            // so "Bonus/a" is skipped as well.
            if (strncasecmp(shader->GetName().S(), BONUS_PREFIX, 6) == 0)
                continue;
            // Decals are found by the shader's own name, and a shader with no decal of that name
            // needs no copies here.
            RESOURCEMASTER* decal = g_DECALManager->FindMaster(shader->GetName().S());
            if (!decal)
                continue;
            LOG::l("%s> : %s", "PrecacheStartup", decal->GetFullName());
            decal->LoadMinCopies();
        }
    }

    // Comes last, so the locked content manager hears of it only after every load above has been
    // asked for.
    if (g_LOCKEDCONTENTManager)
        g_LOCKEDCONTENTManager->OnAllPrecacheLoaded();
}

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
    // The passes are added to the root object, so without one the call does nothing, and the root
    // must exist before this runs.
    if (!g_resources)
        return;
    g_resources->AddRenderPassName("Shadows");
    g_resources->AddRenderPassName("Gui");
    g_resources->AddRenderPassName("Distortion");
}
