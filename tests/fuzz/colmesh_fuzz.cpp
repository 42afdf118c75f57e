// Collision-mesh files: the input read as "data/art/fuzz.kcm" by the first copy of a collision-mesh master
// (on the main thread, as a copy needed before its mesh is), then a ray (nearest and every hit), a sphere, a
// box and a capsule asked of the copy over the mesh's box, and the mesh released with the copy.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "foundation/oobox3.h"
#include "foundation/segment3.h"
#include "physics/CollisionMesh.h"
#include "physics/FacesOctree.h"
#include "resources/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWriteDiscFile("data/art/fuzz.kcm", data, size);
    FuzzStartCommands();
    g_resources = new RESOURCES;
    g_resources->PauseBgLoading(true);
    CreateResourceManager(COLLISIONMESHMANAGERCreator, g_COLLISIONMESHManager, "COLLISIONMESH", 0);
    auto* master = static_cast<COLLISIONMESHMASTER*>(g_COLLISIONMESHManager->AddMaster("fuzz"));
    master->SetFileName("fuzz.kcm");
    auto* copy = static_cast<COLLISIONMESHRESOURCE*>(master->GetUnusedCopy());
    if (copy && master->GetTree())
    {
        const FacesOctreeNode* root = master->GetTree()->m_root;
        const VECTOR3 lo = root->m_boxMin, hi = root->m_boxMax, middle = (lo + hi) * 0.5f;
        ColMeshContact contacts[64];
        VECTOR3 point, normal;
        float distance;
        int face, count = 0;
        copy->RayCollision(lo, hi, point, normal, &distance, face, 0);
        copy->RayAllCollisions(VECTOR3(lo.x, hi.y, lo.z), VECTOR3(hi.x, lo.y, hi.z), contacts, 64, count);
        copy->SphereCollision(middle, 0.5f * (hi.x - lo.x), contacts, count, 64);
        OOBOX3 box;
        box.Update(middle, (hi - lo) * 0.5f, QUATERNION(30.0f, 20.0f, 10.0f));
        copy->BoxCollision(box, contacts, count, 64);
        SEGMENT3 axis;
        axis.m_start = lo;
        axis.m_end = hi;
        axis.UpdateData();
        copy->CapsuleCollision(axis, 0.25f, contacts, count, 64);
        for (int i = 0; i < count; ++i)
            (void)contacts[i].m_face;
    }
    delete g_resources;
    g_resources = nullptr;
    g_COLLISIONMESHManager = nullptr;
    FuzzResetCommands();
    return 0;
}
