// The packed pipeline's taking of a draw state: its TEV stages become a list of component ops over the rows
// of a value table (constants worked out, inputs passed through, compare ops one a component), which the
// packed shaders run (GXPacked.cpp).
#include "gx/GXLanes.h"
#include "gx/GXPixel.h"

#include <algorithm>
#include <atomic>

namespace gx
{
namespace
{
std::atomic<bool> s_packedEnabled{true};
} // namespace

void SetPackedPipeline(bool enabled)
{
    s_packedEnabled = enabled;
}

bool PackedPipelineEnabled()
{
    return s_packedEnabled;
}

#if defined(__SSE2__)

namespace
{
// The value table's row of a constant, added to the state's constants when it is new.
uint8_t ConstantRow(PackedStages& packed, int value)
{
    for (int i = 0; i < packed.m_constantCount; ++i)
        if (packed.m_constants[i] == value)
            return static_cast<uint8_t>(PACKED_CONSTANTS + i);
    packed.m_constants[packed.m_constantCount] = static_cast<int16_t>(value);
    return static_cast<uint8_t>(PACKED_CONSTANTS + packed.m_constantCount++);
}

// The table row that component `component` of a span-stage input (TevInput) reads at a stage.
uint8_t InputRow(PackedStages& packed, const CompiledStage& stage, int sample, TevInput input, int component)
{
    const int place = input.m_offset + input.m_stride * component;
    const int row = place / 4, c = place % 4;
    switch (row)
    {
    case ROW_PREV:
    case ROW_REG0:
    case ROW_REG1:
    case ROW_REG2:
        return static_cast<uint8_t>(PACKED_REGISTERS + place);
    case ROW_TEXTURE:
        return sample < 0 ? ConstantRow(packed, 0)
                          : static_cast<uint8_t>(PACKED_SAMPLES + 4 * sample + stage.m_texSwap[c]);
    case ROW_RASTER:
        return stage.m_channel < 0
                   ? ConstantRow(packed, 0)
                   : static_cast<uint8_t>(PACKED_CHANNELS + 4 * stage.m_channel + stage.m_rasSwap[c]);
    case ROW_KONST:
        return ConstantRow(packed, stage.m_konst[c] & 255);
    case ROW_ONE:
        return ConstantRow(packed, 255);
    case ROW_HALF:
        return ConstantRow(packed, 128);
    default:
        return ConstantRow(packed, 0);
    }
}

// What a component's inputs (table rows of a, b, c, d) leave of its lerp.
TevLerpKind LerpKind(const PackedStages& packed, const uint8_t* inputs)
{
    auto constant = [&](int input, int value)
    {
        return inputs[input] >= PACKED_CONSTANTS &&
               (packed.m_constants[inputs[input] - PACKED_CONSTANTS] & 255) == value;
    };
    if (constant(2, 0))
        return LERP_A;
    if (constant(2, 255))
        return LERP_B;
    return constant(0, 0) ? LERP_WITHOUT_A : LERP_ANY;
}

bool IsConstant(int row)
{
    return row >= PACKED_CONSTANTS;
}

// Where the stages find each register component while they are set up: the row it is read from (its own,
// or a constant's while its value is known) and the range of its values.
struct RegisterRows
{
    uint8_t m_rows[16];
    int16_t m_low[16], m_high[16];

    void Set(int component, uint8_t row, int low, int high)
    {
        m_rows[component] = row;
        m_low[component] = static_cast<int16_t>(low);
        m_high[component] = static_cast<int16_t>(high);
    }
    // The row an input reads.
    uint8_t Resolve(uint8_t row) const
    {
        return row < PACKED_CHANNELS ? m_rows[row - PACKED_REGISTERS] : row;
    }
    // The range of a resolved row's values: a constant's value, a register's range, else a byte.
    void Range(const PackedStages& packed, uint8_t row, int* low, int* high) const
    {
        if (IsConstant(row))
            *low = *high = packed.m_constants[row - PACKED_CONSTANTS];
        else if (row < PACKED_CHANNELS)
            *low = m_low[row - PACKED_REGISTERS], *high = m_high[row - PACKED_REGISTERS];
        else
            *low = 0, *high = 255;
    }
};

// Whether the lerp reads only constants.
bool LerpIsConstant(TevLerpKind lerp, const uint8_t* inputs)
{
    switch (lerp)
    {
    case LERP_A:
        return IsConstant(inputs[0]);
    case LERP_B:
        return IsConstant(inputs[1]);
    case LERP_WITHOUT_A:
        return IsConstant(inputs[1]) && IsConstant(inputs[2]);
    default:
        return IsConstant(inputs[0]) && IsConstant(inputs[1]) && IsConstant(inputs[2]);
    }
}

// Whether the lerp is 0 at every pixel: the input it gives, or b of a product, is a constant 0 in its low
// 8 bits.
bool LerpIsZero(const PackedStages& packed, TevLerpKind lerp, const uint8_t* inputs)
{
    const int input = lerp == LERP_A ? 0 : (lerp == LERP_ANY ? -1 : 1);
    return input >= 0 && IsConstant(inputs[input]) &&
           (packed.m_constants[inputs[input] - PACKED_CONSTANTS] & 255) == 0;
}

// The input a component gives unchanged at every pixel, with the range of its values; or -1. With a lerp of 0
// it is d; with d a constant 0 added unscaled and a lerp that gives a or b (the low 8 bits), it is that one
// where its values are bytes.
int PassedInput(const PackedStages& packed, const RegisterRows& registers, TevLerpKind lerp,
                const uint8_t* inputs, const TevLaneOp& op, int* low, int* high)
{
    if (op.m_bias != 0 || op.m_shift != 0 || op.m_divide)
        return -1;
    registers.Range(packed, inputs[3], low, high);
    if (LerpIsZero(packed, lerp, inputs))
        return *low >= op.m_low && *high <= op.m_high ? 3 : -1;
    if (op.m_subtract || !IsConstant(inputs[3]) || *low != 0 || (lerp != LERP_A && lerp != LERP_B))
        return -1;
    const int input = lerp == LERP_A ? 0 : 1;
    registers.Range(packed, inputs[input], low, high);
    return *low >= 0 && *high <= 255 ? input : -1;
}

// The value of a component whose inputs the lerp reads and d are constants, worked out in lanes as a group
// would.
int ConstantResult(const PackedStages& packed, const uint8_t* inputs, const TevLaneOp& op, TevLerpKind lerp)
{
    __m128i lanes[4];
    for (int i = 0; i < 4; ++i)
        lanes[i] = IsConstant(inputs[i]) ? Lanes8::Set16(packed.m_constants[inputs[i] - PACKED_CONSTANTS])
                                         : Lanes8::Zero();
    return static_cast<int16_t>(
        _mm_extract_epi16(TevArithmetic<Lanes8>(lanes[0], lanes[1], lanes[2], lanes[3], op, lerp), 0));
}

// The index of `read` in the state's samples, added when new.
int SampleIndex(PackedStages& packed, const PackedSample& read)
{
    for (int k = 0; k < packed.m_sampleCount; ++k)
        if (packed.m_samples[k] == read)
            return k;
    packed.m_samples[packed.m_sampleCount] = read;
    if (read.m_coord >= 0)
        packed.m_coords |= 1u << read.m_coord;
    return packed.m_sampleCount++;
}

// A stage's sample: its map through its coordinate, moved by its indirect stage's offsets when it has one
// (their read added first).
int StageSample(PackedStages& packed, const PixelState& pixel, const CompiledStage& stage)
{
    PackedSample read;
    read.m_map = stage.m_map;
    read.m_coord = stage.m_coord;
    if (stage.m_indirect >= 0)
    {
        const IndirectOrder& order = pixel.m_indOrders[stage.m_indirect];
        PackedSample offsets;
        offsets.m_map = static_cast<int8_t>(order.m_map);
        offsets.m_coord = static_cast<int8_t>(order.m_coord);
        read.m_offsets = static_cast<int8_t>(SampleIndex(packed, offsets));
        std::memcpy(read.m_rows, stage.m_indRows, sizeof(read.m_rows));
        std::memcpy(read.m_bias, stage.m_indBias, sizeof(read.m_bias));
    }
    return SampleIndex(packed, read);
}
} // namespace

bool PreparePackedPipeline(DrawState& state)
{
    if (!s_packedEnabled)
        return false;
    const PixelState& pixel = state.m_pixel;
    for (int s = 0; s < pixel.m_numStages; ++s)
    {
        const CompiledStage& stage = state.m_stages[s];
        auto taken = [](uint8_t op) { return op <= GX_TEV_SUB || (op >= GX_TEV_COMP_R8_GT && op <= GX_TEV_COMP_RGB8_EQ); };
        if (!taken(stage.m_colorOp) || !taken(stage.m_alphaOp))
            return false;
        // Offsets are read as the span stages read them without a level of detail.
        if (stage.m_indirect >= 0 && state.m_textures[pixel.m_indOrders[stage.m_indirect].m_map].m_needsLod)
            return false;
    }
    for (int coord = 0; coord < state.m_numTexGens && coord < GX_MAX_TEXCOORD; ++coord)
        if (state.m_needsLod[coord])
            return false;
    PackedStages& packed = state.m_packedStages;
    // The row each register component is read from: its own, or a constant's while its value is known;
    // and the range of its values.
    RegisterRows registers;
    for (int r = 0; r < 16; ++r)
        registers.Set(r, ConstantRow(packed, pixel.m_registers[r / 4][r % 4]),
                      pixel.m_registers[r / 4][r % 4], pixel.m_registers[r / 4][r % 4]);
    int& opCount = packed.m_opCount;
    for (int s = 0; s < pixel.m_numStages; ++s)
    {
        const CompiledStage& stage = state.m_stages[s];
        const TevLaneOp colorOp(stage.m_colorOp == GX_TEV_SUB, stage.m_colorBias, stage.m_colorScale,
                                LaneClampLow(stage.m_colorClamp), LaneClampHigh(stage.m_colorClamp));
        const TevLaneOp alphaOp(stage.m_alphaOp == GX_TEV_SUB, stage.m_alphaBias, stage.m_alphaScale,
                                LaneClampLow(stage.m_alphaClamp), LaneClampHigh(stage.m_alphaClamp));
        // A sample gives the same texels at every stage that reads it: sampled once a group.
        const int sample = stage.m_map >= 0 ? StageSample(packed, pixel, stage) : -1;
        // The colour components R8, GR16 and BGR24 compare are read before the stage writes any: those of
        // the register it writes are copied aside first.
        uint8_t compareRows[2][3] = {};
        const bool packedCompare = (stage.m_colorOp >= GX_TEV_COMP_R8_GT && stage.m_colorOp < GX_TEV_COMP_RGB8_GT) ||
                                   (stage.m_alphaOp >= GX_TEV_COMP_R8_GT && stage.m_alphaOp < GX_TEV_COMP_RGB8_GT);
        if (opCount + 6 + 4 > static_cast<int>(std::size(packed.m_ops)))
            return false;
        if (packedCompare)
        {
            int temps = 0;
            for (int i = 0; i < 2; ++i)
                for (int c = 0; c < 3; ++c)
                {
                    uint8_t row = registers.Resolve(InputRow(packed, stage, sample, stage.m_color[i], c));
                    const int written = row - PACKED_REGISTERS - (stage.m_colorOut & 3) * 4;
                    if (written >= 0 && written < 3)
                    {
                        const auto temp = static_cast<uint8_t>(PACKED_TEMPS + temps++);
                        packed.m_ops[opCount++] = {{0, 0, 0, row}, temp, true, LERP_ANY, colorOp, 0, {}};
                        row = temp;
                    }
                    compareRows[i][c] = row;
                }
        }
        // The components are taken in order r, g, b, a: colour component c reads component c or alpha of
        // its inputs and alpha reads alphas alone, so each reads what the stages before left.
        for (int c = 0; c < 4; ++c)
        {
            uint8_t inputs[4];
            for (int i = 0; i < 4; ++i)
                inputs[i] = registers.Resolve(c < 3 ? InputRow(packed, stage, sample, stage.m_color[i], c)
                                                    : InputRow(packed, stage, sample, stage.m_alpha[i], 3));
            const int output = (c < 3 ? stage.m_colorOut & 3 : stage.m_alphaOut & 3) * 4 + c;
            const TevLaneOp& op = c < 3 ? colorOp : alphaOp;
            const TevLerpKind lerp = LerpKind(packed, inputs);
            const uint8_t code = c < 3 ? stage.m_colorOp : stage.m_alphaOp;
            if (code >= GX_TEV_COMP_R8_GT)
            {
                const auto own = static_cast<uint8_t>(PACKED_REGISTERS + output);
                PackedOp& compare = packed.m_ops[opCount++];
                compare = {{inputs[0], inputs[1], inputs[2], inputs[3]}, own, false, lerp, op, code, {}};
                std::memcpy(compare.m_compareRows, compareRows, sizeof(compareRows));
                registers.Set(output, own, op.m_low, op.m_high);
                continue;
            }
            int low, high;
            const int passed = PassedInput(packed, registers, lerp, inputs, op, &low, &high);
            if (IsConstant(inputs[3]) && LerpIsConstant(lerp, inputs))
            {
                const int value = ConstantResult(packed, inputs, op, lerp);
                registers.Set(output, ConstantRow(packed, value), value, value);
            }
            else if (passed >= 0)
            {
                // An input as it is: a row no op writes (a constant, a channel, a sample) is read where it
                // is, another register's copied.
                const auto own = static_cast<uint8_t>(PACKED_REGISTERS + output);
                const uint8_t row = inputs[passed];
                const bool written = row < PACKED_CHANNELS;
                if (written && row != own)
                    packed.m_ops[opCount++] = {{0, 0, 0, row}, own, true, lerp, op, 0, {}};
                registers.Set(output, written ? own : row, low, high);
            }
            else
            {
                const auto own = static_cast<uint8_t>(PACKED_REGISTERS + output);
                packed.m_ops[opCount++] = {
                    {inputs[0], inputs[1], inputs[2], inputs[3]}, own, false, lerp, op, 0, {}};
                registers.Set(output, own, op.m_low, op.m_high);
            }
        }
        if (stage.m_channel >= 0)
            packed.m_usesChannel[stage.m_channel] = true;
    }
    for (int c = 0; c < 4; ++c)
        packed.m_results[c] = registers.Resolve(static_cast<uint8_t>(PACKED_REGISTERS + c));
    // The samples the ops and results read and those that move others, found here for every shader of the
    // state.
    auto readRow = [&](uint8_t row)
    {
        if (row >= PACKED_SAMPLES && row < PACKED_SAMPLES + 4 * PACKED_MAX_SAMPLES)
            packed.m_samplesRead |= 1u << (row - PACKED_SAMPLES) / 4;
    };
    for (int i = 0; i < packed.m_opCount; ++i)
    {
        for (int input = 0; input < 4; ++input)
            readRow(packed.m_ops[i].m_inputs[input]);
        if (packed.m_ops[i].m_compare)
            for (const auto& rows : packed.m_ops[i].m_compareRows)
                for (uint8_t row : rows)
                    readRow(row);
    }
    for (int c = 0; c < 4; ++c)
        readRow(packed.m_results[c]);
    for (int k = 0; k < packed.m_sampleCount; ++k)
        if (packed.m_samples[k].m_offsets >= 0)
            packed.m_offsetSamples |= 1u << packed.m_samples[k].m_offsets;
    packed.m_fused = FusedOpsOf(packed);
    return true;
}

#else

bool PreparePackedPipeline(DrawState&)
{
    return false;
}

#endif

} // namespace gx
