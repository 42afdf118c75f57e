// The media side as the game runs it without a movie kit: a command manager whose interpreters record the
// scripts they run, a resource root with the script, film and flash managers, the media player, the kernel's
// clocks and a helper that calls a command as a script does (element 0 the command's name).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/Flash.h"
#include "media/MediaInstance.h"
#include "media/MediaPlayer.h"
#include "media/Video.h"
#include "app/Kernel.h"
#include "resources/DiscFixture.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"
#include "scripting/RecordingInterpreter.h"
#include "scripting/ScriptingCmdTypes.h"
#include "scripting/Scripts.h"

// An instance that counts its updates and asks to be drawn when told to; it queues a script when drawn.
class COUNTINGINSTANCE : public MEDIAINSTANCE
{
public:
    bool UpdatePlayer() override
    {
        ++m_updates;
        return m_draw;
    }
    bool RenderPlayer() override
    {
        ++m_renders;
        if (!m_script.empty())
            g_videoPlayer->AddEndingScripts(m_script.c_str());
        return true;
    }
    CMDBASE* GetCommandBasePointer() const override { return nullptr; }
    int GetMediaType() const override { return 7; }
    SAFEID GetMasterId() const override { return SAFEID(); }

    int m_updates = 0;
    int m_renders = 0;
    bool m_draw = false;
    std::string m_script;
};

class MediaTest : public DiscFixture
{
protected:
    void SetUp() override
    {
        DiscFixture::SetUp();
        ProvideScriptingCmdTypes();
        LoadRunnersInformation();
        m_cmdMgr = new RECORDINGCMDMGR;
        g_fileSystem = FILESYSTEMCreator();
        g_resources = new RESOURCES;
        CreateResourceManager(SCRIPTSMANAGERCreator, g_SCRIPTSManager, "SCRIPTS", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(VIDEOMANAGERCreator, g_VIDEOManager, "VIDEO", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(FLASHMANAGERCreator, g_FLASHManager, "FLASH", RESOURCEFLAG_ATTACHABLE);
        g_videoPlayer = new VIDEOPLAYER;
        g_kernel = &m_kernel;
    }

    void TearDown() override
    {
        delete g_resources;
        g_resources = nullptr;
        g_SCRIPTSManager = nullptr;
        delete g_videoPlayer;
        g_kernel = nullptr;
        g_videoPlayer = nullptr;
        delete g_fileSystem;
        g_fileSystem = nullptr;
        delete m_cmdMgr;
        WithdrawScriptingCmdTypes();
        DiscFixture::TearDown();
    }

    VIDEOMASTER* Clip(const char* templateName, const char* instanceName)
    {
        auto* clip = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster(templateName));
        EXPECT_NE(clip, nullptr);
        clip->m_instanceName = instanceName;
        g_videoPlayer->AddMediaInstance(clip);
        return clip;
    }
    void Script(const char* name, const char* text)
    {
        auto* master = dynamic_cast<SCRIPTSMASTER*>(g_SCRIPTSManager->AddMaster(name));
        ASSERT_NE(master, nullptr);
        master->m_script = SCRIPTBASE<>(text, 1);
    }
    // A player command as a script calls it: element 0 the command's name, then its arguments.
    template <class T>
    SRESULT Run(T* object, SRESULT (T::*command)(const CALLBACKARGUMENT&), const char* name,
                std::vector<SRESULT> arguments = {})
    {
        arguments.insert(arguments.begin(), SRESULT());
        arguments[0].SetValue(name);
        CALLBACKARGUMENT block(arguments.data(), static_cast<unsigned int>(arguments.size()),
                               CALLBACKARGUMENT::LUA, SAFEID());
        return (object->*command)(block);
    }
    bool Command(SRESULT (VIDEOPLAYER::*command)(const CALLBACKARGUMENT&), const char* name,
                 const char* argument = nullptr)
    {
        std::vector<SRESULT> arguments;
        if (argument)
        {
            arguments.emplace_back();
            arguments.back().SetValue(argument);
        }
        return Run(g_videoPlayer, command, name, arguments).GetBool(false);
    }
    static SRESULT Number(float value)
    {
        SRESULT result;
        result.SetValue(value);
        return result;
    }

    RECORDINGCMDMGR* m_cmdMgr = nullptr;
    KERNEL m_kernel;
};
