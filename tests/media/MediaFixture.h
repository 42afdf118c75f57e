// The media side as the game runs it without a movie kit: the command manager with the Lua and native
// interpreters, a resource root with the script, film and flash managers, the media player, the kernel's
// clocks, and script lines run as a game script runs them: the player through its root "videoplayer", a
// clip or movie by its instance name in it, a template through the resource root by its full name. Ending
// scripts are Lua masters that append their mark to the global "ran".
#pragma once

#include <gtest/gtest.h>

#include <memory>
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
#include "scripting/ScriptCalls.h"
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
        // The kernel made with the fixture has provided the engine's command types.
        m_scripts = std::make_unique<SCRIPTCALLS>();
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
        m_scripts.reset();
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
    // A Lua script master that appends "<mark>;" to the global "ran".
    void Script(const char* name, const char* mark)
    {
        auto* master = dynamic_cast<SCRIPTSMASTER*>(g_SCRIPTSManager->AddMaster(name));
        ASSERT_NE(master, nullptr);
        const std::string text = "ran = (ran or '') .. " + SCRIPTCALLS::Quoted(mark) + " .. ';'";
        master->m_script = SCRIPTBASE<>(text.c_str(), SCRIPTINTERPRETERLUA::TYPE);
    }
    // The marks of the ending scripts run so far, in the order they ran.
    static std::vector<std::string> Ran()
    {
        const SRESULT value = SCRIPTCALLS::Lua("ran");
        std::vector<std::string> marks;
        if (value.GetType() == SRESULT::NOTSET)
            return marks;
        const std::string text = value.GetString("");
        for (size_t start = 0, end; (end = text.find(';', start)) != std::string::npos; start = end + 1)
            marks.push_back(text.substr(start, end - start));
        return marks;
    }
    // One Lua line as a game script runs it, e.g. "videoplayer.StopAllVideos()"; its value.
    static SRESULT Lua(const std::string& line) { return SCRIPTCALLS::Lua(line); }
    // "videoplayer.<instance>.<call>": a command of the listed clip or movie reached by its instance name.
    static SRESULT Player(const MEDIAINSTANCE* instance, const std::string& call)
    {
        return Lua("videoplayer[" + SCRIPTCALLS::Quoted(instance->m_instanceName.S()) + "]." + call);
    }

    std::unique_ptr<SCRIPTCALLS> m_scripts;
    KERNEL m_kernel;
};
