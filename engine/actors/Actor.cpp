// The actor's object model: its attribute and command tables, construction, cloning and destruction, the
// transform and bounding-box setters, the tween accessors and the command handlers.
#include "actors/Actor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/ActorArguments.h"
#include "actors/AttachableResource.h"
#include "foundation/Log.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

const CMDENUMWORD ACTORBEHAVIORSTRINGS[] = {"LINEAL", "STATIC", "ATTACHED", "BONEATTACHED", "CAMERAATTACHED",
                                            "PATH", ""};
const CMDENUMWORD ACTIVATIONOPTIONSTRINGS[] = {"OnStart", "AlwaysActive", "UseOccludingBox", "Manually", ""};
const CMDENUMWORD DEACTIVATIONOPTIONSTRINGS[] = {"UseOccludingBox", "Manually", ""};
const CMDENUMWORD PATHBEHAVIORSSTRINGS[] = {"Follow", "Relaxed follow", "Flow", "Pathfinder", ""};

KORVANPOOL* Att::ACTOR_BoundingBoxProperties::myPool =
    BoostPoolManager::Get().GetPool(sizeof(Att::ACTOR_BoundingBoxProperties));

KORVAN_CMD_DEFINE(ACTOR, CMDBASE)

CMDINFO ACTOR::_CMD_ACTOR[] = {
    CmdRow("Remove", 0, 0, &ACTOR::DeleteActor),
    CmdRow("IsRemoved", 0, 0, &ACTOR::IsRemoved),
    CmdRow("SetAnimationTime", 3, 3, &ACTOR::SetAnimationTime),
    CmdRow("PlayAnimation", 3, 3, &ACTOR::PlayAnimation),
    CmdRow("StopAnimation", 1, 1, &ACTOR::StopAnimation),
    CmdRow("BlendAnimation", 4, 4, &ACTOR::BlendAnimation),
    CmdRow("GetAnimationLength", 2, 2, &ACTOR::GetAnimationLength),
    CmdRow("PlayMaskedAnimation", 4, 4, &ACTOR::PlayMaskedAnimation),
    CmdRow("BlendMaskedAnimation", 5, 5, &ACTOR::BlendMaskedAnimation),
    CmdRow("AddMaskedAnimation", 4, 4, &ACTOR::AddMaskedAnimation),
    CmdRow("PauseAnimation", 1, 2, &ACTOR::PauseAnimation),
    CmdRow("AttachFx", 4, 4, &ACTOR::AttachFx),
    CmdRow("CreateFx", 1, 2, &ACTOR::CreateFx),
    CmdRow("CreateTagFx", 3, 5, &ACTOR::CreateTagFx),
    CmdRow("SpawnTag", 4, 6, &ACTOR::SpawnTag),
    CmdRow("Fade", 3, 3, &ACTOR::FadeCmd),
    CmdRow("FadeAnimSpeed", 3, 3, &ACTOR::FadeAnimSpeed),
    CmdRow("ResetResources", 0, 0, &ACTOR::ResetResources),
    CmdRow("Activate", 0, 0, &ACTOR::Activate),
    CmdRow("IsActive", 0, 0, &ACTOR::IsActive),
    CmdRow("Deactivate", 0, 0, &ACTOR::Deactivate),
    CmdRow("SetLight", 1, 1, &ACTOR::SetLight),
    CmdRow("SetSpeed", 1, 1, &ACTOR::SetSpeed),
    CmdRow("ActivateResource", 1, 1, &ACTOR::ActivateResource),
    CmdRow("DeactivateResource", 1, 1, &ACTOR::DeactivateResource),
    CmdRow("Move", 1, 1, &ACTOR::Move),
    CmdRow("GetScreenPos", 0, 0, &ACTOR::GetScreenPos),
    CmdRow("Create", 1, 1, &ACTOR::Duplicate),
    CmdRow("GetPathPointPos", 1, 1, &ACTOR::GetPathPointPos),
    CmdRow("SetPathPointPos", 2, 2, &ACTOR::SetPathPointPos),
    CmdRow("ResetPath", 0, 0, &ACTOR::ResetPath),
    CmdRow("DistanceTo", 1, 1, &ACTOR::DistanceTo),
    CmdRow("QueueBh2", 2, 2, &ACTOR::QueueBh2),
    CmdRow("ClearBh2Queue", 0, 0, &ACTOR::ClearBh2Queue),
    CmdRow("ChangeResourceMaterial", 3, 3, &ACTOR::ChangeResourceMaterial),
    CmdRow("ResetResourceMaterials", 1, 1, &ACTOR::ResetResourceMaterials),
    CmdRow("ResetAllMaterials", 0, 0, &ACTOR::ResetAllMaterials),
    CmdRow("ChangeAllMaterials", 1, 1, &ACTOR::ChangeAllMaterials),
    CmdRow("SetMaterialEnabled", 3, 3, &ACTOR::SetMaterialEnabled),
    CmdRow("UseShaderVariation", 2, 2, &ACTOR::UseShaderVariation),
    CmdRow("ApplyForce", 1, 1, &ACTOR::ApplyForce),
    CmdRow("SetConstraint", 2, 12, &ACTOR::SetConstraint),
    CmdRow("GetActorType", 0, 0, &ACTOR::GetActorType),
    CmdRow("AddSoundFx", 1, 1, &ACTOR::AddSoundFx),
    CmdRow("RemoveSoundFx", 0, 0, &ACTOR::RemoveSoundFx),
    KORVAN_CMD_END_ROW,
};

ATTINFO ACTOR::_ATT_ACTOR[] = {
    AttRow<ATTTYPE_V3>("Pos", &ACTOR::GetPos, &ACTOR::SetPos),
    AttRow<ATTTYPE_ANG>("Ang", &ACTOR::GetAng, &ACTOR::SetAng),
    AttRow<ATTTYPE_V3>("Scale", &ACTOR::GetScale, &ACTOR::SetScale),
    AttRow<ATTTYPE_BOOL>("IsTemplate", &ACTOR::GetIsTemplate, &ACTOR::SetIsTemplate),
    AttRow<ATTTYPE_RGB>("ColliderColor", &ACTOR::GetColliderColor, &ACTOR::SetColliderColor),
    AttRow<ATTTYPE_BOOL>("ColliderColorOverride", &ACTOR::GetColliderColorOverride,
                         &ACTOR::SetColliderColorOverride),
    AttRow<ATTTYPE_BOOL>("ShowCollider", &ACTOR::GetShowCollider, &ACTOR::SetShowCollider),
    AttRow<ATTTYPE_INT>("AttachOptions", &ACTOR::GetAttachOptions, &ACTOR::SetAttachOptions),
    AttRow<ATTTYPE_STRING>("AttachTo", &ACTOR::GetAttachTo, &ACTOR::SetAttachTo),
    AttRow<ATTTYPE_STRING>("AttachBone", &ACTOR::GetAttachBone, &ACTOR::SetAttachBone),
    AttRow<ATTTYPE_INT>("AttachBoneResId", &ACTOR::GetAttachBoneResId, &ACTOR::SetAttachBoneResId),
    AttRow<ATTTYPE_V3>("AttachPos", &ACTOR::GetAttachPos, &ACTOR::SetAttachPos),
    AttRow<ATTTYPE_ANG>("AttachAng", &ACTOR::GetAttachAng, &ACTOR::SetAttachAng),
    AttRow<ATTTYPE_V3>("AttachScale", &ACTOR::GetAttachScale, &ACTOR::SetAttachScale),
    AttRow<ATTTYPE_FLOAT>("AttachOpacity", &ACTOR::GetAttachOpacity, &ACTOR::SetAttachOpacity),
    AttRow<ATTTYPE_INT>("AttachZSort", &ACTOR::GetAttachZSort, &ACTOR::SetAttachZSort),
    AttEnumRow("Activation", ACTIVATIONOPTIONSTRINGS, &ACTOR::GetActivation, &ACTOR::SetActivation),
    AttEnumRow("Deactivation", DEACTIVATIONOPTIONSTRINGS, &ACTOR::GetDeactivation, &ACTOR::SetDeactivation),
    AttRow<ATTTYPE_SCRIPT>("OnActivate", &ACTOR::GetOnActivate, &ACTOR::SetOnActivate),
    AttRow<ATTTYPE_SCRIPT>("OnDeactivate", &ACTOR::GetOnDeactivate, &ACTOR::SetOnDeactivate),
    AttRow<ATTTYPE_BOOL>("OnActivateRunInEditor", &ACTOR::GetOnActivateRunInEditor,
                         &ACTOR::SetOnActivateRunInEditor),
    AttRow<ATTTYPE_BOOL>("ShowManuallyActivation", &ACTOR::GetShowManuallyActivation,
                         &ACTOR::SetShowManuallyActivation),
    AttRow<ATTTYPE_FLOAT>("OcclusionDeactivationTimer", &ACTOR::GetOcclusionDeactivationTimer,
                          &ACTOR::SetOcclusionDeactivationTimer),
    AttEnumRow("Behavior", ACTORBEHAVIORSTRINGS, &ACTOR::GetBehavior, &ACTOR::SetBehavior),
    AttRow<ATTTYPE_V3>("Vel", &ACTOR::GetVel, &ACTOR::SetVel),
    AttRow<ATTTYPE_V3>("AngVel", &ACTOR::GetAngVel, &ACTOR::SetAngVel),
    AttRow<ATTTYPE_V3>("AngAceleration", &ACTOR::GetAngAceleration, &ACTOR::SetAngAceleration),
    AttRow<ATTTYPE_V3>("Aceleration", &ACTOR::GetAceleration, &ACTOR::SetAceleration),
    AttRow<ATTTYPE_FLOAT>("ForcedCamDist", &ACTOR::GetForcedCamDist, &ACTOR::SetForcedCamDist),
    AttRow<ATTTYPE_BOOL>("PreviewBehavior", &ACTOR::GetPreviewBehavior, &ACTOR::SetPreviewBehavior),
    AttRow<ATTTYPE_BOOL>("RotateToMove", &ACTOR::GetRotateToMove, &ACTOR::SetRotateToMove),
    AttRow<ATTTYPE_BOOL>("VelRelative", &ACTOR::GetVelRelative, &ACTOR::SetVelRelative),
    AttRow<ATTTYPE_STRING>("PhysicMaster", &ACTOR::GetPhysicMaster, &ACTOR::SetPhysicMaster),
    AttRow<ATTTYPE_BOOL>("Physic", &ACTOR::GetPhysic, &ACTOR::SetPhysic),
    AttRow<ATTTYPE_STRING>("PathName", &ACTOR::GetPathName, &ACTOR::SetPathName),
    AttEnumRow("PathBehavior", PATHBEHAVIORSSTRINGS, &ACTOR::GetPathBehavior, &ACTOR::SetPathBehavior),
    AttRow<ATTTYPE_V3>("VectorUp", &ACTOR::GetVectorUp, &ACTOR::SetVectorUp),
    AttRow<ATTTYPE_V3>("VectorForward", &ACTOR::GetVectorForward, &ACTOR::SetVectorForward),
    AttRow<ATTTYPE_BOOL>("Loop", &ACTOR::GetLoop, &ACTOR::SetLoop),
    AttRow<ATTTYPE_FLOAT>("FlowAngle", &ACTOR::GetFlowAngle, &ACTOR::SetFlowAngle),
    AttRow<ATTTYPE_FLOAT>("FlowRadius", &ACTOR::GetFlowRadius, &ACTOR::SetFlowRadius),
    AttRow<ATTTYPE_FLOAT>("PathPos", &ACTOR::GetPathPos, &ACTOR::SetPathPos),
    AttRow<ATTTYPE_BOOL>("PathRelativePos", &ACTOR::GetPathRelativePos, &ACTOR::SetPathRelativePos),
    AttRow<ATTTYPE_BOOL>("AlsoLineal", &ACTOR::GetAlsoLineal, &ACTOR::SetAlsoLineal),
    AttRow<ATTTYPE_BOOL>("DisplayPath", &ACTOR::GetDisplayPath, &ACTOR::SetDisplayPath),
    AttRow<ATTTYPE_FLOAT>("Opacity", &ACTOR::GetOpacity, &ACTOR::SetOpacity),
    AttRow<ATTTYPE_INT>("ZSort", &ACTOR::GetZSort, &ACTOR::SetZSort),
    AttRow<ATTTYPE_FLOAT>("AnimSpeed", &ACTOR::GetAnimSpeed, &ACTOR::SetAnimSpeed),
    AttRow<ATTTYPE_INT>("LightMask", &ACTOR::GetLightMask, &ACTOR::SetLightMask),
    AttRow<ATTTYPE_BOOL>("DetectBoundingBox", &ACTOR::GetDetectBoundingBox, &ACTOR::SetDetectBoundingBox),
    AttRow<ATTTYPE_BOOL>("StartFirstAnim", &ACTOR::GetStartFirstAnim, &ACTOR::SetStartFirstAnim),
    AttRow<ATTTYPE_BOOL>("CheckRenderFrustrum", &ACTOR::GetCheckRenderFrustrum, &ACTOR::SetCheckRenderFrustrum),
    AttRow<ATTTYPE_BOOL>("RenderNotifications", &ACTOR::GetRenderNotifications, &ACTOR::SetRenderNotifications),
    AttRow<ATTTYPE_STRING>("ActorResourcesTemplate", &ACTOR::GetActorResourcesTemplate,
                           &ACTOR::SetActorResourcesTemplate),
    AttArrayRow<ATTTYPE_STRING>("Resources", ACTOR_RESOURCE_SLOTS, &ACTOR::GetResources, &ACTOR::SetResources),
    AttArrayRow<ATTTYPE_V3>("ResourcesPos", ACTOR_RESOURCE_SLOTS, &ACTOR::GetResourcesPos,
                            &ACTOR::SetResourcesPos),
    AttArrayRow<ATTTYPE_ANG>("ResourcesAng", ACTOR_RESOURCE_SLOTS, &ACTOR::GetResourcesAng,
                             &ACTOR::SetResourcesAng),
    AttArrayRow<ATTTYPE_V3>("ResourcesScale", ACTOR_RESOURCE_SLOTS, &ACTOR::GetResourcesScale,
                            &ACTOR::SetResourcesScale),
    AttArrayRow<ATTTYPE_FLOAT>("ResourcesOpacity", ACTOR_RESOURCE_SLOTS, &ACTOR::GetResourcesOpacity,
                               &ACTOR::SetResourcesOpacity),
    AttArrayRow<ATTTYPE_INT>("ResourcesZSort", ACTOR_RESOURCE_SLOTS, &ACTOR::GetResourcesZSort,
                             &ACTOR::SetResourcesZSort),
    AttArrayRow<ATTTYPE_INT>("ResourcesSpecific", ACTOR_RESOURCE_SLOTS, &ACTOR::GetResourcesSpecific,
                             &ACTOR::SetResourcesSpecific),
    AttArrayRow<ATTTYPE_STRING>("ResourcesBoneAttach", ACTOR_RESOURCE_SLOTS, &ACTOR::GetResourcesBoneAttach,
                                &ACTOR::SetResourcesBoneAttach),
    AttEnumRow("BoundingBoxMode", BBOXUPDATEMODESTRINGS, &ACTOR::GetBoundingBoxMode, &ACTOR::SetBoundingBoxMode),
    AttRow<ATTTYPE_V3>("BoundingBoxMin", &ACTOR::GetBoundingBoxMin, &ACTOR::SetBoundingBoxMin),
    AttRow<ATTTYPE_V3>("BoundingBoxMax", &ACTOR::GetBoundingBoxMax, &ACTOR::SetBoundingBoxMax),
    KORVAN_ATT_END_ROW,
};

namespace
{
bool SameVector(const VECTOR3& a, const VECTOR3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The commands of the Parts not built yet: answer their failing value and say so once per call.
SRESULT NotAvailable(const char* command, const ACTOR* actor, SRESULT failing)
{
    LOG::e("%s> not available for actor:%s", command, actor->GetName().S());
    return failing;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction, cloning, destruction

ACTOR::ACTOR()
{
    SetBoundingBoxMin(VECTOR3::ZERO);
    SetBoundingBoxMax(VECTOR3::ZERO);
}

ACTOR::~ACTOR()
{
    if (g_scene)
    {
        for (int slot = 0; slot < static_cast<int>(ACTOR_RESOURCE_SLOTS); ++slot)
            DeactivateResource(slot);
        if (m_active)
        {
            LOG::e("%s> Deleting an active object: %s!! must have called activate(false) before!", "__dt",
                   GetName().S());
            Activate(false);
        }
        if (m_pvsNode)
            g_scene->PVSRemoveMember(this);
    }
    delete m_attachedBone;
    FreeManualBox();
}

void ACTOR::SetName(const CONSTANTSTRING<char>& name)
{
    if (g_scene && g_scene->ActorGet(GetSafeId()) == this)
        g_scene->ChangeName(GetSafeId(), name.S());
    else
        CMDBASE::SetName(name);
}

CMDBASE* ACTOR::GetCmdParent()
{
    return g_scene;
}

CMDBASE* ACTOR::FindObjectInMyContext(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "spawner") == 0)
        return g_scene ? g_scene->ActorGet(m_spawner) : nullptr;
    int slot = -1;
    char rest = 0;
    if (std::sscanf(name, "res%d%c", &slot, &rest) == 1 && slot >= 0 && slot < static_cast<int>(ACTOR_RESOURCE_SLOTS))
        return GetSlotCopy(slot);
    return nullptr;
}

bool ACTOR::DoCloneAttributes(CMDBASE* source)
{
    ACTOR* from = dynamic_cast<ACTOR*>(source);
    if (!from)
        return false;

    SetPos(from->GetPos());
    SetAng(from->GetAng());
    SetScale(from->GetScale());
    SetIsTemplate(from->GetIsTemplate());
    SetColliderColor(from->GetColliderColor());
    SetColliderColorOverride(from->GetColliderColorOverride());
    SetShowCollider(from->GetShowCollider());
    SetAttachOptions(from->GetAttachOptions());
    SetAttachTo(from->GetAttachTo());
    SetAttachBone(from->GetAttachBone());
    SetAttachBoneResId(from->GetAttachBoneResId());
    SetAttachPos(from->GetAttachPos());
    SetAttachAng(from->GetAttachAng());
    SetAttachScale(from->GetAttachScale());
    SetAttachOpacity(from->GetAttachOpacity());
    SetAttachZSort(from->GetAttachZSort());
    SetActivation(from->GetActivation());
    SetDeactivation(from->GetDeactivation());
    SetOnActivate(from->GetOnActivate());
    SetOnDeactivate(from->GetOnDeactivate());
    SetOnActivateRunInEditor(from->GetOnActivateRunInEditor());
    SetShowManuallyActivation(from->GetShowManuallyActivation());
    SetOcclusionDeactivationTimer(from->GetOcclusionDeactivationTimer());
    SetBehavior(from->GetBehavior());
    SetVel(from->GetVel());
    SetAngVel(from->GetAngVel());
    SetAngAceleration(from->GetAngAceleration());
    SetAceleration(from->GetAceleration());
    SetForcedCamDist(from->GetForcedCamDist());
    SetPreviewBehavior(from->GetPreviewBehavior());
    SetRotateToMove(from->GetRotateToMove());
    SetVelRelative(from->GetVelRelative());
    SetPhysicMaster(from->GetPhysicMaster());
    SetPhysic(from->GetPhysic());
    SetPathName(from->GetPathName());
    SetPathBehavior(from->GetPathBehavior());
    SetVectorUp(from->GetVectorUp());
    SetVectorForward(from->GetVectorForward());
    SetLoop(from->GetLoop());
    SetFlowAngle(from->GetFlowAngle());
    SetFlowRadius(from->GetFlowRadius());
    SetPathPos(from->GetPathPos());
    SetPathRelativePos(from->GetPathRelativePos());
    SetAlsoLineal(from->GetAlsoLineal());
    SetDisplayPath(from->GetDisplayPath());
    SetOpacity(from->GetOpacity());
    SetZSort(from->GetZSort());
    SetAnimSpeed(from->GetAnimSpeed());
    SetLightMask(from->GetLightMask());
    SetDetectBoundingBox(from->GetDetectBoundingBox());
    SetStartFirstAnim(from->GetStartFirstAnim());
    SetCheckRenderFrustrum(from->GetCheckRenderFrustrum());
    SetRenderNotifications(from->GetRenderNotifications());
    SetBoundingBoxMode(from->GetBoundingBoxMode());
    if (GetBoundingBoxMode() == BBOXUPDATEMODE_MANUALLY)
    {
        SetBoundingBoxMin(from->GetBoundingBoxMin());
        SetBoundingBoxMax(from->GetBoundingBoxMax());
    }

    m_resources.m_templateName = from->GetActorResourcesTemplate();

    if (from->m_resources.m_record && !from->m_resources.m_owned)
        m_resources.SetPtr(from->m_resources.m_record);
    else if (m_resources.m_owned && m_resources.m_record && m_resources.m_record->m_count > 0)
        m_resources.m_record->Empty();
    from->m_resources.EnsureAlloc();
    for (unsigned long i = from->m_resources.m_record ? from->m_resources.m_record->m_count : 0; i-- > 0;)
        CopyResourceSlot(this, from, i);
    return true;
}

ACTOR* ACTOR::CopyObject(const char* name)
{
    int type = GetCmdType();
    if (!g_scene || type < 0 || type >= CMD_MAX_RUNNER_TYPES)
        return nullptr;
    ACTOR* copy = g_scene->CreateActor(g_cmdTypeToActorType[type]);
    if (!copy)
        return nullptr;
    copy->SetName(CONSTANTSTRING<char>(name ? name : ""));
    copy->DoCloneAttributes(this);
    return copy;
}

void ACTOR::AnimationExitCallback(ATTACHABLERESOURCE*, int, int) {}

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
    return 1;
}

void ACTOR::DumpInfo()
{
    LOG::l("actor %s pos %f %f %f active %d", GetName().S(), GetPos().x, GetPos().y, GetPos().z, m_active ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Setters with effects

void ACTOR::SetSceneFlag(unsigned char mask, unsigned char value)
{
    if (g_scene && GetSafeId().GetType() == SAFEIDTYPE_ACTOR)
        g_scene->SetCachedActorFlag(GetSafeId(), mask, value);
}

void ACTOR::AnnounceMoved()
{
    m_worldBoxValid = false;
    SetSceneFlag(ACTORSCENEFLAG_MOVED, ACTORSCENEFLAG_MOVED);
}

void ACTOR::SetPos(const VECTOR3& position)
{
    if (SameVector(position, m_main.m_pos))
        return;
    m_main.m_pos = position;
    AnnounceMoved();
}

void ACTOR::SetAng(const QUATERNION& angle)
{
    if (!(angle != m_main.m_ang))
        return;
    m_main.m_ang = angle;
    AnnounceMoved();
}

void ACTOR::SetScale(const VECTOR3& scale)
{
    if (SameVector(scale, m_main.m_scale))
        return;
    m_main.m_scale = scale;
    AnnounceMoved();
}

void ACTOR::SetAngVectors(const VECTOR3& forward, const VECTOR3& up)
{
    SetAng(QUATERNION(forward, up));
}

void ACTOR::SetOrientation(const MATRIX4& rotation)
{
    SetAng(QUATERNION(rotation));
}

void ACTOR::SetColliderColor(RGBCOLOR color)
{
    m_main.m_colliderColor = RGBCOLOR(color.r, color.g, color.b);
}

void ACTOR::SetAttachTo(const CONSTANTSTRING<char>& name)
{
    m_main.m_attachTo = name;
    if (!g_scene || name.S()[0] == 0)
        return;
    if (ACTOR* parent = g_scene->ActorGet(name.S()))
        m_attachTarget = parent->GetSafeId();
}

void ACTOR::SetOnActivate(const SCRIPTBASE<0>& script)
{
    m_main.m_onActivate = script;
    if (script.IsEmpty())
        m_main.m_onActivate.m_interpreterType = g_scriptInterpreterDefault;
}

void ACTOR::SetOnDeactivate(const SCRIPTBASE<0>& script)
{
    m_main.m_onDeactivate = script;
    if (script.IsEmpty())
        m_main.m_onDeactivate.m_interpreterType = g_scriptInterpreterDefault;
}

VECTOR3 ACTOR::TransformLocalVector(const VECTOR3& v) const
{
    VECTOR3 w(v.x * m_main.m_scale.x, v.y * m_main.m_scale.y, v.z * m_main.m_scale.z);
    return m_main.m_ang.GetTransformationMatrix().GetTransformedCoord(w) + m_main.m_pos;
}

VECTOR3 ACTOR::TransformWorldVector(const VECTOR3& v) const
{
    VECTOR3 w = m_main.m_ang.GetTransformationMatrix().GetTranspose().GetTransformedCoord(v - m_main.m_pos);
    return VECTOR3(w.x / m_main.m_scale.x, w.y / m_main.m_scale.y, w.z / m_main.m_scale.z);
}

// ---------------------------------------------------------------------------------------------------------------
// Bounding box

Att::ACTOR_BoundingBoxProperties* ACTOR::ManualBox() const
{
    if (!m_manualBox)
    {
        void* block = Att::ACTOR_BoundingBoxProperties::myPool->malloc();
        m_manualBox = block ? new (block) Att::ACTOR_BoundingBoxProperties() : nullptr;
    }
    return m_manualBox;
}

void ACTOR::FreeManualBox()
{
    if (!m_manualBox)
        return;
    m_manualBox->~ACTOR_BoundingBoxProperties();
    Att::ACTOR_BoundingBoxProperties::myPool->free(m_manualBox);
    m_manualBox = nullptr;
}

void ACTOR::RebuildManualLocalBox()
{
    SetLocalBox(m_manualBox->m_min, m_manualBox->m_max);
}

void ACTOR::SetLocalBox(const VECTOR3& minimum, const VECTOR3& maximum)
{
    m_localBox.Set(minimum, maximum);
    m_localBox.m_cacheValid = 0;
    AnnounceMoved();
}

BOUNDINGBOX& ACTOR::GetBoundingBoxTransformed()
{
    if (m_worldBoxValid)
        return m_worldBox;
    MATRIX4 scale;
    scale.SetScale(GetScale());
    MATRIX4 transform = scale * GetAng().GetTransformationMatrix();
    transform.ModifyTranslation(GetPos());
    m_worldBox = m_localBox;
    for (VECTOR3& corner : m_worldBox.m_corners)
        corner = transform.GetTransformedCoord(corner);
    m_worldBox.m_axisAligned = 0;
    m_worldBox.m_cacheValid = 0;
    m_worldBoxValid = true;
    return m_worldBox;
}

void ACTOR::SetBoundingBoxMode(int mode)
{
    int effective = mode == BBOXUPDATEMODE_DETECTINEDITOR ? BBOXUPDATEMODE_DETECTINGAME : mode;
    if (effective != m_boundingBoxMode)
    {
        if (m_boundingBoxMode == BBOXUPDATEMODE_MANUALLY)
            FreeManualBox();
        m_boundingBoxMode = effective;
        if (effective == BBOXUPDATEMODE_MANUALLY)
            ManualBox();
    }
    if (mode == BBOXUPDATEMODE_DETECTINGAME || mode == BBOXUPDATEMODE_DETECTINEDITOR)
        DetectBoundingBox();
}

void ACTOR::SetBoundingBoxMin(const VECTOR3& min)
{
    if (m_boundingBoxMode != BBOXUPDATEMODE_MANUALLY || !ManualBox())
        return;
    m_manualBox->m_min = min;
    RebuildManualLocalBox();
}

void ACTOR::SetBoundingBoxMax(const VECTOR3& max)
{
    if (m_boundingBoxMode != BBOXUPDATEMODE_MANUALLY || !ManualBox())
        return;
    m_manualBox->m_max = max;
    RebuildManualLocalBox();
}

const VECTOR3& ACTOR::GetBoundingBoxMin() const
{
    static const Att::ACTOR_BoundingBoxProperties s_default;
    if (m_boundingBoxMode == BBOXUPDATEMODE_MANUALLY && ManualBox())
        return m_manualBox->m_min;
    return s_default.m_min;
}

const VECTOR3& ACTOR::GetBoundingBoxMax() const
{
    static const Att::ACTOR_BoundingBoxProperties s_default;
    if (m_boundingBoxMode == BBOXUPDATEMODE_MANUALLY && ManualBox())
        return m_manualBox->m_max;
    return s_default.m_max;
}

// ---------------------------------------------------------------------------------------------------------------
// Tween target

const VECTOR2& ACTOR::Bh2_GetPos2()
{
    static const VECTOR2 s_zero(0.0f, 0.0f);
    return s_zero;
}

const VECTOR2& ACTOR::Bh2_GetScale2()
{
    static const VECTOR2 s_unit(1.0f, 1.0f);
    return s_unit;
}

namespace
{
bool TakesOffset(const ACTOR* actor)
{
    return actor->GetBehavior() == ACTORBEHAVIOR_ATTACHED || actor->GetBehavior() == ACTORBEHAVIOR_BONEATTACHED;
}
} // namespace

const VECTOR3& ACTOR::Bh2_GetPos3()
{
    return TakesOffset(this) ? GetAttachPos() : GetPos();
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
    return TakesOffset(this) ? GetAttachAng() : GetAng();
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
    return TakesOffset(this) ? GetAttachScale() : GetScale();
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

SRESULT ACTOR::GetActorType(const CALLBACKARGUMENT&)
{
    SRESULT result;
    result.SetValue(GetCmdString());
    return result;
}

SRESULT ACTOR::FadeCmd(const CALLBACKARGUMENT& arguments)
{
    Fade(FloatArgument(arguments, 1), FloatArgument(arguments, 2), FloatArgument(arguments, 3));
    return BoolResult(true);
}

SRESULT ACTOR::FadeAnimSpeed(const CALLBACKARGUMENT& arguments)
{
    FadeAnimSpeed(FloatArgument(arguments, 1), FloatArgument(arguments, 2), FloatArgument(arguments, 3));
    return BoolResult(true);
}

void ACTOR::Fade(float from, float to, float duration)
{
    m_fadeTimeLeft = duration;
    SetOpacity(from);
    m_fadeTarget = to;
    m_fadePending = true;
}

void ACTOR::FadeAnimSpeed(float from, float to, float duration)
{
    m_speedFade = ACTORSPEEDFADE{from, to, duration, 0.0f, from, duration > 0.0f, true};
}

SRESULT ACTOR::ResetResources(const CALLBACKARGUMENT&)
{
    ResetResources();
    return BoolResult(true);
}

SRESULT ACTOR::Activate(const CALLBACKARGUMENT&)
{
    Activate(true);
    return BoolResult(true);
}

SRESULT ACTOR::Deactivate(const CALLBACKARGUMENT&)
{
    Activate(false);
    return BoolResult(true);
}

SRESULT ACTOR::IsActive(const CALLBACKARGUMENT&)
{
    return BoolResult(m_active);
}

SRESULT ACTOR::ActivateResource(const CALLBACKARGUMENT& arguments)
{
    ActivateResource(static_cast<int>(FloatArgument(arguments, 1)));
    return BoolResult(true);
}

SRESULT ACTOR::DeactivateResource(const CALLBACKARGUMENT& arguments)
{
    DeactivateResource(static_cast<int>(FloatArgument(arguments, 1)));
    return BoolResult(true);
}

SRESULT ACTOR::Move(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 offset = VECTOR3::ZERO;
    if (!arguments.GetArgument(offset, 1))
        offset = VECTOR3::ZERO;
    SetPos(GetPos() + offset);
    return BoolResult(true);
}

SRESULT ACTOR::SetSpeed(const CALLBACKARGUMENT& arguments)
{
    SetVel(GetForward() * FloatArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT ACTOR::Duplicate(const CALLBACKARGUMENT& arguments)
{
    ACTOR* copy = CopyObject(TextArgument(arguments, 1));
    if (copy)
    {
        copy->OnCreate();
        return SRESULT(copy->GetSafeId());
    }
    return SRESULT(SAFEID::NOTVALID);
}

SRESULT ACTOR::DistanceTo(const CALLBACKARGUMENT& arguments)
{
    ACTOR* other = g_scene ? g_scene->ActorGet(TextArgument(arguments, 1)) : nullptr;
    SRESULT result;
    if (!other)
    {
        LOG::e("%s> actor %s not found", "DistanceTo", TextArgument(arguments, 1));
        result.SetValue(0.0f);
        return result;
    }
    VECTOR3 d = other->GetPos() - GetPos();
    result.SetValue(std::sqrt(d.Dot(d)));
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

// The commands of the screen, path and physics services, which this actor does not have yet.
SRESULT ACTOR::GetScreenPos(const CALLBACKARGUMENT&)
{
    return NotAvailable("GetScreenPos", this, BoolResult(false));
}
SRESULT ACTOR::GetPathPointPos(const CALLBACKARGUMENT&)
{
    return NotAvailable("GetPathPointPos", this, BoolResult(false));
}
SRESULT ACTOR::SetPathPointPos(const CALLBACKARGUMENT&)
{
    return NotAvailable("SetPathPointPos", this, BoolResult(false));
}
SRESULT ACTOR::ResetPath(const CALLBACKARGUMENT&)
{
    return NotAvailable("ResetPath", this, BoolResult(false));
}
SRESULT ACTOR::ApplyForce(const CALLBACKARGUMENT&)
{
    return NotAvailable("ApplyForce", this, BoolResult(false));
}
SRESULT ACTOR::SetConstraint(const CALLBACKARGUMENT&)
{
    return NotAvailable("SetConstraint", this, BoolResult(false));
}
