// Simple models (type code "KTMD"): built-in marker shapes (box, arrow, sphere, cylinder, cone, camera, look-at
// cross and others, chosen by the exact master name) and custom triangle meshes (a name starting with
// "custom"). A master is made on the first lookup of its name and has no attributes; each copy draws as one
// part of a shared CPU mesh (models/Mesh.h) with the shader "default", following its attachable position,
// scale, angle and opacity and a colour of its own. A part draws the vertex array and face list of its copy
// (or of the master for a copy that uses the master's data); whoever frees them gives the parts back first.
#pragma once

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "render/RenderVertex.h"
#include "resources/BgLoader.h"
#include "resources/ResourceManager.h"

class SIMPLEMODELRESOURCE;

// One built-in shape: white vertices with UVs and faceCount triangles.
struct SIMPLEMODELSHAPE
{
    const char* m_name;
    const RVNonLighted3D* m_vertices;
    int m_vertexCount;
    const unsigned short* m_faces;
    int m_faceCount;
};

// The shape of that exact master name (case counts); the sphere for any name without a shape of its own.
const SIMPLEMODELSHAPE& GetSimpleModelShape(const char* name);
// A name whose first 6 characters are "custom" in any case.
bool IsCustomSimpleModelName(const char* name);

// Custom triangle data: positions as white vertices with UV 0, and 3 indices a face.
class SIMPLEMODELDATA
{
public:
    SIMPLEMODELDATA() = default;
    SIMPLEMODELDATA(const SIMPLEMODELDATA&) = delete;
    SIMPLEMODELDATA& operator=(const SIMPLEMODELDATA&) = delete;
    ~SIMPLEMODELDATA() { Free(); }

    void Free();
    // False (nothing kept) unless both counts are above 0; the faces are left to be filled.
    bool SetVertices(const float* positions, int vertexCount, int faceCount);
    // Copies 3 x faceCount indices.
    void SetFaces(const unsigned short* faces);
    bool IsSet() const { return m_faces && m_vertices; }

    unsigned short* m_faces = nullptr;
    RVNonLighted3D* m_vertices = nullptr;
    int m_faceCount = 0;
    int m_vertexCount = 0;
};

// Published under the script type of its base; no attributes.
class SIMPLEMODELMASTER : public ATTACHABLEMASTER, public BGLOADERMASTER
{
public:
    // Looks the shader "default" up (logged when it is missing).
    SIMPLEMODELMASTER(RESOURCEMANAGER* manager, const char* name);
    // The copies go first, then the shader reference and the custom data.
    ~SIMPLEMODELMASTER() override;

    void OnCopyCreated() override;
    void OnCopyDestroyed() override;
    RESOURCE* NewCopy() override;
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }
    void LoadInBackground() override { MarkReady(); }
    const char* GetBgLoadingName() override { return GetFullName(); }
    // Custom data for the copies that use the master's; those copies give their parts back while the data
    // change and take new ones after.
    virtual void SetCustomData(const float* positions, int vertexCount, const unsigned short* faces, int faceCount);

    void AcquireShader();
    void ReleaseShader();
    // Frees the old data first; false (logged) for a count of 0 or less.
    bool SetCustomVertexData(const float* positions, int vertexCount, int faceCount);

    const SAFEID& GetShaderId() const { return m_shaderId; }
    const CONSTANTSTRING<char>& GetShaderName() const { return m_shaderName; }
    bool IsShaderAcquired() const { return m_shaderAcquired; }
    const SIMPLEMODELDATA& GetCustomData() const { return m_custom; }

private:
    // The active copies that draw the master's data, given their parts back (false) or new ones (true).
    void RefreshMasterDataUsers(bool add);

    SIMPLEMODELDATA m_custom;
    bool m_shaderAcquired = false;
    CONSTANTSTRING<char> m_shaderName;
    SAFEID m_shaderId;
};

// Published under the copies' script type RESOURCE.
class SIMPLEMODELRESOURCE : public ATTACHABLERESOURCE
{
public:
    explicit SIMPLEMODELRESOURCE(SIMPLEMODELMASTER* master) : ATTACHABLERESOURCE(master) {}
    // Gives the part back before the custom data go.
    ~SIMPLEMODELRESOURCE() override;

    SIMPLEMODELMASTER* GetSimpleModel() const { return static_cast<SIMPLEMODELMASTER*>(GetMaster()); }
    // White from now on.
    void Acquire() override;
    void OnActivate() override { AddMeshPart(); }
    void OnDeactivate() override { RemoveMeshPart(); }
    // Pushes the changed transform values and a pending colour to the part.
    void Step() override;
    // A new z-sort moves an active copy to the mesh master of that z.
    void SetZSort(int z) override;

    // False (logged) without a master; the first call finds the mesh master.
    virtual bool IsLoaded();
    virtual void SetColor(RGBCOLOR color);
    // Custom data of the copy, or (inMaster) of its master, which the copy then draws.
    virtual void SetCustomData(const float* positions, int vertexCount, const unsigned short* faces, int faceCount,
                               bool inMaster);

    // Gives an active copy's part back first; frees the old data; false (logged) for a count of 0 or less.
    bool SetCustomVertexData(const float* positions, int vertexCount, int faceCount);
    void AddMeshPart();
    void RemoveMeshPart();
    void GetNewMeshMasterId();

    RGBCOLOR GetColor() const { return m_color; }
    bool IsColorPending() const { return m_colorPending; }
    bool UsesMasterData() const { return m_useMasterData; }
    const SAFEID& GetMeshPartId() const { return m_meshPartId; }
    const SAFEID& GetMeshMasterId() const { return m_meshMasterId; }
    const SIMPLEMODELDATA& GetCustomData() const { return m_custom; }

private:
    RGBCOLOR m_color{0, 0, 0};
    SIMPLEMODELDATA m_custom;
    SAFEID m_meshPartId;
    SAFEID m_meshMasterId;
    bool m_meshMasterKnown = false;
    bool m_colorPending = false;
    bool m_useMasterData = false;
};

class SIMPLEMODELMANAGER : public RESOURCEMANAGER
{
public:
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(SIMPLEMODEL)
