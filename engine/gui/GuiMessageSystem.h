// Modal messages. A message template GUIMESSAGEMASTER (type code "GMSG") has a priority, the screen that
// draws it (a group template), the names of its title and main text and up to four buttons, each with a type,
// a caption name and an action script. GUIMESSAGESYSTEM (g_msgSystem, root name "guimessage") shows one
// message at a time on its own layer "message" and keeps the others waiting by priority; the message's screen
// asks it for the texts and runs the buttons' actions through it.
#pragma once

#include <map>

#include "foundation/BoostPoolManager.h"
#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"

class GUILAYER;

enum MSGBUTTONTYPE
{
    MSGBUTTON_OK = 0,
    MSGBUTTON_BACK = 1,
    MSGBUTTON_AUX1 = 2,
    MSGBUTTON_AUX2 = 3,
    MSGBUTTON_NONE = 4
};
extern const CMDENUMWORD MSGBUTTONTYPESTRINGS[];

constexpr int GUIMESSAGE_BUTTONS = 4;

struct GUIMESSAGEBUTTON
{
    SCRIPTBASE<> m_action;
    int m_type = MSGBUTTON_NONE;
    CONSTANTSTRING<char> m_text;

    static const GUIMESSAGEBUTTON DEFAULT;
    static KORVANPOOL* myPool;
};

class GUIMESSAGEMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_MEMBERS(GUIMESSAGEMASTER, , override)

public:
    GUIMESSAGEMASTER(RESOURCEMANAGER* manager, const char* name);
    ~GUIMESSAGEMASTER() override;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    virtual void SetPriority(int priority) { m_priority = priority; }
    virtual void SetBase(const CONSTANTSTRING<char>& name) { m_base = name; }
    virtual void SetTitle(const CONSTANTSTRING<char>& name) { m_title = name; }
    virtual void SetMainText(const CONSTANTSTRING<char>& name) { m_mainText = name; }
    // Refused (logged) when another slot already has the type.
    virtual void SetButtonType(unsigned long index, int type);
    virtual void SetButtonText(unsigned long index, const CONSTANTSTRING<char>& name);
    virtual void SetButtonAction(unsigned long index, const SCRIPTBASE<>& script);

    int GetPriority() const { return m_priority; }
    const CONSTANTSTRING<char>& GetBase() const { return m_base; }
    const CONSTANTSTRING<char>& GetTitle() const { return m_title; }
    const CONSTANTSTRING<char>& GetMainText() const { return m_mainText; }
    int GetButtonType(unsigned long index) const { return Button(index).m_type; }
    const CONSTANTSTRING<char>& GetButtonText(unsigned long index) const { return Button(index).m_text; }
    const SCRIPTBASE<>& GetButtonAction(unsigned long index) const { return Button(index).m_action; }

    const GUIMESSAGEBUTTON& Button(unsigned long index) const
    {
        return index < m_buttonCount ? m_buttons[index] : GUIMESSAGEBUTTON::DEFAULT;
    }
    // The first slot of that button type, or -1.
    int FindButton(int type) const;

private:
    // The slot to write, the four records made when missing; null for an index beyond them.
    GUIMESSAGEBUTTON* WritableButton(unsigned long index);
    void FreeButtons();

    int m_priority = 0;
    CONSTANTSTRING<char> m_base;
    CONSTANTSTRING<char> m_title;
    CONSTANTSTRING<char> m_mainText;
    unsigned int m_buttonCount = 0;
    GUIMESSAGEBUTTON* m_buttons = nullptr;
};

class GUIMESSAGEMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guimessage".
    GUIMESSAGEMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Step() override {}
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIMESSAGE)

class GUIMESSAGESYSTEM : public CMDBASE
{
    KORVAN_CMD_DECLARE(GUIMESSAGESYSTEM, CMDBASE)

public:
    // Takes the root name "guimessage" and makes the layer "message".
    GUIMESSAGESYSTEM();

    CMDBASE* GetCmdParent() override { return nullptr; }
    CMDBASE* FindObjectInMyContext(const char*) override { return nullptr; }

    // Commands.
    virtual SRESULT DisplayMessage(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RemoveMessage(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RemoveAllMessages(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsAnyMessageDisplayed(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsMessageDisplayed(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CloseMessage(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetMessageTitle(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetMessageMainText(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetButtonText(const CALLBACKARGUMENT& arguments);
    virtual SRESULT DoButtonAction(const CALLBACKARGUMENT& arguments);

    // A name that names no template is logged and ignored.
    void DisplayMessage(const char* name);
    // Shows the waiting message of the highest priority, or nothing.
    void CloseMessage();
    // A name that names no template is logged and ignored.
    void RemoveMessage(const char* name);
    void RemoveAllMessages();
    bool IsMessageDisplayed(const char* name);
    bool IsAnyMessageDisplayed() const { return m_current.Valid(); }
    const wchar_t* GetMessageTitle();
    const wchar_t* GetMessageMainText();

    GUILAYER* GetLayer() const { return m_layer; }
    GUIMESSAGEMASTER* GetCurrentMaster() const { return m_currentMaster; }
    int GetWaitingCount() const { return static_cast<int>(m_waiting.size()); }

private:
    void Show(GUIMESSAGEMASTER* master);
    void ClearScreen();
    GUIMESSAGEMASTER* MasterNamed(const char* name, const char* function);
    void RemoveWaiting(const SAFEID& id);
    bool IsWaiting(const SAFEID& id) const;

    std::multimap<SAFEID, int> m_waiting;
    SAFEID m_current;
    int m_currentPriority = 0;
    GUIMESSAGEMASTER* m_currentMaster = nullptr;
    GUILAYER* m_layer = nullptr;
};

extern GUIMESSAGESYSTEM* g_msgSystem;
