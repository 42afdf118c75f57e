// The disc's rendering script builds the pass list; a hostile one that sets the rendering script again from
// inside itself is refused instead of running without end.
#include <gtest/gtest.h>

#include "MoonvaleRun.h"
#include "Pictures.h"

TEST(RenderingScript, ARenderingScriptThatRunsItselfAgainIsRefused)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    disc.Write("data/scripts/renderer/default.lua", R"(renderer.CreateRenderPass("main")
renderer.main.RenderFlag = 1
renderer.RenderingScript = "renderer/default"
Log("passes: " .. tostring(renderer.main ~= nil))
)");
    MOONVALERUN run = RunMoonvale(disc, {"--frames", std::to_string(BOOT_SKIPPED_BY), "--log", "log",
                                         "--input", WriteBootSkipInput(disc)});
    EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_NE(run.m_output.find("runs the rendering script again while it runs: refused"), std::string::npos)
        << run.m_output;
    EXPECT_NE(run.m_output.find("Setting rendering script to renderer/default"), std::string::npos);
}
