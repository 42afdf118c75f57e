// The game's boot screens: the logo's timeline over the loading of the resource managers.
#include "game/StartupQV.h"

#include "actors/AttachableResource.h"
#include "foundation/Log.h"
#include "foundation/ShortString.h"
#include "models/Decal.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"

namespace
{
constexpr const char* ART_FOLDER = "data/art/";
// A 4:3 picture filling the screen's height, in the centre, in front.
const VECTOR2 LOGO_POSITION(0.5f, 0.5f);
const VECTOR2 LOGO_SIZE(1.3333f, 1.0f);
constexpr int LOGO_DEPTH = 0;
} // namespace

STARTUP* STARTUPQVCreate()
{
    return new STARTUPQV();
}

// The fades use seconds directly as opacity: a quarter of a second into the fade-in gives 0.25.
// The joins are smooth only while FADE_IN_END is 1 and FADE_OUT_END is one second after PAUSE_END.
float STARTUPQV::LogoOpacity(float t)
{
    if (t <= FADE_IN_END)
        return t;
    if (t <= PAUSE_END)
        return 1.0f;
    if (t <= FADE_OUT_END)
        return FADE_OUT_END - t;
    return 0.0f;
}

void STARTUPQV::Init()
{
    STARTUP::Init();
    FIXEDSTRING<512, char> onDisc;
    onDisc.Print("%s%s", ART_FOLDER, LOGO_IMAGE);
    // The check needs the path with ART_FOLDER in front, while CreateFromFile below takes the bare
    // LOGO_IMAGE.
    if (!g_fileSystem || !g_fileSystem->Exists(onDisc.S()))
    {
        LOG::w("%s> the logo %s is not on the disc: the managers load without it", "Init", onDisc.S());
        return;
    }
    m_logo.CreateFromFile(LOGO_IMAGE);
}

void STARTUPQV::ShowLoadingScreen(float)
{
    if (m_logo.m_decalMaster)
    {
        // Returning here leaves the boot state as it is. The timer is reset only once the logo is
        // shown, so the fade-in starts from 0.
        if (!m_logo.IsReady())
            return;
        m_logo.Show(LOGO_POSITION, LOGO_SIZE, 0.0f, LOGO_DEPTH);
    }
    m_logoTimer = 0.0f;
    m_bootState = BOOT_LOADING;
}

void STARTUPQV::SetLogoOpacity(float opacity)
{
    ATTACHABLERESOURCE* decal = m_logo.m_decal;
    if (decal && decal->GetOpacity() != opacity)
        decal->SetOpacity(opacity);
}

void STARTUPQV::LoadManagers(float dt)
{
    m_logoTimer += dt;
    const float t = m_logoTimer;
    SetLogoOpacity(LogoOpacity(t));
    // Without a resource root the logo still plays out its timeline before the boot moves on.
    if (!g_resources)
    {
        if (t > FADE_OUT_END)
            m_bootState = BOOT_HIDE_LOADING_SCREEN;
        return;
    }
    // At most one manager loads per call, so the logo can be redrawn in between. During both fades
    // no branch runs, which keeps manager loading out of them.
    if (t > FADE_IN_END && t <= LOADING_END)
        g_resources->LoadOneManager();
    else if (t > LOADING_END && t <= PAUSE_END)
        g_resources->PauseBgLoading(true);
    else if (t > FADE_OUT_END)
    {
        // Managers left over load after the fade-out, one per call. The state changes only on a
        // call that finds them all loaded.
        if (!g_resources->AreAllManagersLoaded())
            g_resources->LoadOneManager();
        else
        {
            // Nothing else lets the loader threads go on after the pause above.
            g_resources->PauseBgLoading(false);
            m_bootState = BOOT_HIDE_LOADING_SCREEN;
        }
    }
}

void STARTUPQV::HideLoadingScreen(float)
{
    m_logo.Hide();
    m_bootState = BOOT_DONE;
}
