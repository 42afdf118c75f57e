// Effect compositions: the track records, the master's attributes and random choice, the copies' timing,
// track start and step, and the manager.
#include "effects/Fx.h"

#include <cstdlib>
#include <new>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/Parser.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scene/Camera.h"
#include "foundation/GameMath.h"

namespace Att
{
// Plays a set of other resources as one effect, with its tracks described on the master and run by
// the copy. Reset turns the tracks' waits into start times and a total length; Step then starts
// the tracks that are due, keeps them placed relative to the effect, detaches them when their life
// is over, and loops or releases the effect at the end. In random mode a run plays one track,
// chosen by the master, whose record of played tracks is shared by its copies. A copy holds its
// tracks as handles and looks them up on use, since a track may disappear on its own.
const FXMASTER_Main_array1 FXMASTER_Main_array1::DEFAULT;
// Sized for one record; a master's array is a run of such elements, which is why EmptyTracks
// passes a count when it frees them.
KORVANPOOL* FXMASTER_Main_array1::myPool = BoostPoolManager::Get().GetPool(sizeof(FXMASTER_Main_array1));
} // namespace Att

KORVAN_CMD_DEFINE_ABSTRACT(FXMASTER, ATTACHABLEMASTER)

CMDINFO FXMASTER::_CMD_FXMASTER[] = {KORVAN_CMD_END_ROW};
// The array rows span FX_TRACKS entries, however many records the master has at the moment: the
// setters grow the array as needed.
ATTINFO FXMASTER::_ATT_FXMASTER[] = {
    AttRow<ATTTYPE_BOOL>("RandomMode", &FXMASTER::GetRandomMode, &FXMASTER::SetRandomMode),
    AttRow<ATTTYPE_BOOL>("Looping", &FXMASTER::GetLooping, &FXMASTER::SetLooping),
    AttRow<ATTTYPE_BOOL>("ForceCompletePlay", &FXMASTER::GetForceCompletePlay,
                         &FXMASTER::SetForceCompletePlay),
    AttArrayRow<ATTTYPE_STRING>("Resource", FX_TRACKS, &FXMASTER::GetResource, &FXMASTER::SetResource),
    AttArrayRow<ATTTYPE_FLOAT>("Wait", FX_TRACKS, &FXMASTER::GetWait, &FXMASTER::SetWait),
    AttArrayRow<ATTTYPE_V3>("Pos", FX_TRACKS, &FXMASTER::GetPos, &FXMASTER::SetPos),
    AttArrayRow<ATTTYPE_ANG>("Ang", FX_TRACKS, &FXMASTER::GetAng, &FXMASTER::SetAng),
    AttArrayRow<ATTTYPE_V3>("Scale", FX_TRACKS, &FXMASTER::GetScale, &FXMASTER::SetScale),
    AttArrayRow<ATTTYPE_FLOAT>("Opacity", FX_TRACKS, &FXMASTER::GetOpacity, &FXMASTER::SetOpacity),
    AttArrayRow<ATTTYPE_INT>("ZSort", FX_TRACKS, &FXMASTER::GetZSort, &FXMASTER::SetZSort),
    AttArrayRow<ATTTYPE_INT>("Specific", FX_TRACKS, &FXMASTER::GetSpecific, &FXMASTER::SetSpecific),
    AttArrayRow<ATTTYPE_FLOAT>("Life", FX_TRACKS, &FXMASTER::GetLife, &FXMASTER::SetLife),
    AttArrayRow<ATTTYPE_STRING>("BoneAttach", FX_TRACKS, &FXMASTER::GetBoneAttach, &FXMASTER::SetBoneAttach),
    AttArrayRow<ATTTYPE_SCRIPT>("Command", FX_TRACKS, &FXMASTER::GetCommand, &FXMASTER::SetCommand),
    AttRow<ATTTYPE_V2>("ScreenPos", &FXMASTER::GetScreenPos, &FXMASTER::SetScreenPos),
    AttRow<ATTTYPE_BOOL>("ForceScreenPos", &FXMASTER::GetForceScreenPos, &FXMASTER::SetForceScreenPos),
    AttRow<ATTTYPE_BOOL>("DetachToScreen", &FXMASTER::GetDetachToScreen, &FXMASTER::SetDetachToScreen),
    KORVAN_ATT_END_ROW};

namespace
{
// The most draws of a random track before the first unplayed one is taken.
constexpr int RANDOM_DRAWS = 50;

VECTOR3 PerAxis(const VECTOR3& a, const VECTOR3& b)
{
    return VECTOR3(a.x * b.x, a.y * b.y, a.z * b.z);
}

// A vector of length zero has no direction to normalise. That case comes up in FollowScreenPoint
// when the effect's up axis is parallel to the view direction and their cross product vanishes.
VECTOR3 NormalOrZero(const VECTOR3& v)
{
    return v.Dot(v) > 0.0f ? v.Normal() : VECTOR3(0.0f, 0.0f, 0.0f);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Master

FXMASTER::~FXMASTER()
{
    // The copies hold track handles, not records: they may go after the records.
    EmptyTracks();
}

RESOURCE* FXMASTER::NewCopy()
{
    return new FXRESOURCE(this);
}

// Reading past the end gives the shared default record and does not grow the array. The reference
// must not be kept beyond EmptyTracks, which destroys the records.
const Att::FXMASTER_Main_array1& FXMASTER::Track(unsigned long track) const
{
    return track < m_trackCount ? m_tracks[track] : Att::FXMASTER_Main_array1::DEFAULT;
}

// Grows the array until the track exists. Null means the index is out of range or the array could
// not grow; the setters then drop the value. The range test comes first, so the cast cannot cut
// off a large index.
Att::FXMASTER_Main_array1* FXMASTER::TrackForWrite(unsigned long track)
{
    if (track >= FX_TRACKS || !CMDBASE::GrowArray<FX_TRACKS, FX_TRACK_STEP>(m_tracks, m_trackCount,
                                                                            static_cast<unsigned int>(track)))
    {
        LOG::e("FXMASTER> no track %lu in effect %s", track, GetName().S());
        return nullptr;
    }
    return &m_tracks[track];
}

void FXMASTER::EmptyTracks()
{
    if (m_tracks)
    {
        // The records live in pool memory, so their destructors are called by hand before the run
        // is freed.
        for (unsigned int i = 0; i < m_trackCount; ++i)
            m_tracks[i].~FXMASTER_Main_array1();
        Att::FXMASTER_Main_array1::myPool->ordered_free(m_tracks, m_trackCount);
    }
    // Clearing pointer and counts lets the master be filled again, as cloning does, and makes a
    // second call harmless.
    m_tracks = nullptr;
    m_trackCount = 0;
    m_usedTracks = 0;
}

void FXMASTER::CountUsedTracks()
{
    m_usedTracks = 0;
    // Searches from the end for the last track with a name, so gaps count as used: names on tracks
    // 0 and 3 give 4, and removing the one on track 3 gives 1.
    for (int j = static_cast<int>(FX_TRACKS) - 1; j >= 0; --j)
    {
        if (GetResource(static_cast<unsigned long>(j)).Length() != 0)
        {
            m_usedTracks = j + 1;
            return;
        }
    }
}

void FXMASTER::SetResource(unsigned long track, const CONSTANTSTRING<char>& name)
{
    if (Att::FXMASTER_Main_array1* record = TrackForWrite(track))
        record->m_resource = name;
    // Counted again on every change of name, because a name can be taken away as well as added.
    CountUsedTracks();
}

// These setters leave the used count alone, since it depends on the resource name and not on the
// other values.
#define KORVAN_FX_TRACK_SETTER(NAME, TYPE, FIELD)                                                            \
    void FXMASTER::Set##NAME(unsigned long track, TYPE value)                                                \
    {                                                                                                        \
        if (Att::FXMASTER_Main_array1* record = TrackForWrite(track))                                        \
            record->FIELD = value;                                                                           \
    }

KORVAN_FX_TRACK_SETTER(Wait, float, m_wait)
KORVAN_FX_TRACK_SETTER(Pos, const VECTOR3&, m_pos)
KORVAN_FX_TRACK_SETTER(Ang, const QUATERNION&, m_ang)
KORVAN_FX_TRACK_SETTER(Scale, const VECTOR3&, m_scale)
KORVAN_FX_TRACK_SETTER(Opacity, float, m_opacity)
KORVAN_FX_TRACK_SETTER(ZSort, int, m_zSort)
KORVAN_FX_TRACK_SETTER(Specific, int, m_specific)
KORVAN_FX_TRACK_SETTER(Life, float, m_life)
KORVAN_FX_TRACK_SETTER(BoneAttach, const CONSTANTSTRING<char>&, m_boneAttach)
KORVAN_FX_TRACK_SETTER(Command, const SCRIPTBASE<>&, m_command)
#undef KORVAN_FX_TRACK_SETTER

int FXMASTER::SelectRandomTrack()
{
    // Choosing marks nothing as played; that happens in RegisterRandomTrack when Step starts the
    // track.
    const int n = m_usedTracks;
    if (n <= 1)
        return 0;
    bool allPlayed = true;
    for (int i = 0; i < n; ++i)
        allPlayed = allPlayed && m_played[i];
    if (allPlayed)
    {
        // A new round keeps the last track marked, so it does not play twice in a row. With three
        // tracks and track 2 played last, the next choice is between 0 and 1; with two tracks they
        // alternate.
        for (int i = 0; i < n; ++i)
            m_played[i] = false;
        if (m_lastRandomTrack >= 0 && m_lastRandomTrack < static_cast<int>(FX_TRACKS))
            m_played[m_lastRandomTrack] = true;
    }
    int drawn = 0;
    // Drawing at random could miss the unplayed tracks for long, so the attempts are limited and
    // the lowest unplayed track is taken after that.
    for (int attempt = 0; attempt < RANDOM_DRAWS; ++attempt)
    {
        drawn = RandomIndex(n);
        if (!m_played[drawn])
            return drawn;
    }
    for (int i = 0; i < n; ++i)
        if (!m_played[i])
            return i;
    return drawn;
}

// Called for tracks started in either mode. The marks are on the master, so what one copy plays
// affects the next choice of another.
void FXMASTER::RegisterRandomTrack(int track)
{
    if (track < 0 || track >= static_cast<int>(FX_TRACKS))
        return;
    m_played[track] = true;
    m_lastRandomTrack = track;
}

bool FXMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!ATTACHABLEMASTER::DoCloneAttributes(source))
        return false;
    FXMASTER* other = dynamic_cast<FXMASTER*>(source);
    if (!other)
        return false;
    // Without this, tracks beyond the source's count would survive from before the cloning.
    EmptyTracks();
    SetRandomMode(other->GetRandomMode());
    SetLooping(other->GetLooping());
    SetForceCompletePlay(other->GetForceCompletePlay());
    SetScreenPos(other->GetScreenPos());
    SetForceScreenPos(other->GetForceScreenPos());
    SetDetachToScreen(other->GetDetachToScreen());
    for (unsigned long i = 0; i < other->GetTrackCount(); ++i)
    {
        // The first setter for a new index grows the array, and SetResource keeps the used count
        // right along the way.
        SetResource(i, other->GetResource(i));
        SetWait(i, other->GetWait(i));
        SetPos(i, other->GetPos(i));
        SetAng(i, other->GetAng(i));
        SetScale(i, other->GetScale(i));
        SetOpacity(i, other->GetOpacity(i));
        SetZSort(i, other->GetZSort(i));
        SetSpecific(i, other->GetSpecific(i));
        SetLife(i, other->GetLife(i));
        SetBoneAttach(i, other->GetBoneAttach(i));
        SetCommand(i, other->GetCommand(i));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Copies

FXRESOURCE::FXRESOURCE(FXMASTER* master) : ATTACHABLERESOURCE(master)
{
    for (SAFEID& id : m_trackCopies)
        id = SAFEID::NOTVALID;
}

FXRESOURCE::~FXRESOURCE()
{
    for (int i = 0; i < static_cast<int>(FX_TRACKS); ++i)
        DetachTrack(i);
}

// Null when the track has no handle, the resource system is gone, or the handle no longer leads to
// an attachable copy. The index is not checked here, so callers keep it within 0 to FX_TRACKS - 1.
ATTACHABLERESOURCE* FXRESOURCE::TrackCopy(int track) const
{
    if (!m_trackCopies[track].Valid() || !g_resources)
        return nullptr;
    return dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(m_trackCopies[track]));
}

void FXRESOURCE::DetachTrack(int track)
{
    // Most kinds give themselves back when they are detached; a trail fades out first.
    if (ATTACHABLERESOURCE* copy = TrackCopy(track))
        copy->Detach();
    // Forgotten even if the copy fades out for a while: from here on it no longer belongs to this
    // effect.
    m_trackCopies[track] = SAFEID::NOTVALID;
}

void FXRESOURCE::Reset(bool keepFullLengthTracks)
{
    FXMASTER* master = GetFx();
    // Saved before m_totalDuration is replaced below, because the comparison needs the length of
    // the run that has just ended.
    const float endedRun = m_totalDuration;
    float start = 0.0f;
    float total = 0.0f;
    for (int i = 0; i < static_cast<int>(FX_TRACKS); ++i)
    {
        const unsigned long track = static_cast<unsigned long>(i);
        const float life = master ? master->GetLife(track) : 0.0f;
        // Each wait counts from the start of the track before. Waits of 0, 0.5 and 1 give starts
        // at 0, 0.5 and 1.5; with lives of 2, 1 and 1 the ends are 2, 1.5 and 2.5, so the total is
        // 2.5.
        start += master ? master->GetWait(track) : 0.0f;
        m_trackStart[i] = start;
        if (start + life > total)
            total = start + life;
        m_started[i] = false;
        m_finished[i] = false;
        // When looping, a track that lasts the whole run keeps its copy and plays on without a
        // break. Step finds the copy present and so does not start the track again.
        if (keepFullLengthTracks && life == endedRun && TrackCopy(i))
            continue;
        DetachTrack(i);
    }
    m_totalDuration = total;
    m_elapsed = 0.0f;
    m_detached = false;
    m_randomTrack = -1;
    // The total above still covers the tracks that are not chosen, so a random run is as long as a
    // full one.
    if (master && master->GetRandomMode())
    {
        m_randomTrack = master->SelectRandomTrack();
        for (int i = 0; i < master->GetUsedTrackCount(); ++i)
            if (i != m_randomTrack)
                m_started[i] = true;
    }
    m_onScreenPoint = master && master->GetForceScreenPos();
    m_screenPoint = master ? master->GetScreenPos() : VECTOR2(0.5f, 0.5f);
}

void FXRESOURCE::PlaceTrack(ATTACHABLERESOURCE* copy, const Att::FXMASTER_Main_array1& values,
                            bool tagAttached)
{
    // An effect attached to an actor passes on its attached values, a free one its world values;
    // the composition is the same in both branches.
    if (m_actorId.Valid())
    {
        // A track hanging on a tag keeps the offset and angle StartTrack gave it relative to that
        // tag; scale, opacity and sort order still follow the effect.
        if (!tagAttached)
        {
            copy->SetAttachedPos(PerAxis(m_attachedAng.TransformVector(values.m_pos), m_attachedScale) +
                                 m_attachedPos);
            copy->SetAttachedAng(values.m_ang * m_attachedAng);
        }
        copy->SetAttachedScale(PerAxis(values.m_scale, m_attachedScale));
        copy->m_attachedOpacity = values.m_opacity * m_attachedOpacity;
        copy->m_attachedZSort = values.m_zSort + m_attachedZSort;
        return;
    }
    if (!tagAttached)
    {
        // Rotated first, then scaled, then moved. Without rotation, an offset of (1, 0, 0) under a
        // scale of (2, 1, 1) at position (5, 0, 0) ends up at (7, 0, 0).
        copy->SetPos(PerAxis(GetAng().TransformVector(values.m_pos), GetScale()) + GetPos());
        copy->SetAng(values.m_ang * GetAng());
    }
    copy->SetScale(PerAxis(values.m_scale, GetScale()));
    const float opacity = values.m_opacity * GetOpacity();
    if (opacity != copy->GetOpacity() || copy->HasChanged(ATTACHABLECHANGE_OPACITY))
        copy->SetOpacity(opacity);
    copy->SetZSort(values.m_zSort + GetZSort());
}

// Step marks the track as started before calling, so if no attachable copy comes back the track
// stays silent for the rest of the run.
void FXRESOURCE::StartTrack(int track)
{
    FXMASTER* master = GetFx();
    if (!master || !g_resources || track < 0 || track >= static_cast<int>(FX_TRACKS))
        return;
    const Att::FXMASTER_Main_array1& values = master->Track(static_cast<unsigned long>(track));
    RESOURCE* resource = g_resources->GetResource(values.m_resource.S());
    ATTACHABLERESOURCE* copy = dynamic_cast<ATTACHABLERESOURCE*>(resource);
    if (!copy)
    {
        // Only attachable kinds can be tracks.
        if (resource)
            resource->Release();
        return;
    }
    m_trackCopies[track] = copy->GetSafeId();

    bool tagAttached = false;
    if (values.m_boneAttach.Length() == 0)
        copy->AttachToTag(nullptr, "");
    else
    {
        PARSER fields;
        // The text is a track number and a tag name: "2,hand" hangs this track on the tag hand of
        // track 2's copy. The number is clamped to the valid tracks, and text that is not a number
        // counts as 0.
        fields.Explode(values.m_boneAttach.S(), ",");
        int parent = std::atoi(fields.GetArgv(0));
        parent = parent < 0                                 ? 0
                 : parent > static_cast<int>(FX_TRACKS) - 1 ? static_cast<int>(FX_TRACKS) - 1
                                                            : parent;
        // The parent must already be running. Step goes through the tracks in index order, so of
        // two that start in the same step the parent needs the lower index; otherwise this track
        // is placed as if it had no tag.
        if (ATTACHABLERESOURCE* owner = TrackCopy(parent))
        {
            copy->AttachToTag(owner, fields.GetArgv(1));
            copy->SetAttachedPos(values.m_pos);
            copy->SetAttachedAng(values.m_ang);
            tagAttached = true;
        }
        else
            copy->AttachToTag(nullptr, "");
    }
    m_tagAttached[track] = tagAttached;

    PlaceTrack(copy, values, tagAttached);
    copy->SetSpecificValue(values.m_specific);
    if (m_actorId.Valid())
    {
        copy->Attach(m_actorId);
        // A track without a tag of its own takes over the tag the effect itself hangs on.
        if (!tagAttached && HasTag() && g_resources)
            if (auto* owner = dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(GetTagOwner())))
                copy->AttachToTag(owner, GetTagName().S());
    }
    // The qualified call runs just the attachable base step, not the copy's own override, so the
    // placement is taken in before Activate while an emitter, for example, does not emit yet.
    copy->ATTACHABLERESOURCE::Step();
    copy->Activate(true);
    if (!values.m_command.IsEmpty() && g_cmdMgr)
    {
        // RunScript works on a local copy, which keeps the master's record unchanged.
        SCRIPTBASE<> command = values.m_command;
        g_cmdMgr->RunScript(&command, m_actorId);
    }
}

// Without a current camera the effect stays where it is.
void FXRESOURCE::FollowScreenPoint()
{
    CAMERA* camera = RENDERER::GetCurrentCamera();
    if (!camera)
        return;
    SetPos(camera->GetWorldPoint(m_screenPoint, 1.0f));
    const VECTOR3 back = -1.0f * camera->GetForward();
    // Two cross products turn the effect towards the camera while keeping its up axis as close as
    // possible to the old one. With back (0, 0, 1) and up (0, 1, 0), side is (1, 0, 0) and the new
    // up is (0, 1, 0) again.
    const VECTOR3 side = NormalOrZero(GetAng().GetUp().Cross(back));
    const VECTOR3 up = NormalOrZero(back.Cross(side));
    SetAng(QUATERNION(back, up));
}

void FXRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    if (!IsActive())
        return;
    FXMASTER* master = GetFx();
    if (!master)
        return;
    // Done before the tracks are placed, as PlaceTrack reads the position and angle set here.
    if (m_onScreenPoint)
        FollowScreenPoint();
    const bool random = master->GetRandomMode();
    for (int i = 0; i < master->GetUsedTrackCount(); ++i)
    {
        if ((random && i != m_randomTrack) || m_finished[i])
            continue;
        const Att::FXMASTER_Main_array1& values = master->Track(static_cast<unsigned long>(i));
        ATTACHABLERESOURCE* copy = TrackCopy(i);
        if (!copy)
        {
            // The started mark also covers a copy that ended by itself before its life was over:
            // the track is not started a second time in this run.
            if (m_elapsed >= m_trackStart[i] && !m_started[i])
            {
                m_started[i] = true;
                master->RegisterRandomTrack(i);
                StartTrack(i);
            }
        }
        else if (m_elapsed - m_trackStart[i] > values.m_life)
        {
            DetachTrack(i);
            m_finished[i] = true;
        }
        else
            PlaceTrack(copy, values, m_tagAttached[i]);
    }
    // The clock moves on after the tracks are handled, so the first step sees 0 and starts a track
    // with no wait at once. An effect with a total of 0 reaches its end in that same step.
    m_elapsed += GetStepDt();
    if (m_elapsed >= m_totalDuration)
    {
        if (master->GetLooping())
        {
            // Taken before Reset sets the clock to 0 and put back after it, so loops do not drift:
            // a run of 2 that ends at 2.03 starts the next one at 0.03.
            const float overshoot = m_elapsed - m_totalDuration;
            Reset(true);
            m_elapsed = overshoot;
        }
        else
        {
            Release();
            return;
        }
    }
    ClearChangeFlags(ATTACHABLECHANGE_ALL);
}

void FXRESOURCE::OnDetach()
{
    FXMASTER* master = GetFx();
    // Playing on after detaching is for an active effect that has an end; a looping one would not
    // finish by itself, so it is released here.
    if (!IsActive() || !master || !master->GetForceCompletePlay() || master->GetLooping())
    {
        Release();
        return;
    }
    m_detached = true;
    if (master->GetDetachToScreen())
    {
        if (CAMERA* camera = RENDERER::GetCurrentCamera())
        {
            // Replaces the master's ScreenPos with the point where the effect is now seen, and
            // FollowScreenPoint holds it there from the next step.
            camera->GetScreenPoint(GetPos(), &m_screenPoint);
            m_onScreenPoint = true;
        }
    }
}

void FXRESOURCE::OnDeactivate()
{
    if (m_detached)
        Release();
    // Detaches every track, clears the detached mark and lays out the next run, which in random
    // mode already chooses its track.
    Reset(false);
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

KORVAN_RESOURCEMANAGER_DEFINE(FX)

FXMANAGER::FXMANAGER()
{
    SetTemplateName("FX");
}

RESOURCEMASTER* FXMANAGER::NewMaster(const char* name)
{
    return new FXMASTER(this, name);
}

const char* FXMANAGER::GetResourceTypeCode()
{
    return "FXFX";
}

// Names the class that NewMaster creates, so the two have to change together.
int FXMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_FXMASTERId;
}
