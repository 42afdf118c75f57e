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

// A compare op's d + (a OP b ? c : 0) in lanes, clamped: RGB8 and A8 compare the component's own a and b,
// R8 a's and b's red, GR16 green * 256 + red (its top bit flipped for the signed compare), BGR24 blue and
// then GR16.
template <class L> void CompareOp(typename L::Int* table, const PackedOp& op)
{
    typedef typename L::Int Int;
    const Int byte = L::Set16(255);
    auto bytesOf = [&](int row) { return L::And(table[row], byte); };
    auto greater = [](Int a, Int b) { return L::Xor(L::Equal16(L::Max16(a, b), b), L::Set16(-1)); };
    const bool equal = (op.m_compare & 1) != 0;
    Int pass;
    if (op.m_compare >= GX_TEV_COMP_RGB8_GT)
    {
        const Int a = bytesOf(op.m_inputs[0]), b = bytesOf(op.m_inputs[1]);
        pass = equal ? L::Equal16(a, b) : greater(a, b);
    }
    else
    {
        const uint8_t(&a)[3] = op.m_compareRows[0];
        const uint8_t(&b)[3] = op.m_compareRows[1];
        Int lowA = bytesOf(a[0]), lowB = bytesOf(b[0]);
        if (op.m_compare >= GX_TEV_COMP_GR16_GT)
        {
            const Int flip = L::Set16(-32768);
            lowA = L::Xor(L::Or(L::ShiftLeft16(bytesOf(a[1]), 8), lowA), flip);
            lowB = L::Xor(L::Or(L::ShiftLeft16(bytesOf(b[1]), 8), lowB), flip);
        }
        pass = equal ? L::Equal16(lowA, lowB) : greater(lowA, lowB);
        if (op.m_compare >= GX_TEV_COMP_BGR24_GT)
        {
            const Int highA = bytesOf(a[2]), highB = bytesOf(b[2]);
            const Int highEqual = L::Equal16(highA, highB);
            pass = equal ? L::And(highEqual, pass) : L::Or(greater(highA, highB), L::And(highEqual, pass));
        }
    }
    const Int value = L::Add16(table[op.m_inputs[3]], L::And(pass, bytesOf(op.m_inputs[2])));
    table[op.m_output] = L::Min16(L::Max16(value, L::Set16(op.m_op.m_low)), L::Set16(op.m_op.m_high));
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
            const int components =
                op.m_compare >= GX_TEV_COMP_BGR24_GT ? 3 : (op.m_compare >= GX_TEV_COMP_GR16_GT ? 2 : 1);
            for (int i = 0; i < components; ++i)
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
