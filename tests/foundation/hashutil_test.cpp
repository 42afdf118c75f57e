// GetHash: values worked out by hand from the hash's definition, case folding and the length limit.
#include <gtest/gtest.h>

#include <string>

#include "foundation/hashutil.h"

namespace
{

// Checks a case-folding string hash that is reduced by a caller-supplied modulus. This value makes
// the reduction do nothing, so tests can compare whole hashes.
constexpr unsigned int k_whole = 0xFFFFFFFFu; // h modulo this is h: the top nibble is always cleared

TEST(GetHash, MatchesValuesWorkedOutFromTheDefinition)
{
    struct CASE
    {
        const char* name;
        unsigned int whole, actors, resources;
    };
    // Each step multiplies by 16 and adds the folded character: "ab" is 97 * 16 + 98 = 1650, and
    // modulo 569 that is 512. Byte 0xE9 counts as -23, which folds to 9, so the last row is (9 *
    // 16 + 116) * 16 + 9 = 4169.
    const CASE cases[] = {
        {"a", 97, 97, 97},
        {"ab", 1650, 512, 1650},
        {"Camera", 110640257, 483, 1274},
        {"actor_0042", 111292194, 346, 656},
        {"SHDR:color/white", 258100597, 490, 4791},
        {"[Zz]@", 8593968, 361, 849},
        {"\xe9t\xe9", 4169, 186, 4169},
    };
    for (const CASE& c : cases)
    {
        EXPECT_EQ(GetHash(c.name, k_whole), c.whole) << c.name;
        EXPECT_EQ(GetHash(c.name, 569), c.actors) << c.name;
        EXPECT_EQ(GetHash(c.name, 6869), c.resources) << c.name;
    }
}

TEST(GetHash, FoldsEveryCharacterBelow96UpBy32)
{
    EXPECT_EQ(GetHash("CAMERA", k_whole), GetHash("camera", k_whole));
    EXPECT_EQ(GetHash("CaMeRa", 569), GetHash("cAmErA", 569));
    // Not only letters: '[' ']' '@' '_' count as '{' '}' '`' DEL.
    EXPECT_EQ(GetHash("[Zz]@", k_whole), GetHash("{zz}`", k_whole));
    // The literal is split so that the 'b' is not read as another hex digit of the escape.
    EXPECT_EQ(GetHash("a_b", k_whole), GetHash("a\x7f"
                                               "b",
                                               k_whole));
}

TEST(GetHash, NullIsZeroAndOnly513CharactersCount)
{
    EXPECT_EQ(GetHash(nullptr, 569), 0u);
    EXPECT_EQ(GetHash("", 569), 0u);
    // A modulus of zero gives 0 instead of a division by zero.
    EXPECT_EQ(GetHash("a", 0), 0u);
    std::string base(513, 'x');
    EXPECT_EQ(GetHash((base + std::string(87, 'q')).c_str(), k_whole), GetHash(base.c_str(), k_whole));
    std::string shorter(512, 'x');
    // The 513th character still counts; the ones after it do not.
    EXPECT_NE(GetHash((shorter + "y").c_str(), k_whole), GetHash((shorter + "x").c_str(), k_whole));
}

} // namespace
