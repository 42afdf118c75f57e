// Boned models on the skeletal-animation library: the manager the plug-in installs (BONEDMODELCALMANAGER, with
// the core-data pool), the template that builds its core data from a configuration file on a loader thread
// (BONEDMODELCALMASTER, its animations' timeline callbacks) and the copy that plays, skins and draws it
// (BONEDMODELCALRESOURCE, with bone tags ATTACHABLEZRTAG). The copy's unit is BonedModelCalResource.cpp, its
// drawing BonedModelCalRender.cpp.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "animation/BonedModel.h"
#include "animation/KorvanCal.h"
#include "render/RenderObject.h"
#include "scripting/TimeLineObject.h"

class CalBone;

namespace KorvanCal
{
class CalModel;
}

class BONEDMODELCALRESOURCE;

class BONEDMODELCALMANAGER : public BONEDMODELMANAGER
{
public:
    // Empties the core-data pool.
    ~BONEDMODELCALMANAGER() override;
    // Makes the core-data pool.
    void Init() override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    void* LoadAnimation(void* coreModel, const char* path, const int* parents, int boneCount) override;
    void UnloadAnimations(void* coreModel) override;
};

BONEDMODELMANAGER* BONEDMODELCALMANAGERCreate();
// The plug-in's entry points: the resource root makes the library's manager as its boned-model manager.
void KORVANCALInit(void*);
void KORVANCALDestroy(void*);

class BONEDMODELCALMASTER : public BONEDMODELMASTER, public TIMELINEOBJECT
{
public:
    BONEDMODELCALMASTER(RESOURCEMANAGER* manager, const char* name);
    // The copies first, then the core data and the callbacks.
    ~BONEDMODELCALMASTER() override;

    RESOURCE* NewCopy() override;
    // The core data, the physics decomposition when asked for, then ready.
    void LoadInBackground() override;
    // The first copy starts the background load behind the shaders of ShadersList.
    void OnCopyCreated() override;
    // The last copy gone: core data and shader references released; the next copy loads again.
    void OnCopyDestroyed() override;
    // The shaders named by ShadersList (each name ended by ';').
    void OnAllLoaded() override;
    bool ReadLineInfo(const char* key, const char* value, const char* directory, const char* fileName) override;

    int GetAnimationId(const char* name) override { return m_data.GetAnimationId(name); }
    int _GetAnimationId(const char* path) const { return m_data._GetAnimationId(path); }
    const char* GetAnimName(int id) override { return m_data.GetAnimName(id); }
    int GetAnimsCount() override { return m_data.GetAnimsCount(); }
    int GetShadersCount() override { return static_cast<int>(m_data.GetMaterials().size()); }
    // The material's shader, or material 0's for an index without one.
    SAFEID GetShaderId(int index) override;
    // The material's entry (made empty when absent).
    SHADERINFO& GetShaderInfo(int index) { return m_data.GetMaterials()[index]; }
    std::map<int, SHADERINFO>& GetShaderInfoMap() { return m_data.GetMaterials(); }
    // The first copy's bone count; 0 without copies.
    int GetBoneCount() override;
    // The boned-model manager's switch of the playback.
    bool CanRunCallbacks(int uniqueId) override;
    const char* GetPath() override { return nullptr; }
    bool CalculateBoundingBox() override { return _CalculateBoundingBox(); }
    // No model of this engine keeps its mesh in the library's hardware form: logged, false.
    bool CopyData(int format, void** vertices, unsigned short** indices, int* vertexCount, int* faceCount,
                  BONEMODELPART** parts, int* partCount) override;

    // Builds the core data from the configuration file (false, logged, when it fails or exists already).
    bool _BuildCoreModel();
    void _DestroyCoreModel();
    // The box the animations sweep, when the master's box is found in game; false without core data.
    bool _CalculateBoundingBox();

    ::CalCoreModel* GetCoreModel() const { return m_data.GetCoreModel(); }
    const CALCONSOLEMESH& GetMesh() const { return m_data.GetMesh(); }
    const std::vector<SAFEID>& GetShaderList() const { return m_shaders; }

private:
    // The mesh's vertex words turned from the file's byte order to the host's.
    void MeshToHostOrder();

    CALMODELDATA m_data;
    std::vector<SAFEID> m_shaders;
};

// A bone of a copy as an attachment point.
class ATTACHABLEZRTAG : public ATTACHABLETAG
{
    KORVAN_HEAP_CHILD(ATTACHABLEZRTAG, ATTACHABLETAG)

public:
    ATTACHABLEZRTAG(BONEDMODELCALRESOURCE* owner, int bone) : m_bone(bone), m_owner(owner) {}
    // The bone's position in the world.
    VECTOR3 GetPos() override;
    // The bone's rotation in the engine's axes, turned by the owner's orientation.
    QUATERNION GetAng() override;
    VECTOR3 GetScale() override;

    int m_bone;
    BONEDMODELCALRESOURCE* m_owner;
};

// The local translation and rotation of one bone, kept while a pose is stored.
struct CALMODELBONEINFO
{
    float m_translation[3] = {0.0f, 0.0f, 0.0f};
    float m_rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class BONEDMODELCALRESOURCE : public BONEDMODELRESOURCE, public RENDEROBJECT, public TIMELINETRACKCONTAINER
{
public:
    // Skinning uses at most this many bones.
    static constexpr int MAX_SKINNED_BONES = 64;
    // End records read from one update.
    static constexpr int MAX_ENDED_RECORDS = 10;

    explicit BONEDMODELCALRESOURCE(BONEDMODELCALMASTER* master) : BONEDMODELRESOURCE(master) {}
    ~BONEDMODELCALRESOURCE() override;

    BONEDMODELCALMASTER* GetCalMaster() const { return static_cast<BONEDMODELCALMASTER*>(GetMaster()); }

    // Life.
    bool IsReady() override;
    bool _BuildInstance();
    void OnActivate() override;
    void OnDeactivate() override;
    void OnDetach() override;
    void Release() override;
    void Step() override;
    void SetZSort(int zSort) override;

    // Animation.
    ATTACHABLETAG* GetTag(const char* bone) override;
    int PlayAnimation(int id, bool loop, float speed, float start, int option) override;
    int PlayAnimation(const char* name, bool loop, float speed, float start, int option) override;
    int BlendAnimation(int id, float blend, bool loop, float speed, float start, int option) override;
    int BlendAnimation(const char* name, float blend, bool loop, float speed, float start, int option) override;
    void StopAnimation() override;
    void PauseAnimation(bool pause) override { m_paused = pause; }
    void SetAnimationTime(const char* name, const float& time) override;
    void SetAnimationTime(const float& time) override;
    int GetCurrentAnimation() override { return m_currentAnimation; }
    float GetAnimationDuration(const char* name) override;
    float GetAnimationTime(const char* name) override;
    float GetAnimTime() override;
    VECTOR3 GetTranslationDelta() override;
    int GetVertexCount() override;
    void GetAnimatedVertexPositions(VECTOR3** positions, VECTOR2** textureCoordinates, int* count) override;

    // Materials.
    bool SetMaterial(const char* material, const char* shader) override;
    bool SetMaterial(int index, const char* shader) override;
    void ResetMaterials() override;
    bool SetAllMaterials(const char* shader) override;
    int GetMaterialCount() override;
    const char* GetMaterialById(int index) override;
    void UseShaderVariation(int variation) override;
    SAFEID GetShaderOverrideId(int index) const;
    SAFEID GetRenderShaderId();
    SAFEID GetShaderId() { return SAFEID::NOTVALID; }

    // Bones.
    int GetBoneCount() override;
    VECTOR3 GetBonePos(int bone) override;
    QUATERNION GetBoneAng(int bone) override;
    int GetBoneFather(int bone) override;
    const char* GetBoneName(int bone) override;
    int GetBoneIdx(const char* name) override;
    int GetRealBoneIdx(int) override { return -1; }
    void StoreBonesInfo() override;
    void RestoreBonesInfo() override;
    void GetOriginalLocalBoneTransform(int bone, MATRIX4* out) override;
    void GetLocalBoneTransform(int bone, MATRIX4* out) override;
    void GetOriginalBoneSpaceTransform(int bone, MATRIX4* out) override;
    void GetBoneSpaceTransform(int bone, MATRIX4* out) override;
    VECTOR3 GetBoneTranslationAbsolute(int bone) override;
    QUATERNION GetBoneRotationAbsolute(int bone) override;
    VECTOR3 GetBoneScaleAbsolute(int) override { return VECTOR3(1.0f, 1.0f, 1.0f); }
    void OnMasterReloadSkeleton() override { _BuildInstance(); }

    // Drawing (BonedModelCalRender.cpp).
    void Render() override;
    bool RenderPass() override;
    void SetRenderZ(int z) override { m_renderZ = z; }
    int GetRenderZ() const override { return m_renderZ; }
    bool IsSolid() const override { return m_solid && GetOpacity() >= 1.0f; }
    bool HasWiiShadowBuffer() override;
    VECTOR3 GetRenderingPos() const { return GetRenderPos(); }
    VECTOR3 GetRenderingScale() const { return GetRenderScale(); }
    // Skins the master's mesh into the copy's buffer with the current pose.
    void UpdateWiiVertexes();

    KorvanCal::CalModel* GetCalModel() const { return m_model; }
    const SAFEID& GetSkinnedBuffer() const { return m_skinnedBuffer; }
    bool IsPaused() const { return m_paused; }

private:
    // A playback event of a core animation's track: the master's callbacks run; the end and stop delete the
    // track and its callback switch.
    void UpdateTrackInfo(int event, int coreId, float start, float end, int uniqueId);
    // The mixer's records of the last update turned into track events, then freed.
    void ReadAnimationRecords();
    // Starts a playback, the previous animations removed (blend 0) or faded over blend seconds.
    int StartPlayback(int id, float blend, bool loop, float speed, float start, const char* caller);
    void _RenderModel();
    ::CalBone* Bone(int index) const;
    // Marks the bones that some animation of the core model has a track for; the motion controller moves
    // the others.
    void FindAnimatedBones(::CalCoreModel* core, int bones);

    SAFEID m_skinnedBuffer;
    KorvanCal::CalModel* m_model = nullptr;
    bool m_renderDataStale = true;
    int m_vertexCountCache = -1;
    int m_currentAnimation = -1;
    bool m_paused = false;
    std::vector<CALMODELBONEINFO> m_storedBones;
    bool m_discardRecords = false;
    bool m_solid = true;
    std::map<int, SAFEID> m_materialOverrides;
    std::vector<bool> m_animatedBones;
    VECTOR3 m_rootMotion{0.0f, 0.0f, 0.0f};
    VECTOR3 m_lastPosedOffset{0.0f, 0.0f, 0.0f};
    float m_lastStepTime = -1.0f;
    int m_renderZ = 0;
    // The submesh RenderPass draws while a shader draws it.
    int m_drawnSubmesh = -1;
    bool m_drawingShadows = false;
};
