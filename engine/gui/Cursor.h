// On-screen cursors. CURSORMASTER (type code "CRSR") is both the designer's template (devices, stick speed,
// behaviour, decal texture and its size, opacity, orientation and offset, wrap-around of navigation) and the
// live cursor: its position, the list of the input layer's clickables it serves, the set it has focused, its
// decal and the devices it owns. CURSORMANAGER keeps the owner of each input device and refreshes the
// cursors' clickable lists when they are dirty.
#pragma once

#include <set>
#include <vector>

#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"

class GUICLICKABLE;
class DECALRESOURCE;

enum CURSORBEHAVIOR
{
    CURSORBEHAVIOR_MENU = 0,
    CURSORBEHAVIOR_GAME = 1
};
extern const CMDENUMWORD CURSORBEHAVIORSTRINGS[];

constexpr int CURSOR_DEVICES = 9;

class CURSORMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(CURSORMASTER, RESOURCEMASTER)

public:
    CURSORMASTER(RESOURCEMANAGER* manager, const char* name);
    ~CURSORMASTER() override;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    // The stick movement of an enabled cursor with a speed.
    void Step() override;

    virtual void SetInputDevices(int mask);
    virtual void SetVel(float vel) { m_vel = vel; }
    virtual void SetBehavior(int behavior) { m_behavior = behavior; }
    virtual void SetTexture(const TEXTUREDESC& texture);
    virtual void SetSize(const VECTOR2& size);
    virtual void SetOpacity(float opacity);
    virtual void SetOrientation(float degrees);
    virtual void SetOffset(const VECTOR2& offset);
    virtual void SetCycle(bool cycle) { m_cycle = cycle; }

    int GetInputDevices() const { return m_inputDevices; }
    float GetVel() const { return m_vel; }
    int GetBehavior() const { return m_behavior; }
    const TEXTUREDESC& GetTexture() const { return m_texture; }
    const VECTOR2& GetSize() const { return m_size; }
    float GetOpacity() const { return m_opacity; }
    float GetOrientation() const { return m_orientation; }
    const VECTOR2& GetOffset() const { return m_offset; }
    bool GetCycle() const { return m_cycle; }

    // Marks the list to be rebuilt at the next refresh.
    void InvalidateClickablesList();
    // Rebuilds the list when it is dirty.
    void RefreshClickablesList();
    // The list and the focused set, refreshed first when dirty.
    const std::vector<GUICLICKABLE*>& GetClickables();
    const std::set<GUICLICKABLE*>& GetClickablesFocused();
    // Moves the cursor (forced, or always for a "GAME" cursor) and works out the focus.
    void SetPos(const VECTOR2& position, bool forced);
    // Puts the cursor on its first clickable.
    void SetOverFirstClickable();
    void EnableCursor();
    void DisableCursor();
    // Focuses what lies under p (layer coordinates); without apply, only when something is hit.
    void CheckFocus(const VECTOR2& p, bool apply);
    // Forgets a clickable that is going away from the list and the focused set.
    void ForgetClickable(GUICLICKABLE* clickable);

    const VECTOR2& GetPosition() const { return m_position; }
    const VECTOR2& GetNavigationPoint() const { return m_navigationPoint; }
    bool IsEnabled() const { return m_enabled; }
    bool IsListDirty() const { return m_listDirty; }
    int GetOwnedDevices() const { return m_ownedDevices; }
    void SetOwnedDevices(int mask) { m_ownedDevices = mask; }
    // The pointer's decal copy, null when there is none (or it went with the resources).
    DECALRESOURCE* GetDecal() const;

private:
    void MakeDecal();
    void ReleaseDecal();
    void PlaceDecal(bool withOffset);
    void AddClickables(GUICLICKABLE* clickable);
    void UpdatePointerAnalogMovement();

    TEXTUREDESC m_texture;
    VECTOR2 m_size{1.0f, 1.0f};
    VECTOR2 m_offset{0.0f, 0.0f};
    int m_inputDevices = 511;
    float m_vel = 0.0f;
    int m_behavior = CURSORBEHAVIOR_MENU;
    float m_opacity = 1.0f;
    float m_orientation = 0.0f;
    bool m_cycle = true;
    std::vector<GUICLICKABLE*> m_clickables;
    std::set<GUICLICKABLE*> m_focused;
    VECTOR2 m_position{-0.5f, -0.5f};
    VECTOR2 m_navigationPoint{-0.5f, -0.5f};
    SAFEID m_decal;
    int m_ownedDevices = 0;
    bool m_enabled = false;
    bool m_listDirty = false;
};

class CURSORMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "cursor".
    CURSORMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Init() override;

    // The template "_default", made when missing.
    CURSORMASTER* GetDefaultCursor();
    void AcquireInputDevice(CURSORMASTER* cursor);
    void ReleaseInputDevice(CURSORMASTER* cursor);
    void InvalidateAllClickablesLists();
    // Refreshes the dirty lists: the enabled cursors first, then every cursor.
    void RefreshAllClickablesLists();
    // The cursor that owns the device, or null.
    CURSORMASTER* GetDeviceOwner(int device) const
    {
        return device >= 0 && device < CURSOR_DEVICES ? m_owners[device] : nullptr;
    }
    void CountPendingRefresh(int change) { m_pendingRefresh += change; }
    // Every cursor forgets the clickable.
    void ForgetClickable(GUICLICKABLE* clickable);

private:
    int m_pendingRefresh = 0;
    CURSORMASTER* m_owners[CURSOR_DEVICES] = {};
};

KORVAN_RESOURCEMANAGER_EXTERN(CURSOR)
