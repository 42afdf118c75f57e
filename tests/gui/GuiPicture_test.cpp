// Pictures: the template's decal, a new copy for every background a script sets, the corners that survive it.
#include "WidgetFixture.h"

#include "models/Decal.h"

// Follows one picture through a series of background changes and watches its decal. Setting a
// background releases the old decal and makes a new one, even for the same texture name, so the
// old decal's id must stop resolving. Corners set by a script belong to the picture and are put on
// each new decal, while corners given as screen positions are first converted to the picture's own
// units.
TEST_F(WidgetTest, APictureMakesANewCopyForEveryBackgroundAndKeepsItsCorners)
{
    GUIPICTUREMASTER* master = static_cast<GUIPICTUREMASTER*>(g_GUIPICTUREManager->AddMaster("photo"));
    TEXTUREDESC texture;
    texture.m_name = "photo";
    master->SetTexture(texture);
    GUIPICTURE* picture =
        dynamic_cast<GUIPICTURE*>(ShowOne("GPCT:photo", VECTOR2(0.1f, 0.0f), VECTOR2(0.4f, 0.2f)));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetType(), 10);
    ASSERT_NE(picture->GetDecal(), nullptr);
    EXPECT_STREQ(picture->GetBackground().m_name.S(), "photo") << "the template's texture";
    const SAFEID first = picture->GetDecal()->GetSafeId();

    EXPECT_TRUE(EvalLua("guiscreen.w.SetBackgroundVertices(CreateV3(1, 1, 0), CreateV3(1, -1, 0), "
                        "CreateV3(-1, 1, 0), CreateV3(-1, -1, 0))")
                    .GetBool(false));
    EXPECT_TRUE(Lua("guiscreen.w.Background = CreateTextureDesc('photo', 0)"));
    ASSERT_NE(picture->GetDecal(), nullptr);
    EXPECT_EQ(g_resources->GetResource(first), nullptr) << "the same name still makes a new copy";
    EXPECT_FLOAT_EQ(picture->GetDecal()->GetVertices()[0].m_position.x, 1.0f) << "the stored corners";

    // The picture's centre (0.6, 0.5) gives the corner (0, 0, 0); 0.2 right of it is half a width.
    picture->SetBackgroundVerticesScreenPos(VECTOR2(0.6f, 0.5f), VECTOR2(0.8f, 0.5f), VECTOR2(0.6f, 0.6f),
                                            VECTOR2(0.6f, 0.5f));
    EXPECT_NEAR(picture->GetDecal()->GetVertices()[0].m_position.x, 0.0f, 1e-5f);
    // Offsets are divided by the picture's size and change sign: x gives -(0.8 - 0.6) / 0.4 =
    // -0.5, and y below gives -(0.6 - 0.5) / 0.2 = -0.5.
    EXPECT_NEAR(picture->GetDecal()->GetVertices()[1].m_position.x, -0.5f, 1e-5f);
    EXPECT_NEAR(picture->GetDecal()->GetVertices()[2].m_position.y, -0.5f, 1e-5f);

    EXPECT_TRUE(Lua("guiscreen.w.Background = CreateTextureDesc('', 0)"));
    EXPECT_EQ(picture->GetDecal(), nullptr);
    // The picture has no decal at this point, so a new background must be able to create one from
    // nothing.
    EXPECT_TRUE(Lua("guiscreen.w.Background = CreateTextureDesc('photo', 1)"));
    EXPECT_NE(picture->GetDecal(), nullptr);
}
