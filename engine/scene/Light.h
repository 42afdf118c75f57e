// Lights, the resource kind "LGHT": LIGHTMASTER, a light definition read from templates; LIGHTRESOURCE, a
// copy hung on an actor, with its world box, blink, hardware light object and shadow camera; and
// LIGHTMANAGER, which each frame chooses at most eight active lights, works out which of them reach each
// render object and its ambient colour, loads the active lights into GX for each pass and places the shadow
// cameras.
#pragma once

#include <cstdint>
#include <vector>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "foundation/BoundingBox.h"
#include "gx/GX.h"
#include "mtx/MTX.h"
#include "resources/ResourceManager.h"
#include "scene/Camera.h"

class RENDEROBJECT;
class TEXTUREMASTER;

enum LIGHTTYPE : int
{
    LT_AMBIENT = 0,
    LT_DIRECTIONAL,
    LT_POINT,
    LT_SPOT,
};
extern const CMDENUMWORD LIGHTTYPESTRINGS[5];

enum SHADOWQUALITY : int
{
    SQ_LOW = 0,
    SQ_MED,
    SQ_HIGH,
};
extern const CMDENUMWORD SHADOWQUALITYSTRINGS[4];

// Scales of the hardware spot cut-off and of the point and spot reach.
extern float LIGHTFOVFACTOR;
extern float LIGHTRANGEFACTOR;
extern const unsigned int LightIDTable[8];

// What the material set-up reads of an active light's shadow: its depth-ramp and projection texture
// matrices, its shadow camera's platform view (GX 3 x 4) and its depth texture.
struct LIGHTSHADOWSETUP
{
    Mtx m_rampTextureMatrix = {};
    Mtx m_projectionTextureMatrix = {};
    Mtx m_cameraView = {};
    TEXTUREMASTER* m_depthTexture = nullptr;
};

class LIGHTRESOURCE;

// The light's shadow set-up; false when it casts no shadow or has no shadow texture.
bool GetLightShadowSetUp(const LIGHTRESOURCE* light, LIGHTSHADOWSETUP& out);

// What the renderer's light passes and shadow maps read of an active light: its master's type, shadow switch
// and name, the GX light id it was loaded into this frame, its shadow camera and its depth texture.
struct LIGHTPASSINFO
{
    LIGHTTYPE m_type = LT_AMBIENT;
    bool m_castShadows = false;
    uint32_t m_gxLightId = 0;
    const char* m_name = "";
    CAMERA* m_shadowCamera = nullptr;
    TEXTUREMASTER* m_depthTexture = nullptr;
};

// False for a light without a master.
bool GetLightPassInfo(const LIGHTRESOURCE* light, LIGHTPASSINFO& out);
// Whether the light's shadow camera marked entry `drawListEntry` of the frame's draw list as a caster.
bool IsLightShadowCaster(const LIGHTRESOURCE* light, int drawListEntry);

class LIGHTMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(LIGHTMASTER, ATTACHABLEMASTER)

public:
    enum : uint32_t
    {
        OPTION_USELIGHTAABB = 1,
        OPTION_CASTSHADOWS = 2,
        OPTION_BLINK = 4,
    };

    LIGHTMASTER(RESOURCEMANAGER* manager, const char* name);
    ~LIGHTMASTER() override;
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 2; }
    RESOURCE* NewCopy() override;
    // Refits the box when the type, range or cone changed; loads or drops the projection texture by its
    // users.
    void Step() override;
    void OnLoad() override;

    // Attribute setters, in table order.
    virtual void SetColor(RGBCOLOR color);
    virtual void SetSpecular(RGBCOLOR color);
    virtual void SetDiffuseFactor(float factor);
    virtual void SetSpecularFactor(float factor);
    virtual void SetType(int type) { m_type = type; }
    virtual void SetLightMask(int mask) { m_lightMask = mask; }
    virtual void SetRenderPassMask(int mask) { m_renderPassMask = mask; }
    virtual void SetRange(float range) { m_range = range; }
    virtual void SetLightPriority(int priority) { m_lightPriority = priority; }
    virtual void SetUseLightAABB(bool on) { SetOption(OPTION_USELIGHTAABB, on); }
    virtual void SetCastShadows(bool on) { SetOption(OPTION_CASTSHADOWS, on); }
    virtual void SetShadowMap(const CONSTANTSTRING<char>& name) { m_shadowMap = name; }
    virtual void SetShadowMapFactor(float factor) { m_shadowMapFactor = factor; }
    virtual void SetShadowMapZBias(float bias) { m_shadowMapZBias = bias; }
    virtual void SetQuality(int quality) { m_quality = quality; }
    virtual void SetRotateDirection(const QUATERNION& rotation) { m_rotateDirection = rotation; }
    virtual void SetAttenuation0(float value) { m_attenuation[0] = value; }
    virtual void SetAttenuation1(float value) { m_attenuation[1] = value; }
    virtual void SetAttenuation2(float value) { m_attenuation[2] = value; }
    virtual void SetProjectionFov(float fov) { m_projectionFov = fov; }
    // Requests a reload while copies use the texture, even for an unchanged name.
    virtual void SetProjectTexture(const CONSTANTSTRING<char>& name);
    virtual void SetNearClip(float near) { m_nearClip = near; }
    virtual void SetBlink(bool on) { SetOption(OPTION_BLINK, on); }
    virtual void SetBlinkTime(const VECTOR2& range) { m_blinkTime = range; }
    virtual void SetBlinkPeriod(const VECTOR2& range) { m_blinkPeriod = range; }
    virtual void SetColorTo(RGBCOLOR color) { m_colorTo = color; }

    RGBCOLOR GetColor() const { return m_color; }
    RGBCOLOR GetSpecular() const { return m_specular; }
    float GetDiffuseFactor() const { return m_diffuseFactor; }
    float GetSpecularFactor() const { return m_specularFactor; }
    int GetType() const { return m_type; }
    int GetLightMask() const { return m_lightMask; }
    int GetRenderPassMask() const { return m_renderPassMask; }
    float GetRange() const { return m_range; }
    int GetLightPriority() const { return m_lightPriority; }
    bool GetUseLightAABB() const { return (m_options & OPTION_USELIGHTAABB) != 0; }
    bool GetCastShadows() const { return (m_options & OPTION_CASTSHADOWS) != 0; }
    const CONSTANTSTRING<char>& GetShadowMap() const { return m_shadowMap; }
    float GetShadowMapFactor() const { return m_shadowMapFactor; }
    float GetShadowMapZBias() const { return m_shadowMapZBias; }
    int GetQuality() const { return m_quality; }
    const QUATERNION& GetRotateDirection() const { return m_rotateDirection; }
    float GetAttenuation0() const { return m_attenuation[0]; }
    float GetAttenuation1() const { return m_attenuation[1]; }
    float GetAttenuation2() const { return m_attenuation[2]; }
    float GetProjectionFov() const { return m_projectionFov; }
    const CONSTANTSTRING<char>& GetProjectTexture() const { return m_projectTexture; }
    float GetNearClip() const { return m_nearClip; }
    bool GetBlink() const { return (m_options & OPTION_BLINK) != 0; }
    const VECTOR2& GetBlinkTime() const { return m_blinkTime; }
    const VECTOR2& GetBlinkPeriod() const { return m_blinkPeriod; }
    RGBCOLOR GetColorTo() const { return m_colorTo; }

    // Projection-texture users: the first one loads the texture.
    void AcquireProjectionTexture();
    void ReleaseProjectionTexture();
    void BuildProjectionTexture();
    void DestroyProjectionTexture();
    TEXTUREMASTER* GetProjectionTexture() const { return m_projectionTexture; }
    int GetProjectionUsers() const { return m_projectionUsers; }

private:
    void SetOption(uint32_t bit, bool on) { m_options = on ? (m_options | bit) : (m_options & ~bit); }
    // The box of the light kind: the unit box with UseLightAABB, the spot cone's volume, or +-Range.
    void FitBox();

    bool m_boxFitted = false;
    int m_lastType = 0;
    float m_lastRange = 0.0f;
    float m_lastProjectionFov = 0.0f;
    TEXTUREMASTER* m_projectionTexture = nullptr;
    bool m_projectionReload = false;
    int m_projectionUsers = 0;
    bool m_projectionLoaded = false;
    RGBCOLOR m_color{0, 0, 0};
    RGBCOLOR m_specular{0, 0, 0};
    float m_diffuseFactor = 1.0f;
    float m_specularFactor = 1.0f;
    int m_type = LT_AMBIENT;
    int m_lightMask = 1;
    int m_renderPassMask = 1;
    float m_range = 100.0f;
    int m_lightPriority = 0;
    CONSTANTSTRING<char> m_shadowMap;
    float m_shadowMapFactor = 0.0f;
    float m_shadowMapZBias = -0.001f;
    int m_quality = SQ_MED;
    QUATERNION m_rotateDirection;
    float m_attenuation[3] = {0.0f, 0.0f, 0.0f};
    float m_projectionFov = 60.0f;
    CONSTANTSTRING<char> m_projectTexture;
    float m_nearClip = 0.1f;
    VECTOR2 m_blinkTime{0.1f, 0.5f};
    VECTOR2 m_blinkPeriod{0.3f, 0.5f};
    RGBCOLOR m_colorTo{0, 0, 0};
    uint32_t m_options = 0;
};

class LIGHTRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_CMD_DECLARE(LIGHTRESOURCE, RESOURCE)

public:
    explicit LIGHTRESOURCE(LIGHTMASTER* master);
    // Stops using the projection texture and gives back the shadow texture.
    ~LIGHTRESOURCE() override;
    bool DoCloneAttributes(CMDBASE* source) override;
    void Acquire() override;
    void OnActivate() override;
    void OnDeactivate() override;
    // Box, blink, axes and the shadow map's texture, once a frame while active.
    void Step() override;

    virtual void SetColor(RGBCOLOR color);
    virtual void SetSpecular(RGBCOLOR color) { m_specular = color; }
    virtual void SetLightMask(int mask) { m_lightMask = mask; }
    virtual void SetDiffuseFactor(float factor) { m_diffuseFactor = factor; }
    virtual void SetSpecularFactor(float factor) { m_specularFactor = factor; }
    RGBCOLOR GetColor() const { return m_color; }
    RGBCOLOR GetSpecular() const { return m_specular; }
    int GetLightMask() const { return m_lightMask; }
    float GetDiffuseFactor() const { return m_diffuseFactor; }
    float GetSpecularFactor() const { return m_specularFactor; }

    LIGHTMASTER* GetLightMaster() const { return static_cast<LIGHTMASTER*>(GetMaster()); }
    int GetRenderPassMask() const;
    // Opacity x DiffuseFactor; below 0.001 the light is off.
    float GetIntensity() const { return m_opacity * m_diffuseFactor; }
    void CalculateBoundingBox();
    void MarkLightsUpdate();
    // Loads the copy as GX light `index` of this frame's sorted list.
    void UpdateLightObject(int index);
    const GXLightObj& GetLightObject() const { return m_lightObject; }
    GXColor GetHardwareColor() const { return m_hardwareColor; }
    TEXTUREMASTER* GetShadowTexture() const { return m_shadowTexture; }
    CAMERA& GetShadowCamera() { return m_shadowCamera; }
    BOUNDINGBOX& GetLightBox() { return m_lightBox; }
    const VECTOR3& GetDirection() const { return m_direction; }
    float GetBlinkTimeLeft() const { return m_blinkTimeLeft; }
    float GetBlinkCyclePeriod() const { return m_blinkCyclePeriod; }

    // 1 << the copy's place in this frame's active list, 0 when inactive.
    uint32_t m_lightBit = 0;
    uint32_t m_hardwareLightId = 0;

private:
    void _BuildShadowMap();
    void _DestroyShadowMap();
    void Blink();

    int m_lightMask = 1;
    float m_diffuseFactor = 1.0f;
    float m_specularFactor = 1.0f;
    RGBCOLOR m_color{255, 255, 255};
    RGBCOLOR m_specular{255, 255, 255};
    BOUNDINGBOX m_lightBox;
    float m_blinkTimeLeft = 0.0f;
    float m_blinkCyclePeriod = 1.0f;
    VECTOR3 m_direction{0.0f, 0.0f, 1.0f};
    VECTOR3 m_worldPosition{0.0f, 0.0f, 0.0f};
    VECTOR3 m_up{0.0f, 1.0f, 0.0f};
    TEXTUREMASTER* m_shadowTexture = nullptr;
    CAMERA m_shadowCamera;
    GXLightObj m_lightObject = {};
    GXColor m_hardwareColor = {255, 255, 255, 255};
};

class LIGHTMANAGER : public RESOURCEMANAGER
{
public:
    static constexpr int MAX_ACTIVE_LIGHTS = 8;
    static constexpr int LIGHT_GROUPS = 31;

    // Reads the template file "light".
    LIGHTMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Init() override;

    // The frame's active lights: at most eight copies of intensity 0.001 or more, sorted.
    void PrepareActiveLights();
    // The object's lit and partly-lit masks and ambient colour.
    void SetUpLightsFor(RENDEROBJECT* object);
    void UpdateLightsForWII();
    void PrepareShadowmapCameras();
    void SetLastLightsUpdate(unsigned int mask);
    // ambient + colour per channel, kept to 8 bits.
    virtual void GetVertexColorLighted(RGBCOLOR ambient, RGBCOLOR colour, const VECTOR3& position,
                                       unsigned int lights, RGBCOLOR& out);

    LIGHTRESOURCE* m_activeLights[MAX_ACTIVE_LIGHTS] = {};
    int m_activeLightCount = 0;
    std::vector<LIGHTRESOURCE*> m_shadowLights;
    int m_updateCounters[LIGHT_GROUPS] = {};
};

KORVAN_RESOURCEMANAGER_EXTERN(LIGHT)
