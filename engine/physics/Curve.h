// Ribbon curves: a flat textured strip through an ordered list of up to 129 points, two vertices a point,
// joined into a triangle strip that shows from both sides. CURVEMASTER holds the definition (width, texture,
// colour and alpha gradients from the first point to the last, camera facing); CURVERESOURCE is the live
// copy with the points, the vertices and one part of a shared mesh master (models/Mesh.h) keyed by its
// shader, its render Z and its point count. The pair has no manager of its own: it is the base of the
// electric arcs (physics/Tesla.h) and the ribbon trails (effects/Polytrail.h), whose copies fill the points
// each step and push their transform to the part.
#pragma once

#include <cstdint>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "render/RenderVertex.h"
#include "resources/BgLoader.h"

class MESHRESOURCE;

class CURVEMASTER : public ATTACHABLEMASTER, public BGLOADERMASTER
{
    KORVAN_CMD_DECLARE(CURVEMASTER, ATTACHABLEMASTER)

public:
    // Bits of the flag word.
    enum FLAG : uint32_t
    {
        LOOKCAMERA = 1u << 0
    };
    // Colours and alphas of one end of the ribbon: entry 0 the first point, entry 1 the last.
    struct GRADIENT
    {
        float m_alphaUp = 1.0f;
        float m_alphaDown = 1.0f;
        RGBCOLOR m_colorUp = RGBCOLOR::WHITE;
        RGBCOLOR m_colorDown = RGBCOLOR::WHITE;
    };
    static constexpr int GRADIENT_ENTRIES = 2;

    CURVEMASTER(RESOURCEMANAGER* manager, const char* name);
    // The copies go first, then the shader reference and a pending load.
    ~CURVEMASTER() override;

    // The attachable master's, then Width, Texture and LookCamera, then entry 1 and entry 0 of each
    // gradient attribute; false for a source of another kind.
    bool DoCloneAttributes(CMDBASE* source) override;
    // The shader is held from the first copy to the last.
    void OnCopyCreated() override;
    void OnCopyDestroyed() override;
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }
    void LoadInBackground() override { MarkReady(); }
    // The master's name, "" when it has none.
    const char* GetBgLoadingName() override;

    // Width and LookCamera take effect at each copy's next vertex update.
    virtual void SetWidth(float width) { m_width = width; }
    // Looks the shader master of the name up and switches every copy's part to it.
    virtual void SetTexture(const TEXTUREDESC& texture);
    virtual void SetLookCamera(bool on);
    // Each stores entry `index` (0 or 1; others are ignored) and recolours every copy.
    virtual void SetColorUp(unsigned long index, RGBCOLOR color);
    virtual void SetAlphaUp(unsigned long index, float alpha);
    virtual void SetColorDown(unsigned long index, RGBCOLOR color);
    virtual void SetAlphaDown(unsigned long index, float alpha);

    float GetWidth() const { return m_width; }
    const TEXTUREDESC& GetTexture() const { return m_texture; }
    bool GetLookCamera() const { return (m_flags & LOOKCAMERA) != 0; }
    // Entry `index`; the default entry's value for an index past the two.
    RGBCOLOR GetColorUp(unsigned long index) const { return Entry(index).m_colorUp; }
    float GetAlphaUp(unsigned long index) const { return Entry(index).m_alphaUp; }
    RGBCOLOR GetColorDown(unsigned long index) const { return Entry(index).m_colorDown; }
    float GetAlphaDown(unsigned long index) const { return Entry(index).m_alphaDown; }
    const GRADIENT& GetGradient(int index) const { return Entry(static_cast<unsigned long>(index)); }

    // Switches to the shader of the handle: the held reference moves to it, and every copy gives its part
    // back, chooses its mesh master anew and (when active) takes a new part.
    void SetShader(const SAFEID& shader);
    void AcquireShader();
    void ReleaseShader();
    const SAFEID& GetShaderId() const { return m_shaderId; }
    bool IsShaderHeld() const { return m_shaderHeld; }

private:
    const GRADIENT& Entry(unsigned long index) const;
    // Every copy in the master's copy list recomputes its colours.
    void RecolorCopies();

    bool m_shaderHeld = false;
    GRADIENT m_gradient[GRADIENT_ENTRIES];
    TEXTUREDESC m_texture;
    float m_width = 1.0f;
    uint32_t m_flags = LOOKCAMERA;
    SAFEID m_shaderId;
};

// Published under the copies' script type RESOURCE.
class CURVERESOURCE : public ATTACHABLERESOURCE
{
public:
    static constexpr int MAX_POINTS = 129;
    static constexpr int MAX_SEGMENTS = MAX_POINTS - 1;
    static constexpr int MAX_VERTICES = 2 * MAX_POINTS;
    // Indices of one segment: its quad as two triangles in each winding.
    static constexpr int SEGMENT_INDICES = 12;

    explicit CURVERESOURCE(CURVEMASTER* master);
    // Gives the part back.
    ~CURVERESOURCE() override;

    CURVEMASTER* GetCurve() const { return static_cast<CURVEMASTER*>(GetMaster()); }
    // Fetches the texture rectangle, sizes the ribbon (CheckMesh) and takes a part.
    void OnActivate() override;
    // No points, no part.
    void OnDeactivate() override;
    // A new render Z moves a copy with points to the mesh master of that Z.
    void SetZSort(int z) override;
    // Builds or resizes the points; nothing here.
    virtual void CheckMesh() {}
    // Fetches the texture rectangle of the shader's frame once the shader resolves; always true.
    virtual bool IsLoaded();

    // Sets the point count (not checked against MAX_POINTS: the kinds keep it within); false when it is the
    // current count. A new count moves the copy to the mesh master of that count and recolours it.
    bool CheckNumPoints(int count);
    // Point parameters i / (n - 1) and the vertex colours from the master's gradients and the copy's
    // opacity; every point goes back to the origin.
    void UpdateColor();
    // Vertex positions and texture coordinates from the points, turned to the camera when the master asks.
    void UpdateMesh();
    void GetNewMeshMasterId();
    void AddMeshPart();
    void RemoveMeshPart();
    // The part when the handle still resolves.
    MESHRESOURCE* GetMeshPart() const;

    int GetPointCount() const { return m_pointCount; }
    const VECTOR3& GetPoint(int i) const { return m_points[i]; }
    float GetPointParameter(int i) const { return m_pointParameters[i]; }
    const RVNonLighted3D& GetVertex(int i) const { return m_vertices[i]; }
    const SAFEID& GetMeshPartId() const { return m_meshPartId; }
    const SAFEID& GetMeshMasterId() const { return m_meshMasterId; }
    float GetUStart() const { return m_uStart; }
    float GetUEnd() const { return m_uEnd; }
    float GetVDown() const { return m_vDown; }
    float GetVUp() const { return m_vUp; }
    static const unsigned short* GetFaces() { return m_faces; }

protected:
    // The current camera's position in the copy's local frame (the world origin's without a camera).
    VECTOR3 LocalCameraPosition() const;
    // Vertices 2i and 2i + 1 at point i minus and plus the side scaled to half the width, with the u
    // coordinate of the parameter (the default rectangle gives 0.025 to 0.975).
    void PlaceVertexPair(int i, const VECTOR3& side, float parameter);
    // The camera-facing side at point i: (point - camera) x (b - a), or point - camera when that is zero.
    static VECTOR3 CameraSide(const VECTOR3& point, const VECTOR3& camera, const VECTOR3& a,
                              const VECTOR3& b);

    VECTOR3 m_points[MAX_POINTS];
    float m_pointParameters[MAX_POINTS] = {};
    RVNonLighted3D m_vertices[MAX_VERTICES];
    float m_uStart = 0.0f;
    float m_uEnd = 1.0f;
    float m_vDown = 0.0f;
    float m_vUp = 1.0f;
    int m_pointCount = 0;
    SAFEID m_meshPartId;
    SAFEID m_meshMasterId;
    bool m_rectangleFetched = false;

    // Every ribbon's index list: 128 segments of 12 indices, filled by the first CheckNumPoints.
    static unsigned short m_faces[MAX_SEGMENTS * SEGMENT_INDICES];
    static bool m_facesCreated;
};
