// The GUI's step and draw: a screen of 32 clickable controls, each drawing one picture, with remote 1's
// cursor moving over them every frame (its focus, the clicks' and the pointer's decals), then the decals'
// step and the frame drawn through the renderer's main pass with the software GX on one thread. Reported in
// milliseconds a frame and as a fraction of the 16.7 ms of a 60 Hz frame ("of_frame"), beside the GUI's
// part alone (the same frame without drawing) and the frame without the GUI (clear and presentation).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "BenchTextures.h"
#include "actors/ActorsCmdTypes.h"
#include "app/Input.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "gui/Cursor.h"
#include "gui/GuiCmdTypes.h"
#include "gui/GuiGroup.h"
#include "gui/GuiInput.h"
#include "gui/GuiLayer.h"
#include "gui/GuiMessageSystem.h"
#include "gui/gui.h"
#include "gui/widgets/GuiPicture.h"
#include "gx/GXHost.h"
#include "host/HostClock.h"
#include "materials/ImageLoader.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "models/Decal.h"
#include "models/Mesh.h"
#include "models/ModelsCmdTypes.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scripting/KernelCommands.h"

namespace
{
constexpr int CONTROLS = 32;
constexpr float FRAME = 1.0f / 60.0f;

// The engine with the GUI, the decal kinds and a renderer whose main pass draws the GUI's decals.
class GUIBENCH
{
public:
    GUIBENCH()
    {
        g_kernel = &m_kernel;
        g_cmdMgr = CMDMGRCreator();
        m_root = KERNELCOMMANDSCreator();
        ProvideActorsCmdTypes();
        ProvideModelsCmdTypes();
        ProvideGuiCmdTypes();
        g_cmdMgr->Init();
        g_resources = new RESOURCES();
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(MESHMANAGERCreator, g_MESHManager, "MESH", 0);
        CreateResourceManager(DECALMANAGERCreator, g_DECALManager, "DECAL",
                              RESOURCEFLAG_ADDIFNOTFOUND | RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(CURSORMANAGERCreator, g_CURSORManager, "CURSOR", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(GUIGROUPMANAGERCreator, g_GUIGROUPManager, "GUIGROUP",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
        CreateResourceManager(GUIPICTUREMANAGERCreator, g_GUIPICTUREManager, "GUIPICTURE",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
        CreateResourceManager(GUIMESSAGEMANAGERCreator, g_GUIMESSAGEManager, "GUIMESSAGE",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
        g_GUIGROUPManager->OnLoad();
        g_renderer = new RENDERER();
        g_renderer->Init();
        RENDERPASS* pass = g_renderer->CreateRenderPass("main");
        pass->SetRenderFlag(1);
        pass->SetUpdateDecals(true);
        AddSolidTexturedShader("swatch", 0x30C030, 32, &m_images, &m_textures);
        AddSolidTexturedShader("pointer", 0xF0F0F0, 32, &m_images, &m_textures);
        g_input = INPUTCreator();
        g_gui = new GUI();
        g_gui->Init();
    }

    ~GUIBENCH()
    {
        g_gui->Destroy();
        delete g_gui;
        g_gui = nullptr;
        delete g_input;
        g_input = nullptr;
        for (TEXTUREMASTER* texture : m_textures)
            texture->ReleaseRef();
        delete g_resources;
        g_resources = nullptr;
        g_renderer->Destroy();
        delete g_renderer;
        g_renderer = nullptr;
        for (IMAGELOADER* image : m_images)
            delete image;
        delete m_root;
        delete g_cmdMgr;
        g_cmdMgr = nullptr;
        g_kernel = nullptr;
    }

    // The screen: 32 clickable groups in 8 columns and 4 rows, each with a picture, and the textured cursor.
    void ShowScreen()
    {
        GUIPICTUREMASTER* picture = static_cast<GUIPICTUREMASTER*>(g_GUIPICTUREManager->AddMaster("swatch"));
        TEXTUREDESC texture;
        texture.m_name = "swatch";
        picture->SetTexture(texture);
        GUIGROUPMASTER* button = static_cast<GUIGROUPMASTER*>(g_GUIGROUPManager->AddMaster("button"));
        button->SetMouseAreaSize(VECTOR2(1.0f, 1.0f));
        button->SetControl(0, CONSTANTSTRING<char>("GPCT:swatch"));
        GUIGROUPMASTER* screen = static_cast<GUIGROUPMASTER*>(g_GUIGROUPManager->AddMaster("screen"));
        for (int i = 0; i < CONTROLS; ++i)
        {
            screen->SetControl(i, CONSTANTSTRING<char>("GGRP:button"));
            screen->SetControlPos(i, VECTOR2(-0.4375f + 0.125f * (i % 8), -0.375f + 0.25f * (i / 8)));
            screen->SetControlSize(i, VECTOR2(0.1f, 0.2f));
        }
        CURSORMASTER* cursor = g_CURSORManager->GetDefaultCursor();
        TEXTUREDESC pointer;
        pointer.m_name = "pointer";
        cursor->SetTexture(pointer);
        cursor->SetSize(VECTOR2(0.05f, 0.0667f));
        g_gui->SetScreen(FIXEDSTRING<512, char>("screen"));
    }

    // One frame: the pointer moves to the next control, then the GUI, the decals and the drawing.
    void Frame(bool gui, bool draw = true)
    {
        m_kernel.m_rawDt = FRAME;
        m_kernel.m_gameDt = FRAME;
        m_kernel.m_realTime += FRAME;
        m_kernel.m_gameTime += FRAME;
        if (gui)
        {
            const int i = m_frame++ % CONTROLS;
            JOYNOTIFICATIONINFO info;
            info.m_pad = 0;
            info.m_pointerX = 0.0625f + 0.125f * (i % 8);
            info.m_pointerY = 0.125f + 0.25f * (i / 8);
            g_guiInput->OnJoystickPointerMove(info);
            g_gui->Step();
        }
        g_DECALManager->Step();
        g_MESHManager->Step();
        if (draw)
            g_renderer->ProcessRendering(0.0);
    }

private:
    KERNEL m_kernel;
    KERNELCOMMANDS* m_root = nullptr;
    std::vector<IMAGELOADER*> m_images;
    std::vector<TEXTUREMASTER*> m_textures;
    int m_frame = 0;
};

void BM_GuiFrame(benchmark::State& state)
{
    // The virtual clock, as headless runs have it: the frame's presentation waits for no real retrace.
    HostClockSetVirtual(true);
    HostGXSetThreadCount(1);
    GUIBENCH bench;
    bench.ShowScreen();
    for (int i = 0; i < CONTROLS; ++i)
        bench.Frame(true);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        bench.Frame(true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The share of a 60 Hz frame.
    state.counters["of_frame"] = seconds / static_cast<double>(state.iterations()) / (1.0 / 60.0);
}

// The GUI's part of that frame alone: the pointer, the GUI's step and the decals' step, nothing drawn.
void BM_GuiStep(benchmark::State& state)
{
    HostClockSetVirtual(true);
    GUIBENCH bench;
    bench.ShowScreen();
    for (int i = 0; i < CONTROLS; ++i)
        bench.Frame(true);
    for (auto _ : state)
        bench.Frame(true, false);
}

// The same frame without the GUI: the pass's clear and the frame's presentation alone.
void BM_EmptyFrame(benchmark::State& state)
{
    HostClockSetVirtual(true);
    HostGXSetThreadCount(1);
    GUIBENCH bench;
    for (auto _ : state)
        bench.Frame(false);
}

BENCHMARK(BM_GuiFrame)->Name("Gui/32")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiStep)->Name("Step/32")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFrame)->Name("Empty/32")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, "The GUI's step over the whole frame:", "Step", "Gui");
}
