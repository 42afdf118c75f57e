// Static models (type code "RVMP"): the template RenderVertexModelMASTER names a model file and its drawing
// options, loads the file in the background at its first copy (RenderVertexModelLoad.cpp, over the reader of
// RenderVertexModelFile.h) and hands out copies, RenderVertexModelRESOURCE, that hang on actors and draw their
// own copy of the template's render mesh. A copy swaps the shaders of its sub-meshes, hands out the model's
// attachment tags, emits particles from the model's vertices and bursts into the template's pieces
// (RenderVertexModelDestructible.cpp). The manager is g_RenderVertexModelManager.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "foundation/Quaternion.h"
#include "foundation/SafeId.h"
#include "foundation/matrix.h"
#include "render/RenderMesh.h"
#include "resources/BgLoader.h"
#include "resources/ResourceManager.h"

class FILELOADER;
class PHYSICLINK;
class RenderVertexModelRESOURCE;
struct RVMFILE;
struct RVMHeader;
struct RVColorLighted3DTGSkin;

// An attachment point of a model: name, position, scale and a pure rotation; a tag handed out by a copy
// follows that copy (its owner).
class RVMTag : public ATTACHABLETAG
{
public:
    VECTOR3 GetPos() override;
    QUATERNION GetAng() override;
    VECTOR3 GetScale() override { return m_scale; }

    char m_name[32] = {};
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    QUATERNION m_angle;
    MATRIX4 m_rotation = MATRIX4::IDENTITY;
    SAFEID m_owner;
};

// One destruction piece: its matrix and inverse, centre, extents and radius.
struct RVMBoneInfo
{
    MATRIX4 m_matrix = MATRIX4::IDENTITY;
    MATRIX4 m_inverse = MATRIX4::IDENTITY;
    VECTOR3 m_centre{0.0f, 0.0f, 0.0f};
    VECTOR3 m_extents{0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
};

// The render callback of an exploding copy's mesh: loads the piece matrices into the renderer's palette.
class RVMDCallBack : public RenderMeshCallBack
{
public:
    explicit RVMDCallBack(RenderVertexModelRESOURCE* copy) : m_copy(copy) {}
    void PreRender() override;
    void PostRender() override;

    RenderVertexModelRESOURCE* m_copy;
};

enum RESOURCEEXPLOSIONTYPE : int32_t
{
    RET_FROMPOINT = 0,
    RET_WORLDDIRECTION = 1,
    RET_LOCALDIRECTION = 2
};

class RenderVertexModelMASTER : public ATTACHABLEMASTER, public BGLOADERMASTER
{
    KORVAN_CMD_DECLARE(RenderVertexModelMASTER, ATTACHABLEMASTER)

public:
    static constexpr int PRIORITIES = 24;
    static constexpr int MIN_PIECES = 2;
    static constexpr int MAX_PIECES = 32;
    static constexpr uint32_t FLAG_GENERATEDESTRUCTIBLE = 1;
    static constexpr uint32_t FLAG_GENERATEEXTRUDE = 2;
    static constexpr uint32_t FLAG_LIMITLASTPIECE = 4;

    RenderVertexModelMASTER(RESOURCEMANAGER* manager, const char* name);
    ~RenderVertexModelMASTER() override;

    // Attributes, in table order.
    const CONSTANTSTRING<char>& GetFileName() const { return m_fileName; }
    virtual void SetFileName(const CONSTANTSTRING<char>& name);
    int GetRenderPassesFlags() const { return m_renderPassesFlags; }
    virtual void SetRenderPassesFlags(int flags) { m_renderPassesFlags = flags; }
    int GetNoRenderPassesFlags() const { return m_noRenderPassesFlags; }
    virtual void SetNoRenderPassesFlags(int flags) { m_noRenderPassesFlags = flags; }
    const CONSTANTSTRING<char>& GetShadersPriorityList() const { return m_shadersPriorityList; }
    virtual void SetShadersPriorityList(const CONSTANTSTRING<char>& text);
    const CONSTANTSTRING<char>& GetShadersList() const { return m_shadersList; }
    virtual void SetShadersList(const CONSTANTSTRING<char>& text) { m_shadersList = text; }
    bool GetGenerateDescructibleInfo() const { return (m_flags & FLAG_GENERATEDESTRUCTIBLE) != 0; }
    virtual void SetGenerateDescructibleInfo(bool on) { SetFlag(FLAG_GENERATEDESTRUCTIBLE, on); }
    int GetPiecesCount() const { return m_piecesCount; }
    virtual void SetPiecesCount(int count);
    bool GetGenerateExtrude() const { return (m_flags & FLAG_GENERATEEXTRUDE) != 0; }
    virtual void SetGenerateExtrude(bool on) { SetFlag(FLAG_GENERATEEXTRUDE, on); }
    float GetExtrudeDistance() const { return m_extrudeDistance; }
    virtual void SetExtrudeDistance(float distance) { m_extrudeDistance = distance; }
    int GetGroupCount() const { return m_groupCount; }
    virtual void SetGroupCount(int count) { m_groupCount = count; }
    int GetMinCount() const { return m_minCount; }
    virtual void SetMinCount(int count) { m_minCount = count; }
    bool GetLimitLastPiece() const { return (m_flags & FLAG_LIMITLASTPIECE) != 0; }
    virtual void SetLimitLastPiece(bool on) { SetFlag(FLAG_LIMITLASTPIECE, on); }
    const CONSTANTSTRING<char>& GetPhysicMaster() const { return m_physicMaster; }
    virtual void SetPhysicMaster(const CONSTANTSTRING<char>& name);
    float GetPhysicFactor() const { return m_physicFactor; }
    virtual void SetPhysicFactor(float factor) { m_physicFactor = factor; }
    float GetPhysicNoContactTime() const { return m_physicNoContactTime; }
    virtual void SetPhysicNoContactTime(float seconds) { m_physicNoContactTime = seconds; }

    int GetObjectVersion() override { return 1; }
    bool DoCloneAttributes(CMDBASE* source) override;
    RESOURCE* NewCopy() override;
    void OnAllLoaded() override;
    void OnCopyCreated() override;
    void OnCopyDestroyed() override;
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }
    void LoadInBackground() override;
    const char* GetBgLoadingName() override { return GetFullName(); }

    // Reads the model file (a path below "data/art/", read with its last character replaced by 'w').
    bool LoadModel(const char* fileName);
    // The console-native body of a parsed file.
    bool LoadWiiRvm(const RVMFILE& file, const char* folder, const char* materialPrefix);
    // Frees the loaded model; the master goes back to not queried.
    bool DestroyModel();
    RVMTag* GetTag(const char* name);
    int GetVertexCount();
    // Positions (3 floats each) and optionally UV set 0 (2 floats each) of up to `maximum` vertices.
    int FillBufferWithVertexData(float* positions, int maximum, float* uvs);
    // "data\art\" and the file name, then each material shader with its own dependencies.
    void FindObjectDependencies(int depth, std::map<CMDBASE*, ENTITYDATA*>* objects,
                                std::set<std::string>* files) override;

    // Destruction pieces (RenderVertexModelDestructible.cpp).
    void GenerateDestructible(unsigned char* vertices, RenderFace* faces);
    SAFEID GetPhysicLinkMasterId();
    void DestroyPhysics();

    int GetPriority(int material) const { return m_priority[material]; }
    int GetOrder(int rank) const { return m_order[rank]; }
    RenderMesh* GetRenderMesh() const { return m_renderMesh; }
    const SAFEID& GetDefaultShader() const { return m_defaultShader; }
    int GetMaterialShaderCount() const { return static_cast<int>(m_materialShaders.size()); }
    const SAFEID& GetMaterialShader(int i) const { return m_materialShaders[static_cast<size_t>(i)]; }
    int GetTagCount() const { return static_cast<int>(m_tags.size()); }
    const RVMTag& GetTagAt(int i) const { return m_tags[static_cast<size_t>(i)]; }
    int GetPieceCount() const { return static_cast<int>(m_pieces.size()); }
    const RVMBoneInfo& GetPiece(int i) const { return m_pieces[static_cast<size_t>(i)]; }
    RVMBoneInfo& GetPiece(int i) { return m_pieces[static_cast<size_t>(i)]; }
    int GetPieceFaceCount() const { return m_pieceFaceCount; }
    const SAFEID& GetPieceVertexBuffer() const { return m_pieceVertexBuffer; }
    const SAFEID& GetPieceFaceBuffer() const { return m_pieceFaceBuffer; }
    const std::vector<SAFEID>& GetShaderListHandles() const { return m_shaderListHandles; }

private:
    void SetFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    // The shader masters of the file's materials (created or reused) into m_materialShaders.
    void ApplyMaterials(const RVMFILE& file, const char* folder, const char* materialPrefix);
    bool LoadPortable(const RVMFILE& file, const char* fileName, const char* folder, const char* materialPrefix);
    void LoadPieces(const RVMFILE& file);
    // The loaded model's box into the attachable box: detected from the file (the header's box when flagged,
    // else the vertices; the console-native layout's position array) or built from BoundingBoxMin and Max.
    void SetBoxFromFile(const RVMFILE& file);
    void FillShaderListHandles();
    // The console-native mesh's positions (and UV set 0 where its array has an entry) of up to n vertices.
    int FillBufferWithWiiVertexData(float* positions, int n, float* uvs);
    // Frees the loaded model (the load thread's own clean-up: no pending load is touched).
    void FreeModel();

    std::vector<SAFEID> m_shaderListHandles;
    RenderMesh* m_renderMesh = nullptr;
    SAFEID m_defaultShader;
    std::vector<SAFEID> m_materialShaders;
    std::vector<RVMTag> m_tags;
    int m_orderedCount = 0;
    int m_priority[PRIORITIES];
    int m_order[PRIORITIES];
    CONSTANTSTRING<char> m_fileName;
    int m_renderPassesFlags = 1;
    int m_noRenderPassesFlags = 0;
    CONSTANTSTRING<char> m_shadersPriorityList;
    CONSTANTSTRING<char> m_shadersList;
    int m_piecesCount = 16;
    float m_extrudeDistance = 0.2f;
    int m_groupCount = 100;
    int m_minCount = 1;
    CONSTANTSTRING<char> m_physicMaster;
    float m_physicFactor = 1.0f;
    float m_physicNoContactTime = 0.0f;
    uint32_t m_flags = 0;
    std::vector<RVMBoneInfo> m_pieces;
    int m_pieceFaceCount = 0;
    // The entry counts of a console-native mesh's position and UV 0 arrays (its vertex buffer counts bytes).
    int m_wiiPositionCount = 0;
    int m_wiiUVCount = 0;
    SAFEID m_pieceVertexBuffer;
    SAFEID m_pieceFaceBuffer;
    SAFEID m_physicMasterId;
    bool m_shaderListHeld = false;
};

class RenderVertexModelRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_CMD_DECLARE(RenderVertexModelRESOURCE, RESOURCE)

public:
    explicit RenderVertexModelRESOURCE(RenderVertexModelMASTER* master);
    ~RenderVertexModelRESOURCE() override;

    RenderVertexModelMASTER* GetModel() const { return static_cast<RenderVertexModelMASTER*>(GetMaster()); }

    CMDBASE* FindObjectInMyContext(const char* name) override;
    void Release() override;
    void Init() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Step() override;
    bool IsReady() override;
    void SetZSort(int z) override;
    // A new tag (the caller owns it) following this copy, or null.
    RVMTag* GetTag(const char* name) override;

    virtual bool SetMaterial(const char* material, const char* shader);
    virtual bool SetMaterial(int index, const char* shader);
    virtual bool SetAllMaterials(const char* shader);
    virtual bool SetEmissiveColor(RGBCOLOR colour);
    virtual bool ResetEmissiveColor();
    virtual bool SetSpecularColor(RGBCOLOR colour);
    virtual bool ResetSpecularColor();
    virtual void ResetMaterials();
    virtual int GetMaterialCount();
    virtual const char* GetMaterialById(unsigned int index);
    // Commands.
    virtual SRESULT Explode(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetExplotion(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EmmitParticles(const CALLBACKARGUMENT& arguments);
    // Emits through the particle emitter in the actor's resource slot.
    bool EmmitParticles(int slot);

    // Explosions (RenderVertexModelDestructible.cpp).
    void Explode(const VECTOR3& vector, float force, RESOURCEEXPLOSIONTYPE type);
    bool CreateExplodingMesh();
    void DestroyExplodingMesh();
    void PreRendererDestructible();
    void StepExplosion();

    RenderMesh* GetMeshCopy() const { return m_meshCopy; }
    RenderSimpleMesh* GetExplodingMesh() const { return m_explodingMesh; }
    bool IsExploding() const { return m_exploding; }
    const MATRIX4* GetPieceMatrices() const { return m_pieceMatrices; }
    PHYSICLINK* GetLink(int piece) const { return m_links ? m_links[piece] : nullptr; }
    const VECTOR3& GetExplosionVector() const { return m_explosionVector; }
    float GetExplosionForce() const { return m_explosionForce; }
    RESOURCEEXPLOSIONTYPE GetExplosionType() const { return m_explosionType; }
    float GetNoContactCountdown() const { return m_noContactCountdown; }
    const SAFEID& GetMaterialOverride() const { return m_materialOverride; }

private:
    void MakeMeshCopy();
    // The copy's world matrix: scale, rotation, position.
    MATRIX4 WorldMatrix() const;

    RenderMesh* m_meshCopy = nullptr;
    int m_tagCount = 0;
    SAFEID m_materialOverride;
    float m_noContactCountdown = 0.0f;
    bool m_exploding = false;
    RenderSimpleMesh* m_explodingMesh = nullptr;
    PHYSICLINK** m_links = nullptr;
    MATRIX4* m_pieceMatrices = nullptr;
    int m_linkCount = 0;
    RESOURCEEXPLOSIONTYPE m_explosionType = RET_FROMPOINT;
    VECTOR3 m_explosionVector{0.0f, 0.0f, 0.0f};
    float m_explosionForce = 0.0f;
    bool m_releasing = false;
};

class RenderVertexModelMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "rendervertexmodel".
    RenderVertexModelMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    // Ends the explosion of every copy of every model.
    void DestroyPhysics();
};

KORVAN_RESOURCEMANAGER_EXTERN(RenderVertexModel)
KORVAN_CMD_EXTERN(RenderVertexModelRESOURCE)
