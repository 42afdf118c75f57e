// The Home Button Menu singleton, its factory, the menu's opening, its frame and the no-entry icon.
#include "app/HomeMenuWiiBase.h"


#include "app/Input.h"
#include "foundation/HeapManager.h"
#include "foundation/Log.h"
#include "gx/GX.h"
#include "mtx/MTX.h"
#include "render/Renderer.h"
#include "sc/SC.h"

// Turns a Home press into either the platform's Home menu or a fading no-entry icon, and advances
// the active one once per rendered frame. Show arms the icon, or records the remotes' pointer
// state and calls the virtual InitHBM. Render gives the icon precedence; otherwise it feeds the
// remotes' samples to HBMCalc and draws while the result is negative. When the menu ends, the
// choice is carried out first and CleanupHBM runs after it. InitHBM and CleanupHBM have to stay
// paired, since a subclass may take memory and a lock in one and release them in the other.
HOMEMENUWIIBASE* g_homeMenuWii = nullptr;
HEAP* HOMEMENUWIIBASE::s_HBMHeap = nullptr;

namespace
{
constexpr uint32_t BLOCK_ALIGNMENT = 32;
// Alpha steps of the icon's fades: truncate(255.9 x the fraction of the fade).
constexpr float BAN_ALPHA_SCALE = 255.9f;
constexpr unsigned char BAN_ALPHA_FULL = 255;
// The no-entry icon's quad in the menu's projection.
constexpr int16_t BAN_LEFT = -256;
constexpr int16_t BAN_RIGHT = -200;
constexpr int16_t BAN_BOTTOM = 132;
constexpr int16_t BAN_TOP = 188;
// The menu's orthographic projection: top and bottom, depth, and the share of the video width to each side.
constexpr float MENU_TOP = 228.0f;
constexpr float MENU_NEAR = 0.0f;
constexpr float MENU_FAR = 500.0f;
constexpr float MENU_SIDE_4_3 = 304.0f / 670.0f;
constexpr float MENU_SIDE_16_9 = 416.0f / 686.0f;
constexpr uint8_t ASPECT_4_3 = 0;
// KPAD device type of a classic controller.
constexpr uint32_t DEVICE_CLASSIC = 2;
// The classic controller's buttons that make the menu drop its buttons for the frame.
constexpr uint32_t CLASSIC_FILTERED_BUTTONS = 0x0010 | 0x0040 | 0x0008 | 0x0020 | 0x0400 | 0x0800 | 0x1000;
constexpr int32_t PROBE_CONNECTED = 0;

// These four results count as a passing hiccup of the link, so ReadRemotes keeps treating the
// remote as connected.
bool IsTransientProbe(int32_t result)
{
    return result == -2 || result == -3 || result == -4 || result == -7;
}
} // namespace

HOMEMENUWIIBASE* HOMEMENUWIIBASECreate()
{
    return new HOMEMENUWIIBASE();
}

HOMEMENUWIIBASE* (*HOMEMENUWIIBASECreator)() = HOMEMENUWIIBASECreate;

HEAP* HOMEMENUWIIBASE::GetHBMHeap()
{
    // The heap is static, so one heap serves every instance and both AllocateBlock and FreeBlock.
    if (!s_HBMHeap)
        s_HBMHeap = HEAPFACTORY::CreateHeap("HomeMenu");
    return s_HBMHeap;
}

void* HOMEMENUWIIBASE::AllocateBlock(uint32_t size)
{
    if (size == 0)
        return nullptr;
    return GetHBMHeap()->Align(BLOCK_ALIGNMENT, size, "HomeMenuWiiBase.h", __LINE__);
}

// Takes the pointer by reference and nulls it, so a repeated call on the same variable does
// nothing.
void HOMEMENUWIIBASE::FreeBlock(void*& block)
{
    if (block)
        GetHBMHeap()->Deallocate(block);
    block = nullptr;
}

void HOMEMENUWIIBASE::Init()
{
    LOG::w("%s> Not implemented", "Init");
}

void HOMEMENUWIIBASE::InitHBM()
{
    LOG::w("%s> Not implemented", "InitHBM");
}

void HOMEMENUWIIBASE::CleanupHBM()
{
    LOG::w("%s> Not implemented", "CleanupHBM");
}

void HOMEMENUWIIBASE::Show()
{
    // Tested before the no-entry icon, because the disc subclass sets this flag when it has no
    // icon to draw.
    if (m_disabled)
        return;
    if (!m_allowed)
    {
        // The fade starts only from the off state, so repeated presses neither restart nor prolong
        // an icon already showing.
        if (m_banIconState == BANICON_OFF)
        {
            m_banIconState = BANICON_FADE_IN;
            m_banIconStart = OSGetTick();
        }
        return;
    }
    if (m_isOpen)
        return;
    m_isOpen = true;
    m_banIconState = BANICON_OFF;
    // Starts from a fresh record, so no pointer or setting of the previous opening reaches
    // InitHBM.
    m_dataInfo = HBMDataInfo();
    for (int remote = 0; remote < REMOTES; ++remote)
    {
        // The pointer's state has to be read before EnableWiiPointer below changes it;
        // CarryOutChoice uses it to put the pointer back.
        m_pointerWasOn[remote] = g_input && g_input->IsWiiPointerOn(remote);
        m_controllers.wiiCon[remote] = HBMKPadData{nullptr, 0.0f, 0.0f, 0};
        if (g_input)
            g_input->EnableWiiPointer(remote);
    }
    // Drops a close request left from before this opening. It is cleared ahead of InitHBM, so a
    // request that arrives while the files load still closes the menu.
    m_forceClose = false;
    InitHBM();
    m_menuReady = true;
}

int HOMEMENUWIIBASE::RenderBanIconState()
{
    const OSTick now = OSGetTick();
    // The tick difference is divided as floats, so fractions of a millisecond count in the fade.
    const float ms =
        static_cast<float>(OSDiffTick(now, m_banIconStart)) / static_cast<float>(OSMillisecondsToTicks(1));
    switch (m_banIconState)
    {
    case BANICON_FADE_IN:
        if (ms >= BAN_FADE_MS)
        {
            // The next phase is timed from now, not from the nominal end of the fade, so a long
            // frame does not shorten the hold.
            m_banIconState = BANICON_HOLD;
            m_banIconStart = now;
            return BAN_ALPHA_FULL;
        }
        // At 125 ms of the 250 ms fade this is 255.9 x 0.5 = 127.95, truncated to 127.
        return static_cast<int>(BAN_ALPHA_SCALE * ms / BAN_FADE_MS);
    case BANICON_HOLD:
        if (ms >= BAN_HOLD_MS)
        {
            m_banIconState = BANICON_FADE_OUT;
            m_banIconStart = now;
        }
        // The frame that ends the hold is still drawn opaque; the fade-out shows from the next
        // one.
        return BAN_ALPHA_FULL;
    case BANICON_FADE_OUT:
        if (ms >= BAN_FADE_MS)
        {
            m_banIconState = BANICON_OFF;
            return -1;
        }
        // Runs the same ramp backwards: 200 ms into the fade-out gives 255.9 x 50 / 250 = 51.18,
        // truncated to 51.
        return static_cast<int>(BAN_ALPHA_SCALE * (BAN_FADE_MS - ms) / BAN_FADE_MS);
    default:
        LOG::e("%s> Ban icon was in an invalid state, turning off", "Render");
        m_banIconState = BANICON_OFF;
        return -1;
    }
}

void HOMEMENUWIIBASE::Render()
{
    if (m_banIconState != BANICON_OFF)
    {
        int alpha = RenderBanIconState();
        if (alpha >= 0)
        {
            SetMenuProjection();
            DrawBanIcon(static_cast<unsigned char>(alpha));
        }
        // While the icon shows, neither the remotes nor the menu are processed.
        return;
    }
    if (!m_isOpen)
        return;
    ReadRemotes();
    HBMUpdateSound();
    // A negative result means the menu is still running; zero or more means it has finished.
    int32_t result = HBMCalc(&m_controllers);
    if (result >= 0 || m_forceClose)
    {
        m_forceClose = false;
        m_isOpen = false;
        // The choice is asked of the menu itself, so this has to come before CleanupHBM deletes
        // it.
        CarryOutChoice();
        CleanupHBM();
        m_menuReady = false;
        return;
    }
    SetMenuProjection();
    HBMDraw();
}

void HOMEMENUWIIBASE::ReadRemotes()
{
    for (int remote = 0; remote < REMOTES; ++remote)
    {
        HBMKPadData& controller = m_controllers.wiiCon[remote];
        KPADStatus* samples = m_samples[remote];
        // KPADRead puts the newest sample first. The fallback copy is refreshed only when
        // something new was read.
        if (KPADRead(remote, samples, SAMPLES) > 0)
            m_lastGoodSample[remote] = samples[0];
        // The menu gets a pointer to m_samples, not a copy, so the edits FilterInput makes later
        // in this loop reach it.
        controller.kpad = samples;
        uint32_t type = 0;
        int32_t probe = WPADProbe(remote, &type);
        bool connected = probe == PROBE_CONNECTED;
        if (IsTransientProbe(probe))
        {
            // Stands in for the current sample, so a brief link error does not look like a
            // released button or a lost pointer.
            samples[0] = m_lastGoodSample[remote];
            connected = true;
        }
        if (!connected)
        {
            controller.kpad = nullptr;
            // Forgets the old sample, so that it is not replayed if the remote comes back with a
            // transient error.
            m_lastGoodSample[remote] = KPADStatus();
            continue;
        }
        // The buttons are filtered even when the pointer is invalid; the controller then keeps its
        // last position and device type.
        if (!FilterInput(remote))
            continue;
        controller.useDevType = type == DEVICE_CLASSIC ? HBM_DEVICE_CLASSIC : type;
        if (samples[0].dpdValid > 0)
        {
            controller.posX = samples[0].pos.x;
            controller.posY = samples[0].pos.y;
        }
    }
}

void HOMEMENUWIIBASE::CarryOutChoice()
{
    switch (HBMGetSelectBtnNum())
    {
    case HBM_SELECT_BACK:
        // Show switched every pointer on, so only those that were off before need changing.
        for (int remote = 0; remote < REMOTES; ++remote)
            if (!m_pointerWasOn[remote] && g_input)
                g_input->DisableWiiPointer(remote);
        break;
    case HBM_SELECT_MENU:
        OSReturnToMenu();
        break;
    case HBM_SELECT_RESET:
        OSRestart(0);
        break;
    default:
        break;
    }
}

bool HOMEMENUWIIBASE::FilterInput(unsigned remote)
{
    // A negative index becomes a huge unsigned value and is refused here too.
    if (remote >= static_cast<unsigned>(REMOTES))
        return false;
    KPADStatus& sample = m_samples[remote][0];
    // One listed button is enough to clear all the classic controller's buttons, including others
    // held with it.
    if (sample.classic.hold & CLASSIC_FILTERED_BUTTONS)
    {
        sample.classic.hold = 0;
        sample.classic.trig = 0;
        sample.classic.release = 0;
    }
    return sample.dpdValid > 0;
}

void HOMEMENUWIIBASE::SetMenuProjection()
{
    float videoWidth = 0.0f;
    if (g_renderer && g_renderer->m_renderMode)
        videoWidth = g_renderer->m_renderMode->viWidth;
    // Half the visible width in menu units: a video width of 670 gives 304 at 4:3, and 686 gives
    // 416 at 16:9.
    const float side = (SCGetAspectRatio() == ASPECT_4_3 ? MENU_SIDE_4_3 : MENU_SIDE_16_9) * videoWidth;
    Mtx44 projection;
    // Y grows upwards from -228 to 228, so the icon's 132 to 188 lies near the top of the picture.
    C_MTXOrtho(projection, MENU_TOP, -MENU_TOP, -side, side, MENU_NEAR, MENU_FAR);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
}

void HOMEMENUWIIBASE::DrawBanIcon(unsigned char alpha)
{
    TPLDescriptor* descriptor = TPLGet(m_banIcon, 0);
    if (!descriptor || !descriptor->textureHeader)
        return;
    const TPLHeader& header = *descriptor->textureHeader;
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    if (g_renderer)
        g_renderer->_ResetStates();

    GXTexObj texture;
    GXInitTexObj(&texture, header.data, header.width, header.height, static_cast<GXTexFmt>(header.format),
                 static_cast<GXTexWrapMode>(header.wrapS), static_cast<GXTexWrapMode>(header.wrapT),
                 GX_FALSE);
    GXInitTexObjLOD(&texture, static_cast<GXTexFilter>(header.minFilter),
                    static_cast<GXTexFilter>(header.magFilter), header.minLOD, header.maxLOD, header.LODBias,
                    GX_FALSE, header.edgeLODEnable, GX_ANISO_1);
    GXLoadTexObj(&texture, GX_TEXMAP0);

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_S16, 0);
    // With no fraction bits, the integer coordinates 0 and 1 span the whole texture.
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    // Colour from the texture; alpha the texture's scaled by the fade through the channel's material alpha.
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, alpha});
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    // Every texel passes, so the faint steps of the fade are blended rather than cut off.
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    // Without a depth test or depth writes the icon covers whatever was drawn before it.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);

    // The vertices go round from bottom left; t is 1 at the bottom because texture rows run
    // downwards while y runs upwards.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2s16(BAN_LEFT, BAN_BOTTOM);
    GXTexCoord2s16(0, 1);
    GXPosition2s16(BAN_LEFT, BAN_TOP);
    GXTexCoord2s16(0, 0);
    GXPosition2s16(BAN_RIGHT, BAN_TOP);
    GXTexCoord2s16(1, 0);
    GXPosition2s16(BAN_RIGHT, BAN_BOTTOM);
    GXTexCoord2s16(1, 1);
    GXEnd();
}
