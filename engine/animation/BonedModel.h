// Boned models independent of the animation kit: the manager BONEDMODELMANAGER ("BNMD", the manager name
// "bonedmodel") with the per-playback callback switches; the master with its shader lists, shader
// variations and physics settings; the copy with materials, bone queries, the explosion of a model into
// physics links and a bone motion controller; and MOTIONCONTROLLER, the base of the controllers. The kit
// binding derives from each and fills the kit's operations (the pure ones and the neutral defaults here).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "animation/AnimatedModel.h"
#include "foundation/matrix.h"
#include "foundation/oobox3.h"
#include "resources/ResourceManager.h"

class PHYSICLINK;
class PHYSICMASTER;

enum BMEXPLOSIONTYPE : int
{
    BMEXPLOSIONTYPE_BONES = 0,
    BMEXPLOSIONTYPE_DECOMPOSITION = 1
};

extern const CMDENUMWORD BMEXPLOSIONTYPESTRINGS[];

// How an explosion's force pushes: away from a point, along a world direction, along a model direction.
enum BMEXPLOSIONFORCE : int
{
    BMEXPLOSIONFORCE_POINT = 0,
    BMEXPLOSIONFORCE_DIRECTION = 1,
    BMEXPLOSIONFORCE_MODELDIRECTION = 2
};

// One rigid piece of a decomposed model: a run of vertices and faces of one material, and per bone whether
// the piece uses it and the box around its vertices.
class BONEMODELPART
{
public:
    BONEMODELPART() = default;
    BONEMODELPART(const BONEMODELPART&) = delete;
    BONEMODELPART& operator=(const BONEMODELPART&) = delete;
    virtual ~BONEMODELPART();

    int m_baseVertex = 0;
    int m_vertexCount = 0;
    int m_firstFace = 0;
    int m_faceCount = 0;
    int m_materialId = 0;
    int m_boneCount = 0;
    int* m_bones = nullptr;
    uint8_t* m_used = nullptr;
    int m_boxCount = 0;
    // Box k: around the piece's vertices bound to bone slot k.
    OOBOX3* m_boxes = nullptr;
};

class BONEDMODELRESOURCE;

// A controller that moves the bones of one boned-model copy by a simulation of its own. It keeps one
// world-space matrix per bone and a world matrix (the identity for both kinds of this system).
class MOTIONCONTROLLER
{
public:
    explicit MOTIONCONTROLLER(BONEDMODELRESOURCE* owner) : m_owner(owner) {}
    MOTIONCONTROLLER(const MOTIONCONTROLLER&) = delete;
    MOTIONCONTROLLER& operator=(const MOTIONCONTROLLER&) = delete;
    virtual ~MOTIONCONTROLLER() { delete[] m_boneMatrices; }

    // The texts that follow the kind in SetMotionController; false drops the controller.
    virtual bool Init(int count, const char* const* arguments) = 0;
    virtual void Step(float dt) = 0;
    virtual bool UsesPhysics() const { return false; }

    const MATRIX4* GetBoneMatrices() const { return m_boneMatrices; }
    int GetBoneMatrixCount() const { return m_boneMatrixCount; }
    const MATRIX4& GetWorldMatrix() const { return m_worldMatrix; }
    BONEDMODELRESOURCE* GetOwner() const { return m_owner; }
    // Where the bone stood at the capture (the zero vector for a bone not captured).
    VECTOR3 GetCapturedPosition(int bone) const
    {
        return bone >= 0 && bone < static_cast<int>(m_captured.size()) ? m_captured[static_cast<size_t>(bone)]
                                                                       : VECTOR3::ZERO;
    }

protected:
    // The captured bones have no more slots than this.
    static constexpr int MAX_BONES = 60;

    // The first step's capture: one matrix per bone of the owner (at most MAX_BONES) at its world position and
    // rotation, which are also written to the arrays given (MAX_BONES entries each). The bone count.
    int CaptureBones(VECTOR3* positions, QUATERNION* rotations);

    BONEDMODELRESOURCE* m_owner;
    MATRIX4* m_boneMatrices = nullptr;
    int m_boneMatrixCount = 0;
    MATRIX4 m_worldMatrix = MATRIX4::IDENTITY;
    std::vector<VECTOR3> m_captured;
};

class BONEDMODELMASTER : public ANIMATEDMODELMASTER
{
    KORVAN_CMD_DECLARE(BONEDMODELMASTER, ANIMATEDMODELMASTER)

public:
    static constexpr int PRIORITIES = 24;
    static constexpr int SHADER_VARIATIONS = 3;

    BONEDMODELMASTER(RESOURCEMANAGER* manager, const char* name);
    ~BONEDMODELMASTER() override;

    // Not in this kind: logged, false.
    virtual bool CalculateBoundingBox();
    virtual void SetRunKeysOnEditor(bool on) { m_runKeysFlags = on ? (m_runKeysFlags | 1u) : (m_runKeysFlags & ~1u); }
    // Splits the list at blanks, line ends, tabs and commas into material indices (clamped to 0..23, each
    // kept once, in order), then appends the other materials of the model in index order.
    virtual void SetShadersPriorityList(const CONSTANTSTRING<char>& text);
    virtual void SetShadersList(const CONSTANTSTRING<char>& text) { m_shadersList = text; }
    // Stores the name; the template is looked up again on the next use.
    virtual void SetPhysicMaster(const CONSTANTSTRING<char>& name);
    virtual void SetPhysicNoContactTime(float seconds) { m_physicNoContactTime = seconds; }
    virtual void SetExplosionType(int type) { m_explosionType = type; }
    virtual void SetRagDollScript(const CONSTANTSTRING<char>& name) { m_ragDollScript = name; }
    // Grows the list to hold the index (at most 3 entries, new ones empty).
    virtual void SetShaderVariations(unsigned long index, const CONSTANTSTRING<char>& text);
    virtual SAFEID GetShaderId(int) { return SAFEID::NOTVALID; }
    virtual int GetShadersCount() { return 0; }
    // The model's mesh in the vertex format asked for, with its faces and parts; false here (no such data).
    virtual bool CopyData(int format, void** vertices, unsigned short** indices, int* vertexCount, int* faceCount,
                          BONEMODELPART** parts, int* partCount);
    virtual int GetBoneCount() { return 0; }

    // The full path from "data/art/" and the file name, or the master's name when the file name is empty.
    void OnLoad() override;
    // The animated model's attributes, then this table's through the setters.
    bool DoCloneAttributes(CMDBASE* source) override;

    // The copies that explode end their explosions; the copies whose controller needs physics lose it.
    void DestroyPhysics();
    // The physics template named by PhysicMaster, or null; its handle is cached.
    PHYSICMASTER* GetPhysicMasterPtr();

    // Builds the decomposition of the model into rigid parts for DECOMPOSITION explosions; false without a
    // physics template or mesh data. _ReleasePhysicDecomposition frees it.
    bool _AcquirePhysicDecomposition();
    void _ReleasePhysicDecomposition();

    bool GetRunKeysOnEditor() const { return (m_runKeysFlags & 1u) != 0; }
    const CONSTANTSTRING<char>& GetShadersPriorityList() const { return m_shadersPriorityList; }
    const CONSTANTSTRING<char>& GetShadersList() const { return m_shadersList; }
    const CONSTANTSTRING<char>& GetPhysicMaster() const { return m_physicMaster; }
    float GetPhysicNoContactTime() const { return m_physicNoContactTime; }
    int GetExplosionType() const { return m_explosionType; }
    const CONSTANTSTRING<char>& GetRagDollScript() const { return m_ragDollScript; }
    // The entry, or an empty text for an index beyond the list.
    const CONSTANTSTRING<char>& GetShaderVariations(unsigned long index) const;
    int GetShaderVariationCount() const { return static_cast<int>(m_shaderVariations.size()); }
    // Materials in drawing order.
    int GetPriorityCount() const { return m_priorityCount; }
    int GetPriorityOrder(int position) const { return m_order[position]; }
    bool IsDrawingOrderStale() const { return m_drawingOrderStale; }
    void SetDrawingOrderStale(bool stale) { m_drawingOrderStale = stale; }
    bool IsBuilt() const { return m_built; }
    void SetBuilt(bool built) { m_built = built; }
    bool LoadsInBackground() const { return m_loadInBackground; }
    void SetLoadsInBackground(bool on) { m_loadInBackground = on; }
    int GetDecompositionPartCount() const { return m_partCount; }
    BONEMODELPART* GetDecompositionParts() const { return m_parts; }
    // The sum of the decomposition parts' bone counts.
    int GetPDBonesCount() const;

private:
    bool m_drawingOrderStale = true;
    int m_priorityCount = 0;
    int m_priority[PRIORITIES];
    int m_order[PRIORITIES];
    CONSTANTSTRING<char> m_shadersPriorityList;
    CONSTANTSTRING<char> m_shadersList;
    CONSTANTSTRING<char> m_physicMaster;
    float m_physicNoContactTime = 0.0f;
    int m_explosionType = BMEXPLOSIONTYPE_BONES;
    CONSTANTSTRING<char> m_ragDollScript;
    unsigned int m_runKeysFlags = 0;
    std::vector<CONSTANTSTRING<char>> m_shaderVariations;
    bool m_built = false;
    SAFEID m_physicMasterId;
    SAFEID m_decompositionBuffer;
    int m_decompositionVertexCount = 0;
    BONEMODELPART* m_parts = nullptr;
    int m_partCount = 0;
    bool m_loadInBackground = true;
};

class BONEDMODELRESOURCE : public ANIMATEDMODELRESOURCE
{
    KORVAN_CMD_DECLARE(BONEDMODELRESOURCE, ANIMATEDMODELRESOURCE)

public:
    using ANIMATEDMODELRESOURCE::ANIMATEDMODELRESOURCE;
    // The controller and the explosion go with the copy.
    ~BONEDMODELRESOURCE() override;

    // Commands.
    virtual SRESULT ChangeMaterial(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Explode(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetExplotion(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetMotionController(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RemoveMotionController(const CALLBACKARGUMENT& arguments);

    // Materials by name or by index; false when nothing changed.
    virtual bool SetMaterial(const char* material, const char* shader);
    virtual bool SetMaterial(int index, const char* shader);
    virtual void ResetMaterials() {}
    virtual bool SetAllMaterials(const char* shader);
    // True, changing nothing.
    virtual bool SetMaterialEnabled(const char* material, bool enabled);
    virtual int GetMaterialCount() { return 0; }
    virtual const char* GetMaterialById(int) { return nullptr; }

    // Bones by index; an index without a bone gives the neutral value.
    virtual int GetBoneCount() { return 0; }
    // World position and rotation.
    virtual VECTOR3 GetBonePos(int) { return VECTOR3::ZERO; }
    virtual QUATERNION GetBoneAng(int) { return QUATERNION(); }
    virtual int GetBoneFather(int) { return -1; }
    virtual const char* GetBoneName(int) { return nullptr; }
    virtual int GetBoneIdx(const char*) { return -1; }
    virtual int GetRealBoneIdx(int) { return -1; }
    virtual void StoreBonesInfo() {}
    virtual void RestoreBonesInfo() {}
    virtual void GetOriginalLocalBoneTransform(int bone, MATRIX4* out) = 0;
    virtual void GetLocalBoneTransform(int bone, MATRIX4* out) = 0;
    virtual void GetOriginalBoneSpaceTransform(int bone, MATRIX4* out) = 0;
    virtual void GetBoneSpaceTransform(int bone, MATRIX4* out) = 0;
    virtual VECTOR3 GetBoneTranslationAbsolute(int) { return VECTOR3::ZERO; }
    virtual QUATERNION GetBoneRotationAbsolute(int) { return QUATERNION(); }
    virtual VECTOR3 GetBoneScaleAbsolute(int) { return VECTOR3::ZERO; }
    virtual void OnMasterReloadSkeleton() {}
    virtual void UseShaderVariation(int variation) = 0;

    // Refused (false) while inactive or exploding; else stores the values and builds the explosion.
    bool Explode(const VECTOR3& point, float force, int kind);
    // Ends the explosion: links deleted, arrays freed.
    void DestroyExplotion();
    bool IsExploding() const { return m_exploding; }
    // The matrix a link drives while exploding; null otherwise or for a bone without one.
    const MATRIX4* GetExplosionBoneMatrix(int bone) const;
    float GetNoContactTime() const { return m_noContactTime; }
    const VECTOR3& GetExplosionPoint() const { return m_explosionPoint; }
    float GetExplosionForce() const { return m_explosionForce; }
    int GetExplosionKind() const { return m_explosionKind; }
    int GetExplosionPartCount() const { return m_partCount; }

    MOTIONCONTROLLER* GetMotionController() const { return m_motionController; }
    void DeleteMotionController();

    BONEDMODELMASTER* GetBonedMaster() const { return static_cast<BONEDMODELMASTER*>(GetMaster()); }

    ATTACHABLETAG* GetTag(const char*) override { return nullptr; }
    // The animated model's step; while exploding, every link's transformation goes to its bone's matrix.
    void Step() override;
    // Speed back to 1, the stored pose back, then the animated model's release; explosion and controller go.
    void Release() override;
    // "shader%d" names the master's material shader of that index.
    CMDBASE* FindObjectInMyContext(const char* name) override;

private:
    // One piece of an explosion before it becomes a link: its box, its bone and where it is.
    struct EXPLOSIONPIECE
    {
        VECTOR3 m_size;
        int m_bone;
        MATRIX4 m_world;
        bool m_used;
    };

    bool BuildExplotion();
    // The pieces of a BONES explosion (the actor's oriented-box collision copies on this copy); false when
    // refused (logged).
    bool GatherBonePieces(std::vector<EXPLOSIONPIECE>* pieces);
    void GatherDecompositionPieces(std::vector<EXPLOSIONPIECE>* pieces);
    void PushLink(PHYSICLINK* link);

    bool m_exploding = false;
    PHYSICLINK** m_links = nullptr;
    int* m_linkBones = nullptr;
    int m_partCount = 0;
    VECTOR3 m_explosionPoint{0.0f, 0.0f, 0.0f};
    float m_explosionForce = 0.0f;
    int m_explosionKind = BMEXPLOSIONFORCE_POINT;
    MATRIX4* m_boneMatrices = nullptr;
    int m_boneMatrixCount = 0;
    float m_noContactTime = 0.0f;
    MOTIONCONTROLLER* m_motionController = nullptr;
};

class BONEDMODELMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "bonedmodel".
    BONEDMODELMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;

    // The kit's animation loading for a core model (null here) and its release (nothing here).
    virtual void* LoadAnimation(void* coreModel, const char* path, const int* parents, int boneCount);
    virtual void UnloadAnimations(void* coreModel);

    // A playback that starts gets its switch (on); one that ends loses it.
    void AddAnimationCallbacks(int uniqueId) { m_callbacks[uniqueId] = true; }
    void RemoveAnimationCallbacks(int uniqueId) { m_callbacks.erase(uniqueId); }
    // Switch the callbacks of the playback with that unique id off or on; an id without a switch is logged.
    void IgnoreAnimationCallbacks(int uniqueId);
    void ActiveAnimationCallbacks(int uniqueId);
    // False only for a playback whose callbacks were switched off.
    bool CanRunCallbacks(int uniqueId) const;
    bool HasAnimationCallbacks(int uniqueId) const { return m_callbacks.count(uniqueId) != 0; }

    // Every master's DestroyPhysics (the physics world is going away).
    void DestroyPhysics();

private:
    std::map<int, bool> m_callbacks;
};

KORVAN_RESOURCEMANAGER_EXTERN(BONEDMODEL)
