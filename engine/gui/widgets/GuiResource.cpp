// Resource views: the control, its template and their manager.
#include "gui/widgets/GuiResource.h"

#include <cstring>

#include "actors/AttachableResource.h"
#include "gui/GuiGroup.h"
#include "resources/Resources.h"

// Shows an attachable resource inside the GUI by holding the id of one copy and placing it through
// m_placement. Init fetches the copy named by the template, sets it up and places it; afterwards
// changes of camera, depth or size set dirty marks, and UpdateResources turns them into a new
// placement. The copy is looked up by id whenever it is needed, and a view that finds it gone
// destroys itself. The pivot calls let a GUI layer follow four corners given in the copy's space.
KORVAN_CMD_DEFINE_ABSTRACT(GUIRESOURCEMASTER, GUICONTROLMASTER)

CMDINFO GUIRESOURCEMASTER::_CMD_GUIRESOURCEMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO GUIRESOURCEMASTER::_ATT_GUIRESOURCEMASTER[] = {
    AttRow<ATTTYPE_STRING>("Resource", &GUIRESOURCEMASTER::GetResource, &GUIRESOURCEMASTER::SetResource),
    AttRow<ATTTYPE_FLOAT>("ScreenPosZ", &GUIRESOURCEMASTER::GetScreenPosZ, &GUIRESOURCEMASTER::SetScreenPosZ),
    AttRow<ATTTYPE_V3>("Scale", &GUIRESOURCEMASTER::GetScale, &GUIRESOURCEMASTER::SetScale),
    AttRow<ATTTYPE_ANG>("Ang", &GUIRESOURCEMASTER::GetAng, &GUIRESOURCEMASTER::SetAng),
    AttRow<ATTTYPE_INT>("Specific", &GUIRESOURCEMASTER::GetSpecific, &GUIRESOURCEMASTER::SetSpecific),
    KORVAN_ATT_END_ROW,
};

void GUIRESOURCEMASTER::SetResource(const CONSTANTSTRING<char>& reference)
{
    if (&reference != &m_resource)
        m_resource = reference;
}

// Returns false if the base class refuses or the source is another kind of template; in the second
// case the base part has already run.
bool GUIRESOURCEMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROLMASTER::DoCloneAttributes(source))
        return false;
    GUIRESOURCEMASTER* other = dynamic_cast<GUIRESOURCEMASTER*>(source);
    if (!other)
        return false;
    SetResource(other->GetResource());
    SetScreenPosZ(other->GetScreenPosZ());
    SetScale(other->GetScale());
    SetAng(other->GetAng());
    SetSpecific(other->GetSpecific());
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(GUIRESOURCE)

GUIRESOURCEMANAGER::GUIRESOURCEMANAGER()
{
    SetTemplateName("GUIRESOURCE");
}

RESOURCEMASTER* GUIRESOURCEMANAGER::NewMaster(const char* name)
{
    return new GUIRESOURCEMASTER(this, name);
}

const char* GUIRESOURCEMANAGER::GetResourceTypeCode()
{
    return "GRES";
}

int GUIRESOURCEMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_GUIRESOURCEMASTERId;
}

KORVAN_CMD_DEFINE_ABSTRACT(GUIRESOURCE, GUICONTROL)

CMDINFO GUIRESOURCE::_CMD_GUIRESOURCE[] = {
    CmdRow("SetAsPivotForLayer", 5, 5,
           static_cast<SRESULT (GUIRESOURCE::*)(const CALLBACKARGUMENT&)>(&GUIRESOURCE::SetAsPivotForLayer)),
    KORVAN_CMD_END_ROW,
};
// This depth belongs to the single view: Init takes it from the template, and later writes leave
// the template alone.
ATTINFO GUIRESOURCE::_ATT_GUIRESOURCE[] = {
    AttRow<ATTTYPE_FLOAT>("ScreenPosZ", &GUIRESOURCE::GetScreenPosZ, &GUIRESOURCE::SetScreenPosZ),
    KORVAN_ATT_END_ROW,
};

GUICONTROL* GUIRESOURCE::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    return new GUIRESOURCE(master, parent, layer);
}

GUIRESOURCEMASTER* GUIRESOURCE::Master() const
{
    return dynamic_cast<GUIRESOURCEMASTER*>(m_master);
}

// Looks the copy up again on each call, so no pointer is kept that could outlive it. Null means no
// copy was made or it is gone, and callers have to test for that.
ATTACHABLERESOURCE* GUIRESOURCE::GetCopy() const
{
    return g_resources && m_copy.Valid() ? dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(m_copy))
                                         : nullptr;
}

CMDBASE* GUIRESOURCE::FindObjectInMyContext(const char* name)
{
    if (!name)
        return nullptr;
    // The match is exact and case-sensitive, and the result can still be null when the view has no
    // copy.
    if (strcmp(name, "res") == 0)
        return GetCopy();
    LOG::w("%s> Invalid call", "FindObjectInMyContext");
    return nullptr;
}

void GUIRESOURCE::Init()
{
    GUICONTROL::Init();
    GUIRESOURCEMASTER* master = Master();
    // With no reference the view stays without a copy and keeps its default depth; the next
    // UpdateResources would then destroy it.
    if (!master || !master->GetResource().S()[0])
        return;
    m_screenPosZ = master->GetScreenPosZ();
    RESOURCE* resource = g_resources ? g_resources->GetResource(master->GetResource().S()) : nullptr;
    if (!resource)
        return;
    ATTACHABLERESOURCE* copy = dynamic_cast<ATTACHABLERESOURCE*>(resource);
    if (!copy)
    {
        // Only attachable copies can be placed: any other kind goes back unused.
        LOG::w("%s> %s is not an attachable resource: the view shows nothing", "Init", master->GetResource().S());
        resource->Release();
        return;
    }
    copy->SetSpecificValue(master->GetSpecific());
    // A view outside a group falls back on its own time space.
    copy->SetTimeSpace(m_parent ? m_parent->GetTimeSpace() : GetTimeSpace());
    copy->Activate(true);
    // The id is stored before UpdateResources runs, because that call would take a missing copy as
    // the end of the view.
    m_copy = copy->GetSafeId();
    MarkAllDirty();
    UpdateResources();
}

void GUIRESOURCE::Destroy()
{
    if (IsBeingDestroyed())
        return;
    if (ATTACHABLERESOURCE* copy = GetCopy())
        copy->Detach();
    // Cleared before the base class runs, so GetCopy finds nothing from here on.
    m_copy = SAFEID::NOTVALID;
    GUICONTROL::Destroy();
}

void GUIRESOURCE::Step()
{
    // Camera marks have to be set before the base step, so that it already sees them in the same
    // frame.
    m_placement.MarkCameraChanges(*this);
    GUICONTROL::Step();
}

// Can destroy the view, so a caller such as SetScreenPosZ must not count on a live control
// afterwards.
void GUIRESOURCE::UpdateResources()
{
    ATTACHABLERESOURCE* copy = GetCopy();
    if (!copy)
    {
        m_copy = SAFEID::NOTVALID;
        Destroy();
        return;
    }
    GUIRESOURCEMASTER* master = Master();
    const VECTOR2 area = master ? master->GetCtrlSize() : VECTOR2(1.0f, 1.0f);
    const VECTOR3 scale = master ? master->GetScale() : VECTOR3(1.0f, 1.0f, 1.0f);
    // The control area has only two sides, so the depth is scaled by the width. An area of 0.4 by
    // 0.2 with a Scale of (1, 1, 2) gives (0.4, 0.2, 0.8).
    m_placement.Place(*this, *copy, m_screenPosZ, VECTOR3(area.x * scale.x, area.y * scale.y, area.x * scale.z),
                      master ? master->GetAng() : QUATERNION());
    ClearDirty(DIRTY_PLACEMENT);
}

void GUIRESOURCE::SetScreenPosZ(float depth)
{
    m_screenPosZ = depth;
    // Place works from the dirty marks, so a new depth alone would not move the copy.
    MarkScreenPosDirty();
    UpdateResources();
}

void GUIRESOURCE::SetAsPivotForLayer(GUILAYER* layer, const VECTOR3& c0, const VECTOR3& c1, const VECTOR3& c2,
                                     const VECTOR3& c3)
{
    // When the placement does not accept the pivot, the layer is left as it is.
    if (!m_placement.SetPivot(layer, c0, c1, c2, c3))
        return;
    if (ATTACHABLERESOURCE* copy = GetCopy())
        UpdateLayerPivot(copy);
}

// Passes on the view's own layer next to the copy; a null copy is ignored.
void GUIRESOURCE::UpdateLayerPivot(ATTACHABLERESOURCE* copy)
{
    if (copy)
        m_placement.UpdatePivot(m_layer, *copy);
}

SRESULT GUIRESOURCE::SetAsPivotForLayer(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 corners[4];
    GUIVIEWPLACEMENT::CornerArguments(arguments, corners);
    SetAsPivotForLayer(GUIVIEWPLACEMENT::LayerArgument(arguments), corners[0], corners[1], corners[2],
                       corners[3]);
    return BoolResult(true);
}

bool GUIRESOURCE::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROL::DoCloneAttributes(source))
        return false;
    GUIRESOURCE* other = dynamic_cast<GUIRESOURCE*>(source);
    if (!other)
        return false;
    // Besides copying the depth, this places the clone's copy at once.
    SetScreenPosZ(other->GetScreenPosZ());
    return true;
}
