// The actor's animation commands: each finds the animated model copy of a slot and forwards to it, adding
// the defaults scripts get and the reports of a slot that has no such copy.
#include "actors/Actor.h"

#include "actors/ActorArguments.h"
#include "animation/AnimatedModel.h"
#include "foundation/Log.h"

namespace
{
// The animated model copy of the slot, or null after saying why there is none (`operation` names the caller).
ANIMATEDMODELRESOURCE* SlotModel(ACTOR* actor, int slot, const char* operation)
{
    // The range test comes before GetSlotCopy and GetResources, which are indexed with the slot
    // further down. Zero up to ACTOR_RESOURCE_SLOTS - 1 passes; -1 and ACTOR_RESOURCE_SLOTS itself
    // are refused.
    if (slot < 0 || slot >= static_cast<int>(ACTOR_RESOURCE_SLOTS))
    {
        LOG::e("%s> Actor:%s Invalid resource ID:%d", operation, actor->GetName().S(), slot);
        return nullptr;
    }
    // dynamic_cast turns both an empty slot (null stays null) and a copy of another kind into
    // null, so callers have a single failure to test.
    ANIMATEDMODELRESOURCE* model = dynamic_cast<ANIMATEDMODELRESOURCE*>(actor->GetSlotCopy(slot));
    if (model)
        return model;
    // The active state selects only the wording of the report: an active actor's message names the
    // resource in the slot, an inactive one's blames the inactivity. The result is null either
    // way.
    if (actor->IsActive())
        LOG::e("%s> Actor:%s Resource[%d]: Resource could not be acquired;\tthis is probably because %s does "
               "not "
               "support animations",
               operation, actor->GetName().S(), slot,
               actor->GetResources(static_cast<unsigned long>(slot)).S());
    else
        LOG::e("%s> Actor:%s Resource[%d]: Resource could not be acquired;\tthis is probably because the "
               "actor is "
               "not active.",
               operation, actor->GetName().S(), slot);
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Primitives

bool ACTOR::SetAnimationTime(int slot, const char* name, float time)
{
    ANIMATEDMODELRESOURCE* model = SlotModel(this, slot, "SetAnimationTime");
    if (!model)
        return false;
    // True means that the call was forwarded to a model. Nothing here tells whether the model
    // knows the name or accepted the time.
    model->SetAnimationTime(name, time);
    return true;
}

int ACTOR::PlayAnimation(int slot, const char* name, bool loop, float speed, float start, int option)
{
    ANIMATEDMODELRESOURCE* model = SlotModel(this, slot, "PlayAnimation");
    // -1 stands for a slot without an animated model, already logged by SlotModel. Any other
    // outcome is the model's own return value, passed on unchanged.
    return model ? model->PlayAnimation(name, loop, speed, start, option) : -1;
}

int ACTOR::BlendAnimation(int slot, const char* name, float blend, bool loop, float speed, float start,
                          int option)
{
    ANIMATEDMODELRESOURCE* model = SlotModel(this, slot, "BlendAnimation");
    return model ? model->BlendAnimation(name, blend, loop, speed, start, option) : -1;
}

int ACTOR::AddAnimation(int slot, const char* name, bool loop, float speed, float start, int option)
{
    ANIMATEDMODELRESOURCE* model = SlotModel(this, slot, "AddAnimation");
    // The model's AddAnimation takes a blend value in the place where BlendAnimation passes its
    // own. This call offers none to its caller, so it is fixed at 0.
    return model ? model->AddAnimation(name, 0.0f, loop, speed, start, option) : -1;
}

int ACTOR::PlayMaskedAnimation(int slot, const char* name, const char* mask, bool loop, float speed,
                               float start, int option)
{
    ANIMATEDMODELRESOURCE* model = SlotModel(this, slot, "PlayMaskedAnimation");
    return model ? model->PlayMaskedAnimation(name, mask, loop, speed, start, option) : -1;
}

int ACTOR::BlendMaskedAnimation(int slot, const char* name, const char* mask, float blend, bool loop,
                                float speed, float start, int option)
{
    ANIMATEDMODELRESOURCE* model = SlotModel(this, slot, "BlendMaskedAnimation");
    return model ? model->BlendMaskedAnimation(name, mask, blend, loop, speed, start, option) : -1;
}

int ACTOR::AddMaskedAnimation(int slot, const char* name, const char* mask, bool loop, float speed,
                              float start, int option)
{
    ANIMATEDMODELRESOURCE* model = SlotModel(this, slot, "AddMaskedAnimation");
    // As in AddAnimation, the blend value is fixed at 0; here it follows the mask.
    return model ? model->AddMaskedAnimation(name, mask, 0.0f, loop, speed, start, option) : -1;
}

bool ACTOR::StopAnimation(int slot)
{
    ANIMATEDMODELRESOURCE* model = SlotModel(this, slot, "StopAnimation");
    if (!model)
        return false;
    // No animation name is passed, so the stop is addressed to the slot's model and not to one
    // chosen animation.
    model->StopAnimation();
    return true;
}

bool ACTOR::PauseAnimation(int slot, bool pause)
{
    ANIMATEDMODELRESOURCE* model = SlotModel(this, slot, "PauseAnimation");
    if (!model)
        return false;
    model->PauseAnimation(pause);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Commands: scripts play at normal speed from the beginning.

SRESULT ACTOR::SetAnimationTime(const CALLBACKARGUMENT& arguments)
{
    // Absent arguments do not fail here: a missing slot or time reads as 0 and a missing name as
    // "", so a bare command addresses slot 0.
    return BoolResult(
        SetAnimationTime(IntArgument(arguments, 1), TextArgument(arguments, 2), FloatArgument(arguments, 3)));
}

SRESULT ACTOR::PlayAnimation(const CALLBACKARGUMENT& arguments)
{
    // Arguments 0, walk and true become PlayAnimation(0, "walk", true, 1.0f, 0.0f, -1). The six
    // separate values select the primitive overload, not this command again.
    return IntResult(PlayAnimation(IntArgument(arguments, 1), TextArgument(arguments, 2),
                                   BoolArgument(arguments, 3), 1.0f, 0.0f, -1));
}

SRESULT ACTOR::StopAnimation(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(StopAnimation(IntArgument(arguments, 1)));
}

SRESULT ACTOR::BlendAnimation(const CALLBACKARGUMENT& arguments)
{
    // The blend value is argument 3, which moves the loop flag to 4; in PlayAnimation the flag is
    // argument 3.
    return IntResult(BlendAnimation(IntArgument(arguments, 1), TextArgument(arguments, 2),
                                    FloatArgument(arguments, 3), BoolArgument(arguments, 4), 1.0f, 0.0f, -1));
}

SRESULT ACTOR::GetAnimationLength(const CALLBACKARGUMENT& arguments)
{
    // This command has no primitive to go through, so it looks up the model itself and passes its
    // own name for the report.
    ANIMATEDMODELRESOURCE* model = SlotModel(this, IntArgument(arguments, 1), "GetAnimationLength");
    SRESULT result;
    // A slot without a model yields 0, and the name argument is then not read.
    result.SetValue(model ? model->GetAnimationDuration(TextArgument(arguments, 2)) : 0.0f);
    return result;
}

SRESULT ACTOR::PlayMaskedAnimation(const CALLBACKARGUMENT& arguments)
{
    // The masked commands pass 0 as the option, where PlayAnimation and BlendAnimation pass -1.
    // Keep the two apart when copying a call.
    return IntResult(PlayMaskedAnimation(IntArgument(arguments, 1), TextArgument(arguments, 2),
                                         TextArgument(arguments, 3), BoolArgument(arguments, 4), 1.0f, 0.0f,
                                         0));
}

SRESULT ACTOR::BlendMaskedAnimation(const CALLBACKARGUMENT& arguments)
{
    // With both a mask and a blend value in front of it, the loop flag is argument 5 here.
    return IntResult(BlendMaskedAnimation(IntArgument(arguments, 1), TextArgument(arguments, 2),
                                          TextArgument(arguments, 3), FloatArgument(arguments, 4),
                                          BoolArgument(arguments, 5), 1.0f, 0.0f, 0));
}

SRESULT ACTOR::AddMaskedAnimation(const CALLBACKARGUMENT& arguments)
{
    return IntResult(AddMaskedAnimation(IntArgument(arguments, 1), TextArgument(arguments, 2),
                                        TextArgument(arguments, 3), BoolArgument(arguments, 4), 1.0f, 0.0f,
                                        0));
}

SRESULT ACTOR::PauseAnimation(const CALLBACKARGUMENT& arguments)
{
    // The command name counts as argument 0, so a count of 2 means that only the slot was given,
    // and the command pauses. A second argument that is present but unreadable gives false and so
    // does not pause.
    bool pause = arguments.GetCount() > 2 ? BoolArgument(arguments, 2) : true;
    return BoolResult(PauseAnimation(IntArgument(arguments, 1), pause));
}
