// Effects attached to an actor or to a tag of a slot's model, free effects placed at the actor or a tag,
// actors spawned at a tag, and the sound effect of the actor's sound copies.
#include "ActorModelDoubles.h"
#include "scene/Camera.h"

namespace
{
// The newest copy the effect master handed out.
ATTACHABLERESOURCE* NewestEffect(RESOURCEMASTER* master)
{
    // GetFirstUsedCopy gives the head of the master's used list, so a test has to read it right
    // after the command whose effect it wants. The cast gives null when nothing is in use or the
    // copy is of another kind.
    return dynamic_cast<ATTACHABLERESOURCE*>(master->GetFirstUsedCopy());
}
} // namespace

// Effects made here are placed once and stay free. CreateFx puts its effect five z-sort steps
// above the actor, while CreateTagFx starts from the actor's own z-sort and adds an optional
// offset.
TEST_F(ActorModelTest, FreeEffectsSitAtTheActorOrATagWithTheirZSorts)
{
    m_hero->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    // The quarter turn makes the actor's rotation differ from the identity, so the checks below
    // can tell an effect that takes it over from one that doesn't.
    m_hero->SetAng(QUATERNION(90.0f, 0.0f, 0.0f));
    m_hero->SetZSort(10);
    Fill(0, "BONE:one");
    Fill(1, "STAT:one");
    // The expected tag position is one unit above the copy along the world's y axis. The actor's
    // turn does not swing that offset round.
    const VECTOR3 hand = CopyIn<TESTBONEDCOPY>(0)->GetPos() + VECTOR3(0.0f, 1.0f, 0.0f);

    EXPECT_TRUE(Command("CreateFx", {Text("spark")}).GetBool(false));
    ATTACHABLERESOURCE* effect = NewestEffect(m_spark);
    ASSERT_NE(dynamic_cast<FXRESOURCE*>(effect), nullptr);
    // No z-sort was passed, so this is the actor's 10 plus 5.
    EXPECT_EQ(effect->GetZSort(), 15);
    ExpectNear(effect->GetPos(), VECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(effect->GetAng() == QUATERNION());
    EXPECT_FALSE(effect->IsAttached());
    // The optional flag makes the effect take the actor's rotation. Without it, as just checked,
    // the effect keeps the identity.
    EXPECT_TRUE(Command("CreateFx", {Text("spark"), Flag(true)}).GetBool(false));
    EXPECT_TRUE(NewestEffect(m_spark)->GetAng() == m_hero->GetAng());
    // An effect that does not exist is still an answer of true.
    EXPECT_TRUE(Command("CreateFx", {Text("smoke")}).GetBool(false));
    // Two sparks came from the two commands above. The unknown smoke added no copy to this master.
    EXPECT_EQ(m_spark->GetUsedCount(), 2);

    struct CASE
    {
        // An initializer_list only refers to its elements. They live as long as the array below
        // because it is brace-initialised in place; copying a CASE into something that outlives
        // the array would leave the list dangling.
        std::initializer_list<SRESULT> arguments;
        int zSort;
        VECTOR3 position;
    };
    // The fourth argument is added to the actor's z-sort of 10: left out it gives 10, with 2 it
    // gives 12 and with -3 it gives 7. The vector is added to the tag's position along the world's
    // axes, although the actor is turned.
    const CASE cases[] = {
        {{Text("spark"), Text("Hand"), Number(0)}, 10, hand},
        {{Text("spark"), Text("Hand"), Number(0), Number(2)}, 12, hand},
        {{Text("spark"), Text("Hand"), Number(0), Number(-3), Vector(VECTOR3(0.0f, 0.0f, 4.0f))},
         7,
         hand + VECTOR3(0.0f, 0.0f, 4.0f)},
    };
    for (const CASE& c : cases)
    {
        EXPECT_TRUE(Command("CreateTagFx", c.arguments).GetBool(false));
        effect = NewestEffect(m_spark);
        EXPECT_EQ(effect->GetZSort(), c.zSort);
        ExpectNear(effect->GetPos(), c.position);
        EXPECT_TRUE(effect->GetAng() == QUATERNION());
        EXPECT_FALSE(effect->IsAttached());
    }
    // The two earlier sparks plus one for each of the three cases.
    EXPECT_EQ(m_spark->GetUsedCount(), 5);

    // Refusals: a slot without tags, a missing tag, a slot outside the 24.
    Fill(2, "SOUN:one");
    // The value handed to GetBool is the opposite of the expected answer, so a result that holds
    // no bool can't pass as a refusal.
    EXPECT_FALSE(Command("CreateTagFx", {Text("spark"), Text("Hand"), Number(2)}).GetBool(true));
    EXPECT_TRUE(Logged("CreateTagFx> Actor:hero Resource[2]:SOUN:one does not support tags"));
    EXPECT_FALSE(Command("CreateTagFx", {Text("spark"), Text("Hand"), Number(1)}).GetBool(true));
    EXPECT_TRUE(Logged("CreateTagFx> Actor:hero Resource[1]:STAT:one does not support tags"));
    EXPECT_FALSE(Command("CreateTagFx", {Text("spark"), Text("Foot"), Number(0)}).GetBool(true));
    EXPECT_TRUE(Logged("CreateTagFx> Actor:hero Tag:Foot not found"));
    // Slots run from 0 to 23, so 24 is the first index outside. CreateTagFx refuses it, whereas
    // AttachFx clamps such an index.
    EXPECT_FALSE(Command("CreateTagFx", {Text("spark"), Text("Hand"), Number(24)}).GetBool(true));
    EXPECT_TRUE(Logged("CreateTagFx> Actor:hero Invalid resource ID:24"));
    // The count is still 5, so none of the refusals left a spark in use.
    EXPECT_EQ(m_spark->GetUsedCount(), 5);
}

// An attached effect stores its position, rotation, scale, z-sort and opacity relative to what it
// hangs on. The last argument picks the target: empty text means the actor itself, and "slot,tag"
// means a tag of that slot's model.
TEST_F(ActorModelTest, AttachFxHangsAnActiveEffectOnTheActorOrOnATagOfAClampedSlot)
{
    m_hero->SetZSort(4);
    Fill(0, "BONE:one");
    Fill(1, "BONE:one");
    // Both ends of the slot range are filled, so a clamped index lands on a model that has the
    // tag.
    Fill(23, "BONE:one");
    const VECTOR3 offset(0.0f, 0.5f, 0.0f);
    const QUATERNION turn(0.0f, 45.0f, 0.0f);

    EXPECT_TRUE(Command("AttachFx", {Text("spark"), Vector(offset), Angle(turn), Text("")}).GetBool(false));
    ATTACHABLERESOURCE* effect = NewestEffect(m_spark);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_actorId, m_hero->GetSafeId());
    EXPECT_TRUE(effect->IsActive());
    EXPECT_FALSE(effect->HasTag());
    // The actor's z-sort of 4 plus 5, the same step that CreateFx adds.
    EXPECT_EQ(effect->m_attachedZSort, 9);
    EXPECT_FLOAT_EQ(effect->m_attachedOpacity, 1.0f);
    ExpectNear(effect->GetAttachedPos(), offset);
    ExpectNear(effect->GetAttachedScale(), VECTOR3(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(effect->GetAttachedAng() == turn);

    struct CASE
    {
        const char* bones;
        int slot;
    };
    // Slot 1 is taken as it is, 30 is clamped to the last slot, 23, and -4 to slot 0.
    for (const CASE& c : {CASE{"1,Hand", 1}, CASE{"30,Hand", 23}, CASE{"-4,Hand", 0}})
    {
        EXPECT_TRUE(
            Command("AttachFx", {Text("spark"), Vector(offset), Angle(turn), Text(c.bones)}).GetBool(false));
        effect = NewestEffect(m_spark);
        EXPECT_TRUE(effect->IsActive()) << c.bones;
        EXPECT_EQ(effect->GetTagOwner(), m_hero->m_slotCopies[c.slot]) << c.bones;
        EXPECT_STREQ(effect->GetTagName().S(), "Hand");
    }
}

// There are two stages of failure. Unreadable arguments and an unknown effect leave nothing in
// use, while a bad bone is found only after the effect has been created and tied to the actor.
TEST_F(ActorModelTest, AttachFxAnswersFalseWhenNoEffectCouldBeAttached)
{
    Fill(0, "BONE:one");
    const VECTOR3 offset(0.0f, 0.0f, 0.0f);
    const QUATERNION none;

    // Arguments that do not read as a vector or a rotation create nothing.
    EXPECT_FALSE(Command("AttachFx", {Text("spark"), Number(1), Angle(none), Text("")}).GetBool(true));
    // Here the position is fine but a vector stands where the rotation belongs. The count of 2
    // below covers this call and the one before it.
    EXPECT_FALSE(
        Command("AttachFx", {Text("spark"), Vector(offset), Vector(offset), Text("")}).GetBool(true));
    EXPECT_EQ(m_log.CountHolding("AttachFx> Invalid parameters for actor:hero"), 2);
    // An unknown effect is a failure here, although CreateFx answers true for the same name.
    EXPECT_FALSE(Command("AttachFx", {Text("smoke"), Vector(offset), Angle(none), Text("")}).GetBool(true));
    EXPECT_EQ(m_spark->GetUsedCount(), 0);

    // A bone of an empty slot, or a bone without a name: the effect stays attached but is not played.
    EXPECT_FALSE(
        Command("AttachFx", {Text("spark"), Vector(offset), Angle(none), Text("5,Hand")}).GetBool(true));
    EXPECT_TRUE(Logged(
        "CreateFXAttached> tried to attach to a bone of a not defined resource (index 5 actor:hero)!"));
    EXPECT_FALSE(Command("AttachFx", {Text("spark"), Vector(offset), Angle(none), Text("0,")}).GetBool(true));
    EXPECT_TRUE(
        Logged("CreateFXAttached> tried to attach to a bone but not specified a name for actor:hero!"));
    // Both bone failures left their copy in use, so the loop has two effects to look at: owned by
    // the actor, but inactive and without a tag.
    ASSERT_EQ(m_spark->GetUsedCount(), 2);
    for (RESOURCE* copy = m_spark->GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
    {
        ATTACHABLERESOURCE* effect = dynamic_cast<ATTACHABLERESOURCE*>(copy);
        EXPECT_EQ(effect->m_actorId, m_hero->GetSafeId());
        EXPECT_FALSE(effect->IsActive());
        EXPECT_FALSE(effect->HasTag());
    }
}

TEST_F(ActorModelTest, SpawnTagCopiesAnActorToTheTagUnderACountedOrGivenName)
{
    m_hero->SetZSort(3);
    Fill(0, "BONE:one");
    const VECTOR3 hand = CopyIn<TESTBONEDCOPY>(0)->GetPos() + VECTOR3(0.0f, 1.0f, 0.0f);
    ACTOR* bird = NewActor("bird");
    bird->SetIsTemplate(true);
    bird->SetOpacity(0.5f);

    // The counter is static and keeps its value from test to test, so the expected names are built
    // from its current value and not from a fixed number.
    const int first = ACTOR::s_spawnTagCounter;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Command("SpawnTag", {Text("bird"), Text("Hand"), Number(0), Number(2)}).GetBool(false));
    for (int n : {first, first + 1})
    {
        ACTOR* spawned = g_scene->ActorGet(("bird_spwtag_" + std::to_string(n)).c_str());
        ASSERT_NE(spawned, nullptr) << n;
        ExpectNear(spawned->GetPos(), hand);
        // The spawning actor's z-sort of 3 plus the offset of 2.
        EXPECT_EQ(spawned->GetZSort(), 5);
        EXPECT_TRUE(spawned->IsActive());
        // The copy drops the template flag of its source but keeps other settings, such as the
        // opacity checked next.
        EXPECT_FALSE(spawned->GetIsTemplate());
        EXPECT_FLOAT_EQ(spawned->GetOpacity(), 0.5f);
    }
    // Another actor goes on with the same counter.
    ACTOR* other = NewActor("other");
    Fill(0, "BONE:one", other);
    other->Activate(true);
    EXPECT_TRUE(
        Command("SpawnTag", {Text("bird"), Text("Hand"), Number(0), Number(0)}, other).GetBool(false));
    EXPECT_NE(g_scene->ActorGet(("bird_spwtag_" + std::to_string(first + 2)).c_str()), nullptr);

    const VECTOR3 up(0.0f, 2.0f, 0.0f);
    EXPECT_TRUE(
        Command("SpawnTag", {Text("bird"), Text("Hand"), Number(0), Number(-1), Vector(up), Text("robin")})
            .GetBool(false));
    ACTOR* robin = g_scene->ActorGet("robin");
    ASSERT_NE(robin, nullptr);
    ExpectNear(robin->GetPos(), hand + up);
    EXPECT_EQ(robin->GetZSort(), 2);
    // Three spawns took counted names. The one named robin did not use up a number.
    EXPECT_EQ(ACTOR::s_spawnTagCounter, first + 3);
}

// The failures come in the order of the steps: the slot and its tag, the source actor, then the
// duplication. Bird is not marked as a template here, yet the last two attempts still get as far
// as copying it.
TEST_F(ActorModelTest, SpawnTagAnswersFalseWhenThereIsNothingToSpawnOrTheSpawnFails)
{
    Fill(0, "BONE:one");
    Fill(1, "PROP:lamp");
    NewActor("bird");
    EXPECT_FALSE(Command("SpawnTag", {Text("bird"), Text("Hand"), Number(1), Number(0)}).GetBool(true));
    EXPECT_TRUE(Logged("SpawnTag> Actor:hero Resource[1]:PROP:lamp does not support tags"));
    EXPECT_FALSE(Command("SpawnTag", {Text("bird"), Text("Foot"), Number(0), Number(0)}).GetBool(true));
    EXPECT_TRUE(Logged("SpawnTag> SpawnTag> Tag not found for actor:hero"));
    EXPECT_FALSE(Command("SpawnTag", {Text("crow"), Text("Hand"), Number(0), Number(0)}).GetBool(true));
    EXPECT_TRUE(Logged("SpawnTag> Actor:hero Source actor template: crow not found"));

    // The scene can make no actor of the kind: the copy fails.
    SCENE::RegisterActorType("ACTOR", CMDTYPE_ACTORId, nullptr);
    // The answer is kept in a variable so that the creator can be put back before anything is
    // checked.
    const bool spawned = Command("SpawnTag", {Text("bird"), Text("Hand"), Number(0), Number(0),
                                              Vector(VECTOR3()), Text("robin")})
                             .GetBool(true);
    // The fixture registers this type through a function-local static, so only once per run.
    // Without this line later tests would go on with the null creator.
    SCENE::RegisterActorType("ACTOR", CMDTYPE_ACTORId, []() -> ACTOR* { return new ACTOR(); });
    EXPECT_FALSE(spawned);
    EXPECT_TRUE(Logged("ERROR DUPLICATING ACTOR bird"));
    EXPECT_EQ(g_scene->ActorGet("robin"), nullptr);

    // The scene makes an actor of another kind: the copy is deleted again.
    SCENE::RegisterActorType("CAMERA", CMDTYPE_CAMERAId, []() -> ACTOR* { return new CAMERA(); });
    // The creator registered for ACTOR now returns a CAMERA, so the new object's kind does not
    // match that of bird.
    SCENE::RegisterActorType("ACTOR", CMDTYPE_ACTORId, []() -> ACTOR* { return new CAMERA(); });
    const bool mismatched = Command("SpawnTag", {Text("bird"), Text("Hand"), Number(0), Number(0),
                                                 Vector(VECTOR3()), Text("robin")})
                                .GetBool(true);
    SCENE::RegisterActorType("ACTOR", CMDTYPE_ACTORId, []() -> ACTOR* { return new ACTOR(); });
    EXPECT_FALSE(mismatched);
    EXPECT_TRUE(Logged("spawn object not of the same kind!"));
    // The name can't be found afterwards, so the rejected copy was not left behind under it.
    EXPECT_EQ(g_scene->ActorGet("robin"), nullptr);
}

TEST_F(ActorModelTest, SoundEffectsGoOnEverySoundCopyAndComeOffAgain)
{
    // With no sound in any slot the command has nothing to change and still answers true.
    EXPECT_TRUE(Command("AddSoundFx", {Text("echo")}).GetBool(false));
    Fill(0, "SOUN:one");
    Fill(1, "PROP:lamp");
    Fill(4, "SOUN:one");
    // Given again now that slots 0 and 4 hold sounds. The prop in slot 1 between them is passed
    // over without turning the answer to false.
    EXPECT_TRUE(Command("AddSoundFx", {Text("echo")}).GetBool(false));
    EXPECT_STREQ(CopyIn<SOUNDRESOURCE>(0)->GetSoundFx().S(), "echo");
    EXPECT_STREQ(CopyIn<SOUNDRESOURCE>(4)->GetSoundFx().S(), "echo");
    EXPECT_TRUE(Command("RemoveSoundFx", {}).GetBool(false));
    EXPECT_STREQ(CopyIn<SOUNDRESOURCE>(0)->GetSoundFx().S(), "");
    EXPECT_STREQ(CopyIn<SOUNDRESOURCE>(4)->GetSoundFx().S(), "");
}
