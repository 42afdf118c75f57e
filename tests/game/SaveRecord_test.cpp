// The save record's stored form: every field at its offset, big-endian; the checksum against the formula
// computed here; a damaged stored form (cut, flipped, counts and positions out of range) refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/MoonvaleSaveContent.h"

namespace
{
uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
uint16_t Be16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t((b[at] << 8) | b[at + 1]);
}
void SetBe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// The checksum as the record's description gives it: the words from offset 8 on, each term i times
// (w[i] + i + the upper half of w[i-1]), all modulo 2^32.
uint32_t ExpectedChecksum(const std::vector<uint8_t>& b)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 1410; ++i)
    {
        const uint32_t high = i == 0 ? 0 : Be32(b, 8 + 4 * (i - 1)) >> 16;
        sum += i * (Be32(b, 8 + 4 * i) + i + high);
    }
    return sum;
}

std::vector<uint8_t> Stored(const GAMETRACKDATA& record)
{
    std::vector<uint8_t> bytes(GAMETRACKDATA::SIZE, 0xEE);
    record.Write(bytes.data());
    return bytes;
}

// The list offsets and capacities, as the record's table gives them.
constexpr uint32_t LIST_OFFSET[10] = {32, 3872, 3968, 4192, 4328, 4816, 4936, 5104, 5224, 5384};
constexpr int LIST_CAPACITY[10] = {480, 12, 28, 17, 61, 15, 21, 15, 20, 14};

GAMETRACKDATA SampleRecord()
{
    GAMETRACKDATA record;
    record.m_askedQuestions.Append(0, SAFEID(0x01020304, 0x0506, SAFEIDTYPE(0x0708)));
    record.m_askedQuestions.Append(0, SAFEID(-2, -3, SAFEIDTYPE_RESOURCEMASTER));
    record.m_askedQuestions.Append(9, SAFEID(77, 12, SAFEIDTYPE_RESOURCEMASTER));
    record.skipIntro = 1;
    record.volume = 0.5f;
    record.musicOnOff = 0;
    record.accumulatedScore = -2;
    record.contentViewed[0] = 1;
    record.contentViewed[127] = 1;
    record.mediaIndex = 3;
    record.richIndex = 7;
    record.UpdateCRC();
    return record;
}
} // namespace

TEST(SaveRecordTest, EveryFieldIsStoredBigEndianAtItsOffset)
{
    const GAMETRACKDATA record = SampleRecord();
    const std::vector<uint8_t> b = Stored(record);
    ASSERT_EQ(b.size(), 5648u);
    EXPECT_EQ(b[0], 21);
    EXPECT_EQ(Be32(b, 4), ExpectedChecksum(b));
    EXPECT_EQ(record.checksum, ExpectedChecksum(b));
    // Counts: two text questions, one "Finish The Line", the rest none.
    EXPECT_EQ(Be16(b, 8), 2);
    EXPECT_EQ(Be16(b, 26), 1);
    for (size_t at = 10; at < 26; at += 2)
        EXPECT_EQ(Be16(b, at), 0) << at;
    // Entries: serial, slot index, handle type.
    EXPECT_EQ(Be32(b, 32), 0x01020304u);
    EXPECT_EQ(Be16(b, 36), 0x0506);
    EXPECT_EQ(Be16(b, 38), 0x0708);
    EXPECT_EQ(Be32(b, 40), 0xFFFFFFFEu);
    EXPECT_EQ(Be16(b, 44), 0xFFFD);
    EXPECT_EQ(Be16(b, 46), SAFEIDTYPE_RESOURCEMASTER);
    EXPECT_EQ(Be32(b, 5384), 77u);
    EXPECT_EQ(Be16(b, 5388), 12);
    EXPECT_EQ(b[5496], 1);
    EXPECT_EQ(Be32(b, 5500), 0x3F000000u) << "0.5 as a float";
    EXPECT_EQ(b[5504], 0);
    EXPECT_EQ(Be32(b, 5508), 0xFFFFFFFEu);
    EXPECT_EQ(b[5512], 1);
    EXPECT_EQ(b[5512 + 127], 1);
    EXPECT_EQ(Be32(b, 5640), 3u);
    EXPECT_EQ(Be32(b, 5644), 7u);
    // The list table ends where the settings begin; unused entries and the padding are zero.
    EXPECT_EQ(LIST_OFFSET[9] + 8 * LIST_CAPACITY[9], 5496u);
    for (size_t at : {1, 2, 3, 28, 29, 30, 31, 48, 3872, 5497, 5498, 5499, 5505, 5506, 5507, 5513})
        EXPECT_EQ(b[at], 0) << at;

    GAMETRACKDATA back;
    back.accumulatedScore = 99;
    ASSERT_TRUE(GAMETRACKDATA::CheckCRC(b.data(), uint32_t(b.size())));
    ASSERT_TRUE(back.Read(b.data(), uint32_t(b.size())));
    EXPECT_EQ(Stored(back), b);
    EXPECT_EQ(back.m_askedQuestions.Entry(0, 1), SAFEID(-2, -3, SAFEIDTYPE_RESOURCEMASTER));
}

TEST(SaveRecordTest, TheChecksumFollowsItsFormulaAndSkipsTheHeader)
{
    std::vector<uint8_t> b(GAMETRACKDATA::SIZE, 0);
    EXPECT_EQ(GAMETRACKDATA::Checksum(b.data()), 0x37A2C141u);
    SetBe32(b, 8, 0x00010002);
    EXPECT_EQ(GAMETRACKDATA::Checksum(b.data()), 0x37A2C142u);
    // The version, its padding and the checksum word itself are not covered.
    b[0] = 7;
    b[1] = b[2] = b[3] = 0xFF;
    SetBe32(b, 4, 0xDEADBEEF);
    EXPECT_EQ(GAMETRACKDATA::Checksum(b.data()), 0x37A2C142u);
    // Any other byte is, and the sum wraps.
    for (size_t at : {9, 100, 3872, 5647})
    {
        std::vector<uint8_t> changed(GAMETRACKDATA::SIZE, 0x5A);
        const uint32_t before = GAMETRACKDATA::Checksum(changed.data());
        EXPECT_EQ(before, ExpectedChecksum(changed));
        changed[at] ^= 0x01;
        EXPECT_NE(GAMETRACKDATA::Checksum(changed.data()), before) << at;
        EXPECT_EQ(GAMETRACKDATA::Checksum(changed.data()), ExpectedChecksum(changed)) << at;
    }
}

TEST(SaveRecordTest, DamagedStoredFormsAreRefused)
{
    const std::vector<uint8_t> good = Stored(SampleRecord());
    // A whole record and the record padded as written into an existing content pass.
    EXPECT_TRUE(GAMETRACKDATA::CheckCRC(good.data(), 5648));
    std::vector<uint8_t> padded = good;
    padded.resize(5664, 0);
    EXPECT_TRUE(GAMETRACKDATA::CheckCRC(padded.data(), 5664));

    // Cut: the size alone refuses them (the data passed is exactly that long, so a read past it would show in
    // the sanitizer build). A longer file is checked on its first 5,648 bytes.
    for (uint32_t size : {0u, 1u, 8u, 5600u, 5647u, 5649u, 5665u, 11296u})
    {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + std::min<size_t>(size, good.size()));
        bytes.resize(size, 0xA5);
        EXPECT_EQ(GAMETRACKDATA::CheckCRC(size ? bytes.data() : nullptr, size), size >= 5648) << size;
    }
    // A flipped bit anywhere the checksum covers.
    for (size_t at : {8, 33, 2000, 5496, 5500, 5508, 5600, 5647})
    {
        std::vector<uint8_t> flipped = good;
        flipped[at] ^= 0x10;
        EXPECT_FALSE(GAMETRACKDATA::CheckCRC(flipped.data(), 5648)) << at;
    }

    // Counts and rotation positions out of range, with a checksum that matches: read as refused, the
    // record in memory left as it was.
    struct DAMAGE
    {
        size_t m_at;
        uint32_t m_value;
        bool m_word; // a 32-bit field, else a 16-bit count
    };
    const DAMAGE damages[] = {
        {8, 480, false},          {8, 0xFFFF, false},  {8, 0x7FFF, false},       {10, 12, false},
        {26, 14, false},          {26, 0x8000, false}, {24, 20, false},          {5640, 5, true},
        {5640, 0xFFFFFFFF, true}, {5644, 8, true},     {5644, 0x80000000, true},
    };
    for (const DAMAGE& damage : damages)
    {
        std::vector<uint8_t> bad = good;
        if (damage.m_word)
            SetBe32(bad, damage.m_at, damage.m_value);
        else
        {
            bad[damage.m_at] = uint8_t(damage.m_value >> 8);
            bad[damage.m_at + 1] = uint8_t(damage.m_value);
        }
        SetBe32(bad, 4, ExpectedChecksum(bad));
        ASSERT_TRUE(GAMETRACKDATA::CheckCRC(bad.data(), 5648));
        GAMETRACKDATA record;
        record.accumulatedScore = 1234;
        EXPECT_FALSE(record.Read(bad.data(), 5648)) << damage.m_at << " = " << damage.m_value;
        EXPECT_EQ(record.accumulatedScore, 1234);
        EXPECT_EQ(record.m_askedQuestions.Count(0), 0);
    }
    // The largest counts that a list keeps are read.
    std::vector<uint8_t> full = good;
    for (int type = 0; type < 10; ++type)
    {
        full[8 + 2 * type] = uint8_t((LIST_CAPACITY[type] - 1) >> 8);
        full[9 + 2 * type] = uint8_t(LIST_CAPACITY[type] - 1);
    }
    SetBe32(full, 5640, 4);
    SetBe32(full, 5644, 0);
    SetBe32(full, 4, ExpectedChecksum(full));
    GAMETRACKDATA record;
    ASSERT_TRUE(record.Read(full.data(), 5648));
    for (int type = 0; type < 10; ++type)
        EXPECT_EQ(record.m_askedQuestions.Count(type), LIST_CAPACITY[type] - 1);
    EXPECT_EQ(record.mediaIndex, 4);
}

TEST(SaveRecordTest, TheBannerAnimatesItsOneIcon)
{
    NANDBanner banner{};
    NANDBannerSetIconSpeed(&banner, 0xFFFC);
    NANDBannerSetFlag(&banner, 0x01);
    MoonvaleSaveBannerInit();
    BANNER_SetIconSpeed(&banner);
    // Icon 0 at speed 3, the next two bits cleared, the others kept; flag 0x10 added.
    EXPECT_EQ(NANDBannerGetIconSpeed(&banner), 0xFFF3);
    EXPECT_EQ(NANDBannerGetFlag(&banner), 0x11u);
    EXPECT_STREQ(_GAME_DATA_WII_ICONS_PATH_, "Wii_SaveContent_icon.tpl");
    EXPECT_EQ(std::wstring(_GAME_DATA_WII_TITLE_), L"Cine Qua? Moonvale");
}
