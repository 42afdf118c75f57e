// The actor engine with the path manager: paths are built in code from their points.
#pragma once

#include <vector>

#include "ActorFixture.h"
#include "physics/Path.h"

// A point at the position with its radius and angle values and a script in the native language.
inline PATHPOINT PathPoint(const VECTOR3& position, float radius = 1.0f, float angle = 0.0f,
                           const char* nativeScript = nullptr)
{
    PATHPOINT point;
    point.m_position = position;
    point.m_radius = radius;
    point.m_angle = angle;
    if (nativeScript)
        point.m_command = SCRIPTBASE<>(nativeScript, 0);
    return point;
}

class PathTest : public ActorTest
{
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        g_PATHManager = PATHMANAGERCreator();
        RESOURCES::AddManager(g_PATHManager, &g_PATHManager, "PATH", RESOURCEFLAG_ATTACHABLE);
    }

    void TearDown() override
    {
        ActorTest::TearDown();
        g_PATHManager = nullptr;
    }

    PATHMASTER* AddPath(const char* name, const std::vector<PATHPOINT>& points, bool closed = false,
                        int closeToPoint = 0)
    {
        PATHMASTER* path = static_cast<PATHMASTER*>(g_PATHManager->AddMaster(name));
        path->SetPoints(points);
        path->SetCloseToPoint(closeToPoint);
        path->SetIsClosed(closed);
        return path;
    }

    // A straight path along +x with up +y from the origin, of the given length.
    PATHMASTER* AddLine(const char* name, float length)
    {
        return AddPath(name, {PathPoint(VECTOR3(0.0f, 0.0f, 0.0f)), PathPoint(VECTOR3(length, 0.0f, 0.0f))});
    }

    // One step of the actor at the kernel's game step dt.
    void StepActor(ACTOR* actor, float dt)
    {
        m_kernel.m_gameDt = dt;
        m_kernel.m_gameTime += dt;
        actor->Step(dt, m_kernel.m_gameTime);
    }

    // An actor in PATH mode on the named path.
    ACTOR* NewFollower(const char* name, const char* path, int pathBehavior = PATHBEHAVIORS_FOLLOW)
    {
        ACTOR* actor = NewActor(name);
        actor->SetBehavior(ACTORBEHAVIOR_PATH);
        actor->SetPathBehavior(pathBehavior);
        actor->SetPathName(CONSTANTSTRING<char>(path));
        return actor;
    }
};
