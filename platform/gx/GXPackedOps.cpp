// The packed pipeline's component ops: each form's run over a group's table rows, and what an op's result
// depends on where some rows differ from pixel to pixel.
#include "gx/GXPixel.h"

#include <utility>

namespace gx
{
#if defined(__SSE2__)

namespace
{
// Component ops with their form a constant: FORM is the clamp << 6, the lerp's kind << 4, subtract << 3, a
// bias << 2 and the scale (0 none, 1 and 2 the shift left, 3 halved).
template <class L, int FORM> void RunOp(typename L::Int* table, const PackedOp* ops, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const PackedOp& op = ops[i];
        TevLaneOp form = op.m_op;
        form.m_subtract = (FORM >> 3) & 1;
        form.m_bias = (FORM >> 2) & 1 ? op.m_op.m_bias : 0;
        form.m_shift = (FORM & 3) == 3 ? 0 : FORM & 3;
        form.m_divide = (FORM & 3) == 3;
        form.m_low = LaneClampLow((FORM >> 6) & 1);
        form.m_high = LaneClampHigh((FORM >> 6) & 1);
        const uint8_t* in = op.m_inputs;
        table[op.m_output] = TevArithmetic<L>(table[in[0]], table[in[1]], table[in[2]], table[in[3]], form,
                                              static_cast<TevLerpKind>((FORM >> 4) & 3));
    }
}

template <class L> void CopyOp(typename L::Int* table, const PackedOp* ops, int count)
{
    for (int i = 0; i < count; ++i)
        table[ops[i].m_output] = table[ops[i].m_inputs[3]];
}

// A compare op over the table rows: the rows it compares (RGB8 and A8 its a and b, the others
// m_compareRows, as many as the compare reads), then CompareLanes.
template <class L> void CompareOp(typename L::Int* table, const PackedOp& op)
{
    typename L::Int a[3], b[3];
    if (op.m_compare >= GX_TEV_COMP_RGB8_GT)
        a[0] = table[op.m_inputs[0]], b[0] = table[op.m_inputs[1]];
    else
        for (int i = 0; i < CompareComponents(op.m_compare); ++i)
            a[i] = table[op.m_compareRows[0][i]], b[i] = table[op.m_compareRows[1][i]];
    table[op.m_output] =
        CompareLanes<L>(op.m_compare, a, b, table[op.m_inputs[2]], table[op.m_inputs[3]], op.m_op);
}

template <class L> void CompareOps(typename L::Int* table, const PackedOp* ops, int count)
{
    for (int i = 0; i < count; ++i)
        CompareOp<L>(table, ops[i]);
}

template <class L, size_t... FORMS>
void (*OpRunOfForm(int form, std::index_sequence<FORMS...>))(typename L::Int*, const PackedOp*, int)
{
    static void (*const runs[])(typename L::Int*, const PackedOp*, int) = {&RunOp<L, FORMS>...};
    return runs[form];
}

} // namespace

template <class L> PackedOpRun<L> PickOpRun(const PackedOp& op)
{
    if (op.m_copy)
        return &CopyOp<L>;
    if (op.m_compare)
        return &CompareOps<L>;
    const TevLaneOp& lane = op.m_op;
    const int scale = lane.m_divide ? 3 : lane.m_shift;
    const bool clamped = lane.m_high == LaneClampHigh(true);
    const int form =
        int(clamped) << 6 | op.m_lerp << 4 | int(lane.m_subtract) << 3 | int(lane.m_bias != 0) << 2 | scale;
    return OpRunOfForm<L>(form, std::make_index_sequence<128>());
}

bool OpVaries(const PackedOp& op, const bool* varies, const int* inputs)
{
    const uint8_t* in = op.m_inputs;
    if (op.m_copy)
        return varies[in[3]];
    if (op.m_compare)
    {
        // Every row CompareOp compares, then c and d.
        bool compared = false;
        if (op.m_compare >= GX_TEV_COMP_RGB8_GT)
            compared = varies[in[0]] || varies[in[1]];
        else
        {
            for (int i = 0; i < CompareComponents(op.m_compare); ++i)
                compared = compared || varies[op.m_compareRows[0][i]] || varies[op.m_compareRows[1][i]];
        }
        return compared || varies[in[2]] || varies[in[3]];
    }
    if (varies[in[3]])
        return true;
    if (op.m_lerp == LERP_A)
        return varies[in[0]];
    if (op.m_lerp == LERP_B)
        return varies[in[1]];
    // The lerp's terms (TevArithmetic): b * c, and with LERP_ANY a * (256 - c), of the inputs' low bytes,
    // c taken as c + c / 128 (255 as 256).
    const bool a = !varies[in[0]], b = !varies[in[1]], c = !varies[in[2]];
    auto byteIs = [&](int input, int byte) { return !varies[in[input]] && (inputs[input] & 255) == byte; };
    const bool bTerm = (b && c) || byteIs(1, 0) || byteIs(2, 0);
    if (op.m_lerp == LERP_WITHOUT_A)
        return !bTerm;
    const bool aTerm = (a && c) || byteIs(0, 0) || byteIs(2, 255);
    // Of equal bytes a and b the terms add up to a * 256, whatever c is.
    const bool equalBytes = a && b && (inputs[0] & 255) == (inputs[1] & 255);
    return !((aTerm && bTerm) || equalBytes);
}

template PackedOpRun<Lanes8> PickOpRun<Lanes8>(const PackedOp& op);
#if defined(__AVX2__)
template PackedOpRun<Lanes16> PickOpRun<Lanes16>(const PackedOp& op);
#endif

#endif

} // namespace gx
