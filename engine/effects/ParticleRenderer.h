// PARTICLERENDERER: the render object that draws every particle copy of one particle type, shader and render
// z in batches of 168 through the manager's static buffers: point sprites one record a particle, the quad
// types (Decal, Billboard, CameraDecal) four vertices and two triangles a particle. Copies register with
// ReserveParticles when built and leave with FreeParticles; the manager deletes a renderer after five steps
// without copies.
#pragma once

#include "effects/ParticleEmitter.h"
#include "foundation/Queue.h"
#include "render/RenderObject.h"

class PARTICLEEMITTERRESOURCE;
class SHADERMASTER;

// One copy's registration.
struct PARTICLEREF
{
    int m_count;
    PARTICLEREF* m_next;
    PARTICLEREF* m_previous;
    PARTICLEEMITTERRESOURCE* m_owner;
};

// The unit quad in the x-z plane that every quad particle is made from.
extern const RVNonLighted3D g_particeQuad[4];

class PARTICLERENDERER : public RENDEROBJECT
{
    KORVAN_HEAP_ROOT(PARTICLERENDERER)

public:
    static constexpr int BATCH = 168;

    PARTICLERENDERER() = default;
    // Hidden before the render-object base goes, out of the manager's map; the references left are deleted
    // and their copies forget it.
    ~PARTICLERENDERER() override;

    void Init(PARTICLETYPE type, const SAFEID& shader, int z);
    PARTICLEREF* ReserveParticles(int count, PARTICLEEMITTERRESOURCE* owner);
    void FreeParticles(PARTICLEREF* reference);
    // Counts the steps without references; false on the fifth.
    bool CheckIsUsed();

    void Render() override;
    bool RenderPass() override;
    void SetRenderZ(int z) override { m_renderZ = z; }
    int GetRenderZ() const override { return m_renderZ; }
    bool IsSolid() const override { return false; }

    int GetParticleType() const { return m_particleType; }
    int GetReservedParticles() const { return m_reservedParticles; }
    int GetReferences() const { return m_references; }
    int GetIdleSteps() const { return m_idleSteps; }
    // Batches handed to the shader in the last Render, and the particles in them.
    int GetLastBatchCount() const { return m_lastBatches; }
    int GetLastDrawnCount() const { return m_lastDrawn; }
    const PARTICLEREF* GetFirstReference() const { return m_first; }

private:
    void _RenderPointSprite();
    template <int TECHNIQUE> void _RenderParticle();
    // Draws the batch of count particles; the first batch of a call sets the format and the matrices first.
    void DrawBatch(int count, bool& first);

    int m_particleType = PARTICLETYPE_NONE;
    SAFEID m_shader;
    int m_renderZ = 0;
    int m_reservedParticles = 0;
    int m_batchSize = 0;
    int m_references = 0;
    int m_idleSteps = 0;
    PARTICLEREF* m_first = nullptr;
    PARTICLEREF* m_last = nullptr;
    // The shader of the call, looked up at its first batch.
    SHADERMASTER* m_batchShader = nullptr;
    int m_lastBatches = 0;
    int m_lastDrawn = 0;
};
