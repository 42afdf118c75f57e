// GUIINPUT, the input router (g_guiInput): it listens to the input system's mouse, keyboard and pad events
// and turns them into cursor moves, clicks, key bindings and directional navigation between clickables, with
// repetition while a direction is held. Input can be blocked (nested, or for a time); while an event is
// handled, the device that caused it is the current device.
#pragma once

#include <set>
#include <vector>

#include "app/Input.h"
#include "command/CmdBase.h"

class CURSORMASTER;
class GUICLICKABLE;

enum CLICKABLESEARCHDIRECTION
{
    CLICKABLESEARCH_UP = 0,
    CLICKABLESEARCH_DOWN = 1,
    CLICKABLESEARCH_LEFT = 2,
    CLICKABLESEARCH_RIGHT = 3
};
extern const CMDENUMWORD CLICKABLESEARCHDIRECTIONSTRINGS[];

class GUIINPUT : public INPUTMOUSENOTIFY, public INPUTKEYNOTIFY, public INPUTJOYSTICKNOTIFY
{
    KORVAN_HEAP_ROOT(GUIINPUT)

public:
    static constexpr int REMOTES = 4;
    enum HELD : unsigned int
    {
        HELD_UP = 1u << 0,
        HELD_DOWN = 1u << 1,
        HELD_LEFT = 1u << 2,
        HELD_RIGHT = 1u << 3
    };

    // Listens to every event of the three kinds (priority -1).
    GUIINPUT();
    ~GUIINPUT() override;

    bool OnMouseMove(MOUSENOTIFICATIONINFO info) override;
    bool OnMouseLeftDown(MOUSENOTIFICATIONINFO info) override;
    bool OnMouseLeftUp(MOUSENOTIFICATIONINFO info) override;
    bool OnMouseLeftDblClick(MOUSENOTIFICATIONINFO info) override;
    bool OnKeyDown(KEYNOTIFICATIONINFO info) override;
    bool OnKeyUp(KEYNOTIFICATIONINFO info) override;
    bool OnKeyChar(KEYNOTIFICATIONINFO info) override;
    bool OnJoystickChanged(JOYNOTIFICATIONINFO info) override;
    bool OnJoystickButtonDown(JOYNOTIFICATIONINFO info) override;
    bool OnJoystickButtonUp(JOYNOTIFICATIONINFO info) override;
    bool OnJoystickPointerMove(JOYNOTIFICATIONINFO info) override;

    // The timed block and the held directions; run by the GUI at the end of its step.
    void Step();

    void BlockInput();
    void UnBlockInput();
    // A time of 0 or less during a timed block ends that block at once.
    void BlockInputTimed(float seconds);
    bool IsBlocked() const { return m_blockCount > 0; }
    int GetBlockCount() const { return m_blockCount; }
    float GetBlockTime() const { return m_blockTime; }

    void SetCurrentInputDevice(int device) { m_devices.push_back(device); }
    void UnsetCurrentInputDevice();
    int GetCurrentInputDevice() const { return m_devices.empty() ? -1 : m_devices.back(); }

    // Codes that some enabled template binds; emptied when the GUI shows another screen.
    void MarkBoundCode(int code) { m_boundCodes.insert(code); }
    void ClearBoundCodes() { m_boundCodes.clear(); }
    bool IsBound(int code) const { return m_boundCodes.count(code) != 0; }

    bool CheckKeyBinding(CURSORMASTER* cursor, int code);
    bool ForceClick(CURSORMASTER* cursor);
    void RefreshCursorsMouseOver();
    bool GoToNextClickable(int direction);
    bool GoToNextClickable(CURSORMASTER* cursor, int direction);
    static float GetDistance(int direction, const VECTOR2& from, GUICLICKABLE* clickable);
    void MoveCursorWithJoystick(int remote);
    void ForceCursorOnClickable(GUICLICKABLE* clickable);
    void ResetInputDirection(int remote);
    unsigned int GetHeldDirections(int remote) const { return ValidRemote(remote) ? m_held[remote] : 0; }
    float GetRepeatTime(int remote) const { return ValidRemote(remote) ? m_repeat[remote] : 0.0f; }

    // Between the GUI's and the input layer's coordinates (unchanged without an input layer).
    static void GuiToLayerCoords(float* x, float* y);
    static void LayerToGuiCoords(float* x, float* y);

private:
    static bool ValidRemote(int remote) { return remote >= 0 && remote < REMOTES; }
    static CURSORMASTER* CursorOf(int device);
    // Sets a direction held (clearing its opposite).
    void Hold(int remote, unsigned int bit);
    // Releases the held bits given and runs their release codes.
    void ReleaseHeld(int remote, unsigned int bits, CURSORMASTER* cursor);
    bool Search(CURSORMASTER* cursor, int direction, const VECTOR2& from, GUICLICKABLE*& best);

    int m_blockCount = 0;
    float m_blockTime = 0.0f;
    std::set<int> m_boundCodes;
    unsigned int m_held[REMOTES] = {};
    float m_repeat[REMOTES] = {};
    std::vector<int> m_devices;
};

GUIINPUT* GUIINPUTCreate();
extern GUIINPUT* (*GUIINPUTCreator)();
extern GUIINPUT* g_guiInput;
