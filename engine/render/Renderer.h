// RENDERER, the renderer singleton (g_renderer, root name "renderer"), and RENDERPASS, one pass of its frame.
//
// The renderer keeps the visible render objects in 512 render-Z buckets (Register / Release), copies them
// once a frame into its draw list and runs its pass list over them (ProcessRendering); each pass draws the
// objects whose pass flags meet its render flag within its render-Z range (RenderAllObjects). It also holds
// the script face (commands, attributes, user options, the rendering script), the cameras, the screen
// geometry, the vertex- and face-buffer tables with their deferred release, and, in RendererWii.cpp, its GX
// half: the video mode, the clear, the five-slot frame queue driven by the draw-done breakpoint and the
// retraces, the render-state cache and the draw calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "command/CmdBase.h"
#include "foundation/HeapManager.h"
#include "foundation/Queue.h"
#include "foundation/SafeTable.h"
#include "foundation/matrix.h"
#include "gx/GX.h"
#include "render/RenderObject.h"
#include "render/RenderVertex.h"

class CAMERA;
class ACTOR;
class RENDERPASS;
class RENDERTOTEXTUREMASTER;
class TEXTUREMASTER;
class RenderVertexBuffer;
class RenderFaceBuffer;
class LIGHTRESOURCE;
struct LIGHTPASSINFO;
enum LIGHTTYPE : int;

typedef int KORVANERROR;

enum RENDERPASSMODE
{
    RPM_DEFAULT = 0,
    RPM_SHADOWMAP,
    RPM_REFLECTION,
    RPM_BLOOMING,
    RPM_SHADOWBLUR,
    RPM_FOCUSBLUR,
    RPM_BLOOMANDFOCUSBLUR,
    RPM_CUBEMAP,
    RPM_SPECIAL
};

enum RENDEROPTIONS
{
    RO_NONE = 0,
    RO_SHADOWMAP,
    RO_PPL,
    RO_SPECULAR,
    RO_ENVIROMENT,
    RO_BLOOM,
    RO_FOCUSBLUR,
    RO_FOG,
    RO_VERTICALFOG,
    RO_SPOTLIGHTS,
    RO_EMISSIVE,
    RO_LIGHTMAP,
    RO_COUNT
};

enum TGALPHABLENDING
{
    TGAB_INVALID = 0,
    TGAB_DISABLED,
    TGAB_BLEND,
    TGAB_REPLACE,
    TGAB_MULTIPLY,
    TGAB_ADD,
    TGAB_WEIGHTEDADD,
    TGAB_COUNT
};

enum RENDERUSEROPTIONS
{
    RUO_SHADOWS = 0,
    RUO_PPL,
    RUO_SPECULAR,
    RUO_BLOOM,
    RUO_FOCUSBLUR,
    RUO_ENVIROMENT,
    RUO_EMISSIVE,
    RUO_LIGHTMAP,
    RUO_DISTORTION,
    RUO_SPOTLIGHTS,
    RUO_COUNT
};

enum RENDERTRANSFORMATIONMATRIX
{
    RTM_WORLD = 0,
    RTM_VIEW = 1,
    RTM_PROJECTION = 2,
    RTM_COUNT = 9
};

enum SHADERCULLING
{
    SC_NONE = 0,
    SC_CLOCK,
    SC_COUNTERCLOCK
};

enum SHADERFILTERING
{
    SF_NONE = 0,
    SF_LINEAL,
    SF_BILINEAL,
    SF_TRILINEAL,
    SF_ANISOTROPIC
};

// The texture object of the shadow comparison's ramp (RENDERER::CreateShadowMapRampTex16).
extern GXTexObj g_RampTex16Obj;

extern const CMDENUMWORD RENDERPASSMODESTRINGS[];
extern const CMDENUMWORD RENDEROPTIONSSTRINGS[];
extern const CMDENUMWORD RENDERORDERSTRINGS[];
extern const CMDENUMWORD RENDEROBJECTFILTERSTRINGS[];
extern const CMDENUMWORD RENDERPASSDIFFUSEMODESTRINGS[];
extern const CMDENUMWORD TGALPHABLENDINGSTRINGS[];
extern const CMDENUMWORD RENDERBLURPASSMODESTRINGS[];
extern const CMDENUMWORD SHADERBLENDSTRINGS[];
extern const CMDENUMWORD RENDERUSEROPTIONSSTRINGS[];
extern const uint32_t TGALPHABLENDINGMASKS[TGAB_COUNT];

namespace Att
{
struct RENDERER_Main
{
    VECTOR4 m_focusBlurValues{0.0f, 0.0f, 0.0f, 0.0f};
    VECTOR4 m_gpuAux[8] = {};
    VECTOR4 m_gpuBloomOptions{0.0f, 0.0f, 0.0f, 0.0f};
    VECTOR2 m_blurOffset{0.0f, 0.0f};
    VECTOR2 m_blurScale{1.0f, 1.0f};
    VECTOR2 m_blurTextureSize{1.0f, 1.0f};
    float m_bloomThreshold = 0.5f;
    float m_bloomGaussianDeviation = 1.0f;
    float m_bloomGaussianMultiplier = 1.5f;
    float m_bloomGaussianMean = 0.0f;
    float m_bloomExposure = 1.0f;
    float m_bloomBlendFactor = 0.9f;
    int m_bloomGaussianPasses = 1;
    float m_bloomAuxiliary = 0.0f;
    int m_blurMode = 1; // LOOPBACK
    int m_blurBlend = 0;
    float m_blurIntensity = 0.8f;
    float m_blurRotation = 0.0f;
    int m_blurZSort = 0;
    int m_focusBlurPasses = 1;
    float m_focusBlurDeviation = 1.0f;
    CONSTANTSTRING<char> m_renderingScript;
    RGBCOLOR m_bloomBrightness = RGBCOLOR::WHITE;
};

struct RENDERPASS_Main
{
    VECTOR2 m_size{1.0f, 1.0f};
    VECTOR2 m_offset{0.0f, 0.0f};
    CONSTANTSTRING<char> m_cameraName;
    CONSTANTSTRING<char> m_renderToTextureName;
    int m_renderToTextureSurface = 0;
    int m_renderFlag = 0;
    int m_zsortMin = -255;
    int m_zsortMax = 255;
    int m_requires = RO_NONE;
    int m_mode = RPM_DEFAULT;
    CONSTANTSTRING<char> m_auxTextures[10];
    CONSTANTSTRING<char> m_callback;
    CONSTANTSTRING<char> m_callbackString[4];
    CONSTANTSTRING<char> m_reflectionActor;
    float m_gaussianDeviation = 7.0f;
    float m_gaussianMultiplier = 1.5f;
    float m_gaussianMean = 0.0f;
    float m_globalDiffuseOpacity = 1.0f;
    int m_renderOrder = 0;
    int m_renderFilter = 0;
    CONSTANTSTRING<char> m_vertexShader;
    CONSTANTSTRING<char> m_pixelShader;
    int m_requiresDiffuseTexture = 0;
    int m_alphaBlending[6] = {TGAB_BLEND, TGAB_REPLACE,     TGAB_MULTIPLY,
                              TGAB_ADD,   TGAB_WEIGHTEDADD, TGAB_INVALID};
    uint32_t m_switches = 0xFE5F;
    RGBCOLOR m_backgroundColor = RGBCOLOR::BLACK;
};
} // namespace Att

// Runs before (PrePass; false skips the pass) and after (PostPass) the pass that owns it.
class RENDERPASSCALLBACK
{
public:
    explicit RENDERPASSCALLBACK(RENDERPASS* pass) : m_pass(pass) {}
    virtual ~RENDERPASSCALLBACK() = default;
    virtual bool PrePass() = 0;
    virtual bool PostPass() = 0;

    RENDERPASS* m_pass;
};

class RENDERPASS : public CMDBASE
{
    KORVAN_CMD_DECLARE(RENDERPASS, CMDBASE)

public:
    // Bits of the switch word, one per bool attribute.
    enum SWITCH : uint32_t
    {
        ENABLED = 1u << 0,
        USEAPPBACKGROUNDCOLOR = 1u << 1,
        ERASEONSTART = 1u << 2,
        ERASEZBUFFER = 1u << 3,
        ERASESTENCIL = 1u << 4,
        UPDATEMESHES = 1u << 5,
        UPDATEDECALS = 1u << 6,
        CHECKDECALUPDATE = 1u << 7,
        USEBLOOMCOLOR = 1u << 8,
        USENORMALMAPS = 1u << 9,
        USESPECULAR = 1u << 10,
        USEENVIROMENT = 1u << 11,
        USEEMISSIVE = 1u << 12,
        USESPOTLIGHTS = 1u << 13,
        USESHADOWS = 1u << 14,
        USEFOCUSBLUR = 1u << 15
    };
    enum TARGET
    {
        TARGET_NONE = 0,
        TARGET_BACKBUFFER = 1,
        TARGET_TEXTURE = 2
    };

    RENDERPASS();
    ~RENDERPASS() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;
    bool DoCloneAttributes(CMDBASE* source) override;

    // Attribute accessors in table order.
    bool GetEnabled() const { return Switch(ENABLED); }
    void SetEnabled(bool on) { SetSwitch(ENABLED, on); }
    const CONSTANTSTRING<char>& GetCameraName() const { return m_main.m_cameraName; }
    void SetCameraName(const CONSTANTSTRING<char>& name);
    const CONSTANTSTRING<char>& GetRenderToTextureName() const { return m_main.m_renderToTextureName; }
    void SetRenderToTextureName(const CONSTANTSTRING<char>& name);
    int GetRenderToTextureSurface() const { return m_main.m_renderToTextureSurface; }
    void SetRenderToTextureSurface(int surface) { m_main.m_renderToTextureSurface = surface; }
    int GetRenderFlag() const { return m_main.m_renderFlag; }
    void SetRenderFlag(int flag) { m_main.m_renderFlag = flag; }
    int GetZsortMin() const { return m_main.m_zsortMin; }
    void SetZsortMin(int z) { m_main.m_zsortMin = z; }
    int GetZsortMax() const { return m_main.m_zsortMax; }
    void SetZsortMax(int z) { m_main.m_zsortMax = z; }
    const VECTOR2& GetSize() const { return m_main.m_size; }
    void SetSize(const VECTOR2& size) { m_main.m_size = size; }
    const VECTOR2& GetOffset() const { return m_main.m_offset; }
    void SetOffset(const VECTOR2& offset) { m_main.m_offset = offset; }
    int GetRequires() const { return m_main.m_requires; }
    void SetRequires(int value) { m_main.m_requires = value; }
    int GetMode() const { return m_main.m_mode; }
    void SetMode(int mode) { m_main.m_mode = mode; }
    bool GetUseAppBackgroundColor() const { return Switch(USEAPPBACKGROUNDCOLOR); }
    void SetUseAppBackgroundColor(bool on) { SetSwitch(USEAPPBACKGROUNDCOLOR, on); }
    RGBCOLOR GetBackgroundColor() const { return m_main.m_backgroundColor; }
    void SetBackgroundColor(RGBCOLOR colour) { m_main.m_backgroundColor = colour; }
    bool GetEraseOnStart() const { return Switch(ERASEONSTART); }
    void SetEraseOnStart(bool on) { SetSwitch(ERASEONSTART, on); }
    bool GetEraseZBuffer() const { return Switch(ERASEZBUFFER); }
    void SetEraseZBuffer(bool on) { SetSwitch(ERASEZBUFFER, on); }
    bool GetEraseStencil() const { return Switch(ERASESTENCIL); }
    void SetEraseStencil(bool on) { SetSwitch(ERASESTENCIL, on); }
    bool GetUpdateMeshes() const { return Switch(UPDATEMESHES); }
    void SetUpdateMeshes(bool on) { SetSwitch(UPDATEMESHES, on); }
    bool GetUpdateDecals() const { return Switch(UPDATEDECALS); }
    void SetUpdateDecals(bool on) { SetSwitch(UPDATEDECALS, on); }
    bool GetCheckDecalUpdate() const { return Switch(CHECKDECALUPDATE); }
    void SetCheckDecalUpdate(bool on) { SetSwitch(CHECKDECALUPDATE, on); }
    const CONSTANTSTRING<char>& GetCallback() const { return m_main.m_callback; }
    void SetCallback(const CONSTANTSTRING<char>& name);
    const CONSTANTSTRING<char>& GetCallbackString1() const { return m_main.m_callbackString[0]; }
    void SetCallbackString1(const CONSTANTSTRING<char>& text) { m_main.m_callbackString[0] = text; }
    const CONSTANTSTRING<char>& GetCallbackString2() const { return m_main.m_callbackString[1]; }
    void SetCallbackString2(const CONSTANTSTRING<char>& text) { m_main.m_callbackString[1] = text; }
    const CONSTANTSTRING<char>& GetCallbackString3() const { return m_main.m_callbackString[2]; }
    void SetCallbackString3(const CONSTANTSTRING<char>& text) { m_main.m_callbackString[2] = text; }
    const CONSTANTSTRING<char>& GetCallbackString4() const { return m_main.m_callbackString[3]; }
    void SetCallbackString4(const CONSTANTSTRING<char>& text) { m_main.m_callbackString[3] = text; }
    bool GetUseBloomColor() const { return Switch(USEBLOOMCOLOR); }
    void SetUseBloomColor(bool on) { SetSwitch(USEBLOOMCOLOR, on); }
    bool GetUseNormalMaps() const { return Switch(USENORMALMAPS); }
    void SetUseNormalMaps(bool on) { SetSwitch(USENORMALMAPS, on); }
    bool GetUseSpecular() const { return Switch(USESPECULAR); }
    void SetUseSpecular(bool on) { SetSwitch(USESPECULAR, on); }
    bool GetUseEnviroment() const { return Switch(USEENVIROMENT); }
    void SetUseEnviroment(bool on) { SetSwitch(USEENVIROMENT, on); }
    bool GetUseEmissive() const { return Switch(USEEMISSIVE); }
    void SetUseEmissive(bool on) { SetSwitch(USEEMISSIVE, on); }
    bool GetUseSpotLights() const { return Switch(USESPOTLIGHTS); }
    void SetUseSpotLights(bool on) { SetSwitch(USESPOTLIGHTS, on); }
    bool GetUseShadows() const { return Switch(USESHADOWS); }
    void SetUseShadows(bool on) { SetSwitch(USESHADOWS, on); }
    const CONSTANTSTRING<char>& GetReflectionActor() const { return m_main.m_reflectionActor; }
    void SetReflectionActor(const CONSTANTSTRING<char>& name);
    const CONSTANTSTRING<char>& GetAuxTextures(unsigned long index) const;
    void SetAuxTextures(unsigned long index, const CONSTANTSTRING<char>& name);
    float GetGaussianDeviation() const { return m_main.m_gaussianDeviation; }
    void SetGaussianDeviation(float value) { m_main.m_gaussianDeviation = value; }
    float GetGaussianMultiplier() const { return m_main.m_gaussianMultiplier; }
    void SetGaussianMultiplier(float value) { m_main.m_gaussianMultiplier = value; }
    float GetGaussianMean() const { return m_main.m_gaussianMean; }
    void SetGaussianMean(float value) { m_main.m_gaussianMean = value; }
    bool GetUseFocusBlur() const { return Switch(USEFOCUSBLUR); }
    void SetUseFocusBlur(bool on) { SetSwitch(USEFOCUSBLUR, on); }
    float GetGlobalDiffuseOpacity() const { return m_main.m_globalDiffuseOpacity; }
    void SetGlobalDiffuseOpacity(float value) { m_main.m_globalDiffuseOpacity = value; }
    int GetRenderOrder() const { return m_main.m_renderOrder; }
    void SetRenderOrder(int value) { m_main.m_renderOrder = value; }
    int GetRenderFilter() const { return m_main.m_renderFilter; }
    void SetRenderFilter(int value) { m_main.m_renderFilter = value; }
    const CONSTANTSTRING<char>& GetVertexShader() const { return m_main.m_vertexShader; }
    void SetVertexShader(const CONSTANTSTRING<char>& name) { m_main.m_vertexShader = name; }
    const CONSTANTSTRING<char>& GetPixelShader() const { return m_main.m_pixelShader; }
    void SetPixelShader(const CONSTANTSTRING<char>& name) { m_main.m_pixelShader = name; }
    int GetRequiresDiffuseTexture() const { return m_main.m_requiresDiffuseTexture; }
    void SetRequiresDiffuseTexture(int value) { m_main.m_requiresDiffuseTexture = value; }
    int GetBlendAlphaBlending() const { return m_main.m_alphaBlending[0]; }
    void SetBlendAlphaBlending(int value) { m_main.m_alphaBlending[0] = value; }
    int GetReplaceAlphaBlending() const { return m_main.m_alphaBlending[1]; }
    void SetReplaceAlphaBlending(int value) { m_main.m_alphaBlending[1] = value; }
    int GetMultiplyAlphaBlending() const { return m_main.m_alphaBlending[2]; }
    void SetMultiplyAlphaBlending(int value) { m_main.m_alphaBlending[2] = value; }
    int GetAddAlphaBlending() const { return m_main.m_alphaBlending[3]; }
    void SetAddAlphaBlending(int value) { m_main.m_alphaBlending[3] = value; }
    int GetWeightedAddAlphaBlending() const { return m_main.m_alphaBlending[4]; }
    void SetWeightedAddAlphaBlending(int value) { m_main.m_alphaBlending[4] = value; }
    int GetGlobalAlphaBlending() const { return m_main.m_alphaBlending[5]; }
    // Sets all six blending attributes.
    void SetGlobalAlphaBlending(int value);

    // Command: the pass keeps running (callbacks included) but draws nothing.
    SRESULT SetNullTarget(const CALLBACKARGUMENT& arguments);

    // Appends the pass behind the last pass of the chain that starts here.
    void QueuePass(RENDERPASS* pass);
    // The fixed camera, the camera actor of the remembered handle, or the scene's camera named CameraName.
    CAMERA* GetCamera();
    CAMERA* GetCameraForRenderPassFlag(int flags);
    // The reflection actor: by the remembered handle once one is remembered, else by ReflectionActor's name.
    ACTOR* GetReflectionActorObject();
    // The render target: by the remembered handle, else by name (taking a reference); null when missing.
    RENDERTOTEXTUREMASTER* GetRenderTarget();
    // Gives back the reference on the remembered render target, when it still resolves.
    void ReleaseRenderTarget();
    // Gives back the aux textures while the resource root exists.
    void ReleaseAuxTextures();

    bool Switch(uint32_t bit) const { return (m_main.m_switches & bit) != 0; }
    void SetSwitch(uint32_t bit, bool on)
    {
        if (on)
            m_main.m_switches |= bit;
        else
            m_main.m_switches &= ~bit;
    }

    Att::RENDERPASS_Main m_main;
    SAFEID m_reflectionActorId;
    RENDERPASS* m_nextPass = nullptr;
    RENDERPASS* m_prevPass = nullptr;
    SAFEID m_renderTargetId;
    CAMERA* m_fixedCamera = nullptr;
    SAFEID m_cameraId;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    // The textures the AuxTextures names acquired (each held once); given back when renamed and at the end.
    TEXTUREMASTER* m_auxTextureSlots[10] = {};
    RENDERPASSCALLBACK* m_callback = nullptr;
    int m_targetKind = TARGET_BACKBUFFER;

    // Serial numbers of the pass handles: one per pass made.
    static int s_passesMade;
};

KORVAN_CMD_EXTERN(RENDERPASS)

class RENDERER : public CMDBASE
{
    KORVAN_CMD_DECLARE(RENDERER, CMDBASE)

public:
    static constexpr int RENDERZ_MIN = -255;
    static constexpr int RENDERZ_MAX = 256;
    static constexpr int RENDERZ_BUCKETS = 512;
    static constexpr int DRAWLIST_SIZE = 16384;
    static constexpr int BUFFER_TABLE_SIZE = 5000;
    static constexpr int FRAME_QUEUE_SIZE = 5;

    RENDERER();
    ~RENDERER() override;

    CMDBASE* GetCmdParent() override;
    // A render pass of that name.
    CMDBASE* FindObjectInMyContext(const char* name) override;
    bool DoCloneAttributes(CMDBASE* source) override;

    // ---- attributes (RendererScript.cpp)
    float GetBloomThreshold() const { return m_att.m_bloomThreshold; }
    void SetBloomThreshold(float v) { m_att.m_bloomThreshold = v; }
    RGBCOLOR GetBloomBrightness() const { return m_att.m_bloomBrightness; }
    void SetBloomBrightness(RGBCOLOR v) { m_att.m_bloomBrightness = v; }
    float GetBloomGaussianDeviation() const { return m_att.m_bloomGaussianDeviation; }
    void SetBloomGaussianDeviation(float v) { m_att.m_bloomGaussianDeviation = v; }
    float GetBloomGaussianMultiplier() const { return m_att.m_bloomGaussianMultiplier; }
    void SetBloomGaussianMultiplier(float v) { m_att.m_bloomGaussianMultiplier = v; }
    float GetBloomGaussianMean() const { return m_att.m_bloomGaussianMean; }
    void SetBloomGaussianMean(float v) { m_att.m_bloomGaussianMean = v; }
    float GetBloomExposure() const { return m_att.m_bloomExposure; }
    void SetBloomExposure(float v) { m_att.m_bloomExposure = v; }
    float GetBloomBlendFactor() const { return m_att.m_bloomBlendFactor; }
    void SetBloomBlendFactor(float v) { m_att.m_bloomBlendFactor = v; }
    int GetBloomGaussianPasses() const { return m_att.m_bloomGaussianPasses; }
    void SetBloomGaussianPasses(int v) { m_att.m_bloomGaussianPasses = v; }
    float GetBloomAuxliary() const { return m_att.m_bloomAuxiliary; }
    void SetBloomAuxliary(float v) { m_att.m_bloomAuxiliary = v; }
    int GetBlurMode() const { return m_att.m_blurMode; }
    void SetBlurMode(int v) { m_att.m_blurMode = v; }
    int GetBlurBlend() const { return m_att.m_blurBlend; }
    void SetBlurBlend(int v) { m_att.m_blurBlend = v; }
    const VECTOR2& GetBlurOffset() const { return m_att.m_blurOffset; }
    void SetBlurOffset(const VECTOR2& v) { m_att.m_blurOffset = v; }
    const VECTOR2& GetBlurScale() const { return m_att.m_blurScale; }
    void SetBlurScale(const VECTOR2& v) { m_att.m_blurScale = v; }
    float GetBlurIntensity() const { return m_att.m_blurIntensity; }
    void SetBlurIntensity(float v) { m_att.m_blurIntensity = v; }
    float GetBlurRotation() const { return m_att.m_blurRotation; }
    void SetBlurRotation(float v) { m_att.m_blurRotation = v; }
    int GetBlurZSort() const { return m_att.m_blurZSort; }
    void SetBlurZSort(int v) { m_att.m_blurZSort = v; }
    const VECTOR2& GetBlurTextureSize() const { return m_att.m_blurTextureSize; }
    void SetBlurTextureSize(const VECTOR2& v) { m_att.m_blurTextureSize = v; }
    const VECTOR4& GetFocusBlurValues() const { return m_att.m_focusBlurValues; }
    void SetFocusBlurValues(const VECTOR4& v) { m_att.m_focusBlurValues = v; }
    int GetFocusBlurPasses() const { return m_att.m_focusBlurPasses; }
    void SetFocusBlurPasses(int v) { m_att.m_focusBlurPasses = v; }
    float GetFocusBlurDeviation() const { return m_att.m_focusBlurDeviation; }
    void SetFocusBlurDeviation(float v) { m_att.m_focusBlurDeviation = v; }
    const CONSTANTSTRING<char>& GetRenderingScript() const { return m_att.m_renderingScript; }
    // Stores the name, deletes every pass and runs the script master of that name.
    void SetRenderingScript(const CONSTANTSTRING<char>& name);
    const VECTOR4& GetGpuAux0() const { return m_att.m_gpuAux[0]; }
    void SetGpuAux0(const VECTOR4& v) { m_att.m_gpuAux[0] = v; }
    const VECTOR4& GetGpuAux1() const { return m_att.m_gpuAux[1]; }
    void SetGpuAux1(const VECTOR4& v) { m_att.m_gpuAux[1] = v; }
    const VECTOR4& GetGpuAux2() const { return m_att.m_gpuAux[2]; }
    void SetGpuAux2(const VECTOR4& v) { m_att.m_gpuAux[2] = v; }
    const VECTOR4& GetGpuAux3() const { return m_att.m_gpuAux[3]; }
    void SetGpuAux3(const VECTOR4& v) { m_att.m_gpuAux[3] = v; }
    const VECTOR4& GetGpuAux4() const { return m_att.m_gpuAux[4]; }
    void SetGpuAux4(const VECTOR4& v) { m_att.m_gpuAux[4] = v; }
    const VECTOR4& GetGpuAux5() const { return m_att.m_gpuAux[5]; }
    void SetGpuAux5(const VECTOR4& v) { m_att.m_gpuAux[5] = v; }
    const VECTOR4& GetGpuAux6() const { return m_att.m_gpuAux[6]; }
    void SetGpuAux6(const VECTOR4& v) { m_att.m_gpuAux[6] = v; }
    const VECTOR4& GetGpuAux7() const { return m_att.m_gpuAux[7]; }
    void SetGpuAux7(const VECTOR4& v) { m_att.m_gpuAux[7] = v; }
    const VECTOR4& GetGpuBloomOptions() const { return m_att.m_gpuBloomOptions; }
    void SetGpuBloomOptions(const VECTOR4& v) { m_att.m_gpuBloomOptions = v; }

    // ---- life and frame (Renderer.cpp)
    virtual KORVANERROR Init();
    virtual void Destroy();
    virtual void Render();
    virtual void ProcessRendering(double now);
    void RenderAllObjects(CAMERA* camera, int renderFlag, int zMin, int zMax, RENDERPASSMODE mode, int width,
                          int height, float opacity, bool useBloomColor);
    virtual KORVANERROR OnInit() { return 0; }
    virtual void OnPreDestroy() {}
    virtual void OnDestroy() {}
    virtual KORVANERROR DetectDeviceCapabilities() { return 0; }
    virtual KORVANERROR ResetDevice() { return 0; }
    virtual void ResetMainStates() {}
    virtual bool IsDeviceLost() { return false; }
    virtual void OnInitRender() {}
    virtual void Suspend();
    virtual void Resume();
    bool IsSuspended() const { return m_suspendCount > 0; }
    bool IsInitialised() const { return m_initialised; }
    void EnableFog(bool on);
    void OverrideFogColor(const GXColor* colour);
    void EnableLights(bool on);
    bool RenderingShadowMaps() const { return m_renderingShadowMaps; }
    bool IsFogEnabled() const { return m_fogEnabled; }
    // The render flag and global diffuse opacity of the pass being drawn.
    int GetRenderFlag() const { return m_renderFlag; }
    float GetGlobalDiffuseOpacity() const { return m_globalDiffuseOpacity; }
    // The frame's count of material set-ups.
    void CountMaterialSetUp() { ++m_materialSetups; }
    int GetMaterialSetUps() const { return m_materialSetups; }
    void RO_SetLighting(bool);
    void RO_SetZBias(float);
    int SetUVChannel(int, int);
    virtual void SetEnableSpecular(int) {}
    virtual void SetTweening(float) {}
    virtual void DisableTweening() {}
    virtual void DeleteTexturesResources() {}
    virtual void ApplyGamma() {}
    virtual void DrawFullscreenQuad() {}
    virtual void PrepareReflections() {}
    virtual int RenderIndexTriangleStrip(int, int, int, int) { return 0; }
    virtual int RenderIndexTriangleStripFM(void*, unsigned short*, unsigned int, unsigned int, unsigned int)
    {
        return 0;
    }
    virtual int RenderTriangleList(int, int) { return 0; }
    virtual int SetVertexTexture(unsigned int, TEXTUREMASTER*, const VECTOR4&) { return 0; }
    virtual int ClearVertexTexture(unsigned int) { return 0; }
    void SetVertexFormat(RVFormat format) { PLATFORMSetVertexFormat(format); }
    bool SetVertexBuffer(const SAFEID& id, int argument) { return PLATFORMSetVertexBuffer(id, argument); }
    bool SetFaceBuffer(const SAFEID& id, int argument) { return PLATFORMSetFaceBuffer(id, argument); }

    // ---- render-Z registry (Renderer.cpp)
    // Puts the object at the head of the bucket of z (clamped to -255..256); returns the clamped z.
    int Register(RENDEROBJECT* object, int z);
    // Takes the object out of the bucket of z; a z outside -255..256 searches every bucket.
    void Release(RENDEROBJECT* object, int z);
    const QUEUE<RENDEROBJECT>& GetBucket(int z) const { return m_buckets[z - RENDERZ_MIN]; }
    int GetDrawListCount() const { return m_drawListCount; }
    RENDEROBJECT* GetDrawListEntry(int i) const { return m_drawList[i]; }

    // ---- pass list (RenderPass.cpp)
    RENDERPASS* CreateRenderPass(const char* name);
    virtual void SetUpRenderPasses();
    void ResetRenderPasses();
    RENDERPASS* GetRenderPass(const char* name);
    RENDERPASS* GetRenderPass(const SAFEID& id);
    // The handle resolution of render passes (type 7) for CMDBASE::GetObject.
    static CMDBASE* GetRenderPassObject(SAFEID id);
    CAMERA* GetCameraForRenderPassFlag(int flags);
    virtual RENDERPASSCALLBACK* CreateRenderPassCallBack(const char* name, RENDERPASS* pass);
    RENDERPASS* GetFirstPass() const { return m_headPass->m_nextPass; }
    int GetRenderPassCount() const;
    RENDERPASS* GetCurrentPass() const { return m_currentPass; }
    // Runs one pass of the frame.
    void RunRenderPass(RENDERPASS* pass);

    // ---- commands (RenderPass.cpp, RendererScript.cpp)
    SRESULT CreateRenderPass(const CALLBACKARGUMENT& arguments);
    SRESULT CreateRenderPassAfterPass(const CALLBACKARGUMENT& arguments);
    SRESULT CreateRenderPassAtStart(const CALLBACKARGUMENT& arguments);
    SRESULT DeleteRenderPass(const CALLBACKARGUMENT& arguments);
    SRESULT ResetRenderPasses(const CALLBACKARGUMENT& arguments);
    SRESULT IsWideScreen(const CALLBACKARGUMENT& arguments);
    SRESULT Suspend(const CALLBACKARGUMENT& arguments);
    SRESULT Resume(const CALLBACKARGUMENT& arguments);
    SRESULT GetUsrOption(const CALLBACKARGUMENT& arguments);
    SRESULT SetUsrOption(const CALLBACKARGUMENT& arguments);
    SRESULT GetOption(const CALLBACKARGUMENT& arguments);
    SRESULT RunRenderingScript(const CALLBACKARGUMENT& arguments);

    // ---- options, cameras and screen geometry (RendererScript.cpp)
    int GetUsrOption(const char* name);
    int SetUsrOption(const char* name, int value);
    int SetUsrOption(RENDERUSEROPTIONS option, int value);
    void SetDefaultRenderingUserOptions();
    int GetOption(const char* name);
    void RunRenderingScript();
    void CreateMainCameras();
    void DestroyMainCameras();
    static void QueueCamera(CAMERA* camera);
    static void UnqueueCamera(CAMERA* camera);
    void UpdateCameras(float dt, float time);
    CAMERA* GetCamera(const char* name);
    static CAMERA* GetCurrentCamera();
    RGBCOLOR GetBackgroundColor();
    static void UpdateScreenTargetSize(bool);
    static void GuiToScreenTargetPos(float* x, float* y);
    static void ScreenTargetToGuiPos(float* x, float* y);
    static void ScreenDisplayToScreenTargetPos(float* x, float* y);
    static void ScreenTargetToScreenDisplayPos(float* x, float* y);
    static void GuiToScreenDisplayPos(float* x, float* y);
    static void ScreenDisplayToGuiPos(float* x, float* y);

    // ---- vertex- and face-buffer registry (RenderVertexBuffer.cpp)
    RenderVertexBuffer* CreateVertexBuffer(RVFormat format, SAFEID& id);
    RenderFaceBuffer* CreateFaceBuffer(SAFEID& id);
    RenderVertexBuffer* AcquireVertexBuffer(const SAFEID& id);
    RenderVertexBuffer* GetVertexBuffer(const SAFEID& id);
    void ReleaseVertexBuffer(const SAFEID& id);
    RenderFaceBuffer* AcquireFaceBuffer(const SAFEID& id);
    RenderFaceBuffer* GetFaceBuffer(const SAFEID& id);
    void ReleaseFaceBuffer(const SAFEID& id);
    void ResetBuffersSelection();
    void UpdateRenderDataBuffers();
    void DeleteDataBuffersToDelete();
    int GetReleaseTurn() const { return m_releaseTurn; }
    size_t GetPendingVertexBufferCount() const { return m_pendingVertexBuffers.size(); }
    size_t GetPendingFaceBufferCount() const { return m_pendingFaceBuffers.size(); }

    // ---- GX half (RendererWii.cpp)
    KORVANERROR PLATFORMCreateDevice();
    void PLATFORMDestroyDevice();
    void SetInterlaceMode(unsigned long tvFormat);
    void SetProgressiveMode(unsigned long tvFormat);
    bool PLATFORMStartBackBufferRendering();
    void PLATFORMEndBackBufferRendering();
    bool PLATFORMStartTextureRendering(RENDERTOTEXTUREMASTER* target);
    void PLATFORMEndTextureRendering(RENDERTOTEXTUREMASTER* target);
    bool PLATFORMStartCubeTextureRendering(RENDERTOTEXTUREMASTER* target, int face);
    void PLATFORMEndCubeTextureRendering(RENDERTOTEXTUREMASTER* target, int face);
    void ClearScreen(GXColor colour, float z, bool clearColour, bool clearDepth, float left, float top,
                     float right, float bottom);
    void EnableClearMode();
    void DisableClearMode();
    void PLATFORMPresentBackBuffer();
    static void BPCallback();
    static void SetNextBreakPt();
    static void VIPreCallback(unsigned long retraceCount);
    static void VIPostCallback(unsigned long retraceCount);
    void DisableVIBLack();
    void PLATFORMUpdateRenderingOptions() {}
    void PLATFORMOnMastersLoaded() {}
    void PLATFORMOnMastersUnload() {}
    void PLATFORMSetZTest(bool on);
    void PLATFORMSetZWrite(bool on);
    void PLATFORMSetCulling(SHADERCULLING culling);
    void PLATFORMSetAlphaTest(int reference);
    void PLATFORMSetAlphaBlending(TGALPHABLENDING mode);
    void PLATFORMSetFiltering(int, SHADERFILTERING) {}
    void PLATFORMSetClipPlane(int, PLANE3*) {}
    void RO_SetWireframe(bool) {}
    void PLAFTORMUpdateFogValues();
    void _ResetStates();
    void PLATFORMSetTransformation(RENDERTRANSFORMATIONMATRIX which, const MATRIX4* matrix);
    void ApplyTransformationMatrix();
    void ApplyTextureTransformations(MATRIX4& matrix, unsigned int index, GXTexMtxType type,
                                     GXTexGenSrc source, GXTexCoordID coordinate);
    void ApplyTextureTransformationsAsUnit(GXTexMtxType type, GXTexGenSrc source, GXTexCoordID coordinate);
    // Binds the texture's GX texture object to texture map `stage` (for GX_TF_C8 its lookup table into
    // palette slot `stage` first); false, touching nothing, for no texture or one without a size yet.
    bool PLATFORMSetTexture(unsigned int stage, TEXTUREMASTER* texture);

    // ---- lights (RendererWiiLights.cpp)
    static constexpr int MAX_PASS_LIGHTS = 8;
    // Sets up GX_COLOR0 for the active lights of lightMask that fit one pass and returns the bits of those
    // left for a further pass; additive passes (additive not 0) get no ambient and blend "WeightedAdd".
    // ambient is the scene's ambient colour, 0x00RRGGBB.
    unsigned int SetUpLights(unsigned int lightMask, unsigned int enclosingLights, unsigned long ambient,
                             unsigned int additive, bool shadows, bool vertexColor);
    // SetUpLights over the given descriptions of the active lights (bit i of lightMask = lights[i]).
    unsigned int SetUpLightsFrom(const LIGHTPASSINFO* lights, int count, unsigned int lightMask,
                                 unsigned long ambient, unsigned int additive, bool shadows, bool vertexColor);
    // The lights one pass takes out of lightMask (their bits are cleared): at most 8, all spot lights (two at
    // most, additive passes only) or none, one shadow light at most and at the head. Writes their indices in
    // pass order into `taken` and returns their number.
    static int SelectPassLights(const LIGHTPASSINFO* lights, int count, unsigned int& lightMask,
                                unsigned int additive, bool shadows, int* taken);
    void DisableLights(bool vertexColor);
    // The first active light of the type, or null.
    LIGHTRESOURCE* GetActiveLight(LIGHTTYPE type);
    // Once a frame after the draw list is collected: places the shadow cameras and draws the depth maps of
    // the shadow-casting directional lights.
    void PLATFORMPrepareShadowmaps();
    // The depth map of one light: its marked draw-list objects seen by its shadow camera, with a border of
    // farthest depth.
    void DrawShadowMap(LIGHTRESOURCE* light, const LIGHTPASSINFO& info);
    // The lights of the last light pass (indices into the active lights, the shadow light first).
    int GetPassLightCount() const { return m_passLightCount; }
    int GetPassLight(int i) const { return m_passLights[i]; }
    LIGHTRESOURCE* GetCurrentShadowLight() const { return m_currentShadowLight; }
    // The 256 x 256 IA8 ramp that the shadow comparison reads (alpha x, intensity y at column x, row y).
    void CreateShadowMapRampTex16();
    // The lighting colours of the draw, given by the material set-up.
    void SetCurrentMaterialColor(GXColor color) { m_materialColor = color; }
    void SetCurrentAmbientColor(GXColor color) { m_ambientColor = color; }
    GXColor GetCurrentMaterialColor() const { return m_materialColor; }
    GXColor GetCurrentAmbientColor() const { return m_ambientColor; }
    // The vertex format of the buffer being drawn.
    RVFormat GetVertexFormat() const { return m_requestedVertexFormat; }
    // The world and view matrices of the object being drawn, as GX 3 x 4 matrices.
    void GetWorldMatrix(Mtx out) const;
    void GetViewMatrix(Mtx out) const;
    void PLATFORMSetVertexFormat(RVFormat format) { m_requestedVertexFormat = format; }
    void SetInternalVertexFormat(bool withDescriptors);
    bool PLATFORMSetVertexBuffer(const SAFEID& id, int);
    bool PLATFORMSetShadowVertexBuffer(const SAFEID& id, int mask);
    bool PLATFORMSetFaceBuffer(const SAFEID& id, int argument);
    void PLATFORMUnSetVertexBuffer(const SAFEID& id);
    void PLATFORMUnSetFaceBuffer(const SAFEID& id);
    bool PLATFORMRenderIndexTriangleList(int, int, int, int);
    bool PLATFORMRenderIndexTriangleListByOffset(unsigned int byteOffset, unsigned int byteSize);
    // Triangles of 16-bit indices into an unlit vertex array (position, colour, one texture-coordinate pair) of
    // the given stride, drawn at once: the particle quads.
    bool PLATFORMRenderIndexTriangleListFM(void* vertices, unsigned short* indices, unsigned int vertexCount,
                                           unsigned int triangleCount, unsigned int stride);
    bool PLATFORMRenderPointSpritesList(unsigned int count, RVPointSprite* sprites);
    // Frames presented since the renderer was made.
    unsigned int GetFrameCount() const { return m_framesPresented; }
    // Frames in the presentation queue (0 to 5).
    static int GetFrameQueueLength();

    // ---- state
    Att::RENDERER_Main m_att;
    bool m_initialised = false;
    // Also read by the pre-retrace callback.
    std::atomic<int> m_suspendCount{0};
    QUEUE<RENDEROBJECT> m_buckets[RENDERZ_BUCKETS];
    RENDEROBJECT* m_drawList[DRAWLIST_SIZE] = {};
    int m_drawListCount = 0;
    RENDERPASS* m_currentPass = nullptr;
    int m_viewportWidth = 0;
    int m_viewportHeight = 0;
    float m_globalDiffuseOpacity = 1.0f;
    int m_renderFlag = 0;
    RENDERPASS* m_headPass = nullptr;
    double m_framesPerSecond = 0.0;
    int m_materialSetups = 0;
    int m_vertexBufferLocks = 0;
    bool m_fogEnabled = false;
    bool m_fogColorOverride = false;
    GXColor m_overrideFogColor = {0, 0, 0, 0};
    bool m_lightsEnabled = false;
    SAFEID m_currentVertexBuffer;
    SAFEID m_currentFaceBuffer;
    int m_currentFaceArgument = 0;
    SAFETABLE<RenderVertexBuffer*, SAFEIDTYPE_VERTEXBUFFER, BUFFER_TABLE_SIZE> m_vertexBuffers;
    SAFETABLE<RenderFaceBuffer*, SAFEIDTYPE_FACEBUFFER, BUFFER_TABLE_SIZE> m_faceBuffers;
    CRITICALSECTION m_vertexBufferLock;
    CRITICALSECTION m_faceBufferLock;
    CRITICALSECTION m_textureReleaseLock;
    std::vector<RenderVertexBuffer*> m_pendingVertexBuffers;
    std::vector<RenderFaceBuffer*> m_pendingFaceBuffers;
    int m_releaseTurn = 0;
    MATRIX4 m_matrices[RTM_COUNT];
    int m_userOptions[RUO_COUNT] = {};
    int m_renderOptions[RO_COUNT] = {};
    bool m_renderingShadowMaps = false;
    // The light whose shadow map is being prepared (null otherwise) and the depth range its camera's builder
    // set.
    LIGHTRESOURCE* m_currentShadowLight = nullptr;
    float m_shadowDepthRange = 1.0f;
    int m_passLights[MAX_PASS_LIGHTS] = {};
    int m_passLightCount = 0;
    unsigned int m_framesPresented = 0;
    bool m_runningRenderingScript = false;
    // Frame pacing and the frame-rate measure.
    int m_lastKernelStep = -1;
    int m_lateFrames = 0;
    int m_fpsFrames = 0;
    double m_fpsTime = 0.0;
    // The matrix palette of exploding models (96 matrices, none in use at construction).
    MATRIX4 m_matrixPalette[96];
    int m_matrixPaletteCount = 0;

    // GX state.
    GXRenderModeObj* m_renderMode = nullptr;
    uint32_t m_frameBufferSize = 0;
    void* m_xfb[2] = {nullptr, nullptr};
    void* m_fifo = nullptr;
    bool m_videoBlack = false;
    bool m_clearMode = false;
    GXCompare m_zCompare = GX_LESS;
    bool m_zWrite = true;
    bool m_zCompareBeforeTexture = true;
    uint32_t m_blendMask = 0;
    RVFormat m_requestedVertexFormat = RVFNullVertex;
    RVFormat m_gxVertexFormat = RVFNullVertex;
    bool m_gxDescriptorMode = false;
    MATRIX4 m_worldTransposed;
    MATRIX4 m_view;
    Mtx m_positionMatrix = {};
    Mtx m_normalMatrix = {};
    GXColor m_fogColor = {0, 0, 0, 0};
    GXColor m_materialColor = {255, 255, 255, 255};
    GXColor m_ambientColor = {0, 0, 0, 255};
    float m_fogStart = 0.0f;
    float m_fogEnd = 0.0f;

    static HEAP* s_pRENDERBUFFERSHeap;
    static HEAP* s_pFACEVERTEXDATAHeap;

    // Cameras.
    static CAMERA* m_mainCamera;
    static CAMERA* m_guiCamera;
    static CAMERA* m_currentCamera;
    static CAMERA* m_cameraQueue;

    // Screen geometry.
    static uint16_t m_screenDisplayWidth;
    static uint16_t m_screenDisplayHeight;
    static bool m_displayIsWidescreen;
    static uint16_t m_screenTargetWidth;
    static uint16_t m_screenTargetHeight;
    static float m_screenAspectRatioFactor;
    static float m_screenTargetGuiRatio;
    static float m_screenGuiMargin;
    static float m_screenTargetDisplayWidthRatio;
    static float m_screenTargetDisplayHeightRatio;
    static float m_screenDisplayMarginX;
    static float m_screenDisplayMarginY;
    static int m_screenAspectRatioMode;
    static float m_screenForcedAspectRatio[2];
};

KORVAN_CMD_EXTERN(RENDERER)

// The tables of the renderer's command types, handed to the command manager before its Init; withdrawing puts
// back the empty tables.
void ProvideRenderCmdTypes();
void WithdrawRenderCmdTypes();

extern RENDERER* g_renderer;
