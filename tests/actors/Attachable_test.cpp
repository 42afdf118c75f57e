// Attachable masters and copies: following the actor, detaching once, change flags, the master's box and the
// render transform at a forced camera distance.
#include <gtest/gtest.h>

#include <cmath>

#include "ActorFixture.h"
#include "render/Renderer.h"
#include "scene/Camera.h"

namespace
{
// Takes a free copy from the master's pool. The cast relies on a prop master handing out prop
// copies only. The copy counts as used until it is released or detached.
PROPCOPY* TakeCopy(PROPMASTER* master)
{
    return static_cast<PROPCOPY*>(master->GetUnusedCopy());
}
} // namespace

TEST_F(ActorTest, ACopyFollowsItsActorWithItsOffset)
{
    PROPMASTER* lamp = AddProp("lamp");
    ACTOR* actor = NewActor("a");
    actor->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    actor->SetScale(VECTOR3(2.0f, 2.0f, 2.0f));
    actor->SetOpacity(0.5f);
    actor->SetZSort(3);
    actor->SetLightMask(6);
    // Overrides the default of -1. With 0 no distance is forced, so the render position checked
    // below is simply the copy's position.
    actor->SetForcedCamDist(0.0f);
    actor->Activate(true);

    PROPCOPY* copy = TakeCopy(lamp);
    copy->SetAttachedPos(VECTOR3(1.0f, 0.0f, 0.0f));
    copy->m_attachedZSort = 2;
    copy->Attach(actor->GetSafeId());
    // Attaching only links the two; it is the step that reads the actor and works out the copy's
    // values.
    copy->Step();
    // The offset is stretched by the actor's scale: x = 1 + 1 * 2 = 3.
    ExpectNear(copy->GetPos(), VECTOR3(3.0f, 2.0f, 3.0f));
    ExpectNear(copy->GetScale(), VECTOR3(2.0f, 2.0f, 2.0f));
    EXPECT_FLOAT_EQ(copy->GetOpacity(), 0.5f);
    // 0.5 * 255 = 127.5, and the byte drops the fraction.
    EXPECT_EQ(copy->GetOpacityByte(), 127);
    // The copy's own z-sort is added to the actor's: 3 + 2 = 5.
    EXPECT_EQ(copy->GetZSort(), 5);
    EXPECT_EQ(copy->GetLightMask(), 6);
    ExpectNear(copy->GetRenderPos(), copy->GetPos());
    EXPECT_EQ(copy->GetCmdParent(), actor);

    // With the identity attached angle and the angle not relative, the copy takes no rotation.
    actor->SetAng(QUATERNION(45.0f, 0.0f, 0.0f));
    copy->SetAttachedPos(VECTOR3::ZERO);
    copy->SetAttachedAngAsRelative(false);
    copy->Step();
    EXPECT_TRUE(copy->GetAng() == QUATERNION());
    ExpectNear(copy->GetPos(), VECTOR3(1.0f, 2.0f, 3.0f));
    copy->Detach();
    EXPECT_FALSE(copy->IsAcquired()) << "detaching gives the copy back";
}

TEST_F(ActorTest, ACopyOfAGoneActorDetachesOnceAndReleaseDoesNotRecurse)
{
    PROPMASTER* lamp = AddProp("lamp");
    ACTOR* actor = NewActor("a");
    actor->Activate(true);
    PROPCOPY* copy = TakeCopy(lamp);
    copy->Attach(actor->GetSafeId());
    // The copy holds the actor's id, not a pointer, so it can notice on its next step that the
    // actor no longer exists.
    g_scene->DeleteActor(actor);
    copy->Step();
    // The second step finds the copy already detached and must not count another detach or give it
    // back to the pool twice.
    copy->Step();
    EXPECT_EQ(copy->m_detaches, 1);
    EXPECT_FALSE(copy->IsAttached());
    EXPECT_EQ(lamp->GetUsedCount(), 0);

    PROPCOPY* other = TakeCopy(lamp);
    ACTOR* holder = NewActor("holder");
    other->Attach(holder->GetSafeId());
    // The counter is read first because the pool may hand out a copy that has been used and
    // detached before.
    int detaches = other->m_detaches;
    // Release detaches and detaching releases, so each could call the other without end. Exactly
    // one more detach shows that the circle is broken.
    other->Release();
    EXPECT_EQ(other->m_detaches, detaches + 1);
    EXPECT_EQ(lamp->GetUsedCount(), 0);

    PROPCOPY* again = TakeCopy(lamp);
    again->Attach(holder->GetSafeId());
    again->Attach(holder->GetSafeId());
    EXPECT_TRUE(Logged("Attach> Attaching a resource that is already attached! Will detach first"));
}

TEST_F(ActorTest, ChangeFlagsRiseOnlyForNewValuesOnceConsumed)
{
    PROPCOPY* copy = TakeCopy(AddProp("lamp"));
    // A new copy reports everything as changed, so whoever reads the flags first takes over all
    // its values.
    EXPECT_EQ(copy->GetChangeFlags(), ATTACHABLECHANGE_ALL);
    copy->ClearChangeFlags(ATTACHABLECHANGE_POS);
    // Neither form of SetPos raises the flag for the position the copy already has. Without this
    // check each step would mark a resting copy as moved.
    copy->SetPos(copy->GetPos());
    copy->SetPos(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(copy->GetChangeFlags() & ATTACHABLECHANGE_POS, 0);
    copy->SetPos(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(copy->GetChangeFlags() & ATTACHABLECHANGE_POS, ATTACHABLECHANGE_POS);
    copy->ClearChangeFlags(ATTACHABLECHANGE_ANG);
    copy->SetAng(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(copy->GetChangeFlags() & ATTACHABLECHANGE_ANG, 0);
    copy->Release();
}

TEST_F(ActorTest, TheMastersBoxCountsItsChangesAndCopiesCarryIt)
{
    PROPMASTER* lamp = AddProp("lamp");
    // Until a bound is set the box itself is a single point at the origin, although the getter for
    // the minimum already reports -0.5.
    for (const VECTOR3& corner : lamp->GetBoundingBox().m_corners)
        ExpectNear(corner, VECTOR3::ZERO);
    ExpectNear(lamp->GetBoundingBoxMin(), VECTOR3(-0.5f, -0.5f, -0.5f));

    ACTOR* actor = NewActor("a");
    actor->Activate(true);
    PROPCOPY* copy = TakeCopy(lamp);
    copy->SetAttachedPos(VECTOR3(10.0f, 0.0f, 0.0f));
    copy->Attach(actor->GetSafeId());
    copy->Step();
    // The first step may ask for a box because the copy is new. The request is cleared here so
    // that the second step shows that an unchanged master box causes none.
    actor->m_detectBoxPending = false;
    copy->Step();
    EXPECT_FALSE(actor->m_detectBoxPending);

    lamp->SetBoundingBoxMin(VECTOR3(-1.0f, -1.0f, -1.0f));
    lamp->SetBoundingBoxMax(VECTOR3(1.0f, 1.0f, 1.0f));
    // Each bound counts as one change. The copy learns of the new box from its master at its next
    // step, not at the moment it is set.
    EXPECT_EQ(lamp->GetBoxChangeCounter(), 2);
    copy->Step();
    EXPECT_TRUE(actor->m_detectBoxPending) << "the actor is asked for a new box";
    BOUNDINGBOX* box = copy->GetBoundingBoxTransformed();
    // The box of 1 on either side is carried to the copy's place at x = 10, giving 9 to 11.
    ExpectNear(box->GetMinCoordsAABB(), VECTOR3(9.0f, -1.0f, -1.0f));
    ExpectNear(box->GetMaxCoordsAABB(), VECTOR3(11.0f, 1.0f, 1.0f));
    copy->Detach();
}

TEST_F(ActorTest, AForcedCameraDistanceDrawsTheCopyAtThatDistanceAndKeepsItAtTheCamera)
{
    CAMERA* camera = new CAMERA();
    RENDERER::m_currentCamera = camera;
    PROPMASTER* lamp = AddProp("lamp");
    ACTOR* actor = NewActor("a");
    actor->SetForcedCamDist(2.0f);
    actor->SetPos(VECTOR3(0.0f, 0.0f, 8.0f));
    actor->Activate(true);
    PROPCOPY* copy = TakeCopy(lamp);
    copy->Attach(actor->GetSafeId());
    copy->Step();
    // The camera is at the origin and the actor 8 units away, so the copy is drawn at 2 along the
    // same line. Its scale shrinks by 2 / 8 = 0.25, which keeps its apparent size unchanged.
    ExpectNear(copy->GetRenderPos(), VECTOR3(0.0f, 0.0f, 2.0f));
    ExpectNear(copy->GetRenderScale(), VECTOR3(0.25f, 0.25f, 0.25f));

    // At the camera itself there is no direction: the last render transform stays.
    actor->SetPos(VECTOR3::ZERO);
    copy->Step();
    ExpectNear(copy->GetPos(), VECTOR3::ZERO);
    ExpectNear(copy->GetRenderPos(), VECTOR3(0.0f, 0.0f, 2.0f));
    ExpectNear(copy->GetRenderScale(), VECTOR3(0.25f, 0.25f, 0.25f));
    // The scale is the forced distance divided by the real one, which is zero here. Keeping the
    // last transform avoids that division, and this line would catch a result that is not a
    // number.
    EXPECT_FALSE(std::isnan(copy->GetRenderScale().x));
    copy->Detach();
    RENDERER::m_currentCamera = nullptr;
    delete camera;
}

TEST_F(ActorTest, ATagOnAnOwnerThatIsNotLoadedIsRefused)
{
    PROPMASTER* lamp = AddProp("lamp");
    PROPCOPY* owner = TakeCopy(lamp);
    PROPCOPY* copy = TakeCopy(lamp);
    // The owner's master decides whether it counts as loaded, so marking the master is enough to
    // have the copy refused.
    lamp->MarkNotQueried();
    copy->AttachToTag(owner, "Hand");
    EXPECT_TRUE(Logged("ERROR! trying to attach to a tag Hand of a resource that is not loaded yet!"));
    // A refused call leaves neither a tag nor an owner behind, so the same call can be repeated
    // once the master is ready.
    EXPECT_FALSE(copy->HasTag());
    EXPECT_FALSE(copy->GetTagOwner().Valid());
    lamp->MarkReady();
    copy->AttachToTag(owner, "Hand");
    EXPECT_TRUE(copy->HasTag());
    EXPECT_STREQ(copy->GetTagName().S(), "Hand");
    // A null owner and name clear the tag.
    copy->AttachToTag(nullptr, nullptr);
    EXPECT_FALSE(copy->HasTag());
    copy->Release();
    owner->Release();
}
