// The actor as a named command object and a tween target: its name in the scene, the names its script context
// resolves, its type, copies of it, the commands that delete, duplicate, move and measure it, the tween
// accessors, and the hooks other subsystems call that a plain actor leaves empty.
#include "actors/Actor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/ActorArguments.h"
#include "actors/AttachableResource.h"
#include "foundation/Log.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

namespace
{
bool TakesOffset(const ACTOR* actor)
{
    return actor->GetBehavior() == ACTORBEHAVIOR_ATTACHED || actor->GetBehavior() == ACTORBEHAVIOR_BONEATTACHED;
}

// The slot number after a prefix ("res3"); false when the name does not read so.
bool ReadSlotName(const char* name, const char* format, int* slot)
{
    return std::sscanf(name, format, slot) == 1;
}

bool IsSlot(int slot)
{
    return slot >= 0 && slot < static_cast<int>(ACTOR_RESOURCE_SLOTS);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Name, context and identity

void ACTOR::SetName(const CONSTANTSTRING<char>& name)
{
    if (name.S()[0] == 0)
        return;
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%s", name.S());
    // An actor outside a scene's registry (a camera made before the scene) keeps the name itself.
    if (g_scene && g_scene->ActorGet(GetSafeId()) == this)
        g_scene->ChangeName(GetSafeId(), buffer);
    else
        CMDBASE::SetName(CONSTANTSTRING<char>(buffer));
}

CMDBASE* ACTOR::GetCmdParent()
{
    return g_scene;
}

CMDBASE* ACTOR::FindObjectInMyContext(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "father") == 0 && TakesOffset(this))
        return g_scene ? g_scene->ActorGet(m_attachTarget) : nullptr;
    int slot = -1;
    if (ReadSlotName(name, "res%d", &slot))
    {
        if (IsSlot(slot))
            return GetSlotCopy(slot);
        LOG::e("ACTOR::FindObjectInMyContext - Invalid resource index");
    }
    else if (std::strcmp(name, "spawner") == 0)
        return g_scene ? g_scene->ActorGet(m_spawner) : nullptr;
    else if (ReadSlotName(name, "master%d", &slot))
    {
        if (!IsSlot(slot))
            LOG::e("ACTOR::FindObjectInMyContext - Invalid resource index");
        else if (ATTACHABLERESOURCE* copy = GetSlotCopy(slot))
            return copy->GetMaster();
    }
    LOG::e("ACTOR::FindObjectInMyContext, %s Could not find:%s", GetName().S(), name);
    return nullptr;
}

int ACTOR::GetType()
{
    int type = GetCmdType();
    return type >= 0 && type < CMD_MAX_RUNNER_TYPES ? g_cmdTypeToActorType[type] : -1;
}

int ACTOR::GetBaseType()
{
    int father = GetCmdFatherType();
    return father >= 0 && father < CMD_MAX_RUNNER_TYPES ? g_cmdTypeToActorType[father] : -1;
}

int ACTOR::GetTypeFlags()
{
    int type = GetType();
    return type >= 0 && type < SCENE_MAX_ACTOR_TYPES ? g_actorFlags[type] : 0;
}

ACTOR* ACTOR::CopyObject(const char* name)
{
    int type = GetType();
    ACTOR* copy = g_scene && type >= 0 ? g_scene->CreateActor(type) : nullptr;
    if (!copy)
        return nullptr;
    // The copy takes the name as given: the script commands that copy actors choose unique names themselves.
    copy->SetName(CONSTANTSTRING<char>(name ? name : ""));
    CloneAttributes(copy, nullptr, CMDTYPE_NONEId);
    return copy;
}

void ACTOR::DumpInfo()
{
    LOG::l("Pos: %f %f %f           Ang: %f %f %f", GetPos().x, GetPos().y, GetPos().z, GetAng().GetYaw(),
           GetAng().GetPitch(), GetAng().GetRoll());
    LOG::l("Scale: %f %f %f      Opacity: %f       ZSort: %d", GetScale().x, GetScale().y, GetScale().z,
           GetOpacity(), GetZSort());
    LOG::l("Behavior: %d", GetBehavior());
    LOG::l("Marked for delete:%d", m_removed ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Tween target: the getters answer the world values, the setters move an attached actor's offsets.

const VECTOR2& ACTOR::Bh2_GetPos2()
{
    return VECTOR2::ZERO;
}

const VECTOR2& ACTOR::Bh2_GetScale2()
{
    return VECTOR2::UNIT;
}

const VECTOR3& ACTOR::Bh2_GetPos3()
{
    return GetPos();
}

void ACTOR::Bh2_SetPos3(const VECTOR3& position)
{
    if (TakesOffset(this))
        SetAttachPos(position);
    else
        SetPos(position);
}

QUATERNION ACTOR::Bh2_GetOrientation3()
{
    return GetAng();
}

void ACTOR::Bh2_SetOrientation3(QUATERNION orientation)
{
    if (TakesOffset(this))
        SetAttachAng(orientation);
    else
        SetAng(orientation);
}

const VECTOR3& ACTOR::Bh2_GetScale3()
{
    return GetScale();
}

void ACTOR::Bh2_SetScale3(const VECTOR3& scale)
{
    if (TakesOffset(this))
        SetAttachScale(scale);
    else
        SetScale(scale);
}

void ACTOR::Bh2_Delete()
{
    if (g_scene)
        g_scene->DeleteActor(this);
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

SRESULT ACTOR::DeleteActor(const CALLBACKARGUMENT&)
{
    Bh2_Delete();
    return BoolResult(true);
}

SRESULT ACTOR::IsRemoved(const CALLBACKARGUMENT&)
{
    return BoolResult(m_removed);
}

SRESULT ACTOR::Duplicate(const CALLBACKARGUMENT& arguments)
{
    // Always a plain actor at the same place, whatever this actor's class; its slots come from the template.
    ACTOR* copy = g_scene ? g_scene->CreateActor(ACTORTYPE_ACTORId) : nullptr;
    if (!copy)
        return BoolResult(false);
    copy->SetPos(GetPos());
    copy->SetAng(GetAng());
    copy->SetZSort(GetZSort());
    copy->SetScale(GetScale());
    copy->SetActorResourcesTemplate(CONSTANTSTRING<char>(TextArgument(arguments, 1)));
    copy->SetActivation(GetActivation());
    copy->SetDeactivation(GetDeactivation());
    copy->OnCreate();
    copy->Activate(m_active);
    return BoolResult(true);
}

SRESULT ACTOR::Move(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 displacement = VECTOR3::ZERO;
    if (!arguments.GetArgument(displacement, 1))
    {
        LOG::e("ACTOR::Move - Invalid parameters:%f, %f, %f", displacement.x, displacement.y, displacement.z);
        return BoolResult(false);
    }
    SetPos(GetPos() + displacement);
    return BoolResult(true);
}

SRESULT ACTOR::DistanceTo(const CALLBACKARGUMENT& arguments)
{
    ACTOR* other = g_scene ? g_scene->ActorGet(TextArgument(arguments, 1)) : nullptr;
    SRESULT result;
    if (!other)
    {
        result.SetData(SRESULT::INT, result.m_int, 0);
        return result;
    }
    VECTOR3 d = other->GetPos() - GetPos();
    result.SetValue(std::sqrt(d.Dot(d)));
    return result;
}

SRESULT ACTOR::SetSpeed(const CALLBACKARGUMENT& arguments)
{
    SetVel(GetForward() * FloatArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT ACTOR::GetActorType(const CALLBACKARGUMENT&)
{
    int type = GetType();
    SRESULT result;
    result.SetValue(type >= 0 && type < SCENE_MAX_ACTOR_TYPES ? ACTORTYPESTRINGS[type] : "");
    return result;
}

SRESULT ACTOR::QueueBh2(const CALLBACKARGUMENT& arguments)
{
    QueueBehavior2(TextArgument(arguments, 1), TextArgument(arguments, 2));
    return BoolResult(true);
}

SRESULT ACTOR::ClearBh2Queue(const CALLBACKARGUMENT&)
{
    ClearBehavior2();
    return BoolResult(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Hooks of other subsystems; a plain actor answers them trivially.

void ACTOR::AnimationExitCallback(ATTACHABLERESOURCE*, int, int) {}
