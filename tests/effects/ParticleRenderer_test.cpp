// The particle batch renderer: batches of 168, the renderers shared by type, shader and z and deleted after
// five idle steps, the copies it skips, the draw cap, and pictures of a burst of point sprites and of
// billboard quads drawn on the software GX.
#include "ParticlesFixture.h"

namespace
{
// Makes bursts of still particles, draws them and checks how they are split into batches, which
// renderer each copy uses and which pixels are covered. Every test follows the same path: a master
// is set up, a copy of it is activated, a Frame gives birth to the particles, and Draw fills the
// renderer's last counts and the picture. Live counts belong to the copy and drawn counts to its
// renderer, and the two may differ.
class ParticleRendererTest : public ParticlesTest
{
protected:
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before more is built on a half-made fixture.
    void SetUp() override
    {
        ParticlesTest::SetUp();
        if (HasFatalFailure())
            return;
        SnapshotPass();
    }

    // A still burst of `count` particles on a sphere of radius 1 around the copy, made in one step.
    PARTICLEEMITTERMASTER* Burst(const char* name, int count, const char* type = "PointSprite")
    {
        PARTICLEEMITTERMASTER* master = NewEmitter(name);
        const std::string number = std::to_string(count);
        // Both numbers are needed: ParticleCount asks for the burst and MaxParticles bounds it, so
        // the smaller one would decide how many are born.
        Set(master, "MaxParticles", number.c_str());
        Set(master, "ParticleCount", number.c_str());
        Set(master, "EmittAllAtOnce", "1");
        Set(master, "RateRange", "0 0");
        Set(master, "EmitterShape", "Sphere");
        Set(master, "EmitterSize", "1 1 0");
        // No speed and a long life keep the particles in place and alive over the few steps a test
        // runs.
        Set(master, "BirthSpeedRange", "0 0");
        Set(master, "LifeRange", "10 10");
        Set(master, "BirthSizeRange", "0.05 0.05");
        Set(master, "ParticleType", type);
        return master;
    }

    // Ask again after a copy's z changes, as it then has another renderer. The renderer is not
    // owned by the caller and outlives the copy by a few steps.
    PARTICLERENDERER* RendererOf(PARTICLEEMITTERRESOURCE* copy)
    {
        return copy ? copy->GetRenderer() : nullptr;
    }
};

TEST_F(ParticleRendererTest, BatchesHoldAtMost168Particles)
{
    struct CASE
    {
        int particles;
        int batches;
    };
    // The counts lie on both sides of a full batch: 169 is 168 + 1 and 337 is 168 + 168 + 1.
    const CASE cases[] = {{1, 1}, {168, 1}, {169, 2}, {200, 2}, {336, 2}, {337, 3}};
    for (const CASE& c : cases)
    {
        const std::string name = "batch" + std::to_string(c.particles);
        Burst(name.c_str(), c.particles);
        PARTICLEEMITTERRESOURCE* copy = ActiveCopy(name.c_str());
        Frame(0.1f);
        ASSERT_EQ(copy->GetLiveCount(), c.particles);
        Draw();
        EXPECT_EQ(RendererOf(copy)->GetLastBatchCount(), c.batches) << c.particles;
        EXPECT_EQ(RendererOf(copy)->GetLastDrawnCount(), c.particles) << c.particles;
        copy->Release();
        // The test has released the copy itself, so it must leave the fixture's list as well.
        m_copies.pop_back();
    }
}

TEST_F(ParticleRendererTest, CopiesShareARendererByTypeShaderAndZ)
{
    Burst("shared", 4);
    PARTICLEEMITTERRESOURCE* a = ActiveCopy("shared");
    PARTICLEEMITTERRESOURCE* b = ActiveCopy("shared");
    ASSERT_EQ(RendererOf(a), RendererOf(b));
    EXPECT_EQ(RendererOf(a)->GetReferences(), 2);
    // Each copy reserves its master's MaxParticles, 2 x 4 = 8, before a single particle is born.
    EXPECT_EQ(RendererOf(a)->GetReservedParticles(), 8);
    EXPECT_EQ(g_PARTICLEEMITTERManager->GetRendererCount(), 1);
    Frame(0.1f);
    b->SetZSort(3);
    EXPECT_NE(RendererOf(a), RendererOf(b)) << "another z, another renderer";
    EXPECT_EQ(RendererOf(a)->GetReferences(), 1);
    EXPECT_EQ(g_PARTICLEEMITTERManager->GetRendererCount(), 2);
    EXPECT_EQ(b->GetLiveCount(), 0) << "the rebuild let every particle go";
    EXPECT_EQ(a->GetLiveCount(), 4);
}

TEST_F(ParticleRendererTest, ARendererWithoutCopiesGoesOnTheFifthIdleStep)
{
    Burst("idle", 4);
    PARTICLEEMITTERRESOURCE* copy = ActiveCopy("idle");
    Frame(0.1f);
    // The pointer is taken while the copy still leads to it. It may be read through the fourth
    // idle step; after the fifth the renderer is deleted, so the last check asks the manager
    // instead.
    PARTICLERENDERER* renderer = RendererOf(copy);
    copy->Release();
    m_copies.pop_back();
    EXPECT_EQ(renderer->GetReferences(), 0);
    for (int step = 1; step <= 4; ++step)
    {
        Frame(0.1f);
        ASSERT_EQ(g_PARTICLEEMITTERManager->GetRendererCount(), 1) << "step " << step;
        // Drawing between the steps does not restart the idle count.
        Draw();
        EXPECT_EQ(renderer->GetLastDrawnCount(), 0);
    }
    Frame(0.1f);
    EXPECT_EQ(g_PARTICLEEMITTERManager->GetRendererCount(), 0);
}

TEST_F(ParticleRendererTest, SkippedCopiesAndTheDrawCap)
{
    Burst("faded", 10);
    PARTICLEEMITTERRESOURCE* faded = ActiveCopy("faded");
    Frame(0.1f);
    // The opacity is cleared after the step, so the copy has been stepped and its burst born
    // before it is skipped.
    faded->SetOpacity(0.0f);
    Draw();
    EXPECT_EQ(RendererOf(faded)->GetLastDrawnCount(), 0) << "a copy of opacity 0 draws nothing";
    EXPECT_EQ(Covered(0, 0, 640, 456), 0);
    faded->Release();
    m_copies.pop_back();

    PARTICLEEMITTERMASTER* capped = Burst("capped", 20);
    // ParticleLimit cuts what is drawn, not what lives: all 20 particles stay alive and 5 reach
    // the renderer.
    Set(capped, "ParticleLimit", "5");
    PARTICLEEMITTERRESOURCE* copy = ActiveCopy("capped");
    Frame(0.1f);
    ASSERT_EQ(copy->GetLiveCount(), 20);
    Draw();
    EXPECT_EQ(RendererOf(copy)->GetLastDrawnCount(), 5);
}

TEST_F(ParticleRendererTest, ABurstOfPointSpritesIsDrawnAroundTheEmitter)
{
    Burst("picture", 200);
    // The seed is set before the copy is made, so the random places on the sphere, and with them
    // the picture, are the same in every run.
    std::srand(46);
    PARTICLEEMITTERRESOURCE* copy = ActiveCopy("picture", VECTOR3(0.0f, 0.0f, 5.0f));
    Frame(0.1f);
    Draw();
    KeepPicture("particle_burst");
    // Points on a sphere of radius 1 at 5 units (the nearest at 4): within 130 pixels of the centre.
    const int inside = Covered(320 - 130, 228 - 130, 320 + 130, 228 + 130);
    EXPECT_GT(inside, 2000) << "the burst covers the middle";
    // The whole picture has as many covered pixels as the square inside it, so none lies outside.
    EXPECT_EQ(Covered(0, 0, 640, 456), inside) << "and nothing outside it";
    // This has to be a copy of the pixels, since the next Draw writes into the same buffer. No
    // Frame runs in between, so a difference would come from state left by the first draw.
    const std::vector<uint32_t> first = m_renderer->m_pixels;
    Draw();
    EXPECT_EQ(m_renderer->m_pixels, first) << "the same frame again";
    (void)copy;
}

TEST_F(ParticleRendererTest, BillboardQuadsAreDrawn)
{
    PARTICLEEMITTERMASTER* master = Burst("quads", 6, "Billboard");
    // Replaces the sphere and the small size from Burst, which must happen before the copy is made
    // and its particles are born.
    Set(master, "EmitterShape", "XZRing");
    Set(master, "BirthSizeRange", "0.5 0.5");
    std::srand(7);
    PARTICLEEMITTERRESOURCE* copy = ActiveCopy("quads", VECTOR3(0.0f, 0.0f, 5.0f));
    Frame(0.1f);
    Draw();
    KeepPicture("particle_quads");
    EXPECT_EQ(RendererOf(copy)->GetLastBatchCount(), 1);
    EXPECT_GT(Covered(0, 0, 640, 456), 1000) << "the quads reach the picture";
}
} // namespace
