// The actor's body in the physics service: the link made from its physic master and shaped from its collision
// slots, the transform exchange of every step (a user link follows the actor or a bone of one of its models,
// any other link drives the actor), and the commands that push a body and join two bodies.
#include "actors/Actor.h"
#include "actors/AttachableResource.h"
#include "animation/AnimatedModel.h"
#include "foundation/Log.h"
#include "physics/Physic.h"
#include "scene/Scene.h"

namespace
{
// A rotation argument as a frame's rotation: the identity when the argument gives none.
QUATERNION RotationArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    QUATERNION rotation;
    if (!arguments.GetArgument(rotation, i))
        rotation = QUATERNION();
    return rotation;
}

// A vector argument as a frame's translation: (0, 0, 0) when the argument gives none.
VECTOR3 TranslationArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    VECTOR3 translation(0.0f, 0.0f, 0.0f);
    if (!arguments.GetArgument(translation, i))
        translation = VECTOR3(0.0f, 0.0f, 0.0f);
    return translation;
}

// Serves both the transforms sent to user links and the two frames of a constraint.
MATRIX4 Frame(const QUATERNION& rotation, const VECTOR3& translation)
{
    MATRIX4 frame = rotation.GetTransformationMatrix();
    frame.ModifyTranslation(translation);
    return frame;
}

constexpr unsigned int MAX_CONSTRAINT_PARAMETERS = 6;
} // namespace

void ACTOR::SetPhysicMaster(const CONSTANTSTRING<char>& name)
{
    // The old link was made from the old master, so it goes first; UpdatePhysicLink makes the next
    // one when it finds none.
    ReleasePhysicLink();
    if (name.S()[0] != 0)
    {
        RESOURCEMASTER* master = g_PHYSICManager ? g_PHYSICManager->GetMaster(name.S()) : nullptr;
        if (master)
            m_physicMaster = master->GetIndexId();
        else
            m_physicMaster.Clean();
    }
    m_main.m_physicMaster = name;
}

void ACTOR::SetPhysic(bool on)
{
    // Switching on only sets the flag, and the link appears later in UpdatePhysicLink. Switching
    // off drops the link at once.
    SetFlag(ACTORFLAG_PHYSIC, on);
    if (!on && m_physicLink)
        ReleasePhysicLink();
}

void ACTOR::ReleasePhysicLink()
{
    if (!m_physicLink)
        return;
    if (g_PHYSICManager)
        g_PHYSICManager->DeleteLink(m_physicLink);
    // A null pointer is what tells UpdatePhysicLink to ask for a new link, and it keeps a second
    // release from deleting the same one.
    m_physicLink = nullptr;
}

void ACTOR::UpdatePhysicLink()
{
    if (!g_PHYSICManager)
        return;
    // A link passes through stages over several calls: it is created and set up, set up again
    // while not ready, and only then exchanges transforms. If no link is obtained, the next call
    // tries again.
    if (!m_physicLink)
    {
        m_physicLink = g_PHYSICManager->GetNewLink(m_physicMaster);
        // A failed setup turns physics off, and SetPhysic(false) also releases the link just made.
        if (m_physicLink && !g_PHYSICManager->SetUpLinkForActor(this, m_physicLink))
            SetPhysic(false);
        return;
    }
    if (!m_physicLink->IsReady())
    {
        if (!g_PHYSICManager->SetUpLinkForActor(this, m_physicLink))
            SetPhysic(false);
        return;
    }
    if (m_physicLink->m_type == PHYSICTYPE_USER)
    {
        // Slot -1 makes the body follow the actor itself; any other slot names the model whose
        // bone it follows.
        if (m_physicLink->m_slot != -1)
        {
            ATTACHABLERESOURCE* copy = GetSlotCopy(m_physicLink->m_slot);
            ATTACHABLETAG* tag = copy && dynamic_cast<ANIMATEDMODELRESOURCE*>(copy)
                                     ? copy->GetTag(m_physicLink->m_boneName.S())
                                     : nullptr;
            // The tag belongs to this method and must be deleted here. Without a tag nothing is
            // sent in this step, and the actor's own transform is not used instead.
            if (tag)
            {
                MATRIX4 m = Frame(tag->GetAng(), tag->GetPos());
                m_physicLink->SetTransformation(&m);
                delete tag;
            }
            return;
        }
        MATRIX4 m = Frame(GetAng(), GetPos());
        m_physicLink->SetTransformation(&m);
        return;
    }
    MATRIX4 m;
    if (!m_physicLink->GetTransformation(&m))
        return;
    // The position has to be read before the translation is cleared, and the clearing leaves a
    // pure rotation for the quaternion.
    SetPos(m.GetTranslate());
    m.ModifyTranslation(0.0f, 0.0f, 0.0f);
    SetAng(QUATERNION(m));
    VECTOR3 velocity;
    // Only dynamic and particle links report a velocity back; for other types the actor keeps its
    // own.
    if ((m_physicLink->m_type == PHYSICTYPE_DYNAMIC || m_physicLink->m_type == PHYSICTYPE_PARTICLE) &&
        m_physicLink->GetVel(&velocity))
        SetVel(velocity);
}

SRESULT ACTOR::ApplyForce(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 force(0.0f, 0.0f, 0.0f);
    const bool read = arguments.GetArgument(force, 1);
    // False means either that the force could not be read or that the actor has no body at the
    // moment.
    if (!read || !m_physicLink)
        return BoolResult(false);
    m_physicLink->ApplyForce(force);
    return BoolResult(true);
}

SRESULT ACTOR::SetConstraint(const CALLBACKARGUMENT& arguments)
{
    if (!m_physicLink)
    {
        LOG::e("ACTOR::SetConstraint - Actor must be physic to set a constraint");
        return BoolResult(false);
    }
    const char* otherName = "";
    arguments.GetArgument(otherName, 1);
    ACTOR* other = g_scene ? g_scene->ActorGet(otherName) : nullptr;
    // Both actors need a link already, so a constraint cannot be requested before each has been
    // through UpdatePhysicLink.
    if (!other || !other->m_physicLink)
    {
        LOG::l("Invalid actor to constraint");
        return BoolResult(false);
    }
    const char* typeName = "";
    arguments.GetArgument(typeName, 2);
    const int type = GetPhysicContraintType(typeName);
    if (type == PHYSICCONSTRAINTTYPE_NONE)
    {
        LOG::e("Invalid constraint type:%s", typeName);
        return BoolResult(false);
    }
    LOG::l("Using contraint:%s", PHYSICCONSTRAINTTYPESTRINGS[type]);

    // The count includes the command word.
    const unsigned int n = arguments.GetCount() > 0 ? arguments.GetCount() - 1 : 0;
    // Arguments 3 and 4 are the rotation and translation of this actor's frame, 5 and 6 those of
    // the other's, and parameters follow from 7. Trailing arguments may be left out, and their
    // frames keep the defaults.
    QUATERNION rotationA, rotationB;
    VECTOR3 translationA(0.0f, 0.0f, 0.0f), translationB(0.0f, 0.0f, 0.0f);
    if (n >= 3)
        rotationA = RotationArgument(arguments, 3);
    if (n >= 4)
        translationA = TranslationArgument(arguments, 4);
    if (n >= 5)
        rotationB = RotationArgument(arguments, 5);
    if (n >= 6)
        translationB = TranslationArgument(arguments, 6);
    float parameters[MAX_CONSTRAINT_PARAMETERS] = {};
    int count = 0;
    // With 9 arguments, numbers 7 to 9 are read and count ends at 3; with 14, reading stops after
    // number 12 because the array holds six.
    for (unsigned int i = 7; i <= n && count < static_cast<int>(MAX_CONSTRAINT_PARAMETERS); ++i)
    {
        float value = 0.0f;
        if (!arguments.GetArgument(value, i))
            value = 0.0f;
        // An unreadable parameter is stored as 0 and still takes its place, so the later ones do
        // not shift.
        parameters[count++] = value;
    }
    if (g_PHYSICManager)
        g_PHYSICManager->CreateConstraint(type, m_physicLink, other->m_physicLink, Frame(rotationA, translationA),
                                          Frame(rotationB, translationB), parameters, count);
    LOG::l("Constraint sucessuflly created");
    return BoolResult(true);
}
