// Render objects in the render-Z registry: buckets, clamping, order within a bucket, render Z changes, and
// the frame's draw list built from the buckets.
#include <memory>

#include "RendererFixture.h"

namespace
{
// Reads the renderer's Z buckets directly. Tests make PROBEOBJECTs, show, hide or move them, and
// compare the chain of names in a bucket with the expected order; some also run a frame and check
// the draw list made from the buckets.
class RenderObjectTest : public RendererFixture
{
protected:
    // The names along a bucket's chain from its head.
    static std::vector<std::string> Chain(int z)
    {
        // The cast in the loop is unchecked, so the bucket read here may hold nothing but
        // PROBEOBJECTs.
        std::vector<std::string> names;
        for (RENDEROBJECT* object = g_renderer->GetBucket(z).GetFirst(); object;
             object = QUEUE<RENDEROBJECT>::GetNext(object))
            names.push_back(static_cast<PROBEOBJECT*>(object)->m_name);
        return names;
    }
};
} // namespace

TEST_F(RenderObjectTest, AFreshObjectHasTheDefaultMasksAndIsNotRegistered)
{
    // The constructor only stores the Z; the object enters a bucket when it is made visible.
    PROBEOBJECT object("a", 0);
    EXPECT_EQ(object.m_flags, 0u);
    EXPECT_EQ(object.m_passFlags, 1);
    EXPECT_EQ(object.m_noPassFlags, 0);
    EXPECT_EQ(object.m_lightMask, 1u);
    EXPECT_FALSE(object.IsVisible());
}

TEST_F(RenderObjectTest, VisibleObjectsSitInTheBucketOfTheirClampedRenderZ)
{
    struct CASE
    {
        int m_z;
        int m_stored;
    };
    // The range is not symmetric: it runs from -255 to 256. So 300 is stored as 256 and -1000 as
    // -255, while both limits stay as they are.
    const CASE cases[] = {{300, 256}, {-1000, -255}, {10, 10}, {256, 256}, {-255, -255}};
    for (const CASE& c : cases)
    {
        PROBEOBJECT object("o", c.m_z);
        object.SetVisible(true);
        EXPECT_TRUE(object.IsVisible());
        EXPECT_EQ(object.GetRenderZ(), c.m_stored) << c.m_z;
        EXPECT_EQ(Chain(c.m_stored), std::vector<std::string>{"o"}) << c.m_z;
        EXPECT_EQ(g_renderer->GetBucket(c.m_stored).GetCount(), 1);
        // Hiding has to undo both records of the bucket, its count and its chain.
        object.SetVisible(false);
        EXPECT_EQ(g_renderer->GetBucket(c.m_stored).GetCount(), 0);
        EXPECT_TRUE(Chain(c.m_stored).empty());
    }
}

TEST_F(RenderObjectTest, TheLatestRegisteredComesFirstAndHidingRelinksTheChain)
{
    PROBEOBJECT a("a", 5), b("b", 5), c("c", 5);
    a.SetVisible(true);
    b.SetVisible(true);
    c.SetVisible(true);
    // Each new object is linked in at the head, so the chain reads in reverse order of
    // registration.
    EXPECT_EQ(Chain(5), (std::vector<std::string>{"c", "b", "a"}));
    c.SetVisible(true); // already visible: nothing
    EXPECT_EQ(Chain(5), (std::vector<std::string>{"c", "b", "a"}));
    c.SetVisible(false); // the head: the next becomes the head
    EXPECT_EQ(Chain(5), (std::vector<std::string>{"b", "a"}));
    a.SetVisible(false); // the tail
    EXPECT_EQ(Chain(5), std::vector<std::string>{"b"});
    b.SetVisible(false);
    EXPECT_TRUE(Chain(5).empty());
    EXPECT_EQ(g_renderer->GetBucket(5).GetCount(), 0);
}

TEST_F(RenderObjectTest, UpdateRenderZMovesVisibleObjectsAndStoresHiddenOnesUnclamped)
{
    PROBEOBJECT hidden("h", 0);
    // A hidden object is in no bucket, so 400 may stand as it is; it is cut to 256 only when the
    // object is registered.
    hidden.UpdateRenderZ(400);
    EXPECT_EQ(hidden.GetRenderZ(), 400);
    hidden.SetVisible(true);
    EXPECT_EQ(hidden.GetRenderZ(), 256);

    PROBEOBJECT a("a", 7), b("b", 7);
    a.SetVisible(true);
    b.SetVisible(true);
    a.UpdateRenderZ(7); // unchanged: keeps its place behind b
    EXPECT_EQ(Chain(7), (std::vector<std::string>{"b", "a"}));
    // A visible object has to leave the chain of its old Z and join that of the new one, or a
    // later release would look for it in the wrong bucket.
    a.UpdateRenderZ(-3);
    EXPECT_EQ(Chain(7), std::vector<std::string>{"b"});
    EXPECT_EQ(Chain(-3), std::vector<std::string>{"a"});
    a.UpdateRenderZ(-999);
    EXPECT_EQ(a.GetRenderZ(), -255);
    EXPECT_EQ(Chain(-255), std::vector<std::string>{"a"});
    EXPECT_TRUE(a.IsVisible());
}

TEST_F(RenderObjectTest, ReleaseWithAZOutsideTheRangeSearchesEveryBucket)
{
    PROBEOBJECT a("a", 42);
    a.SetVisible(true);
    // Calls the renderer directly with a Z that names no bucket. The object is in 42, so only a
    // search through the buckets can find it.
    g_renderer->Release(&a, 9999);
    EXPECT_TRUE(Logged("Error - RENDERER::Release> Invalid z sorting:9999, forced to look all tables"));
    EXPECT_TRUE(Chain(42).empty());
    EXPECT_EQ(g_renderer->GetBucket(42).GetCount(), 0);
    // The renderer has unlinked the object, but the object's own bit still says registered; it is
    // cleared by hand so that the object does not count as registered when it goes out of scope.
    a.m_flags &= ~RENDEROBJECT::FLAG_REGISTERED; // released behind its back
}

TEST_F(RenderObjectTest, TheBoxSettersCopyOrTransformTheBoxAndRaiseTheBoxBit)
{
    PROBEOBJECT object("o", 0);
    BOUNDINGBOX box;
    box.Set(VECTOR3(-1.0f, -2.0f, -3.0f), VECTOR3(1.0f, 2.0f, 3.0f));
    object.SetRenderBoundingBox(&box);
    EXPECT_NE(object.m_flags & RENDEROBJECT::FLAG_HASBOX, 0u);
    EXPECT_EQ(object.m_renderBoundingBox.m_corners[5].z, 3.0f);

    PROBEOBJECT moved("m", 0);
    MATRIX4 shift;
    shift.SetIdentity();
    shift.ModifyTranslation(10.0f, 0.0f, 0.0f);
    moved.SetRenderBoundingBoxAndTransform(&box, &shift);
    // The matrix is applied to all eight corners, here a shift of 10 along x.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(moved.m_renderBoundingBox.m_corners[i].x, box.m_corners[i].x + 10.0f) << i;
    // A transformed box no longer counts as axis aligned, even after a mere shift, and its cached
    // values are marked as out of date.
    EXPECT_EQ(moved.m_renderBoundingBox.m_axisAligned, 0);
    EXPECT_EQ(moved.m_renderBoundingBox.m_cacheValid, 0);
    EXPECT_NE(moved.m_flags & RENDEROBJECT::FLAG_HASBOX, 0u);
}

TEST_F(RenderObjectTest, TheDrawListRunsFromTheLowestZUpAndTheLatestFirstWithinAZ)
{
    std::vector<std::string> drawn;
    PROBEOBJECT top("top", 256, &drawn), low("low", -255, &drawn), mid1("mid1", 0, &drawn),
        mid2("mid2", 0, &drawn);
    top.SetVisible(true);
    mid1.SetVisible(true);
    low.SetVisible(true);
    mid2.SetVisible(true);
    g_renderer->ResetRenderPasses();
    RENDERPASS* pass = g_renderer->CreateRenderPass("all");
    pass->SetRenderFlag(1);
    // The default maximum of 255 would leave "top" at 256 out of the pass.
    pass->SetZsortMax(256);
    g_renderer->ProcessRendering(0.0);
    ASSERT_EQ(g_renderer->GetDrawListCount(), 4);
    EXPECT_EQ(drawn, (std::vector<std::string>{"low", "mid2", "mid1", "top"}));
}

TEST_F(RenderObjectTest, ADrawListPastItsSizeKeepsTheFirstEntriesAndSaysSo)
{
    std::vector<std::unique_ptr<PROBEOBJECT>> objects;
    for (int i = 0; i < RENDERER::DRAWLIST_SIZE + 2; ++i)
    {
        // Alternates between Z 1 and 2, so each bucket gets DRAWLIST_SIZE / 2 + 1 objects. With a
        // size of 8, that would be 5 and 5: the list takes all 5 of Z 1 and 3 of Z 2, and 2 are
        // left out.
        objects.push_back(std::make_unique<PROBEOBJECT>("o", i % 2 == 0 ? 1 : 2));
        objects.back()->SetVisible(true);
    }
    g_renderer->ProcessRendering(0.0);
    EXPECT_EQ(g_renderer->GetDrawListCount(), RENDERER::DRAWLIST_SIZE);
    EXPECT_TRUE(Logged("draw list full"));
    // The lower bucket comes first, whole.
    for (int i = 0; i < RENDERER::DRAWLIST_SIZE / 2 + 1; ++i)
        EXPECT_EQ(g_renderer->GetDrawListEntry(i)->GetRenderZ(), 1) << i;
}

TEST_F(RenderObjectTest, ObjectsStillRegisteredGoWithTheRenderer)
{
    // The renderer owns what is left in its buckets.
    auto* object = new PROBEOBJECT("left", 3);
    // Being registered is what hands the object to the renderer; nothing in the test deletes it.
    object->SetVisible(true);
    EXPECT_EQ(g_renderer->GetBucket(3).GetCount(), 1);
    // TearDown deletes the renderer; the sanitizer build sees a double delete or a leak here.
}
