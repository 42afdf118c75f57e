// The media player: its instance list, per-frame update with the screen hold, ending scripts and commands.
#include "media/MediaPlayer.h"

#include <algorithm>
#include <strings.h>

#include "app/App.h"
#include "command/CmdMgr.h"
#include "media/Flash.h"
#include "media/MediaInstance.h"
#include "media/Video.h"

// Keeps the list of live media instances and drives them once per Step: each is updated, rendered
// if its update asks for it, and the scripts queued by ended clips run afterwards, outside the
// screen hold. Script commands act on the same list, either setting the play state of all
// instances or removing their masters from the video or flash manager. Since scripts and removals
// can change the list and the queue while they are being walked, the loops use indices, copies or
// an immediate return.
VIDEOPLAYER* g_videoPlayer = nullptr;

KORVAN_CMD_DEFINE(VIDEOPLAYER, CMDBASE)

CMDINFO VIDEOPLAYER::_CMD_VIDEOPLAYER[] = {CmdRow("StopAllVideos", 0, 0, &VIDEOPLAYER::StopAllVideos),
                                           CmdRow("PauseAllVideos", 0, 0, &VIDEOPLAYER::PauseAllVideos),
                                           CmdRow("ResumeAllVideos", 0, 0, &VIDEOPLAYER::ResumeAllVideos),
                                           CmdRow("ClearAllInstance", 0, 0, &VIDEOPLAYER::ClearAllInstance),
                                           CmdRow("DeleteInstance", 1, 1, &VIDEOPLAYER::DeleteInstance),
                                           KORVAN_CMD_END_ROW};
ATTINFO VIDEOPLAYER::_ATT_VIDEOPLAYER[] = {KORVAN_ATT_END_ROW};

namespace
{
// Reads the global at each call, so the one registration keeps working when the player is replaced
// or gone.
CMDBASE* VideoPlayerRoot()
{
    return g_videoPlayer;
}
} // namespace

VIDEOPLAYER::VIDEOPLAYER()
{
    // The root name is registered once per process, while every new player still initialises
    // itself as that root's object below.
    static bool registered = false;
    if (!registered)
    {
        CMDMGR::RegisterRootNamespaceObject("videoplayer", VideoPlayerRoot);
        registered = true;
    }
    CMDMGR::InitRootNamespaceObject(this, "videoplayer");
}

CMDBASE* VIDEOPLAYER::GetCmdParent()
{
    return nullptr;
}

CMDBASE* VIDEOPLAYER::FindObjectInMyContext(const char* name)
{
    // A null name finds nothing; strcasecmp must not be given one.
    if (!name)
        return nullptr;
    for (MEDIAINSTANCE* instance : m_instances)
        if (strcasecmp(instance->m_instanceName.S(), name) == 0)
            return instance->GetCommandBasePointer();
    return nullptr;
}

void VIDEOPLAYER::Init() {}

void VIDEOPLAYER::Step()
{
    // With no instances the whole pass is skipped, queued ending scripts included; they wait for a
    // Step that has one.
    if (m_instances.empty())
        return;
    if (g_app)
        g_app->TakeScreenHold(true);
    // By index: a script command run inside an update may change the list.
    for (size_t i = 0; i < m_instances.size(); ++i)
    {
        MEDIAINSTANCE* instance = m_instances[i];
        // Rendering happens only when the update returns true.
        if (instance->UpdatePlayer())
            instance->RenderPlayer();
    }
    // Released before the scripts run, so they execute without the hold.
    if (g_app)
        g_app->ReleaseScreenHold();
    // Scripts that queue further scripts while the queue runs are run in the same pass.
    for (size_t i = 0; i < m_endingScripts.size(); ++i)
    {
        // Copied because the script may queue another one, and the vector's growth would
        // invalidate a reference into it.
        const std::string name = m_endingScripts[i];
        if (g_cmdMgr)
            g_cmdMgr->RunScriptMaster(name.c_str(), SAFEID());
    }
    // Cleared only after the loop, so entries appended during it have been run as well.
    m_endingScripts.clear();
}

// Only writes the state field, overwriting whatever each instance had: resuming also sets stopped
// instances to playing. Returns false for an empty list, which becomes the script command's
// result.
bool VIDEOPLAYER::SetAllPlayStates(int state)
{
    if (m_instances.empty())
        return false;
    for (MEDIAINSTANCE* instance : m_instances)
        instance->m_playState = state;
    return true;
}

SRESULT VIDEOPLAYER::StopAllVideos(const CALLBACKARGUMENT&)
{
    return BoolResult(SetAllPlayStates(MEDIA_STOPPED));
}

SRESULT VIDEOPLAYER::PauseAllVideos(const CALLBACKARGUMENT&)
{
    return BoolResult(SetAllPlayStates(MEDIA_PAUSED));
}

SRESULT VIDEOPLAYER::ResumeAllVideos(const CALLBACKARGUMENT&)
{
    return BoolResult(SetAllPlayStates(MEDIA_PLAYING));
}

SRESULT VIDEOPLAYER::ClearAllInstance(const CALLBACKARGUMENT&)
{
    if (m_instances.empty())
        return BoolResult(false);
    // Walks a copy, newest first, so that a removal which changes m_instances cannot disturb the
    // iteration.
    const std::vector<MEDIAINSTANCE*> listed = m_instances;
    for (auto it = listed.rbegin(); it != listed.rend(); ++it)
        RemoveResourceMaster(*it);
    return BoolResult(true);
}

SRESULT VIDEOPLAYER::DeleteInstance(const CALLBACKARGUMENT& arguments)
{
    const char* name = nullptr;
    arguments.GetArgument(name, 1);
    // A missing name becomes the empty string, which matches only an instance whose own name is
    // empty.
    if (!name)
        name = "";
    for (MEDIAINSTANCE* instance : m_instances)
    {
        if (strcasecmp(instance->m_instanceName.S(), name) != 0)
            continue;
        // Unlisted before its master is removed, so the list does not keep a pointer to a deleted
        // instance. The return that follows matters too: erasing has invalidated the loop's
        // iterators.
        DelMediaInstance(instance);
        RemoveResourceMaster(instance);
        return BoolResult(true);
    }
    return BoolResult(false);
}

void VIDEOPLAYER::AddMediaInstance(MEDIAINSTANCE* instance)
{
    m_instances.push_back(instance);
}

bool VIDEOPLAYER::FindMediaInstance(MEDIAINSTANCE* instance) const
{
    return std::find(m_instances.begin(), m_instances.end(), instance) != m_instances.end();
}

void VIDEOPLAYER::DelMediaInstance(MEDIAINSTANCE* instance)
{
    auto it = std::find(m_instances.begin(), m_instances.end(), instance);
    if (it != m_instances.end())
        m_instances.erase(it);
}

void VIDEOPLAYER::AddEndingScripts(const char* scriptName)
{
    m_endingScripts.emplace_back(scriptName ? scriptName : "");
}

void VIDEOPLAYER::RemoveResourceMaster(MEDIAINSTANCE* instance)
{
    // Type and id are both read before the removal, which can destroy the instance. Nothing
    // happens when the matching manager does not exist.
    const int type = instance->GetMediaType();
    const SAFEID id = instance->GetMasterId();
    if (type == MEDIA_TYPE_VIDEO && g_VIDEOManager)
        g_VIDEOManager->RemoveMaster(id);
    else if (type == MEDIA_TYPE_FLASH && g_FLASHManager)
        g_FLASHManager->RemoveMaster(id);
}

namespace
{
const CMDTYPEROW s_filmTypes[] = {KORVAN_CMD_ROW(VIDEOPLAYER, CMDBASE),
                                  KORVAN_CMD_ROW(VIDEOMASTER, RESOURCEMASTER),
                                  KORVAN_CMD_ROW(FLASHMASTER, RESOURCEMASTER),
                                  KORVAN_CMD_ROW(FLASHRESOURCE, RESOURCE)};
} // namespace

void ProvideFilmCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_filmTypes, static_cast<int>(sizeof(s_filmTypes) / sizeof(s_filmTypes[0])));
}

void WithdrawFilmCmdTypes()
{
    for (const CMDTYPEROW& row : s_filmTypes)
    {
        // Overwrites the row with the same name, id and father but null functions, so the type
        // stays known without pointing into this code.
        const CMDTYPEROW empty{row.m_name, row.m_id, nullptr, nullptr, nullptr, row.m_fatherName};
        CMDMGR::SetEngineCmdTypes(&empty, 1);
    }
}
