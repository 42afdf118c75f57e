// The text-bank reader on the disc's banks and on damaged ones, and the language switch writing the texts
// into wide-string attributes only.
#include <fstream>
#include <sstream>

#include "TextFixture.h"
#include "gui/gui.h"
#include "text/TextBankReader.h"

// A template with one attribute of each kind a bank may aim at.
class BANKPROBEMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(BANKPROBEMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
    const CONSTANTSTRING<wchar_t>& GetLines(unsigned long i) const { return m_lines[i]; }
    void SetLines(unsigned long i, const CONSTANTSTRING<wchar_t>& text) { m_lines[i] = text; }
    const wchar_t* GetCaption() const { return m_caption.S(); }
    void SetCaption(const FIXEDSTRING<512, wchar_t>& text) { m_caption = text.S(); }
    int GetCount() const { return m_count; }
    void SetCount(int count) { m_count = count; }
    const CONSTANTSTRING<char>& GetNarrow() const { return m_narrow; }
    void SetNarrow(const CONSTANTSTRING<char>& text) { m_narrow = text; }

    // Three elements, matching the count of 3 in the "Lines" row below. GetLines and SetLines
    // index without a bounds check, so the valid range is 0 to 2.
    CONSTANTSTRING<wchar_t> m_lines[3];
    FIXEDSTRING<512, wchar_t> m_caption;
    // The start value differs from the 12 that the switch test's bank offers, so finding 7
    // afterwards proves the attribute was not written.
    int m_count = 7;
    CONSTANTSTRING<char> m_narrow;
};
KORVAN_CMD_DEFINE_TYPE_ID(BANKPROBEMASTER)
KORVAN_CMD_DEFINE_ABSTRACT(BANKPROBEMASTER, RESOURCEMASTER)
CMDINFO BANKPROBEMASTER::_CMD_BANKPROBEMASTER[] = {KORVAN_CMD_END_ROW};
// Two wide-string kinds and two others (an int and a narrow string) sit side by side, so one bank
// can aim at both the writable and the refused kinds. The names here are the third part of a bank
// id, as in "BNKP:probe:Lines:2".
ATTINFO BANKPROBEMASTER::_ATT_BANKPROBEMASTER[] = {
    AttArrayRow<ATTTYPE_UNICODESTRING>("Lines", 3, &BANKPROBEMASTER::GetLines, &BANKPROBEMASTER::SetLines),
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("Caption", &BANKPROBEMASTER::GetCaption, &BANKPROBEMASTER::SetCaption),
    AttRow<ATTTYPE_INT>("Count", &BANKPROBEMASTER::GetCount, &BANKPROBEMASTER::SetCount),
    AttRow<ATTTYPE_STRING>("Narrow", &BANKPROBEMASTER::GetNarrow, &BANKPROBEMASTER::SetNarrow),
    KORVAN_ATT_END_ROW};

// Makes probe templates reachable from a bank: the type code "BNKP" is the first part of the ids
// aimed at them, and NewMaster decides the class behind each template name.
class BANKPROBEMANAGER : public RESOURCEMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override { return new BANKPROBEMASTER(this, name); }
    const char* GetResourceTypeCode() override { return "BNKP"; }
};

namespace
{
// A bank as the disc holds it: UTF-16LE with its byte-order mark.
std::string Bank(const std::u16string& xml)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : xml)
    {
        // Low byte first, so U+00E9 is stored as E9 00, in the same order as the mark FF FE. The
        // string may therefore hold zero bytes and must be handled by its size, not as a C string.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::string DiscFile(const std::string& path)
{
    // Binary mode keeps the UTF-16 bytes unchanged. A file that can't be opened gives an empty
    // string rather than an error, so a missing bank shows up later as missing entries.
    std::ifstream in(std::string(KORVAN_SAMPLE_DISC) + "/" + path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The entries a reader hands out of a bank's bytes, as the switch reads them (the units swapped).
std::vector<std::pair<std::wstring, std::wstring>> Entries(std::string bytes)
{
    // Turns FF FE into FE FF and every later pair likewise. Testing i + 1 against the size leaves
    // an odd last byte alone and also copes with empty input, where size() - 1 would wrap round.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    // Held in a local for the whole loop, because the reader is given a bare pointer into this
    // vector.
    const std::vector<wchar_t> units = TextBankUnits(bytes.data(), static_cast<uint32_t>(bytes.size()));
    TEXTBANKREADER reader;
    reader.setStreamFile(units.data());
    reader.GoFirst();
    // The buffers are shared by all calls, which is harmless because each entry is copied into
    // strings before the next read. 8192 units leave room for the longest text, 8,191 characters,
    // and its terminator.
    static wchar_t id[1024];
    static wchar_t text[8192];
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    // The limit of 100 ends the loop even if a damaged bank kept the reader returning true.
    // ReadText runs first, so a 101st entry would be read and then dropped.
    while (reader.ReadText(id, text) && entries.size() < 100)
        entries.emplace_back(id, text);
    return entries;
}
} // namespace

class TextBankTest : public TextTest
{
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked here before the managers are used.
        if (HasFatalFailure())
            return;
        static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(BANKPROBEMASTER, RESOURCEMASTER)};
        RegisterCmdTypes(rows, 1, "TextBankTest");
        m_probes = new BANKPROBEMANAGER();
        RESOURCES::AddManager(m_probes, nullptr, "BANKPROBE", 0);
        // The banks go onto the temporary disc under the same relative paths, where the switch
        // looks for them by language name.
        for (const char* language : {"english", "french", "spanish", "german", "italian"})
        {
            const std::string path = std::string("data/languages/") + language + ".xml";
            Write(path, DiscFile(path));
        }
        // Placeholder texts, equal to none of the bank texts the tests expect, so a match can only
        // come from a switch.
        for (const char* name : {"disc/title", "disc/body", "disc/question", "disc/letters", "disc/language"})
            g_UNISTRINGSManager->SetText(name, L"(english)");
    }

    // Returns a copy, so a value taken before a switch is not altered by it.
    static std::wstring Named(const char* name) { return g_UNISTRINGSManager->GetText(name, L"?"); }

    BANKPROBEMANAGER* m_probes = nullptr;
};

TEST_F(TextBankTest, TheDiscsBanksHoldEveryNamedStringInTheirLanguage)
{
    // The banks are first read directly, which checks entry order and ids, and then applied
    // through the switch. The size check guards the fixed indexes below; the other languages use
    // at(4), which throws if the bank is too short.
    const auto french = Entries(DiscFile("data/languages/french.xml"));
    // The disc's own named strings come first; the question tool's texts follow them.
    ASSERT_GE(french.size(), 5u);
    EXPECT_EQ(french[0].first, L"UNIS:disc/title:Text:0");
    EXPECT_EQ(french[0].second, L"Bienvenue \x00E0 Moonvale");
    EXPECT_EQ(french[2].second, L"Quel fleuve traverse Paris\x00A0?");
    for (const char* language : {"english", "spanish", "german", "italian"})
        EXPECT_EQ(Entries(DiscFile(std::string("data/languages/") + language + ".xml")).at(4).first,
                  L"UNIS:disc/language:Text:0")
            << language;

    ASSERT_TRUE(ApplyLanguageTextBank("german"));
    EXPECT_EQ(Named("disc/question"), L"Welcher Fluss flie\x00DFt durch Paris?");
    // The first screen names the button that starts the game: + (A there clicks what the pointer is on).
    EXPECT_EQ(Named("disc/body"), L"Dr\x00FC"
                                  L"cke +, um zu beginnen. Jede Antwort z\x00E4hlt!");
    // German is left out because its plus sign is followed by a comma, so a search for " + " would
    // not find it.
    for (const char* language : {"english", "french", "spanish", "italian"})
    {
        ASSERT_TRUE(ApplyLanguageTextBank(language));
        EXPECT_NE(Named("disc/body").find(L" + "), std::wstring::npos) << language;
    }
    ASSERT_TRUE(ApplyLanguageTextBank("spanish"));
    EXPECT_EQ(Named("disc/question"), L"\x00BFQu\x00E9 r\x00EDo atraviesa Par\x00EDs?");
    ASSERT_TRUE(ApplyLanguageTextBank("italian"));
    EXPECT_EQ(Named("disc/language"), L"Italiano");
    ASSERT_TRUE(ApplyLanguageTextBank("english"));
    EXPECT_EQ(Named("disc/title"), L"Welcome to Moonvale");
}

TEST_F(TextBankTest, DamagedBanksGiveWhatTheyHoldWhole)
{
    EXPECT_TRUE(Entries(Bank(u"<other><textfield><id>UNIS:a:Text:0</id></textfield></other>")).empty());
    EXPECT_TRUE(Entries(Bank(u"<textbank></textbank>")).empty());
    EXPECT_TRUE(Entries("").empty());
    // Four fields but three entries: the one inside <x> is not a direct child of the root and is
    // passed over. The mixed-case root name is accepted, and the input ends in the middle of a
    // text with no closing tags.
    const auto entries = Entries(Bank(u"<TextBank><textfield><text>lost</text></textfield>"
                                      u"<textfield><id>UNIS:b:Text:0</id></textfield>"
                                      u"<x><textfield><id>nested</id></textfield></x>"
                                      u"<textfield><id>UNIS:c:Text:0</id><text>c&amp;d"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], std::make_pair(std::wstring(), std::wstring())) << "no id: both empty";
    EXPECT_EQ(entries[1], std::make_pair(std::wstring(L"UNIS:b:Text:0"), std::wstring()));
    EXPECT_EQ(entries[2].first, L"UNIS:c:Text:0") << "a cut file still hands out its last entry";
    // Ids and texts are cut to 256 and 8,191 characters.
    const std::u16string longId(300, u'i');
    // Both lengths exceed their limits, 300 against 256 and 9000 against 8,191, so each cut is
    // really exercised.
    const std::u16string longText(9000, u't');
    const auto cut = Entries(Bank(u"<textbank><textfield><id>" + longId + u"</id><text>" + longText +
                                  u"</text></textfield></textbank>"));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].first.size(), 256u);
    EXPECT_EQ(cut[0].second.size(), 8191u);
    // Without a stream the reader reads nothing.
    TEXTBANKREADER empty;
    // Such small buffers are enough only because no stream is set; a real read can deliver up to
    // 8,191 characters.
    wchar_t id[300], text[300];
    ClearLog();
    EXPECT_FALSE(empty.ReadText(id, text));
    EXPECT_EQ(CountLogged("parsing of xml files not opened with the FILELOADER is not supported"), 1);
}

TEST_F(TextBankTest, TheSwitchWritesWideStringAttributesOnlyAndSkipsWhatNamesNothing)
{
    // The downcast is valid because this manager's NewMaster creates BANKPROBEMASTER objects.
    auto* probe = static_cast<BANKPROBEMASTER*>(m_probes->AddMaster("probe"));
    Write("data/languages/test.xml",
          Bank(u"<textbank>"
               u"<textfield><id>BNKP:probe:Lines:2</id><text>third \x00E9</text></textfield>"
               u"<textfield><id>BNKP:probe:Caption:5</id><text>caption</text></textfield>"
               u"<textfield><id>BNKP:probe:Count:0</id><text>12</text></textfield>"
               u"<textfield><id>BNKP:probe:Narrow:0</id><text>narrow</text></textfield>"
               u"<textfield><id>BNKP:nobody:Lines:0</id><text>x</text></textfield>"
               u"<textfield><id>BNKP:probe:Missing:0</id><text>x</text></textfield>"
               u"<textfield><id>BNKP:probe:Lines:1</id><text></text></textfield>"
               u"<textfield><id>BNKP:probe</id><text>x</text></textfield>"
               u"<textfield><id>UNIS:disc/title:Text:0</id><text>first</text></textfield>"
               u"<textfield><id>UNIS:disc/title:Text:0</id><text>second</text></textfield>"
               u"</textbank>"));
    // Element 1 gets a text beforehand; if it were still empty, an ignored empty entry would look
    // the same as a written one.
    probe->SetLines(1, CONSTANTSTRING<wchar_t>(L"kept"));
    ClearLog();
    // The switch reports success although several entries can't be applied: a bad entry is logged
    // and the ones after it are still processed.
    ASSERT_TRUE(ApplyLanguageTextBank("test"));
    EXPECT_EQ(std::wstring(probe->GetLines(2).S()), L"third \x00E9");
    EXPECT_EQ(std::wstring(probe->GetCaption()), L"caption") << "the index is ignored for one element";
    EXPECT_EQ(probe->GetCount(), 7);
    EXPECT_STREQ(probe->GetNarrow().S(), "");
    // One for Count and one for Narrow, the two attributes that exist but are not wide strings.
    EXPECT_EQ(CountLogged("Error - Invalid type name"), 2);
    EXPECT_EQ(CountLogged("Error could not get master for:BNKP:nobody"), 1);
    EXPECT_EQ(CountLogged("Error - could not find attPtr: Missing"), 1);
    EXPECT_EQ(std::wstring(probe->GetLines(1).S()), L"kept") << "an empty text changes nothing";
    // Comes from the id "BNKP:probe", which stops after the template name.
    EXPECT_EQ(CountLogged("text bank id names no attribute"), 1);
    EXPECT_EQ(Named("disc/title"), L"second") << "a later entry wins";
    // The failed lookup must not have created the template as a side effect.
    EXPECT_EQ(m_probes->FindMaster("nobody"), nullptr);
}

TEST_F(TextBankTest, TheGuiStoresTheLanguageOnlyAfterASwitch)
{
    GUI gui;
    ClearLog();
    gui.SetLanguage(CONSTANTSTRING<char>(""));
    EXPECT_EQ(CountLogged("SetLanguage >> will use the templates on the data folder"), 1);
    gui.SetLanguage(CONSTANTSTRING<char>("klingon"));
    EXPECT_EQ(CountLogged("SetLanguage> could not find data/languages/klingon.xml"), 1);
    // A failed switch must not store its language. If it did, this call would count as a repeat,
    // like "FRENCH" below, and the log count would stay at 1.
    gui.SetLanguage(CONSTANTSTRING<char>("klingon"));
    EXPECT_EQ(CountLogged("could not find data/languages/klingon.xml"), 2) << "tried again";
    gui.SetLanguage(CONSTANTSTRING<char>("french"));
    EXPECT_EQ(Named("disc/title"), L"Bienvenue \x00E0 Moonvale");
    // Overwrites the bank's text by hand: applying the French bank again would bring "Bienvenue"
    // back, so "changed" surviving shows that the call was skipped.
    g_UNISTRINGSManager->SetText("disc/title", L"changed");
    gui.SetLanguage(CONSTANTSTRING<char>("FRENCH"));
    EXPECT_EQ(Named("disc/title"), L"changed") << "the same language in other letter case does nothing";
}
