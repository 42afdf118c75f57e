// The boot-screen sequence's state machine, the strap screen's hold and skip rule, the base loading screen
// and the screens made in code.
#include "app/Startup.h"

#include <cstdio>

#include "actors/AttachableResource.h"
#include "app/Input.h"
#include "foundation/Log.h"
#include "foundation/ShortString.h"
#include "gui/gui.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "models/Decal.h"
#include "models/Mesh.h"
#include "render/Renderer.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"

// Runs the boot screens as a state machine that IsStartupReady advances by at most one state per
// frame. The constructor prepares the strap screen or, without its image, starts at the loading
// screen. Init has to make the two bar records before the base loading screen can appear, since
// ShowLoadingScreen waits until both are ready. Managers are loaded during the strap hold as well
// as behind the bar, so a long hold leaves less for the bar to show. Each DECALFROMCODE owns its
// masters and takes them down in its destructor.
STARTUP* STARTUPCreate()
{
    return new STARTUP();
}

STARTUP* (*STARTUPCreator)() = STARTUPCreate;

namespace
{
constexpr const char* ART_FOLDER = "data/art/";
constexpr const char* STRAP_IMAGE = "Wii/StrapScreen/strapA_%s.jpg";
// The strap image's suffix by console language.
constexpr const char* LANGUAGE_SUFFIXES[] = {"Jp",      "English", "German", "French",
                                             "Spanish", "Italian", "Dutch"};
// Taken from the table, so a suffix added at its end widens the accepted range by itself.
constexpr unsigned LANGUAGE_COUNT = sizeof(LANGUAGE_SUFFIXES) / sizeof(LANGUAGE_SUFFIXES[0]);
constexpr unsigned FALLBACK_LANGUAGE = 1;

constexpr int COLOUR_TEXTURE_SIZE = 32;
constexpr RGBCOLOR BAR_COLOUR(0, 0, 255);
constexpr RGBCOLOR BAR_BACK_COLOUR(0, 0, 96);
constexpr RGBCOLOR WHITE(255, 255, 255);
constexpr RGBCOLOR BLACK(0, 0, 0);

const VECTOR2 SCREEN_CENTRE(0.5f, 0.5f);
const VECTOR2 STRAP_SIZE(1.6f, 1.06f);
const VECTOR2 BAR_POSITION(0.5f, 0.9f);
// Zero width, so the bar is invisible until LoadManagers first scales it.
const VECTOR2 BAR_START_SIZE(0.0f, 0.015f);
const VECTOR2 BAR_BACK_SIZE(0.6f, 0.016f);
constexpr float BAR_WIDTH = 0.6f;
constexpr float BAR_HEIGHT = 0.02f;
constexpr int BAR_ZSORT = 10;
constexpr int BAR_BACK_ZSORT = 1;

// The buttons that skip the strap screen once it may be skipped (not Home), and the Nunchuk's two.
constexpr unsigned SKIP_BUTTONS[] = {JOYBUTTON_A,    JOYBUTTON_B,    JOYBUTTON_PLUS, JOYBUTTON_MINUS,
                                     JOYBUTTON_1,    JOYBUTTON_2,    JOYBUTTON_UP,   JOYBUTTON_DOWN,
                                     JOYBUTTON_LEFT, JOYBUTTON_RIGHT};
constexpr unsigned NUNCHUK_SKIP_BUTTONS[] = {JOYBUTTON_Z, JOYBUTTON_C};
constexpr int REMOTES = 4;

// Shader set-up of a screen made in code.
constexpr int SHADER_COMPOSITE = 0;
constexpr int CULLING_NONE = 0;
constexpr int DIFFUSE_ALPHA_FULL = 255;
constexpr int FILTERING_TRILINEAR = 3;
constexpr int RENDER_PASS_FIRST = 1;
} // namespace

// ---- screens made in code

void STARTUP::DECALFROMCODE::CreateFromFile(const char* file)
{
    // The counter runs across all records and is never reset, so each call gets a fresh name,
    // starting with "_temp/_loading_f0". The letter in the name keeps these apart from the colour
    // screens, which count separately.
    static int s_fileCounter = 0;
    FIXEDSTRING<512, char> name;
    name.Print("_temp/_loading_f%d", s_fileCounter++);
    m_texture =
        g_TEXTUREManager ? static_cast<TEXTUREMASTER*>(g_TEXTUREManager->AddMaster(name.S())) : nullptr;
    // Stopping here leaves the decal master null, so IsReady stays false and GetDecal returns null
    // for this record.
    if (!m_texture)
    {
        LOG::e("%s> could not create texture %s", "CreateFromFile", name.S());
        return;
    }
    m_texture->SetTextureType(BITMAPTYPE_DIFFUSE);
    m_texture->SetDiffuseFile(CONSTANTSTRING<char>(file ? file : ""));
    m_texture->SetMipmaps(1);
    m_texture->SetAllowCompress(false);
    CreateShaderAndDecalMasters(name.S());
}

void STARTUP::DECALFROMCODE::CreateFromColor(int width, int height, RGBCOLOR colour)
{
    static int s_colourCounter = 0;
    FIXEDSTRING<512, char> name;
    name.Print("_temp/_loading_c%d", s_colourCounter++);
    m_texture =
        g_TEXTUREManager ? static_cast<TEXTUREMASTER*>(g_TEXTUREManager->AddMaster(name.S())) : nullptr;
    if (!m_texture)
    {
        LOG::e("%s> could not create texture %s", "CreateFromColor", name.S());
        return;
    }
    m_texture->SetTextureType(BITMAPTYPE_COLOR);
    m_texture->SetColor(colour);
    m_texture->SetColorAlphaFile(CONSTANTSTRING<char>(""));
    m_texture->SetColorWidth(width);
    m_texture->SetColorHeight(height);
    m_texture->SetMipmaps(1);
    m_texture->SetAllowCompress(false);
    CreateShaderAndDecalMasters(name.S());
}

void STARTUP::DECALFROMCODE::CreateShaderAndDecalMasters(const char* name)
{
    m_shader = g_SHADERManager ? static_cast<SHADERMASTER*>(g_SHADERManager->AddMaster(name)) : nullptr;
    if (!m_shader)
        LOG::e("%s> Error creating shader %s!", "CreateShaderAndDecalMasters", name);
    else
    {
        // The screen is a flat overlay: without depth test, depth writes, fog or lighting, nothing
        // in a scene can hide or tint it.
        m_shader->SetType(SHADER_COMPOSITE);
        m_shader->SetZWrite(false);
        m_shader->SetZTest(false);
        m_shader->SetFog(false);
        m_shader->SetLighting(false);
        m_shader->SetCulling(CULLING_NONE);
        // The link is by name: the texture, the shader and the decal sit in separate managers, so
        // the one generated name can serve all three. Renaming one master would break the chain
        // from decal to shader to texture.
        m_shader->SetLayersDiffuseName(0, CONSTANTSTRING<char>(name));
        m_shader->SetDiffuseColor(WHITE);
        m_shader->SetDiffuseAlpha(DIFFUSE_ALPHA_FULL);
        m_shader->SetAmbientColor(WHITE);
        m_shader->SetSpecularColor(BLACK);
        m_shader->SetEmissiveColor(BLACK);
        m_shader->SetSpecularPowerValue(0.0f);
        m_shader->SetBloomFactor(0.0f);
        m_shader->SetFiltering(FILTERING_TRILINEAR);
        m_shader->SetRenderPassesFlags(RENDER_PASS_FIRST);
    }
    m_decalMaster = g_DECALManager ? static_cast<DECALMASTER*>(g_DECALManager->AddMaster(name)) : nullptr;
    if (!m_decalMaster)
    {
        LOG::e("%s> Error creating decal %s!", "CreateShaderAndDecalMasters", name);
        return;
    }
    m_decalMaster->SetShader(CONSTANTSTRING<char>(name));
    m_decalMaster->LoadMinCopies();
}

bool STARTUP::DECALFROMCODE::IsReady() const
{
    if (!m_decalMaster)
        return false;
    int state = m_decalMaster->GetLoadState();
    return state == RESOURCELOAD_READY || state == RESOURCELOAD_INITIAL;
}

DECALRESOURCE* STARTUP::DECALFROMCODE::GetDecal()
{
    // A copy already taken is reused, so the record holds a single reference and the destructor
    // releases it once.
    if (m_decal || !m_decalMaster)
        return m_decal;
    RESOURCE* copy = g_resources ? g_resources->GetResource(m_decalMaster->GetSafeId()) : nullptr;
    m_decal = dynamic_cast<DECALRESOURCE*>(copy);
    // A copy of another type is given back at once, as m_decal would not keep it for the
    // destructor. A failure is not remembered, so the next call tries again and logs again.
    if (copy && !m_decal)
        copy->Release();
    if (!m_decal)
        LOG::e("%s> Can't create decal resource %s", "GetDecal", m_decalMaster->GetName().S());
    return m_decal;
}

void STARTUP::DECALFROMCODE::Show(const VECTOR2& position, const VECTOR2& size, float alpha, int zSort)
{
    DECALRESOURCE* decal = GetDecal();
    if (!decal)
        return;
    decal->SetScreenPos(position);
    decal->SetScale(VECTOR3(size.x, size.y, 1.0f));
    decal->SetOpacity(alpha);
    decal->SetZSort(zSort);
    decal->Activate(true);
}

void STARTUP::DECALFROMCODE::Hide()
{
    // Uses the member rather than GetDecal, so hiding a screen that was never shown does not
    // create a copy.
    if (m_decal)
        m_decal->Activate(false);
}

STARTUP::DECALFROMCODE::~DECALFROMCODE()
{
    // Without the resource root its masters and their copies are gone with it.
    if (!g_resources)
        return;
    // Users go before what they use: first the copy, then the decal master, then its shader, and
    // the texture last. The copy must be released first so that RemoveUnusedCopies can find it
    // unused.
    if (m_decal)
        m_decal->Release();
    if (m_decalMaster)
        m_decalMaster->RemoveUnusedCopies();
    // This clears unused masters from the whole mesh manager, not just those belonging to this
    // decal.
    if (g_MESHManager)
        g_MESHManager->RemoveAllUnusedMasters();
    if (m_decalMaster)
        m_decalMaster->GetManager()->RemoveMaster(m_decalMaster->GetSafeId());
    if (m_shader)
        m_shader->GetManager()->RemoveMaster(m_shader->GetSafeId());
    if (m_texture)
        m_texture->GetManager()->RemoveMaster(m_texture->GetSafeId());
}

// ---- the sequence

STARTUP::STARTUP()
{
    // Init is virtual and is not called from here; a call in the constructor would reach the base
    // version even for a subclass.
    CreateWiiMasters();
}

void STARTUP::StrapImagePath(unsigned language, char* path, unsigned capacity)
{
    // Index 3 gives "Wii/StrapScreen/strapA_French.jpg", while 7 or above falls back to index 1,
    // "English". The test keeps an unknown language from reading past the table.
    const char* suffix = LANGUAGE_SUFFIXES[language < LANGUAGE_COUNT ? language : FALLBACK_LANGUAGE];
    std::snprintf(path, capacity, STRAP_IMAGE, suffix);
}

void STARTUP::CreateWiiMasters()
{
    char image[128];
    StrapImagePath(g_resources ? g_resources->GetDefaultLanguageNumber() : FALLBACK_LANGUAGE, image,
                   sizeof image);
    FIXEDSTRING<512, char> onDisc;
    // The existence test needs the full path, such as
    // "data/art/Wii/StrapScreen/strapA_English.jpg", whereas CreateFromFile below takes the path
    // without the art folder.
    onDisc.Print("%s%s", ART_FOLDER, image);
    if (!g_fileSystem || !g_fileSystem->Exists(onDisc.S()))
    {
        // Skips the four strap states, so m_strap stays empty. The file system must therefore
        // exist before this object is made, or the strap screen is left out.
        m_bootState = BOOT_LOADING_SCREEN;
        return;
    }
    m_strap.CreateFromFile(image);
}

void STARTUP::Init()
{
    // The texture's size has no bearing on the size on screen, which Show and LoadManagers set
    // through the decal's scale.
    m_bar.CreateFromColor(COLOUR_TEXTURE_SIZE, COLOUR_TEXTURE_SIZE, BAR_COLOUR);
    m_barBack.CreateFromColor(COLOUR_TEXTURE_SIZE, COLOUR_TEXTURE_SIZE, BAR_BACK_COLOUR);
}

bool STARTUP::IsStartupReady(float dt, float)
{
    // Input is stepped before the state machine so that the skip test sees this frame's buttons.
    // Rendering also comes first, so a change made by a state below appears in the next frame's
    // picture.
    if (g_input)
        g_input->Step();
    if (g_gui)
        g_gui->Step();
    if (g_resources)
        g_resources->Step();
    if (g_renderer)
        g_renderer->Render();

    switch (m_bootState)
    {
    case BOOT_WAIT_STRAP:
        if (m_strap.IsReady())
        {
            m_strap.Show(SCREEN_CENTRE, STRAP_SIZE, 0.0f, 0);
            // Must follow Show, which takes the copy; before it m_decal is still null. The strap
            // is shown at opacity 0 so that the fade-in starts from nothing.
            m_fadeDecal = m_strap.m_decal;
            m_bootState = BOOT_STRAP_FADE_IN;
        }
        break;
    case BOOT_STRAP_FADE_IN:
        StepFade(dt, true);
        break;
    case BOOT_STRAP_HOLD:
        StrapFlowWii(dt);
        break;
    case BOOT_STRAP_FADE_OUT:
        StepFade(dt, false);
        break;
    case BOOT_LOADING_SCREEN:
        ShowLoadingScreen(dt);
        break;
    case BOOT_LOADING:
        LoadManagers(dt);
        break;
    case BOOT_HIDE_LOADING_SCREEN:
        HideLoadingScreen(dt);
        break;
    // Reached on the call after the one that hid the loading screen, so the frame without the bar
    // is rendered before the sequence reports its end.
    case BOOT_DONE:
        return true;
    default:
        break;
    }
    return false;
}

void STARTUP::StepFade(float dt, bool fadeIn)
{
    const int32_t next = fadeIn ? BOOT_STRAP_HOLD : BOOT_LOADING_SCREEN;
    // Without a decal there is nothing to fade, so the state moves on at once instead of blocking
    // the boot.
    if (!m_fadeDecal)
    {
        LOG::w("%s> the strap screen has no decal: its fade is skipped", "IsStartupReady");
        m_fadeTime = 0.0f;
        m_bootState = next;
        return;
    }
    m_fadeTime += dt;
    if (m_fadeTime < FADE_SECONDS)
    {
        // At 0.1 of the 0.5 seconds a fade-in gives 0.1 / 0.5 = 0.2, and a fade-out gives 0.4 /
        // 0.5 = 0.8.
        float shown = fadeIn ? m_fadeTime : FADE_SECONDS - m_fadeTime;
        m_fadeDecal->SetOpacity(shown / FADE_SECONDS);
        return;
    }
    if (fadeIn)
        LOG::i("First screen");
    // A frame can step past the end of the fade, so the final opacity is set exactly rather than
    // computed. The time is cleared because the fade-out shares it with the fade-in.
    m_fadeDecal->SetOpacity(fadeIn ? 1.0f : 0.0f);
    m_fadeTime = 0.0f;
    m_bootState = next;
}

bool STARTUP::StrapSkipPressed() const
{
    if (!g_input)
        return false;
    // A hit on any of the four remotes is enough.
    for (int remote = 0; remote < REMOTES; ++remote)
    {
        for (unsigned button : SKIP_BUTTONS)
            if (g_input->GetJoyButtonHit(remote, button))
                return true;
        if (INPUT::g_nunchuckEnabled)
            for (unsigned button : NUNCHUK_SKIP_BUTTONS)
                if (g_input->GetJoyButtonHit(remote, button))
                    return true;
    }
    return false;
}

void STARTUP::StrapFlowWii(float dt)
{
    m_strapTime += dt;
    // Tested before the skip rule, so the screen ends at 20 seconds without any button.
    if (m_strapTime >= STRAP_LONGEST_SECONDS)
    {
        m_bootState = BOOT_STRAP_FADE_OUT;
        return;
    }
    // Buttons are not looked at during the first second, so a press in that time does not end the
    // screen.
    if (m_strapTime >= STRAP_SKIP_SECONDS && StrapSkipPressed())
    {
        m_bootState = BOOT_STRAP_FADE_OUT;
        return;
    }
    // Loading stops at 19 seconds, leaving the last second of the longest hold without loading
    // work. Whatever is left is picked up by LoadManagers.
    if (m_strapTime < STRAP_LOADING_SECONDS && g_resources)
        g_resources->LoadOneManager();
}

// ---- the base loading screen

void STARTUP::ShowLoadingScreen(float)
{
    // Both records must be ready, so the bar never appears without its background; until then the
    // state is tried again each frame.
    if (!m_bar.IsReady() || !m_barBack.IsReady())
        return;
    m_bar.Show(BAR_POSITION, BAR_START_SIZE, 1.0f, BAR_ZSORT);
    m_barBack.Show(BAR_POSITION, BAR_BACK_SIZE, 1.0f, BAR_BACK_ZSORT);
    m_bootState = BOOT_LOADING;
}

void STARTUP::LoadManagers(float)
{
    // Also true when the strap hold has already loaded everything; the bar then stays at zero
    // width and is hidden on the next frame.
    if (!g_resources || g_resources->AreAllManagersLoaded())
    {
        m_bootState = BOOT_HIDE_LOADING_SCREEN;
        return;
    }
    g_resources->LoadOneManager();
    // Read after the load, so the width includes the manager just loaded: a progress of 0.5 gives
    // 0.6 * 0.5 = 0.3, half the width of the background.
    if (ATTACHABLERESOURCE* bar = m_bar.GetDecal())
        bar->SetScale(VECTOR3(BAR_WIDTH * g_resources->GetLoadManagersProgress(), BAR_HEIGHT, 1.0f));
}

void STARTUP::HideLoadingScreen(float)
{
    // Hiding just deactivates the decals; their copies and masters stay until the STARTUP object
    // is destroyed.
    m_bar.Hide();
    m_barBack.Hide();
    m_bootState = BOOT_DONE;
}
