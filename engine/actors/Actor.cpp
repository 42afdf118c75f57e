// The actor's object model: its attribute and command tables, construction, cloning and destruction, the plain
// setters with effects and the command handlers of activation and slots.
#include "actors/Actor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/ActorArguments.h"
#include "actors/AttachableResource.h"
#include "foundation/Log.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

// The position of a word is its stored number, so this list must keep the order of the
// ACTORBEHAVIOR enumerators: "ATTACHED" stands at index 2, the value of ACTORBEHAVIOR_ATTACHED,
// and "PATH" at index 5. A new mode has to go into the list and the enum at the same place.
const CMDENUMWORD ACTORBEHAVIORSTRINGS[] = {"LINEAL", "STATIC", "ATTACHED", "BONEATTACHED", "CAMERAATTACHED",
                                            "PATH", ""};
// Same order as ACTIVATIONOPTION. The numbers don't carry over to the deactivation words:
// "UseOccludingBox" is 2 here but 0 in the next list, and "Manually" is 3 here but 1 there, so a
// value of one attribute must not be assigned to the other.
const CMDENUMWORD ACTIVATIONOPTIONSTRINGS[] = {"OnStart", "AlwaysActive", "UseOccludingBox", "Manually", ""};
const CMDENUMWORD DEACTIVATIONOPTIONSTRINGS[] = {"UseOccludingBox", "Manually", ""};
// Same order as PATHBEHAVIORS, from "Follow" at 0 to "Pathfinder" at 3.
const CMDENUMWORD PATHBEHAVIORSSTRINGS[] = {"Follow", "Relaxed follow", "Flow", "Pathfinder", ""};

// The pool is fetched during static initialisation, with the block size taken from the struct
// itself, so a new member changes the size requested. Static objects in other source files have no
// guaranteed order relative to this one and must not count on the pool being set.
KORVANPOOL* Att::ACTOR_BoundingBoxProperties::myPool =
    BoostPoolManager::Get().GetPool(sizeof(Att::ACTOR_BoundingBoxProperties));

// Some script names in the command rows differ from their handlers: "Remove" runs DeleteActor,
// "Create" runs Duplicate and "Fade" runs FadeCmd. Several handlers, such as Activate and
// PlayAnimation, share their name with a plain method; the member pointer type that CmdRow expects
// picks the overload taking a CALLBACKARGUMENT.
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

// Each row ties a script name to a getter and a setter. The setters are virtual, so a write
// through a row's member pointer reaches the override of a derived class. "DisplayPath" and
// "DetectBoundingBox" have setters that ignore the value, so writing them changes nothing. The
// array rows cover ACTOR_RESOURCE_SLOTS elements, and their accessors take the slot index first.
// An attribute added here also needs its line in DoCloneAttributes, or clones lose it.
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

// ---------------------------------------------------------------------------------------------------------------
// Construction, cloning, destruction

ACTOR::ACTOR()
{
    // The box setters are virtual, but inside a constructor the call stops at ACTOR's own version,
    // even when a derived object is being built. All other starting values come from the member
    // initialisers in the class.
    SetBoundingBoxMin(VECTOR3::ZERO);
    SetBoundingBoxMax(VECTOR3::ZERO);
}

// Teardown goes from what needs the scene to what the actor holds by itself. Virtual calls made
// here run ACTOR's versions, because the derived part of the object is already gone.
ACTOR::~ACTOR()
{
    // With no scene left, the slots, the path copy, the active state and the visibility membership
    // are left alone; the three releases after this block run either way.
    if (g_scene)
    {
        // Every slot is emptied, whether or not the actor is active, and before the active check,
        // so Activate(false) below finds the slots already deactivated. The int argument selects
        // the plain method, not the command handler of the same name.
        for (int slot = 0; slot < static_cast<int>(ACTOR_RESOURCE_SLOTS); ++slot)
            DeactivateResource(slot);
        // The path copy belongs to this actor alone, so it has to go with it.
        ReleasePathCopy();
        if (m_active)
        {
            // Reaching this point means the owner skipped a step: the actor should have been
            // deactivated while it was still whole.
            LOG::e("%s> Deleting an active object: %s!! must have called activate(false) before!", "__dt",
                   GetName().S());
            // A last resort. From a destructor this can't reach a derived class's Activate, so any
            // extra work an override does on deactivation is not done here.
            Activate(false);
        }
        // A non-null node means the actor is a member. The list links m_pvsNext and m_pvsPrev live
        // inside the actor, so it must be unlinked before its memory goes, or its neighbours would
        // keep pointing at it. This comes after the deactivation above, which still sees the
        // membership.
        if (m_pvsNode)
            g_scene->PVSRemoveMember(this);
    }
    // The body belongs to the physics service, so the link is given back rather than deleted.
    ReleasePhysicLink();
    // The tag is owned by the actor; deleting a null pointer does nothing, so an actor without a
    // followed bone needs no test.
    delete m_attachedBone;
    FreeManualBox();
}

// Copies attribute by attribute through the virtual setters, so their side effects and any
// overrides apply to the clone. Runtime state such as the active flag, fades and handles is not
// assigned directly. The slots come last, because they depend on who owns the source's record.
bool ACTOR::DoCloneAttributes(CMDBASE* source)
{
    // A null source and a command object of another class both give null here, and the refusal
    // comes before anything has been changed.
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
    // On an actor already created, this starts following the named parent and may switch the mode
    // to ATTACHED; the source's own mode is restored further down.
    SetAttachTo(from->GetAttachTo());
    // A non-empty bone name makes a created actor BONEATTACHED, whatever mode the source has.
    SetAttachBone(from->GetAttachBone());
    SetAttachBoneResId(from->GetAttachBoneResId());
    SetAttachPos(from->GetAttachPos());
    SetAttachAng(from->GetAttachAng());
    SetAttachScale(from->GetAttachScale());
    SetAttachOpacity(from->GetAttachOpacity());
    SetAttachZSort(from->GetAttachZSort());
    // More than a stored number: the scene flags change with it, and for a created actor so does
    // its visibility membership.
    SetActivation(from->GetActivation());
    SetDeactivation(from->GetDeactivation());
    SetOnActivate(from->GetOnActivate());
    SetOnDeactivate(from->GetOnDeactivate());
    SetOnActivateRunInEditor(from->GetOnActivateRunInEditor());
    SetShowManuallyActivation(from->GetShowManuallyActivation());
    SetOcclusionDeactivationTimer(from->GetOcclusionDeactivationTimer());
    // Must stay after SetAttachTo and SetAttachBone, which can change the mode themselves. For
    // example, a STATIC source with a bone name stored would leave a created clone BONEATTACHED if
    // this line came first; here the final value is STATIC again.
    SetBehavior(from->GetBehavior());
    SetVel(from->GetVel());
    SetAngVel(from->GetAngVel());
    SetAngAceleration(from->GetAngAceleration());
    SetAceleration(from->GetAceleration());
    SetForcedCamDist(from->GetForcedCamDist());
    SetPreviewBehavior(from->GetPreviewBehavior());
    SetRotateToMove(from->GetRotateToMove());
    SetVelRelative(from->GetVelRelative());
    // Gives back any physic link and looks up the master by name. An empty name keeps the master
    // found earlier, so a clone that had one before doesn't lose it here.
    SetPhysicMaster(from->GetPhysicMaster());
    SetPhysic(from->GetPhysic());
    // Must come before SetPathRelativePos, which is ignored while there is no path copy; a changed
    // name is what makes the copy.
    SetPathName(from->GetPathName());
    SetPathBehavior(from->GetPathBehavior());
    SetVectorUp(from->GetVectorUp());
    SetVectorForward(from->GetVectorForward());
    SetLoop(from->GetLoop());
    SetFlowAngle(from->GetFlowAngle());
    SetFlowRadius(from->GetFlowRadius());
    SetPathPos(from->GetPathPos());
    // Takes effect only if the path name above produced a copy; otherwise the clone keeps its own
    // flag.
    SetPathRelativePos(from->GetPathRelativePos());
    SetAlsoLineal(from->GetAlsoLineal());
    // The setter ignores its value, so the clone keeps its own flag; SetDetectBoundingBox below
    // behaves the same way.
    SetDisplayPath(from->GetDisplayPath());
    SetOpacity(from->GetOpacity());
    SetZSort(from->GetZSort());
    SetAnimSpeed(from->GetAnimSpeed());
    SetLightMask(from->GetLightMask());
    SetDetectBoundingBox(from->GetDetectBoundingBox());
    SetStartFirstAnim(from->GetStartFirstAnim());
    SetCheckRenderFrustrum(from->GetCheckRenderFrustrum());
    SetRenderNotifications(from->GetRenderNotifications());
    // The mode goes first because the corner setters work in mode Manually only.
    SetBoundingBoxMode(from->GetBoundingBoxMode());
    if (GetBoundingBoxMode() == BBOXUPDATEMODE_MANUALLY)
    {
        // Reading the corners in this mode makes a manual box for the source if it had none, so
        // cloning can allocate on the source too.
        SetBoundingBoxMin(from->GetBoundingBoxMin());
        SetBoundingBoxMax(from->GetBoundingBoxMax());
    }

    // Written straight into the field: SetActorResourcesTemplate would also bind the template of
    // that name, while the record and its slots are handled just below from the source itself.
    m_resources.m_templateName = from->GetActorResourcesTemplate();

    // If the source only shares a record, the clone shares the same one, and SetPtr first frees a
    // record the clone owns. If the source owns its record or has none, sharing would tie the
    // clone to memory the source may free, so the clone's own record is emptied instead, leaving
    // no old slots behind.
    if (from->m_resources.m_record && !from->m_resources.m_owned)
        m_resources.SetPtr(from->m_resources.m_record);
    else if (m_resources.m_owned && m_resources.m_record && m_resources.m_record->m_count > 0)
        m_resources.m_record->Empty();
    // A source without a record gets an empty one here, so this changes the source's storage
    // though not its slots.
    from->m_resources.EnsureAlloc();
    // Runs from the highest slot down: with a count of 3 the body sees 2, 1 and 0. The index is
    // unsigned, so the test is made before the decrement; a condition like i >= 0 would never
    // become false.
    for (unsigned long i = from->m_resources.m_record ? from->m_resources.m_record->m_count : 0; i-- > 0;)
        CopyResourceSlot(this, from, i);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Setters with effects

void ACTOR::SetSceneFlag(unsigned char mask, unsigned char value)
{
    // Before the actor has a handle of the actor type there is no registry byte to change and the
    // call does nothing, which is why OnCreate sets the flags again. Only masked bits change: a
    // byte of 0x44 with mask 0x70 and value 0x10 becomes 0x14, swapping USEOCCLUDINGBOX for
    // ONSTART and keeping ACTIVE.
    if (g_scene && GetSafeId().GetType() == SAFEIDTYPE_ACTOR)
        g_scene->SetCachedActorFlag(GetSafeId(), mask, value);
}

void ACTOR::SetColliderColor(RGBCOLOR color)
{
    // Rebuilt from three channels, so an alpha in the argument is not stored and the getter may
    // return a colour that differs from the one passed in.
    m_main.m_colliderColor = RGBCOLOR(color.r, color.g, color.b);
}

void ACTOR::SetOnActivate(const SCRIPTBASE<0>& script)
{
    // The copy must come first, since it also overwrites the interpreter type that the next step
    // may correct.
    m_main.m_onActivate = script;
    // An empty script has no text that needs a particular interpreter, so it takes the default one
    // instead of the type the argument carried.
    if (script.IsEmpty())
        m_main.m_onActivate.m_interpreterType = g_scriptInterpreterDefault;
}

void ACTOR::SetOnDeactivate(const SCRIPTBASE<0>& script)
{
    // Same rule and order as in SetOnActivate.
    m_main.m_onDeactivate = script;
    if (script.IsEmpty())
        m_main.m_onDeactivate.m_interpreterType = g_scriptInterpreterDefault;
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

SRESULT ACTOR::ResetResources(const CALLBACKARGUMENT&)
{
    // The empty argument list selects the plain ResetResources, so the handler doesn't call
    // itself.
    ResetResources();
    return BoolResult(true);
}

SRESULT ACTOR::Activate(const CALLBACKARGUMENT&)
{
    // The bool argument selects the virtual Activate(bool), so a derived class's activation runs
    // for script calls too.
    Activate(true);
    // True says that the command ran, not that the actor is now active; IsActive answers that.
    return BoolResult(true);
}

SRESULT ACTOR::Deactivate(const CALLBACKARGUMENT&)
{
    Activate(false);
    return BoolResult(true);
}

SRESULT ACTOR::IsActive(const CALLBACKARGUMENT&)
{
    // Reads the flag itself, the same one the destructor checks.
    return BoolResult(m_active);
}

SRESULT ACTOR::ActivateResource(const CALLBACKARGUMENT& arguments)
{
    // The command's row admits exactly one argument, the slot, read at index 1. The plain method
    // returns nothing, so the script gets true even if the slot ended up with no live copy.
    ActivateResource(SlotArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT ACTOR::DeactivateResource(const CALLBACKARGUMENT& arguments)
{
    // Takes the slot the same way as ActivateResource, and likewise answers true without reporting
    // whether there was a copy to remove.
    DeactivateResource(SlotArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT ACTOR::GetScreenPos(const CALLBACKARGUMENT&)
{
    // The GUI position of the actor's origin through the current camera; (0, 0) without one.
    VECTOR2 point(0.0f, 0.0f);
    // Only the actor's position is projected; its box, scale and attached slots play no part.
    if (CAMERA* camera = RENDERER::GetCurrentCamera())
        camera->GetScreenPoint(GetPos(), &point);
    SRESULT result;
    // The type tag and the result member must name the same kind of value, here V2 with m_pV2.
    result.SetData(SRESULT::V2, result.m_pV2, &point);
    return result;
}
