// The save index image and the hashed storage names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/VirtualFileSystem.h"

namespace
{
// The index checksum, written out from its definition: over the bytes after the checksum field.
uint32_t ReferenceChecksum(const std::vector<unsigned char>& image)
{
    uint32_t sum = 0;
    uint32_t previous = 0;
    for (size_t i = 21; i < image.size(); ++i)
    {
        uint32_t index = uint32_t(i - 21);
        sum += index * (image[i] + previous);
        previous = uint32_t(image[i]) << 9;
    }
    return sum;
}

uint32_t BigEndianAt(const std::vector<unsigned char>& image, size_t at)
{
    return uint32_t(image[at]) << 24 | uint32_t(image[at + 1]) << 16 | uint32_t(image[at + 2]) << 8 |
           image[at + 3];
}

void StoreBigEndian(std::vector<unsigned char>& image, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[at + i] = uint8_t(value >> (24 - 8 * i));
}

void Reseal(std::vector<unsigned char>& image)
{
    StoreBigEndian(image, 17, ReferenceChecksum(image));
}

std::vector<unsigned char> Image(const VFS_EntryFile& index)
{
    std::vector<unsigned char> image(index.GetBufferSize());
    index.WriteToBuffer(image.data());
    return image;
}

VFS_EntryFile TwoContents()
{
    VFS_EntryFile index;
    VFS_Content trivia("TriviaData");
    trivia.m_files.push_back(VFS_File("trivia.bin"));
    trivia.m_files.push_back(VFS_File("settings.bin"));
    index.m_contents.push_back(trivia);
    index.m_contents.push_back(VFS_Content("Empty"));
    return index;
}
} // namespace

TEST(VirtualFileSystem, HashNamesOfTheExamples)
{
    EXPECT_EQ(RSHash("abc", 3), 2969643692u);
    EXPECT_EQ(RSHash("TriviaData/trivia.bin", 21), 2295829864u);
    EXPECT_EQ(RSHash("", 0), 0u);

    std::string name;
    Get_VFS_HashName(name, L"TriviaData", L"trivia.bin");
    EXPECT_EQ(name, "02295829.864");
    Get_VFS_HashName(name, L"TriviaData", nullptr);
    EXPECT_EQ(name, "01458893.449");
    Get_VFS_HashName(name, L"abc", nullptr);
    EXPECT_EQ(name, "02969643.692");
}

TEST(VirtualFileSystem, BytesAboveSevenBitsCountNegative)
{
    // hash = 0 * 63689 + (-1) for the one byte 0xFF.
    const char text[] = {char(0xFF)};
    EXPECT_EQ(RSHash(text, 1), 0xFFFFFFFFu);
    // Two bytes: the second multiplies the first's -1 by a = 63689 x 378551, then adds 1.
    const char two[] = {char(0xFF), 1};
    EXPECT_EQ(RSHash(two, 2), uint32_t(1u - 63689u * 378551u));
}

TEST(VirtualFileSystem, ImagesOfTheExamples)
{
    VFS_EntryFile empty;
    std::vector<unsigned char> image = Image(empty);
    ASSERT_EQ(image.size(), 25u);
    EXPECT_EQ(memcmp(image.data(), "ZRWIISAVEENTRY0.1", 17), 0);
    EXPECT_EQ(BigEndianAt(image, 17), 0u);
    EXPECT_EQ(BigEndianAt(image, 21), 0u);

    VFS_EntryFile one;
    one.m_contents.push_back(VFS_Content("TriviaData"));
    one.m_contents[0].m_files.push_back(VFS_File("trivia.bin"));
    image = Image(one);
    ASSERT_EQ(image.size(), 285u);
    EXPECT_EQ(BigEndianAt(image, 17), 0x04ACE76Cu);
    EXPECT_EQ(ReferenceChecksum(image), 0x04ACE76Cu);
    EXPECT_EQ(BigEndianAt(image, 21), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + 25), "TriviaData");
    EXPECT_EQ(BigEndianAt(image, 25 + 128), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + 25 + 132), "trivia.bin");
}

TEST(VirtualFileSystem, RoundTripsAndLookups)
{
    VFS_EntryFile written = TwoContents();
    std::vector<unsigned char> image = Image(written);
    ASSERT_EQ(image.size(), 25u + 132 + 2 * 128 + 132);

    VFS_EntryFile read;
    ASSERT_TRUE(read.ReadFromBuffer(image.data(), int(image.size())));
    ASSERT_EQ(read.m_contents.size(), 2u);
    EXPECT_STREQ(read.m_contents[0].m_name, "TriviaData");
    ASSERT_EQ(read.m_contents[0].m_files.size(), 2u);
    EXPECT_STREQ(read.m_contents[0].m_files[1].m_name, "settings.bin");
    EXPECT_TRUE(read.m_contents[1].m_files.empty());
    EXPECT_EQ(Image(read), image);

    EXPECT_EQ(read.GetContent(L"Empty"), &read.m_contents[1]);
    EXPECT_EQ(read.GetContent(L"triviadata"), nullptr);
    EXPECT_EQ(read.GetContent(L"Nothing"), nullptr);
    // The in-sync flag is the save system's: reading leaves it alone.
    EXPECT_FALSE(read.m_inSync);

    // Zero padding after the last record (a read in whole 32-byte units) keeps the checksum and the index.
    image.resize(image.size() + 27, 0);
    ASSERT_TRUE(read.ReadFromBuffer(image.data(), int(image.size())));
    EXPECT_EQ(read.m_contents.size(), 2u);
}

TEST(VirtualFileSystem, LongNamesAreCutToTheirField)
{
    std::string longName(300, 'x');
    VFS_File file(longName.c_str());
    EXPECT_EQ(strlen(file.m_name), 127u);
    EXPECT_EQ(file.m_name[127], '\0');
}

// A table of damaged images: every cut, every single-bit flip, and images whose checksum is right but whose
// counts run past the end. None may load anything.
TEST(VirtualFileSystem, DamagedImagesLoadNothing)
{
    const std::vector<unsigned char> image = Image(TwoContents());
    VFS_EntryFile read;
    auto refused = [&](const std::vector<unsigned char>& bytes)
    {
        read.m_contents.push_back(VFS_Content("stale"));
        bool loaded = read.ReadFromBuffer(bytes.data(), int(bytes.size()));
        return !loaded && read.m_contents.empty();
    };

    for (size_t length = 0; length < image.size(); ++length)
    {
        std::vector<unsigned char> cut(image.begin(), image.begin() + length);
        EXPECT_TRUE(refused(cut)) << "cut at " << length;
        // Even resealed with a right checksum, a cut image runs out before its counts do.
        if (length >= 25)
        {
            Reseal(cut);
            EXPECT_TRUE(refused(cut)) << "resealed cut at " << length;
        }
    }
    for (size_t at = 0; at < image.size(); ++at)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            std::vector<unsigned char> flipped = image;
            flipped[at] ^= uint8_t(1u << bit);
            EXPECT_TRUE(refused(flipped)) << "flip at " << at << " bit " << bit;
        }
    }

    struct Forged
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Forged forged[] = {
        {"content count one too many", 21, 3},
        {"content count huge", 21, 0x7FFFFFFF},
        {"file count past the end", 25 + 128, 3},
        {"file count huge", 25 + 128, 0x7FFFFFFE},
        {"second content's file count", 25 + 132 + 2 * 128 + 128, 1},
    };
    for (const Forged& f : forged)
    {
        std::vector<unsigned char> bytes = image;
        StoreBigEndian(bytes, f.at, f.value);
        Reseal(bytes);
        EXPECT_TRUE(refused(bytes)) << f.what;
    }

    // A negative count reads as no contents, and a name field without a zero byte is ended in memory.
    std::vector<unsigned char> negative = Image(VFS_EntryFile());
    StoreBigEndian(negative, 21, 0x80000000u);
    Reseal(negative);
    EXPECT_TRUE(read.ReadFromBuffer(negative.data(), int(negative.size())));
    EXPECT_TRUE(read.m_contents.empty());

    std::vector<unsigned char> unterminated = image;
    memset(unterminated.data() + 25, 'A', 128);
    Reseal(unterminated);
    ASSERT_TRUE(read.ReadFromBuffer(unterminated.data(), int(unterminated.size())));
    EXPECT_EQ(strlen(read.m_contents[0].m_name), 127u);
}
