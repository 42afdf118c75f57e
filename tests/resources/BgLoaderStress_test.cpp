// Two loader threads and the main thread on 10,000 masters: requests, dependencies, copies needed early,
// releases and aborts in a random order from a fixed seed. Every item must end loaded or aborted, with no
// item left behind.
#include "ResourceFixture.h"

#include <random>

#include "foundation/PlatformUtil.h"

namespace
{
constexpr int MASTERS = 10000;
constexpr int OPERATIONS = 40000;

TEST_F(ResourcesTest, TenThousandItemsEndLoadedOrAborted)
{
    TESTMANAGER* kind = AddKind("LOAD", nullptr, 0);
    std::vector<LOADMASTER*> masters;
    char name[16];
    for (int i = 0; i < MASTERS; ++i)
    {
        std::snprintf(name, sizeof(name), "m%d", i);
        masters.push_back(AddLoadMaster(kind, name));
    }
    // Per master: a load was asked for and not aborted since.
    std::vector<bool> wanted(MASTERS, false);
    std::vector<RESOURCE*> held;
    std::mt19937 random(20261216);
    int requests = 0, aborts = 0, early = 0;
    for (int op = 0; op < OPERATIONS; ++op)
    {
        const int i = static_cast<int>(random() % MASTERS);
        LOADMASTER* master = masters[i];
        switch (random() % 6)
        {
        case 0:
        case 1:
            master->Ask();
            wanted[i] = true;
            ++requests;
            break;
        case 2:
            // Dependencies point to lower indices only, so they never form a loop.
            if (i > 0)
                master->AddLoadingDependency(masters[random() % i]);
            break;
        case 3:
            master->AbortLoadInBackground();
            wanted[i] = false;
            ++aborts;
            break;
        case 4:
        {
            // An aborted master stays in its loading state with no item: its copy is handed out unready.
            const bool hasItem = master->GetPendingItem() != nullptr;
            if (RESOURCE* copy = master->GetUnusedCopy())
            {
                held.push_back(copy);
                if (hasItem && !copy->IsReady())
                    ADD_FAILURE() << "a copy with an item was handed out unready: " << i;
                early += hasItem ? 1 : 0;
            }
            break;
        }
        default:
            if (!held.empty())
            {
                const size_t at = random() % held.size();
                held[at]->Release();
                held[at] = held.back();
                held.pop_back();
            }
            break;
        }
        if (op % 64 == 0)
            g_resources->Step();
    }
    for (RESOURCE* copy : held)
        copy->Release();

    // Items made only by dependencies were never asked for: aborting them lets what waits for them start.
    // Then the threads finish the queue; the bound only stops a broken loader from hanging the test.
    for (LOADMASTER* master : masters)
    {
        if (master->GetPendingItem() && !master->GetPendingItem()->m_queued)
            master->AbortLoadInBackground();
    }
    for (int frame = 0; frame < 60000 && g_resources->GetBgLoadingQueueSize() > 0; ++frame)
    {
        g_resources->UpdateFinishedLoadingItems();
        Sleep(1);
    }
    ASSERT_EQ(g_resources->GetBgLoadingQueueSize(), 0);
    // The last items a thread held: aborting waits for them.
    for (LOADMASTER* master : masters)
        master->AbortLoadInBackground();

    int loaded = 0;
    for (int i = 0; i < MASTERS; ++i)
    {
        LOADMASTER* master = masters[i];
        EXPECT_EQ(master->GetPendingItem(), nullptr) << i;
        if (wanted[i])
        {
            EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_READY) << "asked for and never aborted: " << i;
        }
        if (master->m_loads > 0)
            ++loaded;
        EXPECT_EQ(master->GetUsedCount(), 0);
    }
    EXPECT_GT(requests, 0);
    EXPECT_GT(aborts, 0);
    EXPECT_GT(early, 0);
    EXPECT_GT(loaded, 0);
    EXPECT_EQ(static_cast<int>(LOADMASTER::LoadOrder().size()),
              [&]
              {
                  int total = 0;
                  for (LOADMASTER* master : masters)
                      total += master->m_loads;
                  return total;
              }());
    EXPECT_EQ(g_resources->GetCopyCount(), 0);
}
} // namespace
