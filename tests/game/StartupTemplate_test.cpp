// Logo-sequence templates: their defaults, the logo list read from the "startup" template file (grown in
// steps of four records, at most six), indexes out of range refused with their messages, and the copy of
// every attribute from another template.
#include <gtest/gtest.h>

#include "game/StartupTemplate.h"
#include "resources/ResourceFixture.h"

namespace
{
// The fixture stands up a manager for logo-sequence templates on top of the resource fixture.
// Tests get a template in one of two ways: by adding a master in code and calling its setters, or
// by writing data/templates/startup.kxr, loading it through LoadDefaultMasters and looking the
// master up by name. Both ways end in the same getters, which give defaults for logos without a
// record. The manager is a global, so a test must not keep a master past tear-down.
class StartupTemplateTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the code below would go on with a half-made fixture.
        if (HasFatalFailure())
            return;
        const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(STARTUPMASTER, RESOURCEMASTER)};
        RegisterCmdTypes(rows, 1, "StartupTemplateTest");
        CreateResourceManager(STARTUPMANAGERCreator, g_STARTUPManager, "STARTUP", RESOURCEFLAG_NOPOOL);
    }
    void TearDown() override
    {
        ResourcesTest::TearDown();
        // The pointer is cleared after the base tear-down, so it is still set while that runs and
        // the next test starts from null.
        g_STARTUPManager = nullptr;
    }

    STARTUPMASTER* Sequence(const char* name)
    {
        // A cast null pointer stays null, so callers must check the result before using it.
        return static_cast<STARTUPMASTER*>(g_STARTUPManager->FindMaster(name));
    }
};

// A template of each sequence: the properties given as (name, index, value).
std::string TemplateFile(const std::vector<std::tuple<const char*, int, const char*>>& properties)
{
    std::string file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Korvan>\n"
                       "  <object type=\"STARTUPMASTER\" name=\"intro\" version=\"1\">\n    <properties>\n";
    for (const auto& [name, index, value] : properties)
    {
        // The key is an underscore and the name in lower case: FadeInTime gives _fadeintime.
        std::string key = std::string("_") + name;
        // The detour through unsigned char is needed because tolower is undefined for a negative
        // char.
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A negative index leaves the index attribute out, which is how the single values such as
        // LogoCount are written. Values go in unescaped, so they must not hold characters that XML
        // reserves.
        file += std::string("      <p n=\"") + name + "\" k=\"" + key + "\"" +
                (index >= 0 ? " i=\"" + std::to_string(index) + "\"" : std::string()) + ">" + value +
                "</p>\n";
    }
    return file + "    </properties>\n  </object>\n</Korvan>\n";
}

TEST_F(StartupTemplateTest, TheManagerReadsTheStartupTemplatesOfItsKind)
{
    EXPECT_STREQ(g_STARTUPManager->GetResourceTypeCode(), "STRU");
    EXPECT_STREQ(g_STARTUPManager->GetTemplateName(), "startup");
    EXPECT_EQ(g_STARTUPManager->GetMastersCmdTypeToSave(), CMDTYPE_STARTUPMASTERId);
    EXPECT_GE(CMDTYPE_STARTUPMASTERId, 0);
    STARTUPMASTER* made = static_cast<STARTUPMASTER*>(g_STARTUPManager->AddMaster("made"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectVersion(), 1);
    EXPECT_FLOAT_EQ(made->GetFadeInTime(), 0.1f);
    EXPECT_FLOAT_EQ(made->GetFadeOutTime(), 0.1f);
    EXPECT_EQ(made->GetLogoCount(), 5);
    // The logo count is a plain attribute apart from the records: a new template says five logos
    // while its list is still empty.
    EXPECT_EQ(made->GetLogoRecordCount(), 0u);
    // The loop reads two indexes past the slot limit as well, because the getters answer with
    // defaults there instead of failing.
    for (unsigned long i = 0; i < STARTUP_LOGO_SLOTS + 2; ++i)
    {
        EXPECT_STREQ(made->GetImageLogo(i).S(), "") << i;
        EXPECT_FLOAT_EQ(made->GetLogoTime(i), 1.0f) << i;
        EXPECT_STREQ(made->GetVideoLogo(i).S(), "") << i;
    }
}

TEST_F(StartupTemplateTest, SettingLogoFourGrowsTheListAndTheUnsetLogosKeepTheirDefaults)
{
    Write("data/templates/startup.kxr", TemplateFile({{"FadeInTime", -1, "0.25"},
                                                      {"FadeOutTime", -1, "0.5"},
                                                      {"LogoCount", -1, "3"},
                                                      {"ImageLogo", 4, "logos/publisher"},
                                                      {"LogoTime", 1, "2.5"},
                                                      {"VideoLogo", 2, "films/studio"}}));
    ASSERT_TRUE(g_STARTUPManager->LoadDefaultMasters(false));
    STARTUPMASTER* intro = Sequence("intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_FLOAT_EQ(intro->GetFadeInTime(), 0.25f);
    EXPECT_FLOAT_EQ(intro->GetFadeOutTime(), 0.5f);
    EXPECT_EQ(intro->GetLogoCount(), 3);
    // Index 1 grows the list to four records, index 4 to the most, six.
    EXPECT_EQ(intro->GetLogoRecordCount(), 6u);
    EXPECT_STREQ(intro->GetImageLogo(4).S(), "logos/publisher");
    // Logo 4 was given only an image, so its time must still be the default.
    EXPECT_FLOAT_EQ(intro->GetLogoTime(4), 1.0f);
    EXPECT_FLOAT_EQ(intro->GetLogoTime(1), 2.5f);
    EXPECT_STREQ(intro->GetVideoLogo(2).S(), "films/studio");
    // Logo 1 has only a time and logo 2 only a film, so a value that leaked into another field or
    // a neighbouring record would show here.
    for (unsigned long i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(intro->GetImageLogo(i).S(), "") << i;
        EXPECT_FLOAT_EQ(intro->GetLogoTime(i), i == 1 ? 2.5f : 1.0f) << i;
        EXPECT_STREQ(intro->GetVideoLogo(i).S(), i == 2 ? "films/studio" : "") << i;
    }
}

TEST_F(StartupTemplateTest, TheListGrowsInStepsOfFour)
{
    STARTUPMASTER* sequence = static_cast<STARTUPMASTER*>(g_STARTUPManager->AddMaster("steps"));
    ASSERT_NE(sequence, nullptr);
    // The order of the rows matters, since one template goes through them all. Index 0 makes four
    // records, 3 and 2 fit in them, and 5 needs a second step, which would give eight but stops at
    // six. Index 4 then finds its record already there.
    const struct
    {
        unsigned long m_index;
        unsigned int m_records;
    } steps[] = {{0, 4}, {3, 4}, {2, 4}, {5, 6}, {4, 6}};
    for (const auto& step : steps)
    {
        sequence->SetLogoTime(step.m_index, 3.0f);
        EXPECT_EQ(sequence->GetLogoRecordCount(), step.m_records) << step.m_index;
        EXPECT_FLOAT_EQ(sequence->GetLogoTime(step.m_index), 3.0f) << step.m_index;
    }
}

TEST_F(StartupTemplateTest, IndexesPastTheSixthLogoAreRefusedWithTheirMessages)
{
    // Six is the first index refused, as the slots run from 0 to 5. The loader reports it with its
    // own message, different from the setters' messages below.
    Write("data/templates/startup.kxr",
          TemplateFile({{"ImageLogo", 6, "logos/seventh"}, {"LogoTime", 0, "4.0"}}));
    ASSERT_TRUE(g_STARTUPManager->LoadDefaultMasters(false));
    STARTUPMASTER* intro = Sequence("intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(
        LoggedPart("LoadEntityFromXMLNode> index 6 out of range for attribute ImageLogo in entity intro"));
    EXPECT_FLOAT_EQ(intro->GetLogoTime(0), 4.0f) << "the template's other values are read";
    // The four records come from the time at index 0; the refused image added none.
    EXPECT_EQ(intro->GetLogoRecordCount(), 4u);

    // Through the setters themselves: nothing is written and the list does not grow.
    intro->SetImageLogo(6, CONSTANTSTRING<char>("logos/seventh"));
    intro->SetLogoTime(7, 2.0f);
    intro->SetVideoLogo(100, CONSTANTSTRING<char>("films/far"));
    EXPECT_TRUE(LoggedPart("SetImageLogo> index 6 out of range for template:intro"));
    EXPECT_TRUE(LoggedPart("SetLogoTime> index 7 out of range for template:intro"));
    EXPECT_TRUE(LoggedPart("SetVideoLogo> index 100 out of range for template:intro"));
    EXPECT_EQ(intro->GetLogoRecordCount(), 4u);
    // Reading a refused index gives the default, not the value that was passed in.
    EXPECT_STREQ(intro->GetImageLogo(6).S(), "");
    EXPECT_FLOAT_EQ(intro->GetLogoTime(7), 1.0f);
}

TEST_F(StartupTemplateTest, AnotherTemplatesAttributesAreCopiedAll)
{
    STARTUPMASTER* from = static_cast<STARTUPMASTER*>(g_STARTUPManager->AddMaster("from"));
    STARTUPMASTER* to = static_cast<STARTUPMASTER*>(g_STARTUPManager->AddMaster("to"));
    ASSERT_TRUE(from && to);
    from->SetFadeInTime(0.3f);
    from->SetFadeOutTime(0.7f);
    from->SetLogoCount(6);
    // Index 5 takes the source straight to six records, so the copy has to bring over a full list
    // into a template that had none.
    from->SetImageLogo(5, CONSTANTSTRING<char>("logos/last"));
    from->SetLogoTime(0, 1.5f);
    from->SetVideoLogo(3, CONSTANTSTRING<char>("films/third"));
    ASSERT_TRUE(to->DoCloneAttributes(from));
    EXPECT_FLOAT_EQ(to->GetFadeInTime(), 0.3f);
    EXPECT_FLOAT_EQ(to->GetFadeOutTime(), 0.7f);
    EXPECT_EQ(to->GetLogoCount(), 6);
    EXPECT_EQ(to->GetLogoRecordCount(), 6u);
    EXPECT_STREQ(to->GetImageLogo(5).S(), "logos/last");
    EXPECT_FLOAT_EQ(to->GetLogoTime(0), 1.5f);
    // Record 5 was made for its image alone, so its default time has to arrive with it.
    EXPECT_FLOAT_EQ(to->GetLogoTime(5), 1.0f);
    EXPECT_STREQ(to->GetVideoLogo(3).S(), "films/third");
}
} // namespace
