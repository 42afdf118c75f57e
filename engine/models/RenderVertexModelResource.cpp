// Static model copies: their mesh copy, its transform and materials, the tags they hand out and their
// particle emission.
#include <cstdlib>
#include <cstring>

#include "actors/Actor.h"
#include "effects/ParticleEmitter.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "materials/Shader.h"
#include "models/RenderVertexModel.h"
#include "render/Renderer.h"
#include "resources/Resources.h"

// Gives a placed model its own render mesh, copied from the mesh its master holds, so that
// shaders, z and opacity can change per copy while the master's mesh stays the reference for
// undoing them. Init and IsReady both try to make that copy, and most methods give up quietly
// until it exists. Step then pushes the transform, opacity, pass flags and bounds to it, or hands
// over to the explosion once one runs. Tags point back to their copy by id and work out world
// positions on request. Release undoes the explosion and the material changes before the
// destructor frees the meshes.
KORVAN_CMD_DEFINE_ABSTRACT(RenderVertexModelRESOURCE, RESOURCE)

CMDINFO RenderVertexModelRESOURCE::_CMD_RenderVertexModelRESOURCE[] = {
    CmdRow<RenderVertexModelRESOURCE>("Explode", 0, 0, &RenderVertexModelRESOURCE::Explode),
    CmdRow<RenderVertexModelRESOURCE>("SetExplosion", 3, 3, &RenderVertexModelRESOURCE::SetExplotion),
    CmdRow<RenderVertexModelRESOURCE>("EmmitParticles", 1, 1, &RenderVertexModelRESOURCE::EmmitParticles),
    KORVAN_CMD_END_ROW,
};
ATTINFO RenderVertexModelRESOURCE::_ATT_RenderVertexModelRESOURCE[] = {KORVAN_ATT_END_ROW};

namespace
{
RESOURCEMASTER* ShaderNamed(const char* name)
{
    // Gives null for a null name or when no shader manager exists, so callers test one result for
    // both cases.
    return g_SHADERManager && name ? g_SHADERManager->GetMaster(name) : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Tags and the explosion's render callback

VECTOR3 RVMTag::GetPos()
{
    // The owner is held as an id and looked up on each call, so a tag may outlive its model; it
    // then answers with its stored local position.
    auto* owner = dynamic_cast<RenderVertexModelRESOURCE*>(g_resources ? g_resources->GetResource(m_owner) : nullptr);
    if (!owner)
        return m_position;
    MATRIX4 rotation;
    owner->GetAng().CopyTransformationMatrix(&rotation);
    // Scale, then rotation, then translation, the same order as WorldMatrix. With a tag at (1, 0,
    // 0), an owner scale of 2, no rotation and the owner at (10, 0, 0), scaling gives (2, 0, 0)
    // and the result is (12, 0, 0).
    VECTOR3 scaled(m_position.x * owner->GetScale().x, m_position.y * owner->GetScale().y,
                   m_position.z * owner->GetScale().z);
    VECTOR3 world = rotation.GetTransformedAsRotation(scaled);
    return VECTOR3(world.x + owner->GetPos().x, world.y + owner->GetPos().y, world.z + owner->GetPos().z);
}

QUATERNION RVMTag::GetAng()
{
    auto* owner = dynamic_cast<RenderVertexModelRESOURCE*>(g_resources ? g_resources->GetResource(m_owner) : nullptr);
    if (!owner)
        return QUATERNION(m_rotation);
    MATRIX4 angle;
    owner->GetAng().CopyTransformationMatrix(&angle);
    // The tag's own rotation is the left factor and the owner's the right, matching scale *
    // rotation in WorldMatrix. The owner's scale plays no part in an angle.
    return QUATERNION(m_rotation * angle);
}

void RVMDCallBack::PreRender()
{
    if (m_copy)
        m_copy->PreRendererDestructible();
}

void RVMDCallBack::PostRender()
{
    // Puts the palette count back to zero after the draw, so it does not carry over into whatever
    // the renderer draws next.
    if (g_renderer)
        g_renderer->m_matrixPaletteCount = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Copies

RenderVertexModelRESOURCE::RenderVertexModelRESOURCE(RenderVertexModelMASTER* master) : ATTACHABLERESOURCE(master)
{
}

RenderVertexModelRESOURCE::~RenderVertexModelRESOURCE()
{
    // Must come before the deletes: Release goes through ResetMaterials, which still reads and
    // writes m_meshCopy. It also asks the master for its mesh, so the master has to be alive here.
    Release();
    delete m_meshCopy;
    delete[] m_links;
    delete[] m_pieceMatrices;
}

// May be called again and again: it does nothing once a copy exists or while the master has no
// mesh yet. That lets IsReady pick up a mesh that was not there at Init.
void RenderVertexModelRESOURCE::MakeMeshCopy()
{
    RenderVertexModelMASTER* master = GetModel();
    if (m_meshCopy || !master->GetRenderMesh())
        return;
    m_meshCopy = master->GetRenderMesh()->CreateCopy();
    if (!m_meshCopy)
    {
        LOG::e("%s> null mesh (Master:%s)", "Init", master->GetName().S());
        return;
    }
    // A z set before the mesh existed reached only the base class, so the new copy takes the
    // current one here.
    m_meshCopy->SetRenderZ(GetZSort());
    m_meshCopy->m_passFlags = master->GetRenderPassesFlags();
    m_meshCopy->m_noPassFlags = master->GetNoRenderPassesFlags();
}

void RenderVertexModelRESOURCE::Init()
{
    ATTACHABLERESOURCE::Init();
    MakeMeshCopy();
}

bool RenderVertexModelRESOURCE::IsReady()
{
    const int state = GetModel()->GetLoadState();
    // A master in its initial state counts as ready too; every other state but READY makes the
    // caller wait. True does not promise a mesh copy, since MakeMeshCopy may still find nothing to
    // copy.
    if (state != RESOURCELOAD_READY && state != RESOURCELOAD_INITIAL)
        return false;
    MakeMeshCopy();
    return true;
}

void RenderVertexModelRESOURCE::OnActivate()
{
    ATTACHABLERESOURCE::OnActivate();
    if (m_meshCopy)
        m_meshCopy->Activate(true);
    if (m_explodingMesh)
        m_explodingMesh->Activate(true);
    // A master without tags leaves the earlier count alone. Step reads m_tagCount to tell a model
    // that has only tags from one that lacks its mesh.
    if (GetModel()->GetTagCount() > 0)
        m_tagCount = GetModel()->GetTagCount();
}

void RenderVertexModelRESOURCE::OnDeactivate()
{
    ATTACHABLERESOURCE::OnDeactivate();
    if (m_meshCopy)
        m_meshCopy->Activate(false);
    if (m_explodingMesh)
        m_explodingMesh->Activate(false);
}

void RenderVertexModelRESOURCE::SetZSort(int z)
{
    ATTACHABLERESOURCE::SetZSort(z);
    // Only the mesh being drawn gets the new z: the exploding one during an explosion, the plain
    // copy otherwise.
    if (m_exploding && m_explodingMesh)
        m_explodingMesh->UpdateRenderZ(z);
    else if (m_meshCopy)
        m_meshCopy->UpdateRenderZ(z);
}

MATRIX4 RenderVertexModelRESOURCE::WorldMatrix() const
{
    MATRIX4 scale;
    scale.SetScale(GetRenderScale());
    MATRIX4 rotation;
    GetAng().CopyTransformationMatrix(&rotation);
    // Scale is applied before rotation, so it stretches along the model's own axes. The
    // translation is written last and is therefore neither scaled nor rotated.
    MATRIX4 world = scale * rotation;
    world.ModifyTranslation(GetRenderPos());
    return world;
}

void RenderVertexModelRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    if (!IsActive())
        return;
    RenderVertexModelMASTER* master = GetModel();
    // A model with tags but no mesh is a valid carrier of attachment points, so only one with
    // neither is logged.
    if (!m_meshCopy && m_tagCount == 0)
        LOG::e("Stepping null rendervertexmodel:%s", master->GetName().S());
    if (!m_meshCopy)
        return;
    const MATRIX4 world = WorldMatrix();
    m_meshCopy->SetWorldMatrix(world);
    // The world matrix is already set at this point, but opacity, pass flags and bounds below are
    // skipped for as long as the explosion runs.
    if (m_exploding)
    {
        StepExplosion();
        return;
    }
    m_meshCopy->SetOpacity(GetOpacity());
    // Read from the master at each step, so a change of its pass flags reaches copies that already
    // exist.
    m_meshCopy->m_passFlags = master->GetRenderPassesFlags();
    m_meshCopy->m_noPassFlags = master->GetNoRenderPassesFlags();
    m_meshCopy->SetRenderBoundingBoxAndTransform(&master->GetBoundingBox(), &world);
}

void RenderVertexModelRESOURCE::Release()
{
    // Stops a nested call, should one of the steps below lead back here. The flag is lowered at
    // the end, so a later Release, such as the destructor's, runs in full again.
    if (m_releasing)
        return;
    m_releasing = true;
    DestroyExplodingMesh();
    ResetMaterials();
    ATTACHABLERESOURCE::Release();
    m_releasing = false;
}

CMDBASE* RenderVertexModelRESOURCE::FindObjectInMyContext(const char* name)
{
    // Takes "shader" in any case followed directly by a digit: "Shader2" gives index 2, while
    // "shaderGlow" goes to the base lookup. Reading name[6] is within bounds because the first six
    // characters have already matched.
    if (name && strnicmp(name, "shader", 6) == 0 && name[6] >= '0' && name[6] <= '9')
    {
        const int n = std::atoi(name + 6);
        RenderVertexModelMASTER* master = GetModel();
        if (n < 0 || n >= master->GetMaterialShaderCount())
        {
            LOG::e("%s> Invalid shader index", "FindObjectInMyContext");
            return nullptr;
        }
        // An index in range whose shader master cannot be found falls through to the base lookup,
        // whereas an index out of range ends the search above.
        if (SHADERMASTER* shader = ShaderMasterOf(master->GetMaterialShader(n)))
            return shader;
    }
    if (CMDBASE* found = ATTACHABLERESOURCE::FindObjectInMyContext(name))
        return found;
    LOG::e("%s> %s Could not find:%s", "FindObjectInMyContext", GetName().S(), name ? name : "");
    return nullptr;
}

RVMTag* RenderVertexModelRESOURCE::GetTag(const char* name)
{
    RenderVertexModelMASTER* master = GetModel();
    // Tags are handed out only once the mesh copy exists, even if the master already knows them.
    if (master->GetTagCount() == 0 || !m_meshCopy)
        return nullptr;
    RVMTag* tag = master->GetTag(name);
    if (!tag)
    {
        LOG::e("RenderVertexModelRESOURCE::GetTag - tag %s not found for model:%s", name ? name : "",
               master->GetName().S());
        return nullptr;
    }
    // The caller gets a heap object of its own and this class keeps no pointer to it. The owner id
    // is set on the new tag, leaving the master's tag untouched for other copies.
    RVMTag* copy = new RVMTag(*tag);
    copy->m_owner = GetSafeId();
    return copy;
}

// ---------------------------------------------------------------------------------------------------------------
// Materials

bool RenderVertexModelRESOURCE::SetMaterial(int index, const char* shader)
{
    RESOURCEMASTER* master = ShaderNamed(shader);
    if (!m_meshCopy || !master)
        return false;
    return m_meshCopy->SetShader(index, master->GetIndexId());
}

bool RenderVertexModelRESOURCE::SetMaterial(const char* material, const char* shader)
{
    RenderMesh* source = GetModel()->GetRenderMesh();
    if (!m_meshCopy || !source || !material)
        return false;
    // Names are compared, ignoring case, with the shaders of the master's mesh, not with those now
    // on the copy. A material thus still answers to its first name after being replaced. Only the
    // first submesh that matches is changed.
    for (const auto& entry : source->m_subMeshes)
    {
        SHADERMASTER* current = ShaderMasterOf(entry.second->m_shader);
        if (current && current->GetName().S() && stricmp(current->GetName().S(), material) == 0)
            return SetMaterial(entry.first, shader);
    }
    return false;
}

bool RenderVertexModelRESOURCE::SetAllMaterials(const char* shader)
{
    RenderMesh* source = GetModel()->GetRenderMesh();
    RESOURCEMASTER* master = ShaderNamed(shader);
    if (!m_meshCopy || !source || !master)
        return false;
    for (const auto& entry : m_meshCopy->m_subMeshes)
        if (source->GetSubMesh(entry.first))
            m_meshCopy->SetShader(entry.first, master->GetIndexId());
    if (m_explodingMesh)
        m_explodingMesh->SetShader(master->GetIndexId());
    // Recorded only when the whole model changes; SetMaterial on one submesh leaves this id as it
    // was.
    m_materialOverride = master->GetIndexId();
    return true;
}

void RenderVertexModelRESOURCE::ResetMaterials()
{
    RenderMesh* source = GetModel()->GetRenderMesh();
    if (m_meshCopy && source)
        for (const auto& entry : m_meshCopy->m_subMeshes)
            if (RenderSubMesh* original = source->GetSubMesh(entry.first))
                if (entry.second->m_shader != original->m_shader)
                    m_meshCopy->SetShader(entry.first, original->m_shader);
    if (m_explodingMesh)
        m_explodingMesh->SetShader(GetModel()->GetDefaultShader());
    m_materialOverride = SAFEID::NOTVALID;
}

int RenderVertexModelRESOURCE::GetMaterialCount()
{
    if (!m_meshCopy)
        return 0;
    int count = 0;
    // Submeshes without a valid shader id are not counted, and GetMaterialById takes a submesh key
    // rather than a rank in this count. With keys 0, 1 and 2 and no shader on 1, the count is 2
    // but the last material is at 2.
    for (const auto& entry : m_meshCopy->m_subMeshes)
        count += entry.second->m_shader.Valid() ? 1 : 0;
    return count;
}

const char* RenderVertexModelRESOURCE::GetMaterialById(unsigned int index)
{
    RenderSubMesh* subMesh = m_meshCopy ? m_meshCopy->GetSubMesh(static_cast<int>(index)) : nullptr;
    SHADERMASTER* shader = subMesh ? ShaderMasterOf(subMesh->m_shader) : nullptr;
    if (!shader)
        return nullptr;
    // An empty string means a shader without a name; null means there is no such submesh or no
    // shader for it.
    return shader->GetName().S() ? shader->GetName().S() : "";
}

bool RenderVertexModelRESOURCE::SetEmissiveColor(RGBCOLOR colour)
{
    RenderMesh* source = GetModel()->GetRenderMesh();
    if (!m_meshCopy || !source)
        return false;
    // The colour is set on the shader masters named by the master's mesh, not on this copy's
    // submeshes. Shaders put on by SetMaterial are not reached, and whatever else draws with these
    // shader masters shares the change.
    for (const auto& entry : source->m_subMeshes)
        if (SHADERMASTER* shader = ShaderMasterOf(entry.second->m_shader))
            shader->SetEmissiveColor(colour);
    return true;
}

bool RenderVertexModelRESOURCE::ResetEmissiveColor()
{
    RenderMesh* source = GetModel()->GetRenderMesh();
    if (!m_meshCopy || !source)
        return false;
    // Goes over the same shader masters as SetEmissiveColor, so it undoes the colour for their
    // other users as well.
    for (const auto& entry : source->m_subMeshes)
        if (SHADERMASTER* shader = ShaderMasterOf(entry.second->m_shader))
            shader->ResetEmissiveColor();
    return true;
}

bool RenderVertexModelRESOURCE::SetSpecularColor(RGBCOLOR colour)
{
    RenderMesh* source = GetModel()->GetRenderMesh();
    if (!m_meshCopy || !source)
        return false;
    // Works on shared shader masters in the same way as SetEmissiveColor.
    for (const auto& entry : source->m_subMeshes)
        if (SHADERMASTER* shader = ShaderMasterOf(entry.second->m_shader))
            shader->SetSpecularColor(colour);
    return true;
}

bool RenderVertexModelRESOURCE::ResetSpecularColor()
{
    RenderMesh* source = GetModel()->GetRenderMesh();
    if (!m_meshCopy || !source)
        return false;
    for (const auto& entry : source->m_subMeshes)
        if (SHADERMASTER* shader = ShaderMasterOf(entry.second->m_shader))
            shader->ResetSpecularColor();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Particles

SRESULT RenderVertexModelRESOURCE::EmmitParticles(const CALLBACKARGUMENT& arguments)
{
    // If no number can be read the slot stays -1, which the range check in the other overload
    // turns into a logged failure.
    int slot = -1;
    arguments.GetArgument(slot, 1);
    return BoolResult(EmmitParticles(slot));
}

bool RenderVertexModelRESOURCE::EmmitParticles(int slot)
{
    ACTOR* actor = GetActor();
    if (!actor)
    {
        LOG::e("%s> RVM must be attached to an actor", "EmmitParticles");
        return false;
    }
    // Only the actor's 24 slots hold resources.
    RESOURCE* resource = nullptr;
    // The constant is cast to int so that a negative slot is compared as a signed number.
    if (slot >= 0 && slot < static_cast<int>(ACTOR_RESOURCE_SLOTS))
        resource = actor->GetSlotCopy(slot);
    if (!resource)
    {
        LOG::e("%s> No resources for that index", "EmmitParticles");
        return false;
    }
    auto* emitter = dynamic_cast<PARTICLEEMITTERRESOURCE*>(resource);
    // Both the C++ class and the registered resource type must match before the emitter is used.
    if (!emitter || !g_PARTICLEEMITTERManager ||
        resource->GetResourceType() != g_PARTICLEEMITTERManager->GetTypeIndex())
    {
        LOG::e("%s> Resource must be a particle emitter", "EmmitParticles");
        return false;
    }
    // This model is passed as the source of the emission; the actor served only to find the
    // emitter in its slot.
    return emitter->EmitFrom(this);
}
