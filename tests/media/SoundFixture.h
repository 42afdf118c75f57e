// The sound back-end as the game runs it, in one process: a temporary disc with banks written by the bank
// writer, the kernel's clocks, the command manager, a resource root with the sound-effect and sound managers
// of the plug-in (the kit started on the host's audio library, with no device: the test pulls the mix), a
// listener the test moves, and the log recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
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
#include "scripting/KernelCommands.h"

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
    // Runs a command of the copy the way a script's typed call does (element 0 is the command's name).
    SRESULT Command(CMDBASE* target, const char* name, std::vector<SRESULT> values)
    {
        SRESULT word;
        word.SetValue(name);
        values.insert(values.begin(), word);
        CMDINFO* command = FindCommand(name, target->GetCmdType(), int(values.size()));
        EXPECT_NE(command, nullptr) << name;
        if (!command)
            return SRESULT();
        CALLBACKARGUMENT arguments(values.data(), unsigned(values.size()), CALLBACKARGUMENT::LUA,
                                   target->GetSafeId());
        return target->RunCmdInto(command, arguments);
    }
    static SRESULT Number(float number)
    {
        SRESULT value;
        value.SetValue(number);
        return value;
    }
    static SRESULT Text(const char* text)
    {
        SRESULT value;
        value.SetValue(text);
        return value;
    }
    bool Logged(const std::string& part) const { return m_log.Saw(part); }

    LOGRECORDER m_log{HOSTLOG_TRACE};
    KERNEL m_kernel;
    CMDMGR* m_manager = nullptr;
    KERNELCOMMANDS* m_root = nullptr;
    TESTLISTENER m_listener;
};
