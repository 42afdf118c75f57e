// GUI: the root of the 2-D user interface, reached through g_gui and the root name "gui". It owns the layers
// (at most 16, sorted by priority, the main layer "main" among them), the control registry (1,024 handles),
// the black fade, the click and select sounds of the frame, and the commands with which scripts set the
// screen, show groups on layers, make layers, block input and ask for cursors. It also provides the root
// names "guiscreen" (the main layer's screen) and "guimessage" (the message system) while it exists.
#pragma once

#include <vector>

#include "command/CmdBase.h"
#include "foundation/ShortString.h"
#include "gui/GuiControl.h"

class GUILAYER;
class GUIGROUP;

class GUI : public CMDBASE
{
    KORVAN_CMD_DECLARE(GUI, CMDBASE)

public:
    static constexpr int CONTROLS_MAX = 1024;
    static constexpr int LAYERS_MAX = 16;
    static constexpr int BASE_ZSORT = 120;

    // Takes the root name "gui" and makes the input router.
    GUI();
    ~GUI() override;

    CMDBASE* GetCmdParent() override;
    // "guiscreen" or a scriptable layer's name: that layer's screen (the empty screen when it shows none).
    CMDBASE* FindObjectInMyContext(const char* name) override;
    bool DoCloneAttributes(CMDBASE* source) override;

    virtual void OnPreStep() {}
    virtual void OnStep() {}
    virtual void SetScreen(const FIXEDSTRING<512, char>& name);
    virtual void SetLoadingProgress(float progress) { m_loadingProgress = progress; }
    virtual void SetVersionString(const FIXEDSTRING<512, wchar_t>& text) { m_versionString = text; }
    virtual void SetLanguage(const CONSTANTSTRING<char>& language);
    virtual void SetPhysicLinks(int links) { m_physicLinks = links; }
    virtual void SetFps(float fps) { m_fps = fps; }
    // The main layer and the message system.
    virtual void Init();
    // Every layer's screen goes, the controls are deleted at once.
    virtual void Destroy();
    // The render Z at which the GUI's drawing starts: the main layer's priority.
    virtual int GetBaseZSort() { return BASE_ZSORT; }
    virtual SRESULT SetBlackZSort(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetBlackOpacity(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetBlackOpacityTimed(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateGuiLayer(const CALLBACKARGUMENT& arguments);
    virtual SRESULT DisplayGroup(const CALLBACKARGUMENT& arguments);
    virtual void OnSetScreen() {}
    virtual void OnDisplayGroup() {}
    virtual void OnPreSetScreen() {}
    virtual SRESULT GetGameConsoleRegion(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetGameConsoleLocale(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetCursorMask(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetCursorMask(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetCursorPos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetInputDevice(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PlayClickSound(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PlaySelectSound(const CALLBACKARGUMENT& arguments);
    virtual SRESULT BlockInput(const CALLBACKARGUMENT& arguments);
    virtual SRESULT BlockInputTimed(const CALLBACKARGUMENT& arguments);
    virtual SRESULT UnBlockInput(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GoToNextClickable(const CALLBACKARGUMENT& arguments);
    virtual void LoadError(wchar_t*, wchar_t*, wchar_t*) {}
    virtual void CheckForProfileWriteError() {}

    // The per-frame update; nothing without a renderer.
    void Step();

    // Layers. Null (logged) for a name taken or a 17th layer.
    GUILAYER* CreateGuiLayer(const char* name, int priority, bool scriptable, char passBit);
    GUILAYER* CreateGuiLayer(const char* name, int priority, bool scriptable, const char* passName);
    GUILAYER* GetLayer(const char* name) const;
    GUIGROUP* GetLayerGroup(const char* name) const;
    bool DisplayGroup(const char* layer, const char* group);
    void CheckLayerWithInput();
    void ReorderLayersByPriority();
    GUILAYER* GetInputLayer() const { return m_inputLayer; }
    GUILAYER* GetMainLayer() const { return m_mainLayer; }
    int GetLayerCount() const { return static_cast<int>(m_layerCount); }
    GUILAYER* GetLayerAt(int i) const { return i >= 0 && i < GetLayerCount() ? m_layers[i] : nullptr; }
    char GetLayerPassBit() const { return m_layerPassBit; }
    // The render-pass bit of the layers made from now on (the main layer's too when set before Init).
    void SetLayerPassBit(char bit) { m_layerPassBit = bit; }

    // Screens.
    void SetScreenById(const SAFEID& master);
    const char* GetScreen() const { return m_screen.S(); }

    // The registry.
    void RegisterControl(GUICONTROL* control);
    void UnRegisterControl(GUICONTROL* control);
    GUICONTROL* GetControl(const SAFEID& id) const;
    void CleanMarkForDeleteControls();
    int GetRegisteredCount() const { return m_registeredCount; }

    // The black fade.
    void SetBlackZSort(int zSort);
    void SetBlackOpacity(float opacity);
    void SetBlackOpacityTimed(float from, float to, float seconds);
    void UpdateBlackDecal();
    float GetBlackOpacity() const { return m_blackOpacity; }
    const SAFEID& GetBlackDecal() const { return m_blackDecal; }

    // Sounds, played once a frame; a clickable names its own sound for the one it asked for.
    void PlayClickSound() { m_clickRequested = true; }
    void PlaySelectSound() { m_selectRequested = true; }
    void SetClickSoundOverride(const char* name);
    void SetSelectSoundOverride(const char* name);

    // Cursors by name.
    void SetCursorMask(const char* cursor, int mask);
    int GetCursorMask(const char* cursor);
    VECTOR2 GetCursorPos(const char* cursor);

    const CONSTANTSTRING<char>& GetLanguage() const { return m_language; }
    float GetLoadingProgress() const { return m_loadingProgress; }
    const wchar_t* GetVersionString() const { return m_versionString.S(); }
    int GetPhysicLinks() const { return m_physicLinks; }
    float GetFps() const { return m_fps; }

private:
    struct SOUNDOVERRIDE
    {
        FIXEDSTRING<512, char> m_name;
        bool m_active = false;
    };
    void PlaySound(SOUNDOVERRIDE& override, const char* defaultName);

    FIXEDSTRING<512, wchar_t> m_versionString;
    FIXEDSTRING<512, char> m_screen;
    float m_loadingProgress = 0.0f;
    CONSTANTSTRING<char> m_language;
    int m_physicLinks = 0;
    float m_fps = 0.0f;
    GUICONTROL* m_controls[CONTROLS_MAX] = {};
    short m_nextNewSlot = 0;
    int m_serial = 0;
    short m_freeSlots[CONTROLS_MAX] = {};
    short m_freeSlotCount = 0;
    int m_registeredCount = 0;
    GUILAYER* m_inputLayer = nullptr;
    GUILAYER* m_mainLayer = nullptr;
    GUILAYER* m_layers[LAYERS_MAX] = {};
    unsigned int m_layerCount = 0;
    std::vector<GUICONTROL*> m_controlsToDelete;
    char m_layerPassBit = 0;
    int m_blackZSort = 255;
    float m_blackOpacity = 0.0f;
    SAFEID m_blackDecal;
    float m_fadeTarget = 0.0f;
    float m_fadeTimeLeft = 0.0f;
    bool m_clickRequested = false;
    bool m_selectRequested = false;
    SOUNDOVERRIDE m_clickOverride;
    SOUNDOVERRIDE m_selectOverride;
};

KORVAN_CMD_EXTERN(GUI)

extern GUI* g_gui;
