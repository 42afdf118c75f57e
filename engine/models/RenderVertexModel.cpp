// The static models manager and its masters: attributes, the shader and priority lists, the model's life
// from the first copy to the last, and the queries of the loaded model.
#include "models/RenderVertexModel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "command/EntityFiles.h"
#include "foundation/Log.h"
#include "materials/Shader.h"
#include "render/Renderer.h"
#include "render/RenderVertexBuffer.h"
#include "resources/Resources.h"

// Keeps the templates of static models: turns attribute text into settings, holds one loaded mesh
// per template for its copies, and answers queries about that mesh. OnAllLoaded turns the shader
// names into handles, the first copy takes references on those shaders and requests the load, and
// LoadInBackground fills the mesh and its tables. When the last copy goes, DestroyModel frees the
// mesh and gives the references back, so the next first copy starts again. A non-null m_renderMesh
// means "loaded", and the queries return zero without it.
KORVAN_CMD_DEFINE_ABSTRACT(RenderVertexModelMASTER, ATTACHABLEMASTER)

CMDINFO RenderVertexModelMASTER::_CMD_RenderVertexModelMASTER[] = {KORVAN_CMD_END_ROW};
// Values set through a row pass the same setter as a direct call, so they are clamped and parsed
// alike: a PiecesCount of 100 is stored as 32. The end row closes the table and must stay last.
ATTINFO RenderVertexModelMASTER::_ATT_RenderVertexModelMASTER[] = {
    AttRow<ATTTYPE_STRING>("FileName", &RenderVertexModelMASTER::GetFileName, &RenderVertexModelMASTER::SetFileName),
    AttRow<ATTTYPE_INT>("RenderPassesFlags", &RenderVertexModelMASTER::GetRenderPassesFlags,
                        &RenderVertexModelMASTER::SetRenderPassesFlags),
    AttRow<ATTTYPE_INT>("NoRenderPassesFlags", &RenderVertexModelMASTER::GetNoRenderPassesFlags,
                        &RenderVertexModelMASTER::SetNoRenderPassesFlags),
    AttRow<ATTTYPE_STRING>("ShadersPriorityList", &RenderVertexModelMASTER::GetShadersPriorityList,
                           &RenderVertexModelMASTER::SetShadersPriorityList),
    AttRow<ATTTYPE_STRING>("ShadersList", &RenderVertexModelMASTER::GetShadersList,
                           &RenderVertexModelMASTER::SetShadersList),
    AttRow<ATTTYPE_BOOL>("GenerateDescructibleInfo", &RenderVertexModelMASTER::GetGenerateDescructibleInfo,
                         &RenderVertexModelMASTER::SetGenerateDescructibleInfo),
    AttRow<ATTTYPE_INT>("PiecesCount", &RenderVertexModelMASTER::GetPiecesCount,
                        &RenderVertexModelMASTER::SetPiecesCount),
    AttRow<ATTTYPE_BOOL>("GenerateExtrude", &RenderVertexModelMASTER::GetGenerateExtrude,
                         &RenderVertexModelMASTER::SetGenerateExtrude),
    AttRow<ATTTYPE_FLOAT>("ExtrudeDistance", &RenderVertexModelMASTER::GetExtrudeDistance,
                          &RenderVertexModelMASTER::SetExtrudeDistance),
    AttRow<ATTTYPE_INT>("GroupCount", &RenderVertexModelMASTER::GetGroupCount,
                        &RenderVertexModelMASTER::SetGroupCount),
    AttRow<ATTTYPE_INT>("MinCount", &RenderVertexModelMASTER::GetMinCount, &RenderVertexModelMASTER::SetMinCount),
    AttRow<ATTTYPE_BOOL>("LimitLastPiece", &RenderVertexModelMASTER::GetLimitLastPiece,
                         &RenderVertexModelMASTER::SetLimitLastPiece),
    AttRow<ATTTYPE_STRING>("PhysicMaster", &RenderVertexModelMASTER::GetPhysicMaster,
                           &RenderVertexModelMASTER::SetPhysicMaster),
    AttRow<ATTTYPE_FLOAT>("PhysicFactor", &RenderVertexModelMASTER::GetPhysicFactor,
                          &RenderVertexModelMASTER::SetPhysicFactor),
    AttRow<ATTTYPE_FLOAT>("PhysicNoContactTime", &RenderVertexModelMASTER::GetPhysicNoContactTime,
                          &RenderVertexModelMASTER::SetPhysicNoContactTime),
    KORVAN_ATT_END_ROW,
};

KORVAN_RESOURCEMANAGER_DEFINE(RenderVertexModel)

// ---------------------------------------------------------------------------------------------------------------
// Manager

RenderVertexModelMANAGER::RenderVertexModelMANAGER()
{
    SetTemplateName("RenderVertexModel");
}

bool RenderVertexModelMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* RenderVertexModelMANAGER::NewMaster(const char* name)
{
    return new RenderVertexModelMASTER(this, name);
}

const char* RenderVertexModelMANAGER::GetResourceTypeCode()
{
    return "RVMP";
}

int RenderVertexModelMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_RenderVertexModelMASTERId;
}

void RenderVertexModelMANAGER::DestroyPhysics()
{
    // The cast holds because NewMaster builds nothing but RenderVertexModelMASTER.
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        static_cast<RenderVertexModelMASTER*>(master)->DestroyPhysics();
}

// ---------------------------------------------------------------------------------------------------------------
// Master

RenderVertexModelMASTER::RenderVertexModelMASTER(RESOURCEMANAGER* manager, const char* name)
    : ATTACHABLEMASTER(manager, name)
{
    // Until a list is set, material i has rank i, so both tables are valid and are the inverse of
    // each other.
    for (int i = 0; i < PRIORITIES; ++i)
    {
        m_priority[i] = i;
        m_order[i] = i;
    }
    // Written straight to the field, not through the setter: m_orderedCount stays 0 and the
    // identity tables stand.
    m_shadersPriorityList = "0";
    MarkNotQueried();
}

RenderVertexModelMASTER::~RenderVertexModelMASTER()
{
    // The load must have stopped before the members it fills go away.
    AbortLoadInBackground();
    DestroyModel();
}

void RenderVertexModelMASTER::SetFileName(const CONSTANTSTRING<char>& name)
{
    // A non-empty file name also renames the master. An empty one clears the file name but leaves
    // the master's name as it was.
    if (name.S() && name.S()[0])
        SetName(name);
    m_fileName = name;
}

void RenderVertexModelMASTER::SetPiecesCount(int count)
{
    // The range is 2 to 32: 1 becomes 2 and 100 becomes 32. Two is the least that lets the cut
    // grow one piece and still have a number for the faces left over.
    if (count < MIN_PIECES)
        count = MIN_PIECES;
    if (count > MAX_PIECES)
        count = MAX_PIECES;
    m_piecesCount = count;
}

void RenderVertexModelMASTER::SetShadersPriorityList(const CONSTANTSTRING<char>& text)
{
    // Ranks materials in the order the text names them. "3, 1 3" gives material 3 rank 0 and
    // material 1 rank 1; on a loaded mesh of four sub-meshes the unnamed 0 and 2 then take ranks 2
    // and 3. m_priority maps material to rank and m_order maps rank to material, so both are
    // written together.
    m_shadersPriorityList = text;
    m_orderedCount = 0;
    bool named[PRIORITIES] = {};
    const std::string copy = text.S() ? text.S() : "";
    size_t at = 0;
    while ((at = copy.find_first_not_of(" \r\n\t,", at)) != std::string::npos)
    {
        const size_t end = copy.find_first_of(" \r\n\t,", at);
        // Text that is not a number reads as 0 and so names material 0.
        int material = std::atoi(copy.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str());
        // Moved on before the duplicate test, so a skipped entry still advances the scan. After
        // the last entry this is npos, from which the next search finds nothing and the loop ends.
        at = end;
        // Keeps the value a valid index of the 24-entry tables: -5 becomes 0 and 30 becomes 23.
        material = material < 0 ? 0 : (material > PRIORITIES - 1 ? PRIORITIES - 1 : material);
        // The first mention decides the rank. Dropping repeats also keeps m_orderedCount at 24 or
        // less, within m_order.
        if (named[material])
            continue;
        named[material] = true;
        m_priority[material] = m_orderedCount;
        m_order[m_orderedCount++] = material;
    }
    // Without a mesh the number of sub-meshes is unknown, so the unnamed materials get no new rank
    // in this call.
    if (!m_renderMesh)
        return;
    int subMeshes = m_renderMesh->GetSubMeshCount();
    if (subMeshes > PRIORITIES)
        subMeshes = PRIORITIES;
    for (int material = 0; material < subMeshes; ++material)
        if (!named[material])
        {
            m_priority[material] = m_orderedCount;
            m_order[m_orderedCount++] = material;
        }
}

void RenderVertexModelMASTER::SetPhysicMaster(const CONSTANTSTRING<char>& name)
{
    m_physicMaster = name;
    // Without this reset GetPhysicLinkMasterId would go on returning the master of the former
    // name.
    m_physicMasterId = SAFEID::NOTVALID;
    GetPhysicLinkMasterId();
}

bool RenderVertexModelMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!ATTACHABLEMASTER::DoCloneAttributes(source))
        return false;
    // A source of another class fails here, after the base class has already copied its own
    // attributes.
    auto* other = dynamic_cast<RenderVertexModelMASTER*>(source);
    if (!other)
        return false;
    // Copying goes through the setters, so this call also renames the master when the source has a
    // file name.
    SetFileName(other->GetFileName());
    SetRenderPassesFlags(other->GetRenderPassesFlags());
    SetNoRenderPassesFlags(other->GetNoRenderPassesFlags());
    SetShadersPriorityList(other->GetShadersPriorityList());
    SetShadersList(other->GetShadersList());
    SetGenerateDescructibleInfo(other->GetGenerateDescructibleInfo());
    SetPiecesCount(other->GetPiecesCount());
    SetGenerateExtrude(other->GetGenerateExtrude());
    SetExtrudeDistance(other->GetExtrudeDistance());
    SetGroupCount(other->GetGroupCount());
    SetMinCount(other->GetMinCount());
    SetLimitLastPiece(other->GetLimitLastPiece());
    SetPhysicMaster(other->GetPhysicMaster());
    SetPhysicFactor(other->GetPhysicFactor());
    SetPhysicNoContactTime(other->GetPhysicNoContactTime());
    return true;
}

RESOURCE* RenderVertexModelMASTER::NewCopy()
{
    return new RenderVertexModelRESOURCE(this);
}

void RenderVertexModelMASTER::FillShaderListHandles()
{
    if (!g_SHADERManager)
        return;
    const char* text = m_shadersList.S() ? m_shadersList.S() : "";
    const char* start = text;
    // A name counts when a ';' ends it: "rock;sand;" gives two names, while in "rock;sand" the
    // last is not taken. Names the shader manager does not know are skipped, so there can be fewer
    // handles than names.
    for (const char* at = std::strchr(start, ';'); at; at = std::strchr(start, ';'))
    {
        std::string name(start, static_cast<size_t>(at - start));
        if (RESOURCEMASTER* shader = g_SHADERManager->GetMaster(name.c_str()))
            m_shaderListHandles.push_back(shader->GetIndexId());
        start = at + 1;
    }
}

void RenderVertexModelMASTER::OnAllLoaded()
{
    ATTACHABLEMASTER::OnAllLoaded();
    // Filling appends, so a second pass would list the shaders twice and take two references on
    // each.
    if (!m_shaderListHandles.empty())
        return;
    if (!m_shadersList.S() || !m_shadersList.S()[0])
    {
        LOG::e("SHADER LIST NOT DEFINED FOR %s", GetFullName());
        return;
    }
    FillShaderListHandles();
}

void RenderVertexModelMASTER::OnCopyCreated()
{
    ATTACHABLEMASTER::OnCopyCreated();
    // Later copies share the mesh and the shader references that the first one brought in.
    if (GetCopyCount() != 1)
        return;
    MarkNotReady();
    // The references and dependencies are in place before the load is requested. A handle that no
    // longer resolves to a shader is passed over.
    for (const SAFEID& id : m_shaderListHandles)
        if (auto* shader = ShaderMasterOf(id))
        {
            shader->AcquireRef();
            AddLoadingDependency(shader);
        }
    // Records that the references are held, so DestroyModel gives them back once even when it runs
    // for the last copy and again in the destructor.
    m_shaderListHeld = true;
    RequestLoad();
}

void RenderVertexModelMASTER::OnCopyDestroyed()
{
    ATTACHABLEMASTER::OnCopyDestroyed();
    if (GetCopyCount() == 0)
        DestroyModel();
}

void RenderVertexModelMASTER::LoadInBackground()
{
    LoadModel(m_fileName.S() ? m_fileName.S() : "");
    // The master becomes ready whatever LoadModel returned, so ready does not imply a mesh and
    // callers must still test for one.
    MarkReady();
}

bool RenderVertexModelMASTER::DestroyModel()
{
    // A load still running would be filling the members that FreeModel clears.
    AbortLoadInBackground();
    FreeModel();
    // The listed shaders were referenced by the first copy, whether the file loaded or not.
    if (m_shaderListHeld)
        for (const SAFEID& id : m_shaderListHandles)
            if (auto* shader = ShaderMasterOf(id))
                shader->ReleaseRef();
    // With the flag down, a further call releases no shader.
    m_shaderListHeld = false;
    MarkNotQueried();
    return true;
}

void RenderVertexModelMASTER::FreeModel()
{
    if (m_renderMesh)
    {
        m_pieces.clear();
        m_pieceFaceCount = 0;
        // Buffers are released by id through the renderer. Without a renderer the ids are just
        // forgotten below.
        if (g_renderer)
        {
            if (m_pieceVertexBuffer.Valid())
                g_renderer->ReleaseVertexBuffer(m_pieceVertexBuffer);
            if (m_pieceFaceBuffer.Valid())
                g_renderer->ReleaseFaceBuffer(m_pieceFaceBuffer);
        }
        m_pieceVertexBuffer = SAFEID::NOTVALID;
        m_pieceFaceBuffer = SAFEID::NOTVALID;
        // The shadow lists' buffer is the model's own: its copies do not hold it.
        if (g_renderer && m_renderMesh->m_shadowFaceBuffer.Valid())
            g_renderer->ReleaseFaceBuffer(m_renderMesh->m_shadowFaceBuffer);
        // Deleted after the shadow buffer's release, which reads its id from the mesh.
        delete m_renderMesh;
        m_renderMesh = nullptr;
        m_tags.clear();
        m_materialShaders.clear();
        m_defaultShader = SAFEID::NOTVALID;
    }
    // Cleared even without a mesh: a count left above zero would send the next ordinary mesh down
    // the console-native path.
    m_wiiPositionCount = 0;
    m_wiiUVCount = 0;
}

RVMTag* RenderVertexModelMASTER::GetTag(const char* name)
{
    if (!name)
        return nullptr;
    // The compare stops at 32 characters, so a name that fills its array without a closing zero is
    // not read past the end. The pointer returned leads into m_tags and is dead once the model is
    // freed.
    for (RVMTag& tag : m_tags)
        if (std::strncmp(tag.m_name, name, sizeof(tag.m_name)) == 0)
            return &tag;
    return nullptr;
}

int RenderVertexModelMASTER::GetVertexCount()
{
    if (!m_renderMesh)
        return 0;
    return m_wiiPositionCount > 0 ? m_wiiPositionCount : m_renderMesh->GetVertexCount();
}

int RenderVertexModelMASTER::FillBufferWithVertexData(float* positions, int maximum, float* uvs)
{
    // The caller provides room for 3 floats per vertex in positions and 2 in uvs, for the smaller
    // of maximum and GetVertexCount. The result is the number of vertices written, 0 on failure.
    if (!m_renderMesh || !positions)
        return 0;
    int n = GetVertexCount();
    if (maximum < n)
        n = maximum;
    if (m_wiiPositionCount > 0)
        return FillBufferWithWiiVertexData(positions, n, uvs);
    unsigned int size = 0, uvOffset = 0;
    // Gives the bytes per vertex and the offset of the first UV pair; the position is read from
    // offset 0. In RVFLighted3DTG, vertex 2 starts at byte 2 * 48 = 96 and its UV at 96 + 40 =
    // 136.
    switch (m_renderMesh->GetVertexFormat())
    {
    case RVFLightMapColor:
        size = 32, uvOffset = 16;
        break;
    case RVFLightMapNormalColor:
        size = 44, uvOffset = 28;
        break;
    case RVFLighted3D:
        size = 32, uvOffset = 24;
        break;
    case RVFLighted3DTG:
        size = 48, uvOffset = 40;
        break;
    case RVFColorLighted3D:
        size = 36, uvOffset = 28;
        break;
    case RVFColorLighted3DTG:
        size = 52, uvOffset = 44;
        break;
    default:
        LOG::e("RVFormat not supported");
        return 0;
    }
    // A zero or negative maximum leaves before the lock is taken.
    if (n <= 0)
        return 0;
    const uint8_t* vertices = static_cast<const uint8_t*>(m_renderMesh->LockVertexBuffer(0, n, false));
    if (!vertices)
        return 0;
    for (int i = 0; i < n; ++i)
    {
        const uint8_t* vertex = vertices + static_cast<size_t>(i) * size;
        std::memcpy(positions + 3 * i, vertex, 12);
        if (uvs)
            std::memcpy(uvs + 2 * i, vertex + uvOffset, 8);
    }
    m_renderMesh->UnLockVertexBuffer();
    return n;
}

int RenderVertexModelMASTER::FillBufferWithWiiVertexData(float* positions, int n, float* uvs)
{
    RenderVertexBuffer* buffer =
        g_renderer ? g_renderer->GetVertexBuffer(m_renderMesh->m_vertexBuffer) : nullptr;
    if (!buffer || n <= 0)
        return 0;
    const RenderVertexBuffer::ATTRIBUTE* position = nullptr;
    const RenderVertexBuffer::ATTRIBUTE* uv = nullptr;
    // This layout keeps positions and UVs in separate arrays of one block. The UV array may be
    // absent, the position array may not.
    for (int a = 0; a < buffer->m_attributeCount; ++a)
    {
        if (buffer->m_attributes[a].m_attribute == GX_VA_POS)
            position = &buffer->m_attributes[a];
        else if (buffer->m_attributes[a].m_attribute == GX_VA_TEX0)
            uv = &buffer->m_attributes[a];
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer->Lock(0, 0, false));
    if (!position || !bytes)
    {
        // The lock was taken before the position array was tested, so this way out has to undo it.
        if (bytes)
            buffer->Unlock();
        return 0;
    }
    // A file's offsets may point anywhere: only whole entries inside the block are read.
    const size_t size = buffer->m_customByteSize;
    // With a block of 100 bytes, an offset of 40 and entries of 12 bytes, 60 / 12 = 5 entries fit.
    // Testing the offset first keeps the unsigned subtraction from wrapping to a huge count.
    auto entriesInside = [size](const RenderVertexBuffer::ATTRIBUTE* array, size_t entry)
    { return array && array->m_offset <= size ? (size - array->m_offset) / entry : 0; };
    n = static_cast<int>(std::min<size_t>(static_cast<size_t>(n), entriesInside(position, 12)));
    const size_t uvCount = std::min<size_t>(static_cast<size_t>(m_wiiUVCount), entriesInside(uv, 8));
    for (int i = 0; i < n; ++i)
    {
        std::memcpy(positions + 3 * i, bytes + position->m_offset + static_cast<size_t>(i) * 12, 12);
        if (!uvs)
            continue;
        // There can be fewer UVs than positions; vertices beyond them get 0, 0 instead of stale
        // memory.
        if (static_cast<size_t>(i) < uvCount)
            std::memcpy(uvs + 2 * i, bytes + uv->m_offset + static_cast<size_t>(i) * 8, 8);
        else
            uvs[2 * i] = uvs[2 * i + 1] = 0.0f;
    }
    buffer->Unlock();
    return n;
}

void RenderVertexModelMASTER::FindObjectDependencies(int depth, std::map<CMDBASE*, ENTITYDATA*>* objects,
                                                     std::set<std::string>* files)
{
    ATTACHABLEMASTER::FindObjectDependencies(depth, objects, files);
    const char* name = m_fileName.S();
    // A name with a colon, such as a path with a drive, does not lie below the art folder and is
    // not listed.
    if (name && *name && !std::strchr(name, ':') && files)
        files->insert(std::string("data\\art\\") + name);
    // The material shaders are known once the file is read, so an unloaded model is loaded here on
    // the calling thread and dropped again at the end if no copy exists.
    const bool wasLoaded = m_renderMesh != nullptr;
    if (!wasLoaded && name)
        LoadModel(name);
    for (const SAFEID& id : m_materialShaders)
    {
        auto* shader = ShaderMasterOf(id);
        if (!shader)
            continue;
        // A shader already in the map keeps its first record. The new record stays in the map
        // after this call, and nothing here frees it.
        if (objects && objects->find(shader) == objects->end())
            (*objects)[shader] = new ENTITYDATA{0, shader, shader->GetName().S(), depth};
        shader->FindObjectDependencies(depth - 1, objects, files);
    }
    if (GetCopyCount() == 0 && !wasLoaded)
        DestroyModel();
}
