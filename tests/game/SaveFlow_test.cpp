// The save flow on a temporary internal storage, through the GUI's script commands: a first run, the save
// that follows and the load of the next run; the storage messages, pending until the screens allow them;
// damaged files; injected storage results; two requests at once; and saves cut by a power failure at every
// storage call in turn.
#include "SaveFixture.h"

#include <cstring>

#include "app/App.h"
#include "host/HostFaults.h"
#include "game/PuzzleType.h"
#include "gui/widgets/GuiPicture.h"
#include "sc/SC.h"
#include "text/UniStringsManager.h"

namespace
{
std::vector<uint8_t> Bytes(const GAMETRACKDATA& record)
{
    std::vector<uint8_t> bytes(GAMETRACKDATA::SIZE);
    record.Write(bytes.data());
    return bytes;
}

// The stored record's first 5,648 bytes (a file written into an existing content is padded after them).
std::vector<uint8_t> RecordPart(const std::vector<uint8_t>& file)
{
    return std::vector<uint8_t>(file.begin(),
                                file.begin() + std::min<size_t>(file.size(), GAMETRACKDATA::SIZE));
}
} // namespace

TEST_F(SaveTest, AFirstRunSavesOnceAndTheNextRunReadsItBack)
{
    EXPECT_TRUE(Gui("LoadTriviaData()").GetBool(false));
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(Save().IsFirstTime());
    EXPECT_EQ(ShownCount(), 0);
    EXPECT_FALSE(Gui("CanSkipIntro()").GetBool(true));
    EXPECT_EQ(Record().version, 0) << "the reset record counts as invalid";
    EXPECT_EQ(Gui("GetSaveBlockSize()").GetInt(0), 1);

    // The match's state goes into the record.
    g_resources->SetSoundMasterVolume(0.25f);
    g_resources->SetMusicMasterVolume(0.0f);
    Record().accumulatedScore = 41000;
    Record().contentViewed[2] = 1;
    m_gui->m_askedQuestions.Append(PUZZLE_TYPE_TEXT, SAFEID(5, 6, SAFEIDTYPE_RESOURCEMASTER));
    m_gui->m_askedQuestions.Append(PUZZLE_TYPE_FINISH_THE_LINE, SAFEID(9, 1, SAFEIDTYPE_RESOURCEMASTER));
    PUZZLETYPEMANAGER::m_mediaIndex = 4;
    PUZZLETYPEMANAGER::m_richMediaIndex = 6;

    EXPECT_TRUE(Gui("SaveFirstTime()").GetBool(false));
    EXPECT_TRUE(Gui("SaveFirstTime()").GetBool(false));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(CountLogged("SAVED"), 1) << "the second SaveFirstTime writes nothing";
    // Created together with its content: the record's own size.
    std::vector<uint8_t> stored = StoredRecord();
    ASSERT_EQ(stored.size(), 5648u);
    EXPECT_EQ(stored, Bytes(Record()));
    EXPECT_EQ(stored[0], 21);
    EXPECT_EQ(stored[5496], 1) << "skipIntro";
    EXPECT_EQ(stored[5504], 0) << "musicOnOff";
    EXPECT_TRUE(GAMETRACKDATA::CheckCRC(stored.data(), uint32_t(stored.size())));

    // Written into the existing content: padded to 5,664 bytes with zeros.
    EXPECT_TRUE(Gui("SaveTriviaData()").GetBool(false));
    ASSERT_TRUE(Finish());
    stored = StoredRecord();
    ASSERT_EQ(stored.size(), 5664u);
    EXPECT_EQ(RecordPart(stored), Bytes(Record()));
    for (size_t at = 5648; at < 5664; ++at)
        EXPECT_EQ(stored[at], 0) << at;

    // The next run.
    NewRun();
    g_resources->SetSoundMasterVolume(1.0f);
    g_resources->SetMusicMasterVolume(1.0f);
    EXPECT_TRUE(Gui("LoadTriviaData()").GetBool(false));
    ASSERT_TRUE(Finish());
    EXPECT_FALSE(Save().IsFirstTime());
    EXPECT_EQ(ShownCount(), 0);
    EXPECT_TRUE(Gui("CanSkipIntro()").GetBool(false));
    EXPECT_EQ(Record().accumulatedScore, 41000);
    EXPECT_EQ(Record().contentViewed[2], 1);
    EXPECT_EQ(m_gui->m_askedQuestions.Count(PUZZLE_TYPE_TEXT), 1);
    EXPECT_EQ(m_gui->m_askedQuestions.Entry(PUZZLE_TYPE_FINISH_THE_LINE, 0),
              SAFEID(9, 1, SAFEIDTYPE_RESOURCEMASTER));
    EXPECT_EQ(PUZZLETYPEMANAGER::m_mediaIndex, 4);
    EXPECT_EQ(PUZZLETYPEMANAGER::m_richMediaIndex, 6);
    EXPECT_FLOAT_EQ(g_resources->GetSoundMasterVolume(), 0.25f);
    EXPECT_FLOAT_EQ(g_resources->GetMusicMasterVolume(), 0.0f);
    EXPECT_EQ(StoredRecord().size(), 5664u) << "a good load rewrites nothing";
}

TEST_F(SaveTest, TheResetTakesTheSoundVolumeAndKeepsScoreAndFlags)
{
    Record().accumulatedScore = 700;
    Record().contentViewed[5] = 1;
    Record().skipIntro = 1;
    Record().mediaIndex = 2;
    m_gui->m_askedQuestions.Append(3, SAFEID(1, 1, SAFEIDTYPE_RESOURCEMASTER));
    g_resources->SetSoundMasterVolume(0.3f);
    g_resources->SetMusicMasterVolume(0.9f);
    HostNandSetFreeSpace(0, 0); // no load is made: the reset record stays
    EXPECT_TRUE(Gui("LoadTriviaData()").GetBool(false));
    EXPECT_FALSE(Save().Holder().IsBusy());
    EXPECT_FLOAT_EQ(Record().volume, 0.3f) << "the sound volume, not the music volume 0.9";
    EXPECT_EQ(Record().version, 0);
    EXPECT_EQ(Record().skipIntro, 0);
    EXPECT_EQ(Record().mediaIndex, 0);
    EXPECT_EQ(Record().musicOnOff, 1);
    EXPECT_EQ(m_gui->m_askedQuestions.Count(3), 0);
    EXPECT_EQ(Record().accumulatedScore, 700);
    EXPECT_EQ(Record().contentViewed[5], 1);
}

TEST_F(SaveTest, NoRoomForANewSaveWaitsForTheScreensWithItsKindOfMessage)
{
    struct CASE
    {
        uint32_t m_blocks, m_files;
        const char* m_message;
    };
    for (const CASE& c :
         {CASE{0, 100, TRIVIASAVE::MESSAGE_NO_BLOCKS}, CASE{100, 0, TRIVIASAVE::MESSAGE_NO_INODES}})
    {
        NewRun();
        HostNandSetFreeSpace(c.m_blocks, c.m_files);
        EXPECT_TRUE(Gui("LoadTriviaData()").GetBool(false));
        EXPECT_FALSE(Save().Holder().IsBusy()) << "no load is made";
        EXPECT_EQ(ShownCount(), 0) << "messages wait for the screens";
        EXPECT_TRUE(Gui("CanDisplayMsg()").GetBool(false));
        EXPECT_TRUE(Shown(c.m_message)) << c.m_message;
        EXPECT_EQ(ShownCount(), 1);
        EXPECT_EQ(Save().GetPendingSpaceMessage(), 0);
        // Shown once: a second call has nothing pending.
        g_msgSystem->RemoveAllMessages();
        Gui("CanDisplayMsg()");
        EXPECT_EQ(ShownCount(), 0);
    }
}

TEST_F(SaveTest, ASaveThatDoesNotFitShowsTheSpaceMessageWhenAllowed)
{
    HostNandSetFreeSpace(0, 0);
    for (bool allowed : {false, true})
    {
        SCOPED_TRACE(allowed ? "messages allowed" : "messages not yet allowed");
        NewRun();
        Gui("LoadTriviaData()");
        if (allowed)
        {
            Gui("CanDisplayMsg()");
            g_msgSystem->RemoveAllMessages();
        }
        // The unmount of a save that does not fit answers 34.
        Gui("SaveTriviaData()");
        ASSERT_TRUE(Finish());
        EXPECT_TRUE(Logged("Not enough memory"));
        EXPECT_TRUE(StoredRecord().empty());
        if (!allowed)
        {
            EXPECT_EQ(Save().GetPendingSpaceMessage(), 1);
            EXPECT_EQ(ShownCount(), 0);
            Gui("CanDisplayMsg()");
        }
        EXPECT_TRUE(Shown(TRIVIASAVE::MESSAGE_NO_BLOCKS));
        EXPECT_EQ(ShownCount(), 1);
    }
}

// A storage folder that cannot hold files (a file in its place, a folder below a file): the load finds no room
// and waits for the screens with the blocks message; a save then tried ends with the same message at once.
TEST_F(SaveTest, AStorageFolderThatCannotBeUsedShowsTheSpaceMessageAtTheLoadAndAtASave)
{
    const std::string file = m_storage.string() + "/a-file";
    std::ofstream(file) << "not a folder";
    for (const std::string& root : {file, file + "/below"})
    {
        SCOPED_TRACE(root);
        HostSetStorageRoot(root.c_str());
        NewRun();
        Gui("LoadTriviaData()");
        EXPECT_FALSE(Save().Holder().IsBusy()) << "no load is made";
        EXPECT_EQ(ShownCount(), 0) << "the message waits for the screens";
        Gui("CanDisplayMsg()");
        EXPECT_TRUE(Shown(TRIVIASAVE::MESSAGE_NO_BLOCKS));
        EXPECT_EQ(ShownCount(), 1);
        g_msgSystem->RemoveAllMessages();
        Gui("SaveTriviaData()");
        ASSERT_TRUE(Finish());
        EXPECT_EQ(CountLogged("SAVED"), 0);
        EXPECT_TRUE(Shown(TRIVIASAVE::MESSAGE_NO_BLOCKS)) << "the save says it too";
        EXPECT_EQ(ShownCount(), 1);
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << "the file in the folder's place is left alone";
    }
    HostSetStorageRoot(m_storage.c_str());
}

TEST_F(SaveTest, PlayingWithoutSavingWritesNothing)
{
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(Gui("ContinueWOsave()").GetBool(false));
    EXPECT_TRUE(Gui("SaveTriviaData()").GetBool(false));
    EXPECT_TRUE(Gui("SaveFirstTime()").GetBool(false));
    EXPECT_FALSE(Save().Holder().IsBusy());
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(StoredRecord().empty());
    EXPECT_EQ(Record().skipIntro, 1) << "the record is still refreshed";
}

// A damaged "trivia.bin" in a new run: reported corrupt (pending until allowed), never read past its end;
// a record of the right version is replaced by a fresh one, any other is left until a later save.
TEST_F(SaveTest, ADamagedSaveFileIsReportedCorrupt)
{
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    Record().accumulatedScore = 3000;
    PUZZLETYPEMANAGER::m_richMediaIndex = 3;
    Gui("SaveFirstTime()");
    ASSERT_TRUE(Finish());
    const std::vector<uint8_t> good = StoredRecord();
    ASSERT_EQ(good.size(), 5648u);

    struct DAMAGE
    {
        const char* m_what;
        std::vector<uint8_t> m_bytes;
        bool m_rewritten;
    };
    auto with = [&](size_t at, uint8_t value)
    {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    // Fields out of range under a matching checksum: the load refuses them all the same.
    auto resummed = [](std::vector<uint8_t> bytes)
    {
        const uint32_t sum = GAMETRACKDATA::Checksum(bytes.data());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = uint8_t(sum >> (24 - 8 * i));
        GAMETRACKDATA probe;
        EXPECT_TRUE(GAMETRACKDATA::CheckCRC(bytes.data(), 5648));
        EXPECT_FALSE(probe.Read(bytes.data(), 5648));
        return bytes;
    };
    std::vector<uint8_t> counted = good;
    counted[8] = 0x01;
    counted[9] = 0xE0; // 480 text entries, the list's capacity
    counted = resummed(counted);
    // The media rotation's position (the big-endian word at 5644) past its table's eight entries.
    ASSERT_EQ(good[5647], 3);
    const std::vector<uint8_t> rotated = resummed(with(5647, 8));
    const DAMAGE damages[] = {
        {"version 20", with(0, 20), false},
        {"empty", {}, false},
        {"one byte", cut(1), true},
        {"cut at 100", cut(100), true},
        {"cut by one", cut(5647), true},
        {"flipped count", with(9, good[9] ^ 0x04), true},
        {"flipped score", with(5510, good[5510] ^ 0x80), true},
        {"count out of range", counted, true},
        {"rotation position out of range", rotated, true},
    };
    for (const DAMAGE& damage : damages)
    {
        SCOPED_TRACE(damage.m_what);
        OverwriteStoredRecord(damage.m_bytes);
        NewRun();
        Gui("LoadTriviaData()");
        ASSERT_TRUE(Finish());
        EXPECT_TRUE(Save().IsCorruptMessagePending());
        EXPECT_EQ(ShownCount(), 0);
        EXPECT_EQ(Record().version, damage.m_rewritten ? 21 : 0);
        EXPECT_EQ(Record().m_askedQuestions.Count(0), 0);
        EXPECT_EQ(PUZZLETYPEMANAGER::m_richMediaIndex, 0) << "the rotation keeps its start";
        Gui("CanDisplayMsg()");
        EXPECT_TRUE(Shown(TRIVIASAVE::MESSAGE_CORRUPT));
        EXPECT_EQ(ShownCount(), 1);
        const std::vector<uint8_t> after = StoredRecord();
        if (damage.m_rewritten)
        {
            // A fresh valid record of the reset values (the score is kept in memory).
            ASSERT_EQ(after.size(), 5664u);
            EXPECT_TRUE(GAMETRACKDATA::CheckCRC(after.data(), 5664));
            EXPECT_EQ(after[9], 0) << "the reset lists";
        }
        else
            EXPECT_EQ(after, damage.m_bytes) << "nothing rewritten";
    }
}

TEST_F(SaveTest, ACorruptFileWithMessagesAllowedIsShownAtOnce)
{
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    Gui("SaveFirstTime()");
    ASSERT_TRUE(Finish());
    std::vector<uint8_t> bytes = StoredRecord();
    bytes[0] = 3;
    OverwriteStoredRecord(bytes);
    NewRun();
    Gui("CanDisplayMsg()");
    EXPECT_EQ(ShownCount(), 0);
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(Shown(TRIVIASAVE::MESSAGE_CORRUPT));
    EXPECT_FALSE(Save().IsCorruptMessagePending());
}

TEST_F(SaveTest, ABannerRewrittenWhileTheSaveIsMissingIsReportedCorrupt)
{
    SGC_ACTIONDATA::s_BannerFileHasBeenReWritten = true;
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    EXPECT_FALSE(Save().IsFirstTime());
    EXPECT_TRUE(Save().IsCorruptMessagePending());
}

// Every storage read of a load answering a corrupt-data result in turn (through --nand-fail): reported
// corrupt, or (a read that only the list's index needs) a good load; never anything else.
TEST_F(SaveTest, AReadAnsweringCorruptDataIsReportedAtEveryStep)
{
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    Record().accumulatedScore = 1234;
    Gui("SaveFirstTime()");
    ASSERT_TRUE(Finish());
    bool corruptSeen = false;
    for (uint32_t skip = 0; skip < 8; ++skip)
    {
        SCOPED_TRACE(skip);
        NewRun();
        HostNandResetFaults();
        // As the host option gives it: the read after `skip` more answers -5 (a corrupt block).
        const std::string fault = "read:-5:" + std::to_string(skip);
        ASSERT_EQ(HostFaultParseOption("moonvale", "--nand-fail", fault.c_str(), stderr),
                  HOSTFAULT_OPTION_VALUE);
        Gui("LoadTriviaData()");
        ASSERT_TRUE(Finish());
        if (Save().IsCorruptMessagePending())
            corruptSeen = true;
        else
            EXPECT_EQ(Record().accumulatedScore, 1234) << "loaded whole";
    }
    EXPECT_TRUE(corruptSeen);
}

TEST_F(SaveTest, TwoSavesAtOnceMakeOneContent)
{
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    Record().accumulatedScore = 10;
    Gui("SaveTriviaData()");
    Record().accumulatedScore = 20;
    Gui("SaveTriviaData()");
    EXPECT_TRUE(Save().Holder().IsBusy());
    ASSERT_TRUE(Finish());
    EXPECT_EQ(CountLogged("SAVED"), 2);
    ASSERT_EQ(SAVEGAMECONTEXT::m_Entries.m_contents.size(), 1u);
    NewRun();
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Record().accumulatedScore, 20);
}

// Power cut (--nand-power-cut) at every storage call of a save in turn: the next run reads the previous
// record whole, or for the first save no record or the whole new one.
TEST_F(SaveTest, ASaveCutByPowerAtAnyCallLeavesAWholeRecord)
{
    for (bool first : {true, false})
    {
        bool finishedUncut = false;
        for (uint32_t step = 1; step < 200 && !finishedUncut; ++step)
        {
            SCOPED_TRACE(std::string(first ? "first save" : "later save") + ", cut at " +
                         std::to_string(step));
            HostNandResetFaults();
            std::filesystem::remove_all(Home());
            SAVEGAMECONTEXT::m_Entries = VFS_EntryFile();
            GAMETRACKDATA previous;
            if (!first)
            {
                NewRun();
                Gui("LoadTriviaData()");
                ASSERT_TRUE(Finish());
                Record().accumulatedScore = 111;
                Gui("SaveFirstTime()");
                ASSERT_TRUE(Finish());
                previous = Record();
            }
            NewRun();
            Gui("LoadTriviaData()");
            ASSERT_TRUE(Finish());
            Record().accumulatedScore = 222;
            const uint32_t before = HostNandStepCount();
            // As the host option gives it: the step-th storage call from now.
            ASSERT_EQ(
                HostFaultParseOption("moonvale", "--nand-power-cut", std::to_string(step).c_str(), stderr),
                HOSTFAULT_OPTION_VALUE);
            Gui(first ? "SaveFirstTime()" : "SaveTriviaData()");
            ASSERT_TRUE(Finish());
            finishedUncut = HostNandStepCount() - before < step;
            GAMETRACKDATA written = Record();
            HostNandResetFaults();

            NewRun();
            Gui("LoadTriviaData()");
            ASSERT_TRUE(Finish());
            EXPECT_FALSE(Save().IsCorruptMessagePending());
            if (Record().version != 21)
            {
                EXPECT_TRUE(first) << "the previous record is lost";
                EXPECT_TRUE(Save().IsFirstTime());
                continue;
            }
            const std::vector<uint8_t> read = Bytes(Record());
            if (finishedUncut)
                EXPECT_EQ(read, Bytes(written));
            else
                EXPECT_TRUE(read == Bytes(written) || (!first && read == Bytes(previous)))
                    << "score " << Record().accumulatedScore;
        }
        EXPECT_TRUE(finishedUncut);
    }
}

// An unmount that keeps answering corrupt data is asked again a bounded number of times, then the request
// ends with a message and the next save runs.
TEST_F(SaveTest, AnUnmountThatKeepsFailingIsGivenUp)
{
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    Gui("SaveFirstTime()");
    ASSERT_TRUE(Finish());
    Record().accumulatedScore = 77;
    Gui("SaveTriviaData()");
    // Every file the unmount opens answers corrupt data.
    HostNandFailCall(HOSTNAND_OPEN, NAND_RESULT_ECC_CRIT, 0, 0);
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(LoggedPart("still answers corrupt data after 4 unmounts: given up"));
    EXPECT_TRUE(Save().IsCorruptMessagePending());
    HostNandResetFaults();
    Gui("SaveTriviaData()");
    ASSERT_TRUE(Finish());
    NewRun();
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Record().accumulatedScore, 77);
}

// The load's regional texts: in region 1 the storage texts take their French (French console) or UK (English
// and Dutch consoles) variants; a Spanish console's title logo is the Castilian one in region 1.
TEST_F(SaveTest, TheLoadTakesTheRegionsStorageTexts)
{
    CreateResourceManager(UNISTRINGSMANAGERCreator, g_UNISTRINGSManager, "UNISTRINGS", RESOURCEFLAG_NOPOOL);
    CreateResourceManager(GUIPICTUREMANAGERCreator, g_GUIPICTUREManager, "GUIPICTURE",
                          RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
    auto* logo = static_cast<GUIPICTUREMASTER*>(g_GUIPICTUREManager->AddMaster("common/logo"));
    const int savedRegion = APP::m_wiiSkuRegion;
    struct CASE
    {
        uint8_t m_language;
        int m_region;
        const char* m_suffix; // null: the texts stay
        const char* m_logo;   // null: the logo stays
    };
    const CASE cases[] = {
        {SC_LANG_FRENCH, 1, "_FRENCH", nullptr},
        {SC_LANG_ENGLISH, 1, "_UK", nullptr},
        {SC_LANG_DUTCH, 1, "_UK", nullptr},
        {SC_LANG_FRENCH, 0, nullptr, nullptr},
        {SC_LANG_ENGLISH, 0, nullptr, nullptr},
        {SC_LANG_GERMAN, 1, nullptr, nullptr},
        {SC_LANG_SPANISH, 1, nullptr, "SHDR:hud/hud_cinequa_title_cas"},
        {SC_LANG_SPANISH, 0, nullptr, "SHDR:hud/hud_cinequa_title_spa"},
    };
    const char* names[] = {"messages/notenoughmemoryinode", "messages/notenoughmemoryblock",
                           "buttons/gotodatamanagement", "messages/fileiscorrupt"};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_language) + " in region " + std::to_string(c.m_region));
        HOSTSETTINGS settings;
        settings.m_language = c.m_language;
        HostSetSettings(settings);
        APP::m_wiiSkuRegion = c.m_region;
        for (const char* name : names)
        {
            g_UNISTRINGSManager->SetText(name, L"plain");
            for (const char* suffix : {"_FRENCH", "_UK"})
            {
                const std::string variant = std::string(name) + suffix;
                const std::wstring text(variant.begin(), variant.end());
                g_UNISTRINGSManager->SetText(variant.c_str(), text.c_str());
            }
        }
        TEXTUREDESC before;
        before.m_name = "SHDR:hud/logo";
        logo->SetTexture(before);
        NewRun();
        Gui("LoadTriviaData()");
        ASSERT_TRUE(Finish());
        for (const char* name : names)
        {
            const std::string expected = c.m_suffix ? std::string(name) + c.m_suffix : "plain";
            EXPECT_EQ(std::wstring(g_UNISTRINGSManager->GetText(name, L"")),
                      std::wstring(expected.begin(), expected.end()))
                << name;
        }
        EXPECT_STREQ(logo->GetTexture().m_name.S(), c.m_logo ? c.m_logo : "SHDR:hud/logo");
    }
    APP::m_wiiSkuRegion = savedRegion;
    HostSetSettings(HOSTSETTINGS());
    EndRun();
    g_UNISTRINGSManager = nullptr;
    g_GUIPICTUREManager = nullptr;
}

TEST_F(SaveTest, ReturnToDataManagerLeavesTheProgram)
{
    static HostLeaveKind s_kind;
    static int s_leaves;
    s_leaves = 0;
    HostSetLeaveHandler([](HostLeaveKind kind, const char*) { s_kind = kind, ++s_leaves; });
    Gui("ReturnToDataManager()");
    HostSetLeaveHandler(nullptr);
    EXPECT_EQ(s_leaves, 1);
    EXPECT_EQ(s_kind, HOSTLEAVE_RETURN_TO_MENU);
}

// A question asked while the save waits for its write step (the match goes on): the file holds the checksum
// of its own bytes, and the next run reads the record whole.
TEST_F(SaveTest, AQuestionAskedWhileTheSaveWaitsIsWrittenUnderItsOwnChecksum)
{
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    Gui("SaveFirstTime()");
    ASSERT_TRUE(Finish());
    for (const char* save : {"SaveTriviaData()", "SaveTriviaData()"})
    {
        Record().accumulatedScore = 41000;
        Gui(save);
        EXPECT_TRUE(Save().Holder().IsBusy()) << "the request is on its way to the write";
        m_gui->m_askedQuestions.Append(PUZZLE_TYPE_TEXT, SAFEID(7, 3, SAFEIDTYPE_RESOURCEMASTER));
        ASSERT_TRUE(Finish());
        const std::vector<uint8_t> stored = StoredRecord();
        EXPECT_TRUE(GAMETRACKDATA::CheckCRC(stored.data(), uint32_t(stored.size())));
    }
    NewRun();
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    EXPECT_FALSE(Save().IsCorruptMessagePending());
    EXPECT_EQ(Record().accumulatedScore, 41000);
    EXPECT_EQ(m_gui->m_askedQuestions.Count(PUZZLE_TYPE_TEXT), 2);
}

// A new content the storage refuses (its index full at 64 contents) comes with the id 0, which names another
// content: the request ends there with the space message, and nothing is written.
TEST_F(SaveTest, ARefusedNewContentEndsTheSaveWithTheSpaceMessage)
{
    VFS_EntryFile crowded;
    for (int i = 0; i < SGC_ACTIONDATA::MAX_LISTED_CONTENTS; ++i)
        crowded.m_contents.push_back(VFS_Content(("content" + std::to_string(i)).c_str()));
    std::vector<uint8_t> index(crowded.GetBufferSize());
    crowded.WriteToBuffer(index.data());
    std::filesystem::create_directories(Home());
    std::ofstream(Home() / "ENTRY.DIR", std::ios::binary)
        .write(reinterpret_cast<const char*>(index.data()), std::streamsize(index.size()));
    NewRun();
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    ASSERT_TRUE(Save().IsFirstTime()) << "no content of the game among the 64";
    Gui("CanDisplayMsg()");
    Gui("SaveFirstTime()");
    ASSERT_TRUE(Finish());
    EXPECT_EQ(CountLogged("SAVED"), 0);
    EXPECT_TRUE(StoredRecord().empty()) << "no trivia.bin in any content";
    EXPECT_EQ(ShownCount(), 1);
    EXPECT_TRUE(Shown(TRIVIASAVE::MESSAGE_NO_BLOCKS) || Shown(TRIVIASAVE::MESSAGE_NO_INODES));
}

// Every storage read and open of a load answering "busy" in turn: a read of the file that fails so writes
// nothing over it. "FileIsCorrupt" shows, as for an unreadable file, and the file is kept until the player answers it:
// "continue without saving" keeps it for the run, closing the message lets the next save write.
TEST_F(SaveTest, AReadThatFailsForAnotherCauseThanCorruptionKeepsTheFileUntilThePlayerAnswers)
{
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    Record().accumulatedScore = 41000;
    Gui("SaveFirstTime()");
    ASSERT_TRUE(Finish());
    const std::vector<uint8_t> kept = StoredRecord();
    ASSERT_FALSE(kept.empty());
    int readFailures = 0;
    for (int call = 0; call < 16; ++call)
    {
        const uint32_t skip = uint32_t(call % 8);
        SCOPED_TRACE((call < 8 ? "read after " : "open after ") + std::to_string(skip));
        NewRun();
        HostNandResetFaults();
        ClearLog();
        HostNandFailCall(call < 8 ? HOSTNAND_READ : HOSTNAND_OPEN, NAND_RESULT_BUSY, skip, 1);
        Gui("LoadTriviaData()");
        ASSERT_TRUE(Finish());
        HostNandResetFaults();
        // The storage's own line for a failed read of a file (not of its index).
        if (!LoggedPart("Read from File failed"))
            continue; // the busy answer fell on another read
        // The answer the player gives: the message's OK (closing it) or "continue without saving".
        const bool playOn = ++readFailures % 2 == 0;
        EXPECT_TRUE(Save().DoesSaveWaitForChoice());
        Gui("SaveTriviaData()");
        ASSERT_TRUE(Finish());
        EXPECT_EQ(StoredRecord(), kept) << "pending message: the file is kept";
        Gui("CanDisplayMsg()");
        EXPECT_TRUE(Shown(TRIVIASAVE::MESSAGE_CORRUPT));
        Gui("SaveTriviaData()");
        ASSERT_TRUE(Finish());
        EXPECT_EQ(StoredRecord(), kept) << "the message unanswered: the file is kept";
        EXPECT_EQ(CountLogged("SAVED"), 0);
        if (playOn)
            Gui("ContinueWOsave()");
        g_msgSystem->CloseMessage();
        Gui("SaveTriviaData()");
        ASSERT_TRUE(Finish());
        if (playOn)
        {
            EXPECT_EQ(StoredRecord(), kept) << "no saving in this run";
            continue;
        }
        EXPECT_EQ(CountLogged("SAVED"), 1) << "the player closed the message: saves write again";
        // The next case starts from the file as it was.
        OverwriteStoredRecord(kept);
    }
    EXPECT_GE(readFailures, 2);
}
