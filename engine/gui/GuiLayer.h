// GUILAYER: one named plane of the GUI. It shows one base group (its screen) at a time, gives every control
// on it its place in the drawing order (the priority) and its render passes (the render-pass flag), counts
// the clickables that take input on it (which decides the GUI's input layer) and, when it is shown on a 3-D
// surface, maps pointer positions between the screen and its own coordinates.
#pragma once

#include "foundation/ConstString.h"
#include "foundation/HeapManager.h"
#include "foundation/SafeId.h"
#include "foundation/matrix.h"
#include "foundation/vector.h"

class GUIGROUP;
class GUICLICKABLE;

class GUILAYER
{
    KORVAN_HEAP_ROOT(GUILAYER)

public:
    // The render-pass flag 1 << bit.
    GUILAYER(const char* name, int priority, bool scriptable, char passBit);
    // The render flag of the named pass; a name that names no pass falls back to the flag of `fallbackBit`,
    // with a message.
    GUILAYER(const char* name, int priority, bool scriptable, const char* passName, char fallbackBit);
    GUILAYER(const GUILAYER&) = delete;
    GUILAYER& operator=(const GUILAYER&) = delete;

    // The base group, null when there is none or it is being destroyed.
    GUIGROUP* GetBaseGuiGroup() const;
    // Whether the group is the base group, also while it is being destroyed.
    bool HoldsBaseGroup(const GUIGROUP* group) const { return group && m_baseGroup == group; }
    // Destroys the base group, and a group a deactivation script showed meanwhile (it never stepped).
    void Destroy();
    // Replaces the base group by a group of that template (the wide-screen variant preferred).
    void DisplayGroup(const char* name);
    void DisplayGroup(const SAFEID& master);

    void RegisterClickable(GUICLICKABLE* clickable);
    void UnregisterClickable(GUICLICKABLE* clickable);

    // The GUI positions of the layer's four corners (top-left, top-right, bottom-left, bottom-right). Corners
    // that map no square (a zero determinant) are refused with a message; the transform stays as it was.
    bool SetInputTransformed(const VECTOR2& topLeft, const VECTOR2& topRight, const VECTOR2& bottomLeft,
                             const VECTOR2& bottomRight);
    void GuiToLayerCoords(float* x, float* y) const;
    void LayerToGuiCoords(float* x, float* y) const;

    const char* GetName() const { return m_name.S(); }
    int GetPriority() const { return m_priority; }
    bool IsScriptable() const { return m_scriptable; }
    int GetClickableCount() const { return m_clickableCount; }
    int GetRenderPassFlag() const { return m_renderPassFlag; }
    bool IsTransformed() const { return m_transformed; }

private:
    CONSTANTSTRING<char> m_name;
    GUIGROUP* m_baseGroup = nullptr;
    int m_priority;
    bool m_scriptable;
    int m_clickableCount = 0;
    int m_renderPassFlag = 0;
    MATRIX3 m_guiToLayer{1, 0, 0, 0, 1, 0, 0, 0, 1};
    MATRIX3 m_layerToGui{1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool m_transformed = false;
};
