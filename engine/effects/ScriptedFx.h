// Scripted effects: an attachable resource driven by a small timeline language in its Script attribute:
// ';'-separated entries of a frame number (30 a second), a command name and blank-separated pairs of
// attribute name and value. SCRIPTEDFXMASTER parses the script once into a time-ordered command list shared
// by its copies; SCRIPTEDFXRESOURCE plays it on game time with up to 8 tracks (SFXOBJECT), each owning one
// created resource (a text, a number, any attachable copy) that it places relative to the effect and moves,
// turns, scales and fades with linear or eased interpolators. Commands due in a step run with their lateness,
// so an interpolation starts already advanced by it. SCRIPTEDFXMANAGER ("SCFX", template "scriptedfx") makes
// the masters.
//
// Content text never runs as script or as a format: "run" and "addText" put the effect's specific text in the
// place of a "%s" as a value (a quoted literal of the interpreter, plain text on a label), and a jump made
// while a jump is being replayed is dropped, so a forward "goto" cannot loop within a step.
#pragma once

#include <map>
#include <string>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "resources/ResourceManager.h"

class SCRIPTEDFXRESOURCE;

constexpr int SCFX_TRACKS = 8;
constexpr float SCFX_FRAMES_PER_SECOND = 30.0f;

// A linear interpolator of a float or a vector: running while its elapsed time is below the duration.
template <class T> struct SFXLINEAR
{
    T m_start;
    T m_end;
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
    T m_value;
    bool m_running = false;

    SFXLINEAR(const T& start, const T& end, float duration)
        : m_start(start), m_end(end), m_duration(duration), m_value(start), m_running(duration > 0.0f)
    {
        if (!m_running)
            m_value = end;
    }
    // Clamped to the duration; the end value once it is reached.
    void Advance(float dt);
};

// The eased fraction 0 to 1 over the duration: constant acceleration in the first half, the same
// deceleration in the second, advanced in sub-steps of at most 0.01 s.
struct SFXEASED
{
    double m_velocity = 0.0;
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
    double m_acceleration = 0.0;
    double m_fraction = 0.0;
    bool m_running = false;
    VECTOR3 m_from{0.0f, 0.0f, 0.0f};
    VECTOR3 m_to{0.0f, 0.0f, 0.0f};

    SFXEASED(const VECTOR3& from, const VECTOR3& to, float duration);
    void Advance(float dt);
    VECTOR3 Value() const;
};

// One track: the created resource (owned) and where it sits relative to the effect.
class SFXOBJECT
{
public:
    SFXOBJECT(const SAFEID& resource, const VECTOR3& scale, float opacity, const VECTOR3& position,
              const QUATERNION& atAngle, const QUATERNION& rotAngle);
    // Releases the resource.
    ~SFXOBJECT();
    SFXOBJECT(const SFXOBJECT&) = delete;
    SFXOBJECT& operator=(const SFXOBJECT&) = delete;

    // Advances the interpolators and places the resource; nothing when the resource is gone.
    void Step(float dt, SCRIPTEDFXRESOURCE* effect);
    void SetScaleInterpolation(float time, const VECTOR3& target, float late, SCRIPTEDFXRESOURCE* effect);
    void SetOpacityInterpolation(float time, float target, float late, SCRIPTEDFXRESOURCE* effect);
    void SetPosInterpolation(float time, const VECTOR3& target, bool relative, bool linear, float late,
                             SCRIPTEDFXRESOURCE* effect);
    void SetAtAngInterpolation(float time, const VECTOR3& angles, float late, SCRIPTEDFXRESOURCE* effect);
    void SetRotAngInterpolation(float time, const VECTOR3& angles, float late, SCRIPTEDFXRESOURCE* effect);

    ATTACHABLERESOURCE* Resource() const;
    const SAFEID& GetResourceId() const { return m_resource; }
    const VECTOR3& GetScale() const { return m_scale; }
    float GetOpacity() const { return m_opacity; }
    const VECTOR3& GetPosition() const { return m_position; }
    const QUATERNION& GetAtAngle() const { return m_atAngle; }
    const QUATERNION& GetRotAngle() const { return m_rotAngle; }
    bool IsWorldPosition() const { return m_worldPosition; }

    // The placement relative to the effect: position, scale, orientation and opacity of the resource.
    void PlacePosition(ATTACHABLERESOURCE* resource, SCRIPTEDFXRESOURCE* effect) const;
    void PlaceScale(ATTACHABLERESOURCE* resource, SCRIPTEDFXRESOURCE* effect) const;
    void PlaceOrientation(ATTACHABLERESOURCE* resource, SCRIPTEDFXRESOURCE* effect) const;
    void PlaceOpacity(ATTACHABLERESOURCE* resource, SCRIPTEDFXRESOURCE* effect) const;

private:
    void DropPositionInterpolators();

    SAFEID m_resource;
    SFXLINEAR<VECTOR3>* m_scaleInterpolator = nullptr;
    SFXLINEAR<VECTOR3>* m_atAngleInterpolator = nullptr;
    SFXLINEAR<VECTOR3>* m_rotAngleInterpolator = nullptr;
    SFXLINEAR<float>* m_opacityInterpolator = nullptr;
    SFXEASED* m_easedPosition = nullptr;
    SFXLINEAR<VECTOR3>* m_linearPosition = nullptr;
    bool m_worldPosition = false;
    VECTOR3 m_scale;
    QUATERNION m_atAngle;
    QUATERNION m_rotAngle;
    float m_opacity;
    VECTOR3 m_position;
};

// ---------------------------------------------------------------------------------------------------------------
// Commands of the language

class BASECOMMAND
{
public:
    virtual ~BASECOMMAND() = default;
    // Takes one attribute; false when the command has none of that name.
    virtual bool ProcessAttribute(const char* name, const char* value);
    virtual void Apply(SCRIPTEDFXRESOURCE* effect, float late) = 0;
};

// A command on a track.
class PCOMMAND : public BASECOMMAND
{
public:
    bool ProcessAttribute(const char* name, const char* value) override;
    int m_track = -1;
};

// "add": any resource on a track.
class ADDCOMMAND : public PCOMMAND
{
public:
    bool ProcessAttribute(const char* name, const char* value) override;
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;

    std::string m_master;
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    float m_opacity = 1.0f;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    QUATERNION m_angle;
    QUATERNION m_rotation;
    int m_zSort = 0;
    int m_specific = 0;

protected:
    // The track index when it is 0 to 7, else logged and -1.
    int CheckedTrack() const;
    // Places the resource as the add commands do and puts it on the track.
    void PutOnTrack(ATTACHABLERESOURCE* resource, SCRIPTEDFXRESOURCE* effect, int track, bool specific) const;
};

// "addText": a text from a GUI label template, its Text with the effect's specific text in place of "%s".
class ADDTEXT : public ADDCOMMAND
{
public:
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
};

// "addNumber": a text copy showing the effect's specific number, its thousands grouped when asked.
class ADDNUMBER : public ADDCOMMAND
{
public:
    bool ProcessAttribute(const char* name, const char* value) override;
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
    bool m_format = true;
};

class INTERPOLATECMD : public PCOMMAND
{
public:
    bool ProcessAttribute(const char* name, const char* value) override;
    float m_time = 0.0f;
};

// "scale"
class SINTERPOLATE : public INTERPOLATECMD
{
public:
    bool ProcessAttribute(const char* name, const char* value) override;
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
    VECTOR3 m_target{1.0f, 1.0f, 1.0f};
};

// "fade"
class OPINTERPOLATE : public INTERPOLATECMD
{
public:
    bool ProcessAttribute(const char* name, const char* value) override;
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
    float m_target = 1.0f;
};

// "moveTo"
class POSINTERPOLATE : public INTERPOLATECMD
{
public:
    bool ProcessAttribute(const char* name, const char* value) override;
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
    VECTOR3 m_target{1.0f, 1.0f, 1.0f};
    bool m_relative = false;
    bool m_linear = false;
};

// "atAngTo"
class ATANGINTERPOLATE : public INTERPOLATECMD
{
public:
    bool ProcessAttribute(const char* name, const char* value) override;
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
    VECTOR3 m_target{0.0f, 0.0f, 0.0f};
};

// "rotateTo"
class ROTANGINTERPOLATE : public ATANGINTERPOLATE
{
public:
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
};

// "run": an engine script, the specific text put in as a quoted value.
class RUNSCRIPT : public BASECOMMAND
{
public:
    bool ProcessAttribute(const char* name, const char* value) override;
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
    std::string m_script;
};

// "goto"
class GOTOCMD : public BASECOMMAND
{
public:
    bool ProcessAttribute(const char* name, const char* value) override;
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
    float m_time = 0.0f;
};

// "remove"
class RTRACKCMD : public PCOMMAND
{
public:
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
};

// "quit"
class QUITCMD : public BASECOMMAND
{
public:
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
};

// "pause"
class PAUSECMD : public BASECOMMAND
{
public:
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
};

// "randStep"
class RSTEPCOMMAND : public BASECOMMAND
{
public:
    bool ProcessAttribute(const char* name, const char* value) override;
    void Apply(SCRIPTEDFXRESOURCE* effect, float late) override;
    float m_from = 0.0f;
    float m_to = 0.0f;
};

// ---------------------------------------------------------------------------------------------------------------
// Master, copies, tag and manager

class SCRIPTEDFXMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(SCRIPTEDFXMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
    // The copies go first, then the commands.
    ~SCRIPTEDFXMASTER() override;

    // Script through SetScript after the attachable master's; false for a source of another kind.
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    // The first copy parses the script.
    RESOURCE* NewCopy() override;

    // Parsed again at once when the master has been parsed before (after the command list's current step,
    // when a command of it sets the script).
    virtual void SetScript(const CONSTANTSTRING<char>& script);
    const CONSTANTSTRING<char>& GetScript() const { return m_script; }

    void ParseCommandList();
    // A command of the line with its attributes; null (logged) for a name the language does not have.
    BASECOMMAND* ParseCommand(const char* line);
    void CleanCommandList();
    // Applies every command due at from <= t < to, in time order, with its lateness to - t; stops after a
    // command that moved the copy's clock.
    void StepScript(float from, float to, SCRIPTEDFXRESOURCE* effect);

    bool IsParsed() const { return m_parsed; }
    size_t GetCommandCount() const { return m_commands.size(); }
    const std::multimap<float, BASECOMMAND*>& GetCommands() const { return m_commands; }

private:
    CONSTANTSTRING<char> m_script;
    bool m_parsed = false;
    std::multimap<float, BASECOMMAND*> m_commands;
    // StepScript calls under way, and a new script waiting for them to end.
    int m_stepping = 0;
    bool m_reparsePending = false;
};

// A tag that follows the effect itself.
class ATTACHABLESCFXTAG : public ATTACHABLETAG
{
public:
    explicit ATTACHABLESCFXTAG(const SAFEID& effect) : m_effect(effect) {}
    VECTOR3 GetPos() override;
    QUATERNION GetAng() override;
    VECTOR3 GetScale() override;
    bool UseTagScale() const { return true; }

private:
    ATTACHABLERESOURCE* Effect() const;
    SAFEID m_effect;
};

class SCRIPTEDFXRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_HEAP_CHILD(SCRIPTEDFXRESOURCE, ATTACHABLERESOURCE)

public:
    explicit SCRIPTEDFXRESOURCE(SCRIPTEDFXMASTER* master) : ATTACHABLERESOURCE(master) {}
    // Deletes the tracks (their resources go back).
    ~SCRIPTEDFXRESOURCE() override;

    SCRIPTEDFXMASTER* GetScriptedFx() const { return static_cast<SCRIPTEDFXMASTER*>(GetMaster()); }
    // Clock 0, no tracks, neither quitting nor paused.
    void OnActivate() override;
    void OnDeactivate() override { ClearTracks(); }
    // Once a frame: follows the actor, then (unless paused) the tracks and the commands due; released after
    // a "quit".
    void Step() override;
    void OnAttach() override { m_paused = false; }
    void OnDetach() override { Release(); }
    // The number and its decimal text.
    void SetSpecificValue(int value) override;
    virtual void SetSpecificValue(const FIXEDSTRING<512, wchar_t>& text);
    // A tag on the effect itself, whatever the name.
    ATTACHABLETAG* GetTag(const char* name) override;

    // Steps the tracks by dt, then applies the commands from the old clock to the new.
    void StepTime(float dt);
    // Moves the clock forward to t, applying what lies between; nothing backward. Dropped during a jump.
    void StepToTime(float t);
    // Deletes every track and replays the script from 0 to t. Dropped during a jump.
    void ForceTimePosition(float t);
    void ClearTracks();

    // Deletes what is on the track and puts the object there (owned).
    void SetTrack(int track, SFXOBJECT* object);
    // Deletes the track's object.
    void RemoveTrack(int track);
    // The track's object when the index is 0 to 7 and below the track count.
    SFXOBJECT* GetTrack(int track) const;

    float GetClock() const { return m_clock; }
    int GetTrackCount() const { return m_trackCount; }
    int GetSpecificNumber() const { return m_specificNumber; }
    const CONSTANTSTRING<wchar_t>& GetSpecificText() const { return m_specificText; }
    bool IsPaused() const { return m_paused; }
    bool IsQuitting() const { return m_quit; }
    void Quit() { m_quit = true; }
    void TogglePause() { m_paused = !m_paused; }
    // Counts the jumps (goto, randStep) made, for the command list that stops after one.
    int GetJumpCount() const { return m_jumps; }

private:
    CONSTANTSTRING<wchar_t> m_specificText;
    int m_specificNumber = 0;
    float m_clock = 0.0f;
    SFXOBJECT* m_tracks[SCFX_TRACKS] = {};
    int m_trackCount = 0;
    bool m_quit = false;
    bool m_paused = false;
    bool m_jumpGuard = false;
    int m_jumps = 0;
    float m_lastFrameClock = -1.0f;
};

class SCRIPTEDFXMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "scriptedfx".
    SCRIPTEDFXMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(SCRIPTEDFX)

// n in decimal, with grouped its thousands separated by commas ("1,234,567"; below 0 the grouped magnitude
// after its sign).
void FormatScfxNumber(int n, bool grouped, FIXEDSTRING<512, wchar_t>& out);
// The text with the first "%s" (or "%ls") replaced by the value and "%%" by "%"; nothing else of it is a
// format.
std::wstring SubstituteScfxText(const wchar_t* text, const wchar_t* value);
std::string SubstituteScfxText(const char* text, const char* value);
// A literal of the interpreter's language that evaluates to the text (quoted, escaped).
std::string ScfxScriptLiteral(const wchar_t* text, unsigned int interpreterType);
