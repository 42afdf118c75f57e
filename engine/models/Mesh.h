// Shared CPU meshes: MESHMANAGER ("MESH", no template file; a lookup by a missing name makes the master),
// MESHMASTER, one shared mesh per shader, render Z, pass flags and user prefix, and MESHRESOURCE, one mesh
// part of it. Small drawables (decals, mesh decals, simple models, curves) hand their part a pointer to their
// own vertex array and face list and set its position, scale, angle, opacity and colour; the master is a
// render object that sets its shader up once per pass and streams the parts' vertices, transformed on the
// CPU, to the GX FIFO.
#pragma once

#include "foundation/Quaternion.h"
#include "foundation/vector.h"
#include "render/RenderObject.h"
#include "render/RenderVertex.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"

class MESHRESOURCE;
class SHADERMASTER;

// Published under the script type of its base; no commands or attributes.
class MESHMASTER : public RESOURCEMASTER, public RENDEROBJECT
{
public:
    KORVAN_HEAP_CHILD(MESHMASTER, RESOURCEMASTER)

    MESHMASTER(RESOURCEMANAGER* manager, const char* name);
    // Hidden, its shader given back, then its copies deleted.
    ~MESHMASTER() override;

    virtual void SetZSort(int z);
    void Render() override;
    bool RenderPass() override;
    void SetRenderZ(int z) override { m_renderZ = z; }
    int GetRenderZ() const override { return m_renderZ; }
    bool IsSolid() const override { return true; }
    RESOURCE* NewCopy() override;
    // Registers the master in its render-Z bucket once a copy is in use.
    void Step() override;

    // The counts and face list of the first user; later calls change nothing.
    void SetStructureData(int vertexCount, const unsigned short* faces, int faceCount);
    // Gives the shader reference back (logged when the shader is gone) and forgets the shader.
    void ReleaseShader();
    // Gives the held shader back and takes a reference on the new one.
    void SwitchShader(const SAFEID& shader);

    const SAFEID& GetShaderId() const { return m_shaderId; }
    int GetVertexCount() const { return m_vertexCount; }
    int GetFaceCount() const { return m_faceCount; }
    const unsigned short* GetFaces() const { return m_faces; }
    float GetIdleTime() const { return m_idleTime; }
    void SetIdleTime(float seconds) { m_idleTime = seconds; }
    MESHRESOURCE* GetFirstCopy() const { return m_firstCopy; }

private:
    friend class MESHRESOURCE;

    // Sends one part's faces to GX.
    void DrawCopy(const MESHRESOURCE& copy) const;

    SAFEID m_shaderId;
    MESHRESOURCE* m_firstCopy = nullptr;
    MESHRESOURCE* m_lastCopy = nullptr;
    int m_vertexCount = 0;
    int m_faceCount = 0;
    const unsigned short* m_faces = nullptr;
    int m_renderZ = 0;
    float m_idleTime = 0.0f;
};

// One mesh part. Its user's vertex array and face list are not copied: they stay the user's and must outlive
// the part's use (the user gives the part back before it frees them).
class MESHRESOURCE : public RESOURCE
{
public:
    KORVAN_HEAP_CHILD(MESHRESOURCE, RESOURCE)

    explicit MESHRESOURCE(MESHMASTER* master);
    // Leaves the master's copy list.
    ~MESHRESOURCE() override;

    void OnActivate() override;
    void OnDeactivate() override { Reset(); }
    void Step() override {}

    // The part draws these vertices with this face list (faceCount triangles of three indices).
    virtual void SetData(const RVNonLighted3D* vertices, int vertexCount, const unsigned short* faces,
                         int faceCount);
    void SetPos(const VECTOR3& position) { m_position = position; }
    void SetScale(const VECTOR3& scale) { m_scale = scale; }
    void SetScale(float x, float y, float z) { m_scale = VECTOR3(x, y, z); }
    void SetAng(const QUATERNION& angle) { m_angle = angle; }
    // Alpha = opacity x 255, truncated; the part is shown from now on.
    void SetOpacity(float opacity);
    void SetColor(RGBCOLOR color);
    // The part draws each vertex with its own diffuse colour (its alpha scaled by the part's opacity once
    // one is set) in place of the part's colour; shown from now on (ribbon curves).
    void UseVertexColors();
    // Position and scale 0, identity angle, alpha -1, no data, not shown, white, the part's colour.
    void Reset();

    const VECTOR3& GetPos() const { return m_position; }
    const VECTOR3& GetScale() const { return m_scale; }
    const QUATERNION& GetAng() const { return m_angle; }
    int GetAlpha() const { return m_alpha; }
    bool IsShown() const { return m_shown != 0; }
    bool UsesVertexColors() const { return m_vertexColors; }
    RGBCOLOR GetColor() const { return RGBCOLOR(m_red, m_green, m_blue); }
    const RVNonLighted3D* GetVertices() const { return m_vertices; }
    int GetVertexCount() const { return m_vertexCount; }
    const unsigned short* GetFaces() const { return m_faces; }
    int GetFaceCount() const { return m_faceCount; }
    MESHRESOURCE* GetNextInMesh() const { return m_nextInMesh; }

private:
    friend class MESHMASTER;

    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_scale{0.0f, 0.0f, 0.0f};
    int m_alpha = -1;
    QUATERNION m_angle;
    const RVNonLighted3D* m_vertices = nullptr;
    int m_vertexCount = 0;
    const unsigned short* m_faces = nullptr;
    int m_faceCount = 0;
    unsigned char m_shown = 0;
    unsigned char m_red = 255;
    unsigned char m_green = 255;
    unsigned char m_blue = 255;
    bool m_vertexColors = false;
    MESHRESOURCE* m_nextInMesh = nullptr;
    MESHRESOURCE* m_prevInMesh = nullptr;
};

class MESHMANAGER : public RESOURCEMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    // Steps copies and masters, then removes the masters idle for more than 3 s of real time.
    void Step() override;

    // The shared mesh of "%s_%d_%d_%s" (shader name, z, pass flags, prefix); pass flags of 0 or less take the
    // shader's RenderPassesFlags. SAFEID::NOTVALID when the shader or the master is missing.
    virtual SAFEID GetMeshMasterId(const SAFEID& shader, int zSort, int passFlags, const char* prefix);
    // Removes at once every master with no copy in use.
    void RemoveAllUnusedMasters();
};

KORVAN_RESOURCEMANAGER_EXTERN(MESH)

// Gives the mesh part of the handle back (when it still exists) and clears the handle.
void ReleaseMeshPart(SAFEID& part);
