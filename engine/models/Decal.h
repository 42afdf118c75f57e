// Decals, the engine's textured quads: DECALMANAGER ("DECL", template "decal"), DECALMASTER (the shader, the
// flip-book, the camera-facing switches) and DECALRESOURCE, one live quad drawn as a mesh part of a shared
// mesh master (models/Mesh.h) keyed by its shader, its z-sort, its pass flags and the prefix "__d". A decal
// lives in the world (its attachable position, scale and angle) or on the screen (SetScreenPos, 0 to 1 from
// the top-left corner, scale relative to the screen plane). Each frame its Step advances the flip-book and
// its UVs; in each pass with UpdateDecals the manager places its quad for that pass's camera (UpdateForPass,
// DecalPass.cpp).
#pragma once

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "render/RenderVertex.h"
#include "resources/BgLoader.h"
#include "resources/ResourceManager.h"

class CAMERA;
class MESHRESOURCE;
class SHADERMASTER;

enum FLIPMODE
{
    FLIPMODE_NONE = 0,
    FLIPMODE_HORIZONTAL = 1,
    FLIPMODE_VERTICAL = 2,
    FLIPMODE_BOTH = 3
};

extern const CMDENUMWORD FLIPMODESTRINGS[];

// The quad's two triangles.
extern const unsigned short g_decalFaces[6];

// The flip-book of a decal or a mesh decal: the frame shown in a step from the time before the step's
// advance.
struct DECALFLIPBOOK
{
    int m_randomFrameOffset = 0;
    bool m_animating = false;
    float m_animTime = 0.0f;
    bool m_backward = false;
    float m_animLen = 0.0f;

    // Starts the animation when its length is above 0, with a random frame offset when asked for.
    void Start(int startFrame, int lastFrame, bool randomStartFrame);
    // The frame of this step, then the time advanced by dt; a finished animation stops on its end frame. With
    // reversible, a start frame above the last one plays downwards; without, the frame is clamped to the
    // start frame, then to the last frame.
    void Advance(int& decalOrder, int startFrame, int lastFrame, bool loop, bool forwardBackward, float dt,
                 bool reversible);
};

class DECALMASTER : public ATTACHABLEMASTER, public BGLOADERMASTER
{
    KORVAN_CMD_DECLARE(DECALMASTER, ATTACHABLEMASTER)

public:
    // Bits of the switch word, one per bool attribute.
    enum SWITCH : unsigned int
    {
        ALWAYSLOOKCAMERA = 1u << 0,
        NEVERROTATE = 1u << 1,
        SIMULATE3D = 1u << 2,
        LOOP = 1u << 3,
        FWBK = 1u << 4,
        RANDOMSTARTFRAME = 1u << 5
    };

    DECALMASTER(RESOURCEMANAGER* manager, const char* name);
    // Gives the shader back, then withdraws a pending load.
    ~DECALMASTER() override;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    void OnCopyCreated() override;
    void OnCopyDestroyed() override;
    RESOURCE* NewCopy() override;
    // Takes the shader's RenderPassesFlags while the shader is held.
    void Step() override;
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }
    // A master without a shader name draws with the shader master of its own name.
    void OnLoad() override;

    virtual void OnDump();
    void LoadInBackground() override { MarkReady(); }
    const char* GetBgLoadingName() override { return GetFullName(); }

    // Attributes, in table order.
    const CONSTANTSTRING<char>& GetShader() const { return m_shader; }
    virtual void SetShader(const CONSTANTSTRING<char>& name);
    bool GetAlwaysLookCamera() const { return Switch(ALWAYSLOOKCAMERA); }
    virtual void SetAlwaysLookCamera(bool on) { SetSwitch(ALWAYSLOOKCAMERA, on); }
    bool GetNeverRotate() const { return Switch(NEVERROTATE); }
    virtual void SetNeverRotate(bool on) { SetSwitch(NEVERROTATE, on); }
    bool GetSimulate3D() const { return Switch(SIMULATE3D); }
    virtual void SetSimulate3D(bool on) { SetSwitch(SIMULATE3D, on); }
    int GetDecalOrderForced() const { return m_decalOrderForced; }
    virtual void SetDecalOrderForced(int order) { m_decalOrderForced = order; }
    int GetFlip() const { return m_flip; }
    virtual void SetFlip(int flip) { m_flip = flip; }
    float GetAnimLen() const { return m_animLen; }
    virtual void SetAnimLen(float seconds) { m_animLen = seconds; }
    int GetStartFrame() const { return m_startFrame; }
    virtual void SetStartFrame(int frame) { m_startFrame = frame; }
    int GetLastFrame() const { return m_lastFrame; }
    virtual void SetLastFrame(int frame) { m_lastFrame = frame; }
    bool GetLoop() const { return Switch(LOOP); }
    virtual void SetLoop(bool on) { SetSwitch(LOOP, on); }
    bool GetFwBk() const { return Switch(FWBK); }
    virtual void SetFwBk(bool on) { SetSwitch(FWBK, on); }
    bool GetRandomStartFrame() const { return Switch(RANDOMSTARTFRAME); }
    virtual void SetRandomStartFrame(bool on) { SetSwitch(RANDOMSTARTFRAME, on); }
    const QUATERNION& GetLocalRotation() const { return m_localRotation; }
    virtual void SetLocalRotation(const QUATERNION& rotation) { m_localRotation = rotation; }
    const VECTOR3& GetRotationSpeed() const { return m_rotationSpeed; }
    virtual void SetRotationSpeed(const VECTOR3& speed) { m_rotationSpeed = speed; }

    // Takes a reference on the shader and waits for its load; gives it back.
    void AcquireShader();
    void ReleaseShader();
    // The shader master of the handle, cached.
    SHADERMASTER* GetShaderMaster();
    const SAFEID& GetShaderId() const { return m_shaderId; }
    bool IsShaderAcquired() const { return m_shaderAcquired; }
    int GetPassFlags() const { return m_passFlags; }

private:
    bool Switch(unsigned int bit) const { return (m_switches & bit) != 0; }
    void SetSwitch(unsigned int bit, bool on) { m_switches = on ? (m_switches | bit) : (m_switches & ~bit); }

    bool m_shaderAcquired = false;
    int m_passFlags = 1;
    SHADERMASTER* m_shaderMaster = nullptr;
    QUATERNION m_localRotation;
    VECTOR3 m_rotationSpeed{0.0f, 0.0f, 0.0f};
    CONSTANTSTRING<char> m_shader;
    int m_decalOrderForced = -1;
    int m_flip = FLIPMODE_NONE;
    float m_animLen = 0.0f;
    int m_startFrame = 0;
    int m_lastFrame = 0;
    unsigned int m_switches = ALWAYSLOOKCAMERA;
    SAFEID m_shaderId;
};

class DECALRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_HEAP_CHILD(DECALRESOURCE, RESOURCE)
    KORVAN_CMD_MEMBERS(DECALRESOURCE, , override)

public:
    explicit DECALRESOURCE(DECALMASTER* master);
    ~DECALRESOURCE() override;

    CMDBASE* FindObjectInMyContext(const char* name) override;
    bool DoCloneAttributes(CMDBASE* source) override;
    void Acquire() override;
    // Override pass flags back to 0, then given back.
    void Release() override;
    // Starts the flip-book and takes a mesh part.
    void OnActivate() override;
    void OnDeactivate() override;
    // Flip-book, spin and UVs of the frame.
    void Step() override;
    void Dump() override;
    // The attachable position; the decal leaves screen mode.
    void SetPos(const VECTOR3& position) override;
    // Moves an active decal to the mesh master of the new z-sort.
    void SetZSort(int zSort) override;
    // The flip-book frame.
    void SetSpecificValue(int value) override { m_decalOrder = value; }

    // Commands.
    virtual SRESULT SetScreenPos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetScreenPos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetRotation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetRotation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetDecalScale(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetDecalScale(const CALLBACKARGUMENT& arguments);
    int GetDepth() const { return m_depth; }
    virtual void SetDepth(int depth) { m_depth = depth; }

    // Screen mode at this position (0 to 1 from the top-left corner).
    void SetScreenPos(const VECTOR2& position);
    const VECTOR2& GetScreenPosition() const { return m_screenPos; }
    bool IsScreenMode() const { return m_screenMode; }
    // Draws in the passes of these flags instead of the master's (0: the master's).
    void SetOverrideRenderPasses(int flags);
    int GetOverrideRenderPasses() const { return m_overridePassFlags; }
    // The four corners in decal space.
    void SetVerticesCoords(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& d);
    // The UV rectangle: vertex 0 (uA, vA), 1 (uA, vB), 2 (uB, vA), 3 (uB, vB).
    void SetTextureCoords(float uA, float vA, float uB, float vB);
    // (uA, vA, uB, vB).
    VECTOR4 GetTextureCoords() const { return VECTOR4(m_uv[0], m_uv[1], m_uv[2], m_uv[3]); }
    // Applies the UVs of the current frame again.
    void ResetDecalOrder();
    // The next step applies the UVs of its frame.
    void ForgetDecalOrder() { m_lastDecalOrder = -1; }
    void SetColor(RGBCOLOR color);
    const SAFEID& GetShaderId() const;
    void AddMeshPart();
    void RemoveMeshPart();
    void GetNewMeshMasterId();

    // Places the mesh part for the camera of a pass (DecalPass.cpp).
    void UpdateMesh(CAMERA* camera, const VECTOR2& screenPlaneSize, const VECTOR3& up,
                    const VECTOR3& viewAxis, const MATRIX4& toCamera, float time);

    DECALMASTER* GetDecalMaster() const { return static_cast<DECALMASTER*>(GetMaster()); }
    const RVNonLighted3D* GetVertices() const { return m_vertices; }
    int GetDecalOrder() const { return m_decalOrder; }
    int GetLastDecalOrder() const { return m_lastDecalOrder; }
    const DECALFLIPBOOK& GetFlipBook() const { return m_flipBook; }
    const QUATERNION& GetLocalRotation() const { return m_localRotation; }
    int GetPassFlags() const { return m_passFlags; }
    MESHRESOURCE* GetMeshPart() const { return m_meshPart; }
    const SAFEID& GetMeshMasterId() const { return m_meshMasterId; }
    CAMERA* GetLastCamera() const { return m_lastCamera; }
    float GetLastUpdateTime() const { return m_lastUpdateTime; }

private:
    // The rotation of a camera-facing quad: the camera's up turned by the decal's yaw about the view axis.
    QUATERNION FacingRotation(const VECTOR3& up, const VECTOR3& viewAxis) const;

    RVNonLighted3D m_vertices[4];
    int m_overridePassFlags = 0;
    bool m_screenMode = false;
    bool m_previousScreenMode = false;
    VECTOR2 m_screenPos{0.0f, 0.0f};
    int m_decalOrder = 0;
    int m_lastDecalOrder = -1;
    float m_uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    DECALFLIPBOOK m_flipBook;
    RGBCOLOR m_color{255, 255, 255};
    bool m_colorSet = false;
    QUATERNION m_localRotation;
    int m_flip = FLIPMODE_NONE;
    MESHRESOURCE* m_meshPart = nullptr;
    int m_passFlags = 1;
    int m_depth = 0;
    SAFEID m_meshPartId;
    SAFEID m_meshMasterId;
    CAMERA* m_lastCamera = nullptr;
    float m_lastUpdateTime = 0.0f;
};

class DECALMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "decal".
    DECALMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;

    // Places the quads of the active decals whose pass flags meet passFlag for the pass's camera; without
    // force, a decal already placed for this camera at this time is skipped.
    void UpdateForPass(int passFlag, bool force);
};

KORVAN_RESOURCEMANAGER_EXTERN(DECAL)
