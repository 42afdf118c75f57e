// The boot-screen sequence's fixture: the resource root with the texture, shader and decal kinds (decal
// masters that make their copies without loading, or make none), remote 1 connected, and a sequence made
// through STARTUPCreator and stepped frame by frame.
#pragma once

#include <gtest/gtest.h>

#include "actors/AttachableResource.h"
#include "app/Input.h"
#include "app/Startup.h"
#include "foundation/PlatformUtil.h"
#include "host/HostClock.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "models/Decal.h"
#include "pad/PadHost.h"
#include "resources/ResourceFixture.h"

// The frame time of the sequence tests.
constexpr float FRAME = 0.1f;

// Decal masters that make their copies, or make none.
class FADEDECALMASTER : public DECALMASTER
{
public:
    FADEDECALMASTER(RESOURCEMANAGER* manager, const char* name, bool makesCopies)
        : DECALMASTER(manager, name), m_makesCopies(makesCopies)
    {
        // A master that makes no copy has nothing to load.
        if (!makesCopies)
            MarkReady();
    }
    RESOURCE* NewCopy() override { return m_makesCopies ? new DECALRESOURCE(this) : nullptr; }
    bool m_makesCopies;
};

class FADEDECALMANAGER : public DECALMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override
    {
        return new FADEDECALMASTER(this, name, m_makesCopies);
    }
    bool m_makesCopies = true;
};

inline FADEDECALMANAGER* s_decals = nullptr;

inline DECALMANAGER* FadeDecalManagerCreate()
{
    s_decals = new FADEDECALMANAGER();
    return s_decals;
}

class StartupTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        if (HasFatalFailure())
            return;
        HostClockSetVirtual(true);
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(FadeDecalManagerCreate, g_DECALManager, "DECAL", 0);
        HostPadResetAll();
        g_input = INPUTCreator();
        g_input->Init();
        HostPadConnect(0, HOSTPAD_EXT_NONE);
        g_input->Step();
    }
    void TearDown() override
    {
        delete m_startup;
        m_startup = nullptr;
        delete g_input;
        g_input = nullptr;
        HostPadResetAll();
        g_TEXTUREManager = nullptr;
        g_SHADERManager = nullptr;
        g_DECALManager = nullptr;
        HostClockSetVirtual(false);
        ResourcesTest::TearDown();
    }

    // Kinds of ours, so that the managers load over many frames.
    void AddKinds(int count)
    {
        for (int i = 0; i < count; ++i)
            AddKind("KIND", nullptr, 0);
    }

    void WriteStrap()
    {
        char image[128];
        STARTUP::StrapImagePath(g_resources->GetDefaultLanguageNumber(), image, sizeof image);
        Write(std::string("data/art/") + image, "not read until the texture is built");
    }

    void MakeStartup(bool withStrap)
    {
        if (withStrap)
            WriteStrap();
        m_startup = STARTUPCreator();
        m_startup->Init();
    }

    float FadeOpacity() const
    {
        return m_startup->m_fadeDecal ? m_startup->m_fadeDecal->GetOpacity() : -1.0f;
    }

    // One frame of FRAME seconds. While a screen's decal waits for the loader threads, the frame also leaves
    // them a millisecond.
    bool Frame()
    {
        const int32_t state = m_startup->m_bootState;
        const bool ready = m_startup->IsStartupReady(FRAME, 0.0f);
        if (state == STARTUP::BOOT_WAIT_STRAP || state == STARTUP::BOOT_LOADING_SCREEN)
            Sleep(1);
        return ready;
    }

    // Frames until the state changes from `state`; their count.
    int RunWhileIn(int32_t state, int limit = 1000)
    {
        int frames = 0;
        while (m_startup->m_bootState == state && frames < limit)
        {
            Frame();
            ++frames;
        }
        return frames;
    }

    // Frames until the sequence is ready, at most 1000.
    void RunUntilReady()
    {
        for (int frames = 0; !Frame() && frames < 1000; ++frames)
        {
        }
    }

    STARTUP* m_startup = nullptr;
};
