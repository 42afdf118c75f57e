// Scripted effects: the interpolators, the tracks, the language's commands and their parsing, the master's
// command list, the copies' clock and steps, and the manager.
#include "effects/ScriptedFx.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/Parser.h"
#include "foundation/PlatformUtil.h"
#include "gui/widgets/GuiLabel.h"
#include "resources/Resources.h"
#include "foundation/GameMath.h"
#include "scripting/ScriptInterpreterLua.h"
#include "text/Text.h"
#include "text/TextResource.h"

// Turns a text script into timed commands and plays them on each copy of an effect. The master
// splits the script into commands ordered by time and keeps that list for all its copies. A copy
// advances its clock, first moving the objects already on its tracks, then asking the master to
// apply the commands whose time falls in the step. Commands put resources on numbered tracks,
// start interpolations on them, or move the clock itself. Each command is told how late it is
// within the step, so motion does not depend on the frame rate.
KORVAN_CMD_DEFINE_ABSTRACT(SCRIPTEDFXMASTER, ATTACHABLEMASTER)

CMDINFO SCRIPTEDFXMASTER::_CMD_SCRIPTEDFXMASTER[] = {KORVAN_CMD_END_ROW};
// Assigning the attribute goes through SetScript, so a change made after the first copy exists
// also rebuilds the parsed command list.
ATTINFO SCRIPTEDFXMASTER::_ATT_SCRIPTEDFXMASTER[] = {
    AttRow<ATTTYPE_STRING>("Script", &SCRIPTEDFXMASTER::GetScript, &SCRIPTEDFXMASTER::SetScript),
    KORVAN_ATT_END_ROW};

namespace
{
// The eased interpolator's largest sub-step, in seconds.
constexpr float EASED_STEP = 0.01f;

// Compares whole names without regard to case, so "addText" and "ADDTEXT" are the same command,
// while "add" never matches "addText".
bool Named(const char* name, const char* expected)
{
    return stricmp(name, expected) == 0;
}

// Three numbers "%f %f %f"; (0, 0, 0) when the text does not give three.
VECTOR3 VectorValue(const char* value)
{
    // sscanf may have filled one or two of these before failing. The count test throws such a
    // partial result away, so "5 6" gives (0, 0, 0) and not (5, 6, 0).
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (std::sscanf(value, "%f %f %f", &x, &y, &z) != 3)
        return VECTOR3(0.0f, 0.0f, 0.0f);
    return VECTOR3(x, y, z);
}

// Script times are written in frames and kept in seconds. Text that does not start with a number
// gives 0 through atof.
float FramesValue(const char* value)
{
    return static_cast<float>(std::atof(value)) / SCFX_FRAMES_PER_SECOND;
}

// The three numbers are taken in the order yaw, pitch, roll, the same order AnglesOf and
// QuaternionOf use. The three must stay in step, or an interpolation would start from swapped
// axes.
QUATERNION AnglesValue(const char* value)
{
    const VECTOR3 angles = VectorValue(value);
    return QUATERNION(angles.x, angles.y, angles.z);
}

VECTOR3 PerAxis(const VECTOR3& a, const VECTOR3& b)
{
    return VECTOR3(a.x * b.x, a.y * b.y, a.z * b.z);
}

VECTOR3 AnglesOf(const QUATERNION& q)
{
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    q.GetAngles(&yaw, &pitch, &roll);
    return VECTOR3(yaw, pitch, roll);
}

// Inverse of AnglesOf. The angle interpolators work on three plain numbers, and every value they
// give is turned back into a quaternion here.
QUATERNION QuaternionOf(const VECTOR3& angles)
{
    return QUATERNION(angles.x, angles.y, angles.z);
}

// Neither text nor value is null.
template <class CHAR> std::basic_string<CHAR> Substitute(const CHAR* text, const CHAR* value)
{
    // Works like a one-argument print that cannot misread its input: "%%" becomes "%", the first
    // "%s" or "%ls" becomes the value, and everything else, later "%s" included, is copied as it
    // stands. "Hi %s, 100%%" with "Bo" gives "Hi Bo, 100%". The value is not scanned again, so
    // percent signs inside it survive.
    std::basic_string<CHAR> out;
    bool substituted = false;
    for (const CHAR* p = text; *p; ++p)
    {
        if (p[0] == '%' && p[1] == '%')
        {
            out += '%';
            ++p;
        }
        else if (!substituted && p[0] == '%' && (p[1] == 's' || (p[1] == 'l' && p[2] == 's')))
        {
            out += value;
            // The loop's own ++p steps over one more character, so this skips one less than the
            // length of the placeholder.
            p += p[1] == 'l' ? 2 : 1;
            substituted = true;
        }
        else
            out += *p;
    }
    return out;
}

// Appends the code point as UTF-8.
void AppendUtf8(std::string& out, unsigned long c)
{
    // One byte below 0x80, two below 0x800, otherwise three. 0xE9 takes the second form: 0xC0 | 3
    // and 0x80 | 0x29, which are the bytes 0xC3 0xA9.
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
} // namespace

// Null text or value counts as empty here, which gives Substitute the non-null pointers it needs.
std::wstring SubstituteScfxText(const wchar_t* text, const wchar_t* value)
{
    return Substitute<wchar_t>(text ? text : L"", value ? value : L"");
}

std::string SubstituteScfxText(const char* text, const char* value)
{
    return Substitute<char>(text ? text : "", value ? value : "");
}

// Builds a complete quoted literal, quotes included, so the script that receives it must not put
// its own quotes round the placeholder. Null text gives an empty literal.
std::string ScfxScriptLiteral(const wchar_t* text, unsigned int interpreterType)
{
    const bool lua = interpreterType == SCRIPTINTERPRETERLUA::TYPE;
    std::string literal = "\"";
    for (const wchar_t* p = text ? text : L""; *p; ++p)
    {
        const unsigned long c = static_cast<unsigned long>(*p);
        if (lua)
        {
            // Every byte that is not a plain printable character is written as a decimal escape.
            std::string bytes;
            AppendUtf8(bytes, c);
            for (unsigned char b : bytes)
            {
                if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\')
                    literal += static_cast<char>(b);
                else
                {
                    char escape[8];
                    // The escape has three digits even for small values, because Lua reads up to
                    // three: a newline followed by "5" must become "\0105", since "\105" would be
                    // read as one other character. The character 0xE9 comes out as "\195\169".
                    std::snprintf(escape, sizeof escape, "\\%03u", static_cast<unsigned>(b));
                    literal += escape;
                }
            }
        }
        else
        {
            // The native language escapes with '#'.
            if (c == '"' || c == '#')
                literal += '#';
            // A raw line break would split the literal, so it is written as "#n". The output here
            // is one byte per character, so codes of 0x100 and above become "?".
            if (c == '\n')
                literal += "#n";
            else
                literal += static_cast<char>(c < 0x100 ? c : '?');
        }
    }
    return literal + "\"";
}

// Splits the magnitude into groups of three from the right. For 1234567, r1 is 567, q is 1234, r2
// is 234 and q2 is 1, which prints "1,234,567". The highest group present is printed without
// leading zeros and those below it are padded to three digits, so 1005 gives "1,005".
void FormatScfxNumber(int n, bool grouped, FIXEDSTRING<512, wchar_t>& out)
{
    if (!grouped)
    {
        out.Print(L"%d", n);
        return;
    }
    // Below 0 the grouped form of the magnitude with its sign.
    const long long value = n < 0 ? -static_cast<long long>(n) : n;
    const char* sign = n < 0 ? "-" : "";
    const long long r1 = value % 1000;
    const long long q = value / 1000;
    const long long r2 = q % 1000;
    const long long q2 = q / 1000;
    wchar_t text[64];
    if (q2 > 0)
        std::swprintf(text, 64, L"%s%lld,%03lld,%03lld", sign, q2, r2, r1);
    else if (r2 > 0)
        std::swprintf(text, 64, L"%s%lld,%03lld", sign, r2, r1);
    else
        std::swprintf(text, 64, L"%s%lld", sign, r1);
    out.Print(L"%ls", text);
}

// ---------------------------------------------------------------------------------------------------------------
// Interpolators

template <class T> void SFXLINEAR<T>::Advance(float dt)
{
    // A finished interpolator ignores further time, so its value stays at the end value.
    if (!m_running)
        return;
    m_elapsed += dt;
    // The end is tested before the division below. A zero duration therefore lands here and never
    // divides by zero, and the last value is exactly m_end, free of rounding.
    if (m_elapsed >= m_duration)
    {
        m_elapsed = m_duration;
        m_value = m_end;
        m_running = false;
        return;
    }
    m_value = m_start + (m_end - m_start) * (m_elapsed / m_duration);
}

// The body of Advance is in this source file, so each value type used elsewhere needs its own
// instantiation line here.
template struct SFXLINEAR<float>;
template struct SFXLINEAR<VECTOR3>;

SFXEASED::SFXEASED(const VECTOR3& from, const VECTOR3& to, float duration)
    : m_duration(duration), m_running(duration != 0.0f), m_from(from), m_to(to)
{
    // The motion speeds up evenly to the middle and slows down evenly after it. To cover half the
    // way in half the time the acceleration must be 4 / duration²: with a duration of 1 s it is 4,
    // the speed at the middle is 2 and the fraction there is 0.5 x 4 x 0.5² = 0.5. A zero duration
    // starts finished, with the fraction at 1.
    m_acceleration = m_running ? 1.0 / (0.25 * static_cast<double>(duration) * duration) : 0.0;
    if (!m_running)
        m_fraction = 1.0;
}

// Integrates speed and fraction in sub-steps of at most EASED_STEP, so a long frame follows nearly
// the same curve as several short ones. A call with 0.025 s runs 0.01, 0.01 and about 0.005.
void SFXEASED::Advance(float dt)
{
    float remaining = dt;
    const float middle = 0.5f * m_duration;
    while (m_running && remaining > 0.0f)
    {
        const float h = remaining > EASED_STEP ? EASED_STEP : remaining;
        remaining -= h;
        const float before = m_elapsed;
        m_elapsed = m_elapsed + h < m_duration ? m_elapsed + h : m_duration;
        if (m_elapsed >= m_duration)
        {
            // Summing sub-steps does not land exactly on 1, so the end is set outright when the
            // time is up.
            m_fraction = 1.0;
            m_running = false;
            break;
        }
        if (m_elapsed < middle)
        {
            m_velocity += m_acceleration * h;
            m_fraction += m_velocity * h;
        }
        else if (before < middle)
        {
            // This sub-step crosses the middle, so it is split there: h1 still accelerates, h2
            // already brakes. With a duration of 0.05 the middle is 0.025, and a sub-step from
            // 0.02 to 0.03 gives 0.005 to each part. Without the split the speed would overshoot
            // and the braking half would not balance the first.
            const double h1 = middle - before;
            const double h2 = m_elapsed - middle;
            const double velocityMiddle = m_velocity + m_acceleration * h1;
            m_fraction += velocityMiddle * h1;
            m_velocity = velocityMiddle - m_acceleration * h2;
            m_fraction += m_velocity * h2;
        }
        else
        {
            m_velocity -= m_acceleration * h;
            m_fraction += m_velocity * h;
        }
        // Integration error can carry the fraction slightly past an end. The clamp keeps Value
        // between m_from and m_to.
        m_fraction = m_fraction < 0.0 ? 0.0 : m_fraction > 1.0 ? 1.0 : m_fraction;
    }
}

VECTOR3 SFXEASED::Value() const
{
    return m_from + (m_to - m_from) * static_cast<float>(m_fraction);
}

// ---------------------------------------------------------------------------------------------------------------
// Tracks

SFXOBJECT::SFXOBJECT(const SAFEID& resource, const VECTOR3& scale, float opacity, const VECTOR3& position,
                     const QUATERNION& atAngle, const QUATERNION& rotAngle)
    : m_resource(resource), m_scale(scale), m_atAngle(atAngle), m_rotAngle(rotAngle), m_opacity(opacity),
      m_position(position)
{
}

// The object owns its interpolators and gives up its resource here, so deleting a track is what
// takes its resource off the effect.
SFXOBJECT::~SFXOBJECT()
{
    delete m_scaleInterpolator;
    delete m_atAngleInterpolator;
    delete m_rotAngleInterpolator;
    delete m_opacityInterpolator;
    DropPositionInterpolators();
    if (ATTACHABLERESOURCE* resource = Resource())
        resource->Release();
}

// The resource is kept as an id and looked up on each use, so one that has gone elsewhere gives
// null instead of a dangling pointer. Callers must test the result.
ATTACHABLERESOURCE* SFXOBJECT::Resource() const
{
    if (!m_resource.Valid() || !g_resources)
        return nullptr;
    return dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(m_resource));
}

// Both pointers are cleared as well as deleted, because Step and the destructor look at them
// again.
void SFXOBJECT::DropPositionInterpolators()
{
    delete m_easedPosition;
    delete m_linearPosition;
    m_easedPosition = nullptr;
    m_linearPosition = nullptr;
}

// The offset is scaled by the effect's scale on each axis, then turned by the track's own angle
// together with the effect's, then added to the effect's position. With offset (10, 0, 0) and
// effect scale (2, 1, 1), the vector that gets turned is (20, 0, 0). m_atAngle thus swings the
// resource round the effect's origin, while m_rotAngle only turns the resource itself.
void SFXOBJECT::PlacePosition(ATTACHABLERESOURCE* resource, SCRIPTEDFXRESOURCE* effect) const
{
    const QUATERNION turn = m_atAngle * effect->GetAng();
    resource->SetPos(effect->GetPos() + turn.TransformVector(PerAxis(m_position, effect->GetScale())));
}

void SFXOBJECT::PlaceScale(ATTACHABLERESOURCE* resource, SCRIPTEDFXRESOURCE* effect) const
{
    resource->SetScale(PerAxis(m_scale, effect->GetScale()));
}

void SFXOBJECT::PlaceOrientation(ATTACHABLERESOURCE* resource, SCRIPTEDFXRESOURCE* effect) const
{
    resource->SetAng(m_rotAngle * effect->GetAng());
}

void SFXOBJECT::PlaceOpacity(ATTACHABLERESOURCE* resource, SCRIPTEDFXRESOURCE* effect) const
{
    // The effect's opacity multiplies the track's, so 0.5 on both shows 0.25. The setter is
    // skipped when the value is already right and no opacity change is pending.
    const float opacity = m_opacity * effect->GetOpacity();
    if (opacity != resource->GetOpacity() || resource->HasChanged(ATTACHABLECHANGE_OPACITY))
        resource->SetOpacity(opacity);
}

// Advances the interpolator, stores its value and drops it once it has finished.
template <class T, class V> void AdvanceInto(SFXLINEAR<T>*& interpolator, float dt, V store)
{
    if (!interpolator)
        return;
    interpolator->Advance(dt);
    // The value is stored before the interpolator may be deleted, so the end value reaches the
    // track. The pointer is passed by reference to let the owner see it become null.
    store(interpolator->m_value);
    if (!interpolator->m_running)
    {
        delete interpolator;
        interpolator = nullptr;
    }
}

// Runs once per clock step for each track, even with no interpolator left, because the effect
// itself may have moved, scaled or faded and the resource has to follow. Nothing advances once the
// resource is gone.
void SFXOBJECT::Step(float dt, SCRIPTEDFXRESOURCE* effect)
{
    ATTACHABLERESOURCE* resource = Resource();
    if (!resource)
        return;
    AdvanceInto(m_scaleInterpolator, dt, [&](const VECTOR3& v) { m_scale = v; });
    PlaceScale(resource, effect);
    AdvanceInto(m_opacityInterpolator, dt, [&](float v) { m_opacity = v; });
    PlaceOpacity(resource, effect);
    // At most one of the two position interpolators exists, since SetPosInterpolation drops both
    // before it makes one.
    if (m_easedPosition)
    {
        m_easedPosition->Advance(dt);
        m_position = m_easedPosition->Value();
        if (!m_easedPosition->m_running)
        {
            delete m_easedPosition;
            m_easedPosition = nullptr;
        }
    }
    else
        AdvanceInto(m_linearPosition, dt, [&](const VECTOR3& v) { m_position = v; });
    // The angle has to advance before the position is placed, because PlacePosition turns the
    // offset by m_atAngle. The other way round the resource would trail by one step.
    AdvanceInto(m_atAngleInterpolator, dt, [&](const VECTOR3& v) { m_atAngle = QuaternionOf(v); });
    // After a move that is not relative, m_position is a world position, so the effect's position,
    // angle and scale are left out of it.
    if (m_worldPosition)
        resource->SetPos(m_position);
    else
        PlacePosition(resource, effect);
    AdvanceInto(m_rotAngleInterpolator, dt, [&](const VECTOR3& v) { m_rotAngle = QuaternionOf(v); });
    PlaceOrientation(resource, effect);
}

void SFXOBJECT::SetScaleInterpolation(float time, const VECTOR3& target, float late,
                                      SCRIPTEDFXRESOURCE* effect)
{
    delete m_scaleInterpolator;
    // Starts from the current scale, so a new command in the middle of another carries on without
    // a jump. The late part is run at once: a command due at 1.00 s in a step ending at 1.02 s has
    // late 0.02, and with a time of 0.1 s it is already a fifth of the way.
    m_scaleInterpolator = new SFXLINEAR<VECTOR3>(m_scale, target, time);
    AdvanceInto(m_scaleInterpolator, late, [&](const VECTOR3& v) { m_scale = v; });
    if (ATTACHABLERESOURCE* resource = Resource())
        PlaceScale(resource, effect);
}

void SFXOBJECT::SetOpacityInterpolation(float time, float target, float late, SCRIPTEDFXRESOURCE* effect)
{
    delete m_opacityInterpolator;
    m_opacityInterpolator = new SFXLINEAR<float>(m_opacity, target, time);
    AdvanceInto(m_opacityInterpolator, late, [&](float v) { m_opacity = v; });
    if (ATTACHABLERESOURCE* resource = Resource())
        PlaceOpacity(resource, effect);
}

void SFXOBJECT::SetPosInterpolation(float time, const VECTOR3& target, bool relative, bool linear, float late,
                                    SCRIPTEDFXRESOURCE* effect)
{
    DropPositionInterpolators();
    ATTACHABLERESOURCE* resource = Resource();
    if (!resource)
        return;
    // Kept for Step, which places the resource by this flag on each later step, long after the
    // interpolator has gone.
    m_worldPosition = !relative;
    if (time > 0.0f)
    {
        // The start must be in the same space as the target: the track's offset for a relative
        // move, the resource's actual position for a world move.
        const VECTOR3 from = relative ? m_position : resource->GetPos();
        if (linear)
        {
            m_linearPosition = new SFXLINEAR<VECTOR3>(from, target, time);
            AdvanceInto(m_linearPosition, late, [&](const VECTOR3& v) { m_position = v; });
        }
        else
        {
            m_easedPosition = new SFXEASED(from, target, time);
            m_easedPosition->Advance(late);
            m_position = m_easedPosition->Value();
        }
    }
    else
        m_position = target;
    // Places the resource at once. The tracks were already stepped before the commands of this
    // step ran, so waiting for the next Step would show the old position for one frame.
    if (relative)
        PlacePosition(resource, effect);
    else
        resource->SetPos(m_position);
}

void SFXOBJECT::SetAtAngInterpolation(float time, const VECTOR3& angles, float late,
                                      SCRIPTEDFXRESOURCE* effect)
{
    delete m_atAngleInterpolator;
    m_atAngleInterpolator = nullptr;
    if (time > 0.0f)
    {
        // The three angles are interpolated as separate numbers, not along the shortest arc, so
        // the path follows the numbers in the script.
        m_atAngleInterpolator = new SFXLINEAR<VECTOR3>(AnglesOf(m_atAngle), angles, time);
        AdvanceInto(m_atAngleInterpolator, late, [&](const VECTOR3& v) { m_atAngle = QuaternionOf(v); });
    }
    else
        m_atAngle = QuaternionOf(angles);
    // This angle only affects where the resource stands, so its position is placed again and not
    // its orientation.
    if (ATTACHABLERESOURCE* resource = Resource())
        PlacePosition(resource, effect);
}

void SFXOBJECT::SetRotAngInterpolation(float time, const VECTOR3& angles, float late,
                                       SCRIPTEDFXRESOURCE* effect)
{
    delete m_rotAngleInterpolator;
    m_rotAngleInterpolator = nullptr;
    if (time > 0.0f)
    {
        m_rotAngleInterpolator = new SFXLINEAR<VECTOR3>(AnglesOf(m_rotAngle), angles, time);
        AdvanceInto(m_rotAngleInterpolator, late, [&](const VECTOR3& v) { m_rotAngle = QuaternionOf(v); });
    }
    else
        m_rotAngle = QuaternionOf(angles);
    if (ATTACHABLERESOURCE* resource = Resource())
        PlaceOrientation(resource, effect);
}

// ---------------------------------------------------------------------------------------------------------------
// Commands: attributes

bool BASECOMMAND::ProcessAttribute(const char*, const char*)
{
    // End of the chain. Each command handles its own names and passes the rest to its base class,
    // so false here means that no level knew the name, and the parser logs it.
    return false;
}

bool PCOMMAND::ProcessAttribute(const char* name, const char* value)
{
    if (!Named(name, "track"))
        return BASECOMMAND::ProcessAttribute(name, value);
    m_track = std::atoi(value);
    return true;
}

// Names not listed here go on to PCOMMAND, which knows "track". Angles are read as three numbers
// and held as quaternions.
bool ADDCOMMAND::ProcessAttribute(const char* name, const char* value)
{
    if (Named(name, "master"))
        m_master = value;
    else if (Named(name, "scale"))
        m_scale = VectorValue(value);
    else if (Named(name, "opa"))
        m_opacity = static_cast<float>(std::atof(value));
    else if (Named(name, "pos"))
        m_position = VectorValue(value);
    else if (Named(name, "ang"))
        m_angle = AnglesValue(value);
    else if (Named(name, "rot"))
        m_rotation = AnglesValue(value);
    else if (Named(name, "ZSort"))
        m_zSort = std::atoi(value);
    else if (Named(name, "specific"))
        m_specific = std::atoi(value);
    else
        return PCOMMAND::ProcessAttribute(name, value);
    return true;
}

bool ADDNUMBER::ProcessAttribute(const char* name, const char* value)
{
    if (!Named(name, "format"))
        return ADDCOMMAND::ProcessAttribute(name, value);
    m_format = std::atoi(value) != 0;
    return true;
}

bool INTERPOLATECMD::ProcessAttribute(const char* name, const char* value)
{
    if (!Named(name, "time"))
        return PCOMMAND::ProcessAttribute(name, value);
    m_time = FramesValue(value);
    return true;
}

bool SINTERPOLATE::ProcessAttribute(const char* name, const char* value)
{
    if (!Named(name, "target"))
        return INTERPOLATECMD::ProcessAttribute(name, value);
    m_target = VectorValue(value);
    return true;
}

bool OPINTERPOLATE::ProcessAttribute(const char* name, const char* value)
{
    if (!Named(name, "target"))
        return INTERPOLATECMD::ProcessAttribute(name, value);
    m_target = static_cast<float>(std::atof(value));
    return true;
}

bool POSINTERPOLATE::ProcessAttribute(const char* name, const char* value)
{
    if (Named(name, "target"))
        m_target = VectorValue(value);
    else if (Named(name, "relative"))
        m_relative = std::atoi(value) != 0;
    else if (Named(name, "lineal"))
        m_linear = std::atoi(value) != 0;
    else
        return INTERPOLATECMD::ProcessAttribute(name, value);
    return true;
}

bool ATANGINTERPOLATE::ProcessAttribute(const char* name, const char* value)
{
    if (!Named(name, "target"))
        return INTERPOLATECMD::ProcessAttribute(name, value);
    m_target = VectorValue(value);
    return true;
}

bool RUNSCRIPT::ProcessAttribute(const char* name, const char* value)
{
    if (!Named(name, "script"))
        return BASECOMMAND::ProcessAttribute(name, value);
    m_script = value;
    return true;
}

bool GOTOCMD::ProcessAttribute(const char* name, const char* value)
{
    if (!Named(name, "time"))
        return BASECOMMAND::ProcessAttribute(name, value);
    m_time = FramesValue(value);
    return true;
}

bool RSTEPCOMMAND::ProcessAttribute(const char* name, const char* value)
{
    if (Named(name, "from"))
        m_from = FramesValue(value);
    else if (Named(name, "to"))
        m_to = FramesValue(value);
    else
        return BASECOMMAND::ProcessAttribute(name, value);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Commands: effects

int ADDCOMMAND::CheckedTrack() const
{
    // Valid tracks run from 0 to SCFX_TRACKS - 1. The result -1 tells callers to stop before they
    // make a resource that no track would own.
    if (m_track >= 0 && m_track < SCFX_TRACKS)
        return m_track;
    LOG::e("Invalid track number %d", m_track);
    return -1;
}

// Takes over the resource: the new track object releases it later. Depth, scale, opacity,
// position, orientation and the specific value are set before Activate, so the resource starts
// with its final state and not its defaults. SetTrack comes last and deletes whatever was on the
// track, which releases the earlier resource.
void ADDCOMMAND::PutOnTrack(ATTACHABLERESOURCE* resource, SCRIPTEDFXRESOURCE* effect, int track,
                            bool specific) const
{
    resource->m_parentResource = effect->GetSafeId();
    resource->SetZSort(m_zSort + effect->GetZSort());
    SFXOBJECT* object =
        new SFXOBJECT(resource->GetSafeId(), m_scale, m_opacity, m_position, m_angle, m_rotation);
    object->PlaceScale(resource, effect);
    object->PlaceOpacity(resource, effect);
    object->PlacePosition(resource, effect);
    object->PlaceOrientation(resource, effect);
    if (specific)
        resource->SetSpecificValue(m_specific);
    resource->Activate(true);
    effect->SetTrack(track, object);
}

void ADDCOMMAND::Apply(SCRIPTEDFXRESOURCE* effect, float)
{
    // The track is checked first: a bad one makes nothing.
    const int track = CheckedTrack();
    if (track < 0 || !g_resources)
        return;
    RESOURCE* copy = g_resources->GetResource(m_master.c_str());
    ATTACHABLERESOURCE* resource = dynamic_cast<ATTACHABLERESOURCE*>(copy);
    if (!resource)
    {
        // A copy was made but is of a kind that cannot be placed. No track will own it, so it is
        // released here.
        if (copy)
            copy->Release();
        return;
    }
    PutOnTrack(resource, effect, track, true);
}

void ADDTEXT::Apply(SCRIPTEDFXRESOURCE* effect, float)
{
    const int track = CheckedTrack();
    if (track < 0 || !g_GUILABELManager || !g_TEXTManager)
        return;
    // The master attribute names a label, which serves only as a description: it is looked up
    // without making a copy, and its font, colour and text are carried over to a new text
    // resource. The alignment is centred whatever the label says.
    auto* label = dynamic_cast<GUILABELMASTER*>(g_GUILABELManager->FindMaster(m_master.c_str()));
    if (!label)
        return;
    RESOURCE* copy = g_TEXTManager->GetResource(label->GetFont().S());
    TEXTRESOURCE* text = dynamic_cast<TEXTRESOURCE*>(copy);
    if (!text)
    {
        if (copy)
            copy->Release();
        return;
    }
    text->SetColor(label->GetTextColor());
    text->SetAlignment(TEXTALIGNMENT_CENTER);
    text->SetVerticalAlignment(TEXTALIGNMENTV_CENTER);
    // The label's text may hold one "%s" or "%ls", which is replaced by the specific text of the
    // effect.
    const std::wstring shown = SubstituteScfxText(label->GetText().S(), effect->GetSpecificText().S());
    text->SetText(shown.c_str());
    // The last argument keeps the specific value attribute from being sent to the text, whose
    // content has just been set.
    PutOnTrack(text, effect, track, false);
}

void ADDNUMBER::Apply(SCRIPTEDFXRESOURCE* effect, float)
{
    const int track = CheckedTrack();
    if (track < 0 || !g_resources)
        return;
    RESOURCE* copy = g_resources->GetResource(m_master.c_str());
    TEXTRESOURCE* text = dynamic_cast<TEXTRESOURCE*>(copy);
    if (!text)
    {
        // Only a text can show the number.
        if (copy)
        {
            LOG::e("addNumber> %s is not a text master", m_master.c_str());
            copy->Release();
        }
        return;
    }
    FIXEDSTRING<512, wchar_t> shown;
    FormatScfxNumber(effect->GetSpecificNumber(), m_format, shown);
    text->SetText(shown.S());
    PutOnTrack(text, effect, track, false);
}

void SINTERPOLATE::Apply(SCRIPTEDFXRESOURCE* effect, float late)
{
    // GetTrack gives null for an empty or invalid track, so an interpolation on one does nothing
    // and logs nothing. The other interpolation commands work the same way.
    if (SFXOBJECT* object = effect->GetTrack(m_track))
        object->SetScaleInterpolation(m_time, m_target, late, effect);
}

void OPINTERPOLATE::Apply(SCRIPTEDFXRESOURCE* effect, float late)
{
    if (SFXOBJECT* object = effect->GetTrack(m_track))
        object->SetOpacityInterpolation(m_time, m_target, late, effect);
}

void POSINTERPOLATE::Apply(SCRIPTEDFXRESOURCE* effect, float late)
{
    if (SFXOBJECT* object = effect->GetTrack(m_track))
        object->SetPosInterpolation(m_time, m_target, m_relative, m_linear, late, effect);
}

void ATANGINTERPOLATE::Apply(SCRIPTEDFXRESOURCE* effect, float late)
{
    if (SFXOBJECT* object = effect->GetTrack(m_track))
        object->SetAtAngInterpolation(m_time, m_target, late, effect);
}

void ROTANGINTERPOLATE::Apply(SCRIPTEDFXRESOURCE* effect, float late)
{
    if (SFXOBJECT* object = effect->GetTrack(m_track))
        object->SetRotAngInterpolation(m_time, m_target, late, effect);
}

void RUNSCRIPT::Apply(SCRIPTEDFXRESOURCE* effect, float)
{
    if (!g_cmdMgr)
        return;
    // The specific text goes in as a quoted value of the script's language, never as script or format.
    const std::string value = ScfxScriptLiteral(effect->GetSpecificText().S(), g_scriptInterpreterDefault);
    // The value already carries its quotes, so the script writes a bare %s where it wants the
    // text. Percent signs meant literally have to be doubled, since "%%" becomes "%".
    const std::string script = SubstituteScfxText(m_script.c_str(), value.c_str());
    g_cmdMgr->Run(script.c_str(), SAFEID::NOTVALID, g_scriptInterpreterDefault);
}

void GOTOCMD::Apply(SCRIPTEDFXRESOURCE* effect, float late)
{
    // The late part is added so that no time is lost in a jump: a jump to 2 s applied 0.01 s late
    // lands on 2.01 s, which keeps loops in rhythm.
    effect->ForceTimePosition(m_time + late);
}

void RTRACKCMD::Apply(SCRIPTEDFXRESOURCE* effect, float)
{
    if (m_track < 0 || m_track >= SCFX_TRACKS)
    {
        LOG::e("Invalid track number %d", m_track);
        return;
    }
    effect->RemoveTrack(m_track);
}

void QUITCMD::Apply(SCRIPTEDFXRESOURCE* effect, float)
{
    effect->Quit();
}

void PAUSECMD::Apply(SCRIPTEDFXRESOURCE* effect, float)
{
    effect->TogglePause();
}

void RSTEPCOMMAND::Apply(SCRIPTEDFXRESOURCE* effect, float late)
{
    // Draws a time between from and to and moves the clock there, keeping the tracks, unlike goto,
    // which clears them and replays.
    effect->StepToTime(RangeDraw(VECTOR2(m_from, m_to)) + late);
}

// ---------------------------------------------------------------------------------------------------------------
// Master

SCRIPTEDFXMASTER::~SCRIPTEDFXMASTER()
{
    // The copies' tracks do not point at the commands; they go first all the same.
    RemoveCopies(true);
    CleanCommandList();
}

RESOURCE* SCRIPTEDFXMASTER::NewCopy()
{
    // Parsing waits for the first copy, so a master that is never used does not parse its script.
    // From then on SetScript keeps the list up to date.
    if (!m_parsed)
    {
        ParseCommandList();
        m_parsed = true;
    }
    return new SCRIPTEDFXRESOURCE(this);
}

void SCRIPTEDFXMASTER::SetScript(const CONSTANTSTRING<char>& script)
{
    m_script = script;
    if (!m_parsed)
        return;
    // A command being applied must outlive its own step.
    if (m_stepping > 0)
        m_reparsePending = true;
    else
        ParseCommandList();
}

bool SCRIPTEDFXMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!ATTACHABLEMASTER::DoCloneAttributes(source))
        return false;
    SCRIPTEDFXMASTER* other = dynamic_cast<SCRIPTEDFXMASTER*>(source);
    if (!other)
        return false;
    // Only the script text is handed over. This master parses its own commands, so no command
    // object has two owners.
    SetScript(other->GetScript());
    return true;
}

void SCRIPTEDFXMASTER::CleanCommandList()
{
    for (auto& entry : m_commands)
        delete entry.second;
    m_commands.clear();
}

// Entries are separated by ";" and each holds a time in frames, a blank and a command line, as in
// "30 fade track 0 target 0 time 15". An entry without a blank or with nothing after it is skipped
// without a message. The old list is deleted first, so no pointer to a command may be held across
// this call.
void SCRIPTEDFXMASTER::ParseCommandList()
{
    CleanCommandList();
    PARSER entries;
    entries.Explode(m_script.S(), ";");
    for (int i = 0; i < entries.m_argc; ++i)
    {
        const std::string entry = entries.GetArgv(i);
        const size_t blank = entry.find(' ');
        if (blank == std::string::npos || blank + 1 >= entry.size())
            continue;
        const float time =
            static_cast<float>(std::atof(entry.substr(0, blank).c_str())) / SCFX_FRAMES_PER_SECOND;
        if (BASECOMMAND* command = ParseCommand(entry.c_str() + blank + 1))
            m_commands.insert(std::make_pair(time, command));
    }
}

BASECOMMAND* SCRIPTEDFXMASTER::ParseCommand(const char* line)
{
    PARSER words;
    if (!words.Parse(line, nullptr) || words.m_argc < 1)
        return nullptr;
    const char* name = words.GetArgv(0);
    BASECOMMAND* command = nullptr;
    if (Named(name, "addText"))
        command = new ADDTEXT();
    else if (Named(name, "addNumber"))
        command = new ADDNUMBER();
    else if (Named(name, "add"))
        command = new ADDCOMMAND();
    else if (Named(name, "fade"))
        command = new OPINTERPOLATE();
    else if (Named(name, "scale"))
        command = new SINTERPOLATE();
    else if (Named(name, "moveTo"))
        command = new POSINTERPOLATE();
    else if (Named(name, "atAngTo"))
        command = new ATANGINTERPOLATE();
    else if (Named(name, "rotateTo"))
        command = new ROTANGINTERPOLATE();
    else if (Named(name, "run"))
        command = new RUNSCRIPT();
    else if (Named(name, "remove"))
        command = new RTRACKCMD();
    else if (Named(name, "quit"))
        command = new QUITCMD();
    else if (Named(name, "pause"))
        command = new PAUSECMD();
    else if (Named(name, "goto"))
        command = new GOTOCMD();
    else if (Named(name, "randStep"))
        command = new RSTEPCOMMAND();
    if (!command)
    {
        LOG::e("Unknown command %s on scfx master %s", name, GetName().S());
        return nullptr;
    }
    // After the command name the words come in pairs of name and value. An unknown name is logged
    // and its pair skipped, while the command is kept with its other attributes.
    for (int i = 1; i < words.m_argc; i += 2)
    {
        if (!command->ProcessAttribute(words.GetArgv(i), words.GetArgv(i + 1)))
            LOG::e("Incorrect argument %s on command %s", words.GetArgv(i), line);
    }
    return command;
}

// Applies the commands with from <= time < to. As one step's end is the next step's start, a
// command on the border runs exactly once, and one at time 0 runs in the first step. The range is
// empty when to is not above from, so moving the clock back applies nothing.
void SCRIPTEDFXMASTER::StepScript(float from, float to, SCRIPTEDFXRESOURCE* effect)
{
    // A counter and not a flag, because a jump command calls back into this method. Only the
    // outermost call may replace the list, since every outer loop still holds an iterator into it.
    ++m_stepping;
    for (auto it = m_commands.lower_bound(from); it != m_commands.end() && it->first < to; ++it)
    {
        const int jumps = effect->GetJumpCount();
        // The second argument is how long ago the command was due, measured to the end of the
        // step: due at 1.00 in a step to 1.02, it is 0.02.
        it->second->Apply(effect, to - it->first);
        // A jump has run the timeline again from its new clock: the rest of this range is no longer due.
        if (effect->GetJumpCount() != jumps || m_reparsePending)
            break;
    }
    if (--m_stepping == 0 && m_reparsePending)
    {
        m_reparsePending = false;
        ParseCommandList();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Copies

VECTOR3 ATTACHABLESCFXTAG::GetPos()
{
    ATTACHABLERESOURCE* effect = Effect();
    return effect ? effect->GetPos() : VECTOR3(0.0f, 0.0f, 0.0f);
}

QUATERNION ATTACHABLESCFXTAG::GetAng()
{
    ATTACHABLERESOURCE* effect = Effect();
    return effect ? effect->GetAng() : QUATERNION();
}

VECTOR3 ATTACHABLESCFXTAG::GetScale()
{
    ATTACHABLERESOURCE* effect = Effect();
    return effect ? effect->GetScale() : VECTOR3(1.0f, 1.0f, 1.0f);
}

ATTACHABLERESOURCE* ATTACHABLESCFXTAG::Effect() const
{
    // The tag keeps an id and looks the effect up on each call. Once the effect is gone, the
    // getters fall back to the origin, a default quaternion and scale 1.
    return g_resources ? dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(m_effect)) : nullptr;
}

SCRIPTEDFXRESOURCE::~SCRIPTEDFXRESOURCE()
{
    ClearTracks();
}

// The name is ignored: any tag asked for is the effect's own position, angle and scale.
ATTACHABLETAG* SCRIPTEDFXRESOURCE::GetTag(const char*)
{
    return new ATTACHABLESCFXTAG(GetSafeId());
}

// A copy may be activated again after use, so everything the last run left is reset: tracks,
// clock, quit, pause and the jump guard.
void SCRIPTEDFXRESOURCE::OnActivate()
{
    ClearTracks();
    m_clock = 0.0f;
    m_quit = false;
    m_paused = false;
    m_jumpGuard = false;
}

// Sets both the number and its text, so addNumber and addText show the same value. The text
// overload leaves the number as it was.
void SCRIPTEDFXRESOURCE::SetSpecificValue(int value)
{
    m_specificNumber = value;
    FIXEDSTRING<512, wchar_t> text;
    text.Print(L"%d", value);
    m_specificText = text.S();
}

void SCRIPTEDFXRESOURCE::SetSpecificValue(const FIXEDSTRING<512, wchar_t>& text)
{
    m_specificText = text.S();
}

// Takes ownership of the object in every case: one for an invalid track is deleted at once, which
// also releases its resource. A null object empties the track.
void SCRIPTEDFXRESOURCE::SetTrack(int track, SFXOBJECT* object)
{
    if (track < 0 || track >= SCFX_TRACKS)
    {
        delete object;
        return;
    }
    delete m_tracks[track];
    m_tracks[track] = object;
    // One above the highest track set since the last clear, which bounds the loops over the
    // tracks. Emptying a track does not lower it, so those loops have to test for null.
    if (m_trackCount < track + 1)
        m_trackCount = track + 1;
}

void SCRIPTEDFXRESOURCE::RemoveTrack(int track)
{
    SetTrack(track, nullptr);
}

SFXOBJECT* SCRIPTEDFXRESOURCE::GetTrack(int track) const
{
    return track >= 0 && track < SCFX_TRACKS && track < m_trackCount ? m_tracks[track] : nullptr;
}

void SCRIPTEDFXRESOURCE::ClearTracks()
{
    for (int i = 0; i < m_trackCount; ++i)
    {
        SFXOBJECT* object = m_tracks[i];
        // The slot is emptied before the delete, since the destructor releases a resource and
        // nothing reached from there should find the dying object on its track.
        m_tracks[i] = nullptr;
        delete object;
    }
    m_trackCount = 0;
}

void SCRIPTEDFXRESOURCE::StepTime(float dt)
{
    const float from = m_clock;
    m_clock += dt;
    // Tracks move before the commands run. A command applied in this step brings its own late
    // part, so stepping its new interpolation by the whole dt as well would count time twice. With
    // a negative dt the tracks hold still.
    if (dt > 0.0f)
        for (int i = 0; i < m_trackCount; ++i)
            if (m_tracks[i])
                m_tracks[i]->Step(dt, this);
    if (SCRIPTEDFXMASTER* master = GetScriptedFx())
        master->StepScript(from, m_clock, this);
}

// Moves the clock to t and keeps the tracks. Forward, they advance by the difference and the
// commands in between are applied. Backward, only the clock changes, and the commands after t
// become due again.
void SCRIPTEDFXRESOURCE::StepToTime(float t)
{
    if (m_jumpGuard)
    {
        LOG::e("%s> a jump while the script is replayed is dropped (%s)", "StepToTime",
               GetMaster() ? GetMaster()->GetName().S() : "");
        return;
    }
    // The guard drops any jump met while this one runs, otherwise two jumps leading to each other
    // would recurse without end. The counter tells the StepScript loop that called us to give up
    // the rest of its range. A dropped jump does not raise it, so that loop carries on.
    m_jumpGuard = true;
    ++m_jumps;
    StepTime(t - m_clock);
    m_jumpGuard = false;
}

void SCRIPTEDFXRESOURCE::ForceTimePosition(float t)
{
    if (m_jumpGuard)
    {
        LOG::e("%s> a jump while the script is replayed is dropped (%s)", "ForceTimePosition",
               GetMaster() ? GetMaster()->GetName().S() : "");
        return;
    }
    // Rebuilds the state at t from nothing: tracks cleared, clock at 0, then one step over the
    // whole range. Each command gets t minus its own time as its late part, so a 1 s fade due at 1
    // s is half done when jumping to 1.5 s. Scripts started by run commands before t run again
    // too.
    ClearTracks();
    m_clock = 0.0f;
    m_jumpGuard = true;
    ++m_jumps;
    StepTime(t);
    m_jumpGuard = false;
}

void SCRIPTEDFXRESOURCE::Step()
{
    if (g_kernel)
    {
        // Step may be called more than once in a frame. The kernel's clock is compared with the
        // last one seen, so the effect advances once per clock value.
        if (g_kernel->m_realTime == m_lastFrameClock)
            return;
        m_lastFrameClock = g_kernel->m_realTime;
    }
    ATTACHABLERESOURCE::Step();
    // Pausing stops the script clock and with it the tracks, but the base class's step above still
    // runs.
    if (!IsActive() || m_paused)
        return;
    StepTime(GetStepDt());
    // Quitting is acted on only here, after StepTime has returned, so the copy is not released
    // while its tracks and the master's command loop are still using it.
    if (m_quit)
        Release();
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

KORVAN_RESOURCEMANAGER_DEFINE(SCRIPTEDFX)

SCRIPTEDFXMANAGER::SCRIPTEDFXMANAGER()
{
    SetTemplateName("SCRIPTEDFX");
}

bool SCRIPTEDFXMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* SCRIPTEDFXMANAGER::NewMaster(const char* name)
{
    return new SCRIPTEDFXMASTER(this, name);
}

const char* SCRIPTEDFXMANAGER::GetResourceTypeCode()
{
    return "SCFX";
}

int SCRIPTEDFXMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_SCRIPTEDFXMASTERId;
}
