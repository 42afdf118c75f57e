// Effect compositions: FXMASTER lists up to 32 tracks (a resource to create, when it starts after the track
// before, where it sits relative to the effect, how long it lives, a bone tag to hang on and a script to run
// at its start); FXRESOURCE, an attachable resource placed by the resource root and the actors' effect
// commands, starts each track when its time comes, keeps every live track on the effect, ends the tracks
// whose life has run out and at the end either loops or gives itself back. FXMANAGER ("FXFX", template "fx")
// makes the masters.
#pragma once

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "foundation/BoostPoolManager.h"
#include "resources/ResourceManager.h"

constexpr unsigned int FX_TRACKS = 32;
// Track records grow in steps of this many.
constexpr unsigned int FX_TRACK_STEP = 4;

namespace Att
{
// One track of a composition.
struct FXMASTER_Main_array1
{
    QUATERNION m_ang;
    SCRIPTBASE<> m_command;
    VECTOR3 m_pos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    // A type code, ":" and a master name, or a bare master name.
    CONSTANTSTRING<char> m_resource;
    // Seconds after the start of the track before.
    float m_wait = 0.0f;
    float m_opacity = 1.0f;
    int m_zSort = 0;
    int m_specific = 0;
    // Seconds the track's copy lives.
    float m_life = 0.0f;
    // "" or a track number and a tag name separated by a comma.
    CONSTANTSTRING<char> m_boneAttach;

    static const FXMASTER_Main_array1 DEFAULT;
    static KORVANPOOL* myPool;
};
} // namespace Att

class FXMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(FXMASTER, ATTACHABLEMASTER)

public:
    // Bits of the flag word.
    enum FLAG : unsigned int
    {
        RANDOMMODE = 1u << 0,
        LOOPING = 1u << 1,
        FORCECOMPLETEPLAY = 1u << 2,
        FORCESCREENPOS = 1u << 3,
        DETACHTOSCREEN = 1u << 4
    };

    using ATTACHABLEMASTER::ATTACHABLEMASTER;
    // The tracks' strings and scripts are freed and their block given back.
    ~FXMASTER() override;

    // The attachable master's, then its own tracks emptied and the flags, the screen point and every
    // source track copied through the setters; false for a source of another kind.
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    RESOURCE* NewCopy() override;

    virtual void SetRandomMode(bool on) { SetFlag(RANDOMMODE, on); }
    virtual void SetLooping(bool on) { SetFlag(LOOPING, on); }
    virtual void SetForceCompletePlay(bool on) { SetFlag(FORCECOMPLETEPLAY, on); }
    virtual void SetScreenPos(const VECTOR2& point) { m_screenPos = point; }
    virtual void SetForceScreenPos(bool on) { SetFlag(FORCESCREENPOS, on); }
    virtual void SetDetachToScreen(bool on) { SetFlag(DETACHTOSCREEN, on); }
    // Each grows the track array to hold the index (refused past 31) and stores; Resource also counts the
    // used tracks again.
    virtual void SetResource(unsigned long track, const CONSTANTSTRING<char>& name);
    virtual void SetWait(unsigned long track, float seconds);
    virtual void SetPos(unsigned long track, const VECTOR3& position);
    virtual void SetAng(unsigned long track, const QUATERNION& angle);
    virtual void SetScale(unsigned long track, const VECTOR3& scale);
    virtual void SetOpacity(unsigned long track, float opacity);
    virtual void SetZSort(unsigned long track, int zSort);
    virtual void SetSpecific(unsigned long track, int specific);
    virtual void SetLife(unsigned long track, float seconds);
    virtual void SetBoneAttach(unsigned long track, const CONSTANTSTRING<char>& boneAttach);
    virtual void SetCommand(unsigned long track, const SCRIPTBASE<>& script);

    bool GetRandomMode() const { return Flag(RANDOMMODE); }
    bool GetLooping() const { return Flag(LOOPING); }
    bool GetForceCompletePlay() const { return Flag(FORCECOMPLETEPLAY); }
    const VECTOR2& GetScreenPos() const { return m_screenPos; }
    bool GetForceScreenPos() const { return Flag(FORCESCREENPOS); }
    bool GetDetachToScreen() const { return Flag(DETACHTOSCREEN); }
    // The track's values; the defaults for a track past the element count.
    const Att::FXMASTER_Main_array1& Track(unsigned long track) const;
    const CONSTANTSTRING<char>& GetResource(unsigned long track) const { return Track(track).m_resource; }
    float GetWait(unsigned long track) const { return Track(track).m_wait; }
    const VECTOR3& GetPos(unsigned long track) const { return Track(track).m_pos; }
    const QUATERNION& GetAng(unsigned long track) const { return Track(track).m_ang; }
    const VECTOR3& GetScale(unsigned long track) const { return Track(track).m_scale; }
    float GetOpacity(unsigned long track) const { return Track(track).m_opacity; }
    int GetZSort(unsigned long track) const { return Track(track).m_zSort; }
    int GetSpecific(unsigned long track) const { return Track(track).m_specific; }
    float GetLife(unsigned long track) const { return Track(track).m_life; }
    const CONSTANTSTRING<char>& GetBoneAttach(unsigned long track) const { return Track(track).m_boneAttach; }
    const SCRIPTBASE<>& GetCommand(unsigned long track) const { return Track(track).m_command; }
    unsigned int GetTrackCount() const { return m_trackCount; }
    // One more than the highest track with a Resource; 0 when none has one.
    int GetUsedTrackCount() const { return m_usedTracks; }

    // A track of the used ones not played since the last refill, never the last one right after a refill.
    int SelectRandomTrack();
    // Marks the track played and the last one chosen.
    void RegisterRandomTrack(int track);
    int GetLastRandomTrack() const { return m_lastRandomTrack; }

private:
    bool Flag(unsigned int bit) const { return (m_flags & bit) != 0; }
    void SetFlag(unsigned int bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
    // The record to write, grown to hold the track; null (logged) past the last track.
    Att::FXMASTER_Main_array1* TrackForWrite(unsigned long track);
    void CountUsedTracks();
    void EmptyTracks();

    VECTOR2 m_screenPos{0.5f, 0.5f};
    unsigned int m_flags = 0;
    unsigned int m_trackCount = 0;
    Att::FXMASTER_Main_array1* m_tracks = nullptr;
    int m_usedTracks = 0;
    bool m_played[FX_TRACKS] = {};
    int m_lastRandomTrack = -1;
};

class FXRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_HEAP_CHILD(FXRESOURCE, ATTACHABLERESOURCE)

public:
    explicit FXRESOURCE(FXMASTER* master);
    // Gives every live track back first.
    ~FXRESOURCE() override;

    FXMASTER* GetFx() const { return static_cast<FXMASTER*>(GetMaster()); }
    // A fresh run.
    void OnActivate() override { Reset(false); }
    // A detached effect is given back; every live track goes.
    void OnDeactivate() override;
    // Follows the actor (or the screen point), starts, ends and places the tracks, then loops or ends.
    void Step() override;
    // Ends the effect, or plays it to its end where it is (ForceCompletePlay without Looping).
    void OnDetach() override;

    // Start times and total duration from the master; every live track detached except, with
    // keepFullLengthTracks, those as long as the run that just ended; the elapsed time back to 0.
    void Reset(bool keepFullLengthTracks);
    // Takes a copy of the track's resource, hangs it on a tag, the effect's actor or the world, activates it
    // and runs the track's script.
    void StartTrack(int track);

    float GetElapsed() const { return m_elapsed; }
    float GetTotalDuration() const { return m_totalDuration; }
    float GetTrackStart(int track) const { return m_trackStart[track]; }
    const SAFEID& GetTrackCopy(int track) const { return m_trackCopies[track]; }
    bool IsTrackStarted(int track) const { return m_started[track]; }
    bool IsTrackFinished(int track) const { return m_finished[track]; }
    int GetRandomTrack() const { return m_randomTrack; }
    bool IsDetachedPlaying() const { return m_detached; }

private:
    ATTACHABLERESOURCE* TrackCopy(int track) const;
    // The copy's transform, opacity and render Z from the track's values and the effect's current ones.
    void PlaceTrack(ATTACHABLERESOURCE* copy, const Att::FXMASTER_Main_array1& values, bool tagAttached);
    void DetachTrack(int track);
    // On the current camera's point of the screen point, facing the camera.
    void FollowScreenPoint();

    SAFEID m_trackCopies[FX_TRACKS];
    bool m_started[FX_TRACKS] = {};
    bool m_finished[FX_TRACKS] = {};
    bool m_tagAttached[FX_TRACKS] = {};
    float m_trackStart[FX_TRACKS] = {};
    float m_elapsed = 0.0f;
    float m_totalDuration = 0.0f;
    int m_randomTrack = -1;
    bool m_detached = false;
    VECTOR2 m_screenPoint{0.5f, 0.5f};
    bool m_onScreenPoint = false;
};

class FXMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "fx".
    FXMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(FX)
