// The collision meshes manager, its masters with their mesh file, and the copies.
#include "physics/CollisionMesh.h"

#include <cstring>
#include <string>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "physics/FacesOctree.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"

KORVAN_CMD_DEFINE_ABSTRACT(COLLISIONMESHMASTER, ATTACHABLEMASTER)

CMDINFO COLLISIONMESHMASTER::_CMD_COLLISIONMESHMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO COLLISIONMESHMASTER::_ATT_COLLISIONMESHMASTER[] = {
    AttRow<ATTTYPE_STRING>("FileName", &COLLISIONMESHMASTER::GetFileName, &COLLISIONMESHMASTER::SetFileName),
    AttRow<ATTTYPE_INT>("CategoryGroup", &COLLISIONMESHMASTER::GetCategoryGroup,
                        &COLLISIONMESHMASTER::SetCategoryGroup),
    AttRow<ATTTYPE_INT>("CollisionMask", &COLLISIONMESHMASTER::GetCollisionMask,
                        &COLLISIONMESHMASTER::SetCollisionMask),
    AttRow<ATTTYPE_RGB>("BoxColor", &COLLISIONMESHMASTER::GetBoxColor, &COLLISIONMESHMASTER::SetBoxColor),
    KORVAN_ATT_END_ROW,
};

KORVAN_CMD_DEFINE_ABSTRACT(COLLISIONMESHRESOURCE, RESOURCE)

CMDINFO COLLISIONMESHRESOURCE::_CMD_COLLISIONMESHRESOURCE[] = {KORVAN_CMD_END_ROW};
ATTINFO COLLISIONMESHRESOURCE::_ATT_COLLISIONMESHRESOURCE[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(COLLISIONMESH)

// ---------------------------------------------------------------------------------------------------------------
// The mesh file: little-endian values read byte by byte, a value cut short by the end of the file reading as
// 0 in its missing bytes.

struct COLMESHFILEREADER
{
    const uint8_t* m_bytes;
    uint32_t m_size;
    // Byte moves this on even past the end, so it can exceed m_size; RecordsLeft and Skip
    // therefore compare the two before subtracting, or the unsigned difference would wrap.
    uint32_t m_at = 0;

    uint8_t Byte() { return m_at < m_size ? m_bytes[m_at++] : (++m_at, 0); }
    uint16_t U16()
    {
        // The low byte is taken in its own statement because the operands of | have no fixed order
        // of evaluation: the bytes 0x34, 0x12 must give 0x1234.
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    float F32()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<uint32_t>(Byte()) << (8 * i);
        // Copying the bits gives the float without reading a uint32_t through a float pointer,
        // which the language leaves undefined.
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    VECTOR3 V3()
    {
        // x and y are read before the constructor call, since the order in which arguments are
        // evaluated is not fixed and the three reads could otherwise change places.
        const float x = F32(), y = F32();
        return VECTOR3(x, y, F32());
    }
    // Whole records of `size` bytes left, at most `count`.
    uint32_t RecordsLeft(uint32_t size, uint32_t count) const
    {
        // With 70 bytes left, records of 32 bytes and a count of 3, the answer is 2: the partial
        // record does not count.
        const uint32_t left = m_at < m_size ? (m_size - m_at) / size : 0;
        return left < count ? left : count;
    }
    void Skip(uint32_t count)
    {
        // Comparing count with what is left, rather than adding it to m_at first, keeps a large
        // count from wrapping; a skip beyond the end stops at m_size.
        const uint32_t left = m_at < m_size ? m_size - m_at : 0;
        m_at = count < left ? m_at + count : m_size;
    }

    // One node record and its descendants into node; false (logged) for a refused tree.
    bool ReadNode(COLLISIONMESHMASTER& mesh, FacesOctreeNode& node, int level, int32_t& faceCounter);
};

// Reads depth first: a node's header, its own faces, then its children's records. faceCounter is
// shared by the whole recursion, so faces are numbered in file order; a node with 2 faces met at
// counter 5 owns faces 5 and 6. After a false the partly filled tree still hangs on the root, and
// ReadMesh drops it.
bool COLMESHFILEREADER::ReadNode(COLLISIONMESHMASTER& mesh, FacesOctreeNode& node, int level,
                                 int32_t& faceCounter)
{
    // The file decides how deep the recursion goes, so the limit bounds the stack. The root is
    // level 1, and a tree of exactly COLMESH_MAX_TREE_DEPTH levels passes.
    if (level > COLMESH_MAX_TREE_DEPTH)
    {
        LOG::e("COLLISIONMESHMASTER::SetOctreeNodeData - Error, the tree is deeper than %d levels!",
               COLMESH_MAX_TREE_DEPTH);
        return false;
    }
    const int16_t count = S16();
    node.m_splitAxis = S16();
    node.m_hasChildren = Byte() != 0;
    node.m_splitValue = F32();
    node.m_boxMin = V3();
    node.m_boxMax = V3();
    // Must precede the writes below, which index the mesh's arrays by face number. With 10 faces,
    // a counter of 8 and a count of 3 the sum is 11, and the tree is refused. Both terms come from
    // 16-bit counts, so the sum cannot overflow.
    if (count < 0 || faceCounter + count > mesh.m_faceArraySize)
    {
        LOG::e("COLLISIONMESHMASTER::SetOctreeNodeData - Error, a node lists faces past the face count %d!",
               mesh.m_faceArraySize);
        return false;
    }
    if (count > 0)
    {
        node.m_faces = COLMESHMEMORY::TakeFaceNumbers(count);
        if (!node.m_faces)
        {
            LOG::e("COLLISIONMESHMASTER::SetOctreeNodeData - no memory for %d faces", count);
            return false;
        }
        // Set only once the array exists, so a failed allocation does not leave a count without
        // faces.
        node.m_faceCount = count;
    }
    for (int i = 0; i < count; ++i)
    {
        const int32_t face = faceCounter + i;
        node.m_faces[i] = face;
        // Three corners per face: face 4 fills entries 12 to 14.
        for (int k = 0; k < 3; ++k)
            mesh.m_faceVertices[3 * face + k] = U16();
        // The file holds a material number per face only when its flag is set; reading one
        // regardless would shift every later value.
        mesh.m_faceMaterials[face] = mesh.m_hasFaceMaterials ? S16() : 0;
    }
    // Moved on before the children are read, so their faces are numbered after this node's.
    faceCounter += count;
    if (!node.m_hasChildren)
        return true;
    // Not a refusal: the node becomes a leaf, no child records are read for it, and the load goes
    // on.
    if (!node.HasSplit())
    {
        LOG::e("COLLISIONMESHMASTER::SetOctreeNodeData - Error, marked as it got children, but got no "
               "partition!");
        node.m_hasChildren = false;
        return true;
    }
    // The reference stores each new node in its parent before it is read, so a failure further
    // down leaves it reachable from the root.
    for (FacesOctreeNode*& child : node.m_child)
    {
        child = COLMESHMEMORY::TakeNode();
        if (!child || !ReadNode(mesh, *child, level + 1, faceCounter))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

COLLISIONMESHMANAGER::COLLISIONMESHMANAGER()
{
    SetTemplateName("COLLISIONMESH");
}

bool COLLISIONMESHMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* COLLISIONMESHMANAGER::NewMaster(const char* name)
{
    return new COLLISIONMESHMASTER(this, name);
}

const char* COLLISIONMESHMANAGER::GetResourceTypeCode()
{
    return "KCOM";
}

int COLLISIONMESHMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_COLLISIONMESHMASTERId;
}

// ---------------------------------------------------------------------------------------------------------------
// Master

COLLISIONMESHMASTER::COLLISIONMESHMASTER(RESOURCEMANAGER* manager, const char* name)
    : ATTACHABLEMASTER(manager, name)
{
    MarkNotQueried();
}

COLLISIONMESHMASTER::~COLLISIONMESHMASTER()
{
    // Within a destructor the virtual call runs this class's DestroyModel, even if a derived class
    // overrides it.
    DestroyModel();
}

void COLLISIONMESHMASTER::SetFileName(const CONSTANTSTRING<char>& name)
{
    if (name.Length() > 0)
        SetName(name);
    // A string without a buffer compares as "", since strcmp must not be given null.
    const char* current = m_fileName.S() ? m_fileName.S() : "";
    const char* given = name.S() ? name.S() : "";
    if (std::strcmp(current, given) != 0 && IsMeshLoaded())
    {
        LOG::l("Load model");
        LoadModel(given);
    }
    m_fileName = name;
}

bool COLLISIONMESHMASTER::DoCloneAttributes(CMDBASE* source)
{
    // The base attributes are copied first, so a source of another type can return false with
    // those already taken over. The rest goes through the setters, and a non-empty FileName
    // therefore renames this master too.
    if (!ATTACHABLEMASTER::DoCloneAttributes(source))
        return false;
    auto* other = dynamic_cast<COLLISIONMESHMASTER*>(source);
    if (!other)
        return false;
    SetFileName(other->GetFileName());
    SetCategoryGroup(other->GetCategoryGroup());
    SetCollisionMask(other->GetCollisionMask());
    SetBoxColor(other->GetBoxColor());
    return true;
}

RESOURCE* COLLISIONMESHMASTER::NewCopy()
{
    return new COLLISIONMESHRESOURCE(this);
}

void COLLISIONMESHMASTER::OnCopyCreated()
{
    ATTACHABLEMASTER::OnCopyCreated();
    // Only the step to one copy asks for a load; later copies share the mesh or the request
    // already made. A mesh that is already loaded needs no request.
    if (GetCopyCount() != 1 || IsMeshLoaded())
        return;
    // Has to come before the request: the loader thread may finish at once, and marking afterwards
    // would overwrite its MarkReady.
    MarkNotReady();
    RequestLoad();
}

void COLLISIONMESHMASTER::OnCopyDestroyed()
{
    ATTACHABLEMASTER::OnCopyDestroyed();
    // A load still under way is waited for (or taken out of the queue) before the mesh goes.
    if (GetCopyCount() <= 0)
        DestroyModel();
}

void COLLISIONMESHMASTER::LoadInBackground()
{
    // A missing name is passed as "", which LoadModel turns down for its length.
    if (LoadModel(m_fileName.S() ? m_fileName.S() : ""))
        MarkReady();
    else
        MarkNotQueried();
}

void COLLISIONMESHMASTER::EditMaterial(int)
{
    LOG::i("This virtual function is used to set properties in the materials");
}

// While a load is under way these read nothing of what the loader thread writes.
int COLLISIONMESHMASTER::GetNumVertex()
{
    // GetTree's acquire load pairs with the release store at the end of ReadMesh, so a non-null
    // tree comes with its finished counts.
    const FacesOctree* tree = GetTree();
    return tree ? tree->m_vertexCount : 0;
}

int COLLISIONMESHMASTER::GetNumFaces()
{
    const FacesOctree* tree = GetTree();
    return tree ? tree->m_faceCount : 0;
}

int COLLISIONMESHMASTER::GetNumMaterials()
{
    // m_materialCount is a plain field that the load writes early, so it is read only after the
    // loaded flag has been seen.
    return IsMeshLoaded() ? m_materialCount : 0;
}

bool COLLISIONMESHMASTER::HasColMaterials()
{
    return GetNumMaterials() != 0;
}

ColMeshMaterial COLLISIONMESHMASTER::GetColMeshMaterial(int index)
{
    // Without a mesh the count is 0, so every index gets the fallback. The material is returned by
    // value and outlives the mesh.
    if (index >= 0 && index < GetNumMaterials())
        return m_materials[index];
    ColMeshMaterial fallback = {};
    std::strcpy(fallback.m_name, "default");
    return fallback;
}

bool COLLISIONMESHMASTER::LoadModel(const char* name)
{
    if (!name || std::strlen(name) < 3)
        return false;
    // Looks at the pointers themselves, because ReadMesh would overwrite them without freeing what
    // they hold.
    if (m_tree || m_materials)
    {
        LOG::e("CollisionMesh already loaded: %s", GetName().S());
        return false;
    }
    const std::string path = std::string("data/art/") + name;
    // The name is checked before the prefix is added. A name that fails, or a file that does not
    // exist, leaves loader null and shares the error path of a failed Open.
    FILELOADER* loader = FILESYSTEM::IsDiscPath(name) && g_fileSystem && g_fileSystem->Exists(path.c_str())
                             ? FILELOADERCreator()
                             : nullptr;
    if (!loader || !loader->Open(path.c_str(), false))
    {
        LOG::e("Could not load:%s", path.c_str());
        delete loader;
        return false;
    }
    const uint32_t size = loader->GetFileSize();
    // ReadMesh copies whatever it keeps, so no part of the mesh points into these bytes once the
    // loader is deleted. A missing buffer is passed as size 0, which is refused.
    const char* bytes = size > 0 ? loader->GetFileInBuffer() : nullptr;
    const bool read = ReadMesh(reinterpret_cast<const uint8_t*>(bytes), bytes ? size : 0);
    delete loader;
    return read;
}

// Takes the file in its fixed order: version, materials, counts and flags, positions, optional
// extra vectors, then the face tree. Each failure leaves through refuse, which frees whatever was
// built so far, and the mesh is published only by the last store.
bool COLLISIONMESHMASTER::ReadMesh(const uint8_t* bytes, uint32_t size)
{
    const bool detectBox = GetBoundingBoxMode() == BBOXUPDATEMODE_DETECTINGAME;
    m_tree = new FacesOctree();
    COLMESHFILEREADER file{bytes, size};
    // A null message means the reason has already been logged where it was found.
    auto refuse = [this](const char* message)
    {
        if (message)
            LOG::e("%s", message);
        FreeMesh();
        return false;
    };
    if (!m_tree->m_root)
        return refuse("COLLISIONMESHMASTER::SetOctreeData - null parent Node!");
    if (size == 0)
        return refuse("Could not load render vertex model version");
    m_version = file.Byte();

    if (file.Byte() != 0)
    {
        // The count is a signed byte, so at most 127 materials fit and 0x80 or above reads as
        // negative. The memcpy below relies on the check for whole records: 5 materials need 160
        // bytes.
        const int8_t count = static_cast<int8_t>(file.Byte());
        if (count < 0 || file.RecordsLeft(sizeof(ColMeshMaterial), static_cast<uint32_t>(count)) <
                             static_cast<uint32_t>(count))
            return refuse("Could not read all material info");
        if (count > 0)
        {
            m_materials = new ColMeshMaterial[count];
            std::memcpy(m_materials, bytes + file.m_at, sizeof(ColMeshMaterial) * static_cast<size_t>(count));
            // A name that fills its record is cut at its last byte.
            for (int i = 0; i < count; ++i)
                m_materials[i].m_name[sizeof(m_materials[i].m_name) - 1] = 0;
            file.Skip(sizeof(ColMeshMaterial) * static_cast<uint32_t>(count));
        }
        m_materialCount = static_cast<uint16_t>(count);
    }

    const int16_t vertexCount = file.S16();
    const int16_t faceCount = file.S16();
    // Counts are signed 16-bit values: anything above 32767 in the file arrives negative and ends
    // here.
    if (vertexCount < 0 || faceCount < 0)
        return refuse("KCO reached limit of vertex or faces");
    m_tree->m_vertexCount = vertexCount;
    m_tree->m_faceCount = faceCount;

    // This count, not vertexCount, sizes the position array and bounds the face indices;
    // vertexCount is only stored in the tree.
    const int16_t positionCount = file.S16();
    m_hasFaceMaterials = m_tree->m_hasFaceMaterials = file.Byte() != 0;
    m_tree->m_extraVectors = file.Byte() != 0;
    m_tree->m_depth = file.S16();
    if (positionCount < 0)
        return refuse("KCO reached limit of vertex or faces");
    // Both sizes are set before the arrays are taken, because FreeMesh gives the arrays back by
    // these sizes, also after a refusal. At most 3 x 32767 = 98301 values.
    m_vertexValueCount = 3 * positionCount;
    m_faceArraySize = faceCount;
    m_positions = COLMESHMEMORY::TakeFloats(m_vertexValueCount);
    m_faceMaterials = COLMESHMEMORY::TakeShorts(faceCount);
    m_faceVertices = COLMESHMEMORY::TakeIndices(3 * faceCount);
    // A null array counts as a failure only if it was to hold something, so a mesh without faces
    // passes.
    if ((m_vertexValueCount > 0 && !m_positions) || (faceCount > 0 && (!m_faceMaterials || !m_faceVertices)))
        return refuse("COLLISIONMESHMASTER::SetOctreeData - no memory for the mesh");
    if (faceCount > 0)
    {
        // ReadNode writes only the faces that nodes list, while the index check below reads all of
        // them.
        std::memset(m_faceMaterials, 0, sizeof(int16_t) * static_cast<size_t>(faceCount));
        std::memset(m_faceVertices, 0, sizeof(uint16_t) * 3 * static_cast<size_t>(faceCount));
    }
    for (int i = 0; i < m_vertexValueCount; ++i)
        m_positions[i] = file.F32();
    // The extra vectors, 12 bytes per position, are passed over and not kept; the tree's records
    // start after them.
    if (m_tree->m_extraVectors)
        file.Skip(12u * static_cast<uint32_t>(positionCount));

    int32_t faceCounter = 0;
    if (!file.ReadNode(*this, *m_tree->m_root, 1, faceCounter))
        return refuse(nullptr);
    // Faces no node lists keep the indices 0: like every listed one, they must name stored positions.
    for (int i = 0; i < 3 * faceCount; ++i)
        if (m_faceVertices[i] >= positionCount)
        {
            // Entry 14 belongs to face 14 / 3 = 4. A mesh with faces but no positions also ends
            // here, as index 0 is not below 0.
            LOG::e("COLLISIONMESHMASTER::SetOctreeData - face %d names vertex %d of %d", i / 3,
                   m_faceVertices[i], positionCount);
            return refuse(nullptr);
        }

    // Comes after the index check, so LayOut is given only indices that name stored positions.
    if (!m_tree->LayOut(m_positions, m_faceVertices))
        return refuse("COLLISIONMESHMASTER::SetOctreeData - no memory for the mesh");
    if (detectBox)
        StoreBoundingBox(m_tree->m_root->m_boxMin, m_tree->m_root->m_boxMax);
    // Must stay the last write: a thread that sees true through IsMeshLoaded also sees everything
    // stored before it.
    m_meshLoaded.store(true, std::memory_order_release);
    return true;
}

bool COLLISIONMESHMASTER::DestroyModel()
{
    // Comes first because the loader thread may still be filling the very fields that FreeMesh
    // releases.
    AbortLoadInBackground();
    FreeMesh();
    return true;
}

// Also clears a half-built mesh for ReadMesh. It does not abort a load itself, since a refusal
// calls it from within that load.
void COLLISIONMESHMASTER::FreeMesh()
{
    // Cleared before anything is freed, so GetTree gives null from here on; a tree pointer fetched
    // earlier is valid only until the delete below.
    m_meshLoaded.store(false, std::memory_order_release);
    COLMESHMEMORY::GiveFloats(m_positions, m_vertexValueCount);
    COLMESHMEMORY::GiveShorts(m_faceMaterials, m_faceArraySize);
    COLMESHMEMORY::GiveIndices(m_faceVertices, 3 * m_faceArraySize);
    m_positions = nullptr;
    m_faceMaterials = nullptr;
    m_faceVertices = nullptr;
    // The sizes are reset only after the arrays were given back by them; a repeated call then
    // finds null pointers and sizes of 0.
    m_vertexValueCount = 0;
    m_faceArraySize = 0;
    delete m_tree;
    m_tree = nullptr;
    delete[] m_materials;
    m_materials = nullptr;
    m_materialCount = 0;
    m_hasFaceMaterials = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Copies

COLLISIONMESHRESOURCE::~COLLISIONMESHRESOURCE()
{
    Release();
}

void COLLISIONMESHRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    // Comes after the base step, so the flags are still set while that runs; this line leaves an
    // inactive copy's flags alone.
    if (IsActive())
        ClearChangeFlags(ATTACHABLECHANGE_POS | ATTACHABLECHANGE_SCALE | ATTACHABLECHANGE_ANG);
}
