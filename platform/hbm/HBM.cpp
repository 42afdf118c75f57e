// The host Home menu: its choices, the remotes' pointers and buttons, and its drawing through GX.
#include "hbm/HBM.h"

#include "gx/GX.h"
#include "mtx/MTX.h"
#include "os/OS.h"

namespace
{
// Runs a menu from a single record, s_menu: HBMCalc turns the remotes' samples into pointer
// positions, hovered choices and at most one choice made, and HBMDraw paints from what was stored,
// so the highlights are as new as the last HBMCalc. HBMCreate fills the record and HBMDelete
// empties it. The hit test and the drawing both take a choice's place from ChoiceCentreY, in a
// space whose y grows upwards. HBMDraw also notes how far the FIFO was written, from which
// HBMDelete tells whether it must wait for the GPU.
constexpr float LAYOUT_HALF_WIDTH = 304.0f;
constexpr float LAYOUT_HALF_HEIGHT = 228.0f;
constexpr float CHOICE_HALF_WIDTH = 150.0f;
constexpr float CHOICE_HALF_HEIGHT = 32.0f;
// More than a choice's full height of 64, which leaves 26 units between neighbours, so no point
// lies in two choices.
constexpr float CHOICE_SPACING = 90.0f;
constexpr float TITLE_BOTTOM = 164.0f;
constexpr float POINTER_LENGTH = 30.0f;
constexpr float POINTER_WIDTH = 20.0f;
constexpr float POINTER_OUTLINE = 4.0f;
constexpr int CHOICES = 3;
// The index of a label is the HBMSelectBtnNum value its choice returns, so the order here must
// follow that enum.
constexpr const char* CHOICE_LABELS[CHOICES] = {"Back", "System Menu", "Reset"};
constexpr const char* TITLE = "HOME Menu";
// The menu draws with a vertex format of its own, so the engine's format 0 stays as the engine set it.
constexpr GXVtxFmt MENU_FORMAT = GX_VTXFMT7;

// Blended by its alpha: 160 of 255 leaves about 37% of the program's frame showing through.
constexpr GXColor BACKDROP = {0, 0, 0, 160};
constexpr GXColor TITLE_BAR = {36, 40, 64, 235};
constexpr GXColor CHOICE_COLOUR = {64, 84, 136, 255};
constexpr GXColor CHOICE_HOVERED = {232, 188, 56, 255};
constexpr GXColor TEXT_COLOUR = {255, 255, 255, 255};
constexpr GXColor OUTLINE = {255, 255, 255, 255};
constexpr GXColor POINTER_COLOURS[HBM_REMOTES] = {
    {72, 152, 255, 255}, {255, 88, 88, 255}, {88, 216, 88, 255}, {240, 216, 56, 255}};

struct MENU
{
    bool m_created = false;
    HBMDataInfo m_info = {};
    bool m_adjust = false;
    // Outlives the frame it was made in: HBMCalc writes it only when a choice is made.
    int32_t m_selected = HBM_SELECT_NONE;
    int32_t m_hovered[HBM_REMOTES] = {HBM_SELECT_NONE, HBM_SELECT_NONE, HBM_SELECT_NONE, HBM_SELECT_NONE};
    bool m_pointing[HBM_REMOTES] = {};
    // In layout space, and read only where m_pointing is set for the same remote.
    HBMVec2 m_pointer[HBM_REMOTES] = {};
    // Points into the caller's work memory, not owned; null where that memory is missing or too
    // small, and then no labels are drawn.
    OSFontHeader* m_font = nullptr;
    // Where the GPU's FIFO was written to once the menu's last draws were issued (null: it drew nothing).
    const uint8_t* m_drawnUpTo = nullptr;
};

MENU s_menu;

// True when the GPU has read the FIFO past `mark`: from the mark, the read pointer is no further on than the
// write pointer (both go round the FIFO).
bool GpuHasRunPast(const uint8_t* mark)
{
    GXFifoObj* fifo = GXGetGPFifo();
    void* read = nullptr;
    void* write = nullptr;
    GXGetFifoPtrs(fifo, &read, &write);
    // With no FIFO to measure the answer is "not yet", which makes HBMDelete wait.
    if (!fifo || !fifo->m_size || !read || !write)
        return false;
    // Distance forwards from the mark round the ring; adding the size keeps the difference from
    // going negative. With a size of 4096 and the mark at 3840, a read pointer at 256 is 512 ahead
    // and a write pointer at 768 is 1024 ahead, so the mark is passed; a read pointer still at
    // 3584 is 3840 ahead, beyond the write pointer, so it is not.
    auto ahead = [&](const void* pointer)
    { return (static_cast<const uint8_t*>(pointer) - mark + fifo->m_size) % fifo->m_size; };
    return ahead(read) <= ahead(write);
}

// Only the backdrop, the title bar and the pointers' reach widen with the adjust record; the
// choices keep their width.
float HalfWidth()
{
    return s_menu.m_adjust ? LAYOUT_HALF_WIDTH * s_menu.m_info.adjust.x : LAYOUT_HALF_WIDTH;
}

float ChoiceCentreY(int choice)
{
    // Gives 90, 0 and -90 for choices 0, 1 and 2, the first at the top.
    return CHOICE_SPACING * static_cast<float>(1 - choice);
}

// Edges count as inside. At x 0, a y of 60 is 30 below the centre of choice 0 and hits it, while
// 45 is 45 from both choice 0 and choice 1 and hits neither.
int32_t ChoiceAt(float x, float y)
{
    for (int choice = 0; choice < CHOICES; ++choice)
    {
        float dy = y - ChoiceCentreY(choice);
        if (x >= -CHOICE_HALF_WIDTH && x <= CHOICE_HALF_WIDTH && dy >= -CHOICE_HALF_HEIGHT &&
            dy <= CHOICE_HALF_HEIGHT)
            return choice;
    }
    return HBM_SELECT_NONE;
}

// The core remote's buttons that went down; a classic controller's own buttons are not the menu's.
uint32_t Pressed(const HBMKPadData& remote)
{
    return remote.kpad ? remote.kpad->trig : 0;
}

// Sets the vertex layout Box and Triangle send: two floats, then four colour bytes. The descriptor
// is cleared first, since a texture coordinate left on from SetUpTextDraw would make the GPU
// expect data these draws never write.
void SetUpColourDraw()
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(MENU_FORMAT, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(MENU_FORMAT, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

// Text sends the attributes in this order for each vertex: position, colour, texture coordinate.
// The coordinates pass through the identity matrix, so they are fractions of the sheet.
void SetUpTextDraw(const GXTexObj* sheet)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(MENU_FORMAT, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(MENU_FORMAT, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(MENU_FORMAT, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXLoadTexObj(sheet, GX_TEXMAP0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    // Multiplies the sheet's texel by the vertex colour. An I4 texel gives its intensity as alpha
    // too, so the empty part of a cell blends away.
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
}

void Colour(GXColor colour)
{
    GXColor4u8(colour.r, colour.g, colour.b, colour.a);
}

// Takes top above bottom, as y grows upwards, and sends the corners in order round the box, as a
// quad needs.
void Box(float left, float top, float right, float bottom, GXColor colour)
{
    GXBegin(GX_QUADS, MENU_FORMAT, 4);
    GXPosition2f32(left, top);
    Colour(colour);
    GXPosition2f32(right, top);
    Colour(colour);
    GXPosition2f32(right, bottom);
    Colour(colour);
    GXPosition2f32(left, bottom);
    Colour(colour);
    GXEnd();
}

void Triangle(const HBMVec2 (&corners)[3], GXColor colour)
{
    GXBegin(GX_TRIANGLES, MENU_FORMAT, 3);
    for (const HBMVec2& corner : corners)
    {
        GXPosition2f32(corner.x, corner.y);
        Colour(colour);
    }
    GXEnd();
}

// Sums the same advances Text moves by, so the two agree on where a line ends. The font must be
// set up first, which DrawLabels does.
int TextWidth(const char* text)
{
    int width = 0;
    const char* next = text;
    while (*next)
    {
        void* image = nullptr;
        int32_t x = 0, y = 0, advance = 0;
        next = OSGetFontTexture(next, &image, &x, &y, &advance);
        width += advance;
    }
    return width;
}

// The text centred on (centreX, centreY), one layout unit a font pixel.
void Text(const char* text, float centreX, float centreY)
{
    constexpr float SHEET_WIDTH = OS_FONT_SHEET_WIDTH;
    const float sheetHeight = static_cast<float>(s_menu.m_font->m_sheetHeight);
    const float cell = OS_FONT_CELL_SIZE;
    float x = centreX - static_cast<float>(TextWidth(text)) / 2.0f;
    float top = centreY + cell / 2.0f;
    const char* next = text;
    while (*next)
    {
        void* image = nullptr;
        int32_t sheetX = 0, sheetY = 0, advance = 0;
        next = OSGetFontTexture(next, &image, &sheetX, &sheetY, &advance);
        float s0 = static_cast<float>(sheetX) / SHEET_WIDTH,
              s1 = (static_cast<float>(sheetX) + cell) / SHEET_WIDTH;
        // The sheet's t grows downwards while layout y grows upwards, so t0 goes with the top
        // vertices.
        float t0 = static_cast<float>(sheetY) / sheetHeight,
              t1 = (static_cast<float>(sheetY) + cell) / sheetHeight;
        GXBegin(GX_QUADS, MENU_FORMAT, 4);
        GXPosition2f32(x, top);
        Colour(TEXT_COLOUR);
        GXTexCoord2f32(s0, t0);
        GXPosition2f32(x + cell, top);
        Colour(TEXT_COLOUR);
        GXTexCoord2f32(s1, t0);
        GXPosition2f32(x + cell, top - cell);
        Colour(TEXT_COLOUR);
        GXTexCoord2f32(s1, t1);
        GXPosition2f32(x, top - cell);
        Colour(TEXT_COLOUR);
        GXTexCoord2f32(s0, t1);
        GXEnd();
        // The whole cell is drawn but the pen moves by the character's own advance, so spacing is
        // proportional.
        x += static_cast<float>(advance);
    }
}

// One remote over the choice is enough. A remote that hovers nothing holds HBM_SELECT_NONE, -1,
// which equals no choice.
bool ChoiceHovered(int choice)
{
    for (int32_t hovered : s_menu.m_hovered)
        if (hovered == choice)
            return true;
    return false;
}

void DrawLabels()
{
    if (!s_menu.m_font || !OSInitFont(s_menu.m_font))
        return;
    GXTexObj sheet;
    GXInitTexObj(&sheet, reinterpret_cast<uint8_t*>(s_menu.m_font) + OS_FONT_SHEET_OFFSET,
                 OS_FONT_SHEET_WIDTH, s_menu.m_font->m_sheetHeight, GX_TF_I4, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjFilter(&sheet, GX_NEAR, GX_NEAR);
    SetUpTextDraw(&sheet);
    // Midway up the title bar: (228 + 164) / 2 = 196.
    Text(TITLE, 0.0f, (LAYOUT_HALF_HEIGHT + TITLE_BOTTOM) / 2.0f);
    for (int choice = 0; choice < CHOICES; ++choice)
        Text(CHOICE_LABELS[choice], 0.0f, ChoiceCentreY(choice));
}

void DrawPointers()
{
    // Needed again here because DrawLabels may have left the textured vertex layout set.
    SetUpColourDraw();
    // Goes from the last remote to the first, so the first remote's pointer lies on top where they
    // overlap.
    for (int chan = HBM_REMOTES - 1; chan >= 0; --chan)
    {
        if (!s_menu.m_pointing[chan])
            continue;
        HBMVec2 tip = s_menu.m_pointer[chan];
        // A larger triangle drawn before the arrow, so that its rim shows. For a tip at (0, 0) its
        // corners are (-4, 6), (-4, -38) and (28, -21), round an arrow of (0, 0), (0, -30) and
        // (20, -21).
        HBMVec2 outline[3] = {
            {tip.x - POINTER_OUTLINE, tip.y + POINTER_OUTLINE * 1.5f},
            {tip.x - POINTER_OUTLINE, tip.y - POINTER_LENGTH - POINTER_OUTLINE * 2.0f},
            {tip.x + POINTER_WIDTH + POINTER_OUTLINE * 2.0f, tip.y - POINTER_LENGTH * 0.7f}};
        HBMVec2 arrow[3] = {{tip.x, tip.y},
                            {tip.x, tip.y - POINTER_LENGTH},
                            {tip.x + POINTER_WIDTH, tip.y - POINTER_LENGTH * 0.7f}};
        Triangle(outline, OUTLINE);
        Triangle(arrow, POINTER_COLOURS[chan]);
    }
}
} // namespace

void HBMCreate(const HBMDataInfo* info)
{
    // Reset before the null test, so a null record leaves no menu created.
    s_menu = MENU();
    if (!info)
        return;
    s_menu.m_created = true;
    // The record is copied, but the memory it points to must last until HBMDelete returns.
    s_menu.m_info = *info;
    if (info->mem && info->memSize >= OS_FONT_SIZE_ANSI)
        s_menu.m_font = static_cast<OSFontHeader*>(info->mem);
}

// Clears only the choice and the hovering; the data record, the font and the adjust flag stay from
// before.
void HBMInit()
{
    if (!s_menu.m_created)
        return;
    s_menu.m_selected = HBM_SELECT_NONE;
    for (int chan = 0; chan < HBM_REMOTES; ++chan)
    {
        s_menu.m_hovered[chan] = HBM_SELECT_NONE;
        s_menu.m_pointing[chan] = false;
    }
}

void HBMDelete()
{
    // The GPU reads the labels' font from the menu's memory when it runs the draws: it must have run them
    // before the caller frees that memory. The menu closes as a frame is drawn, when the GPU is mostly held at
    // the breakpoint of the frame before (its copy waits for the retrace); the menu's last draws came before
    // that breakpoint and have run, so only draws the GPU has not reached yet are waited for (a draw-done wait
    // would wait for the held copy as well).
    if (s_menu.m_created && s_menu.m_drawnUpTo && !GpuHasRunPast(s_menu.m_drawnUpTo))
        GXDrawDone();
    // Comes after the wait, which reads m_drawnUpTo, and drops the font pointer into memory the
    // caller may now free.
    s_menu = MENU();
}

void HBMSetAdjustFlag(int32_t flag)
{
    // Takes effect only once the menu is created, and HBMCreate clears it, so it must be set after
    // that call.
    s_menu.m_adjust = s_menu.m_created && flag != 0;
}

void HBMCreateSound(void*, void*, uint32_t) {}
void HBMUpdateSound() {}
void HBMDeleteSound() {}

// The lowest-numbered remote that makes a choice wins the frame. Null controller data leaves the
// pointers and hovered choices as they were.
int32_t HBMCalc(const HBMControllerData* controllers)
{
    if (!s_menu.m_created || !controllers)
        return HBM_SELECT_NONE;
    int32_t chosen = HBM_SELECT_NONE;
    for (int chan = 0; chan < HBM_REMOTES; ++chan)
    {
        const HBMKPadData& remote = controllers->wiiCon[chan];
        s_menu.m_pointing[chan] = remote.kpad && remote.kpad->dpdValid > 0;
        // KPAD's y grows downwards, hence the sign: a posY of -0.5 stands at 114, above the
        // middle.
        s_menu.m_pointer[chan] = {remote.posX * HalfWidth(), -remote.posY * LAYOUT_HALF_HEIGHT};
        s_menu.m_hovered[chan] = s_menu.m_pointing[chan]
                                     ? ChoiceAt(s_menu.m_pointer[chan].x, s_menu.m_pointer[chan].y)
                                     : HBM_SELECT_NONE;
        uint32_t pressed = Pressed(remote);
        // Skips only the buttons: the pointer and hovered choice of later remotes are already
        // updated above.
        if (chosen != HBM_SELECT_NONE)
            continue;
        // Tested before A, so A and B pressed together go back even over another choice.
        if (pressed & (WPAD_BUTTON_HOME | WPAD_BUTTON_B))
            chosen = HBM_SELECT_BACK;
        else if ((pressed & WPAD_BUTTON_A) && s_menu.m_hovered[chan] != HBM_SELECT_NONE)
            chosen = s_menu.m_hovered[chan];
    }
    if (chosen != HBM_SELECT_NONE)
        s_menu.m_selected = chosen;
    return chosen;
}

int32_t HBMGetSelectBtnNum()
{
    return s_menu.m_selected;
}

// Replaces the caller's vertex, channel, TEV, depth, cull and blend state without restoring it, so
// later drawing must set its own. The projection is left as the caller loaded it.
void HBMDraw()
{
    if (!s_menu.m_created)
        return;
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    // With the depth test off, later draws cover earlier ones, so the order runs from backdrop to
    // pointers.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetColorUpdate(GX_TRUE);

    const float halfWidth = HalfWidth();
    SetUpColourDraw();
    Box(-halfWidth, LAYOUT_HALF_HEIGHT, halfWidth, -LAYOUT_HALF_HEIGHT, BACKDROP);
    Box(-halfWidth, LAYOUT_HALF_HEIGHT, halfWidth, TITLE_BOTTOM, TITLE_BAR);
    for (int choice = 0; choice < CHOICES; ++choice)
    {
        float centre = ChoiceCentreY(choice);
        Box(-CHOICE_HALF_WIDTH, centre + CHOICE_HALF_HEIGHT, CHOICE_HALF_WIDTH, centre - CHOICE_HALF_HEIGHT,
            ChoiceHovered(choice) ? CHOICE_HOVERED : CHOICE_COLOUR);
    }
    DrawLabels();
    DrawPointers();
    void* written = nullptr;
    // Read after the last draw, so the mark lies beyond every command that uses the font.
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &written);
    s_menu.m_drawnUpTo = static_cast<const uint8_t*>(written);
}

bool HostHBMIsCreated()
{
    return s_menu.m_created;
}

int32_t HostHBMHovered(int chan)
{
    return chan >= 0 && chan < HBM_REMOTES ? s_menu.m_hovered[chan] : HBM_SELECT_NONE;
}

// Works with no menu created. Either output may be null, and both are left untouched when it
// returns false.
bool HostHBMChoiceCentre(int32_t choice, float* x, float* y)
{
    if (choice < 0 || choice >= CHOICES)
        return false;
    if (x)
        *x = 0.0f;
    if (y)
        *y = ChoiceCentreY(choice);
    return true;
}
