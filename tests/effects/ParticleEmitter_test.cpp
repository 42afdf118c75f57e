// Particle emitter masters: the key strings with their gap filling, the key rows read past their end, the
// flip-book values and point texture offset codes, and the birth draws for a fixed seed.
#include "ParticlesFixture.h"

#include <cmath>

namespace
{
// Writes emitter attributes as text with Set and reads back what the master made of them. Row
// counts and flip-book values are read straight after Set, while the compiled keys appear only
// after a Frame has run, so the key tests step once before GetKey. The birth test goes on to an
// active copy and compares its particle with numbers drawn from the same seed. Set-up and the
// helpers come from the shared fixture.
class ParticleEmitterTest : public ParticlesTest
{
};

// Channel values and flags of the compiled keys after the kind's step.
TEST_F(ParticleEmitterTest, KeyStringsCompileAndTheGapsFillFromTheirNeighbours)
{
    PARTICLEEMITTERMASTER* master = NewEmitter("keys");
    // KeyFrames may be set before the strings of its keys, because nothing is compiled until the
    // Frame below.
    Set(master, "KeyFrames", "5");
    for (int i = 0; i < 5; ++i)
        Set(master, "KeyTime", std::to_string(0.5 * i).c_str(), i);
    Set(master, "KeyOpacity", "1", 0);
    // The percent sign makes the value a factor of the birth opacity. Three equal steps lead from
    // key 0 to key 3, so each takes (0.4 - 1) / 3 = -0.2 and the gaps become 0.8 and 0.6.
    Set(master, "KeyOpacity", "%0.4", 3);
    // Text that is no number counts as an empty key: its value is 0 and it has no opacity flag. No
    // later key follows it, so the gap is not filled.
    Set(master, "KeyOpacity", "junk", 4);
    // With no key before it, the run counts key 0 as its first step away from 1.0. For x that
    // gives 1 + 2/3, 1 + 4/3 and 3.
    Set(master, "KeyScale", "3,5", 2);
    Set(master, "KeyColor", "r%(0.5,0.25,1)", 1);
    Set(master, "KeyColor", "0.2,0.4,0.6", 4);
    Frame(0.0f);

    // Opacity: keys 1 and 2 step from 1 to 0.4 with the birth-factor mode of key 3; key 4 stays empty.
    const float opacity[5] = {1.0f, 0.8f, 0.6f, 0.4f, 0.0f};
    const uint32_t opacityFlags[5] = {KEYFLAG_OPACITY, KEYFLAG_OPACITYBIRTH, KEYFLAG_OPACITYBIRTH,
                                      KEYFLAG_OPACITYBIRTH, 0};
    // Scale: the run before key 2 starts from 1.0; keys 3 and 4 have none.
    const float scaleX[3] = {1.0f + 2.0f / 3.0f, 1.0f + 4.0f / 3.0f, 3.0f};
    const float scaleY[3] = {1.0f + 4.0f / 3.0f, 1.0f + 8.0f / 3.0f, 5.0f};
    for (int i = 0; i < 5; ++i)
    {
        const PARTICLE3KEYFFRAME& key = master->GetKey(i);
        EXPECT_FLOAT_EQ(key.m_time, 0.5f * i) << i;
        EXPECT_NEAR(key.m_opacity, opacity[i], 1e-6f) << i;
        // All channels share m_flags, so each check masks out its own channel's bits first.
        EXPECT_EQ(key.m_flags & KEYFLAGS_OPACITY, opacityFlags[i]) << i;
        if (i < 3)
        {
            EXPECT_NEAR(key.m_scale[0], scaleX[i], 1e-5f) << i;
            EXPECT_NEAR(key.m_scale[1], scaleY[i], 1e-5f) << i;
            EXPECT_EQ(key.m_flags & KEYFLAGS_SCALE, static_cast<uint32_t>(KEYFLAG_SCALE)) << i;
        }
        else
            EXPECT_EQ(key.m_flags & KEYFLAGS_SCALE, 0u) << i;
    }
    // Colour: the run before key 1 holds key 1's factors; keys 2 and 3 step to key 4's absolute value with
    // its mode.
    EXPECT_EQ(master->GetKey(0).m_flags & KEYFLAGS_COLOR, static_cast<uint32_t>(KEYFLAG_COLORPREVIOUS));
    // A leading gap behind a factor of the previous colour copies that factor, whereas the scale's
    // leading gap was ramped from 1.0.
    EXPECT_FLOAT_EQ(master->GetKey(0).m_color[1], 0.25f);
    EXPECT_EQ(master->GetKey(1).m_flags & KEYFLAGS_COLOR, static_cast<uint32_t>(KEYFLAG_COLORPREVIOUS));
    EXPECT_EQ(master->GetKey(2).m_flags & KEYFLAGS_COLOR, static_cast<uint32_t>(KEYFLAG_COLOR));
    // Keys 1 and 4 are three steps apart: red goes 0.5, 0.4, 0.3, 0.2, and blue at key 3 is 1 -
    // 0.4 x 2/3, about 0.733. The ramp starts from key 1's raw numbers although they are factors
    // and key 4's are absolute.
    EXPECT_NEAR(master->GetKey(2).m_color[0], 0.5f + (0.2f - 0.5f) / 3.0f, 1e-6f);
    EXPECT_NEAR(master->GetKey(3).m_color[2], 1.0f + (0.6f - 1.0f) * 2.0f / 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(master->GetKey(4).m_color[1], 0.4f);
}

TEST_F(ParticleEmitterTest, KeyRowsGrowInStepsOfFourAndReadDefaultsPastTheirEnd)
{
    PARTICLEEMITTERMASTER* master = NewEmitter("rows");
    EXPECT_EQ(master->GetKeyRowCount(), 0u);
    Set(master, "KeyTime", "2.5", 1);
    // Writing row 1 makes four rows, row 5 makes eight, and row 9 would need twelve but stops at
    // ten.
    EXPECT_EQ(master->GetKeyRowCount(), 4u);
    EXPECT_FLOAT_EQ(master->GetKeyTime(7), 0.0f) << "past the four rows";
    // An empty string may hand out a null pointer, which EXPECT_STREQ tells apart from "", so both
    // are brought to "" first.
    EXPECT_STREQ(master->GetKeyColor(7).S() ? master->GetKeyColor(7).S() : "", "");
    Set(master, "KeyOpacity", "0.5", 5);
    EXPECT_EQ(master->GetKeyRowCount(), 8u);
    EXPECT_FLOAT_EQ(master->GetKeyTime(1), 2.5f) << "rows are kept when the array grows";
    Set(master, "KeyScale", "1,1", 9);
    EXPECT_EQ(master->GetKeyRowCount(), 10u) << "at most ten";
    // The key count is cut to the ten rows there can be, so an index below GetKeyFrames stays
    // within the row limit.
    Set(master, "KeyFrames", "12");
    EXPECT_EQ(master->GetKeyFrames(), 10);
}

TEST_F(ParticleEmitterTest, NewKeyValuesWaitForKeyFramesToBeSetAgain)
{
    PARTICLEEMITTERMASTER* master = NewEmitter("late");
    Set(master, "KeyFrames", "3");
    Set(master, "KeyColor", "1,0,0", 2);
    // A step of zero length is enough to compile the keys.
    Frame(0.0f);
    Set(master, "KeyColor", "0,1,0", 2);
    Frame(0.0f);
    EXPECT_FLOAT_EQ(master->GetKey(2).m_color[0], 1.0f) << "the running keys stay";
    // Writing the same number again still asks for a new compile: it is the act of setting that
    // counts, not a change of value.
    Set(master, "KeyFrames", "3");
    Frame(0.0f);
    EXPECT_FLOAT_EQ(master->GetKey(2).m_color[1], 1.0f);
}

TEST_F(ParticleEmitterTest, FlipbookCellCountsGiveThePointTextureOffsetCodes)
{
    struct CASE
    {
        const char* x;
        const char* y;
        int code;
        const char* message;
    };
    const CASE cases[] = {{"1", "1", 5, nullptr},
                          {"2", "2", 4, nullptr},
                          {"4", "4", 3, nullptr},
                          {"8", "8", 2, nullptr},
                          {"2", "4", 5, "flipbooks MUST be square"},
                          {"3", "3", 5, "Flipbook Frames number is invalid"}};
    PARTICLEEMITTERMASTER* master = NewEmitter("cells");
    // The returned copy is not needed; the call is made because creating a copy loads the master,
    // whose code is read below.
    ActiveCopy("cells");
    ASSERT_TRUE(master->IsLoaded()) << "the first copy loads the master";
    // Nine cells keep the code the step before left (3 x 4, not square).
    for (const CASE& c : cases)
    {
        // The two sides are set one after the other, so the master passes through a mixed shape
        // between them. Going from 1 x 1 to 2 x 2 it is 2 x 1 for a moment, and the code is
        // therefore compared only after FlipbookY.
        Set(master, "FlipbookX", c.x);
        Set(master, "FlipbookY", c.y);
        EXPECT_EQ(master->GetPointTexOffset(), c.code) << c.x << "x" << c.y;
        if (c.message)
        {
            EXPECT_TRUE(LoggedPart(c.message)) << c.message;
        }
    }
    Set(master, "FlipbookX", "4");
    Set(master, "FlipbookY", "2");
    Set(master, "FlipbookFrame", "6");
    Set(master, "FlipbookFPS", "4");
    EXPECT_FLOAT_EQ(master->GetCellWidth(), 0.25f);
    EXPECT_FLOAT_EQ(master->GetCellHeight(), 0.5f);
    // Six frames at 4 a second last 6 / 4 = 1.5 s.
    EXPECT_FLOAT_EQ(master->GetCycleTime(), 1.5f);
    // A rate or a column count of 0 gives 0 instead of a division by zero.
    Set(master, "FlipbookFPS", "0");
    EXPECT_FLOAT_EQ(master->GetCycleTime(), 0.0f);
    Set(master, "FlipbookX", "0");
    EXPECT_FLOAT_EQ(master->GetCellWidth(), 0.0f);
}

// The draws of one birth in their order, worked out from the same seed with the range rule.
TEST_F(ParticleEmitterTest, BirthDrawsFollowTheRangeRuleForAFixedSeed)
{
    PARTICLEEMITTERMASTER* master = NewEmitter("draws");
    // Nothing may draw ahead of the opacity, or the expected values below would shift by one
    // number. The point-sized emitter and the fixed rate see to that.
    Set(master, "EmitterSize", "0 0 0");
    Set(master, "RateRange", "0 0");
    Set(master, "EmittAllAtOnce", "1");
    Set(master, "ParticleCount", "1");
    Set(master, "BirthOpacity", "0.5 1");
    Set(master, "BirthColorStart", "0 100 200");
    Set(master, "BirthColorEnd", "255 0 200");
    Set(master, "LifeRange", "2 4");
    Set(master, "MassRange", "3 1");
    Set(master, "BirthSizeRange", "1 3");
    Set(master, "BirthSpeedRange", "2 2");
    PARTICLEEMITTERRESOURCE* copy = ActiveCopy("draws");
    // Seeding comes after the copy is made, so numbers used up by its creation do not matter. The
    // first run records four numbers and the second seeding lets the step draw the same ones. A
    // braced list is evaluated from left to right, which keeps r in draw order, and the mask
    // leaves 15 bits, so the largest r / 32767 is exactly 1.
    std::srand(1234);
    const float r[4] = {static_cast<float>(std::rand() & 0x7FFF), static_cast<float>(std::rand() & 0x7FFF),
                        static_cast<float>(std::rand() & 0x7FFF), static_cast<float>(std::rand() & 0x7FFF)};
    std::srand(1234);
    Frame(0.1f);
    const PARTICLE3STATE* particle = Live(copy);
    ASSERT_NE(particle, nullptr);
    EXPECT_FLOAT_EQ(particle->m_color.w, 0.5f + 0.5f * r[0] / 32767.0f);
    const float t = r[1] / 32767.0f;
    // One draw t serves all three colour channels: red rises from 0 to 1, green falls from 100/255
    // to 0, and blue has equal ends and stays.
    EXPECT_FLOAT_EQ(particle->m_color.x, t);
    EXPECT_FLOAT_EQ(particle->m_color.y, 100.0f / 255.0f - 100.0f / 255.0f * t);
    EXPECT_FLOAT_EQ(particle->m_color.z, 200.0f / 255.0f);
    // The life still has its full drawn value because the step that makes a particle does not age
    // it.
    EXPECT_FLOAT_EQ(particle->m_life, 2.0f + 2.0f * r[2] / 32767.0f);
    EXPECT_FLOAT_EQ(particle->m_mass, 3.0f) << "a reversed range gives its minimum without a draw";
    EXPECT_FLOAT_EQ(particle->m_size.x, 1.0f + 2.0f * r[3] / 32767.0f) << "the fourth draw is the size";
    EXPECT_FLOAT_EQ(particle->m_size.y, particle->m_size.x);
    EXPECT_FLOAT_EQ(particle->m_velocity.y, 2.0f);
}
} // namespace
