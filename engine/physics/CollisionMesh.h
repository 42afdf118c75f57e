// Collision meshes (type code "KCOM"): triangle meshes that rays and primitives are tested against. The
// master COLLISIONMESHMASTER reads its mesh from "data/art/" + FileName (CollisionMesh.cpp: the file, whose
// layout tools/modeltools/README.md gives, and the face tree of FacesOctree.h) on a loader thread when its
// first copy is made, and drops it with its last copy. A copy, COLLISIONMESHRESOURCE, places the master's
// mesh in the world with the transform of the actor slot it hangs on. The queries (CollisionMeshQueries.cpp)
// test a ray, a sphere, an oriented box or a capsule against the faces of one copy, of every copy of a
// master, or of every mesh of the manager.
#pragma once

#include <atomic>
#include <cstdint>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "foundation/SafeId.h"
#include "foundation/vector.h"
#include "resources/BgLoader.h"
#include "resources/ResourceManager.h"

class FacesOctree;
struct FacesOctreeNode;
class OOBOX3;
class SEGMENT3;
class COLLISIONMESHRESOURCE;

// A material of the mesh file: its name, NUL-terminated in a fixed record.
struct ColMeshMaterial
{
    char m_name[32];
};

// One hit of a query. For ray queries value is the distance along the ray and face the face number g; for the
// sphere, box and capsule queries value is the depth and face 3 x g (the face's first entry in the
// face-vertex array).
struct ColMeshContact
{
    VECTOR3 m_point;
    VECTOR3 m_normal;
    float m_value;
    int32_t m_face;
    SAFEID m_mesh;
};

class COLLISIONMESHMASTER : public ATTACHABLEMASTER, public BGLOADERMASTER
{
    KORVAN_CMD_DECLARE(COLLISIONMESHMASTER, ATTACHABLEMASTER)

public:
    COLLISIONMESHMASTER(RESOURCEMANAGER* manager, const char* name);
    // Releases the mesh (after its pending load) before the bases go.
    ~COLLISIONMESHMASTER() override;

    // Reads the file "data/art/" + name. False, logged, for a name of fewer than 3 characters or one that
    // leaves the disc, a master whose mesh is loaded, a missing or refused file; a refused file leaves no
    // mesh, so the load can be tried again.
    virtual bool LoadModel(const char* name);
    // Releases the mesh (a pending load is aborted first); true.
    virtual bool DestroyModel();
    // Logs that the materials' properties are set here; nothing else.
    virtual void EditMaterial(int index);

    // Attributes, in table order. A non-empty file name also becomes the master's name.
    const CONSTANTSTRING<char>& GetFileName() const { return m_fileName; }
    virtual void SetFileName(const CONSTANTSTRING<char>& name);
    int GetCategoryGroup() const { return m_categoryGroup; }
    virtual void SetCategoryGroup(int group) { m_categoryGroup = group; }
    int GetCollisionMask() const { return m_collisionMask; }
    virtual void SetCollisionMask(int mask) { m_collisionMask = mask; }
    RGBCOLOR GetBoxColor() const { return m_boxColor; }
    virtual void SetBoxColor(RGBCOLOR colour) { m_boxColor = colour; }

    // The tree's vertex and face counts (0 without a mesh) and the material list.
    virtual int GetNumVertex();
    virtual int GetNumFaces();
    virtual int GetNumMaterials();
    virtual bool HasColMaterials();
    // The material of that index, or one named "default" when there is none.
    virtual ColMeshMaterial GetColMeshMaterial(int index);

    // Queries over every copy of the master, in the order of its used copies.
    // The nearest hit of the copies (each searched to the end); copy, when given, receives the copy hit.
    virtual bool RayCollision(const VECTOR3& from, const VECTOR3& to, VECTOR3& point, VECTOR3& normal,
                              float* distance, int& face, COLLISIONMESHRESOURCE** copy);
    // Appends each copy's nearest hit while count < max; always false (callers read the count).
    virtual bool RayCollisionList(const VECTOR3& from, const VECTOR3& to, ColMeshContact* contacts, int max,
                                  int& count);
    // Every hit of the first copy that has any; true then.
    virtual bool RayAllCollisions(const VECTOR3& from, const VECTOR3& to, ColMeshContact* contacts, int max,
                                  int& count);

    int GetObjectVersion() override { return 1; }
    // The attachable master's attributes, then FileName, CategoryGroup, CollisionMask and BoxColor.
    bool DoCloneAttributes(CMDBASE* source) override;
    RESOURCE* NewCopy() override;
    // The first copy asks for the mesh; the last one going releases it.
    void OnCopyCreated() override;
    void OnCopyDestroyed() override;
    void Step() override {}
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }
    // LoadModel(FileName): ready when it loaded, not queried (to be asked again) when it did not.
    void LoadInBackground() override;
    const char* GetBgLoadingName() override { return GetFullName(); }

    // The loaded mesh, for the queries and the physics front; nothing while no mesh is loaded.
    bool IsMeshLoaded() const { return m_meshLoaded.load(std::memory_order_acquire); }
    const FacesOctree* GetTree() const { return IsMeshLoaded() ? m_tree : nullptr; }
    // 3 x the number of positions.
    int GetVertexValueCount() const { return m_vertexValueCount; }
    const float* GetVertexPositions() const { return m_positions; }
    const uint16_t* GetFaceVertices() const { return m_faceVertices; }
    const int16_t* GetFaceMaterials() const { return m_faceMaterials; }
    bool HasFaceMaterials() const { return m_hasFaceMaterials; }
    uint8_t GetVersion() const { return m_version; }

private:
    friend struct COLMESHFILEREADER;

    // Reads the file's bytes into the mesh; false (logged) with nothing kept when the file is refused.
    bool ReadMesh(const uint8_t* bytes, uint32_t size);
    // Gives back the arrays, the tree and the materials.
    void FreeMesh();

    int32_t m_vertexValueCount = 0;
    float* m_positions = nullptr;
    int16_t* m_faceMaterials = nullptr;
    uint16_t* m_faceVertices = nullptr;
    int32_t m_faceArraySize = 0;
    bool m_hasFaceMaterials = false;
    uint8_t m_version = 0;
    ColMeshMaterial* m_materials = nullptr;
    uint16_t m_materialCount = 0;
    CONSTANTSTRING<char> m_fileName;
    int32_t m_categoryGroup = 0;
    int32_t m_collisionMask = 0;
    RGBCOLOR m_boxColor = RGBCOLOR::COLLIDER;
    FacesOctree* m_tree = nullptr;
    std::atomic<bool> m_meshLoaded{false};
};

class COLLISIONMESHRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_CMD_DECLARE(COLLISIONMESHRESOURCE, RESOURCE)

public:
    explicit COLLISIONMESHRESOURCE(COLLISIONMESHMASTER* master) : ATTACHABLERESOURCE(master) {}
    ~COLLISIONMESHRESOURCE() override;

    COLLISIONMESHMASTER* GetMesh() const { return static_cast<COLLISIONMESHMASTER*>(GetMaster()); }

    void Init() override {}
    void OnActivate() override {}
    void OnDeactivate() override {}
    // Follows the actor; an active copy then clears its transform's change flags.
    void Step() override;

    // Queries of this copy: the input is brought into the mesh's space by the copy's transform.
    // The nearest hit of the segment from -> to; a hit at a distance of at most stop ends the search at once.
    // distance is in the mesh's local units.
    virtual bool RayCollision(const VECTOR3& from, const VECTOR3& to, VECTOR3& point, VECTOR3& normal,
                              float* distance, int& face, int stop);
    // Every hit, appended while count < max, with points, normals and distances in the mesh's local space.
    virtual bool RayAllCollisions(const VECTOR3& from, const VECTOR3& to, ColMeshContact* contacts, int max,
                                  int& count);
    // A contact per touching face, appended while count < max and turned back into world space. The sphere is
    // given by its centre and radius, the capsule by its axis and radius (world space).
    virtual bool SphereCollision(const VECTOR3& centre, float radius, ColMeshContact* contacts, int& count,
                                 int max);
    virtual bool BoxCollision(const OOBOX3& box, ColMeshContact* contacts, int& count, int max);
    virtual bool CapsuleCollision(const SEGMENT3& axis, float radius, ColMeshContact* contacts, int& count,
                                  int max);

    // The geometry of the walks.
    // Squared distance from the point to the box; 0 inside.
    static float SqrDistPointToAABB(const VECTOR3& p, const VECTOR3& min, const VECTOR3& max);
    // The point of triangle a, b, c closest to p.
    static VECTOR3 ClosestPtPointTriangle(const VECTOR3& p, const VECTOR3& a, const VECTOR3& b,
                                          const VECTOR3& c);
    // The closest points c1, c2 of segments p1-q1 and p2-q2 at their clamped parameters s, t; the squared
    // distance. A segment of squared length at most 0.001 counts as a point.
    static float ClosestPtSegmentSegment(const VECTOR3& p1, const VECTOR3& q1, const VECTOR3& p2,
                                         const VECTOR3& q2, float& s, float& t, VECTOR3& c1, VECTOR3& c2);
    // The unit ray o + t d against the sphere of that radius at the origin: entry t0 (raised to 0) and exit
    // t1.
    static bool RaySphereIntersect(const VECTOR3& origin, const VECTOR3& dir, float radius, float& t0,
                                   float& t1);
    // The line p + s d against the capsule around the unit axis a through c, reaching length / 2 either way:
    // entry and exit parameters in out[0], out[1].
    static bool IntersectLineCapsule(const VECTOR3& p, const VECTOR3& d, const VECTOR3& c, const VECTOR3& a,
                                     float length, float radius, float* out);
    // Separating-axis test of the box (full dimensions) and the triangle; touching overlaps.
    static bool TestBoxTriangle(const OOBOX3& box, const VECTOR3& c0, const VECTOR3& c1, const VECTOR3& c2);

private:
    friend class COLLISIONMESHMASTER;
    friend class COLLISIONMESHMANAGER;
    friend class COLMESHNEARESTCOPIES;

    // The segment from -> to in the mesh's space; false where the copy has no tree or the segment's box misses
    // the root's.
    bool LocalSegment(const VECTOR3& from, const VECTOR3& to, VECTOR3& localFrom, VECTOR3& localTo) const;
    // RayCollision on the segment in the mesh's space, for the queries over several copies too: where the
    // segment reaches the mesh only beyond the distance `beyond`, whose hits the caller would not keep, false at
    // once.
    bool NearestHit(const VECTOR3& localFrom, const VECTOR3& localTo, VECTOR3& point, VECTOR3& normal,
                    float* distance, int& face, int stop, float beyond);
    // The loaded tree's root, or null.
    const FacesOctreeNode* Root() const;
    // The local normal in world space.
    VECTOR3 WorldNormal(const VECTOR3& local) const;
    // The contacts appended from `first` on, from the mesh's space into the world's.
    void ContactsToWorld(ColMeshContact* contacts, int first, int count) const;
};

class COLLISIONMESHMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "collisionmesh".
    COLLISIONMESHMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;

    // Queries over the meshes whose CategoryGroup shares a bit with mask.
    // The nearest hit among the manager's active copies.
    virtual bool RayCollision(const VECTOR3& from, const VECTOR3& to, int mask, VECTOR3& point,
                              VECTOR3& normal, float* distance, int& face, COLLISIONMESHRESOURCE** copy);
    // Each master's RayCollisionList or RayAllCollisions while fewer than max are appended; the count.
    virtual int RayCollisionList(const VECTOR3& from, const VECTOR3& to, int mask, ColMeshContact* contacts,
                                 int max);
    virtual int RayAllCollisions(const VECTOR3& from, const VECTOR3& to, int mask, ColMeshContact* contacts,
                                 int max);
};

KORVAN_RESOURCEMANAGER_EXTERN(COLLISIONMESH)
