// Render to texture: RENDERTOTEXTUREMASTER, the named description of a render target (its size in pixels or
// as a factor of the screen target, its kind, antialiasing and base colour), and its manager
// RENDERTOTEXTUREMANAGER (type code "RETT"), which adds a master for any name it is asked for.
//
// A master owns no pixels: while referenced it holds a reference on the texture master "rtt/<name>", whose
// build sizes the platform texture from this master and writes back its handle and the allocated size.
#pragma once

#include "foundation/vector.h"
#include "materials/TextureBaseWii.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"

class TEXTUREMASTER;

enum RTTSIZETYPE
{
    RTTSIZETYPE_PIXELS = 0,
    RTTSIZETYPE_FRAMEBUFFERFACTOR = 1
};

extern const CMDENUMWORD RENDERTOTEXTURETYPESTRINGS[];
extern const CMDENUMWORD RTTSIZETYPESTRINGS[];
extern const CMDENUMWORD RTTANTIALISINGSTRINGS[];

class RENDERTOTEXTUREMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(RENDERTOTEXTUREMASTER, RESOURCEMASTER)

public:
    RENDERTOTEXTUREMASTER(RESOURCEMANAGER* manager, const char* name);

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    // A width of 0 or less is refused and logged.
    virtual void SetWidth(float width);
    // A negative height is refused and logged; 0 is stored.
    virtual void SetHeight(float height);
    virtual void SetType(int type) { m_type = static_cast<RENDERTOTEXTURETYPE>(type); }
    virtual void SetSizeType(int sizeType) { m_sizeType = static_cast<RTTSIZETYPE>(sizeType); }
    virtual void SetBaseColor(RGBCOLOR color) { m_baseColor = color; }
    virtual void SetAntialising(int antialiasing) { m_antialiasing = static_cast<RTTANTIALISING>(antialiasing); }
    virtual void OnDump();

    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    int GetType() const { return m_type; }
    int GetSizeType() const { return m_sizeType; }
    RGBCOLOR GetBaseColor() const { return m_baseColor; }
    int GetAntialising() const { return m_antialiasing; }

    // Each acquire (re)builds the target's texture; the release that leaves no user destroys it.
    void AcquireRef();
    void ReleaseRef();
    // Takes a reference on the texture master "rtt/<name>" (destroying an earlier build first). Counts as
    // built only when that texture master came back with a platform texture; otherwise the reference is
    // given back at once.
    void BuildTexture();
    // Releases the texture master when built; the stored handle and real size stay.
    void DestroyTexture();

    // The size asked for: Width and Height in pixels, or as factors of the renderer's screen target.
    int GetDesiredWidth() const;
    int GetDesiredHeight() const;
    // The allocated size once there is one, else the desired size.
    int GetEffectiveWidth() const { return m_realWidth >= 0 ? m_realWidth : GetDesiredWidth(); }
    int GetEffectiveHeight() const { return m_realHeight >= 0 ? m_realHeight : GetDesiredHeight(); }
    // From the texture master's build.
    void SetRealDimension(int width, int height);
    void SetTextureMasterId(const SAFEID& id) { m_textureMasterId = id; }
    const SAFEID& GetTextureMasterId() const { return m_textureMasterId; }
    // The texture master of the stored handle, or null.
    TEXTUREMASTER* GetTextureMaster() const;

    int GetRefCount() const { return m_refCount; }
    bool IsBuilt() const { return m_built; }

private:
    int m_refCount = 0;
    bool m_built = false;
    int m_realWidth = -1;
    int m_realHeight = -1;
    float m_width = 128.0f;
    float m_height = 128.0f;
    RENDERTOTEXTURETYPE m_type = RENDERTOTEXTURETYPE_COLOR;
    RTTSIZETYPE m_sizeType = RTTSIZETYPE_PIXELS;
    RTTANTIALISING m_antialiasing = RTTANTIALISING_DEFAULT;
    RGBCOLOR m_baseColor = RGBCOLOR::BLACK;
    SAFEID m_textureMasterId;
};

class RENDERTOTEXTUREMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "rendertotexture".
    RENDERTOTEXTUREMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    void Step() override {}
    int GetMastersCmdTypeToSave() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(RENDERTOTEXTURE)
