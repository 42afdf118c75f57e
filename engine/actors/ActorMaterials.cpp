// The actor's looks: material changes and shader variations of the models in its slots, and the choice of the
// light groups that light it.
#include "actors/Actor.h"

#include <cctype>
#include <cstdlib>

#include "actors/ActorArguments.h"
#include "animation/BonedModel.h"
#include "foundation/Log.h"
#include "foundation/Parser.h"
#include "foundation/PlatformUtil.h"
#include "models/RenderVertexModel.h"
#include "resources/Resources.h"

namespace
{
// UseShaderVariation and SetMaterialEnabled both end here when the slot holds no
// BONEDMODELRESOURCE. The operation name comes first so the log line tells which call was refused.
void LogNoShaderVariations(const ACTOR* actor, int slot, const char* operation)
{
    LOG::e("%s> Actor:%s Resource[%d]:%s does not support shader variations", operation, actor->GetName().S(),
           slot, actor->GetResources(static_cast<unsigned long>(slot)).S());
}

// Reached in two ways: from MaterialCopy, when the slot has no copy or the copy has no master, and
// from the end of the cast chains, when the copy is neither of the two model classes.
void LogNoShaderChanges(const ACTOR* actor, int slot, const char* operation)
{
    LOG::e("%s> Actor:%s Resource[%d]:%s does not support shader changes", operation, actor->GetName().S(),
           slot, actor->GetResources(static_cast<unsigned long>(slot)).S());
}

// The copy of a slot whose materials may change: a valid slot holding a copy with a master; null after the
// report otherwise.
ATTACHABLERESOURCE* MaterialCopy(const ACTOR* actor, int slot, const char* operation)
{
    // This test has to come before GetSlotCopy and before the shared report, since both use the
    // number as a slot. An invalid number therefore gets its own message, without a resource name.
    if (slot < 0 || slot >= static_cast<int>(ACTOR_RESOURCE_SLOTS))
    {
        LOG::e("%s> Actor:%s Invalid resource ID:%d", operation, actor->GetName().S(), slot);
        return nullptr;
    }
    ATTACHABLERESOURCE* copy = actor->GetSlotCopy(slot);
    if (!copy || !copy->GetMaster())
    {
        LogNoShaderChanges(actor, slot, operation);
        return nullptr;
    }
    return copy;
}

// Sets one material of a model by name, or by index when the name starts with a digit.
template <class MODEL> bool SetModelMaterial(MODEL* model, const char* material, const char* shader)
{
    // The first character alone decides: "2" and "2wood" both select index 2, because atoi stops
    // at the first non-digit, while "-1" is taken as a name. The cast to unsigned char is required
    // because isdigit is undefined for negative char values. The material text must not be null.
    if (std::isdigit(static_cast<unsigned char>(material[0])))
        return model->SetMaterial(std::atoi(material), shader);
    return model->SetMaterial(material, shader);
}
} // namespace

void ACTOR::UseShaderVariation(int slot, int variation)
{
    // A dynamic_cast of null gives null, so an empty slot and a slot with another kind of model
    // take the same path to the log. Unlike the shader changes below, no master is asked for.
    if (BONEDMODELRESOURCE* model = dynamic_cast<BONEDMODELRESOURCE*>(GetSlotCopy(slot)))
        model->UseShaderVariation(variation);
    else
        LogNoShaderVariations(this, slot, "UseShaderVariation");
}

bool ACTOR::SetMaterialEnabled(int slot, const char* material, bool enabled)
{
    if (BONEDMODELRESOURCE* model = dynamic_cast<BONEDMODELRESOURCE*>(GetSlotCopy(slot)))
        return model->SetMaterialEnabled(material, enabled);
    LogNoShaderVariations(this, slot, "SetMaterialEnabled");
    return false;
}

bool ACTOR::ChangeResourceMaterial(int slot, const char* material, const char* shader)
{
    ATTACHABLERESOURCE* copy = MaterialCopy(this, slot, "ChangeResourceMaterial");
    if (!copy)
        return false;
    // The two model classes are tried in turn, and SetModelMaterial is instantiated for each, so
    // the SetMaterial called is that of the concrete class. The result is the model's own answer,
    // so false can also come from a model that was found.
    if (BONEDMODELRESOURCE* model = dynamic_cast<BONEDMODELRESOURCE*>(copy))
        return SetModelMaterial(model, material, shader);
    if (RenderVertexModelRESOURCE* model = dynamic_cast<RenderVertexModelRESOURCE*>(copy))
        return SetModelMaterial(model, material, shader);
    LogNoShaderChanges(this, slot, "ChangeResourceMaterial");
    return false;
}

bool ACTOR::ResetResourceMaterials(int slot)
{
    ATTACHABLERESOURCE* copy = MaterialCopy(this, slot, "ResetResourceMaterials");
    if (!copy)
        return false;
    // Success here means that a model of a known class was found and told to reset; nothing is
    // read back from ResetMaterials.
    if (BONEDMODELRESOURCE* model = dynamic_cast<BONEDMODELRESOURCE*>(copy))
        model->ResetMaterials();
    else if (RenderVertexModelRESOURCE* model = dynamic_cast<RenderVertexModelRESOURCE*>(copy))
        model->ResetMaterials();
    else
    {
        LogNoShaderChanges(this, slot, "ResetResourceMaterials");
        return false;
    }
    return true;
}

bool ACTOR::ChangeAllMaterials(const char* shader)
{
    // Empty slots and other kinds of resource fail both casts and are passed over without a log
    // line, so an actor with mixed slots can be recoloured in one call.
    for (int slot = 0; slot < m_slotCount; ++slot)
    {
        ATTACHABLERESOURCE* copy = GetSlotCopy(slot);
        if (BONEDMODELRESOURCE* model = dynamic_cast<BONEDMODELRESOURCE*>(copy))
            model->SetAllMaterials(shader);
        else if (RenderVertexModelRESOURCE* model = dynamic_cast<RenderVertexModelRESOURCE*>(copy))
            model->SetAllMaterials(shader);
    }
    // True even when no slot held a model, so callers cannot use the result to learn whether
    // anything changed.
    return true;
}

bool ACTOR::ResetAllMaterials()
{
    for (int slot = 0; slot < m_slotCount; ++slot)
    {
        ATTACHABLERESOURCE* copy = GetSlotCopy(slot);
        if (BONEDMODELRESOURCE* model = dynamic_cast<BONEDMODELRESOURCE*>(copy))
            model->ResetMaterials();
        else if (RenderVertexModelRESOURCE* model = dynamic_cast<RenderVertexModelRESOURCE*>(copy))
            model->ResetMaterials();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

SRESULT ACTOR::UseShaderVariation(const CALLBACKARGUMENT& arguments)
{
    // Argument 1 is the slot and argument 2 the variation. The overload called returns nothing, so
    // the command answers true even when the slot was refused and logged.
    UseShaderVariation(IntArgument(arguments, 1), IntArgument(arguments, 2));
    return BoolResult(true);
}

SRESULT ACTOR::SetMaterialEnabled(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(SetMaterialEnabled(IntArgument(arguments, 1), TextArgument(arguments, 2),
                                         BoolArgument(arguments, 3)));
}

SRESULT ACTOR::ChangeResourceMaterial(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(ChangeResourceMaterial(IntArgument(arguments, 1), TextArgument(arguments, 2),
                                             TextArgument(arguments, 3)));
}

SRESULT ACTOR::ResetResourceMaterials(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(ResetResourceMaterials(IntArgument(arguments, 1)));
}

SRESULT ACTOR::ChangeAllMaterials(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(ChangeAllMaterials(TextArgument(arguments, 1)));
}

SRESULT ACTOR::ResetAllMaterials(const CALLBACKARGUMENT&)
{
    return BoolResult(ResetAllMaterials());
}

// Each "+"-joined name selects the light group of that name (ignoring case); the groups found make the new
// mask, each counted once.
SRESULT ACTOR::SetLight(const CALLBACKARGUMENT& arguments)
{
    PARSER parts;
    parts.Explode(TextArgument(arguments, 1), "+");
    const CONSTANTSTRING<char>* groups = g_resources ? g_resources->GetLightMaskNames() : nullptr;
    int mask = 0;
    // Without g_resources the groups are null, the loop is skipped and the mask becomes 0.
    for (int part = 0; groups && part < parts.m_argc; ++part)
    {
        const char* name = parts.GetArgv(part);
        for (int group = 0; group < RESOURCE_MASK_NAMES; ++group)
        {
            // Whole names are compared, up to 512 characters: "sun" does not match "sunset". The
            // loop runs on after a match, so two groups sharing a name are both selected.
            if (strnicmp(groups[group].S(), name, 512) != 0)
                continue;
            // The group's index is its bit: names matching groups 0 and 3 give 1 | 8 = 9.
            const int bit = static_cast<int>(1u << group);
            LOG::l("Will add light mask: %s, %d", name, bit);
            mask |= bit;
        }
    }
    LOG::l("Setting light mask to: %d", mask);
    // The new mask replaces the old one instead of adding to it. Unknown names add nothing and are
    // not reported, so text without a known name sets 0.
    SetLightMask(mask);
    return BoolResult(true);
}
