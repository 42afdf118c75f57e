// The flash templates: attributes, the play-state commands, the file name and default media resources; and
// their manager.
#include "media/Flash.h"

#include <string>
#include <strings.h>

#include "media/MediaPlayer.h"
#include "resources/Resources.h"

namespace
{
constexpr size_t INSTANCE_NAME_LENGTH = 511;
} // namespace

KORVAN_CMD_DEFINE_ABSTRACT(FLASHMASTER, RESOURCEMASTER)

CMDINFO FLASHMASTER::_CMD_FLASHMASTER[] = {CmdRow("IsFinished", 0, 0, &FLASHMASTER::IsFinished),
                                           CmdRow("Play", 0, 0, &FLASHMASTER::Play),
                                           CmdRow("Pause", 0, 0, &FLASHMASTER::Pause),
                                           CmdRow("Resume", 0, 0, &FLASHMASTER::Resume),
                                           CmdRow("Stop", 0, 0, &FLASHMASTER::Stop),
                                           CmdRow("Invoke", 1, 4096, &FLASHMASTER::Invoke),
                                           CmdRow("InvokeEval", 1, 4096, &FLASHMASTER::InvokeEval),
                                           KORVAN_CMD_END_ROW};
ATTINFO FLASHMASTER::_ATT_FLASHMASTER[] = {
    AttEnumRow("TimeSpace", TIMESPACESTRINGS, &FLASHMASTER::GetTimeSpace, &FLASHMASTER::SetTimeSpace),
    AttRow<ATTTYPE_STRING>("FileName", &FLASHMASTER::GetFileName, &FLASHMASTER::SetFileName),
    AttRow<ATTTYPE_FLOAT>("SpeedScale", &FLASHMASTER::GetSpeedScale, &FLASHMASTER::SetSpeedScale),
    AttRow<ATTTYPE_BOOL>("HandleInput", &FLASHMASTER::GetHandleInput, &FLASHMASTER::SetHandleInput),
    AttRow<ATTTYPE_BOOL>("NoRatioChange", &FLASHMASTER::GetNoRatioChange, &FLASHMASTER::SetNoRatioChange),
    AttEnumRow("EndingState", MEDIA_ENDING_STATESTRINGS, &FLASHMASTER::GetEndingState,
               &FLASHMASTER::SetEndingState),
    AttRow<ATTTYPE_BOOL>("FullScreen", &FLASHMASTER::GetFullScreen, &FLASHMASTER::SetFullScreen),
    AttRow<ATTTYPE_BOOL>("Blend", &FLASHMASTER::GetBlend, &FLASHMASTER::SetBlend),
    AttRow<ATTTYPE_INT>("RenderPassesFlags", &FLASHMASTER::GetRenderPassesFlags,
                        &FLASHMASTER::SetRenderPassesFlags),
    KORVAN_ATT_END_ROW};

FLASHMASTER::FLASHMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name) {}

FLASHMASTER::~FLASHMASTER()
{
    if (g_videoPlayer)
        g_videoPlayer->DelMediaInstance(this);
}

void FLASHMASTER::SetFileName(const CONSTANTSTRING<char>& name)
{
    const bool changed = strcasecmp(m_fileName.S(), name.S()) != 0;
    m_fileName = name;
    if (changed && m_shaderId.Valid())
        ReleaseDefaultMediaResource();
    std::string instanceName(name.S());
    if (instanceName.size() > INSTANCE_NAME_LENGTH)
        instanceName.resize(INSTANCE_NAME_LENGTH);
    for (char& c : instanceName)
        if (c == '.')
            c = '_';
    m_instanceName = instanceName.c_str();
    SetName(m_instanceName);
    if (IsLoaded() && m_instanceName.Length() != 0)
        CreateDefaultMediaResource();
    if (g_videoPlayer && !g_videoPlayer->FindMediaInstance(this))
        g_videoPlayer->AddMediaInstance(this);
}

void FLASHMASTER::SetFullScreen(bool fullScreen)
{
    if (fullScreen == GetFullScreen())
        return;
    SetFlag(FLAG_FULLSCREEN, fullScreen);
    MEDIAINSTANCE::SetFullScreen(fullScreen);
}

void FLASHMASTER::SetBlend(bool blend)
{
    SetFlag(FLAG_BLEND, blend);
    MEDIAINSTANCE::SetBlend(blend);
}

void FLASHMASTER::SetRenderPassesFlags(int flags)
{
    m_renderPassesFlags = flags;
    SetMediaRenderPasses(flags);
}

void FLASHMASTER::OnAllLoaded()
{
    if (m_instanceName.Length() != 0)
        CreateDefaultMediaResource();
}

void FLASHMASTER::FillInFileName(FIXEDSTRING<512, char>* buffer)
{
    std::string path = std::string("data/art/") + m_fileName.S();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    *buffer = path.c_str();
}

SRESULT FLASHMASTER::IsFinished(const CALLBACKARGUMENT&)
{
    return BoolResult(m_playState == MEDIA_STOPPED);
}

SRESULT FLASHMASTER::Play(const CALLBACKARGUMENT&)
{
    m_playState = MEDIA_PLAYING;
    return BoolResult(true);
}

SRESULT FLASHMASTER::Pause(const CALLBACKARGUMENT&)
{
    m_playState = MEDIA_PAUSED;
    return BoolResult(true);
}

SRESULT FLASHMASTER::Resume(const CALLBACKARGUMENT&)
{
    m_playState = MEDIA_PLAYING;
    return BoolResult(true);
}

SRESULT FLASHMASTER::Stop(const CALLBACKARGUMENT&)
{
    m_playState = MEDIA_STOPPED;
    return BoolResult(true);
}

SRESULT FLASHMASTER::Invoke(const CALLBACKARGUMENT&)
{
    return BoolResult(false);
}

SRESULT FLASHMASTER::InvokeEval(const CALLBACKARGUMENT&)
{
    return BoolResult(false);
}

bool FLASHMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    auto* other = dynamic_cast<FLASHMASTER*>(source);
    if (!other)
        return false;
    SetTimeSpace(other->GetTimeSpace());
    SetFileName(other->GetFileName());
    SetSpeedScale(other->GetSpeedScale());
    SetHandleInput(other->GetHandleInput());
    SetNoRatioChange(other->GetNoRatioChange());
    SetEndingState(other->GetEndingState());
    SetFullScreen(other->GetFullScreen());
    SetBlend(other->GetBlend());
    SetRenderPassesFlags(other->GetRenderPassesFlags());
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(FLASH)

FLASHMANAGER::FLASHMANAGER()
{
    SetTemplateName("FLASH");
}

RESOURCEMASTER* FLASHMANAGER::NewMaster(const char* name)
{
    return new FLASHMASTER(this, name);
}

const char* FLASHMANAGER::GetResourceTypeCode()
{
    return "SWFM";
}

int FLASHMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_FLASHMASTERId;
}
