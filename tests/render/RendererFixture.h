// A renderer made and initialised for a test on the software GX, with the virtual clock and a kernel (whose
// raw time step the deferred release reads), and a render object that records when it is drawn.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Kernel.h"
#include "host/HostClock.h"
#include "host/HostLog.h"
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
        HostLogSetSink(&RendererFixture::Sink);
        s_log.clear();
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
        HostLogSetSink(nullptr);
        HostClockSetVirtual(false);
    }
    virtual RENDERER* MakeRenderer() { return new RENDERER(); }

    // Whether a logged message contains the text.
    static bool Logged(const std::string& text)
    {
        for (const std::string& line : s_log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    static void Sink(HostLogLevel, const char* message) { s_log.push_back(message ? message : ""); }

    inline static std::vector<std::string> s_log;
    KERNEL* m_kernel = nullptr;
};
