// Actor views: the shared view placement, the control, its template and their manager.
#include "gui/widgets/GuiActor.h"

#include "actors/Actor.h"
#include "actors/ActorResources.h"
#include "gui/GuiLayer.h"
#include "gui/gui.h"
#include "render/Renderer.h"
#include "scene/Scene.h"

// ---------------------------------------------------------------------------------------------------------------
// GUIVIEWPLACEMENT

CAMERA* GUIVIEWPLACEMENT::CameraOf(const GUILAYER* layer)
{
    if (!g_renderer)
        return nullptr;
    // A null layer asks with flag 0 and so still gets whatever camera the renderer picks for that.
    return g_renderer->GetCameraForRenderPassFlag(layer ? layer->GetRenderPassFlag() : 0);
}

// Compares the camera with the values Place stored when it last applied each mark. Place stores
// them again as it handles the marks set here, so a camera at rest marks nothing on the next step.
void GUIVIEWPLACEMENT::MarkCameraChanges(GUICONTROL& control)
{
    CAMERA* camera = CameraOf(control.GetLayer());
    if (!camera)
        return;
    // The comparisons are exact, without a tolerance, so even the slightest camera drift causes a
    // new placement.
    if (camera->GetFov() != m_fov)
        control.MarkSizeDirty();
    const VECTOR3& position = camera->GetPos();
    if (position.x != m_cameraPos.x || position.y != m_cameraPos.y || position.z != m_cameraPos.z)
        control.MarkScreenPosDirty();
    if (camera->GetAng() != m_cameraAng)
        control.MarkOrientationDirty();
}

bool GUIVIEWPLACEMENT::SetPivot(GUILAYER* layer, const VECTOR3& c0, const VECTOR3& c1, const VECTOR3& c2,
                                const VECTOR3& c3)
{
    // Stored before the null test, so a null layer ends the role: Place tests this pointer before
    // it maps the pivot.
    m_pivotLayer = layer;
    if (!layer)
        return false;
    m_pivotCorners[0] = c0;
    m_pivotCorners[1] = c1;
    m_pivotCorners[2] = c2;
    m_pivotCorners[3] = c3;
    return true;
}

// The camera is that of the view's own layer, as UpdatePivot passes it, while the resulting points
// go to the pivot layer. Corner order is kept, so screen[0] belongs to the first corner given.
void GUIVIEWPLACEMENT::MapPivot(CAMERA* camera, const VECTOR3 world[4])
{
    if (!camera || !m_pivotLayer)
        return;
    VECTOR2 screen[4];
    for (int i = 0; i < 4; ++i)
        camera->GetScreenPoint(world[i], &screen[i]);
    m_pivotLayer->SetInputTransformed(screen[0], screen[1], screen[2], screen[3]);
}

GUILAYER* GUIVIEWPLACEMENT::LayerArgument(const CALLBACKARGUMENT& arguments)
{
    const char* name = "";
    arguments.GetValue(name, 1);
    // Null from here makes SetPivot end the pivot role.
    return g_gui ? g_gui->GetLayer(name) : nullptr;
}

void GUIVIEWPLACEMENT::CornerArguments(const CALLBACKARGUMENT& arguments, VECTOR3 corners[4])
{
    // Argument 1 is the layer name, so corner 0 comes from argument 2 and corner 3 from argument
    // 5.
    for (unsigned int i = 0; i < 4; ++i)
        if (!arguments.GetArgument(corners[i], i + 2))
            corners[i] = VECTOR3(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// GUIACTORMASTER and its manager

KORVAN_CMD_DEFINE_ABSTRACT(GUIACTORMASTER, GUICONTROLMASTER)

CMDINFO GUIACTORMASTER::_CMD_GUIACTORMASTER[] = {KORVAN_CMD_END_ROW};
// DoCloneAttributes copies these same two attributes by hand; a row added here needs a line there
// to be carried into a clone.
ATTINFO GUIACTORMASTER::_ATT_GUIACTORMASTER[] = {
    AttRow<ATTTYPE_STRING>("ActorResources", &GUIACTORMASTER::GetActorResources,
                           &GUIACTORMASTER::SetActorResources),
    AttRow<ATTTYPE_FLOAT>("ScreenPosZ", &GUIACTORMASTER::GetScreenPosZ, &GUIACTORMASTER::SetScreenPosZ),
    KORVAN_ATT_END_ROW,
};

void GUIACTORMASTER::SetActorResources(const CONSTANTSTRING<char>& name)
{
    // The getter returns a reference to this very member, so cloning a template from itself would
    // assign the string to itself.
    if (&name != &m_actorResources)
        m_actorResources = name;
}

// The base part is copied first, so a source of another type returns false with that part already
// applied.
bool GUIACTORMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROLMASTER::DoCloneAttributes(source))
        return false;
    GUIACTORMASTER* other = dynamic_cast<GUIACTORMASTER*>(source);
    if (!other)
        return false;
    SetActorResources(other->GetActorResources());
    SetScreenPosZ(other->GetScreenPosZ());
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(GUIACTOR)

GUIACTORMANAGER::GUIACTORMANAGER()
{
    SetTemplateName("GUIACTOR");
}

RESOURCEMASTER* GUIACTORMANAGER::NewMaster(const char* name)
{
    return new GUIACTORMASTER(this, name);
}

const char* GUIACTORMANAGER::GetResourceTypeCode()
{
    return "GACT";
}

int GUIACTORMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_GUIACTORMASTERId;
}

// ---------------------------------------------------------------------------------------------------------------
// GUIACTOR

KORVAN_CMD_DEFINE_ABSTRACT(GUIACTOR, GUICONTROL)

CMDINFO GUIACTOR::_CMD_GUIACTOR[] = {
    CmdRow("SetAsPivotForLayer", 5, 5,
           static_cast<SRESULT (GUIACTOR::*)(const CALLBACKARGUMENT&)>(&GUIACTOR::SetAsPivotForLayer)),
    KORVAN_CMD_END_ROW,
};
ATTINFO GUIACTOR::_ATT_GUIACTOR[] = {KORVAN_ATT_END_ROW};

// Shared by all actor views and raised for each actor made: with the template "hero", the first is
// named "_guiactor_hero1" and the next "_guiactor_hero2".
int GUIACTOR::s_actorCounter = 1;

GUICONTROL* GUIACTOR::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    return new GUIACTOR(master, parent, layer);
}

GUIACTORMASTER* GUIACTOR::Master() const
{
    return dynamic_cast<GUIACTORMASTER*>(m_master);
}

// Looks the actor up by id on each call instead of keeping a pointer, since the scene may delete
// it independently of the view. Callers must test for null.
ACTOR* GUIACTOR::GetActor() const
{
    return g_scene && m_actor.Valid() ? g_scene->ActorGet(m_actor) : nullptr;
}

CMDBASE* GUIACTOR::FindObjectInMyContext(const char* name)
{
    if (!name)
        return nullptr;
    if (strcmp(name, "actor") == 0)
        return GetActor();
    LOG::w("%s> Invalid call", "FindObjectInMyContext");
    return nullptr;
}

// The early returns leave the control initialised but without an actor; UpdateResources destroys a
// view in that state when it runs.
void GUIACTOR::Init()
{
    GUICONTROL::Init();
    GUIACTORMASTER* master = Master();
    if (!master || !master->GetActorResources().S()[0] || !g_ACTORRESOURCESManager)
        return;
    const char* templateName = master->GetActorResources().S();
    // Checked before the actor is made, so an unknown template leaves no bare actor in the scene.
    if (!g_ACTORRESOURCESManager->GetMaster(templateName))
        return;
    ACTOR* actor = g_scene ? g_scene->CreateActor(ACTORTYPE_ACTORId) : nullptr;
    if (!actor)
    {
        LOG::e("%s> could not create actor", "Init");
        return;
    }
    m_actor = actor->GetSafeId();
    FIXEDSTRING<512, char> name;
    name.Print("_guiactor_%s%d", templateName, s_actorCounter++);
    actor->SetName(CONSTANTSTRING<char>(name.S()));
    actor->SetActorResourcesTemplate(master->GetActorResources());
    actor->Activate(true);
    // Place applies only what is marked, so everything is marked for the first placement.
    MarkAllDirty();
    UpdateResources();
}

void GUIACTOR::Destroy()
{
    if (IsBeingDestroyed())
        return;
    // UpdateResources clears the id before calling Destroy, so an actor already gone is not
    // deleted again.
    if (m_actor.Valid())
    {
        if (g_scene)
            g_scene->DeleteActor(m_actor);
        m_actor = SAFEID::NOTVALID;
    }
    GUICONTROL::Destroy();
}

void GUIACTOR::Step()
{
    // Must precede the base step, so that the marks are set by the time it runs.
    m_placement.MarkCameraChanges(*this);
    GUICONTROL::Step();
}

void GUIACTOR::UpdateResources()
{
    ACTOR* actor = GetActor();
    if (!actor)
    {
        m_actor = SAFEID::NOTVALID;
        Destroy();
        return;
    }
    GUIACTORMASTER* master = Master();
    const VECTOR2 area = master ? master->GetCtrlSize() : VECTOR2(1.0f, 1.0f);
    // The template's width also scales the depth axis: an area of 2 by 3 and an absolute size of
    // 0.5 by 0.5 give an actor scale of (1, 1.5, 1). Without a template the area is 1 by 1 and the
    // depth 10, the template's own default.
    m_placement.Place(*this, *actor, master ? master->GetScreenPosZ() : 10.0f, VECTOR3(area.x, area.y, area.x),
                      QUATERNION());
    // Place leaves the marks set; if they stayed, each later call would repeat the whole
    // placement.
    ClearDirty(DIRTY_PLACEMENT);
}

// Maps the layer at once, because Place does so only on a position or orientation mark and a view
// at rest might have neither. Without an actor the layer and corners are still stored for a later
// placement.
void GUIACTOR::SetAsPivotForLayer(GUILAYER* layer, const VECTOR3& c0, const VECTOR3& c1, const VECTOR3& c2,
                                  const VECTOR3& c3)
{
    if (!m_placement.SetPivot(layer, c0, c1, c2, c3))
        return;
    if (ACTOR* actor = GetActor())
        UpdateLayerPivot(actor);
}

void GUIACTOR::UpdateLayerPivot(ACTOR* actor)
{
    if (actor)
        m_placement.UpdatePivot(m_layer, *actor);
}

// Returns true even when the name finds no layer, in which case the current pivot role ends.
SRESULT GUIACTOR::SetAsPivotForLayer(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 corners[4];
    GUIVIEWPLACEMENT::CornerArguments(arguments, corners);
    SetAsPivotForLayer(GUIVIEWPLACEMENT::LayerArgument(arguments), corners[0], corners[1], corners[2], corners[3]);
    return BoolResult(true);
}
