// The state calls of the pixel side as commands: the pixel engine (culling, depth, alpha compare, blending,
// direct EFB access), textures and palettes, the TEV and indirect stages, and the copies.
#include "gx/GXCommands.h"
#include "gx/GXHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace gx;

// --- pixel engine ---

void GXSetCullMode(GXCullMode mode)
{
    // The lock is taken first, so the log entry and the command go in together, undisturbed by an
    // interrupt callback using the same stream. It is given back on return, after Issue, and that
    // is when a call that filled the FIFO waits for room.
    StreamLock lock;
    GX_CALL_LOG("GXSetCullMode(%d)", mode);
    // The captures are copies, since the command may run long after this call has returned.
    // Culling belongs to the vertex state, so it goes through ChangedVertex rather than Pixel.
    Issue([=] { ChangedVertex().m_cull = static_cast<uint8_t>(mode & 3); });
}

void GXSetZMode(GXBool compare, GXCompare function, GXBool update)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetZMode(%d, %d, %d)", compare, function, update);
    // Pixel() is called inside the command, not here: draws still waiting ahead of it must run
    // with the old state, and the changed mark must be set only once the stream gets this far.
    Issue([=] {
        PixelState& pixel = Pixel();
        pixel.m_zCompare = compare;
        // The mask keeps a stored comparison within 0 to 7 whatever the caller passes.
        pixel.m_zFunction = static_cast<uint8_t>(function & 7);
        pixel.m_zUpdate = update;
    });
}

void GXSetZCompLoc(GXBool beforeTexture)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetZCompLoc(%d)", beforeTexture);
    Issue([=] { Pixel().m_zBeforeTexture = beforeTexture; });
}

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetAlphaCompare(%d, %d, %d, %d, %d)", comp0, ref0, op, comp1, ref1);
    // The arguments come in reading order (comparison, reference, operator, comparison, reference)
    // but are stored in pairs: index 0 is the test left of the operator, index 1 the one right of
    // it.
    Issue([=] {
        PixelState& pixel = Pixel();
        pixel.m_alphaComp[0] = static_cast<uint8_t>(comp0 & 7);
        pixel.m_alphaComp[1] = static_cast<uint8_t>(comp1 & 7);
        pixel.m_alphaRef[0] = ref0;
        pixel.m_alphaRef[1] = ref1;
        pixel.m_alphaOp = static_cast<uint8_t>(op & 3);
    });
}

void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetBlendMode(%d, %d, %d, %d)", mode, source, destination, op);
    // All four fields are set together whatever the mode, so a later change of mode has to pass
    // its factors and logic operation again; none are kept from the call before.
    Issue([=] {
        PixelState& pixel = Pixel();
        pixel.m_blendMode = static_cast<uint8_t>(mode & 3);
        pixel.m_blendSource = static_cast<uint8_t>(source & 7);
        pixel.m_blendDestination = static_cast<uint8_t>(destination & 7);
        pixel.m_logicOp = static_cast<uint8_t>(op & 15);
    });
}

void GXSetColorUpdate(GXBool update)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetColorUpdate(%d)", update);
    Issue([=] { Pixel().m_colorUpdate = update; });
}

// Goes to the call log alone: no command is issued, so neither the pixel state nor the stream's
// counts change.
void GXSetAlphaUpdate(GXBool update)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetAlphaUpdate(%d)", update);
}

void GXSetDither(GXBool dither)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDither(%d)", dither);
}

void GXSetDstAlpha(GXBool enable, uint8_t alpha)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDstAlpha(%d, %d)", enable, alpha);
}

void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 zFormat)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetPixelFmt(%d, %d)", pixelFormat, zFormat);
    // Another format is reported but not refused: no state changes here, and drawing goes on as
    // RGB8.
    if (pixelFormat != GX_PF_RGB8_Z24)
        Log("GXSetPixelFmt: only GX_PF_RGB8_Z24 is offered; %d is drawn as RGB8", pixelFormat);
}

void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor color)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetFog(%d, %g, %g, %g, %g, %d, %d, %d, %d)", type, startZ, endZ, nearZ, farZ, color.r, color.g,
                color.b, color.a);
}

void GXSetFogRangeAdj(GXBool enable, uint16_t center, const GXFogAdjTable* table)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetFogRangeAdj(%d, %d, %s)", enable, center, Ptr(table));
}

// Writes one depth value in its place among the draws. It takes one of three ways: run here when
// nothing is ahead of it, issued and drained at once, or issued and left waiting while the GPU is
// held.
void GXPokeZ(uint16_t x, uint16_t y, uint32_t z)
{
    StreamLock lock;
    GX_CALL_LOG("GXPokeZ(%d, %d, %u)", x, y, z);
    // A point outside the EFB is dropped before anything is issued, so it takes no place in the
    // stream's counts.
    if (x >= GX_EFB_WIDTH || y >= GX_EFB_HEIGHT)
        return;
    // Only the low 24 bits are kept, so 0x01FFFFFF becomes 0x00FFFFFF, the farthest depth.
    const uint32_t depth = z & GX_MAX_Z24;
    // In order with the draws: at once when the GPU catches up, else when the held breakpoint lets it run
    // (with nothing waiting it runs in place, as the stream would run it at once), binned in its tile after
    // the draws issued before it: the copy or read that next needs the EFB draws them with it.
    auto poke = [=] { BinDepthPoke(G(), x, y, depth); };
    // The shortcut must leave the counts as issuing would: CountRunInPlace adds the command as
    // both issued and run, which keeps the FIFO's pointers and the breakpoint's place right.
    if (RunsInPlace(S()))
    {
        poke();
        CountRunInPlace(S());
        return;
    }
    Issue(poke);
    // A drain runs nothing while the GPU is held, so it is not tried for each poke.
    if (!Held(S())) // a frame behind, the pokes wait in line
        Drain();
}

// Reads one depth value back. The result is set to 0 first, so a point outside the EFB, or a GPU
// held at the breakpoint, gives 0 and not a stale value.
void GXPeekZ(uint16_t x, uint16_t y, uint32_t* z)
{
    StreamLock lock;
    if (!z)
        return;
    *z = 0;
    // The bounds are tested before CatchUp, so a point outside the EFB does not force the waiting
    // commands to run.
    if (x < GX_EFB_WIDTH && y < GX_EFB_HEIGHT && CatchUp("GXPeekZ"))
    {
        // Clears can still be pending after the GPU has caught up, so they are written out before
        // the buffer is read. The right and bottom edges are exclusive: x + 1 and y + 1 cover just
        // this pixel.
        WritePendingClears(G(), x, y, x + 1, y + 1);
        *z = G().m_depth[y * GX_EFB_WIDTH + x];
    }
}

void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* color)
{
    StreamLock lock;
    if (!color)
        return;
    *color = 0;
    // Works as GXPeekZ does, with the same 0 on failure. A successful read always has 0xFF in its
    // top byte, so the two can be told apart: black reads as 0xFF000000.
    if (x < GX_EFB_WIDTH && y < GX_EFB_HEIGHT && CatchUp("GXPeekARGB"))
    {
        WritePendingClears(G(), x, y, x + 1, y + 1);
        *color = 0xFF000000u | G().m_color[y * GX_EFB_WIDTH + x];
    }
}

// --- textures ---

void GXLoadTexObj(const GXTexObj* object, GXTexMapID map)
{
    StreamLock lock;
    GX_CALL_LOG("GXLoadTexObj(%s, %d)", Ptr(object), map);
    // The cast to unsigned turns a negative map into a huge number, so one comparison refuses both
    // ends of the range.
    if (!object || static_cast<unsigned>(map) >= GX_MAX_TEXMAP)
    {
        Log("GXLoadTexObj: no object or no map %d", map);
        return;
    }
    // The object is copied now because the caller may change or drop it before the command runs.
    const GXTexObj copy = *object;
    // Each load gives the map a new, empty DecodedTexels, even for the same object, so texels
    // decoded for an earlier load are not taken for this one. It is made inside the command
    // because Issue takes only trivially copyable captures, which a shared pointer is not.
    Issue([=] {
        TextureMap& target = Pixel().m_maps[map];
        target.m_loaded = true;
        target.m_object = copy;
        target.m_texels = std::make_shared<DecodedTexels>();
    });
}

// Builds a palette from the caller's entries and puts it in a slot. Only the GXTlutObj is copied
// at the call: the entries it points to are read when the command runs, so that memory must stay
// valid and unchanged until then.
void GXLoadTlut(const GXTlutObj* tlut, uint32_t slot)
{
    StreamLock lock;
    GX_CALL_LOG("GXLoadTlut(%s, %u)", Ptr(tlut), slot);
    if (!tlut || slot >= GX_MAX_TLUT || !tlut->m_data)
    {
        Log("GXLoadTlut: no palette or no slot %u", slot);
        return;
    }
    // Slots below GX_BIGTLUT0 hold up to 256 entries, the big ones from there on up to 16384. A
    // longer palette is cut to fit: 300 entries in a small slot load as 256.
    const uint32_t limit = slot < GX_BIGTLUT0 ? 256 : 16384;
    const GXTlutObj copy = *tlut;
    Issue([=] {
        auto palette = std::make_shared<Palette>();
        palette->m_format = static_cast<uint8_t>(copy.m_format);
        const uint32_t entries = copy.m_entries < limit ? copy.m_entries : limit;
        const uint8_t* bytes = static_cast<const uint8_t*>(copy.m_data);
        palette->m_entries.resize(entries);
        // Entries are big-endian in memory and are put together byte by byte, so the host's own
        // byte order does not matter: bytes 0x12, 0x34 give 0x1234.
        for (uint32_t i = 0; i < entries; ++i)
            palette->m_entries[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        // The palette is decoded before it goes into the slot, so the slot never holds a
        // half-built one. The slot gets a new object rather than having its old one edited.
        DecodePalette(palette.get());
        G().m_palettes[slot] = std::move(palette);
        // The palettes lie outside PixelState, so Pixel() is not called here and the changed mark
        // has to be set by hand.
        G().m_pixelChanged = true;
    });
}

// --- TEV ---

void GXSetNumTevStages(uint8_t count)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetNumTevStages(%d)", count);
    // A bad count is refused, not clamped: the number of stages set before stays in force.
    if (count < 1 || count > GX_MAX_TEVSTAGE)
    {
        Log("GXSetNumTevStages: %d is not 1 to 16", count);
        return;
    }
    Issue([=] { Pixel().m_numStages = count; });
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID channel)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevOrder(%d, %d, %u, %d)", stage, coord, map, channel);
    // The stage is checked before issuing because the command indexes m_stages with it directly.
    // The other calls that take a stage do the same.
    if (!CheckStage(stage, "GXSetTevOrder"))
        return;
    Issue([=] {
        TevStage& target = Pixel().m_stages[stage];
        target.m_coord = static_cast<uint8_t>(coord);
        // The map number is the low byte, and GX_TEX_DISABLE is a flag beside it. Map 2 is stored
        // as 2, but 2 with the flag set, or a number past the last map, is stored as
        // GX_TEXMAP_NULL.
        target.m_map = static_cast<uint8_t>(map & 0xFF) < GX_MAX_TEXMAP && !(map & GX_TEX_DISABLE)
                           ? static_cast<uint8_t>(map)
                           : static_cast<uint8_t>(GX_TEXMAP_NULL);
        target.m_channel = static_cast<uint8_t>(channel);
    });
}

// A preset spelled out as four ordinary calls (colour and alpha inputs, colour and alpha
// operation), each of which takes the lock, checks the stage and issues a command of its own.
void GXSetTevOp(GXTevStageID stage, GXTevMode mode)
{
    GX_CALL_LOG("GXSetTevOp(%d, %d)", stage, mode);
    // The first stage has no stage before it, so its incoming colour and alpha are the rasterised
    // ones.
    const GXTevColorArg previousColor = stage == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
    const GXTevAlphaArg previousAlpha = stage == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
    // The old setting is kept and put back at the end, so a log that was off stays off.
    const bool logged = S().m_logEnabled;
    S().m_logEnabled = false; // one entry for the preset
    switch (mode)
    {
    // A stage computes d + (1 - c) * a + c * b. With a and d zero this leaves texture times
    // incoming colour, and the same for alpha.
    case GX_MODULATE:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, previousColor, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, previousAlpha, GX_CA_ZERO);
        break;
    // Texture alpha mixes the texture over the incoming colour: at an alpha of 0.25 the result is
    // 0.75 of the incoming colour and 0.25 of the texture. The incoming alpha passes through in d.
    case GX_DECAL:
        GXSetTevColorIn(stage, previousColor, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, previousAlpha);
        break;
    // The texture colour is the mixing weight between the incoming colour and one: where it is 0
    // the incoming colour stays, where it is 1 the result is white. Alpha is multiplied as in
    // GX_MODULATE.
    case GX_BLEND:
        GXSetTevColorIn(stage, previousColor, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, previousAlpha, GX_CA_ZERO);
        break;
    case GX_REPLACE:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        break;
    // An unknown mode is treated as GX_PASSCLR and hands the incoming colour and alpha on
    // unchanged.
    case GX_PASSCLR:
    default:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, previousColor);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, previousAlpha);
        break;
    }
    // The modes differ only in their inputs. The result goes to GX_TEVPREV, which is where the
    // next stage's GX_CC_CPREV and GX_CA_APREV read it.
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    S().m_logEnabled = logged;
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevColorIn(%d, %d, %d, %d, %d)", stage, a, b, c, d);
    if (!CheckStage(stage, "GXSetTevColorIn"))
        return;
    // A colour input has 16 choices and so keeps four bits; the alpha inputs have 8 and keep
    // three.
    Issue([=] {
        uint8_t* in = Pixel().m_stages[stage].m_colorIn;
        in[0] = static_cast<uint8_t>(a & 15), in[1] = static_cast<uint8_t>(b & 15);
        in[2] = static_cast<uint8_t>(c & 15), in[3] = static_cast<uint8_t>(d & 15);
    });
}

void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevAlphaIn(%d, %d, %d, %d, %d)", stage, a, b, c, d);
    if (!CheckStage(stage, "GXSetTevAlphaIn"))
        return;
    Issue([=] {
        uint8_t* in = Pixel().m_stages[stage].m_alphaIn;
        in[0] = static_cast<uint8_t>(a & 7), in[1] = static_cast<uint8_t>(b & 7);
        in[2] = static_cast<uint8_t>(c & 7), in[3] = static_cast<uint8_t>(d & 7);
    });
}

void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevColorOp(%d, %d, %d, %d, %d, %d)", stage, op, bias, scale, clamp, out);
    if (!CheckStage(stage, "GXSetTevColorOp"))
        return;
    Issue([=] {
        TevStage& target = Pixel().m_stages[stage];
        target.m_colorOp = static_cast<uint8_t>(op & 15);
        // The remainder keeps the bias within 0 to 2, where a two-bit mask would let 3 through; a
        // 3 is stored as 0.
        target.m_colorBias = static_cast<uint8_t>(bias % 3);
        target.m_colorScale = static_cast<uint8_t>(scale & 3);
        target.m_colorClamp = clamp;
        target.m_colorOut = static_cast<uint8_t>(out & 3);
    });
}

void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevAlphaOp(%d, %d, %d, %d, %d, %d)", stage, op, bias, scale, clamp, out);
    if (!CheckStage(stage, "GXSetTevAlphaOp"))
        return;
    Issue([=] {
        TevStage& target = Pixel().m_stages[stage];
        target.m_alphaOp = static_cast<uint8_t>(op & 15);
        target.m_alphaBias = static_cast<uint8_t>(bias % 3);
        target.m_alphaScale = static_cast<uint8_t>(scale & 3);
        target.m_alphaClamp = clamp;
        target.m_alphaOut = static_cast<uint8_t>(out & 3);
    });
}

void GXSetTevColor(GXTevRegID reg, GXColor color)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevColor(%d, %d, %d, %d, %d)", reg, color.r, color.g, color.b, color.a);
    Issue([=] {
        // The registers are signed 16-bit and shared with GXSetTevColorS10; this call can only put
        // 0 to 255 in them.
        int16_t* target = Pixel().m_registers[reg & 3];
        target[0] = color.r, target[1] = color.g, target[2] = color.b, target[3] = color.a;
    });
}

void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevColorS10(%d, %d, %d, %d, %d)", reg, color.r, color.g, color.b, color.a);
    // Values are held to the signed 11-bit range, clamped and not wrapped: 2000 becomes 1023 and
    // -3000 becomes -1024.
    auto clamp11 = [](int16_t value) { return static_cast<int16_t>(value < -1024 ? -1024 : (value > 1023 ? 1023 : value)); };
    Issue([=] {
        int16_t* target = Pixel().m_registers[reg & 3];
        target[0] = clamp11(color.r), target[1] = clamp11(color.g);
        target[2] = clamp11(color.b), target[3] = clamp11(color.a);
    });
}

void GXSetTevKColor(GXTevKColorID reg, GXColor color)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevKColor(%d, %d, %d, %d, %d)", reg, color.r, color.g, color.b, color.a);
    Issue([=] {
        // The constant colours are kept apart from the registers, in unsigned bytes, so they need
        // no clamping.
        uint8_t* target = Pixel().m_konst[reg & 3];
        target[0] = color.r, target[1] = color.g, target[2] = color.b, target[3] = color.a;
    });
}

void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel select)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevKColorSel(%d, %d)", stage, select);
    if (!CheckStage(stage, "GXSetTevKColorSel"))
        return;
    Issue([=] { Pixel().m_stages[stage].m_kColorSel = static_cast<uint8_t>(select & 31); });
}

void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel select)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevKAlphaSel(%d, %d)", stage, select);
    if (!CheckStage(stage, "GXSetTevKAlphaSel"))
        return;
    Issue([=] { Pixel().m_stages[stage].m_kAlphaSel = static_cast<uint8_t>(select & 31); });
}

void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSwap, GXTevSwapSel texSwap)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevSwapMode(%d, %d, %d)", stage, rasSwap, texSwap);
    if (!CheckStage(stage, "GXSetTevSwapMode"))
        return;
    Issue([=] {
        TevStage& target = Pixel().m_stages[stage];
        // These are numbers of swap tables, not channels. The tables are filled by
        // GXSetTevSwapModeTable and shared by the stages, so changing one affects every stage that
        // names it.
        target.m_rasSwap = static_cast<uint8_t>(rasSwap & 3);
        target.m_texSwap = static_cast<uint8_t>(texSwap & 3);
    });
}

void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevSwapModeTable(%d, %d, %d, %d, %d)", table, red, green, blue, alpha);
    Issue([=] {
        uint8_t* target = Pixel().m_swapTables[table & 3];
        // Each element names the source channel that feeds an output channel, in the order red,
        // green, blue, alpha. Passing blue, green, red, alpha swaps red and blue.
        target[0] = static_cast<uint8_t>(red & 3), target[1] = static_cast<uint8_t>(green & 3);
        target[2] = static_cast<uint8_t>(blue & 3), target[3] = static_cast<uint8_t>(alpha & 3);
    });
}

void GXSetTevDirect(GXTevStageID stage)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevDirect(%d)", stage);
    if (!CheckStage(stage, "GXSetTevDirect"))
        return;
    // Switching the matrix off is what makes a stage direct; its indirect stage and bias keep
    // their old values until GXSetTevIndirect sets them again.
    Issue([=] { Pixel().m_stages[stage].m_indMatrix = GX_ITM_OFF; });
}

void GXSetNumIndStages(uint8_t count)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetNumIndStages(%d)", count);
    // Unlike the TEV stages, 0 is a valid count here: no indirect stage is used.
    if (count > GX_MAX_INDTEXSTAGE)
    {
        Log("GXSetNumIndStages: %d is not 0 to 4", count);
        return;
    }
    Issue([=] { Pixel().m_numIndStages = count; });
}

void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetIndTexOrder(%d, %d, %d)", stage, coord, map);
    if (static_cast<unsigned>(stage) >= GX_MAX_INDTEXSTAGE)
    {
        Log("GXSetIndTexOrder: no indirect stage %d", static_cast<int>(stage));
        return;
    }
    Issue([=] {
        IndirectOrder& target = Pixel().m_indOrders[stage];
        // A coordinate or map out of range is stored as the null value and does not refuse the
        // call, so the order set before is replaced either way.
        target.m_coord = static_cast<unsigned>(coord) < GX_MAX_TEXCOORD ? static_cast<uint8_t>(coord)
                                                                        : static_cast<uint8_t>(GX_TEXCOORD_NULL);
        target.m_map = static_cast<unsigned>(map) < GX_MAX_TEXMAP ? static_cast<uint8_t>(map)
                                                                  : static_cast<uint8_t>(GX_TEXMAP_NULL);
    });
}

void GXSetIndTexMtx(GXIndTexMtxID matrix, const float offsets[2][3], int8_t scaleExp)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetIndTexMtx(%d, %s, %d)", matrix, Ptr(offsets), scaleExp);
    if (matrix < GX_ITM_0 || matrix > GX_ITM_2 || !offsets)
    {
        Log("GXSetIndTexMtx: matrix %d is not one of the three static ones", static_cast<int>(matrix));
        return;
    }
    // The matrix is worked out at the call and captured by value, so the caller's array is not
    // needed afterwards.
    IndirectMatrix value;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // Elements are held in 1/1024 from -1 to 1023/1024.
            const float element = std::clamp(std::round(offsets[row][column] * 1024.0f), -1024.0f, 1023.0f);
            // The scale is a power of two applied after the clamp, so it can take an element past
            // 1. With scaleExp 1, an offset of 0.5 is held as 512/1024 and stored as 1.0, while
            // 1.0 is clamped to 1023/1024 and stored as about 1.998.
            value.m_rows[row][column] = std::ldexp(element / 1024.0f, scaleExp);
        }
    // The matrix IDs do not start at 0 (GX_ITM_OFF is not a matrix), so GX_ITM_0 is taken off to
    // give an index of 0 to 2.
    Issue([=] { Pixel().m_indMatrices[matrix - GX_ITM_0] = value; });
}

void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indirectStage, GXIndTexFormat format,
                      GXIndTexBiasSel bias, GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT,
                      GXBool addPrevious, GXBool unmodifiedLod, GXIndTexAlphaSel alpha)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevIndirect(%d, %d, %d, %d, %d, %d, %d, %d, %d, %d)", stage, indirectStage, format, bias,
                matrix, wrapS, wrapT, addPrevious, unmodifiedLod, alpha);
    if (!CheckStage(stage, "GXSetTevIndirect"))
        return;
    // True only for the set-ups the GPU draws: 8-bit format, a static matrix or none, no wrap,
    // nothing added from the stage before, no unmodified LOD and no bump alpha. The bias is not
    // limited.
    const bool offered = static_cast<unsigned>(indirectStage) < GX_MAX_INDTEXSTAGE && format == GX_ITF_8 &&
                         (matrix == GX_ITM_OFF || (matrix >= GX_ITM_0 && matrix <= GX_ITM_2)) &&
                         wrapS == GX_ITW_OFF && wrapT == GX_ITW_OFF && !addPrevious && !unmodifiedLod &&
                         alpha == GX_ITBA_OFF;
    if (!offered)
        Log("GXSetTevIndirect: stage %d asks for an indirect set-up that is not offered; drawn direct",
            static_cast<int>(stage));
    Issue([=] {
        TevStage& target = Pixel().m_stages[stage];
        target.m_indStage = static_cast<uint8_t>(indirectStage & 3);
        target.m_indBias = static_cast<uint8_t>(bias & 7);
        // A set-up that is not offered still issues its command, with the matrix off, so that the
        // stage does not go on using an earlier indirect set-up.
        target.m_indMatrix = offered ? static_cast<uint8_t>(matrix) : static_cast<uint8_t>(GX_ITM_OFF);
    });
}

// --- copies ---

void GXSetCopyClear(GXColor color, uint32_t z)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetCopyClear(%d, %d, %d, %d, %u)", color.r, color.g, color.b, color.a, z);
    // The clear values go through the stream too, so a copy issued earlier still clears with the
    // values before these.
    Issue([=] {
        G().m_clearColor = color;
        G().m_clearDepth = z & GX_MAX_Z24;
    });
}

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight)
{
    if (efbHeight == 0)
    {
        Log("GXGetYScaleFactor: an EFB height of 0");
        return 1.0f;
    }
    // The result is the scale GXSetDispCopyYScale takes: 480 lines copied to 528 give 1.1. The
    // division is done in floats, as whole numbers would lose the fraction.
    return static_cast<float>(xfbHeight) / static_cast<float>(efbHeight);
}

uint32_t GXSetDispCopyYScale(float scale)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDispCopyYScale(%g)", scale);
    // The source height as the copies will see it: the last one issued.
    Drain();
    // Element 3 is the source height set by GXSetDispCopySrc. Adding a half makes the cast below
    // round to the nearest line: 240 lines at 2.0 give 480.5, so 480.
    const float lines = static_cast<float>(G().m_dispSource[3]) * scale + 0.5f;
    // The limits are applied before the cast, since converting a float that does not fit the
    // integer type is undefined.
    return lines <= 0.0f ? 0u : (lines >= 1024.0f ? 1024u : static_cast<uint32_t>(lines));
}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDispCopySrc(%d, %d, %d, %d)", left, top, width, height);
    Issue([=] {
        uint16_t* source = G().m_dispSource;
        source[0] = left, source[1] = top, source[2] = width, source[3] = height;
    });
}

void GXSetDispCopyDst(uint16_t width, uint16_t height)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDispCopyDst(%d, %d)", width, height);
    Issue([=] {
        G().m_dispWidth = width;
        G().m_dispHeight = height;
    });
}

void GXSetDispCopyGamma(GXGamma gamma)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDispCopyGamma(%d)", gamma);
}

void GXSetCopyFilter(GXBool antialias, const uint8_t samplePattern[12][2], GXBool verticalFilter,
                     const uint8_t verticalCoefficients[7])
{
    StreamLock lock;
    GX_CALL_LOG("GXSetCopyFilter(%d, %s, %d, %s)", antialias, Ptr(samplePattern), verticalFilter,
                Ptr(verticalCoefficients));
}

void GXCopyDisp(void* destination, GXBool clear)
{
    StreamLock lock;
    GX_CALL_LOG("GXCopyDisp(%s, %d)", Ptr(destination), clear);
    // A null destination is refused before the counts below are touched, so each copy counted as
    // issued has a command that will count it as run.
    if (!destination)
    {
        Log("GXCopyDisp: no destination");
        return;
    }
    uint16_t* target = static_cast<uint16_t*>(destination);
    S().m_lastDisplayCopy = target;
    // Counted before Issue, which may drain the stream and run this very copy: the number run must
    // not get ahead of the number issued.
    ++S().m_displayCopiesIssued;
    Issue([=] {
        CopyDisplay(G(), target, clear);
        // Counted after CopyDisplay returns, so a copy shows as run only once its work is done.
        ++S().m_displayCopiesRun;
    });
}

void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTexCopySrc(%d, %d, %d, %d)", left, top, width, height);
    Issue([=] {
        uint16_t* source = G().m_texSource;
        source[0] = left, source[1] = top, source[2] = width, source[3] = height;
    });
}

void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, GXBool mipmap)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTexCopyDst(%d, %d, %d, %d)", width, height, format, mipmap);
    // Size, format and mipmap flag are kept for the GXCopyTex commands after this one and stay in
    // force until set again.
    Issue([=] {
        G().m_texWidth = width;
        G().m_texHeight = height;
        G().m_texFormat = format;
        G().m_texMipmap = mipmap;
    });
}

void GXCopyTex(void* destination, GXBool clear)
{
    StreamLock lock;
    GX_CALL_LOG("GXCopyTex(%s, %d)", Ptr(destination), clear);
    if (!destination)
    {
        Log("GXCopyTex: no destination");
        return;
    }
    uint8_t* target = static_cast<uint8_t*>(destination);
    // The copy is made when the command runs, not when this call returns, so the destination must
    // stay valid until then. It uses the source and size that the commands ahead of it have set.
    Issue([=] { CopyTexture(G(), target, clear); });
}
