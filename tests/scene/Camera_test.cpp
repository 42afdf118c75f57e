// Cameras: defaults and derived values, kind changes and the field of view, jitters, lazy matrices, screen
// and world points, aspect sources, cloning and the renderer's queue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/Game.h"
#include "scene/SceneFixture.h"
#include "scripting/ScriptCalls.h"

namespace
{
// A game whose playing state a test can switch. Jitter behaves in three ways: with no game at all
// it is accepted but never moves the camera, with a playing game it shakes it, and with a game
// that is not playing it is dropped.
class PLAYINGGAME : public GAME
{
public:
    bool IsPlaying() override { return m_playing; }
    bool m_playing = true;
};

constexpr float PI = 3.14159265f;
} // namespace

class CameraTest : public SceneFixture
{
protected:
    // A camera of the scene, at the origin looking along +z, with a 4:3 aspect of its own.
    CAMERA* MakeCamera()
    {
        CAMERA* camera = static_cast<CAMERA*>(g_scene->CreateActor("CAMERA"));
        // The USR kind keeps the ratio set by hand. The SCREEN and TARGET kinds would replace it
        // at the next update, and the factor 0.75 the tests below count on would no longer hold.
        camera->SetAspectRatioType(CAMERAASPECTRATIO_USR);
        camera->SetAspectRatio(4.0f / 3.0f);
        return camera;
    }
    // Steps one camera by hand, without the renderer's queue. The clock moves on first and the
    // kernel gets the same dt as the argument, so code that reads either one sees the same frame.
    void Frame(CAMERA* camera, float dt)
    {
        m_time += dt;
        m_kernel->m_gameDt = dt;
        camera->Step(dt, m_time);
    }
};

TEST_F(CameraTest, DefaultsAndDerivedValues)
{
    // Built directly and not by the scene, so these are the constructor's own values before any
    // step or update.
    CAMERA camera;
    EXPECT_FLOAT_EQ(camera.GetFarClipping(), 1500.0f);
    EXPECT_FLOAT_EQ(camera.GetNearClipping(), 0.9f);
    EXPECT_FLOAT_EQ(camera.GetFov(), 60.0f);
    EXPECT_FLOAT_EQ(camera.GetAspectRatio(), 1.33333f);
    EXPECT_FLOAT_EQ(camera.GetOrthoBoxWidth(), 50.0f);
    EXPECT_FLOAT_EQ(camera.GetMinInfinityZ(), 1.5f);
    EXPECT_FLOAT_EQ(camera.GetZFarMax(), 800.0f);
    EXPECT_FLOAT_EQ(camera.GetZNearMin(), 1.0f);
    EXPECT_EQ(camera.GetCameraType(), CAMERATYPE_PERSPECTIVE);
    EXPECT_EQ(camera.GetAspectRatioType(), CAMERAASPECTRATIO_SCREEN);
    EXPECT_TRUE(camera.GetSlideBack());
    EXPECT_FALSE(camera.GetUnitCubeClip());
    // The vertical angle in radians equals 2 atan(0.75 tan 30 degrees) = 2 x 0.40864, while GetFov
    // answers in degrees.
    EXPECT_NEAR(camera.GetVerticalFov(), 0.81728f, 1e-5f);
    VECTOR2 plane;
    // The plane is the one at distance 1: 2 tan 30 degrees = 1.15470 across and 0.75 of that,
    // 0.86603, down.
    camera.GetScreenPlaneSize(&plane);
    EXPECT_NEAR(plane.x, 1.15470f, 1e-5f);
    EXPECT_NEAR(plane.y, 0.86603f, 1e-5f);
    EXPECT_FLOAT_EQ(camera.GetForward().z, 1.0f);
    EXPECT_FLOAT_EQ(camera.GetUp().y, 1.0f);
    EXPECT_STREQ(camera.GetName().S(), "camera");
}

TEST_F(CameraTest, KindChangesKeepOrRestoreTheFieldOfView)
{
    // One walk through camera kinds: the kinds are set in order after the start, and fov is the
    // field of view expected at the end.
    struct CASE
    {
        float startFov;
        int startKind;
        std::vector<int> kinds;
        float fov;
    };
    // An orthogonal camera reports a field of view of 0 but remembers the old one for the way
    // back, while a spot camera keeps it. The row through OSM guards the memory: a second change
    // without a perspective in between must not overwrite the stored 60 with 0.
    const CASE cases[] = {
        {60.0f, CAMERATYPE_PERSPECTIVE, {CAMERATYPE_ORTHOGONAL}, 0.0f},
        {60.0f, CAMERATYPE_PERSPECTIVE, {CAMERATYPE_ORTHOGONAL, CAMERATYPE_PERSPECTIVE}, 60.0f},
        {60.0f, CAMERATYPE_PERSPECTIVE, {CAMERATYPE_SPOT}, 60.0f},
        {60.0f, CAMERATYPE_PERSPECTIVE, {CAMERATYPE_SPOT, CAMERATYPE_PERSPECTIVE}, 60.0f},
        {60.0f,
         CAMERATYPE_PERSPECTIVE,
         {CAMERATYPE_ORTHOGONAL, CAMERATYPE_OSM, CAMERATYPE_PERSPECTIVE},
         60.0f},
        {45.0f, CAMERATYPE_SPOT, {CAMERATYPE_ORTHOGONAL, CAMERATYPE_PERSPECTIVE}, 45.0f},
    };
    for (const CASE& c : cases)
    {
        CAMERA camera;
        camera.SetCameraType(c.startKind);
        // Set after the starting kind, so that first change cannot disturb the value under test.
        camera.SetFov(c.startFov);
        for (int kind : c.kinds)
            camera.SetCameraType(kind);
        EXPECT_FLOAT_EQ(camera.GetFov(), c.fov) << c.kinds.size() << " changes from " << c.startKind;
        EXPECT_EQ(camera.GetCameraType(), c.kinds.back());
    }
}

TEST_F(CameraTest, JitterEnvelopeRisesHoldsAndFalls)
{
    CAMERA* camera = MakeCamera();
    // Peak 0.5, attack 0.25 s, sustain 0.1 s, release 0.4 s. At 0.1 s the rise gives 0.5 x 0.1 /
    // 0.25 = 0.2; 0.3 s lies in the sustain from 0.25 to 0.35; at 0.4 s the release is 0.05 s in
    // and gives 0.5 x (1 - 0.05 / 0.4) = 0.4375.
    camera->Jitter(0.5f, 0.25f, 0.1f, 0.4f);
    // Without a match the intensity follows the envelope and the camera does not move.
    const float expected[] = {0.2f, 0.4f, 0.5f, 0.4375f, 0.3125f, 0.1875f, 0.0625f, 0.0f};
    for (float intensity : expected)
    {
        Frame(camera, 0.1f);
        EXPECT_NEAR(camera->GetJitterIntensity(), intensity, 1e-5f);
        EXPECT_FLOAT_EQ(camera->GetPos().x, 0.0f);
    }
    // A jitter that has run out removes itself during the step, without any call from outside.
    EXPECT_EQ(camera->GetJitterCount(), 0);

    // Attack 0 reaches the peak on the first step.
    camera->Jitter(0.3f, 0.0f, 1.0f, 1.0f);
    Frame(camera, 0.1f);
    EXPECT_FLOAT_EQ(camera->GetJitterIntensity(), 0.3f);
}

TEST_F(CameraTest, JittersShakeAlongRightAndUpWithinTheClampedSumAndReturn)
{
    PLAYINGGAME game;
    g_game = &game;
    CAMERA* camera = MakeCamera();
    const VECTOR3 start(1.0f, 2.0f, 3.0f);
    camera->SetPos(start);
    // Each jitter lasts 0.1 + 1.0 + 0.1 = 1.2 s, so the third frame, at 0.3 s, falls in the
    // sustain of both.
    camera->Jitter(0.8f, 0.1f, 1.0f, 0.1f);
    camera->Jitter(0.8f, 0.1f, 1.0f, 0.1f);

    const unsigned int seed = 1234;
    // The test draws the numbers first and then seeds again, so the camera gets the same sequence.
    // Nothing between the second seeding and the last of the three frames may call rand, or the
    // draws no longer line up.
    std::srand(seed);
    std::vector<float> draws;
    for (int i = 0; i < 6; ++i)
        draws.push_back(static_cast<float>(std::rand() & 0x7FFF));
    std::srand(seed);
    Frame(camera, 0.1f);
    Frame(camera, 0.1f);
    Frame(camera, 0.1f);
    // In the sustain phase both jitters are at 0.8: the sum 1.6 is clamped to 1.
    EXPECT_FLOAT_EQ(camera->GetJitterIntensity(), 1.0f);
    // Each frame uses two draws, right then up, so the third frame has draws 4 and 5. A draw of 0
    // maps to -1 and 32767 to +1; the clamped intensity of 1 leaves the offset unscaled.
    const float rx = -1.0f + 2.0f * draws[4] / 32767.0f;
    const float ry = -1.0f + 2.0f * draws[5] / 32767.0f;
    // Only the third frame's offset shows: the offset of the frame before is taken off before a
    // new one is added, so the shake never drifts. The camera looks along +z, so right is x and up
    // is y.
    EXPECT_NEAR(camera->GetPos().x, start.x + rx, 1e-4f);
    EXPECT_NEAR(camera->GetPos().y, start.y + ry, 1e-4f);
    EXPECT_NEAR(camera->GetPos().z, start.z, 1e-4f);

    // Once the jitters are gone the camera stands where it stood before the shake.
    for (int i = 0; i < 15; ++i)
        Frame(camera, 0.1f);
    // The 18 frames add up to 1.8 s, well past the 1.2 s of the jitters.
    EXPECT_EQ(camera->GetJitterCount(), 0);
    EXPECT_NEAR(camera->GetPos().x, start.x, 1e-4f);
    EXPECT_NEAR(camera->GetPos().y, start.y, 1e-4f);

    // A jitter while the match is not playing is dropped.
    game.m_playing = false;
    camera->Jitter(1.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(camera->GetJitterCount(), 0);
    // The game lives on this test's stack, so the global must let go of it before the test
    // returns.
    g_game = nullptr;
}

TEST_F(CameraTest, PerspectiveMatricesFollowTheFormulas)
{
    CAMERA* camera = MakeCamera();
    camera->SetPos(VECTOR3(0.0f, 0.0f, -5.0f));
    camera->UpdateCameraComponents(false);
    const float v = camera->GetVerticalFov();
    // The cotangent of half the vertical angle, about 2.3094. Times 0.75 it is 1.73205, the
    // cotangent of 30 degrees, which is half the horizontal field of view.
    const float ys = std::cos(v / 2.0f) / std::sin(v / 2.0f);
    const MATRIX4& projection = camera->GetProjection();
    EXPECT_NEAR(projection.m_e[1][1], ys, 1e-5f);
    EXPECT_NEAR(projection.m_e[0][0], ys * 0.75f, 1e-5f);
    EXPECT_NEAR(projection.m_e[2][2], 1500.0f / (1500.0f - 0.9f), 1e-5f);
    // This matrix takes row vectors: the 1 here copies the view depth into w, and the depth offset
    // stands in row 3.
    EXPECT_FLOAT_EQ(projection.m_e[2][3], 1.0f);
    EXPECT_NEAR(projection.m_e[3][2], 0.9f * 1500.0f / (0.9f - 1500.0f), 1e-4f);
    // A point 10 ahead lands at depth far (10 - near) / (10 (far - near)) in clip space.
    const VECTOR3 clip = camera->GetViewProjection().GetTransformedCoord(VECTOR3(0.0f, 0.0f, 5.0f));
    // With the camera at z = -5 the point z = 5 is 10 ahead, and its depth comes to 13650 / 14991
    // = 0.9105.
    EXPECT_NEAR(clip.z, 1500.0f * (10.0f - 0.9f) / (10.0f * (1500.0f - 0.9f)), 1e-5f);
    // The platform projection looks along -z: cot(v/2) / aspect and cot(v/2) on the diagonal.
    EXPECT_NEAR(camera->m_projectionMatrix.m_e[1][1], ys, 1e-4f);
    // The platform matrix takes column vectors, so the entry that feeds w sits in row 3, and is -1
    // because visible points have a negative z there.
    EXPECT_FLOAT_EQ(camera->m_projectionMatrix.m_e[3][2], -1.0f);

    camera->SetCameraType(CAMERATYPE_ORTHOGONAL);
    camera->UpdateCameraComponents(false);
    // The box is 50 wide by default and 50 x 0.75 = 37.5 high, which gives scales of 0.04 and
    // 0.0533.
    EXPECT_NEAR(camera->GetProjection().m_e[0][0], 2.0f / 50.0f, 1e-6f);
    EXPECT_NEAR(camera->GetProjection().m_e[1][1], 2.0f / (50.0f * 0.75f), 1e-6f);
}

TEST_F(CameraTest, ScreenAndWorldPointsConvertBothWays)
{
    CAMERA* camera = MakeCamera();
    camera->SetPos(VECTOR3(2.0f, 1.0f, -4.0f));
    camera->SetAng(QUATERNION(30.0f, 10.0f, 0.0f));
    const VECTOR3 forward = camera->GetForward();
    // The first argument is a screen position from 0 to 1 and the second a distance: the centre of
    // the screen lies on the forward axis, 7 from the camera.
    const VECTOR3 centre = camera->GetWorldPoint(VECTOR2(0.5f, 0.5f), 7.0f);
    EXPECT_NEAR(centre.x, 2.0f + forward.x * 7.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 1.0f + forward.y * 7.0f, 1e-4f);
    EXPECT_NEAR(centre.z, -4.0f + forward.z * 7.0f, 1e-4f);

    VECTOR2 gui;
    camera->GetScreenPoint(centre, &gui);
    float x = 0.5f, y = 0.5f;
    // GetScreenPoint answers in GUI coordinates, so the expected point goes through the same
    // conversion before the two are compared.
    RENDERER::ScreenTargetToGuiPos(&x, &y);
    EXPECT_NEAR(gui.x, x, 1e-4f);
    EXPECT_NEAR(gui.y, y, 1e-4f);

    // A point off the centre, since swapped or flipped axes would still pass at (0.5, 0.5).
    const VECTOR3 corner = camera->GetWorldPoint(VECTOR2(0.2f, 0.9f), 12.0f);
    camera->GetScreenPoint(corner, &gui);
    x = 0.2f;
    y = 0.9f;
    RENDERER::ScreenTargetToGuiPos(&x, &y);
    EXPECT_NEAR(gui.x, x, 1e-4f);
    EXPECT_NEAR(gui.y, y, 1e-4f);

    camera->SetCameraType(CAMERATYPE_ORTHOGONAL);
    // Under an orthogonal camera the distance has no effect: the centre gives the camera's own x
    // and z even with 99.
    const VECTOR3 flat = camera->GetWorldPoint(VECTOR2(0.5f, 0.5f), 99.0f);
    EXPECT_NEAR(flat.x, 2.0f, 1e-5f);
    EXPECT_NEAR(flat.z, -4.0f, 1e-5f);
    camera->SetCameraType(CAMERATYPE_CUBE);
    // A cube camera does not convert the point: x comes back as 0, not near the camera's 2.
    EXPECT_FLOAT_EQ(camera->GetWorldPoint(VECTOR2(0.1f, 0.1f), 1.0f).x, 0.0f);
}

TEST_F(CameraTest, AspectSourcesSetTheProjection)
{
    CAMERA* camera = MakeCamera();
    camera->SetAspectRatioType(CAMERAASPECTRATIO_TARGET);
    g_renderer->m_viewportWidth = 200;
    g_renderer->m_viewportHeight = 100;
    camera->UpdateCameraComponents(true);
    EXPECT_FLOAT_EQ(camera->GetAspectRatio(), 2.0f);
    const float wide = camera->GetProjection().m_e[0][0];
    g_renderer->m_viewportWidth = 100;
    // No setter ran since the last update, so the update itself has to notice that the viewport
    // changed.
    camera->UpdateCameraComponents(false);
    EXPECT_FLOAT_EQ(camera->GetAspectRatio(), 1.0f);
    // The horizontal scale goes with 1 / aspect, so an aspect falling from 2 to 1 doubles it.
    EXPECT_NEAR(camera->GetProjection().m_e[0][0], wide * 2.0f, 1e-5f);

    camera->SetAspectRatioType(CAMERAASPECTRATIO_SCREEN);
    camera->UpdateCameraComponents(false);
    // The factor is height over width, hence the reciprocal.
    EXPECT_FLOAT_EQ(camera->GetAspectRatio(), 1.0f / RENDERER::m_screenAspectRatioFactor);
}

TEST_F(CameraTest, ClonesCopyTheAttributesAndCamerasJoinTheQueue)
{
    CAMERA* source = MakeCamera();
    // Each value set here differs from its default (60, 50, false and 800), so a match on the copy
    // can only come from the cloning.
    source->SetFov(35.0f);
    source->SetOrthoBoxWidth(12.0f);
    source->SetUnitCubeClip(true);
    source->SetZFarMax(321.0f);
    CAMERA* copy = MakeCamera();
    EXPECT_TRUE(copy->DoCloneAttributes(source));
    EXPECT_FLOAT_EQ(copy->GetFov(), 35.0f);
    EXPECT_FLOAT_EQ(copy->GetOrthoBoxWidth(), 12.0f);
    EXPECT_TRUE(copy->GetUnitCubeClip());
    EXPECT_FLOAT_EQ(copy->GetZFarMax(), 321.0f);
    // A plain actor has no camera attributes to give, and the call reports that by returning
    // false.
    EXPECT_FALSE(copy->DoCloneAttributes(g_scene->CreateActor("ACTOR")));

    // Cameras made by the scene are initialised into the renderer's queue, behind the main cameras.
    CAMERA* last = RENDERER::m_cameraQueue;
    while (last->m_queueNext)
        last = last->m_queueNext;
    EXPECT_EQ(last, copy);
    EXPECT_EQ(copy->m_queuePrev, source);
    // Deleting the tail must clear the link in the camera before it, or the next walk along the
    // queue would follow a dead pointer.
    g_scene->DeleteActor(copy);
    EXPECT_EQ(source->m_queueNext, nullptr);
}

TEST_F(CameraTest, ScriptsReachTheJitterCommandAndTheAttributes)
{
    SCRIPTCALLS scripts;
    CAMERA* camera = MakeCamera();
    // Amplitude, attack, sustain and release in that order, from either language.
    EXPECT_TRUE(scripts.Lua("me.Jitter(0.5, 0.25, 0.1, 0.4)", camera->GetSafeId()).GetBool(false));
    EXPECT_EQ(camera->GetJitterCount(), 1);
    // The same envelope as in the direct call. The four arguments all differ, so any two of them
    // swapped would give other intensities.
    const float expected[] = {0.2f, 0.4f, 0.5f, 0.4375f, 0.3125f, 0.1875f, 0.0625f, 0.0f};
    for (float intensity : expected)
    {
        Frame(camera, 0.1f);
        EXPECT_NEAR(camera->GetJitterIntensity(), intensity, 1e-5f);
    }
    EXPECT_EQ(camera->GetJitterCount(), 0);
    EXPECT_TRUE(scripts.Native("my.Jitter 0.3 0 1 1", camera->GetSafeId()).GetBool(false));
    Frame(camera, 0.1f);
    EXPECT_FLOAT_EQ(camera->GetJitterIntensity(), 0.3f);
    EXPECT_EQ(scripts.Lua("me.Jitter(0.3, 0, 1) == nil", camera->GetSafeId()).GetBool(false), true)
        << "three arguments are refused";

    EXPECT_FLOAT_EQ(camera->GetAttributeAsFloat("FarClipping", 0), 1500.0f);
    EXPECT_FLOAT_EQ(camera->GetAttributeAsFloat("ZFarMax", 0), 800.0f);
    EXPECT_NE(camera->LocateAttributePtr("CameraType", CMDTYPE_CAMERAId), nullptr);
}

TEST_F(CameraTest, TheCameraStepRunsTheActorsMotionAndTweensBeforeTheShake)
{
    // Three cameras go through the same frames: one moved by its velocity, one by a tween, and one
    // that a tween deletes while the renderer is walking its queue.
    CAMERA* lineal = MakeCamera();
    lineal->SetBehavior(ACTORBEHAVIOR_LINEAL);
    lineal->SetVel(VECTOR3(1.0f, 0.0f, 2.0f));
    CAMERA* tweened = MakeCamera();
    tweened->SetPos(VECTOR3(0.0f, 1.0f, 0.0f));
    tweened->QueueBehavior2("B2Goto3", "(4,1,0),2");
    CAMERA* dying = MakeCamera();
    dying->QueueBehavior2("B2Die", "0.25");
    // Taken before the frames run, because the pointer cannot be used to ask once the camera is
    // gone.
    const SAFEID dyingId = dying->GetSafeId();

    for (int frame = 0; frame < 5; ++frame)
    {
        m_time += 0.1f;
        m_kernel->m_gameDt = 0.1f;
        // The renderer steps the cameras in its queue here, so the actor's motion has to run
        // inside the camera's own step.
        g_renderer->UpdateCameras(0.1f, m_time);
    }
    // Five frames make 0.5 s: x = 1 x 0.5 and z = 2 x 0.5.
    EXPECT_NEAR(lineal->GetPos().x, 0.5f, 1e-5f);
    EXPECT_NEAR(lineal->GetPos().z, 1.0f, 1e-5f);
    EXPECT_NEAR(tweened->GetPos().x, 1.0f, 1e-5f) << "a quarter of the way in 0.5 of 2 s";
    // The view follows the moved position.
    EXPECT_NEAR(tweened->GetViewMatrix().m_e[3][0], -1.0f, 1e-5f);
    // The camera deleted by its own tween leaves the queue once the step is over.
    EXPECT_EQ(g_scene->ActorGet(dyingId), nullptr);
    // The deleted camera's pointer is only compared, never followed.
    for (CAMERA* camera = RENDERER::m_cameraQueue; camera; camera = camera->m_queueNext)
        EXPECT_NE(camera, dying);
}
