// Particle systems: 10,000 live particles stepped by their master and drawn through the batch renderer on the
// software GX, as point sprites and as billboard quads, with 8 ribbon trails going round the burst, in
// milliseconds a frame and as a share of the 16.7 ms of a 60 Hz frame ("of_frame"), with the GX on one thread
// and on every core; and the particle step alone beside a plain structure-of-arrays loop written here that
// does the same integration (gravity, birth force, air resistance, spin, motion).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "BenchRatios.h"
#include "BenchTextures.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "effects/EffectsCmdTypes.h"
#include "effects/ParticleEmitter.h"
#include "effects/Polytrail.h"
#include "gx/GXHost.h"
#include "host/HostClock.h"
#include "materials/ImageLoader.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "models/Mesh.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scripting/KernelCommands.h"

namespace
{
// Times a burst of particles with ribbon trails in a small engine set up for the purpose.
// PARTICLEBENCH builds the managers, renderer and effects, and its Frame moves the kernel's clock
// by hand and steps the managers in order. Frames warms the scene up and times drawn frames,
// BM_Step times Frame without drawing, and BM_SoA runs SOAPARTICLES with no engine at all. The
// engine is reached through globals that the constructor sets and the destructor tears down, so
// only one PARTICLEBENCH may exist at a time.
constexpr int PARTICLES = 10000;
constexpr int TRAILS = 8;
constexpr float FRAME = 1.0f / 60.0f;

// The particle and ribbon-trail kinds with one textured shader and a renderer whose main pass draws them.
class PARTICLEBENCH
{
public:
    // The order matters: the effects' command types are provided before the command manager's
    // Init, the resource managers exist before masters are added to them, and the "spark" shader
    // is made before Emitter and Trails refer to it by name.
    explicit PARTICLEBENCH(const char* type)
    {
        g_kernel = &m_kernel;
        g_cmdMgr = CMDMGRCreator();
        m_root = KERNELCOMMANDSCreator();
        ProvideEffectsCmdTypes();
        g_cmdMgr->Init();
        g_resources = new RESOURCES();
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(MESHMANAGERCreator, g_MESHManager, "MESH", 0);
        CreateResourceManager(PARTICLEEMITTERMANAGERCreator, g_PARTICLEEMITTERManager, "PARTICLEEMITTER",
                              RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(POLYTRAILMANAGERCreator, g_POLYTRAILManager, "POLYTRAIL",
                              RESOURCEFLAG_ATTACHABLE);
        g_renderer = new RENDERER();
        g_renderer->Init();
        g_renderer->CreateRenderPass("main")->SetRenderFlag(1);
        AddSolidTexturedShader("spark", 0xF0C040, 8, &m_images, &m_textures);
        Emitter(type);
        Trails();
    }

    // Goes from the users to what they use: the trails and the particle copy are released while
    // their managers still exist, and the images are deleted only after the resources and the
    // renderer are gone.
    ~PARTICLEBENCH()
    {
        for (POLYTRAILRESOURCE* trail : m_trails)
            trail->Release();
        m_copy->Release();
        for (TEXTUREMASTER* texture : m_textures)
            texture->ReleaseRef();
        delete g_resources;
        g_resources = nullptr;
        g_renderer->Destroy();
        delete g_renderer;
        g_renderer = nullptr;
        for (IMAGELOADER* image : m_images)
            delete image;
        WithdrawEffectsCmdTypes();
        delete m_root;
        delete g_cmdMgr;
        g_cmdMgr = nullptr;
        g_kernel = nullptr;
    }

    // One frame: the particle kind's step, with the trails (moved on) and their mesh parts when they are
    // drawn, then the frame drawn when asked for.
    void Frame(bool draw)
    {
        // Each call is 1/60 s of simulated time however long it really takes, so the simulated
        // motion does not depend on the speed of the machine.
        m_kernel.m_rawDt = FRAME;
        m_kernel.m_gameDt = FRAME;
        m_kernel.m_realTime += FRAME;
        m_kernel.m_gameTime += FRAME;
        g_PARTICLEEMITTERManager->Step();
        if (!draw)
            return;
        // The trails move before their manager steps, so that the step finds this frame's
        // positions; rendering comes last, after the mesh parts have been stepped.
        MoveTrails();
        g_POLYTRAILManager->Step();
        g_MESHManager->Step();
        g_renderer->ProcessRendering(0.0);
    }

    int Live() const { return m_copy->GetLiveCount(); }
    // The trails' samples in use (each one's are many once it has run for its life).
    int TrailSamples() const
    {
        int samples = 0;
        for (const POLYTRAILRESOURCE* trail : m_trails)
            samples += trail->GetLiveCount();
        return samples;
    }

private:
    // 10,000 particles born at once on a sphere 20 units ahead, living far longer than the run.
    void Emitter(const char* type)
    {
        auto* master = static_cast<PARTICLEEMITTERMASTER*>(g_PARTICLEEMITTERManager->AddMaster("burst"));
        // The values are text, so the two counts of 10000 do not follow PARTICLES: change them
        // together, or the live count check in Frames fails.
        const std::pair<const char*, const char*> attributes[] = {{"Shader", "spark"},
                                                                  {"ParticleType", type},
                                                                  {"MaxParticles", "10000"},
                                                                  {"ParticleCount", "10000"},
                                                                  {"EmittAllAtOnce", "1"},
                                                                  {"RateRange", "0 0"},
                                                                  {"EmitterShape", "Sphere"},
                                                                  {"EmitterSize", "2 5 0"},
                                                                  {"LifeRange", "5000 6000"},
                                                                  {"BirthSpeedRange", "0.1 0.5"},
                                                                  {"BirthAxisConeX", "0 90"},
                                                                  {"BirthAxisConeY", "0 360"},
                                                                  {"BirthSizeRange", "0.05 0.1"},
                                                                  {"Gravity", "0 -0.01 0"},
                                                                  {"AirResistance", "0.001"},
                                                                  {"BirthForce", "0.02 0.05"},
                                                                  {"BirthForceTime", "1000 2000"},
                                                                  {"BirthYawSpeed", "10 90"}};
        for (const auto& attribute : attributes)
            master->SetAttribute(master->LocateAttributePtr(attribute.first, master->GetCmdType()), 0,
                                 attribute.second, 0);
        // The copy is taken after the master has all its attributes. It is kept until the
        // destructor releases it.
        m_copy = static_cast<PARTICLEEMITTERRESOURCE*>(g_PARTICLEEMITTERManager->GetResource("burst"));
        m_copy->SetPos(VECTOR3(0.0f, 0.0f, 20.0f));
        m_copy->Activate(true);
    }

    // 8 trails of a second at 30 samples a second, smoothed by 2 points a segment, 0.2 wide.
    void Trails()
    {
        auto* master = static_cast<POLYTRAILMASTER*>(g_POLYTRAILManager->AddMaster("trail"));
        const std::pair<const char*, const char*> attributes[] = {
            {"Texture", "spark 0"}, {"Width", "0.2"}, {"Life", "1"}, {"Rate", "30"}, {"NumExtraPoints", "2"}};
        for (const auto& attribute : attributes)
            master->SetAttribute(master->LocateAttributePtr(attribute.first, master->GetCmdType()), 0,
                                 attribute.second, 0);
        for (int i = 0; i < TRAILS; ++i)
        {
            auto* trail = static_cast<POLYTRAILRESOURCE*>(g_POLYTRAILManager->GetResource("trail"));
            m_trails.push_back(trail);
            trail->Activate(true);
        }
        // MoveTrails indexes m_trails from 0 to TRAILS - 1, so it can run only once the loop has
        // filled the vector.
        MoveTrails();
    }

    // Each trail round the burst on its own circle, a turn in two seconds.
    void MoveTrails()
    {
        // Half a turn (pi) for each second of game time: at 0.5 s the trails have gone a quarter
        // of the way round.
        const float turn = static_cast<float>(m_kernel.m_gameTime) * 3.14159265f;
        for (int i = 0; i < TRAILS; ++i)
        {
            const float angle = turn + static_cast<float>(i) * (2.0f * 3.14159265f / TRAILS);
            // The radius repeats every 4 trails and the depth every 2, so trails i and i + 4
            // follow the same circle half a turn apart: trails 1 and 5 both have radius 3.5 and
            // depth 21.
            const float radius = 3.0f + 0.5f * static_cast<float>(i % 4);
            m_trails[static_cast<size_t>(i)]->SetPos(VECTOR3(
                radius * std::cos(angle), radius * std::sin(angle), 20.0f + static_cast<float>(i % 2)));
        }
    }

    KERNEL m_kernel;
    KERNELCOMMANDS* m_root = nullptr;
    PARTICLEEMITTERRESOURCE* m_copy = nullptr;
    std::vector<POLYTRAILRESOURCE*> m_trails;
    std::vector<IMAGELOADER*> m_images;
    std::vector<TEXTUREMASTER*> m_textures;
};

// hardware_concurrency may return 0 when the count is unknown; the floor of 2 covers that and
// keeps this case different from the one-thread case.
const int ALL_CORES = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));

// Frames of the burst and the trails with the GX on `threads` threads, after the trails have run for their
// life.
void Frames(benchmark::State& state, const char* type, int threads)
{
    HostClockSetVirtual(true);
    HostGXSetThreadCount(threads);
    PARTICLEBENCH bench(type);
    // 70 frames are about 1.17 s of game time, past the trails' life of 1 s, and they run before
    // the timed loop.
    for (int frame = 0; frame < 70; ++frame)
        bench.Frame(true);
    if (bench.Live() != PARTICLES)
        state.SkipWithError("the burst is not whole");
    // At 30 samples a second over a life of 1 s a trail holds about 30, some 240 in all; the limit
    // of 160 leaves a margin.
    if (bench.TrailSamples() < TRAILS * 20)
        state.SkipWithError("the trails are short");
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        bench.Frame(true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The mean seconds per frame over the length of a 60 Hz frame: a mean of 5 ms gives 0.3.
    state.counters["of_frame"] = seconds / static_cast<double>(state.iterations()) / FRAME;
    // Puts the GX back on one thread for the benchmarks that follow; BM_Step does not set the
    // count itself.
    HostGXSetThreadCount(1);
}

void BM_Sprites(benchmark::State& state)
{
    Frames(state, "PointSprite", 1);
}

void BM_Quads(benchmark::State& state)
{
    Frames(state, "Billboard", 1);
}

void BM_SpritesAllCores(benchmark::State& state)
{
    Frames(state, "PointSprite", ALL_CORES);
}

void BM_QuadsAllCores(benchmark::State& state)
{
    Frames(state, "Billboard", ALL_CORES);
}

// The master's step of the 10,000 particles, nothing drawn.
void BM_Step(benchmark::State& state)
{
    HostClockSetVirtual(true);
    PARTICLEBENCH bench("PointSprite");
    // Keeps the first step after activation out of the timing.
    bench.Frame(false);
    for (auto _ : state)
        bench.Frame(false);
    benchmark::DoNotOptimize(bench.Live());
}

// The same integration over plain arrays: a reference for what the step costs at the least.
struct SOAPARTICLES
{
    // One element per particle in each array. life is the time left, and forceEnd is compared with
    // it, not with an age.
    std::vector<float> px, py, pz, vx, vy, vz, fx, fy, fz, life, mass, forceEnd, yaw, yawSpeed, yRot,
        yRotSpeed, xRot, xRotSpeed;
    // 1 while the particle lives; Step sets it to 0 and nothing sets it back.
    std::vector<unsigned char> alive;

    explicit SOAPARTICLES(int n)
    {
        // Zeroes everything first. yRotSpeed and xRotSpeed get no other value, so Step does their
        // additions without turning anything.
        for (std::vector<float>* array : {&px, &py, &pz, &vx, &vy, &vz, &fx, &fy, &fz, &life, &mass,
                                          &forceEnd, &yaw, &yawSpeed, &yRot, &yRotSpeed, &xRot, &xRotSpeed})
            array->assign(static_cast<size_t>(n), 0.0f);
        alive.assign(static_cast<size_t>(n), 1);
        // The fixed seed gives the same particles on every run.
        unsigned int seed = 46;
        auto next = [&seed]()
        {
            seed = seed * 1103515245u + 12345u;
            // Takes 16 bits above the lowest 8 and scales them to 0 to 1, both ends included. From
            // seed 46 the first draw is 41543 / 65535, about 0.634, which puts px[0] at about
            // 0.536.
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        for (int i = 0; i < n; ++i)
        {
            px[i] = next() * 4.0f - 2.0f;
            py[i] = next() * 4.0f - 2.0f;
            pz[i] = 20.0f + next() * 4.0f - 2.0f;
            vx[i] = next() * 0.2f;
            vy[i] = next() * 0.5f;
            vz[i] = next() * 0.2f;
            fx[i] = 0.0f;
            fy[i] = 0.02f + next() * 0.03f;
            fz[i] = 0.0f;
            life[i] = 5000.0f + next() * 1000.0f;
            mass[i] = 1.0f;
            // The force acts while life is above this mark, so for 1,000 to 2,000 s from birth, as
            // in the emitter's BirthForceTime. A life of 5,500 and a draw of 0.5 give 4,000, hence
            // 1,500 s of force.
            forceEnd[i] = life[i] - 1000.0f - next() * 1000.0f;
            yawSpeed[i] = 10.0f + next() * 80.0f;
        }
    }

    void Step(float dt)
    {
        const float gravity = -0.01f;
        const float air = 0.001f;
        const size_t n = px.size();
        for (size_t i = 0; i < n; ++i)
        {
            if (!alive[i])
                continue;
            // A particle with less than one step left dies without moving, so life never goes
            // below zero; one with exactly dt left still gets its last step.
            if (life[i] < dt)
            {
                alive[i] = 0;
                continue;
            }
            life[i] -= dt;
            float ax = 0.0f, ay = gravity * mass[i], az = 0.0f;
            if (life[i] > forceEnd[i])
            {
                // Forces are scaled by mass here and divided by it below, so gravity and the birth
                // force accelerate all masses alike and only the air resistance depends on mass.
                ax += fx[i] * mass[i];
                ay += fy[i] * mass[i];
                az += fz[i] * mass[i];
            }
            const float speed = std::sqrt(vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i]);
            // Dividing the velocity by the speed leaves only its direction, so the drag has the
            // same size, 0.001, at any speed. The test avoids dividing by zero for a particle at
            // rest.
            if (speed > 0.0f)
            {
                ax -= air * vx[i] / speed;
                ay -= air * vy[i] / speed;
                az -= air * vz[i] / speed;
            }
            yaw[i] += yawSpeed[i] * dt;
            yRot[i] += yRotSpeed[i] * dt;
            xRot[i] += xRotSpeed[i] * dt;
            // Uses the velocity from before this step; the half dv * dt added below completes v *
            // dt + a * dt * dt / 2. From rest, with an acceleration of -0.01 and a dt of 1, the
            // velocity becomes -0.01 and the position moves by -0.005. Updating the velocity first
            // would count the acceleration's share three times over.
            px[i] += vx[i] * dt;
            py[i] += vy[i] * dt;
            pz[i] += vz[i] * dt;
            // A particle of zero mass keeps its velocity, which also avoids a division by zero.
            if (mass[i] != 0.0f)
            {
                const float dvx = ax / mass[i] * dt, dvy = ay / mass[i] * dt, dvz = az / mass[i] * dt;
                vx[i] += dvx;
                vy[i] += dvy;
                vz[i] += dvz;
                px[i] += 0.5f * dvx * dt;
                py[i] += 0.5f * dvy * dt;
                pz[i] += 0.5f * dvz * dt;
            }
        }
    }
};

void BM_SoA(benchmark::State& state)
{
    SOAPARTICLES particles(PARTICLES);
    for (auto _ : state)
    {
        particles.Step(FRAME);
        // Makes the compiler treat the results as used, so the step is not optimised away.
        benchmark::DoNotOptimize(particles.py.data());
    }
}

// The part before the slash is the group that main names; the part after it is the same in both
// groups of a pair.
BENCHMARK(BM_Sprites)->Name("OneCore/Sprites_8trails")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quads)->Name("OneCore/Quads_8trails")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpritesAllCores)->Name("AllCores/Sprites_8trails")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadsAllCores)->Name("AllCores/Quads_8trails")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step)->Name("Step/10000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoA)->Name("SoA/10000")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Each row sets its first group over its second, so a result below 1 in the second row means
    // that the extra threads shorten the frame.
    return RunWithRatios(argc, argv,
                         {{"The particle step over the plain arrays' loop:", "Step", "SoA"},
                          {"A frame on every core over one core:", "AllCores", "OneCore"}});
}
