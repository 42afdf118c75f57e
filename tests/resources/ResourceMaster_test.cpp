// Masters and copies: the pool hands out the most recently freed copy first, given-back handles resolve to
// nothing, pruning keeps one copy, activation queues a copy once, and kinds without copies fail with their
// log lines.
#include "ResourceFixture.h"

#include "materials/Shader.h"
#include "models/Decal.h"

namespace
{
// Gives each test a fresh kind with one master "m" that has no copies yet.
class ResourceCopiesTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        // Must come first, because it creates g_resources, which AddKind and AddMaster rely on.
        ResourcesTest::SetUp();
        m_kind = AddKind("TEST", nullptr, 0);
        m_master = static_cast<LOADMASTER*>(m_kind->AddMaster("m"));
    }

    TESTMANAGER* m_kind = nullptr;
    LOADMASTER* m_master = nullptr;
};

// The free copies form a stack, and a handle stands for one use of a copy rather than for the
// object itself.
TEST_F(ResourceCopiesTest, TheMostRecentlyFreedCopyIsHandedOutFirst)
{
    RESOURCE* a = m_master->GetUnusedCopy();
    RESOURCE* b = m_master->GetUnusedCopy();
    ASSERT_NE(a, b);
    EXPECT_EQ(m_master->GetCopyCount(), 2);
    EXPECT_EQ(m_master->GetFirstUsedCopy(), b) << "newest first";
    EXPECT_TRUE(a->IsAcquired());
    EXPECT_TRUE(m_master->IsLoaded()) << "OnLoad ran before the first copy";

    // Saved while the copy is in use, since Release takes the handle away from it.
    const SAFEID handleOfA = a->GetSafeId();
    a->Release();
    // Released last, so b lies on top of the free stack and is handed out before a.
    b->Release();
    EXPECT_EQ(m_master->GetUsedCount(), 0);
    EXPECT_EQ(g_resources->GetResource(handleOfA), nullptr);
    EXPECT_FALSE(a->GetSafeId().Valid());

    EXPECT_EQ(m_master->GetUnusedCopy(), b);
    RESOURCE* again = m_master->GetUnusedCopy();
    EXPECT_EQ(again, a) << "the same object again";
    EXPECT_EQ(g_resources->GetResource(handleOfA), nullptr) << "the old handle names one finished use";
    EXPECT_EQ(g_resources->GetResource(a->GetSafeId()), a);
    EXPECT_EQ(m_master->GetCopyCount(), 2);
    // Four requests were served with two creations, so the later two reused existing objects.
    EXPECT_EQ(m_master->m_created, 2);
}

// Follows one master through pruning with no copy in use, with one in use, and through forced
// removal.
TEST_F(ResourceCopiesTest, PruningDeletesFreeCopiesAndKeepsOneWhenNoneIsUsed)
{
    RESOURCE* copies[3];
    for (RESOURCE*& copy : copies)
        copy = m_master->GetUnusedCopy();
    // Freed in array order, which puts copies[2] on top of the stack, and that is the one pruning
    // keeps.
    for (RESOURCE* copy : copies)
        copy->Release();
    m_master->RemoveUnusedCopies();
    EXPECT_EQ(m_master->GetCopyCount(), 1);
    EXPECT_EQ(m_master->GetFirstFreeCopy(), copies[2]) << "the top of the free stack stays";
    m_master->RemoveUnusedCopies();
    EXPECT_EQ(m_master->GetCopyCount(), 1);

    // Takes the surviving free copy, so the total remains 1.
    RESOURCE* used = m_master->GetUnusedCopy();
    for (int i = 0; i < 3; ++i)
        m_master->LoadMinCopies(); // nothing more: one copy exists
    EXPECT_EQ(m_master->GetCopyCount(), 1);
    RESOURCE* spare[3];
    for (RESOURCE*& copy : spare)
        copy = m_master->GetUnusedCopy();
    for (RESOURCE* copy : spare)
        copy->Release();
    m_master->RemoveUnusedCopies();
    EXPECT_EQ(m_master->GetCopyCount(), 1) << "with a copy in use every free copy goes";
    EXPECT_EQ(m_master->GetUsedCount(), 1);

    // Empties the log so that the checks for absent messages below cover only the removals that
    // follow.
    ClearLog();
    m_master->RemoveCopies(false);
    EXPECT_EQ(m_master->GetCopyCount(), 1);
    EXPECT_TRUE(used->IsAcquired());
    // The loader threads may log their start at any time: only the remaining-copies message counts.
    EXPECT_FALSE(LoggedPart("There are remaining")) << "no remaining-copies message";

    // With true, copies in use are released and deleted too; used must not be touched after this.
    m_master->RemoveCopies(true);
    EXPECT_EQ(m_master->GetCopyCount(), 0);
    EXPECT_EQ(m_master->GetUsedCount(), 0);
    EXPECT_EQ(m_master->m_destroyed, 6); // 2 + 3 free copies, then the used one
    EXPECT_TRUE(LoggedPart("Releasing 1 used copies of m"));
    EXPECT_FALSE(LoggedPart("There are remaining"));
}

TEST_F(ResourceCopiesTest, ActivationQueuesACopyOnceAndReleaseOfAnUnusedCopyDoesNothing)
{
    RESOURCE* copy = m_master->GetUnusedCopy();
    copy->Activate(true);
    copy->Activate(true);
    EXPECT_EQ(m_kind->GetActiveResourceCount(), 1);
    copy->Activate(false);
    copy->Activate(false);
    EXPECT_EQ(m_kind->GetActiveResourceCount(), 0);
    EXPECT_EQ(m_kind->GetFirstActiveResource(), nullptr);

    // Active when released, so Release itself has to take it off the kind's active list.
    copy->Activate(true);
    copy->Release();
    EXPECT_FALSE(copy->IsActive()) << "giving back deactivates";
    EXPECT_EQ(m_kind->GetActiveResourceCount(), 0);
    copy->Release();
    EXPECT_EQ(m_master->GetUsedCount(), 0);
    EXPECT_EQ(m_master->GetFirstFreeCopy(), copy);
    // A second push would have linked the copy to itself, turning the free stack into an endless
    // loop.
    EXPECT_EQ(copy->GetNextCopy(), nullptr) << "on the free stack once";
}

TEST_F(ResourceCopiesTest, DeletingAUsedCopyReportsItAndGivesItBack)
{
    // Left in use and active, so that deleting its master has to deal with both states.
    RESOURCE* copy = m_master->GetUnusedCopy();
    copy->Activate(true);
    m_master->RemoveCopies(false); // the used copy stays
    // Deleting the master deletes the copy in use through the release path.
    EXPECT_TRUE(m_kind->RemoveMaster(m_master->GetSafeId()));
    // Neither the active list nor the root's copy table may still refer to the deleted copy.
    EXPECT_EQ(m_kind->GetActiveResourceCount(), 0);
    EXPECT_EQ(g_resources->GetCopyCount(), 0);
    EXPECT_TRUE(LoggedPart("Releasing 1 used copies of m"));
}

TEST_F(ResourceCopiesTest, AKindWithoutCopiesLogsAndHandsOutNothing)
{
    m_master->m_makesCopies = false;
    EXPECT_EQ(m_master->GetUnusedCopy(), nullptr);
    EXPECT_TRUE(Logged("CreateCopy> could not create copy for TEST:m"));
    EXPECT_TRUE(Logged("ERROR!! - not unused copies for resource m"));

    // A bare base-class master on the stack, never added to the kind. It cannot make copies and
    // logs a message of its own.
    RESOURCEMASTER plain(m_kind, "plain");
    EXPECT_EQ(plain.GetUnusedCopy(), nullptr);
    EXPECT_TRUE(LoggedPart("ERROR! trying to create a copy of plain (RESOURCEMASTER)"));
}

TEST_F(ResourcesTest, PrecachingMakesTheFirstCopyAndStandsADecalInForAShader)
{
    TESTMANAGER* kind = AddKind("TEST", nullptr, 0);
    LOADMASTER* master = static_cast<LOADMASTER*>(kind->AddMaster("m"));
    g_resources->Precache("TEST:m");
    EXPECT_EQ(master->GetCopyCount(), 1);
    // Precaching makes the copy and leaves it free, ready for the first real request.
    EXPECT_EQ(master->GetUsedCount(), 0);
    g_resources->Precache("TEST:none");
    EXPECT_TRUE(Logged("Precache> cannot precache unexisting master TEST:none"));
    // A missing master counts as ready; otherwise anyone waiting for a misspelt name would wait
    // forever.
    EXPECT_TRUE(g_resources->IsPrecacheReady("TEST:none"));
    EXPECT_TRUE(g_resources->IsPrecacheReady("TEST:m"));
    master->MarkNotQueried();
    EXPECT_FALSE(g_resources->IsPrecacheReady("TEST:m"));
    master->MarkReady();
    EXPECT_TRUE(g_resources->IsPrecacheReady(master));

    // A shader master is precached through the decal master of its short name, made when missing.
    CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
    CreateResourceManager(DECALMANAGERCreator, g_DECALManager, "DECAL",
                          RESOURCEFLAG_ADDIFNOTFOUND | RESOURCEFLAG_ATTACHABLE);
    g_SHADERManager->AddMaster("color/white");
    // Asking about readiness must not create the decal master, as the count of 0 below confirms;
    // only Precache does that.
    EXPECT_TRUE(g_resources->IsPrecacheReady("SHDR:color/white")) << "no decal master: nothing to wait for";
    EXPECT_EQ(g_DECALManager->GetMasterCount(), 0);
    g_resources->Precache("SHDR:color/white");
    RESOURCEMASTER* decal = g_DECALManager->FindMaster("color/white");
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->GetCopyCount(), 1) << "the decal master's first copy";
    EXPECT_EQ(decal->GetUsedCount(), 0);
}
} // namespace
