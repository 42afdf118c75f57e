// The boot-screen sequence loads one resource manager per frame and is ready after the last.
#include <gtest/gtest.h>

#include "app/Startup.h"
#include "resources/ResourceManager.h"
#include "resources/Resources.h"

namespace
{
class COUNTEDMANAGER : public RESOURCEMANAGER
{
public:
    void OnAllManagersLoaded() override { ++m_allLoaded; }
    const char* GetResourceTypeCode() override { return "CNTD"; }
    int m_allLoaded = 0;
};

TEST(Startup, LoadsOneManagerPerFrame)
{
    g_resources = new RESOURCES();
    COUNTEDMANAGER* managers[3];
    for (COUNTEDMANAGER*& manager : managers)
    {
        manager = new COUNTEDMANAGER();
        RESOURCES::AddManager(manager, nullptr, "COUNTED", 0);
    }
    STARTUP startup;
    startup.Init();
    EXPECT_FALSE(startup.IsStartupReady(0.1f, 0.0f));
    EXPECT_FLOAT_EQ(g_resources->GetLoadManagersProgress(), 1.0f / 3.0f);
    EXPECT_FALSE(startup.IsStartupReady(0.1f, 0.1f));
    EXPECT_EQ(managers[0]->m_allLoaded, 0);
    EXPECT_TRUE(startup.IsStartupReady(0.1f, 0.2f));
    for (COUNTEDMANAGER* manager : managers)
        EXPECT_EQ(manager->m_allLoaded, 1);
    EXPECT_TRUE(g_resources->AreAllManagersLoaded());
    delete g_resources;
    g_resources = nullptr;
}
} // namespace
