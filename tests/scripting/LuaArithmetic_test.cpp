// Arithmetic and comparison of value userdata from Lua, and the operators on script values they use.
#include "LuaFixture.h"
#include "scripting/LuaArithmetic.h"

namespace
{
using LuaArithmeticTest = LuaFixture;

// One Lua expression and the exact text it must give; the ToString commands flatten a value to
// text, so one string comparison covers all its components.
struct TEXTCASE
{
    const char* expression;
    const char* text;
};

TEST_F(LuaArithmeticTest, ValueOperatorsFollowTheirTables)
{
    // Colour channels are clamped to 0..255: 200 + 100 gives 255, and 10 - 20 gives 0. Division
    // drops the fraction, so 51 / 2 is 25. Dividing a colour by 0 gives 255 for a channel above 0
    // and 0 for a channel of 0, while a vector divided by 0 becomes all zeros, or all ones for a
    // V4.
    const TEXTCASE cases[] = {
        {"RgbToString(CreateRgb(200, 10, 0) + CreateRgb(100, 20, 0))", "255,30,0"},
        {"RgbToString(CreateRgb(200, 10, 0) - CreateRgb(100, 20, 0))", "100,0,0"},
        {"RgbToString(CreateRgb(100, 50, 0) * 3)", "255,150,0"},
        {"RgbToString(CreateRgb(100, 50, 0) * -1)", "0,0,0"},
        {"RgbToString(CreateRgb(100, 50, 0) / 0)", "255,255,0"},
        {"RgbToString(CreateRgb(100, 51, 0) / 2)", "50,25,0"},
        {"V3ToString(CreateV3(1, 2, 3) / 0)", "0,0,0"},
        {"V4ToString(CreateV4(1, 2, 3, 4) / 0)", "1,1,1,1"},
        {"V2ToString(CreateV2(4, 6) / 0)", "0,0"},
        {"V3ToString(CreateV3(1, 2, 3) * 2)", "2,4,6"},
        {"V3ToString(CreateV3(1, 2, 3) * CreateV3(2, 3, 4))", "2,6,12"},
        {"V2ToString(CreateV2(1, 2) + CreateV2(10, 20))", "11,22"},
        {"V4ToString(CreateV4(1, 2, 3, 4) - CreateV4(1, 1, 1, 1))", "0,1,2,3"},
        {"V3ToString(CreateV3(8, 6, 4) / CreateV3(2, 2, 2))", "4,3,2"},
    };
    for (const TEXTCASE& c : cases)
        EXPECT_EQ(EvalText(c.expression), c.text) << c.expression;
}

TEST_F(LuaArithmeticTest, VectorsDividedByANumberAreDividedComponentByComponent)
{
    // Components whose quotient by 3 differs from their product with the reciprocal of 3.
    struct QUOTIENT
    {
        const char* expression;
        float expected;
    };
    const QUOTIENT cases[] = {
        {"(CreateV4(5, 7, 10, 14) / 3).x", 5.0f / 3.0f},  {"(CreateV4(5, 7, 10, 14) / 3).y", 7.0f / 3.0f},
        {"(CreateV4(5, 7, 10, 14) / 3).z", 10.0f / 3.0f}, {"(CreateV4(5, 7, 10, 14) / 3).w", 14.0f / 3.0f},
        {"(CreateV3(5, 7, 10) / 3).y", 7.0f / 3.0f},      {"(CreateV2(5, 7) / 3).y", 7.0f / 3.0f},
    };
    // The comparison is exact on purpose: EXPECT_FLOAT_EQ tolerates a few units in the last place
    // and would also accept a product with the rounded reciprocal.
    for (const QUOTIENT& c : cases)
        EXPECT_EQ(Eval(c.expression).GetFloat(0), c.expected) << c.expression;
}

TEST_F(LuaArithmeticTest, UnsupportedCombinationsGiveNilAndTheirMessage)
{
    // The operand order matters: a vector times a number works, a number times a vector does not.
    // The comparison with nil is made in Lua, so a true result also shows that the script went on
    // after the refused operation.
    EXPECT_TRUE(Eval("2 * CreateV3(1, 2, 3) == nil").GetBool(false));
    EXPECT_TRUE(Logged("Trying to multiply two uncompatible types"));
    EXPECT_TRUE(Eval("CreateRgb(1, 2, 3) * CreateRgb(1, 2, 3) == nil").GetBool(false));
    EXPECT_TRUE(Eval("CreateV3(1, 2, 3) + CreateV2(1, 2) == nil").GetBool(false));
    EXPECT_TRUE(Logged("Trying to add two uncompatible types"));
    EXPECT_TRUE(Eval("CreateV3(1, 2, 3) - 1 == nil").GetBool(false));
    EXPECT_TRUE(Logged("Trying to substract two uncompatible types"));
    EXPECT_TRUE(Eval("1 / CreateV3(1, 2, 3) == nil").GetBool(false));
    EXPECT_TRUE(Logged("Trying to divide two uncompatible types"));
    EXPECT_TRUE(Eval("CreateV3(1, 2, 3) % 2 == nil").GetBool(false));
    EXPECT_TRUE(Eval("CreateV3(1, 2, 3) ^ 2 == nil").GetBool(false));
}

TEST_F(LuaArithmeticTest, ComparisonsOfValuesAndText)
{
    EXPECT_TRUE(Eval("luaprobe.___id == me.___id", m_probe->GetSafeId()).GetBool(false));
    EXPECT_FALSE(Eval("luaprobe.___id == luaprobe.kid.___id").GetBool(true));
    EXPECT_TRUE(Eval("CreateV3(1, 2, 3) == CreateV3(1, 2, 3)").GetBool(false));
    // Vector equality has no tolerance as wide as 0.0001.
    EXPECT_FALSE(Eval("CreateV3(1, 2, 3) == CreateV3(1, 2, 3.0001)").GetBool(true));
    // Text compares without regard to case, so 'abc' equals 'ABC' and neither is less.
    // ___LeSresult gives false for such a pair, although it gives true for two equal numbers.
    EXPECT_TRUE(Eval("___EqSresult('abc', 'ABC')").GetBool(false));
    EXPECT_FALSE(Eval("___LtSresult('abc', 'ABC') or ___LtSresult('ABC', 'abc')").GetBool(true));
    EXPECT_FALSE(Eval("___LeSresult('abc', 'ABC')").GetBool(true));
    // Case-sensitive order would put 'a' (97) after 'A' (65) and make this false.
    EXPECT_TRUE(Eval("___LtSresult('abc', 'ABD')").GetBool(false));
    EXPECT_TRUE(Eval("___LeSresult(1, 1) and ___LtSresult(1, 2) and not ___LtSresult(2, 1)").GetBool(false));
}

TEST(SresultOperatorsTest, IntegerRemainderAndPower)
{
    SRESULT seven;
    // The variable holds -7, so the remainder by 3 is -1, with the dividend's sign as in C++;
    // Lua's own % would give 2.
    seven.SetData(SRESULT::INT, seven.m_int, -7);
    SRESULT three;
    three.SetData(SRESULT::INT, three.m_int, 3);
    SRESULT zero;
    zero.SetData(SRESULT::INT, zero.m_int, 0);
    SRESULT remainder = seven % three;
    EXPECT_EQ(remainder.GetType(), SRESULT::INT);
    EXPECT_EQ(remainder.GetInt(0), -1);
    // A zero divisor gives the unset value instead of reaching the integer division, which is
    // undefined in C++.
    EXPECT_EQ((seven % zero).GetType(), SRESULT::NOTSET);
    SRESULT two;
    // SetValue with a float makes FLOAT values: ^ raises to a power (2 to the 10th is 1024), % has
    // no float form, and + mixes FLOAT with INT, 2 + -7 = -5.
    two.SetValue(2.0f);
    SRESULT ten;
    ten.SetValue(10.0f);
    EXPECT_EQ((two ^ ten).GetFloat(0), 1024.0f);
    EXPECT_EQ((two % ten).GetType(), SRESULT::NOTSET);
    EXPECT_EQ((two + seven).GetFloat(0), -5.0f);
}
} // namespace
