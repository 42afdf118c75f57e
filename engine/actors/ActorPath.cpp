// Path following: the actor's own copy of a named path, placed at the origin or on the parent, the normalised
// position that advances by the actor's speed each PATH step, the point scripts it passes, the four path
// behaviours, and the commands that read and move path points.
#include <cmath>
#include <cstring>

#include "actors/Actor.h"
#include "app/Kernel.h"
#include "foundation/Log.h"
#include "physics/Path.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

namespace
{
// Paths shorter than this are not advanced; the limit protects the division by the length in
// UpdatePath.
constexpr float LEAST_PATH_LENGTH = 0.001f;
// A vector shorter than this counts as having no direction.
constexpr float DIRECTION_THRESHOLD = 1e-6f;
// For unit vectors, a dot product at or beyond this means up and forward are nearly parallel and
// cannot span a frame.
constexpr float FRAME_DOT_LIMIT = 0.99f;
constexpr float PI = 3.14159265358979f;

float Length(const VECTOR3& v)
{
    return std::sqrt(v.Dot(v));
}

bool IsZeroVector(const VECTOR3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Up made perpendicular to the forward direction f, normalised (zero when nothing is left).
VECTOR3 UpAcross(const VECTOR3& up, const VECTOR3& f)
{
    // Takes away the part of up that lies along f, which must have unit length. With up (0, 1, 0)
    // and f (0, 0.6, 0.8) the dot product is 0.6, leaving (0, 0.64, -0.48), which normalises to
    // (0, 0.8, -0.6).
    return (up - f * f.Dot(up)).Normal();
}

// The point index argument of the path point commands; false (logged) when the path has no such point.
bool PointIndexArgument(const CALLBACKARGUMENT& arguments, const PATHRESOURCE* copy, const char* command,
                        unsigned int* index)
{
    int i = 0;
    if (!arguments.GetArgument(i, 1))
        i = 0;
    // Valid indices run from 0 to the point count less one. A missing argument means point 0, so a
    // path without points refuses that too. The output index is written only on success.
    if (i < 0 || static_cast<unsigned int>(i) >= copy->GetPointCount())
    {
        LOG::e("ACTOR::%s> point %d out of range (points:%u)", command, i, copy->GetPointCount());
        return false;
    }
    *index = static_cast<unsigned int>(i);
    return true;
}
} // namespace

PATHRESOURCE* ACTOR::GetPathCopy() const
{
    // The actor keeps an id, not a pointer, and resolves it anew on each call. Callers must test
    // for null, which covers no id, no resource manager, and an id that no longer gives a path.
    if (!m_pathCopy.Valid() || !g_resources)
        return nullptr;
    return dynamic_cast<PATHRESOURCE*>(g_resources->GetResource(m_pathCopy));
}

void ACTOR::ReleasePathCopy()
{
    if (PATHRESOURCE* copy = GetPathCopy())
        copy->Release();
    // Cleared even when the lookup failed, so the actor never goes on holding the id of a path it
    // has given up.
    m_pathCopy.Clean();
}

void ACTOR::PlacePathAtOrigin(PATHRESOURCE* copy)
{
    copy->SetPos(VECTOR3(0.0f, 0.0f, 0.0f));
    copy->SetScale(VECTOR3(1.0f, 1.0f, 1.0f));
    copy->SetAng(0.0f, 0.0f, 0.0f);
    // The recorded origin must match where the copy was put, because UpdatePathAttachedPos
    // compares against it to decide whether the copy has to move.
    m_pathOriginPos = VECTOR3(0.0f, 0.0f, 0.0f);
    m_pathOriginAng = QUATERNION();
    copy->GetPathMaster()->SetChanged();
}

void ACTOR::SetPathName(const CONSTANTSTRING<char>& name)
{
    // Setting the current name again keeps the existing copy as it is.
    if (std::strcmp(name.S(), GetPathName().S()) == 0)
        return;
    // Stored before the lookup, so a name that finds no path is still remembered while the actor
    // is left without a copy.
    m_main.m_pathName = name;
    ReleasePathCopy();
    PATHRESOURCE* copy = g_PATHManager ? dynamic_cast<PATHRESOURCE*>(g_PATHManager->GetResource(name.S())) : nullptr;
    if (!copy)
        return;
    m_pathCopy = copy->GetSafeId();
    if (GetPathRelativePos())
        UpdatePathAttachedPos(copy);
    else
        PlacePathAtOrigin(copy);
}

void ACTOR::SetPathRelativePos(bool on)
{
    PATHRESOURCE* copy = GetPathCopy();
    if (!copy || GetPathName().S()[0] == 0)
        return;
    SetFlag(ACTORFLAG_PATHRELATIVEPOS, on);
    if (on)
        UpdatePathAttachedPos(copy);
    else
        PlacePathAtOrigin(copy);
}

void ACTOR::UpdatePathAttachedPos(PATHRESOURCE* copy)
{
    VECTOR3 p(0.0f, 0.0f, 0.0f);
    QUATERNION q;
    // With no parent the position and rotation keep their defaults, and the path sits at the world
    // origin.
    ACTOR* parent = m_attachTarget.Valid() && g_scene ? g_scene->ActorGet(m_attachTarget) : nullptr;
    if (parent)
    {
        p = parent->GetPos();
        q = parent->GetAng();
    }
    // The comparison is exact, so a parent at rest costs no update and the path master is marked
    // changed only after a real move.
    if (p.x == m_pathOriginPos.x && p.y == m_pathOriginPos.y && p.z == m_pathOriginPos.z && q == m_pathOriginAng)
        return;
    m_pathOriginPos = p;
    m_pathOriginAng = q;
    copy->SetPos(p);
    copy->SetScale(VECTOR3(1.0f, 1.0f, 1.0f));
    copy->SetAng(q);
    copy->GetPathMaster()->SetChanged();
}

void ACTOR::DetachPath()
{
    PATHRESOURCE* copy = GetPathCopy();
    // A copy without an actor needs nothing, which makes it cheap for UpdatePath to call this at
    // every step.
    if (!copy || !copy->GetActor())
        return;
    copy->SetAttachedPos(VECTOR3(0.0f, 0.0f, 0.0f));
    copy->SetAttachedAng(0.0f, 0.0f, 0.0f);
    copy->SetAttachedScale(VECTOR3(1.0f, 1.0f, 1.0f));
    // The order matters: the offsets are neutral before this Step, and the actor and parent ids
    // are still set while it runs. They are cleared only afterwards.
    copy->Step();
    copy->m_actorId.Clean();
    copy->m_parentResource.Clean();
}

void ACTOR::UpdatePath()
{
    DetachPath();
    PATHRESOURCE* copy = GetPathCopy();
    if (!copy)
        return;
    if (GetPathRelativePos())
        UpdatePathAttachedPos(copy);
    // Placed after the relative update, so the path keeps following its parent even when the actor
    // itself is not being advanced along it.
    if (GetPathBehavior() == PATHBEHAVIORS_PATHFINDER || GetBehavior() != ACTORBEHAVIOR_PATH)
        return;
    copy->Step();
    const float dt = g_kernel ? g_kernel->m_gameDt : m_stepDt;
    const float speed = Length(GetVel());
    const float length = copy->GetTotalLength();
    if (std::fabs(length) < LEAST_PATH_LENGTH || copy->GetPointCount() == 0)
        return;
    m_pathPrevPos = GetPathPos();
    // Distance covered divided by path length gives the fraction to add: at speed 5 with dt 0.1 on
    // a path of length 20 it is 0.025. Without looping the position stops at 1; with looping a
    // value above 1 is handed on to SetPathPos.
    float position = GetPathPos() + dt * speed / length;
    if (!GetLoop() && position > 1.0f)
        position = 1.0f;
    SetPathPos(position);
    copy->RunScriptsFromPoint(m_pathPrevPos, GetPathPos(), GetSafeId());

    VECTOR3 pos(2.0f, 2.0f, 2.0f), fwd(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f);
    float radius = 1.0f, angle = 0.0f;
    copy->GetInfoAtDistance(GetPathPos(), &pos, &fwd, &up, &radius, &angle);
    // Where the path gives no direction, the actor's last movement is used, then its own forward.
    // m_prevPos must be read here, before the cases below overwrite it.
    if (Length(fwd) < DIRECTION_THRESHOLD)
    {
        fwd = (GetPos() - m_prevPos).Normal();
        if (Length(fwd) < DIRECTION_THRESHOLD)
            fwd = GetForward();
    }

    const VECTOR3 f = fwd.Normal();
    const VECTOR3 u = UpAcross(up.Normal(), f);
    switch (GetPathBehavior())
    {
    case PATHBEHAVIORS_FOLLOW:
    {
        m_prevPos = GetPos();
        SetPos(pos);
        const VECTOR3 ownUp = GetVectorUp().Normal();
        const VECTOR3 ownForward = GetVectorForward().Normal();
        MATRIX4 own;
        own.SetUpAndForward(ownUp - ownForward * ownForward.Dot(ownUp), ownForward);
        const VECTOR3 now = GetPos();
        const bool moved = now.x != m_prevPos.x || now.y != m_prevPos.y || now.z != m_prevPos.z;
        // Orientation changes only with a usable frame and a real change of position, so an actor
        // at rest keeps the way it faces.
        if (std::fabs(f.Dot(u)) < FRAME_DOT_LIMIT && Length(f) > DIRECTION_THRESHOLD && moved)
        {
            MATRIX4 path;
            path.SetUpAndForward(u, f);
            SetOrientation(own * path);
        }
        break;
    }
    case PATHBEHAVIORS_FLOW:
    {
        // Degrees to radians: a sum of 90 gives 2 * 90 * PI / 360, about 1.571.
        const float theta = 2.0f * (angle + GetFlowAngle()) * PI / 360.0f;
        const float fLength = Length(f);
        const VECTOR3 along = fLength > 0.0f ? f * (f.Dot(u) / fLength) : VECTOR3(0.0f, 0.0f, 0.0f);
        const VECTOR3 w = u - along;
        const VECTOR3 n = w.Cross(f).Normal() * Length(w);
        // Rotates u about f: the part along f stays, and the perpendicular part w turns towards n,
        // which has the same length. With f (0, 0, 1), u (0, 1, 0) and 90 degrees, n and r are
        // both (1, 0, 0). The actor is then placed beside the path at radius times GetFlowRadius,
        // with its orientation untouched.
        const VECTOR3 r = along + w * std::cos(theta) + n * std::sin(theta);
        m_prevPos = GetPos();
        SetPos(pos + r * (radius * GetFlowRadius()));
        break;
    }
    default:
        // Relaxed follow: only the position along the path advances.
        break;
    }

    if (GetAlsoLineal())
    {
        const float a = Length(GetAceleration());
        // The sign of the z component chooses between speeding up and braking, while the whole
        // length sets the amount. From speed 10 with dt 0.1, (3, 0, 4) gives 10.5 and (3, 0, -4)
        // gives 9.5. The path advance above has already used the old speed.
        float s = GetAceleration().z >= 0.0f ? speed + dt * a : speed - dt * a;
        if (s < 0.0f)
            s = 0.0f;
        // An actor at rest has no direction to keep, so +X stands in; the path advance reads only
        // the velocity's length.
        const VECTOR3 direction = IsZeroVector(GetVel()) ? VECTOR3(1.0f, 0.0f, 0.0f) : GetVel().Normal();
        SetVel(direction * s);
        if (!IsZeroVector(GetAngVel()))
        {
            QUATERNION turned = GetAng();
            turned.ApplyRotation(QUATERNION(GetAngVel().x * dt, GetAngVel().y * dt, GetAngVel().z * dt));
            SetAng(turned);
        }
        // Added after the turn, so this step rotates by the angular velocity it started with.
        SetAngVel(GetAngVel() + GetAngAceleration() * dt);
    }
}

SRESULT ACTOR::GetPathPointPos(const CALLBACKARGUMENT& arguments)
{
    if (GetBehavior() != ACTORBEHAVIOR_PATH)
    {
        LOG::e("ACTOR::GetPathPointPos> behavior must be set to PATH");
        return BoolResult(false);
    }
    PATHRESOURCE* copy = GetPathCopy();
    if (!copy)
    {
        LOG::e("ACTOR::GetPathPointPos> could not get PATH resource");
        return BoolResult(false);
    }
    unsigned int index = 0;
    if (!PointIndexArgument(arguments, copy, "GetPathPointPos", &index))
        return BoolResult(false);
    const VECTOR3 position = copy->GetPointPos(index);
    SRESULT result;
    result.SetData(SRESULT::V3, result.m_pV3, &position);
    return result;
}

SRESULT ACTOR::SetPathPointPos(const CALLBACKARGUMENT& arguments)
{
    if (GetBehavior() != ACTORBEHAVIOR_PATH)
    {
        LOG::e("ACTOR::SetPathPointPos> behavior must be set to PATH");
        return BoolResult(false);
    }
    PATHRESOURCE* copy = GetPathCopy();
    if (!copy)
    {
        LOG::e("ACTOR::SetPathPointPos> could not get PATH resource %s", GetPathName().S());
        return BoolResult(false);
    }
    unsigned int index = 0;
    if (!PointIndexArgument(arguments, copy, "SetPathPointPos", &index))
        return BoolResult(false);
    VECTOR3 position(0.0f, 0.0f, 0.0f);
    // A missing or unreadable position is not refused: the point goes to (0, 0, 0).
    if (!arguments.GetArgument(position, 2))
        position = VECTOR3(0.0f, 0.0f, 0.0f);
    copy->SetPosPointByIdx(index, position);
    return BoolResult(true);
}

SRESULT ACTOR::ResetPath(const CALLBACKARGUMENT&)
{
    if (GetBehavior() != ACTORBEHAVIOR_PATH)
    {
        LOG::e("ACTOR::ResetPath> behavior must be set to PATH");
        return BoolResult(false);
    }
    PATHRESOURCE* copy = GetPathCopy();
    if (!copy)
    {
        LOG::e("ACTOR::ResetPath> could not get PATH resource");
        return BoolResult(false);
    }
    copy->ResetPath();
    return BoolResult(true);
}
