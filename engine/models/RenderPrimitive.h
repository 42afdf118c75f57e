// Procedural render primitives: the primitive masters (a flat patch of grid cells or a unit box, the shader it
// is drawn with and its render-pass flags), their copies, and their manager RENDERPRIMITIVEMANAGER (type code
// "RPRI"). So far the masters keep their settings and hand out copies that keep their placement; no mesh is
// built or drawn yet.
#pragma once

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "render/RenderVertex.h"
#include "resources/ResourceManager.h"

enum RENDERPRIMITIVETYPE
{
    RENDERPRIMITIVETYPE_PATCH = 0,
    RENDERPRIMITIVETYPE_BOX = 1
};

class RENDERPRIMITIVEMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(RENDERPRIMITIVEMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;

    RESOURCE* NewCopy() override;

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

private:
    VECTOR3 m_resolution{1.0f, 1.0f, 1.0f};
    VECTOR3 m_size{1.0f, 1.0f, 1.0f};
    int m_primitiveType = RENDERPRIMITIVETYPE_PATCH;
    int m_vertexFormat = RVFNonLighted3D;
    CONSTANTSTRING<char> m_renderShader;
    int m_renderPassesFlags = 1;
};

// A copy of a primitive, placed by its user.
class RENDERPRIMITIVERESOURCE : public ATTACHABLERESOURCE
{
public:
    using ATTACHABLERESOURCE::ATTACHABLERESOURCE;
};

class RENDERPRIMITIVEMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "renderprimitive".
    RENDERPRIMITIVEMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(RENDERPRIMITIVE)
