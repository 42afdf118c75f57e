// Procedural render primitives (type code "RPRI"): the primitive masters RENDERPRIMITIVEMASTER describe a flat
// patch of grid cells or a unit box, the shader it is drawn with and its render-pass flags. The first copy has
// the master build one RenderMesh on a loader thread, written straight as GX arrays and a display list; the
// copies RENDERPRIMITIVERESOURCE hang on actors and draw their own copy of that mesh at their transform. The
// manager is g_RENDERPRIMITIVEManager.
#pragma once

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "foundation/BoundingBox.h"
#include "render/RenderVertex.h"
#include "resources/BgLoader.h"
#include "resources/ResourceManager.h"

class RenderMesh;

enum RENDERPRIMITIVETYPE
{
    RENDERPRIMITIVETYPE_PATCH = 0,
    RENDERPRIMITIVETYPE_BOX = 1
};

extern const CMDENUMWORD RENDERPRIMITIVETYPESTRINGS[];

class RENDERPRIMITIVEMASTER : public ATTACHABLEMASTER, public BGLOADERMASTER
{
    KORVAN_CMD_DECLARE(RENDERPRIMITIVEMASTER, ATTACHABLEMASTER)

public:
    RENDERPRIMITIVEMASTER(RESOURCEMANAGER* manager, const char* name);
    // Aborts a pending build and deletes the mesh.
    ~RENDERPRIMITIVEMASTER() override;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    RESOURCE* NewCopy() override;
    // The first copy takes the shader (RenderShader, else "default") and requests the build.
    void OnCopyCreated() override;
    // The last copy gone: the mesh is deleted and the shader given back.
    void OnCopyDestroyed() override;
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }
    void LoadInBackground() override;
    const char* GetBgLoadingName() override { return GetFullName(); }

    virtual void SetPrimitiveType(int type) { m_primitiveType = type; }
    virtual void SetVertexFormat(int format) { m_vertexFormat = format; }
    virtual void SetRenderShader(const CONSTANTSTRING<char>& name) { m_renderShader = name; }
    // Refused (logged) unless every component is above 0.
    virtual void SetResolution(const VECTOR3& resolution);
    virtual void SetSize(const VECTOR3& size) { m_size = size; }
    virtual void SetRenderPassesFlags(int flags) { m_renderPassesFlags = flags; }

    int GetPrimitiveType() const { return m_primitiveType; }
    int GetVertexFormat() const { return m_vertexFormat; }
    const CONSTANTSTRING<char>& GetRenderShader() const { return m_renderShader; }
    const VECTOR3& GetResolution() const { return m_resolution; }
    const VECTOR3& GetSize() const { return m_size; }
    int GetRenderPassesFlags() const { return m_renderPassesFlags; }

    // A new mesh of the current attributes into *mesh (an empty one for an unknown type) and its box.
    void CreateNewMesh(RenderMesh** mesh, BOUNDINGBOX* box) const;
    RenderMesh* GetRenderMesh() const { return m_renderMesh; }
    const SAFEID& GetShaderId() const { return m_shaderId; }
    // The box the copies draw with, and a counter of its changes.
    const BOUNDINGBOX& GetMeshBox() const { return m_meshBox; }
    int GetMeshBoxChanges() const { return m_meshBoxChanges; }

private:
    void _BuildMesh();
    void _DestroyMesh();
    void CreatePatch(RenderMesh* mesh, BOUNDINGBOX* box) const;
    void CreateBox(RenderMesh* mesh, BOUNDINGBOX* box) const;
    // The mesh's one sub-mesh over its whole display list of `listBytes` bytes.
    void AddListSubMesh(RenderMesh* mesh, int vertexCount, int faceCount, unsigned int listBytes) const;

    VECTOR3 m_resolution{1.0f, 1.0f, 1.0f};
    VECTOR3 m_size{1.0f, 1.0f, 1.0f};
    int m_primitiveType = RENDERPRIMITIVETYPE_PATCH;
    int m_vertexFormat = RVFNonLighted3D;
    CONSTANTSTRING<char> m_renderShader;
    int m_renderPassesFlags = 1;
    SAFEID m_shaderId;
    bool m_shaderHeld = false;
    RenderMesh* m_renderMesh = nullptr;
    BOUNDINGBOX m_meshBox;
    int m_meshBoxChanges = 0;
};

// A copy of a primitive: its own copy of the master's mesh, placed at the copy's transform.
class RENDERPRIMITIVERESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_CMD_DECLARE(RENDERPRIMITIVERESOURCE, RESOURCE)

public:
    explicit RENDERPRIMITIVERESOURCE(RENDERPRIMITIVEMASTER* master) : ATTACHABLERESOURCE(master) {}
    // Deletes the mesh copy.
    ~RENDERPRIMITIVERESOURCE() override;

    RENDERPRIMITIVEMASTER* GetPrimitive() const { return static_cast<RENDERPRIMITIVEMASTER*>(GetMaster()); }
    void OnActivate() override;
    void OnDeactivate() override;
    // False until the master's mesh is built; then the mesh copy exists.
    bool IsReady() override;
    void SetZSort(int z) override;
    // The mesh copy takes the copy's transform, opacity, light mask and the master's pass flags and box.
    void Step() override;

    RenderMesh* GetMeshCopy() const { return m_meshCopy; }

private:
    void MakeMeshCopy();

    RenderMesh* m_meshCopy = nullptr;
};

class RENDERPRIMITIVEMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "renderprimitive".
    RENDERPRIMITIVEMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(RENDERPRIMITIVE)
