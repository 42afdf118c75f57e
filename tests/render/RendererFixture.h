// A renderer made and initialised for a test on the software GX, with the virtual clock and a kernel (whose
// raw time step the deferred release reads), and a render object that records when it is drawn.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Kernel.h"
#include "host/HostClock.h"
#include "platform/LogRecorder.h"
#include "render/Renderer.h"

// A drawable that appends its name to a shared list each time it is drawn.
class PROBEOBJECT : public RENDEROBJECT
{
public:
    PROBEOBJECT(std::string name, int z, std::vector<std::string>* drawn = nullptr)
        : m_name(std::move(name)), m_z(z), m_drawn(drawn)
    {
    }
    void Render() override
    {
        if (m_drawn)
            m_drawn->push_back(m_name);
    }
    bool RenderPass() override { return true; }
    void SetRenderZ(int z) override { m_z = z; }
    int GetRenderZ() const override { return m_z; }
    bool IsSolid() const override { return true; }

    std::string m_name;
    int m_z;
    std::vector<std::string>* m_drawn;
};

class RendererFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostClockSetVirtual(true);
        m_kernel = new KERNEL();
        g_kernel = m_kernel;
        g_renderer = MakeRenderer();
        ASSERT_EQ(g_renderer->Init(), 0);
    }
    void TearDown() override
    {
        g_renderer->Destroy();
        delete g_renderer;
        g_renderer = nullptr;
        g_kernel = nullptr;
        delete m_kernel;
        HostClockSetVirtual(false);
    }
    virtual RENDERER* MakeRenderer() { return new RENDERER(); }

    bool Logged(const std::string& text) const { return m_log.Saw(text); }

    LOGRECORDER m_log{HOSTLOG_TRACE};
    KERNEL* m_kernel = nullptr;
};
