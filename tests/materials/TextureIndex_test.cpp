// The texture index and the palette cache: bindings in index order, shared palette files, damaged indices,
// loading on the first share and freeing on the last.
#include "MaterialsFixture.h"

#include <string>

using texturetools::TEXTUREINDEXENTRY;

namespace
{
// Messages of the index reader (the loader threads log their start at any time).
int IndexMessages()
{
    // The reader's messages differ in their first letter: one begins "Texture index file", another
    // says "Can't open texture index file". The sum is only ever compared with zero, so a message
    // counted twice changes no result.
    int count = 0;
    for (const char* text : {"Texture index", "texture index"})
        count += TextureTest::CountLogged(text);
    return count;
}

std::vector<uint8_t> Index(const std::vector<TEXTUREINDEXENTRY>& entries)
{
    return texturetools::WriteTextureIndex(entries);
}
} // namespace

// Palette files are numbered by first appearance: "ui/pack" becomes 0 and serves both a and b,
// "world" becomes 1 and the long name 2, so four entries leave three table rows. The entry named
// "ZRTT:c" reaches the master added as "c".
TEST_F(TextureTest, IndexEntriesShareTheNumbersOfTheirPaletteFiles)
{
    TEXTUREMASTER* a = AddTexture("a", BITMAPTYPE_DIFFUSE);
    TEXTUREMASTER* b = AddTexture("b", BITMAPTYPE_DIFFUSE);
    TEXTUREMASTER* c = AddTexture("c", BITMAPTYPE_DIFFUSE);
    TEXTUREMASTER* d = AddTexture("d", BITMAPTYPE_DIFFUSE);
    // A table name keeps only the first 511 of these 600 characters; the reader must cut the name
    // and still bind d.
    const std::string longName(600, 'p');
    const auto index =
        Index({{"a", "ui/pack", 1}, {"b", "ui/pack", -2}, {"ZRTT:c", "world", 0}, {"d", longName, 5}});
    ClearLog();
    EXPECT_TRUE(m_manager->ReadTextureIndex(index.data(), static_cast<uint32_t>(index.size())));
    EXPECT_EQ(IndexMessages(), 0);
    EXPECT_EQ(a->GetTplFileNumber(), 0);
    EXPECT_EQ(a->GetTplFileIndex(), 1);
    EXPECT_EQ(b->GetTplFileNumber(), 0);
    EXPECT_EQ(b->GetTplFileIndex(), -2);
    EXPECT_EQ(c->GetTplFileNumber(), 1);
    EXPECT_EQ(d->GetTplFileNumber(), 2);
    const auto& table = m_manager->GetPaletteTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_STREQ(table[0].name, "ui/pack");
    EXPECT_EQ(table[1].number, 1u);
    EXPECT_EQ(std::string(table[2].name), longName.substr(0, 511));
    // Reading the index records names and numbers only. The palette file stays unloaded, with no
    // shares, until a texture is acquired.
    EXPECT_EQ(table[0].data, nullptr);
    EXPECT_EQ(table[0].shares, 0);
}

TEST_F(TextureTest, AnEmptyIndexBindsNothing)
{
    AddTexture("a", BITMAPTYPE_DIFFUSE);
    const auto index = Index({});
    ClearLog();
    EXPECT_TRUE(m_manager->ReadTextureIndex(index.data(), static_cast<uint32_t>(index.size())));
    EXPECT_EQ(IndexMessages(), 0);
    EXPECT_TRUE(m_manager->GetPaletteTable().empty());
}

TEST_F(TextureTest, AnUnknownMasterStopsTheReading)
{
    TEXTUREMASTER* a = AddTexture("a", BITMAPTYPE_DIFFUSE);
    TEXTUREMASTER* b = AddTexture("b", BITMAPTYPE_DIFFUSE);
    // The unknown master stands between two known ones: a is bound before the stop and keeps its
    // binding, while b is not reached and stays at -1, even though its palette file is already in
    // the table.
    const auto index = Index({{"a", "one", 0}, {"ghost", "two", 0}, {"b", "one", 1}});
    EXPECT_FALSE(m_manager->ReadTextureIndex(index.data(), static_cast<uint32_t>(index.size())));
    EXPECT_TRUE(
        Logged("Texture index file is out of date, you should save texture resources with the editor"));
    EXPECT_EQ(a->GetTplFileNumber(), 0);
    EXPECT_EQ(b->GetTplFileNumber(), -1);
}

TEST_F(TextureTest, ADamagedIndexKeepsTheEntriesReadWhole)
{
    AddTexture("first", BITMAPTYPE_DIFFUSE);
    AddTexture("second", BITMAPTYPE_DIFFUSE);
    const auto index = Index({{"first", "pack", 0}, {"second", "pack", 1}});
    // Entry 1 ends at byte 23; entry 2 holds its name length at 23..26 and its palette name length at 33..36.
    const size_t firstEnd = 4 + 4 + 5 + 4 + 4 + 2;
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool firstBound, secondBound;
    };
    std::vector<Case> cases;
    // Each proper prefix is a case, from no bytes to all but the last one. From cut 23 on the
    // first entry is whole and must be bound; the second lacks at least its last byte in each of
    // them.
    for (size_t cut = 0; cut < index.size(); ++cut)
        cases.push_back({std::vector<uint8_t>(index.begin(), index.begin() + static_cast<long>(cut)),
                         cut >= firstEnd, false});
    // A count beyond the entries, and name lengths beyond the file.
    const struct
    {
        // Offset of the byte overwritten with 0x7F. It is the last byte of a four-byte count or
        // length: 3 for the count, 7 for the first name, 26 and 36 for the second entry's name and
        // palette name. Only the false count leaves both entries whole, so both are bound before
        // the reading fails.
        size_t at;
        bool firstBound, secondBound;
    } flips[] = {
        {3, true, true}, {7, false, false}, {firstEnd + 3, true, false}, {firstEnd + 13, true, false}};
    for (const auto& flip : flips)
    {
        auto bytes = index;
        bytes[flip.at] = 0x7F;
        cases.push_back({bytes, flip.firstBound, flip.secondBound});
    }
    auto* first = static_cast<TEXTUREMASTER*>(m_manager->FindMaster("first"));
    auto* second = static_cast<TEXTUREMASTER*>(m_manager->FindMaster("second"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // The same two masters serve all cases, so a binding left by the previous case would pass
        // for a result of this one. A file number of -1 means unbound.
        first->SetTplBinding(-1, -1);
        second->SetTplBinding(-1, -1);
        ClearLog();
        EXPECT_FALSE(m_manager->ReadTextureIndex(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())));
        EXPECT_GT(IndexMessages(), 0);
        EXPECT_EQ(first->GetTplFileNumber() >= 0, c.firstBound);
        EXPECT_EQ(second->GetTplFileNumber() >= 0, c.secondBound);
    }
}

TEST_F(TextureTest, TheIndexFileOnDisc)
{
    TEXTUREMASTER* a = AddTexture("a", BITMAPTYPE_DIFFUSE);
    ClearLog();
    m_manager->OnLoad();
    EXPECT_TRUE(Logged("Can't open texture index file, no textures will be visible!!!"));
    EXPECT_EQ(a->GetTplFileNumber(), -1);
    Write("data/art/textures.idx", Bytes(Index({{"a", "pack", 0}})));
    m_manager->OnLoad();
    EXPECT_EQ(a->GetTplFileNumber(), 0);
}

TEST_F(TextureTest, PaletteFilesLoadOnTheFirstShareAndFreeOnTheLast)
{
    WritePalette("pack", {Rgba(255, 0, 0, 255), Rgba(0, 0, 255, 128)});
    TEXTUREMASTER* red = AddTexture("red", BITMAPTYPE_DIFFUSE);
    TEXTUREMASTER* blue = AddTexture("blue", BITMAPTYPE_DIFFUSE);
    TEXTUREMASTER* beyond = AddTexture("beyond", BITMAPTYPE_DIFFUSE);
    const auto index = Index({{"red", "pack", 0}, {"blue", "pack", 1}, {"beyond", "pack", 9}});
    ASSERT_TRUE(m_manager->ReadTextureIndex(index.data(), static_cast<uint32_t>(index.size())));
    EXPECT_EQ(m_manager->GetTPL(-1), nullptr);
    EXPECT_EQ(m_manager->GetTPL(1), nullptr);

    Acquire(red);
    // A reference, not a copy: the checks below follow the live table row as textures come and go.
    const TPLDATA& record = m_manager->GetPaletteTable()[0];
    ASSERT_NE(record.data, nullptr);
    EXPECT_EQ(record.shares, 1);
    EXPECT_EQ(red->GetTexWidth(), 4u);
    EXPECT_EQ(red->GetTexFormat(), uint32_t(GX_TF_RGBA8));
    EXPECT_EQ(ReadTexel(red->GetTexObj(), nullptr, 1, 2), Rgba(255, 0, 0, 255));
    // Palette textures have no platform texture: their texels stay in the file.
    EXPECT_EQ(red->GetTextureBase(), nullptr);

    Acquire(blue);
    Acquire(beyond);
    EXPECT_EQ(record.shares, 3);
    EXPECT_EQ(ReadTexel(blue->GetTexObj(), nullptr, 3, 3), Rgba(0, 0, 255, 128));
    // An index beyond the file's count takes its texture 0.
    EXPECT_EQ(ReadTexel(beyond->GetTexObj(), nullptr, 0, 0), Rgba(255, 0, 0, 255));

    // Shares fall from 3 to 1 here, so the data must stay: blue still reads its texels from it.
    // Only blue's release brings the count to 0 and frees the file.
    red->ReleaseRef();
    beyond->ReleaseRef();
    EXPECT_NE(record.data, nullptr);
    EXPECT_EQ(red->GetTexWidth(), 0u);
    blue->ReleaseRef();
    EXPECT_EQ(record.data, nullptr);
    EXPECT_EQ(record.shares, 0);
    // A later build loads the file again.
    Acquire(blue);
    EXPECT_NE(record.data, nullptr);
    blue->ReleaseRef();
}

TEST_F(TextureTest, AMissingOrDamagedPaletteFileLeavesTheTextureUndrawable)
{
    TEXTUREMASTER* gone = AddTexture("gone", BITMAPTYPE_DIFFUSE);
    TEXTUREMASTER* bad = AddTexture("bad", BITMAPTYPE_DIFFUSE);
    // The length is given because the bytes contain zeros; without it the string would end before
    // its first byte and be empty.
    Write("data/art/bad.tpl", std::string("\x00\x20\xAF\x30\x00\x00\x00\x05", 8));
    const auto index = Index({{"gone", "missing", 0}, {"bad", "bad", 0}});
    ASSERT_TRUE(m_manager->ReadTextureIndex(index.data(), static_cast<uint32_t>(index.size())));
    for (TEXTUREMASTER* master : {gone, bad})
    {
        ClearLog();
        Acquire(master);
        EXPECT_TRUE(Logged("BuildDiffuseTexture> there isn't any tlp texture loaded"));
        // A failed build still ends as ready, so the load state does not tell whether there is
        // anything to draw; the width of 0 does.
        EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_READY);
        EXPECT_EQ(master->GetTexWidth(), 0u);
        master->ReleaseRef();
    }
    // The failed loads' shares were given back.
    EXPECT_EQ(m_manager->GetPaletteTable()[0].shares, 0);
    EXPECT_EQ(m_manager->GetPaletteTable()[1].shares, 0);
}

// A damaged index leaves the masters after the damage without a palette entry; one that has no image file
// either is built undrawable, with a message naming it and the index, and the run goes on.
TEST_F(TextureTest, AMasterTheDamagedIndexLeftUnboundNamesWhatIsMissing)
{
    TEXTUREMASTER* bound = AddTexture("ui/bound", BITMAPTYPE_DIFFUSE);
    TEXTUREMASTER* checker = AddTexture("ui/checker", BITMAPTYPE_DIFFUSE);
    WritePalette("ui/pack", {Rgba(255, 0, 0, 255)});
    // The second entry is cut short.
    auto index = Index({{"ui/bound", "ui/pack", 0}, {"ui/checker", "ui/pack", 0}});
    // Removes the two bytes of the second entry's palette index and the last letter of its palette
    // name. The first entry stays whole and is bound.
    index.resize(index.size() - 3);
    Write("data/art/textures.idx", Bytes(index));
    ClearLog();
    m_manager->OnLoad();
    EXPECT_TRUE(
        Logged("Texture index file data/art/textures.idx is damaged, the entries from 1 on are ignored"));
    Acquire(bound);
    EXPECT_EQ(bound->GetTexWidth(), 4u);
    ClearLog();
    Acquire(checker);
    EXPECT_TRUE(Logged("BuildDiffuseTexture> texture ZRTT:ui/checker has no entry in the texture index "
                       "data/art/textures.idx and no DiffuseFile: it is not drawn"));
    // With neither a palette entry nor an image name there is no file to try, so the file loader
    // must not log an attempt.
    EXPECT_EQ(CountLogged("FILELOADER"), 0);
    EXPECT_EQ(checker->GetLoadState(), RESOURCELOAD_READY);
    EXPECT_EQ(checker->GetTexWidth(), 0u);
    checker->ReleaseRef();
    bound->ReleaseRef();
}
