// The actor's effects and tag spawns: effects attached to the actor or to a tag of a slot's copy, free
// effects placed at the actor or at a tag, copies of other actors spawned at a tag, and the sound effect of
// the sound copies in its slots.
#include "actors/Actor.h"

#include <cstdio>
#include <cstdlib>

#include "actors/ActorArguments.h"
#include "animation/AnimatedModel.h"
#include "effects/Fx.h"
#include "foundation/Log.h"
#include "foundation/Parser.h"
#include "foundation/ShortString.h"
#include "media/SoundManager.h"
#include "physics/Spawner.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

// One counter serves all actors, so names generated by different actors from the same source also
// get different numbers.
int ACTOR::s_spawnTagCounter = 0;

namespace
{
// Names and "slot,tag" texts reach the effect operations through buffers of this size.
using EFFECTTEXT = FIXEDSTRING<512, char>;

// No components are given, so the value comes from QUATERNION's default constructor. Effects that
// do not take the actor's rotation are created with it.
const QUATERNION IDENTITY;
const VECTOR3 UNIT_SCALE(1.0f, 1.0f, 1.0f);

// The animated model copy of the slot that offers tags, or null after the report.
ANIMATEDMODELRESOURCE* TagModel(const ACTOR* actor, int slot, const char* operation)
{
    if (slot < 0 || slot >= static_cast<int>(ACTOR_RESOURCE_SLOTS))
    {
        LOG::e("%s> Actor:%s Invalid resource ID:%d", operation, actor->GetName().S(), slot);
        return nullptr;
    }
    // Unlike the lookup for the animation commands, this one reports an empty slot and a copy of
    // another kind with the same text, whether or not the actor is active.
    ANIMATEDMODELRESOURCE* model = dynamic_cast<ANIMATEDMODELRESOURCE*>(actor->GetSlotCopy(slot));
    if (!model)
        LOG::e("%s> Actor:%s Resource[%d]:%s does not support tags", operation, actor->GetName().S(), slot,
               actor->GetResources(static_cast<unsigned long>(slot)).S());
    return model;
}

// The offset vector of a tag command: the argument when given, else none.
VECTOR3 OffsetArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    VECTOR3 offset(0.0f, 0.0f, 0.0f);
    // A failed read may have written some components already, so the vector is cleared again. With
    // i = 5 the count must be at least 6 before anything is read.
    if (arguments.GetCount() > i && !arguments.GetArgument(offset, i))
        offset = VECTOR3(0.0f, 0.0f, 0.0f);
    return offset;
}

// Calls the operation on every sound copy in the actor's slots.
template <class CALL> void ForEachSoundCopy(const ACTOR* actor, CALL call)
{
    // Empty slots and copies of other kinds fail the cast and are skipped, so an actor without
    // sounds makes no calls at all.
    for (int slot = 0; slot < actor->m_slotCount; ++slot)
        if (SOUNDRESOURCE* sound = dynamic_cast<SOUNDRESOURCE*>(actor->GetSlotCopy(slot)))
            call(sound);
}
} // namespace

// The effect is attached to the actor given by id, but the z-sort and the slot that offers the tag
// are taken from this actor. AttachFx passes its own id, which makes the two the same.
SAFEID ACTOR::CreateFXAttached(const char* name, const SAFEID& actor, const VECTOR3& position,
                               const QUATERNION& orientation, const char* slotAndTag)
{
    if (!name || !name[0] || !actor.Valid() || !g_FXManager)
        return SAFEID::NOTVALID;
    RESOURCE* resource = g_FXManager->GetResource(name);
    ATTACHABLERESOURCE* copy = dynamic_cast<ATTACHABLERESOURCE*>(resource);
    if (!copy)
    {
        // The resource was obtained but cannot be attached, so it is given back here. The test is
        // needed because the cast also yields null when GetResource found nothing.
        if (resource)
            resource->Release();
        return SAFEID::NOTVALID;
    }
    copy->SetAttachedPos(position);
    copy->SetAttachedAng(orientation);
    copy->m_attachedOpacity = 1.0f;
    copy->SetAttachedScale(UNIT_SCALE);
    copy->SetSpecificValue(0);
    // With a target in the scene, the z-sort is stored as the attached value: an actor at 10 gives
    // 15. Otherwise the copy's own z-sort is set to 0.
    if (g_scene && g_scene->ActorGet(actor))
        copy->m_attachedZSort = GetZSort() + 5;
    else
        copy->SetZSort(0);
    copy->Attach(actor);

    // AttachFx passes "" when its fourth argument is absent, which leaves the effect on the actor
    // itself, without a tag.
    if (slotAndTag && slotAndTag[0])
    {
        PARSER fields;
        fields.Explode(slotAndTag, ",");
        // "2,hand" gives slot 2 and tag "hand". atoi returns 0 for text that is not a number, so
        // "x,hand" means slot 0.
        int slot = std::atoi(fields.GetArgv(0));
        // The slot is clamped here, not refused as in TagModel: -3 becomes 0, and anything too
        // large becomes the last slot. GetSlotCopy therefore gets an index within range.
        slot = slot < 0
                   ? 0
                   : (slot > static_cast<int>(ACTOR_RESOURCE_SLOTS) - 1 ? ACTOR_RESOURCE_SLOTS - 1 : slot);
        ATTACHABLERESOURCE* host = GetSlotCopy(slot);
        const char* tag = fields.GetArgv(1);
        if (!host)
        {
            LOG::e("%s> tried to attach to a bone of a not defined resource (index %d actor:%s)!",
                   "CreateFXAttached", slot, GetName().S());
            copy->AttachToTag(nullptr, nullptr);
            return SAFEID::NOTVALID;
        }
        if (!tag[0])
        {
            LOG::e("%s> tried to attach to a bone but not specified a name for actor:%s!", "CreateFXAttached",
                   GetName().S());
            copy->AttachToTag(nullptr, nullptr);
            return SAFEID::NOTVALID;
        }
        copy->AttachToTag(host, tag);
    }
    // Activation comes last, once the placement, the actor and any tag have been set.
    copy->Activate(true);
    return copy->GetSafeId();
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

// False on a position or orientation that does not read, and when no effect was attached.
SRESULT ACTOR::AttachFx(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 position;
    QUATERNION orientation;
    // Position and orientation are both required; an absent or unreadable one ends the command
    // before any effect is requested.
    if (!arguments.GetArgument(position, 2) || !arguments.GetArgument(orientation, 3))
    {
        LOG::e("%s> Invalid parameters for actor:%s", "AttachFx", GetName().S());
        return BoolResult(false);
    }
    const EFFECTTEXT name(TextArgument(arguments, 1));
    const EFFECTTEXT bones(TextArgument(arguments, 4));
    return BoolResult(CreateFXAttached(name.S(), GetSafeId(), position, orientation, bones.S()).Valid());
}

SRESULT ACTOR::CreateFx(const CALLBACKARGUMENT& arguments)
{
    // Without a second argument the effect is not aligned and gets IDENTITY instead of the actor's
    // rotation.
    const bool aligned = arguments.GetCount() > 2 && BoolArgument(arguments, 2);
    if (g_resources)
        g_resources->CreateFX(TextArgument(arguments, 1), GetPos(), GetZSort() + 5,
                              aligned ? GetAng() : IDENTITY, UNIT_SCALE);
    // True says that the command ran; the outcome of CreateFX is not looked at.
    return BoolResult(true);
}

SRESULT ACTOR::CreateTagFx(const CALLBACKARGUMENT& arguments)
{
    ANIMATEDMODELRESOURCE* model = TagModel(this, IntArgument(arguments, 3), "CreateTagFx");
    if (!model)
        return BoolResult(false);
    const char* tagName = TextArgument(arguments, 2);
    // The caller owns the tag that GetTag returns, so every path after a successful lookup has to
    // delete it.
    ATTACHABLETAG* tag = model->GetTag(tagName);
    if (!tag)
    {
        LOG::e("%s> Actor:%s Tag:%s not found", "CreateTagFx", GetName().S(), tagName);
        return BoolResult(false);
    }
    const int zSortOffset = arguments.GetCount() > 4 ? IntArgument(arguments, 4) : 0;
    // The offset is added as it stands, not turned by the tag's orientation: a tag at (10, 0, 0)
    // with offset (0, 2, 0) gives (10, 2, 0).
    const VECTOR3 position = tag->GetPos() + OffsetArgument(arguments, 5);
    if (g_resources)
        g_resources->CreateFX(TextArgument(arguments, 1), position, GetZSort() + zSortOffset, IDENTITY,
                              UNIT_SCALE);
    delete tag;
    return BoolResult(true);
}

// False when the slot offers no tags, the tag or the source actor is missing, or the spawn failed.
SRESULT ACTOR::SpawnTag(const CALLBACKARGUMENT& arguments)
{
    ANIMATEDMODELRESOURCE* model = TagModel(this, IntArgument(arguments, 3), "SpawnTag");
    if (!model)
        return BoolResult(false);
    ATTACHABLETAG* tag = model->GetTag(TextArgument(arguments, 2));
    if (!tag)
    {
        LOG::e("%s> SpawnTag> Tag not found for actor:%s", "SpawnTag", GetName().S());
        return BoolResult(false);
    }
    const char* sourceName = TextArgument(arguments, 1);
    ACTOR* source = g_scene ? g_scene->ActorGet(sourceName) : nullptr;
    if (!source)
    {
        LOG::e("%s> Actor:%s Source actor template: %s not found", "SpawnTag", GetName().S(), sourceName);
        // The tag was fetched before the source actor was looked up, so this exit has to free it.
        delete tag;
        return BoolResult(false);
    }
    const VECTOR3 position = tag->GetPos() + OffsetArgument(arguments, 5);
    // The position is already a separate value, so the tag can go before the spawn, and the
    // returns below have nothing left to free.
    delete tag;
    EFFECTTEXT name;
    // A seventh entry in the count, argument 6, is used as the name even if it reads as "". Only
    // its absence leads to a generated name.
    if (arguments.GetCount() > 6)
        name = TextArgument(arguments, 6);
    else
    {
        // With source "rock" and the counter at 3 the name is "rock_spwtag_3", and the next one
        // ends in 4. The counter advances even if the spawn then fails.
        char generated[512];
        std::snprintf(generated, sizeof(generated), "%s_spwtag_%d", source->GetName().S(),
                      s_spawnTagCounter++);
        name = generated;
    }
    ACTOR* spawned = SPAWNER::Spawn(source, name.S(), position, true);
    if (!spawned)
        return BoolResult(false);
    // The z-sort is relative to this actor, not to the source. An absent argument 4 reads as 0 and
    // puts the spawned actor at the same z-sort.
    spawned->SetZSort(GetZSort() + IntArgument(arguments, 4));
    return BoolResult(true);
}

SRESULT ACTOR::AddSoundFx(const CALLBACKARGUMENT& arguments)
{
    const char* name = TextArgument(arguments, 1);
    // An absent name reaches each sound copy as "". The result is true even when the slots hold no
    // sounds.
    ForEachSoundCopy(this, [name](SOUNDRESOURCE* sound) { sound->SetSoundFx(name); });
    return BoolResult(true);
}

SRESULT ACTOR::RemoveSoundFx(const CALLBACKARGUMENT&)
{
    ForEachSoundCopy(this, [](SOUNDRESOURCE* sound) { sound->RemoveSoundFx(); });
    return BoolResult(true);
}
