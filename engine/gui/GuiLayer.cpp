// GUI layers: the base group, input counting and the input transform.
#include "gui/GuiLayer.h"

#include <cmath>

#include "gui/Cursor.h"
#include "gui/GuiClickable.h"
#include "gui/GuiGroup.h"
#include "gui/gui.h"
#include "render/Renderer.h"
#include "scene/Camera.h"

// Holds one base group per layer, counts the clickables registered on it, and maps points between
// GUI and layer coordinates. Showing a group first destroys the current one, then creates and
// initialises the next. The clickable count going from 0 to 1, or back to 0, can make the GUI
// choose another input layer, and the cursors' clickable lists are then invalidated. The two
// matrices of the input transform are set together and stay unused until SetInputTransformed
// succeeds.
GUILAYER::GUILAYER(const char* name, int priority, bool scriptable, char passBit)
    : m_name(name), m_priority(priority), m_scriptable(scriptable), m_renderPassFlag(1 << passBit)
{
}

GUILAYER::GUILAYER(const char* name, int priority, bool scriptable, const char* passName, char fallbackBit)
    : m_name(name), m_priority(priority), m_scriptable(scriptable), m_renderPassFlag(1 << fallbackBit)
{
    // The initialiser has already set the fallback flag, which stays when there is no renderer,
    // name or pass.
    RENDERPASS* pass = g_renderer && passName ? g_renderer->GetRenderPass(passName) : nullptr;
    if (pass)
        m_renderPassFlag = pass->GetRenderFlag();
    else
        LOG::w("%s> render pass %s does not exist, layer %s draws in the GUI's passes", "GUILAYER",
               passName ? passName : "", GetName());
}

GUIGROUP* GUILAYER::GetBaseGuiGroup() const
{
    // A group on its way out counts as none, so callers do not get one that is being destroyed.
    return m_baseGroup && !m_baseGroup->IsBeingDestroyed() ? m_baseGroup : nullptr;
}

void GUILAYER::Destroy()
{
    // The deactivation script of the screen that goes may show another screen on this layer; that one has
    // not been stepped, so its own destruction runs no script and the loop ends.
    while (m_baseGroup && !m_baseGroup->IsBeingDestroyed())
        m_baseGroup->Destroy();
    m_baseGroup = nullptr;
}

void GUILAYER::DisplayGroup(const char* name)
{
    // The old group goes before the name is looked up, so an unknown name leaves the layer empty.
    Destroy();
    if (!name || !name[0])
    {
        LOG::i("Layer %s setting empty group", GetName());
        return;
    }
    const SAFEID id = g_GUIGROUPManager ? g_GUIGROUPManager->GetGuiGroupMasterId(name) : SAFEID::NOTVALID;
    if (!id.Valid())
    {
        LOG::w("%s> %s does not exist", "DisplayGroup", name);
        return;
    }
    DisplayGroup(id);
}

void GUILAYER::DisplayGroup(const SAFEID& master)
{
    Destroy();
    if (!master.Valid())
        return;
    if (g_CURSORManager)
        g_CURSORManager->RefreshAllClickablesLists();
    GUIGROUP* group = static_cast<GUIGROUP*>(GUIGROUP::Create(master, nullptr, this));
    // Stored before Init, so code that runs during the initialisation already finds the group on
    // this layer.
    m_baseGroup = group;
    group->SetName(m_name);
    group->SetRelScreenPos(VECTOR2::HALF);
    group->SetRelSize(VECTOR2::UNIT);
    group->SetRelOpacity(1.0f);
    group->SetRelZSort(m_priority);
    group->SetVisible(true);
    group->SetEnabled(true);
    group->Init();
    group->ForceActualization();
    if (g_gui)
        g_gui->OnDisplayGroup();
}

void GUILAYER::RegisterClickable(GUICLICKABLE* clickable)
{
    ++m_clickableCount;
    if (m_clickableCount == 1 && g_gui && g_gui->GetInputLayer() != this)
    {
        // Only a real change of input layer invalidates the lists of all cursors; otherwise they
        // are left as they are.
        GUILAYER* before = g_gui->GetInputLayer();
        g_gui->CheckLayerWithInput();
        if (g_gui->GetInputLayer() != before && g_CURSORManager)
            g_CURSORManager->InvalidateAllClickablesLists();
        return;
    }
    if (clickable && clickable->GetCursor())
        clickable->GetCursor()->InvalidateClickablesList();
}

void GUILAYER::UnregisterClickable(GUICLICKABLE* clickable)
{
    --m_clickableCount;
    // The mirror of RegisterClickable: losing its last clickable may cost this layer the input.
    if (m_clickableCount == 0 && g_gui && g_gui->GetInputLayer() == this)
    {
        GUILAYER* before = g_gui->GetInputLayer();
        g_gui->CheckLayerWithInput();
        if (g_gui->GetInputLayer() != before && g_CURSORManager)
            g_CURSORManager->InvalidateAllClickablesLists();
        return;
    }
    if (clickable && clickable->GetCursor())
        clickable->GetCursor()->InvalidateClickablesList();
}

namespace
{
// With column vectors, the result applies b first and then a.
MATRIX3 Product(const MATRIX3& a, const MATRIX3& b)
{
    MATRIX3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m_e[r][c] = a.m_e[r][0] * b.m_e[0][c] + a.m_e[r][1] * b.m_e[1][c] + a.m_e[r][2] * b.m_e[2][c];
    return out;
}

void Apply(const MATRIX3& m, float* x, float* y)
{
    // Dividing by the third component gives the perspective. Both inputs are read before either
    // output is written.
    const VECTOR3 p = m * VECTOR3(*x, *y, 1.0f);
    *x = p.x / p.z;
    *y = p.y / p.z;
}
} // namespace

bool GUILAYER::SetInputTransformed(const VECTOR2& tl, const VECTOR2& tr, const VECTOR2& bl, const VECTOR2& br)
{
    const float sumX = tl.x - tr.x + br.x - bl.x;
    const float sumY = tl.y - tr.y + br.y - bl.y;
    const float dx1 = tr.x - br.x;
    const float dx2 = bl.x - br.x;
    const float dy1 = tr.y - br.y;
    const float dy2 = bl.y - br.y;
    // Zero when the top right, bottom right and bottom left corners lie on one line. For the unit
    // square it is -1, both sums are 0, and g and h become 0, which gives the identity.
    const float d = dx1 * dy2 - dx2 * dy1;
    if (d == 0.0f)
    {
        LOG::w("%s> the corners of layer %s form no quadrilateral", "SetInputTransformed", GetName());
        return false;
    }
    // For a parallelogram both sums are 0, so g and h vanish and the mapping has no perspective.
    const float g = (sumX * dy2 - dx2 * sumY) / d;
    const float h = (dx1 * sumY - sumX * dy1) / d;
    const MATRIX3 square(tr.x - tl.x + g * tr.x, bl.x - tl.x + h * bl.x, tl.x, tr.y - tl.y + g * tr.y,
                         bl.y - tl.y + h * bl.y, tl.y, g, h, 1.0f);
    CAMERA* camera = g_renderer ? g_renderer->GetCameraForRenderPassFlag(m_renderPassFlag) : nullptr;
    const float aspect = camera ? camera->GetAspectRatio() : 1.33333f;
    // Fits a 4:3 width into the camera's aspect, centred. At 16:9, s is 0.75 and the shift 0.125,
    // so x from 0 to 1 becomes 0.125 to 0.875 before the corners are applied.
    const float s = (4.0f / 3.0f) / aspect;
    const MATRIX3 squeeze(s, 0.0f, (1.0f - s) / 2.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    MATRIX3 layerToGui = Product(square, squeeze);
    const float corner = layerToGui.m_e[2][2];
    MATRIX3 guiToLayer;
    if (corner == 0.0f || !std::isfinite(corner))
    {
        LOG::w("%s> the corners of layer %s form no quadrilateral", "SetInputTransformed", GetName());
        return false;
    }
    // Scaling the whole matrix changes no mapped point, because Apply divides by the third
    // component; it only brings the last element to 1.
    for (auto& row : layerToGui.m_e)
        for (float& e : row)
            e /= corner;
    if (!layerToGui.InvertTo(guiToLayer))
    {
        LOG::w("%s> the corners of layer %s form no quadrilateral", "SetInputTransformed", GetName());
        return false;
    }
    // Written only after the checks have passed, so a failed call keeps the earlier transform.
    m_layerToGui = layerToGui;
    m_guiToLayer = guiToLayer;
    m_transformed = true;
    return true;
}

void GUILAYER::GuiToLayerCoords(float* x, float* y) const
{
    if (m_transformed)
        Apply(m_guiToLayer, x, y);
}

void GUILAYER::LayerToGuiCoords(float* x, float* y) const
{
    if (m_transformed)
        Apply(m_layerToGui, x, y);
}
