// Background loading, made deterministic by pausing the loader threads and loading on the main thread: one
// item per master, dependencies first, pause, abort, items that were never queued, and a copy that is
// needed before its data. One test lets the loader threads run and waits for what they finish.
#include "ResourceFixture.h"

#include "foundation/PlatformUtil.h"

namespace
{
class BgLoaderTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        m_kind = AddKind("LOAD", nullptr, 0);
        g_resources->PauseBgLoading(true);
    }

    std::vector<std::string> Order()
    {
        std::lock_guard<std::mutex> lock(LOADMASTER::LoadOrderLock());
        return LOADMASTER::LoadOrder();
    }

    TESTMANAGER* m_kind = nullptr;
};

using NAMES = std::vector<std::string>;

TEST_F(BgLoaderTest, RequestLoadQueuesOneItemPerMaster)
{
    LOADMASTER* a = AddLoadMaster(m_kind, "a");
    a->Ask();
    a->RequestLoad();
    EXPECT_EQ(g_resources->GetBgLoadingQueueSize(), 1);
    ASSERT_NE(a->GetPendingItem(), nullptr);
    EXPECT_TRUE(a->GetPendingItem()->m_queued);
    EXPECT_EQ(a->GetLoadState(), RESOURCELOAD_LOADING);
}

TEST_F(BgLoaderTest, ACopyNeededEarlyLoadsItsDependenciesFirstOnTheMainThread)
{
    LOADMASTER* a = AddLoadMaster(m_kind, "a");
    LOADMASTER* b = AddLoadMaster(m_kind, "b");
    LOADMASTER* c = AddLoadMaster(m_kind, "c");
    a->AddLoadingDependency(b);
    b->AddLoadingDependency(c);
    a->Ask();
    b->Ask();
    c->Ask();
    EXPECT_FALSE(a->GetPendingItem()->CanStartLoading());

    RESOURCE* copy = a->GetUnusedCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsReady());
    EXPECT_EQ(Order(), (NAMES{"c", "b", "a"}));
    for (LOADMASTER* master : {a, b, c})
    {
        EXPECT_EQ(master->GetPendingItem(), nullptr);
        EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_READY);
    }
    EXPECT_EQ(g_resources->GetBgLoadingQueueSize(), 0);
    EXPECT_TRUE(LoggedPart("resource LOAD:a copy"));
    EXPECT_TRUE(
        LoggedPart("needs to be acquired and is not ready (bad precaching!!)... will load in main thread!"));
    // Loading resumed afterwards, although the test had paused it.
    EXPECT_FALSE(g_bgLoadingPaused);
}

TEST_F(BgLoaderTest, AnItemThatWasNeverQueuedIsLoadedWhenItsCopyIsNeeded)
{
    LOADMASTER* a = AddLoadMaster(m_kind, "a");
    LOADMASTER* b = AddLoadMaster(m_kind, "b");
    LOADMASTER* c = AddLoadMaster(m_kind, "c");
    // Both items exist through their dependencies; no load was asked for.
    a->AddLoadingDependency(b);
    b->AddLoadingDependency(c);
    a->MarkNotReady();
    b->MarkNotReady();
    EXPECT_EQ(g_resources->GetBgLoadingQueueSize(), 0);

    RESOURCE* copy = a->GetUnusedCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsReady());
    EXPECT_EQ(Order(), (NAMES{"b", "a"}));
    EXPECT_EQ(a->GetPendingItem(), nullptr);
    EXPECT_EQ(b->GetPendingItem(), nullptr);
    EXPECT_TRUE(Logged("ExtractLoadingItemFromQueue> an item that was never queued is loaded now"));
}

TEST_F(BgLoaderTest, ACopyThatIsNotReadyAndHasNoItemIsHandedOutWithALogLine)
{
    LOADMASTER* a = AddLoadMaster(m_kind, "a");
    RESOURCE* copy = a->GetUnusedCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsReady());
    EXPECT_TRUE(copy->IsAcquired());
    EXPECT_TRUE(Logged("A COPY OF MASTER LOAD:a WAS NOT READY AND ALSO NOT QUEUED TO BE LOADED!!!"));
    EXPECT_TRUE(Order().empty());
}

TEST_F(BgLoaderTest, AbortTakesAQueuedItemOutSoNoThreadLoadsIt)
{
    LOADMASTER* a = AddLoadMaster(m_kind, "a");
    LOADMASTER* b = AddLoadMaster(m_kind, "b");
    a->Ask();
    b->Ask();
    a->AbortLoadInBackground();
    EXPECT_EQ(a->GetPendingItem(), nullptr);
    EXPECT_EQ(g_resources->GetBgLoadingQueueSize(), 1);
    a->AbortLoadInBackground(); // no item: nothing

    // A master with dependencies but no load asked for: deleting it deletes its item.
    LOADMASTER* c = AddLoadMaster(m_kind, "c");
    c->AddLoadingDependency(b);
    EXPECT_NE(c->GetPendingItem(), nullptr);
    EXPECT_TRUE(m_kind->RemoveMaster(c->GetSafeId()));
    // Deleting a master whose item is queued takes it out of the queue first.
    EXPECT_TRUE(m_kind->RemoveMaster(b->GetSafeId()));
    EXPECT_EQ(g_resources->GetBgLoadingQueueSize(), 0);
    EXPECT_TRUE(Order().empty());
    EXPECT_EQ(a->m_loads, 0);
}

TEST_F(BgLoaderTest, AMasterDeletedWithAQueuedItemLeavesNoneInTheQueue)
{
    // A kind that does not abort its load itself: the mix-in's destructor still takes the item out.
    class PLAINLOADER : public RESOURCEMASTER, public BGLOADERMASTER
    {
    public:
        PLAINLOADER() : RESOURCEMASTER(nullptr, "plain") {}
        void LoadInBackground() override { ++m_loads; }
        const char* GetBgLoadingName() override { return "plain"; }
        int m_loads = 0;
    };
    PLAINLOADER* master = new PLAINLOADER();
    master->RequestLoad();
    EXPECT_EQ(g_resources->GetBgLoadingQueueSize(), 1);
    delete master;
    EXPECT_EQ(g_resources->GetBgLoadingQueueSize(), 0);
}

TEST_F(BgLoaderTest, ProcessingByHandFindsNothingForAnItemTakenElsewhere)
{
    LOADMASTER* a = AddLoadMaster(m_kind, "a");
    a->Ask();
    BGLOADINGITEM* item = a->GetPendingItem();
    BGLOADINGITEM* taken;
    {
        OSLockMutex(&g_csBgLoading);
        taken = g_resources->ExtractLoadingItemFromQueue(item);
        OSUnlockMutex(&g_csBgLoading);
    }
    EXPECT_EQ(taken, item);
    // As a loader thread would: loaded, then handed to the finished list.
    EXPECT_FALSE(g_resources->ProcessLoadingItemInMainThread(item));
    item->Load();
    OSLockMutex(&g_csBgLoadingFinished);
    g_bgLoadingFinishedQueue.push_back(item);
    OSUnlockMutex(&g_csBgLoadingFinished);
    EXPECT_NE(a->GetPendingItem(), nullptr) << "finished but not completed";
    g_resources->Step();
    EXPECT_EQ(a->GetPendingItem(), nullptr) << "the frame step completes it";
    EXPECT_EQ(a->GetLoadState(), RESOURCELOAD_READY);
}

TEST_F(BgLoaderTest, LoaderThreadsTakeDependenciesFirst)
{
    EXPECT_EQ(g_resources->GetLoadingThreadCount(), 2);
    LOADMASTER* a = AddLoadMaster(m_kind, "a");
    LOADMASTER* b = AddLoadMaster(m_kind, "b");
    a->AddLoadingDependency(b);
    a->Ask(); // first in the queue, but waits for b
    b->Ask();
    g_resources->PauseBgLoading(false);
    // Frames until both are loaded; the bound only stops a broken loader from hanging the test.
    for (int frame = 0; frame < 20000 && (a->GetPendingItem() || b->GetPendingItem()); ++frame)
    {
        g_resources->UpdateFinishedLoadingItems();
        Sleep(1);
    }
    EXPECT_EQ(Order(), (NAMES{"b", "a"}));
    EXPECT_EQ(a->GetLoadState(), RESOURCELOAD_READY);
}

TEST_F(ResourcesTest, LoaderThreadsStopOnceAndTheRootWorksWithoutThem)
{
    EXPECT_EQ(g_resources->GetLoadingThreadCount(), 2);
    g_resources->DestroyLoadingThreads();
    EXPECT_EQ(g_resources->GetLoadingThreadCount(), 0);
    EXPECT_TRUE(Logged("Destroying 2 loading threads!"));
    ClearLog();
    g_resources->DestroyLoadingThreads();
    EXPECT_FALSE(LoggedPart("Destroying"));

    // With no thread, a needed copy still loads on the main thread.
    TESTMANAGER* kind = AddKind("LOAD", nullptr, 0);
    LOADMASTER* a = AddLoadMaster(kind, "a");
    a->Ask();
    EXPECT_TRUE(a->GetUnusedCopy()->IsReady());
}
} // namespace
