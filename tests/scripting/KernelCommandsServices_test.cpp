// The root commands that reach other subsystems: the match (StartLevel, RestartLevel), the main camera
// (OrthoProject, and the root name "camera"), effects (CreateFX) and sounds (PlaySound), each with the
// service present and absent.
#include <gtest/gtest.h>

#include "KorvanFixture.h"
#include "actors/AttachableResource.h"
#include "app/Game.h"
#include "effects/Fx.h"
#include "media/SoundManager.h"
#include "render/Renderer.h"
#include "resources/ResourceManager.h"
#include "resources/Resources.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

// A sound master with the Loop flag; it hands out plain copies unless told not to.
class TESTSOUNDMASTER : public RESOURCEMASTER
{
    // The type id, the command table and the attribute table after the class go with this
    // declaration, and PlaySoundTest registers the finished type in its SetUp.
    KORVAN_CMD_DECLARE(TESTSOUNDMASTER, RESOURCEMASTER)

public:
    TESTSOUNDMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name) {}

    // Returning null here lets a test reach the case where the master is found but no instance can
    // be had, which logs a different line from an unknown sound.
    RESOURCE* NewCopy() override { return m_makesCopies ? new RESOURCE(this) : nullptr; }
    bool GetLoop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }

    // Also reachable as the attribute Loop through the row below; the tests set the field
    // directly.
    bool m_loop = false;
    bool m_makesCopies = true;
};

KORVAN_CMD_DEFINE_TYPE_ID(TESTSOUNDMASTER)
KORVAN_CMD_DEFINE_ABSTRACT(TESTSOUNDMASTER, RESOURCEMASTER)

CMDINFO TESTSOUNDMASTER::_CMD_TESTSOUNDMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO TESTSOUNDMASTER::_ATT_TESTSOUNDMASTER[] = {
    AttRow<ATTTYPE_BOOL>("Loop", &TESTSOUNDMASTER::GetLoop, &TESTSOUNDMASTER::SetLoop),
    KORVAN_ATT_END_ROW,
};

namespace
{
// An effect master whose copies are attachable.
class TESTFXMASTER : public RESOURCEMASTER
{
public:
    using RESOURCEMASTER::RESOURCEMASTER;
    // The tests cast the copy to ATTACHABLERESOURCE to read its position, angle and sort order; a
    // plain RESOURCE would turn that cast into null.
    RESOURCE* NewCopy() override { return new ATTACHABLERESOURCE(this); }
};

// The effect manager, making attachable copies.
class TESTFXMANAGER : public FXMANAGER
{
public:
    // Since masters of this manager are made here, AddEffects can downcast the result of AddMaster
    // without a check.
    RESOURCEMASTER* NewMaster(const char* name) override { return new TESTFXMASTER(this, name); }
};

FXMANAGER* TESTFXMANAGERCreate()
{
    return new TESTFXMANAGER();
}

// Counts what the match is told.
class TESTGAME : public GAME
{
public:
    // Neither override calls the base, so a counted restart deletes no actors; what the base does
    // on a restart has a test of its own below.
    void StartPlaying() override { ++m_starts; }
    void RestartFromLevel() override { ++m_restarts; }

    int m_starts = 0;
    int m_restarts = 0;
};

class KernelCommandsServicesTest : public KorvanTest
{
protected:
    // The camera pointers are static and outlive a test. Clearing them here also covers a test
    // that stops early at a failed ASSERT and would otherwise hand its cameras on to the next one.
    void TearDown() override
    {
        RENDERER::m_mainCamera = nullptr;
        RENDERER::m_currentCamera = nullptr;
        KorvanTest::TearDown();
    }
};

TEST_F(KernelCommandsServicesTest, StartAndRestartLevelTellTheMatchWhenThereIsOne)
{
    // The two checks that follow show the answer without a match only if no earlier test left one
    // set.
    ASSERT_EQ(g_game, nullptr);
    EXPECT_TRUE(Eval("StartLevel").GetBool(false));
    EXPECT_TRUE(Eval("RestartLevel").GetBool(false));

    TESTGAME* game = new TESTGAME();
    g_game = game;
    EXPECT_TRUE(Eval("StartLevel").GetBool(false));
    EXPECT_TRUE(Eval("RestartLevel").GetBool(false));
    EXPECT_TRUE(Eval("RestartLevel").GetBool(false));
    // The calls made before the match was set are not counted, so one start and two restarts
    // remain.
    EXPECT_EQ(game->m_starts, 1);
    EXPECT_EQ(game->m_restarts, 2);
    // Neither takes arguments.
    EXPECT_EQ(Eval("StartLevel now").GetType(), SRESULT::NOTSET);
    // The refused call gave an unset result and did not reach the match either, so the count is
    // still 1.
    EXPECT_EQ(game->m_starts, 1);
    // The global is cleared before the delete, so it does not point at a destroyed match.
    g_game = nullptr;
    delete game;
}

TEST_F(KernelCommandsServicesTest, TheBaseMatchRestartsByDeletingEveryActor)
{
    SCENE* scene = new SCENE();
    g_scene = scene;
    // The static keeps the registration to one per process, even when the test is repeated in the
    // same run.
    static const int s_actorType =
        SCENE::RegisterActorType("RESTARTACTOR", CMDTYPE_ACTORId, []() -> ACTOR* { return new ACTOR(); });
    ACTOR* actor = scene->CreateActor(s_actorType);
    ASSERT_NE(actor, nullptr);
    // The id is taken before the restart because the actor pointer must not be used afterwards;
    // looking the id up tells whether the actor is gone.
    const SAFEID id = actor->GetSafeId();
    // A plain GAME, not TESTGAME, so the base RestartFromLevel is the one that runs.
    GAME* game = new GAME();
    g_game = game;
    EXPECT_TRUE(Eval("RestartLevel").GetBool(false));
    EXPECT_EQ(scene->ActorGet(id), nullptr);
    g_game = nullptr;
    delete game;
    g_scene = nullptr;
    delete scene;
}

TEST_F(KernelCommandsServicesTest, CamerasTakeTheRootNameWhichResolvesToTheCurrentCamera)
{
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("camera"), nullptr);
    CAMERA* main = CAMERACreator();
    CAMERA* pass = CAMERACreator();
    EXPECT_STREQ(main->GetName().S(), "camera");
    EXPECT_EQ(main->GetSafeId().GetType(), SAFEIDTYPE_NAMESPACEROOT);
    EXPECT_STREQ(main->GetCmdString(), "CAMERA");
    EXPECT_EQ(main->GetCmdFatherType(), CMDTYPE_ACTORId);

    RENDERER::m_mainCamera = main;
    // With no current camera set, the name falls back to the main camera; once a current one is
    // set, that one wins.
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("camera"), main);
    RENDERER::m_currentCamera = pass;
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("camera"), pass);
    EXPECT_TRUE(Eval("Exist camera").GetBool(false));

    // A destroyed camera is forgotten by the renderer.
    delete pass;
    // With the current camera gone the lookup falls back to the main one, and to null once that is
    // deleted too.
    EXPECT_EQ(RENDERER::GetCurrentCamera(), main);
    delete main;
    EXPECT_EQ(RENDERER::GetCurrentCamera(), nullptr);
    EXPECT_FALSE(Eval("Exist camera").GetBool(true));
}

TEST_F(KernelCommandsServicesTest, OrthoProjectSwitchesTheMainCamerasProjection)
{
    // No main camera: nothing to switch, still true.
    EXPECT_TRUE(Eval("OrthoProject 1").GetBool(false));

    CAMERA* main = CAMERACreator();
    CAMERA* other = CAMERACreator();
    RENDERER::m_mainCamera = main;
    // A second camera is made current so that a command acting on the wrong one would show up in
    // the check after the loop.
    RENDERER::m_currentCamera = other;
    // The rows share one camera and run in order. The first two switch to orthogonal and the third
    // switches back, so the last one starts from perspective and shows that the bare word true
    // does not count as a true condition.
    struct CASE
    {
        const char* text;
        CAMERATYPE expected;
    } cases[] = {
        {"OrthoProject 1", CAMERATYPE_ORTHOGONAL},
        {"OrthoProject (Eq 1 1)", CAMERATYPE_ORTHOGONAL},
        {"OrthoProject 0", CAMERATYPE_PERSPECTIVE},
        {"OrthoProject true", CAMERATYPE_PERSPECTIVE},
    };
    for (const CASE& c : cases)
    {
        EXPECT_TRUE(Eval(c.text).GetBool(false)) << c.text;
        EXPECT_EQ(main->GetCameraType(), c.expected) << c.text;
    }
    // The main camera is switched, not the current one.
    EXPECT_EQ(other->GetCameraType(), CAMERATYPE_PERSPECTIVE);
    EXPECT_EQ(Eval("OrthoProject").GetType(), SRESULT::NOTSET);
    delete other;
    delete main;
}

// Adds a resource root to the base fixture but no effect manager, so a test can look at the
// command before and after calling AddEffects.
class CreateFXTest : public KernelCommandsServicesTest
{
protected:
    void SetUp() override
    {
        KernelCommandsServicesTest::SetUp();
        m_resources = new RESOURCES();
        g_resources = m_resources;
    }
    void TearDown() override
    {
        delete m_resources;
        g_resources = nullptr;
        KernelCommandsServicesTest::TearDown();
    }
    // Needs the resource root from SetUp. It leaves one master, spark, which is the only effect
    // name the tests expect to succeed.
    TESTFXMASTER* AddEffects()
    {
        CreateResourceManager(TESTFXMANAGERCreate, g_FXManager, "FX", RESOURCEFLAG_ATTACHABLE);
        return static_cast<TESTFXMASTER*>(g_FXManager->AddMaster("spark"));
    }

    RESOURCES* m_resources = nullptr;
};

TEST_F(CreateFXTest, MakesAnActiveEffectCopyPlacedAsAsked)
{
    TESTFXMASTER* spark = AddEffects();
    ASSERT_NE(spark, nullptr);
    // The arguments are the effect name, the position, the sort order and an optional angle.
    EXPECT_TRUE(Eval("CreateFX spark (CreateV3 1 2 3) 5 (CreateAng3 0 90 0)").GetBool(false));
    ATTACHABLERESOURCE* copy = dynamic_cast<ATTACHABLERESOURCE*>(spark->GetFirstUsedCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsActive());
    EXPECT_EQ(m_resources->GetResource(copy->GetSafeId()), copy);
    EXPECT_FLOAT_EQ(copy->GetPos().y, 2.0f);
    EXPECT_FLOAT_EQ(copy->GetPos().z, 3.0f);
    EXPECT_EQ(copy->GetZSort(), 5);
    // The command takes neither scale nor opacity, so both are expected at 1.
    EXPECT_FLOAT_EQ(copy->GetScale().x, 1.0f);
    EXPECT_FLOAT_EQ(copy->GetOpacity(), 1.0f);
    EXPECT_TRUE(copy->GetAng() == QUATERNION(0.0f, 90.0f, 0.0f));
    char line[128];
    // The logged numbers are the x, y and z components of the copy's quaternion, not the 0, 90 and
    // 0 degrees given to the command. That is why the expected line is built from the copy.
    std::snprintf(line, sizeof(line), "Creating fx with ang (%f,%f,%f)", copy->GetAng().x, copy->GetAng().y,
                  copy->GetAng().z);
    EXPECT_TRUE(Logged(line));

    // Without an angle the copy takes the identity.
    EXPECT_TRUE(Eval("CreateFX spark (CreateV3 0 0 0) 0").GetBool(false));
    // The newest copy comes first among the used ones, so this is the second effect and not the
    // one checked above.
    copy = dynamic_cast<ATTACHABLERESOURCE*>(spark->GetFirstUsedCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetAng() == QUATERNION());
    EXPECT_TRUE(Logged("Creating fx with ang (0.000000,0.000000,0.000000)"));
}

TEST_F(CreateFXTest, AnswersTrueWhetherOrNotAnEffectIsMade)
{
    const VECTOR3 origin(0.0f, 0.0f, 0.0f);
    const VECTOR3 unit(1.0f, 1.0f, 1.0f);
    // No effect manager.
    EXPECT_TRUE(Eval("CreateFX spark (CreateV3 0 0 0) 0").GetBool(false));
    // The direct call returns an invalid id where the command answered true, so the command's
    // answer says nothing about whether an effect was made.
    EXPECT_EQ(m_resources->CreateFX("spark", origin, 0, QUATERNION(), unit), SAFEID::NOTVALID);

    TESTFXMASTER* spark = AddEffects();
    struct CASE
    {
        const char* name;
        // Whether a valid id is expected: spark has a master, while smoke and the empty name have
        // none.
        bool made;
    } cases[] = {{"spark", true}, {"smoke", false}, {"", false}};
    for (const CASE& c : cases)
    {
        const SAFEID id = m_resources->CreateFX(c.name, origin, 0, QUATERNION(), unit);
        EXPECT_EQ(id.Valid(), c.made) << c.name;
        if (c.made)
        {
            EXPECT_EQ(m_resources->GetResource(id), spark->GetFirstUsedCopy());
        }
    }
    EXPECT_TRUE(Eval("CreateFX smoke (CreateV3 0 0 0) 0").GetBool(false));
    // Position and sort order are required, and a fifth argument is refused; both mistakes give an
    // unset result instead of false.
    EXPECT_EQ(Eval("CreateFX spark").GetType(), SRESULT::NOTSET);
    EXPECT_EQ(Eval("CreateFX spark (CreateV3 0 0 0) 0 (CreateAng3 0 0 0) extra").GetType(), SRESULT::NOTSET);
}

class PlaySoundTest : public KernelCommandsServicesTest
{
protected:
    void SetUp() override
    {
        KernelCommandsServicesTest::SetUp();
        // The rows are static, so they stay alive after SetUp returns; the 1 passed below is the
        // number of rows in this table.
        static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(TESTSOUNDMASTER, RESOURCEMASTER)};
        RegisterCmdTypes(rows, 1, "PlaySoundTest");
        g_resources = new RESOURCES();
    }
    void TearDown() override
    {
        delete g_resources;
        g_resources = nullptr;
        KernelCommandsServicesTest::TearDown();
    }
    // Kept out of SetUp so that the failure test can first run PlaySound with no sound manager.
    void MakeSoundManager()
    {
        CreateResourceManager(SOUNDMANAGERCreator, g_SOUNDManager, "SOUND", RESOURCEFLAG_ATTACHABLE);
        m_sounds = g_SOUNDManager;
    }
    // Call MakeSoundManager first, as m_sounds is null until then. The master is built here and
    // handed over, because asking the manager by name would not give a TESTSOUNDMASTER.
    TESTSOUNDMASTER* AddSound(const char* name)
    {
        TESTSOUNDMASTER* master = new TESTSOUNDMASTER(m_sounds, name);
        m_sounds->AddMaster(master);
        return master;
    }

    SOUNDMANAGER* m_sounds = nullptr;
};

TEST_F(PlaySoundTest, ActivatesACopyOfTheNamedSound)
{
    MakeSoundManager();
    EXPECT_STREQ(m_sounds->GetTemplateName(), "sound");
    TESTSOUNDMASTER* boom = AddSound("boom");
    EXPECT_TRUE(Eval("PlaySound boom").GetBool(false));
    RESOURCE* copy = boom->GetFirstUsedCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsActive());
    EXPECT_FALSE(Logged("non-looping"));

    // A looping sound still plays, with a warning.
    boom->m_loop = true;
    EXPECT_TRUE(Eval("PlaySound boom").GetBool(false));
    // The first copy is still in use, so the second call has to take another one, which now stands
    // first.
    EXPECT_NE(boom->GetFirstUsedCopy(), copy);
    EXPECT_TRUE(boom->GetFirstUsedCopy()->IsActive());
    EXPECT_TRUE(Logged("using PlaySound with non-looping may lead to the sound looping for ever"));
}

TEST_F(PlaySoundTest, FailuresAnswerFalseWithTheirLogLine)
{
    // No sound manager.
    EXPECT_FALSE(Eval("PlaySound boom").GetBool(true));
    EXPECT_TRUE(Logged("PlaySound> sound boom not found"));

    MakeSoundManager();
    TESTSOUNDMASTER* mute = AddSound("mute");
    // The master exists but gives no copies, which separates the second log line in the table from
    // the not found one.
    mute->m_makesCopies = false;
    struct CASE
    {
        const char* text;
        const char* log;
    } cases[] = {
        {"PlaySound thunder", "PlaySound> sound thunder not found"},
        {"PlaySound mute", "PlaySound> could not get an instance of sound mute"},
    };
    for (const CASE& c : cases)
    {
        // Cleared on each round, so a line left by an earlier case cannot satisfy the check.
        m_log.Clear();
        EXPECT_FALSE(Eval(c.text).GetBool(true)) << c.text;
        EXPECT_TRUE(Logged(c.log)) << c.text;
    }
    EXPECT_EQ(mute->GetFirstUsedCopy(), nullptr);
    // A sound name that no template defines makes no master.
    EXPECT_EQ(m_sounds->FindMaster("thunder"), nullptr);
    // The command takes exactly one argument; none or two give an unset result, not the false of a
    // failed play.
    EXPECT_EQ(Eval("PlaySound").GetType(), SRESULT::NOTSET);
    EXPECT_EQ(Eval("PlaySound a b").GetType(), SRESULT::NOTSET);
}
} // namespace
