// Registries and names: "CODE:name", "CODE*name" and bare names, case rules, the "type not recognized"
// message, stale handles, renames onto a taken name, a full registry, and giving back a copy whose
// registration failed.
#include "ResourceFixture.h"

#include "media/SoundManager.h"

namespace
{
class ResourceNamesTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        m_shaders = AddKind("SHDR", "SHADER", RESOURCEFLAG_NOPOOL);
        m_decals = AddKind("DECL", "DECAL", RESOURCEFLAG_ADDIFNOTFOUND);
        CreateResourceManager(SOUNDMANAGERCreator, g_SOUNDManager, "SOUND", RESOURCEFLAG_ATTACHABLE);
        m_white = m_shaders->AddMaster("color/white");
    }

    TESTMANAGER* m_shaders = nullptr;
    TESTMANAGER* m_decals = nullptr;
    RESOURCEMASTER* m_white = nullptr;
};

TEST_F(ResourceNamesTest, TextsNameMastersByCodeOrByAManagerThatRecognisesThem)
{
    const SAFEID white = m_white->GetSafeId();
    RESOURCEMASTER* beep = g_SOUNDManager->AddMaster("beep.wav");
    struct CASE
    {
        const char* text;
        SAFEID expected;
    } cases[] = {
        {"SHDR:color/white", white},
        {"SHDR*color/white", white},
        {"shdr:COLOR/WHITE", white},          // the registry ignores case
        {"beep.wav", beep->GetSafeId()},      // no code: the sound manager recognises it
        {"XXXX:beep.wav", beep->GetSafeId()}, // an unknown code is cut off all the same
        {"", SAFEID::NOTVALID},
        {nullptr, SAFEID::NOTVALID},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(g_resources->GetResourceMasterId(c.text), c.expected) << (c.text ? c.text : "null");

    // A lower-case code does not select the shader manager, so the missing master is not made.
    EXPECT_EQ(g_resources->GetResourceMasterId("shdr:color/black"), SAFEID::NOTVALID);
    EXPECT_TRUE(Logged("ERROR!! resource shdr:color/black type not recognized!! use resource type codes!"));
    // A code that selects a kind which creates masters makes one, with the short name alone.
    RESOURCEMASTER* made = g_resources->GetMaster(g_resources->GetResourceMasterId("DECL*logo"));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetFullName(), "DECL:logo");
    EXPECT_EQ(g_resources->GetMaster("decl:LOGO"), made);
}

TEST_F(ResourceNamesTest, GetManagerForResourceMovesPastACodeOnlyWhenItFindsAManager)
{
    struct CASE
    {
        const char* text;
        RESOURCEMANAGER* manager;
        const char* rest;
        bool logged;
    } cases[] = {
        {"SHDR:a", m_shaders, "a", false},
        {"DECL*b", m_decals, "b", false},
        {"SHDR", nullptr, "SHDR", true}, // four characters carry no code
        {"ZZZZ:c.wav", g_SOUNDManager, "c.wav", false},
        {"ZZZZ:c", nullptr, "ZZZZ:c", true},
        {"x", nullptr, "x", false}, // one character: no message
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.text);
        ClearLog();
        const char* text = c.text;
        EXPECT_EQ(g_resources->GetManagerForResource(&text), c.manager);
        EXPECT_STREQ(text, c.rest);
        EXPECT_EQ(LoggedPart("type not recognized"), c.logged);
    }
}

TEST_F(ResourceNamesTest, StaleHandlesResolveToNothing)
{
    TESTMANAGER* kind = AddKind("TEST", nullptr, 0);
    RESOURCEMASTER* first = kind->AddMaster("first");
    const SAFEID old = first->GetSafeId();
    EXPECT_TRUE(kind->RemoveMaster(old));
    RESOURCEMASTER* second = kind->AddMaster("second");
    EXPECT_EQ(second->GetSafeId().GetIndex(), old.GetIndex()) << "the freed slot is reused";
    EXPECT_EQ(g_resources->GetMaster(old), nullptr);
    EXPECT_EQ(g_resources->GetMaster(second->GetSafeId()), second);

    // A handle of the right slot and serial but another type, and handles out of range.
    const SAFEID id = second->GetSafeId();
    EXPECT_EQ(g_resources->GetMaster(SAFEID(id.GetSerial(), id.GetIndex(), SAFEIDTYPE_ACTOR)), nullptr);
    EXPECT_EQ(g_resources->GetMaster(SAFEID(id.GetSerial(), 20000, SAFEIDTYPE_RESOURCEMASTER)), nullptr);
    EXPECT_EQ(g_resources->GetResource(SAFEID::NOTVALID), nullptr);
    EXPECT_EQ(g_resources->GetResource(SAFEID(0, 0, SAFEIDTYPE_ACTOR)), nullptr);

    // A master handle given to GetResource hands out a copy of it.
    RESOURCE* copy = g_resources->GetResource(id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMaster(), second);
    EXPECT_EQ(g_resources->GetResource(copy->GetSafeId()), copy);
    EXPECT_EQ(RESOURCES::GetObjectByHandle(id), second);
    EXPECT_EQ(second->GetUsedCount(), 1) << "the handle lookup of a master for GetObject hands out nothing";
}

TEST_F(ResourceNamesTest, RenamingOntoATakenNameAppendsTheSerialCounter)
{
    RESOURCEMASTER* black = m_shaders->AddMaster("color/black");
    black->SetName(CONSTANTSTRING<char>("color/white"));
    // Two masters were registered, so the serial counter stands at 2.
    EXPECT_STREQ(black->GetFullName(), "SHDR:color/white2");
    EXPECT_STREQ(black->GetName().S(), "color/white2");
    EXPECT_EQ(g_resources->GetMaster("SHDR:color/white"), m_white);
    EXPECT_EQ(g_resources->GetMaster("SHDR:color/white2"), black);
    EXPECT_TRUE(Logged("SAFEINDEX::ApplyDuplicateAction> Used RENAMENEW (name: SHDR:color/white2)"));

    black->SetName(CONSTANTSTRING<char>(""));
    EXPECT_STREQ(black->GetFullName(), "SHDR:color/white2") << "an empty name changes nothing";
    black->SetName(CONSTANTSTRING<char>("color/grey"));
    EXPECT_EQ(g_resources->GetMaster("SHDR:color/grey"), black);
    EXPECT_EQ(g_resources->GetMaster("SHDR:color/white2"), nullptr);
}

TEST_F(ResourcesTest, AFullRegistryLeavesTheNewObjectWithoutAHandle)
{
    TESTMANAGER* kind = AddKind("TEST", nullptr, 0);
    char name[16];
    for (int i = 0; i < 16384; ++i)
    {
        std::snprintf(name, sizeof(name), "m%d", i);
        kind->AddMaster(name);
    }
    EXPECT_FALSE(Logged("SAFEINDEX::Insert> ERROR!!! Table is full"));
    RESOURCEMASTER* extra = kind->AddMaster("extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(extra->GetSafeId().Valid());
    EXPECT_EQ(g_resources->GetMaster(extra->GetSafeId()), nullptr);
    EXPECT_EQ(g_resources->GetMaster("TEST:extra"), nullptr);
    EXPECT_TRUE(Logged("SAFEINDEX::Insert> ERROR!!! Table is full"));
    EXPECT_TRUE(Logged("RegisterMaster> Could not insert master:extra"));
}

TEST_F(ResourcesTest, GivingBackACopyWhoseRegistrationFailedTouchesNoSlot)
{
    TESTMANAGER* kind = AddKind("TEST", nullptr, 0);
    RESOURCEMASTER* master = kind->AddMaster("m");
    std::vector<RESOURCE*> copies;
    for (int i = 0; i < 16384; ++i)
        copies.push_back(master->GetUnusedCopy());
    RESOURCE* unregistered = master->GetUnusedCopy();
    ASSERT_NE(unregistered, nullptr) << "handed out all the same";
    EXPECT_FALSE(unregistered->GetSafeId().Valid());
    const SAFEID last = copies.back()->GetSafeId();
    unregistered->Release();
    EXPECT_EQ(g_resources->GetCopyCount(), 16384) << "no other copy lost its slot";
    EXPECT_EQ(g_resources->GetResource(last), copies.back());
    EXPECT_EQ(master->GetUsedCount(), 16384);
}
} // namespace
