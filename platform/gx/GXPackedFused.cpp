// The packed pipeline's recognised op lists: a state whose component ops are one of them, op for op, runs
// them as one straight-line routine over a group's table rows instead of a call a component. Each op of a
// routine is the same TevArithmetic of the same rows as the general path's; only its form, its rows and its
// constants are known to the compiler, so the values stay in registers between the ops.
#include "gx/GXPixel.h"

#include <iterator>
#include <utility>

namespace gx
{
#if defined(__SSE2__)
namespace
{
// An input of a recognised op: a table row, a constant row holding `m_value` (whichever row the state's
// constants gave it), or (m_row ANY_CONSTANT) a constant row of any value, read where the state's op reads
// it.
struct FusedInput
{
    int m_row;
    int m_value;
};

constexpr int ANY_CONSTANT = -2;

constexpr FusedInput Row(int row)
{
    return {row, 0};
}

constexpr FusedInput Constant(int value)
{
    return {-1, value};
}

constexpr FusedInput AnyConstant()
{
    return {ANY_CONSTANT, 0};
}

struct FusedOp
{
    FusedInput m_inputs[4];
    int m_output;
    bool m_copy;
    TevLerpKind m_lerp;
    TevLaneOp m_op;
    // A compare op's compare (0: none) and the rows of a's and b's colour components it compares.
    int m_compare = 0;
    int m_compareRows[2][3] = {};
};

// The TEV arithmetic of inputs a, b, c, d into a row.
constexpr FusedOp Arithmetic(FusedInput a, FusedInput b, FusedInput c, FusedInput d, int output,
                             TevLerpKind lerp, TevLaneOp op)
{
    return {{a, b, c, d}, output, false, lerp, op};
}

// A compare op of inputs a, b, c, d into a row, comparing rows `a` and `b` (R8, GR16 and BGR24).
constexpr FusedOp Compare(FusedInput a, FusedInput b, FusedInput c, FusedInput d, int output,
                          TevLerpKind lerp, TevLaneOp op, int compare, const int (&rowsA)[3],
                          const int (&rowsB)[3])
{
    return {{a, b, c, d},
            output,
            false,
            lerp,
            op,
            compare,
            {{rowsA[0], rowsA[1], rowsA[2]}, {rowsB[0], rowsB[1], rowsB[2]}}};
}

// Row `from` copied into a row (by an op whose lerp was `lerp`, `op` its form), as PreparePackedPipeline
// writes a copy: the first three inputs row 0.
constexpr FusedOp Copy(int from, int output, TevLerpKind lerp, TevLaneOp op)
{
    const FusedInput unread = Row(PACKED_REGISTERS);
    return {{unread, unread, unread, Row(from)}, output, true, lerp, op};
}

constexpr int FUSED_MAX_OPS = 12;

// A recognised list of ops, in the order the state's stages give them, and the rows of r, g and b after
// them for which its planned row's routine stores the results.
struct FusedList
{
    int m_count;
    FusedOp m_ops[FUSED_MAX_OPS];
    int m_results[3];
};

constexpr int PREV_R = PACKED_REGISTERS, PREV_G = PREV_R + 1, PREV_B = PREV_R + 2, PREV_A = PREV_R + 3;

// Row of component c of the state's sample k.
constexpr int SampleRow(int k, int c)
{
    return PACKED_SAMPLES + 4 * k + c;
}

constexpr TevLaneOp UNCLAMPED_ADD(false, 0, GX_CS_SCALE_1, -1024, 1023);
constexpr TevLaneOp UNCLAMPED_SUB(true, 0, GX_CS_SCALE_1, -1024, 1023);
constexpr TevLaneOp DOUBLED_CLAMPED_ADD(false, 0, GX_CS_SCALE_2, 0, 255);
constexpr TevLaneOp CLAMPED_ADD(false, 0, GX_CS_SCALE_1, 0, 255);

// The film output's conversion (engine/media/VideoCriTexture.cpp), its samples the chroma table (0), Cb (1),
// Cr (2), the luma table (3) and Y (4): the first stage gives REG0's (-111, 0, -137; alpha 68) plus Cb
// weighed by konst 0 (0, 0, 255; alpha 50, subtracted), the second adds Cr weighed by konst 1 (204, 0, 0;
// alpha 104, subtracted), the third adds Y weighed by konst 3 (149, 0, 149; alpha 149), doubled and
// clamped, and the last gives green the alpha and alpha konst 2's 255. What is left constant (the first
// stage's red, the first three's green, the last one's alpha) is worked out at set-up; the second stage's
// blue (a lerp of 0) and the last one's red and blue (PREV's own) leave PREV as it is.
constexpr FusedList FILM_CONVERSION = {
    8,
    {
        Arithmetic(Constant(0), Row(SampleRow(1, 2)), Constant(255), Constant(-137), PREV_B, LERP_B,
                   UNCLAMPED_ADD),
        Arithmetic(Constant(0), Row(SampleRow(1, 3)), Constant(50), Constant(68), PREV_A, LERP_WITHOUT_A,
                   UNCLAMPED_SUB),
        Arithmetic(Constant(0), Row(SampleRow(2, 0)), Constant(204), Constant(-111), PREV_R, LERP_WITHOUT_A,
                   UNCLAMPED_ADD),
        Arithmetic(Constant(0), Row(SampleRow(2, 3)), Constant(104), Row(PREV_A), PREV_A, LERP_WITHOUT_A,
                   UNCLAMPED_SUB),
        Arithmetic(Constant(0), Row(SampleRow(4, 0)), Constant(149), Row(PREV_R), PREV_R, LERP_WITHOUT_A,
                   DOUBLED_CLAMPED_ADD),
        Arithmetic(Constant(0), Row(SampleRow(4, 2)), Constant(149), Row(PREV_B), PREV_B, LERP_WITHOUT_A,
                   DOUBLED_CLAMPED_ADD),
        Arithmetic(Constant(0), Row(SampleRow(4, 3)), Constant(149), Row(PREV_A), PREV_A, LERP_WITHOUT_A,
                   DOUBLED_CLAMPED_ADD),
        Copy(PREV_A, PREV_G, LERP_A, CLAMPED_ADD),
    },
    {PREV_R, PREV_G, PREV_B},
};

// A texture's colour and alpha times the rasterised colour's (channel 0), the commonest single stage: each
// component b * c over an a of 0 and a d of 0, clamped; the texel as b (the modulating preset) or as c.
template <bool TEXEL_FIRST> constexpr FusedOp Modulated(int c)
{
    const FusedInput texel = Row(SampleRow(0, c)), colour = Row(PACKED_CHANNELS + c);
    return Arithmetic(Constant(0), TEXEL_FIRST ? texel : colour, TEXEL_FIRST ? colour : texel, Constant(0),
                      PREV_R + c, LERP_WITHOUT_A, CLAMPED_ADD);
}
template <bool TEXEL_FIRST>
constexpr FusedList MODULATED = {
    4,
    {Modulated<TEXEL_FIRST>(0), Modulated<TEXEL_FIRST>(1), Modulated<TEXEL_FIRST>(2),
     Modulated<TEXEL_FIRST>(3)},
    {PREV_R, PREV_G, PREV_B},
};

// b * c into a row, clamped (a and d of 0).
constexpr FusedOp Times(int b, FusedInput c, int output)
{
    return Arithmetic(Constant(0), Row(b), c, Constant(0), output, LERP_WITHOUT_A, CLAMPED_ADD);
}

constexpr int CHANNEL_R = PACKED_CHANNELS, CHANNEL_G = CHANNEL_R + 1, CHANNEL_B = CHANNEL_R + 2,
              CHANNEL_A = CHANNEL_R + 3;

// Two stages, the rasterised colour (channel 0) tinted by konst values, then modulated by a texture: the
// first stage's alpha times a konst alpha (its colour unread), the second's colour and alpha times the
// texel's, the texel as c.
constexpr FusedList TINTED_ALPHA_MODULATED = {
    5,
    {Times(CHANNEL_A, AnyConstant(), PREV_A), Times(CHANNEL_R, Row(SampleRow(0, 0)), PREV_R),
     Times(CHANNEL_G, Row(SampleRow(0, 1)), PREV_G), Times(CHANNEL_B, Row(SampleRow(0, 2)), PREV_B),
     Times(PREV_A, Row(SampleRow(0, 3)), PREV_A)},
    {PREV_R, PREV_G, PREV_B},
};
// The first stage's green and blue times konst values (its red's of 255 and its alpha the channel's as
// they are), then the second's as above.
constexpr FusedList TINTED_COLOUR_MODULATED = {
    6,
    {Times(CHANNEL_G, AnyConstant(), PREV_G), Times(CHANNEL_B, AnyConstant(), PREV_B),
     Times(CHANNEL_R, Row(SampleRow(0, 0)), PREV_R), Times(PREV_G, Row(SampleRow(0, 1)), PREV_G),
     Times(PREV_B, Row(SampleRow(0, 2)), PREV_B), Times(CHANNEL_A, Row(SampleRow(0, 3)), PREV_A)},
    {PREV_R, PREV_G, PREV_B},
};

// A second stage's sample 1 added to each component of a modulated texture, d + b with a constant c that
// leaves b (LERP_B), clamped.
constexpr FusedOp PlusSecond(int c)
{
    return Arithmetic(AnyConstant(), Row(PREV_R + c), AnyConstant(), Row(SampleRow(1, c)), PREV_R + c, LERP_B,
                      CLAMPED_ADD);
}
constexpr FusedList MODULATED_PLUS_SECOND = {
    8,
    {Modulated<false>(0), Modulated<false>(1), Modulated<false>(2), Modulated<false>(3), PlusSecond(0),
     PlusSecond(1), PlusSecond(2), PlusSecond(3)},
    {PREV_R, PREV_G, PREV_B},
};

// The engine's shadow stages over a colour tinted by konst: PREV the rasterised colour times konst, REG0 a
// texel of sample 0 (its components red, alpha, blue: no op), then 255 where its GR16 is greater than a
// texel's of sample 1 (alpha, green, blue), the shadow's konst weighed by it over 255, and PREV times REG0,
// unclamped.
constexpr int REG0 = PACKED_REGISTERS + 4;
constexpr int SHADOW_RAMP[3] = {SampleRow(0, 0), SampleRow(0, 3), SampleRow(0, 2)};
constexpr int SHADOW_DEPTH[3] = {SampleRow(1, 3), SampleRow(1, 1), SampleRow(1, 2)};
constexpr FusedOp ShadowCompare(int c)
{
    return Compare(Row(SHADOW_RAMP[c]), Row(SHADOW_DEPTH[c]), AnyConstant(), Constant(0), REG0 + c, LERP_B,
                   UNCLAMPED_ADD, GX_TEV_COMP_GR16_GT, SHADOW_RAMP, SHADOW_DEPTH);
}
constexpr FusedOp ShadowWeighed(int c)
{
    return Arithmetic(AnyConstant(), AnyConstant(), Row(REG0 + c), Constant(0), REG0 + c, LERP_ANY,
                      UNCLAMPED_ADD);
}
constexpr FusedOp Shadowed(int c)
{
    return Arithmetic(Constant(0), Row(REG0 + c), Row(PREV_R + c), Constant(0), PREV_R + c, LERP_WITHOUT_A,
                      UNCLAMPED_ADD);
}
constexpr FusedList TINTED_SHADOWED = {
    12,
    {Times(CHANNEL_R, AnyConstant(), PREV_R), Times(CHANNEL_G, AnyConstant(), PREV_G),
     Times(CHANNEL_B, AnyConstant(), PREV_B), ShadowCompare(0), ShadowCompare(1), ShadowCompare(2),
     ShadowWeighed(0), ShadowWeighed(1), ShadowWeighed(2), Shadowed(0), Shadowed(1), Shadowed(2)},
    {PREV_R, PREV_G, PREV_B},
};

constexpr const FusedList* FUSED_LISTS[] = {
    &FILM_CONVERSION,         &MODULATED<true>,       &MODULATED<false>, &TINTED_ALPHA_MODULATED,
    &TINTED_COLOUR_MODULATED, &MODULATED_PLUS_SECOND, &TINTED_SHADOWED};

bool SameOp(const TevLaneOp& a, const TevLaneOp& b)
{
    return a.m_subtract == b.m_subtract && a.m_divide == b.m_divide && a.m_bias == b.m_bias &&
           a.m_shift == b.m_shift && a.m_low == b.m_low && a.m_high == b.m_high;
}

bool Matches(const PackedStages& packed, const FusedList& list)
{
    if (packed.m_opCount != list.m_count)
        return false;
    for (int i = 0; i < list.m_count; ++i)
    {
        const PackedOp& op = packed.m_ops[i];
        const FusedOp& fused = list.m_ops[i];
        if (op.m_compare != fused.m_compare || op.m_output != fused.m_output || op.m_copy != fused.m_copy ||
            op.m_lerp != fused.m_lerp || !SameOp(op.m_op, fused.m_op))
            return false;
        for (int i = 0; i < 2 * 3 && op.m_compare; ++i)
            if (op.m_compareRows[i / 3][i % 3] != fused.m_compareRows[i / 3][i % 3])
                return false;
        for (int input = 0; input < 4; ++input)
        {
            const int row = op.m_inputs[input];
            const FusedInput& want = fused.m_inputs[input];
            const bool same =
                want.m_row >= 0
                    ? row == want.m_row
                    : row >= PACKED_CONSTANTS && (want.m_row == ANY_CONSTANT ||
                                                  packed.m_constants[row - PACKED_CONSTANTS] == want.m_value);
            if (!same)
                return false;
        }
    }
    return true;
}

// Op `op` of the state (OP) over the rows `table`, its inputs of any constant row read from the shader's
// table `held`.
template <class L, FusedOp OP>
[[gnu::always_inline]] inline void RunFusedOp(typename L::Int* table, const typename L::Int* held,
                                              const PackedOp& op)
{
    auto input = [&](int i)
    {
        if (OP.m_inputs[i].m_row == ANY_CONSTANT)
            return held[op.m_inputs[i]];
        return OP.m_inputs[i].m_row < 0 ? L::Set16(OP.m_inputs[i].m_value) : table[OP.m_inputs[i].m_row];
    };
    if constexpr (OP.m_copy)
        table[OP.m_output] = table[OP.m_inputs[3].m_row];
    else if constexpr (OP.m_compare != 0)
    {
        static_assert(OP.m_compare < GX_TEV_COMP_RGB8_GT, "a list's compares are of components' rows");
        typename L::Int a[3], b[3];
        for (int i = 0; i < CompareComponents(OP.m_compare); ++i)
            a[i] = table[OP.m_compareRows[0][i]], b[i] = table[OP.m_compareRows[1][i]];
        table[OP.m_output] = CompareLanes<L>(OP.m_compare, a, b, input(2), input(3), OP.m_op);
    }
    else
        table[OP.m_output] = TevArithmetic<L>(input(0), input(1), input(2), input(3), OP.m_op, OP.m_lerp);
}

// Ops I and on of a list, the state's `ops`.
template <class L, const FusedList& LIST, int I = 0>
[[gnu::always_inline]] inline void RunFusedOps(typename L::Int* table, const typename L::Int* held,
                                               const PackedOp* ops)
{
    if constexpr (I < LIST.m_count)
    {
        RunFusedOp<L, LIST.m_ops[I]>(table, held, ops[I]);
        RunFusedOps<L, LIST, I + 1>(table, held, ops);
    }
}

template <class L, const FusedList& LIST> void RunFusedList(typename L::Int* table, const PackedOp* ops)
{
    RunFusedOps<L, LIST>(table, table, ops);
}

template <class L, size_t... LISTS> FusedOpsRun<L> FusedRunOf(int list, std::index_sequence<LISTS...>)
{
    static const FusedOpsRun<L> runs[] = {&RunFusedList<L, *FUSED_LISTS[LISTS]>...};
    return runs[list];
}

constexpr bool IsSampleRow(int row)
{
    return row >= PACKED_SAMPLES && row < PACKED_SAMPLES + 4 * PACKED_MAX_SAMPLES;
}

// The rows an op reads: a copy its d input alone.
constexpr bool ReadsInput(const FusedOp& op, int input)
{
    return op.m_inputs[input].m_row >= 0 && (!op.m_copy || input == 3);
}

// The samples whose rows a list's ops read, a bit each.
constexpr unsigned SamplesRead(const FusedList& list)
{
    unsigned samples = 0;
    for (int i = 0; i < list.m_count; ++i)
        for (int input = 0; input < 4; ++input)
            if (ReadsInput(list.m_ops[i], input) && IsSampleRow(list.m_ops[i].m_inputs[input].m_row))
                samples |= 1u << (list.m_ops[i].m_inputs[input].m_row - PACKED_SAMPLES) / 4;
    return samples;
}

constexpr bool WrittenBefore(const FusedList& list, int op, int row)
{
    for (int i = 0; i < op; ++i)
        if (list.m_ops[i].m_output == row)
            return true;
    return false;
}

// Input I % 4 of op I / 4 and on, copied from the shader's table where it is neither a sample's row nor
// written by an earlier op (the rows that hold the same at every group: constants and registers).
template <class L, const FusedList& LIST, int I = 0>
[[gnu::always_inline]] inline void LoadHeldRows(typename L::Int* rows, const typename L::Int* table)
{
    if constexpr (I < 4 * LIST.m_count)
    {
        constexpr FusedOp OP = LIST.m_ops[I / 4];
        constexpr int ROW = OP.m_inputs[I % 4].m_row;
        if constexpr (ReadsInput(OP, I % 4) && !IsSampleRow(ROW) && !WrittenBefore(LIST, I / 4, ROW))
            rows[ROW] = table[ROW];
        LoadHeldRows<L, LIST, I + 1>(rows, table);
    }
}

// Samples K and on that the list reads, as a group's kept reads say (the I8 texels in each of the sample's
// four rows).
template <class L, const FusedList& LIST, int K = 0>
[[gnu::always_inline]] inline void ReadKeptSamples(typename L::Int* rows, const FusedRowJob<L>& job,
                                                   const uint32_t* reads)
{
    if constexpr (K < PACKED_MAX_SAMPLES)
    {
        if constexpr ((SamplesRead(LIST) >> K & 1) != 0)
        {
            const typename L::Int value = PackedPlan::Texels<L>(job.m_levels[K], reads[job.m_readOf[K]]);
            rows[SampleRow(K, 0)] = rows[SampleRow(K, 1)] = rows[SampleRow(K, 2)] = rows[SampleRow(K, 3)] = value;
        }
        ReadKeptSamples<L, LIST, K + 1>(rows, job, reads);
    }
}

// Whether the rows a list's compare ops compare are rows of the samples its inputs read (which its planned
// row reads, LoadHeldRows not).
constexpr bool ComparesReadSamples(const FusedList& list)
{
    for (int i = 0; i < list.m_count; ++i)
        for (int k = 0; k < 2 * CompareComponents(list.m_ops[i].m_compare) && list.m_ops[i].m_compare; ++k)
        {
            const int row = list.m_ops[i].m_compareRows[k % 2][k / 2];
            if (!IsSampleRow(row) || !(SamplesRead(list) >> (row - PACKED_SAMPLES) / 4 & 1))
                return false;
        }
    return true;
}

// The rows live in a local table read and written only at indices known here, so they stay in registers.
template <class L, const FusedList& LIST>
void RunFusedRow(const FusedRowJob<L>& job, const uint32_t* reads, int x0, int x1, uint32_t* colorRow)
{
    static_assert(ComparesReadSamples(LIST));
    typedef typename L::Int Int;
    constexpr int GROUP = L::COUNT, HALF = L::COUNT / 2;
    Int rows[PACKED_ROWS];
    LoadHeldRows<L, LIST>(rows, job.m_table);
    const Int zero = L::Zero(), byte = L::Set16(255);
    auto result = [&](int c) { return L::Min16(L::Max16(rows[LIST.m_results[c]], zero), byte); };
    for (int x = x0; x < x1; x += GROUP, reads += job.m_readsAGroup)
    {
        const int count = x1 - x < GROUP ? x1 - x : GROUP;
        ReadKeptSamples<L, LIST>(rows, job, reads);
        RunFusedOps<L, LIST>(rows, job.m_table, job.m_ops);
        Int low, high;
        PackRgb<L>(result(0), result(1), result(2), &low, &high);
        L::StoreFirst(colorRow + x, count, low);
        L::StoreFirst(colorRow + x + HALF, count - HALF, high);
    }
}

template <size_t... LISTS> unsigned SamplesReadOf(int list, std::index_sequence<LISTS...>)
{
    static constexpr unsigned samples[] = {SamplesRead(*FUSED_LISTS[LISTS])...};
    return samples[list];
}

template <class L, size_t... LISTS> FusedRowRun<L> FusedRowRunOf(int list, std::index_sequence<LISTS...>)
{
    static const FusedRowRun<L> runs[] = {&RunFusedRow<L, *FUSED_LISTS[LISTS]>...};
    return runs[list];
}
} // namespace

int FusedOpsOf(const PackedStages& packed)
{
    for (int list = 0; list < int(std::size(FUSED_LISTS)); ++list)
        if (Matches(packed, *FUSED_LISTS[list]))
            return list;
    return -1;
}

template <class L> FusedOpsRun<L> FusedRun(int list)
{
    return FusedRunOf<L>(list, std::make_index_sequence<std::size(FUSED_LISTS)>());
}

template <class L> FusedRowRun<L> FusedRowOf(int list, const PackedStages& packed, const FusedRowJob<L>& job)
{
    const FusedList& fused = *FUSED_LISTS[list];
    for (int c = 0; c < 3; ++c)
        if (packed.m_results[c] != fused.m_results[c])
            return nullptr;
    const unsigned samples = SamplesReadOf(list, std::make_index_sequence<std::size(FUSED_LISTS)>());
    for (int k = 0; k < PACKED_MAX_SAMPLES; ++k)
        if ((samples >> k & 1) != 0 && (job.m_readOf[k] < 0 || !job.m_levels[k]))
            return nullptr;
    return FusedRowRunOf<L>(list, std::make_index_sequence<std::size(FUSED_LISTS)>());
}

template FusedOpsRun<Lanes8> FusedRun<Lanes8>(int list);
template FusedRowRun<Lanes8> FusedRowOf<Lanes8>(int list, const PackedStages& packed, const FusedRowJob<Lanes8>& job);
#if defined(__AVX2__)
template FusedOpsRun<Lanes16> FusedRun<Lanes16>(int list);
template FusedRowRun<Lanes16> FusedRowOf<Lanes16>(int list, const PackedStages& packed,
                                                  const FusedRowJob<Lanes16>& job);
#endif
#endif
} // namespace gx
