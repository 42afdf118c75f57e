// The sound back-end as the game runs it, in one process: a temporary disc with banks written by the bank
// writer, the kernel's clocks, the command manager, a resource root with the sound-effect and sound managers
// of the plug-in (the kit started on the host's audio library, with no device: the test pulls the mix), a
// listener the test moves, and the log recorded. Scripts run through the Lua and native interpreters; a copy
// whose commands a test runs hangs in slot 0 of an actor of the scene, where scripts reach sound copies
// ("scene.speaker.res0"): no root names a copy by itself.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "SoundBankWriter.h"
#include "app/App.h"
#include "app/Kernel.h"
#include "ax/AX.h"
#include "command/CmdMgr.h"
#include "command/HookLists.h"
#include "host/HostAudio.h"
#include "media/SoundFMODEX.h"
#include "media/SoundFxFMODEX.h"
#include "platform/LogRecorder.h"
#include "platform/SoundMeasure.h"
#include "platform/TempDisc.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"
#include "scene/Scene.h"
#include "scripting/KernelCommands.h"
#include "scripting/KorvanLUA.h"
#include "scripting/ScriptCalls.h"

class TESTLISTENER : public SOUNDLISTENERPROVIDER
{
public:
    void GetListener(VECTOR3* pos, VECTOR3* forward, VECTOR3* up) override
    {
        if (pos)
            *pos = m_pos;
        if (forward)
            *forward = VECTOR3(0.0f, 0.0f, 1.0f);
        if (up)
            *up = VECTOR3(0.0f, 1.0f, 0.0f);
    }
    VECTOR3 m_pos{0.0f, 0.0f, 0.0f};
};

class SoundTest : public TempDiscTest
{
protected:
    void SetUp() override
    {
        TempDiscTest::SetUp();
        APP::m_gamePath[0] = 0;
        g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
        ASSERT_TRUE(g_fileHandlerWii->Init());
        g_fileSystem = FILESYSTEMCreator();
        g_kernel = &m_kernel;
        m_manager = CMDMGRCreator();
        g_cmdMgr = m_manager;
        m_root = KERNELCOMMANDSCreator();
        ProvideMediaCmdTypes();
        KorvanLUAInit(nullptr);
        m_manager->Init();
        // No audio device: the test mixes.
        HostAudioSetMute(true);
        g_resources = new RESOURCES();
        KORVANFMODEXInit(nullptr);
        CreateResourceManager(SOUNDFXMANAGERCreator, g_SOUNDFXManager, "SOUNDFX", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(SOUNDMANAGERCreator, g_SOUNDManager, "SOUND", RESOURCEFLAG_ATTACHABLE);
        ASSERT_TRUE(g_fmodIsInitialized);
        g_SOUNDManager->SetListenerProvider(&m_listener);
        m_kernel.m_rawDt = m_kernel.m_gameDt = 1.0f / 60.0f;
    }

    void TearDown() override
    {
        // The scene's actors give their copies back before the managers go.
        if (m_scene)
        {
            delete m_scene;
            g_scene = nullptr;
            m_scene = nullptr;
        }
        delete g_resources;
        g_resources = nullptr;
        KORVANFMODEXDestroy();
        SOUNDMANAGERCreator = SOUNDMANAGERCreate;
        SOUNDFXMANAGERCreator = SOUNDFXMANAGERCreate;
        HostAudioSetMute(false);
        delete m_root;
        delete m_manager;
        g_cmdMgr = nullptr;
        g_kernel = nullptr;
        WithdrawMediaCmdTypes();
        ClearHookList(g_FUNCLIST_CmdLoadRunners);
        delete g_fileSystem;
        g_fileSystem = nullptr;
        delete g_fileHandlerWii;
        g_fileHandlerWii = nullptr;
        TempDiscTest::TearDown();
    }

    // data/sound/<file>.fsb holding the sources.
    void WriteBank(const std::string& file, const std::vector<SOUNDBANKSOURCE>& sources)
    {
        std::string why;
        std::vector<unsigned char> bank = WriteSoundBank(sources, &why);
        ASSERT_FALSE(bank.empty()) << why;
        Write("data/sound/" + file + ".fsb", std::string(bank.begin(), bank.end()));
    }
    // A master of a one-second PCM tone at 1 kHz, amplitude 0.5, Volume 255.
    SOUNDFMODEXMASTER* AddTone(const char* name, float seconds = 1.0f, float frequency = 1000.0f)
    {
        SOUNDBANKSOURCE tone = ToneSource(name, frequency, seconds, 0.5f);
        tone.m_vorbis = false;
        WriteBank(name, {tone});
        SOUNDFMODEXMASTER* master = static_cast<SOUNDFMODEXMASTER*>(g_SOUNDManager->AddMaster(name));
        master->SetFileName(CONSTANTSTRING<char>((std::string(name) + ".wav").c_str()));
        master->SetVolume(255);
        return master;
    }
    SOUNDFMODEXRESOURCE* Play(const char* name)
    {
        SOUNDFMODEXRESOURCE* copy = static_cast<SOUNDFMODEXRESOURCE*>(g_SOUNDManager->GetResource(name));
        EXPECT_NE(copy, nullptr) << name;
        if (copy)
            copy->Activate(true);
        return copy;
    }
    // Until the stream's reader has filled half its buffer (at most two seconds).
    static void WaitForStreamBuffer(SOUNDFMODEXMASTER* stream)
    {
        unsigned int buffered = 0;
        for (int wait = 0; wait < 2000 && buffered < 50 && stream->GetSound(); ++wait)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stream->GetSound()->getOpenState(nullptr, &buffered, nullptr, nullptr);
        }
    }
    // One frame: the clocks (real and game step), the manager's step (copies, listener, kit).
    void Frame(float real = 1.0f / 60.0f, float game = 1.0f / 60.0f)
    {
        m_kernel.m_rawDt = real;
        m_kernel.m_gameDt = game;
        g_SOUNDManager->Step();
    }
    // `seconds` of the host's mixed output, as floats.
    std::vector<float> Mix(double seconds)
    {
        std::vector<int16_t> pcm(size_t(seconds * 48000) * 2);
        AXMixFrames(pcm.data(), uint32_t(pcm.size() / 2));
        std::vector<float> out(pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i)
            out[i] = float(pcm[i]) / 32768.0f;
        return out;
    }
    double Level(double seconds = 0.05)
    {
        return soundmeasure::Rms(Mix(seconds), 0, size_t(seconds * 48000));
    }
    // A copy of the master played as an actor's slot plays it: in slot 0 of the scene's actor "speaker"
    // (made with the scene on first use), where a script reaches it as "scene.speaker.res0".
    SOUNDFMODEXRESOURCE* PlayOnSpeaker(const char* name)
    {
        if (!m_scene)
        {
            m_scene = SCENECreator();
            g_scene = m_scene;
            EXPECT_TRUE(m_scene->Init());
        }
        ACTOR* speaker = m_scene->ActorGet("speaker");
        if (!speaker)
        {
            speaker = m_scene->CreateActor("ACTOR");
            speaker->SetName(CONSTANTSTRING<char>("speaker"));
            speaker->OnCreate();
            speaker->Activate(true);
        }
        speaker->SetResources(0, CONSTANTSTRING<char>((std::string("SNFX:") + name).c_str()));
        auto* copy = dynamic_cast<SOUNDFMODEXRESOURCE*>(speaker->GetSlotCopy(0));
        EXPECT_NE(copy, nullptr) << name;
        return copy;
    }
    // A command of the speaker's copy as a script line calls it, e.g. Speaker("ChangeVolume(0.5)").
    static SRESULT Speaker(const std::string& call) { return SCRIPTCALLS::Lua("scene.speaker.res0." + call); }
    bool Logged(const std::string& part) const { return m_log.Saw(part); }

    LOGRECORDER m_log{HOSTLOG_TRACE};
    KERNEL m_kernel;
    CMDMGR* m_manager = nullptr;
    KERNELCOMMANDS* m_root = nullptr;
    TESTLISTENER m_listener;
    SCENE* m_scene = nullptr;
};
