// The particle batch renderer: registration of the copies, idle deletion, and the four techniques that fill
// the manager's static buffers in batches of 168 and hand them to the shader.
#include "effects/ParticleRenderer.h"

#include <cmath>

#include "foundation/Log.h"
#include "materials/Shader.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scene/Camera.h"

// Draws the live particles of the registered copies by writing them as quad vertices or point
// sprites into static buffers that belong to the manager. Copies join and leave a doubly linked
// list whose nodes the renderer owns. Render picks a technique, which walks that list, fills a
// buffer and calls DrawBatch when 168 particles are ready, then once more for the remainder.
// DrawBatch stores the batch size and runs the shader, and RenderPass submits that many particles
// from the same buffer, so neither size nor buffer may change in between.
const RVNonLighted3D g_particeQuad[4] = {
    {VECTOR3(-0.5f, 0.0f, -0.5f), RVColor{255, 255, 255, 255}, 1.0f, 1.0f},
    {VECTOR3(0.5f, 0.0f, -0.5f), RVColor{255, 255, 255, 255}, 0.0f, 1.0f},
    {VECTOR3(-0.5f, 0.0f, 0.5f), RVColor{255, 255, 255, 255}, 1.0f, 0.0f},
    {VECTOR3(0.5f, 0.0f, 0.5f), RVColor{255, 255, 255, 255}, 0.0f, 0.0f}};

namespace
{
constexpr float DEGREES_TO_RADIANS = 0.0174533f;

// Reverses the byte order of PARTICLE3STATE::Pack: the first component sits in the top byte and
// the alpha in the lowest, so 0xFF800040 gives 255, 128, 0, 64.
RVColor Unpack(uint32_t packed)
{
    return RVColor{static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                   static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)};
}

float Length(const VECTOR3& v)
{
    return std::sqrt(v.Dot(v));
}

// Rotation by degrees about a world axis given normalised (MATRIX4::SetRotation of the axis): the renderer
// turns every particle about the same few axes, normalised once.
MATRIX4 Rotation(float degrees, const VECTOR3& normal)
{
    MATRIX4 m;
    m.SetRotationAboutNormal(degrees, normal);
    return m;
}

// Turns `m` by degrees about a world axis given normalised; a turn of 0 (the identity) leaves it as it is
// (and copies nothing).
void Turn(MATRIX4& m, float degrees, const VECTOR3& normal)
{
    // The turn is multiplied on the right and the vertices are row vectors (local * m), so it acts
    // after whatever m already holds, about a fixed world axis and not about the quad's own turned
    // axis.
    if (degrees != 0.0f)
        m = m * Rotation(degrees, normal);
}
} // namespace

PARTICLERENDERER::~PARTICLERENDERER()
{
    SetVisible(false);
    if (g_PARTICLEEMITTERManager)
        g_PARTICLEEMITTERManager->ForgetRenderer(this);
    // The next pointer is read before the node is deleted. An owner still registered is told to
    // forget the renderer, since its reference dies here.
    while (m_first)
    {
        PARTICLEREF* next = m_first->m_next;
        if (m_first->m_owner)
            m_first->m_owner->ForgetRenderer();
        delete m_first;
        m_first = next;
    }
}

void PARTICLERENDERER::Init(PARTICLETYPE type, const SAFEID& shader, int z)
{
    m_particleType = type;
    m_shader = shader;
    m_renderZ = z;
    UpdateRenderZ(z);
    SetVisible(true);
}

// Appends a node at the tail, so copies are drawn in the order they registered. The renderer keeps
// ownership of the node; the returned pointer is the handle that FreeParticles takes back.
PARTICLEREF* PARTICLERENDERER::ReserveParticles(int count, PARTICLEEMITTERRESOURCE* owner)
{
    PARTICLEREF* reference = new PARTICLEREF{count, nullptr, nullptr, owner};
    m_reservedParticles += count;
    ++m_references;
    reference->m_previous = m_last;
    if (m_last)
        m_last->m_next = reference;
    else
        m_first = reference;
    m_last = reference;
    return reference;
}

void PARTICLERENDERER::FreeParticles(PARTICLEREF* reference)
{
    // The list is searched by address before anything is read through the reference, so a null
    // pointer or one that is not in this list changes nothing, not even the counters.
    PARTICLEREF* found = m_first;
    while (found && found != reference)
        found = found->m_next;
    if (!found)
        return;
    if (found->m_previous)
        found->m_previous->m_next = found->m_next;
    else
        m_first = found->m_next;
    if (found->m_next)
        found->m_next->m_previous = found->m_previous;
    else
        m_last = found->m_previous;
    m_reservedParticles -= found->m_count;
    delete found;
    --m_references;
}

bool PARTICLERENDERER::CheckIsUsed()
{
    // Only consecutive idle calls count: one call with a registered copy sets the counter back to
    // 0. With no copies the calls give 1, 2, 3, 4 and then 5, which is the first to return false.
    if (m_references > 0)
        m_idleSteps = 0;
    else
        ++m_idleSteps;
    return m_idleSteps < 5;
}

void PARTICLERENDERER::Render()
{
    // The statistics are cleared here and added up in DrawBatch, so they cover one Render call and
    // stay at 0 when nothing is drawn.
    m_lastBatches = 0;
    m_lastDrawn = 0;
    switch (m_particleType)
    {
    case PARTICLETYPE_POINTSPRITE:
        _RenderPointSprite();
        break;
    case PARTICLETYPE_DECAL:
        _RenderParticle<PARTICLETYPE_DECAL>();
        break;
    case PARTICLETYPE_BILLBOARD:
        _RenderParticle<PARTICLETYPE_BILLBOARD>();
        break;
    case PARTICLETYPE_CAMERADECAL:
        _RenderParticle<PARTICLETYPE_CAMERADECAL>();
        break;
    default:
        LOG::e("PARTICLERENDERER::Render - Technique not valid");
        break;
    }
}

bool PARTICLERENDERER::RenderPass()
{
    if (!g_renderer)
        return false;
    if (m_particleType == PARTICLETYPE_POINTSPRITE)
    {
        // The count comes from the last DrawBatch. A full batch of 168 lies under both this cap
        // and the quads' cap of 170, so neither shortens a batch filled by the techniques.
        const int n = m_batchSize < 1022 ? m_batchSize : 1022;
        return g_renderer->PLATFORMRenderPointSpritesList(static_cast<unsigned int>(n),
                                                          PARTICLEEMITTERMANAGER::PointSpriteBuffer);
    }
    if (m_particleType >= PARTICLETYPE_DECAL && m_particleType <= PARTICLETYPE_CAMERADECAL)
    {
        // Each quad takes four vertices and two triangles, so a full batch submits 672 vertices
        // and 336 triangles.
        const unsigned int n = static_cast<unsigned int>(m_batchSize < 170 ? m_batchSize : 170);
        return g_renderer->PLATFORMRenderIndexTriangleListFM(PARTICLEEMITTERMANAGER::VertexBuffer,
                                                             PARTICLEEMITTERMANAGER::FaceBuffer, 4 * n, 2 * n,
                                                             sizeof(RVNonLighted3D));
    }
    return false;
}

void PARTICLERENDERER::DrawBatch(int count, bool& first)
{
    // Has to be set before the shader runs, because RenderPass takes its particle count from this
    // field and not from a parameter.
    m_batchSize = count;
    if (first)
    {
        first = false;
        g_renderer->SetVertexFormat(m_particleType == PARTICLETYPE_POINTSPRITE ? RVFPointSprite
                                                                               : RVFNonLighted3D);
        // Without a current camera the view and projection matrices are left as they were; the
        // world matrix is still reset to the identity, since the vertices are already in world
        // space.
        if (CAMERA* camera = RENDERER::GetCurrentCamera())
        {
            // The platform forms of the camera's matrices, as the pass loads them.
            g_renderer->PLATFORMSetTransformation(RTM_VIEW, &camera->m_viewMatrix);
            g_renderer->PLATFORMSetTransformation(RTM_PROJECTION, &camera->m_projectionMatrix);
        }
        g_renderer->PLATFORMSetTransformation(RTM_WORLD, &MATRIX4::IDENTITY);
        // The cast gives null when the master is not a shader. That result holds for the whole
        // call: later batches find first already false, skip the lookup and return below without
        // being counted.
        m_batchShader = g_resources ? dynamic_cast<SHADERMASTER*>(g_resources->GetMaster(m_shader)) : nullptr;
    }
    if (!m_batchShader)
        return;
    ++m_lastBatches;
    m_lastDrawn += count;
    m_batchShader->Render(this, 1.0f);
}

void PARTICLERENDERER::_RenderPointSprite()
{
    bool first = true;
    int inBatch = 0;
    int drawn = 0;
    int limit = 0;
    for (PARTICLEREF* reference = m_first; reference; reference = reference->m_next)
    {
        PARTICLEEMITTERRESOURCE* copy = reference->m_owner;
        if (!copy)
        {
            LOG::e(
                "PARTICLERENDERER::_RenderPointSprite - No particle emitter resource assigned to emitter!");
            continue;
        }
        // A copy with no live particles or no opacity is passed over before its master and slots
        // are touched.
        if (copy->GetLiveCount() < 1 || copy->GetOpacity() <= 0.0f)
            continue;
        PARTICLEEMITTERMASTER* master = copy->GetParticleMaster();
        limit = master->GetParticleLimit();
        const bool relative = master->GetRelative();
        const VECTOR3 origin = relative ? copy->GetPos() : VECTOR3(0.0f, 0.0f, 0.0f);
        const uint32_t code = static_cast<uint32_t>(master->GetPointTexOffset());
        for (int slot = copy->GetSlotCount() - 1; slot >= 0; --slot)
        {
            const PARTICLE3STATE& state = copy->GetState(slot);
            // The simulation writes a life of -1 into a slot when its particle dies, so a negative
            // life marks a slot with nothing to draw.
            if (state.m_life < 0.0f)
                continue;
            if (limit >= 2 && drawn >= limit)
                break;
            RVPointSprite& sprite = PARTICLEEMITTERMANAGER::PointSpriteBuffer[inBatch];
            sprite.m_position[0] = state.m_position.x + origin.x;
            sprite.m_position[1] = state.m_position.y + origin.y;
            sprite.m_position[2] = state.m_position.z + origin.z;
            sprite.m_color = Unpack(state.m_packedColor);
            sprite.m_size = state.m_size.x;
            // Despite their names, the unused fields carry data: this one the second size
            // component, and the m_unused1 pair the texture scale.
            sprite.m_unused0 = state.m_size.y;
            sprite.u = state.m_texOffset.x;
            sprite.v = state.m_texOffset.y;
            sprite.m_unused1[0] = state.m_texScale.x;
            sprite.m_unused1[1] = state.m_texScale.y;
            sprite.m_texOffset = code;
            ++drawn;
            // A full buffer is drawn at once and then refilled from index 0. For example, 400
            // particles go out as batches of 168, 168 and 64, the last one after the loop.
            if (++inBatch == BATCH)
            {
                DrawBatch(inBatch, first);
                inBatch = 0;
            }
        }
    }
    if (limit > 0 && drawn > limit)
        return;
    if (inBatch > 0)
        DrawBatch(inBatch, first);
}

template <int TECHNIQUE> void PARTICLERENDERER::_RenderParticle()
{
    bool first = true;
    int inBatch = 0;
    int drawn = 0;
    // The camera's axes, once per call.
    VECTOR3 cameraForward(0.0f, 0.0f, 1.0f), cameraUp(0.0f, 1.0f, 0.0f);
    if (CAMERA* camera = RENDERER::GetCurrentCamera())
    {
        cameraForward = camera->GetForward();
        cameraUp = camera->GetUp();
    }
    // With up (0, 1, 0) and forward (0, 0, 1) the cross product gives (1, 0, 0). Swapping the
    // operands would mirror the angle that camera decals take from their motion.
    const VECTOR3 cameraRight = cameraUp.Cross(cameraForward);
    // The quads that face the camera start from the same basis and turn about its axes.
    MATRIX4 cameraBasis;
    // The quad lies flat in the x-z plane with its normal along y, so the camera's forward is
    // passed as the up and the camera's up as the forward to stand the quad facing the view.
    cameraBasis.SetUpAndForward(cameraForward, cameraUp);
    // The order matters: entry 0 is the axis for m_yaw, entry 1 for m_yRot and entry 2 for m_xRot.
    // copyAxes below follows the same order, and both are normalised because Rotation expects it.
    const VECTOR3 cameraAxes[3] = {cameraForward.Normal(), cameraUp.Normal(), cameraRight.Normal()};
    for (PARTICLEREF* reference = m_first; reference; reference = reference->m_next)
    {
        PARTICLEEMITTERRESOURCE* copy = reference->m_owner;
        if (!copy)
        {
            LOG::e("PARTICLERENDERER::_RenderParticle - No particle emitter resource assigned to emitter!");
            continue;
        }
        if (copy->GetLiveCount() < 1 || copy->GetOpacity() <= 0.0f)
            continue;
        PARTICLEEMITTERMASTER* master = copy->GetParticleMaster();
        const int limit = master->GetParticleLimit();
        const VECTOR3 origin = master->GetRelative() ? copy->GetRelativeOrigin() : VECTOR3(0.0f, 0.0f, 0.0f);
        const QUATERNION angle = copy->GetAng();
        const VECTOR3 axisX = angle.TransformVector(VECTOR3(1.0f, 0.0f, 0.0f));
        const VECTOR3 axisY = angle.TransformVector(VECTOR3(0.0f, 1.0f, 0.0f));
        const VECTOR3 axisZ = angle.TransformVector(VECTOR3(0.0f, 0.0f, 1.0f));
        const VECTOR3 copyAxes[3] = {axisZ.Normal(), axisY.Normal(), axisX.Normal()};
        const bool followSpeed = master->GetFollowSpeed();
        int seen = 0;
        for (int slot = 0; slot < copy->GetSlotCount() && seen < copy->GetLiveCount(); ++slot)
        {
            const PARTICLE3STATE& state = copy->GetState(slot);
            if (state.m_life < 0.0f)
                continue;
            // Counted before the alpha test, so that fully transparent particles still count
            // towards the live total and the walk can stop once all the live ones have been met.
            ++seen;
            if (state.m_color.w <= 0.0f)
                continue;
            // The count runs on from copy to copy while the limit is read from each copy's master.
            // Limits of 0 and 1 cut nothing here.
            if (limit >= 2 && drawn >= limit)
                break;
            // How far the particle moved in the step: the decals that follow the speed and the camera decals
            // turn with it.
            VECTOR3 motion(0.0f, 0.0f, 0.0f);
            float moved = 0.0f;
            if (TECHNIQUE != PARTICLETYPE_BILLBOARD)
            {
                // Relies on AdvanceParticle saving the old position, which
                // STEPRULES::m_keepPrevious switches on for the decal and camera decal types.
                motion = state.m_position - copy->GetPreviousState(slot).m_position;
                moved = Length(motion);
            }
            MATRIX4 m;
            const VECTOR3* axes = cameraAxes;
            if (TECHNIQUE == PARTICLETYPE_DECAL)
            {
                VECTOR3 up = axisZ, forward = axisY;
                if (followSpeed)
                {
                    if (moved > 0.001f)
                    {
                        forward = motion / moved;
                        // Picks the copy axis less aligned with the motion, so the cross products
                        // below do not collapse to zero. The double cross product then strips from
                        // that axis its part along the motion. With motion (0, 2, 0), axisY (0, 1,
                        // 0) and axisZ (0, 0, 1), axisZ is chosen and up comes out as (0, 0, 1).
                        const VECTOR3 a =
                            std::fabs(motion.Dot(axisY)) >= std::fabs(motion.Dot(axisZ)) ? axisZ : axisY;
                        up = motion.Cross(a.Cross(motion).Normal()).Normal();
                    }
                    else
                    {
                        up = axisY;
                        forward = axisZ;
                    }
                }
                m.SetUpAndForward(up, forward);
                axes = copyAxes;
            }
            else
            {
                m = cameraBasis;
                if (TECHNIQUE == PARTICLETYPE_CAMERADECAL)
                {
                    float turn = state.m_yaw;
                    if (moved > 0.001f)
                    {
                        const VECTOR3 d = motion / moved;
                        // The angle of the motion as seen on screen, converted to degrees for
                        // Rotation: motion along the camera's right adds 0, motion along its up
                        // adds 90.
                        turn += std::atan2(d.Dot(cameraUp), d.Dot(cameraRight)) / DEGREES_TO_RADIANS;
                    }
                    m = m * Rotation(turn, cameraAxes[0]);
                }
            }
            Turn(m, -state.m_yaw, axes[0]);
            Turn(m, -state.m_yRot, axes[1]);
            Turn(m, -state.m_xRot, axes[2]);
            RVNonLighted3D* vertex = &PARTICLEEMITTERMANAGER::VertexBuffer[inBatch * 4];
            const RVColor colour = Unpack(state.m_packedColor);
            for (int v = 0; v < 4; ++v)
            {
                const RVNonLighted3D& corner = g_particeQuad[v];
                // Maps the quad's 0 to 1 range onto one cell: with a scale of 0.25 and an offset
                // of 0.5, u runs from 0.5 to 0.75.
                vertex[v].u = corner.u * state.m_texScale.x + state.m_texOffset.x;
                vertex[v].v = corner.v * state.m_texScale.y + state.m_texOffset.y;
                vertex[v].m_diffuse = colour;
                // The second size component stretches z, because the quad has no height in y. A
                // size of (2, 4) moves the corner (-0.5, 0, 0.5) to (-1, 0, 2).
                const VECTOR3 local(corner.m_position.x * state.m_size.x, 0.0f,
                                    corner.m_position.z * state.m_size.y);
                vertex[v].m_position = local * m + state.m_position + origin;
            }
            ++drawn;
            if (++inBatch == BATCH)
            {
                DrawBatch(inBatch, first);
                inBatch = 0;
            }
        }
    }
    if (inBatch > 0)
        DrawBatch(inBatch, first);
}
