// The boned model's master attributes (priority list, variations, cloning), the manager's callback switches
// through the root commands, the copy's commands: motion controllers, explosions and materials.
#include "AnimationFixture.h"
#include "animation/MCBasicPhysic.h"
#include "animation/MCRope.h"

// Drives a master, its manager and a placed copy partly through direct calls and partly through
// Lua, then checks the state left behind and the messages logged. Many refusals are visible only
// in the log, because the call itself still reports success. Steps within a test build on each
// other: one adds a physic master, bones or a physics world so that the next call gets past the
// previous refusal. Reordering them changes which message is reached.
TEST_F(AnimationTest, PriorityListOrdersNamedMaterialsFirst)
{
    struct CASE
    {
        const char* list;
        int materials;
        std::vector<int> order;
    };
    // Listed indices come first in their order, then the unlisted materials in ascending order:
    // "2, 0" with 4 materials gives 2, 0, 1, 3. In the last row the empty field is skipped and the
    // second 1 dropped, and filling stops at index 23, so 30 materials give 24 entries.
    const CASE cases[] = {
        {"2, 0", 4, {2, 0, 1, 3}},
        // Out of range clamps to 23 and below 0 to 0; a repeated index counts once.
        {"99\t-4\n99", 2, {23, 0, 1}},
        {"", 3, {0, 1, 2}},
        {"1,,1 0", 30, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
    };
    for (const CASE& c : cases)
    {
        m_master->m_materials = c.materials;
        // Cleared for each row, so the check at the end of the loop shows that this very call
        // raised the flag.
        m_master->SetDrawingOrderStale(false);
        m_master->SetShadersPriorityList(c.list);
        std::vector<int> order;
        // The count need not equal the number of materials: the second row has 2 materials but 3
        // entries, since the clamped 23 keeps its place.
        for (int i = 0; i < m_master->GetPriorityCount(); ++i)
            order.push_back(m_master->GetPriorityOrder(i));
        EXPECT_EQ(order, c.order) << c.list;
        EXPECT_TRUE(m_master->IsDrawingOrderStale());
    }
}

TEST_F(AnimationTest, ShaderVariationsGrowToThreeAndCloneWithTheAttributes)
{
    // Writing index 1 makes the list two long, with index 0 left as an empty string.
    ASSERT_TRUE(SCRIPTCALLS::RunLua("resources['BNMD:hero'].ShaderVariations[1] = 'skin=gold;'"));
    EXPECT_EQ(m_master->GetShaderVariationCount(), 2);
    EXPECT_STREQ(m_master->GetShaderVariations(0).S(), "");
    EXPECT_STREQ(m_master->GetShaderVariations(1).S(), "skin=gold;");
    // Index 7 is dropped without growing the list, so the count stays at 2.
    m_master->SetShaderVariations(7, "ignored");
    EXPECT_EQ(m_master->GetShaderVariationCount(), 2);
    // Reading past the count answers an empty string.
    EXPECT_STREQ(m_master->GetShaderVariations(2).S(), "");

    // From Lua the type is set by its name as text, and the C++ getter answers the matching enum
    // value.
    ASSERT_TRUE(SCRIPTCALLS::RunLua("resources['BNMD:hero'].ExplosionType = 'DECOMPOSITION'"));
    EXPECT_EQ(m_master->GetExplosionType(), BMEXPLOSIONTYPE_DECOMPOSITION);
    m_master->SetPhysicMaster("bits");
    m_master->SetPhysicNoContactTime(0.5f);
    m_master->SetRunKeysOnEditor(true);
    m_master->SetFileName("chars/hero.cfg");

    // Made by the same manager under another name, so that what it holds after the cloning can be
    // compared with the values set on "hero".
    auto* clone = static_cast<SKELETONMASTER*>(g_BONEDMODELManager->AddMaster("clone"));
    ASSERT_TRUE(clone->DoCloneAttributes(m_master));
    EXPECT_STREQ(clone->GetShaderVariations(1).S(), "skin=gold;");
    EXPECT_EQ(clone->GetExplosionType(), BMEXPLOSIONTYPE_DECOMPOSITION);
    EXPECT_STREQ(clone->GetPhysicMaster().S(), "bits");
    EXPECT_FLOAT_EQ(clone->GetPhysicNoContactTime(), 0.5f);
    EXPECT_TRUE(clone->GetRunKeysOnEditor());
    EXPECT_STREQ(clone->GetFullPath().S(), "data\\art\\chars\\hero.cfg");
}

TEST_F(AnimationTest, CallbackSwitchesFollowThePlaybacksThroughTheRootCommands)
{
    auto* manager = static_cast<BONEDMODELMANAGER*>(g_BONEDMODELManager);
    // The Lua call succeeds even for an unknown id; the refusal shows only in the log.
    EXPECT_TRUE(SCRIPTCALLS::RunLua("resources.IgnoreAnimationCallbacks(41)"));
    EXPECT_TRUE(Logged("BONEDMODELMANAGER::IgnoreAnimationCallbacks Animation id 41 doesn't exist"));
    // An id that was never added counts as allowed, so callbacks are on unless they were switched
    // off for a known playback.
    EXPECT_TRUE(manager->CanRunCallbacks(41));

    manager->AddAnimationCallbacks(41);
    EXPECT_TRUE(SCRIPTCALLS::RunLua("resources.IgnoreAnimationCallbacks(41)"));
    EXPECT_FALSE(manager->CanRunCallbacks(41));
    EXPECT_TRUE(SCRIPTCALLS::RunLua("resources.ActiveAnimationCallbacks(41)"));
    EXPECT_TRUE(manager->CanRunCallbacks(41));
    // After removal the id is unknown again, so switching it back on logs a message instead of
    // taking effect.
    manager->RemoveAnimationCallbacks(41);
    EXPECT_TRUE(SCRIPTCALLS::RunLua("resources.ActiveAnimationCallbacks(41)"));
    EXPECT_TRUE(Logged("BONEDMODELMANAGER::ActiveAnimationCallbacks Animation id 41 doesn't exist or already ended"));
}

TEST_F(AnimationTest, SetMotionControllerMakesTheNamedKindAndDropsARefusedOne)
{
    SKELETONCOPY* copy = PlaceModel();
    ASSERT_NE(copy, nullptr);
    // Both masters exist from the start, so the refusals in the table below cannot come from a
    // missing master.
    g_PHYSICManager->AddMaster("roots");
    g_PHYSICManager->AddMaster("limbs");

    EXPECT_TRUE(SCRIPTCALLS::LuaCommand(copy, "SetMotionController", {Text("MCRope")}).GetBool(false));
    EXPECT_NE(dynamic_cast<MCRope*>(copy->GetMotionController()), nullptr);
    // The count leaves out the type name, so a call with "MCRope" alone logs 0 arguments.
    EXPECT_TRUE(Logged("Creatin motion type:MCRope with 0 arguments:"));

    struct CASE
    {
        std::initializer_list<SRESULT> arguments;
        const char* message;
    };
    // The type name is case-sensitive, and MCBasicPhysic wants exactly two arguments after it. The
    // last row has the right count and existing masters, so only the missing physics world is left
    // to refuse it.
    const CASE refused[] = {
        {{Text("mcrope")}, "BONEDMODELRESOURCE::SetMotionController - Invalid motion controller type:mcrope"},
        {{Text("MCBasicPhysic"), Text("roots")}, "MCBasicPhysic::Init - Invalid count of arguments:1"},
        {{Text("MCBasicPhysic"), Text("a"), Text("b"), Text("c")}, "MCBasicPhysic::Init - Invalid count of arguments:3"},
        {{Text("MCBasicPhysic"), Text("roots"), Text("limbs")}, "MCBasicPhysic::Init - Physics are not enabled"},
    };
    for (const CASE& c : refused)
    {
        EXPECT_FALSE(SCRIPTCALLS::LuaCommand(copy, "SetMotionController", c.arguments).GetBool(true)) << c.message;
        EXPECT_TRUE(Logged(c.message)) << c.message;
        // The previous controller went first.
        EXPECT_EQ(copy->GetMotionController(), nullptr);
    }
    EXPECT_TRUE(Logged("BONEDMODELRESOURCE::SetMotionController - could not init motion controller type:MCBasicPhysic"));

    // With physics up, the lookup of the masters is reached. The next two calls each name one
    // missing master, first in the second place and then in the first, and the log names the one
    // not found.
    g_PHYSICManager->InitPhysics();
    EXPECT_FALSE(
        SCRIPTCALLS::LuaCommand(copy, "SetMotionController", {Text("MCBasicPhysic"), Text("roots"), Text("none")})
            .GetBool(true));
    EXPECT_TRUE(Logged("MCBasicPhysic::Init - physic master not found:none"));
    EXPECT_FALSE(
        SCRIPTCALLS::LuaCommand(copy, "SetMotionController", {Text("MCBasicPhysic"), Text("gone"), Text("limbs")})
            .GetBool(true));
    EXPECT_TRUE(Logged("MCBasicPhysic::Init - physic master not found:gone"));
    EXPECT_TRUE(
        SCRIPTCALLS::LuaCommand(copy, "SetMotionController", {Text("MCBasicPhysic"), Text("roots"), Text("limbs")})
            .GetBool(false));
    ASSERT_NE(dynamic_cast<MCBasicPhysic*>(copy->GetMotionController()), nullptr);

    // Tearing the physics world down takes the controllers that need it.
    g_PHYSICManager->DestroyPhysics();
    EXPECT_EQ(copy->GetMotionController(), nullptr);

    // MCRope is accepted with no physics world up, and a further DestroyPhysics leaves it in
    // place; it goes only when RemoveMotionController is called.
    EXPECT_TRUE(SCRIPTCALLS::LuaCommand(copy, "SetMotionController", {Text("MCRope")}).GetBool(false));
    g_PHYSICManager->DestroyPhysics();
    EXPECT_NE(copy->GetMotionController(), nullptr);
    EXPECT_TRUE(SCRIPTCALLS::LuaCommand(copy, "RemoveMotionController", {}).GetBool(false));
    EXPECT_EQ(copy->GetMotionController(), nullptr);
}

TEST_F(AnimationTest, ExplosionsAreRefusedWithTheirReasons)
{
    SKELETONCOPY* copy = PlaceModel();
    ASSERT_NE(copy, nullptr);
    // The arguments are point, force and kind. A text that is no vector does not fail the command:
    // the point becomes zero, and force 3 and kind 1 are still taken.
    EXPECT_TRUE(SCRIPTCALLS::LuaCommand(copy, "SetExplosion", {Text("up"), Number(3), Number(1)}).GetBool(false));
    EXPECT_TRUE(SameVector(copy->GetExplosionPoint(), VECTOR3::ZERO));
    EXPECT_FLOAT_EQ(copy->GetExplosionForce(), 3.0f);
    EXPECT_EQ(copy->GetExplosionKind(), 1);
    EXPECT_TRUE(
        SCRIPTCALLS::LuaCommand(copy, "SetExplosion", {Vector(VECTOR3(1, 2, 3)), Number(0), Number(0)}).GetBool(false));
    EXPECT_TRUE(SameVector(copy->GetExplosionPoint(), VECTOR3(1, 2, 3)));

    // Explode answers whether it tried: a build refused with a message still answers true.
    EXPECT_TRUE(SCRIPTCALLS::LuaCommand(copy, "Explode", {}).GetBool(false));
    EXPECT_TRUE(Logged("BONEDMODELRESOURCE::BuildExplotion - No defined physic master for :hero"));
    // Each step from here removes one reason for refusal: first the missing physic master, then
    // the missing bones, until only the lack of physic links remains.
    g_PHYSICManager->AddMaster("bits");
    m_master->SetPhysicMaster("bits");
    EXPECT_TRUE(copy->Explode(VECTOR3::ZERO, 0.0f, 0));
    EXPECT_TRUE(Logged("BONEDMODELRESOURCE::BuildExplotion - No bones!"));
    // A root and one child a unit above it: enough to pass the bone check, too few for the links.
    copy->m_bones = {{VECTOR3(0, 0, 0), -1, QUATERNION()}, {VECTOR3(0, 1, 0), 0, QUATERNION()}};
    EXPECT_TRUE(copy->Explode(VECTOR3::ZERO, 0.0f, 0));
    EXPECT_TRUE(Logged("BONEDMODELRESOURCE::BuildExplotion - No enough physic links to explode the boned model:hero"));
    // The true answer from Explode does not mean that an explosion is running; IsExploding tells
    // that.
    EXPECT_FALSE(copy->IsExploding());
    m_master->SetExplosionType(BMEXPLOSIONTYPE_DECOMPOSITION);
    // The decomposition type logs the same text as the step before. Without clearing, the next
    // check would pass on the old entry.
    m_log.Clear();
    EXPECT_TRUE(copy->Explode(VECTOR3::ZERO, 0.0f, 0));
    EXPECT_TRUE(Logged("BONEDMODELRESOURCE::BuildExplotion - No enough physic links to explode the boned model:hero"));

    // An inactive copy is the case where Explode answers false, because nothing is tried.
    copy->Activate(false);
    EXPECT_FALSE(copy->Explode(VECTOR3::ZERO, 0.0f, 0));
}

TEST_F(AnimationTest, ABonesExplosionNeedsTheCopyInAnActorsSlot)
{
    g_PHYSICManager->AddMaster("bits");
    m_master->SetPhysicMaster("bits");
    // Taken straight from the master, so no actor holds this copy in a slot.
    auto* loose = dynamic_cast<SKELETONCOPY*>(m_master->GetUnusedCopy());
    ASSERT_NE(loose, nullptr);
    // One bone gets the build past the "No bones!" refusal.
    loose->m_bones = {{VECTOR3(0, 0, 0), -1, QUATERNION()}};
    // Needed because Explode on an inactive copy answers false before it builds anything.
    loose->Activate(true);
    EXPECT_TRUE(loose->Explode(VECTOR3::ZERO, 1.0f, 0));
    EXPECT_TRUE(Logged("BONEDMODELRESOURCE::BuildExplotion - Not attached to a valid actor"));
    // No slot holds this copy, so the test gives it back itself.
    loose->Release();
}

TEST_F(AnimationTest, MaterialsAndShaderNamesHaveNeutralAnswers)
{
    SKELETONCOPY* copy = PlaceModel();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(SCRIPTCALLS::LuaCommand(copy, "ChangeMaterial", {Text("skin"), Text("gold")}).GetBool(true));
    EXPECT_TRUE(copy->SetMaterialEnabled("skin", false));
    // "shader0" is taken as a shader index and fails as one, while "hat" is searched for as a
    // name. Both answer null, so only the log tells the two paths apart.
    EXPECT_EQ(copy->FindObjectInMyContext("shader0"), nullptr);
    EXPECT_TRUE(Logged("FindObjectInMyContext> Invalid shader index"));
    EXPECT_EQ(copy->FindObjectInMyContext("hat"), nullptr);
    EXPECT_TRUE(Logged("Could not find:hat"));
}
