// The physics controller: one sphere body per bone, ball joints to the fathers, matrices from the bodies.
#include "animation/MCBasicPhysic.h"

#include "foundation/Log.h"
#include "physics/Physic.h"

namespace
{
// Drives a skeleton from physics bodies. Init resolves two master names, the first Step builds one
// body per captured bone plus a ball joint towards its father, and each Step then copies the
// bodies' transformations into the bone matrices. Init has to succeed before stepping, because
// BuildBodies hands both masters to the manager as they are. A bone whose link is null is skipped
// by that copy.
PHYSICMASTER* PhysicMasterNamed(const char* name)
{
    // A master of another kind fails the cast and gives null, just like a missing manager, so Init
    // reports both as not found.
    return g_PHYSICManager ? dynamic_cast<PHYSICMASTER*>(g_PHYSICManager->GetMaster(name)) : nullptr;
}
} // namespace

MCBasicPhysic::~MCBasicPhysic()
{
    // Deleting a body removes its joints with it.
    for (int i = 0; i < MAX_BONES; ++i)
        if (m_links[i] && g_PHYSICManager)
            g_PHYSICManager->DeleteLink(m_links[i]);
}

bool MCBasicPhysic::Init(int count, const char* const* arguments)
{
    if (count != 2)
    {
        LOG::e("MCBasicPhysic::Init - Invalid count of arguments:%d", count);
        return false;
    }
    if (!g_PHYSICManager || !g_PHYSICManager->IsInitialised())
    {
        LOG::e("MCBasicPhysic::Init - Physics are not enabled");
        return false;
    }
    m_rootMaster = PhysicMasterNamed(arguments[0]);
    if (!m_rootMaster)
    {
        LOG::e("MCBasicPhysic::Init - physic master not found:%s", arguments[0]);
        return false;
    }
    m_boneMaster = PhysicMasterNamed(arguments[1]);
    if (!m_boneMaster)
    {
        LOG::e("MCBasicPhysic::Init - physic master not found:%s", arguments[1]);
        return false;
    }
    return true;
}

void MCBasicPhysic::BuildBodies()
{
    m_boneCount = CaptureBones(m_position, m_rotation);
    if (!g_PHYSICManager)
        return;
    PHYSICPART part;
    part.m_local = MATRIX4::IDENTITY;
    part.m_size = VECTOR3(0.1f, 0.1f, 0.1f);
    part.m_group = -1;
    part.m_mask = -1;
    part.m_density = 1.0f;
    part.m_kind = PHYSICPARTSHAPE_SPHERE;
    part.m_slot = 0;
    for (int i = 0; i < m_boneCount; ++i)
    {
        // A negative father index marks a root bone; a skeleton may have several, and they all use
        // the root master.
        PHYSICMASTER* master = m_owner->GetBoneFather(i) < 0 ? m_rootMaster : m_boneMaster;
        m_links[i] = g_PHYSICManager->GetNewLink(master);
        if (m_links[i])
            g_PHYSICManager->SetUpLink(m_links[i], 1, &part, m_boneMatrices[i], nullptr);
    }
    // Joints wait for a second pass because a father may have a higher index than its child, and
    // both bodies must have been requested first.
    for (int i = 0; i < m_boneCount; ++i)
    {
        const int father = m_owner->GetBoneFather(i);
        if (father < 0 || father >= m_boneCount)
            continue;
        MATRIX4 frameA = MATRIX4::IDENTITY;
        // The offset to the father is turned by the transposed, thus inverse, rotation into the
        // bone's own axes. The pivot then lies at the father's centre, where the identity frame of
        // the other body puts it. An unrotated bone at (0,2,0) with its father at (0,3,0) gets
        // (0,1,0).
        frameA.ModifyTranslation(
            m_rotation[i].GetTransformationMatrix().GetTranspose().GetTransformedCoord(m_position[father] - m_position[i]));
        m_constraints[i] = g_PHYSICManager->CreateConstraint(PHYSICCONSTRAINTTYPE_BALL, m_links[i], m_links[father],
                                                             frameA, MATRIX4::IDENTITY, nullptr, 0);
    }
}

void MCBasicPhysic::Step(float)
{
    // Building waits for the first step, so the bodies start from the pose the bones have then,
    // not the one at Init.
    if (m_firstStep)
    {
        m_firstStep = false;
        BuildBodies();
    }
    for (int i = 0; i < m_boneCount; ++i)
        if (m_links[i])
            m_links[i]->GetTransformation(&m_boneMatrices[i]);
}
