// The portable sound classes: attributes, the per-frame volume model, exclusive groups, the global mute, the
// listener and the copies' commands and timeline.
#include "media/Sound.h"

#include <cmath>
#include <cstring>

#include "actors/ActorArguments.h"
#include "app/Kernel.h"
#include "ax/AX.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "media/MediaPlayer.h"
#include "media/SoundFx.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scene/Camera.h"

// Models a sound as a master holding its settings and copies that play it, with a manager for what
// copies share. Each frame a copy's Step reads its position, works out a volume factor from
// distance and script volume, and reports started, playing and looped states to the master's
// callbacks. Detaching a copy either lets it play out, releases it or starts a fade that Step
// carries to the release. The manager supplies the listener for the distance, lets one copy hold
// each exclusive group, and counts nested mutes under a mutex. The script types of all this are
// registered at the end.
const CMDENUMWORD CHANNELGROUPSTRINGS[] = {"sample", "music", "cinematic", ""};
const CMDENUMWORD VOLUMEDECAYMODESTRINGS[] = {"LINEAL", "LOG", ""};

namespace
{
constexpr size_t PATH_LENGTH = 512;
const char SOUND_FOLDER[] = "data/sound/";

// Timeline states a sound reports.
constexpr int TRACK_STARTED = 0;
constexpr int TRACK_PLAYING = 1;
constexpr int TRACK_LOOPED = 5;
constexpr int TRACK_FIRSTLOOP = 6;

// Drives the fade of a dying copy, whereas script volume fades use GameFrameTime, so the two can
// run at different speeds. Both return 0 without a kernel, which stops the countdowns.
float RealFrameTime()
{
    return g_kernel ? g_kernel->m_rawDt : 0.0f;
}

float GameFrameTime()
{
    return g_kernel ? g_kernel->m_gameDt : 0.0f;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// SOUNDMASTER

KORVAN_CMD_DEFINE_ABSTRACT(SOUNDMASTER, ATTACHABLEMASTER)

CMDINFO SOUNDMASTER::_CMD_SOUNDMASTER[] = {KORVAN_CMD_END_ROW};
// Binds each script attribute to its getter and setter, so setting one from a script also runs the
// setter's side effects, such as the path rebuild in SetFileName.
ATTINFO SOUNDMASTER::_ATT_SOUNDMASTER[] = {
    AttRow<ATTTYPE_STRING>("FileName", &SOUNDMASTER::GetFileName, &SOUNDMASTER::SetFileName),
    AttRow<ATTTYPE_BOOL>("Loop", &SOUNDMASTER::GetLoop, &SOUNDMASTER::SetLoop),
    AttRow<ATTTYPE_INT>("Volume", &SOUNDMASTER::GetVolume, &SOUNDMASTER::SetVolume),
    AttRow<ATTTYPE_FLOAT>("Rate", &SOUNDMASTER::GetRate, &SOUNDMASTER::SetRate),
    AttEnumRow("Group", CHANNELGROUPSTRINGS, &SOUNDMASTER::GetGroup, &SOUNDMASTER::SetGroup),
    AttRow<ATTTYPE_BOOL>("Stream", &SOUNDMASTER::GetStream, &SOUNDMASTER::SetStream),
    AttRow<ATTTYPE_BOOL>("PreloadToMemory", &SOUNDMASTER::GetPreloadToMemory,
                         &SOUNDMASTER::SetPreloadToMemory),
    AttRow<ATTTYPE_BOOL>("StreamMpegAccurate", &SOUNDMASTER::GetStreamMpegAccurate,
                         &SOUNDMASTER::SetStreamMpegAccurate),
    AttRow<ATTTYPE_BOOL>("PlayerDistVolume", &SOUNDMASTER::GetPlayerDistVolume,
                         &SOUNDMASTER::SetPlayerDistVolume),
    AttRow<ATTTYPE_FLOAT>("MinPlayerDist", &SOUNDMASTER::GetMinPlayerDist, &SOUNDMASTER::SetMinPlayerDist),
    AttRow<ATTTYPE_FLOAT>("MaxPlayerDist", &SOUNDMASTER::GetMaxPlayerDist, &SOUNDMASTER::SetMaxPlayerDist),
    AttRow<ATTTYPE_BOOL>("UseProjectedDistance", &SOUNDMASTER::GetUseProjectedDistance,
                         &SOUNDMASTER::SetUseProjectedDistance),
    AttEnumRow("VolumeDecayMode", VOLUMEDECAYMODESTRINGS, &SOUNDMASTER::GetVolumeDecayMode,
               &SOUNDMASTER::SetVolumeDecayMode),
    AttRow<ATTTYPE_INT>("Priority", &SOUNDMASTER::GetPriority, &SOUNDMASTER::SetPriority),
    AttRow<ATTTYPE_BOOL>("SingleInstance", &SOUNDMASTER::GetSingleInstance, &SOUNDMASTER::SetSingleInstance),
    AttRow<ATTTYPE_INT>("ExclusiveGroup", &SOUNDMASTER::GetExclusiveGroup, &SOUNDMASTER::SetExclusiveGroup),
    AttRow<ATTTYPE_BOOL>("DieOnDetach", &SOUNDMASTER::GetDieOnDetach, &SOUNDMASTER::SetDieOnDetach),
    AttRow<ATTTYPE_FLOAT>("DieFadeTime", &SOUNDMASTER::GetDieFadeTime, &SOUNDMASTER::SetDieFadeTime),
    AttRow<ATTTYPE_BOOL>("FadeOnPause", &SOUNDMASTER::GetFadeOnPause, &SOUNDMASTER::SetFadeOnPause),
    AttRow<ATTTYPE_FLOAT>("PauseFadeTime", &SOUNDMASTER::GetPauseFadeTime, &SOUNDMASTER::SetPauseFadeTime),
    AttRow<ATTTYPE_BOOL>("CanPauseStream", &SOUNDMASTER::GetCanPauseStream, &SOUNDMASTER::SetCanPauseStream),
    KORVAN_ATT_END_ROW};

const char* SOUNDMASTER::GetPath()
{
    // One buffer per thread: the next call on the same thread, for any sound, overwrites the text,
    // so a caller that keeps it must copy it. The name's backslashes are left in, unlike in
    // m_path.
    static thread_local char path[PATH_LENGTH];
    snprintf(path, sizeof(path), "%s%s", SOUND_FOLDER, m_fileName.S());
    return path;
}

void SOUNDMASTER::SetFileName(const CONSTANTSTRING<char>& name)
{
    m_fileName = name;
    char path[PATH_LENGTH];
    snprintf(path, sizeof(path), "%s%s", SOUND_FOLDER, name.S());
    // Turns "amb\wind.wav" into "data/sound/amb/wind.wav"; m_fileName keeps the spelling it was
    // given.
    for (char* c = path; *c; ++c)
        if (*c == '\\')
            *c = '/';
    m_path = path;
    // Comes last, once both the name and the path are the new ones.
    LoadKeys();
}

void SOUNDMASTER::SetVolume(int volume)
{
    m_volume = volume;
    // Kept in step with m_volume so that the scaled value is ready for use: 255 gives 1.0 and 51
    // gives 0.2. The input is not clamped.
    m_volumeFactor = static_cast<float>(volume) / 255.0f;
}

RESOURCE* SOUNDMASTER::NewCopy()
{
    return new SOUNDRESOURCE(this);
}

// Returns false when the base refuses the source or the source is not a sound; in the second case
// the base attributes have already been copied.
bool SOUNDMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!ATTACHABLEMASTER::DoCloneAttributes(source))
        return false;
    SOUNDMASTER* other = dynamic_cast<SOUNDMASTER*>(source);
    if (!other)
        return false;
    // Goes through the setters rather than copying fields, so the path and the volume factor are
    // derived anew for this master. A new attribute must be added here as well as to the attribute
    // table.
    SetFileName(other->GetFileName());
    SetLoop(other->GetLoop());
    SetVolume(other->GetVolume());
    SetRate(other->GetRate());
    SetGroup(other->GetGroup());
    SetStream(other->GetStream());
    SetPreloadToMemory(other->GetPreloadToMemory());
    SetStreamMpegAccurate(other->GetStreamMpegAccurate());
    SetPlayerDistVolume(other->GetPlayerDistVolume());
    SetMinPlayerDist(other->GetMinPlayerDist());
    SetMaxPlayerDist(other->GetMaxPlayerDist());
    SetUseProjectedDistance(other->GetUseProjectedDistance());
    SetVolumeDecayMode(other->GetVolumeDecayMode());
    SetPriority(other->GetPriority());
    SetSingleInstance(other->GetSingleInstance());
    SetExclusiveGroup(other->GetExclusiveGroup());
    SetDieOnDetach(other->GetDieOnDetach());
    SetDieFadeTime(other->GetDieFadeTime());
    SetFadeOnPause(other->GetFadeOnPause());
    SetPauseFadeTime(other->GetPauseFadeTime());
    SetCanPauseStream(other->GetCanPauseStream());
    return true;
}

void SOUNDMASTER::FindObjectDependencies(int depth, std::map<CMDBASE*, ENTITYDATA*>* objects,
                                         std::set<std::string>* files)
{
    CMDBASE::FindObjectDependencies(depth, objects, files);
    // Names with a colon, such as a path with a drive letter, are not below the sound folder and
    // are left out.
    if (!files || m_fileName.Length() == 0 || std::strchr(m_fileName.S(), ':'))
        return;
    // Dependencies are listed with backslashes, so "amb.wav" is entered as "data\sound\amb.wav".
    files->insert(std::string("data\\sound\\") + m_fileName.S());
}

// ---------------------------------------------------------------------------------------------------------------
// SOUNDRESOURCE

KORVAN_CMD_DEFINE_ABSTRACT(SOUNDRESOURCE, RESOURCE)

CMDINFO SOUNDRESOURCE::_CMD_SOUNDRESOURCE[] = {
    CmdRow("AddSoundFx", 1, 1,
           static_cast<SRESULT (SOUNDRESOURCE::*)(const CALLBACKARGUMENT&)>(&SOUNDRESOURCE::AddSoundFx)),
    CmdRow("RemoveSoundFx", 0, 0,
           static_cast<SRESULT (SOUNDRESOURCE::*)(const CALLBACKARGUMENT&)>(&SOUNDRESOURCE::RemoveSoundFx)),
    CmdRow("ChangeVolume", 1, 1, &SOUNDRESOURCE::ChangeVolume),
    CmdRow("FadeVolumeTo", 2, 2, &SOUNDRESOURCE::FadeVolumeTo), KORVAN_CMD_END_ROW};
ATTINFO SOUNDRESOURCE::_ATT_SOUNDRESOURCE[] = {KORVAN_ATT_END_ROW};

SOUNDRESOURCE::SOUNDRESOURCE(RESOURCEMASTER* master) : ATTACHABLERESOURCE(master)
{
    // The copy's own track, under list id 0, which UpdateTrackInfo refills for each report.
    TRACKINFO* track = new TRACKINFO();
    track->m_listId = 0;
    track->m_event = TIMELINE_EVENT_START;
    AddTrackCopy(track);
}

SRESULT SOUNDRESOURCE::AddSoundFx(const CALLBACKARGUMENT& arguments)
{
    SetSoundFx(TextArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT SOUNDRESOURCE::RemoveSoundFx(const CALLBACKARGUMENT&)
{
    RemoveSoundFx();
    return BoolResult(true);
}

SRESULT SOUNDRESOURCE::ChangeVolume(const CALLBACKARGUMENT& arguments)
{
    // Takes effect at the next Step. A fade still running continues from this value towards its
    // target.
    m_scriptVolume = FloatArgument(arguments, 1);
    return BoolResult(true);
}

SRESULT SOUNDRESOURCE::FadeVolumeTo(const CALLBACKARGUMENT& arguments)
{
    StartVolumeFade(FloatArgument(arguments, 1), FloatArgument(arguments, 2));
    return BoolResult(true);
}

void SOUNDRESOURCE::Acquire()
{
    ATTACHABLERESOURCE::Acquire();
    // A copy taken up again must not go on with the die fade of its previous use.
    m_dying = false;
    m_dieTimeLeft = 0.0f;
}

void SOUNDRESOURCE::Release()
{
    // The volume and fade state is reset before the guard, so even a nested call leaves the
    // defaults in place.
    m_effectiveFactor = 1.0f;
    m_scriptVolume = 1.0f;
    m_lastEffectiveFactor = -1.0f;
    m_specificVolume = 0;
    m_dying = false;
    m_dieTimeLeft = 0.0f;
    m_lastPauseFade = -1.0f;
    m_pauseFade = 1.0f;
    m_fadeTarget = 1.0f;
    m_fadeTimeLeft = 0.0f;
    // Detach below can lead to OnDetach, which calls Release again; the flag ends that inner call
    // here, so the base release runs once.
    if (m_releasing)
        return;
    m_releasing = true;
    if (IsAttached())
        ATTACHABLERESOURCE::Detach();
    ATTACHABLERESOURCE::Release();
    m_releasing = false;
}

void SOUNDRESOURCE::OnActivate()
{
    SOUNDMASTER* master = GetSoundMaster();
    // A negative group means the sound takes no part in exclusivity.
    if (master->GetExclusiveGroup() >= 0 && g_SOUNDManager)
        g_SOUNDManager->ExclusiveGroupSoundStarted(this);
    UpdateTrackInfo(TRACK_STARTED);
    // Re-armed at each activation, so the first wrap is reported apart from later ones.
    m_firstLoopPending = true;
}

void SOUNDRESOURCE::OnDeactivate()
{
    // Playback that ends during a die fade releases the copy at once instead of waiting out the
    // fade.
    if (m_dying)
        Release();
}

// Decides what becomes of a copy that has lost its owner. It also serves as the end of the die
// fade: Step calls it again when the time is used up, and the dying test below then releases the
// copy.
void SOUNDRESOURCE::OnDetach()
{
    SOUNDMASTER* master = GetSoundMaster();
    if (!IsActive())
    {
        Release();
        return;
    }
    // A plain one-shot sound is left to play to its end; looping, streamed and DieOnDetach sounds
    // go on to the fade or release.
    if (!master->GetLoop() && !master->GetDieOnDetach() && !master->GetStream())
        return;
    // Releasing at once for a zero fade time also keeps Step from dividing by zero.
    if ((m_dying && m_dieTimeLeft <= 0.0f) || master->GetDieFadeTime() == 0.0f)
    {
        Release();
        return;
    }
    m_dieTimeLeft = master->GetDieFadeTime();
    m_dying = true;
}

void SOUNDRESOURCE::UpdateTrackInfo(int state)
{
    TRACKINFO* track = GetTrack(0, -1);
    if (!track)
        return;
    // The single track object is reused, so a callback sees these values only until the next
    // report.
    track->m_event = state;
    track->m_listId = 0;
    track->m_previousPosition = m_previousTime;
    track->m_currentPosition = m_currentTime;
    GetSoundMaster()->UpdateCallBacks(this, track);
}

void SOUNDRESOURCE::SetTime()
{
    // The old time must be saved first: Step detects a loop by comparing the two. Positions are
    // divided by 1000, so 1500 becomes 1.5.
    m_previousTime = m_currentTime;
    m_currentTime = static_cast<float>(GetPosition()) / 1000.0f;
}

float SOUNDRESOURCE::DistanceFactor()
{
    SOUNDMASTER* master = GetSoundMaster();
    // The origin stands in when there is no manager, or when GetListener finds no camera and
    // leaves its output untouched.
    VECTOR3 listener(0.0f, 0.0f, 0.0f);
    if (g_SOUNDManager)
        g_SOUNDManager->GetListener(&listener, nullptr, nullptr);
    VECTOR3 position = GetPos();
    float distance;
    if (master->GetUseProjectedDistance())
    {
        VECTOR3 forward = GetAng().GetForward();
        // Distance along the sound's forward axis only, with sideways offset ignored. It is
        // signed: a listener behind the sound gets a negative value, which counts as full volume
        // when the minimum is zero or more.
        distance = forward.Dot(listener) - forward.Dot(position);
    }
    else
    {
        VECTOR3 offset = listener - position;
        distance = std::sqrt(offset.Dot(offset));
    }
    if (distance >= master->GetMaxPlayerDist())
        return 0.0f;
    if (distance <= master->GetMinPlayerDist())
        return 1.0f;
    // Falls linearly between the limits: with a minimum of 10 and a maximum of 50, a distance of
    // 20 gives 30/40 = 0.75. The two returns above catch every case where the limits are equal or
    // reversed, so the divisor is positive here.
    return (master->GetMaxPlayerDist() - distance) /
           (master->GetMaxPlayerDist() - master->GetMinPlayerDist());
}

void SOUNDRESOURCE::Step()
{
    SetTime();
    ATTACHABLERESOURCE::Step();
    // The base step can leave the copy released, and then nothing more may be done with it.
    if (!IsAcquired())
        return;
    SOUNDMASTER* master = GetSoundMaster();
    if (m_dying)
    {
        m_dieTimeLeft -= RealFrameTime();
        if (m_dieTimeLeft <= 0.0f)
        {
            // The time is now zero or less, so OnDetach takes its release path; the copy must not
            // be touched afterwards.
            OnDetach();
            return;
        }
        // Multiplies the factor left by the previous frame, because this branch returns before the
        // reset to 1.0. With a fade time of 1.0 and steps of 0.25, a factor of 1.0 goes to 0.75,
        // 0.375 and about 0.094.
        m_effectiveFactor *= m_dieTimeLeft / master->GetDieFadeTime();
        return;
    }
    m_effectiveFactor = 1.0f;
    // Only the LINEAL mode is worked out here; with LOG the factor stays at 1.0 before the script
    // volume.
    if (master->GetPlayerDistVolume() && master->GetVolumeDecayMode() == VOLUMEDECAYMODE_LINEAL)
        m_effectiveFactor = DistanceFactor();
    // Applied before the fade below advances, so each fade step is heard from the next frame on.
    m_effectiveFactor *= m_scriptVolume;
    ClearChangeFlags(ATTACHABLECHANGE_ALL);
    // A position that moved backwards marks a wrap, for example from 2.9 to 0.1. The playing state
    // is still reported later in the same Step.
    if (master->GetLoop() && m_previousTime > m_currentTime)
    {
        if (m_firstLoopPending)
        {
            m_firstLoopPending = false;
            UpdateTrackInfo(TRACK_FIRSTLOOP);
        }
        else
            UpdateTrackInfo(TRACK_LOOPED);
    }
    if (m_fadeTimeLeft > 0.0f)
    {
        float dt = GameFrameTime();
        if (dt < m_fadeTimeLeft)
        {
            // Dividing the remaining gap by the remaining time keeps the fade linear: from 1.0 to
            // 0 over 1.0, steps of 0.25 give 0.75, then 0.75 - 0.25 * 0.75 / 0.75 = 0.5.
            m_scriptVolume -= dt * (m_scriptVolume - m_fadeTarget) / m_fadeTimeLeft;
            m_fadeTimeLeft -= dt;
        }
        else
        {
            // The last step lands exactly on the target, where the formula would overshoot for a
            // frame longer than the time left.
            m_scriptVolume = m_fadeTarget;
            m_fadeTimeLeft = 0.0f;
        }
    }
    UpdateTrackInfo(TRACK_PLAYING);
}

// ---------------------------------------------------------------------------------------------------------------
// SOUNDMANAGER

KORVAN_RESOURCEMANAGER_DEFINE(SOUND)

OSMutex SOUNDMANAGER::m_muteSection;
// Static, so the count and the saved volume belong to the master volume as a whole and not to one
// manager object.
int SOUNDMANAGER::m_muteCount = 0;
uint16_t SOUNDMANAGER::m_muteOriginalSound = 0;

SOUNDMANAGER::SOUNDMANAGER()
{
    SetTemplateName("SOUND");
}

bool SOUNDMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* SOUNDMANAGER::NewMaster(const char* name)
{
    return new SOUNDMASTER(this, name);
}

const char* SOUNDMANAGER::GetResourceTypeCode()
{
    return "SNFX";
}

bool SOUNDMANAGER::CheckRecognizeType(const char* text)
{
    // Matches ".wav" anywhere in the text and only in lower case; null is not recognised.
    return text && std::strstr(text, ".wav") != nullptr;
}

int SOUNDMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_SOUNDMASTERId;
}

void SOUNDMANAGER::Init()
{
    RESOURCEMANAGER::Init();
    m_listenerProvider = nullptr;
}

// Tries the provider, then the camera of the pass "main", then the current camera. With no camera
// the outputs keep the caller's values, so callers should initialise them. On the camera path each
// output may be null.
void SOUNDMANAGER::GetListener(VECTOR3* pos, VECTOR3* forward, VECTOR3* up)
{
    if (m_listenerProvider)
    {
        m_listenerProvider->GetListener(pos, forward, up);
        return;
    }
    // The player's view: the camera of the renderer's pass "main" (the renderer's own main camera stays where
    // it was made while the passes draw through the cameras they name); without one, the current camera.
    CAMERA* camera = nullptr;
    if (g_renderer)
        if (RENDERPASS* main = g_renderer->GetRenderPass("main"))
            camera = main->GetCamera();
    if (!camera)
        camera = RENDERER::GetCurrentCamera();
    if (!camera)
        return;
    QUATERNION orientation = camera->GetAng();
    if (pos)
        *pos = camera->GetPos();
    if (forward)
        *forward = orientation.GetForward();
    if (up)
        *up = orientation.GetUp();
}

// Makes a starting copy the holder of its group and releases the previous holder. Groups store ids
// and not pointers, so a holder that no longer exists is looked up as null instead of being
// followed.
void SOUNDMANAGER::ExclusiveGroupSoundStarted(SOUNDRESOURCE* copy)
{
    int group = copy->GetSoundMaster()->GetExclusiveGroup();
    auto entry = m_exclusiveGroups.find(group);
    if (entry != m_exclusiveGroups.end())
    {
        RESOURCE* holder = g_resources ? g_resources->GetResource(entry->second) : nullptr;
        // With SingleInstance, a holder from the same master keeps the group and goes on playing;
        // the new copy is not recorded as holder.
        if (copy->GetSoundMaster()->GetSingleInstance() && holder && holder->GetMaster() == copy->GetMaster())
            return;
        // A copy that starts again while it holds the group must not release itself.
        if (holder && holder != copy)
            holder->Release();
        entry->second = SAFEID::NOTVALID;
    }
    m_exclusiveGroups[group] = copy->GetSafeId();
}

void SOUNDMANAGER::MuteAllSound()
{
    OSLockMutex(&m_muteSection);
    // Only the first mute saves the volume; a nested one would save the 0 set here and lose the
    // original.
    if (++m_muteCount == 1)
    {
        m_muteOriginalSound = AXGetMasterVolume();
        AXSetMasterVolume(0);
    }
    OSUnlockMutex(&m_muteSection);
}

void SOUNDMANAGER::UnMuteAllSound()
{
    OSLockMutex(&m_muteSection);
    // Floored at 0: an unbalanced unmute must not leave the next mute without effect.
    if (m_muteCount > 0 && --m_muteCount == 0)
        AXSetMasterVolume(m_muteOriginalSound);
    OSUnlockMutex(&m_muteSection);
}

bool SOUNDMANAGER::IsAllSoundMuted()
{
    return GetMuteCount() > 0;
}

int SOUNDMANAGER::GetMuteCount()
{
    // The count is read under the same mutex that guards its changes.
    OSLockMutex(&m_muteSection);
    int count = m_muteCount;
    OSUnlockMutex(&m_muteSection);
    return count;
}

// ---------------------------------------------------------------------------------------------------------------
// Script types

namespace
{
const CMDTYPEROW s_mediaTypes[] = {KORVAN_CMD_ROW(SOUNDMASTER, ATTACHABLEMASTER),
                                   KORVAN_CMD_ROW(SOUNDRESOURCE, RESOURCE),
                                   KORVAN_CMD_ROW(SOUNDFXMASTER, RESOURCEMASTER)};
} // namespace

void ProvideMediaCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_mediaTypes, static_cast<int>(sizeof(s_mediaTypes) / sizeof(s_mediaTypes[0])));
    // The film types are registered along with the sound types, so callers need only this one
    // call, and WithdrawMediaCmdTypes likewise undoes both.
    ProvideFilmCmdTypes();
}

void WithdrawMediaCmdTypes()
{
    for (const CMDTYPEROW& row : s_mediaTypes)
    {
        // Keeps the type's name, id and father but clears its functions, one row at a time.
        const CMDTYPEROW empty{row.m_name, row.m_id, nullptr, nullptr, nullptr, row.m_fatherName};
        CMDMGR::SetEngineCmdTypes(&empty, 1);
    }
    WithdrawFilmCmdTypes();
}
