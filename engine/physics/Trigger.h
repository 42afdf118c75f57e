// TRIGGER, the special actor that runs script commands when other actors touch it. The collision step hands it
// the contacts of the primitive it carries; a mode decides which contacts count, a counter and a limit which
// touches run which of its 16 commands, a wait spaces the firings (for the trigger or per toucher), and a leave
// command runs when touchers leave. While a command runs, the root name "trigger" names the trigger.
#pragma once

#include "actors/Actor.h"
#include "foundation/AttributeList.h"
#include "foundation/vector.h"
#include "scripting/ScriptInterpreter.h"

class CMDBASE;

// Set by the trigger for the duration of its command run, null otherwise.
extern CMDBASE* g_triggerReference;

enum TRIGGERMODE
{
    TRIGGERMODE_WHILE_INSIDE = 0,
    TRIGGERMODE_ONCE_PER_OBJECT_THAT_ENTERS = 1,
    TRIGGERMODE_ONCE_UNTIL_ALL_OBJECTS_EXIT = 2,
    TRIGGERMODE_ALWAYS = 3
};

extern const CMDENUMWORD TRIGGERMODESTRINGS[];

class TRIGGER : public ACTOR
{
    KORVAN_CMD_DECLARE(TRIGGER, ACTOR)

public:
    static constexpr int TOUCHER_SLOTS = 12;
    static constexpr unsigned long MAX_COMMANDS = 16;

    enum FLAG : unsigned int
    {
        FLAG_ENABLED = 1u << 0,
        FLAG_USETIMEPERACTOR = 1u << 1,
        FLAG_SENDTOTOUCHER = 1u << 2,
        FLAG_ONCEPERCONTACT = 1u << 3,
        FLAG_ONCEPERCONTACTANY = 1u << 4,
        FLAG_ALWAYSTOUCHED = 1u << 5
    };

    struct TOUCHER
    {
        SAFEID m_toucher;
        float m_waitTimer = 0.0f;
        bool m_pending = false;

        bool InUse() const { return m_toucher.GetType() > 0; }
    };

    // The scene's creator of the actor type "TRIGGER".
    static ACTOR* Create();

    TRIGGER();

    int GetObjectVersion() override { return 1; }
    bool DoCloneAttributes(CMDBASE* source) override;
    void OnCreate() override;
    void OnStep() override;
    // "collided" names the actor of the last registered toucher.
    CMDBASE* FindObjectInMyContext(const char* name) override;

    // A contact by the actor of that handle, as the collision step delivers one.
    void HandleContact(const SAFEID& toucher);
    // The slot of the toucher, registering it in a free one (isNew) when it has none.
    int RegisterToucher(const SAFEID& toucher, bool& isNew);
    virtual void Touch(const SAFEID& toucher);
    // Runs command `index` (-1: the leave command) with the toucher or the trigger as context.
    virtual void DoTrigger(const SAFEID& toucher, int index);
    float GetWaitUntil() const;
    SAFEID GetLastToucher() const;

    int GetCommandCounter() const { return m_commandCounter; }
    virtual void SetCommandCounter(int counter) { m_commandCounter = counter; }
    bool GetEnabled() const { return m_flags & FLAG_ENABLED; }
    virtual void SetEnabled(bool on) { SetTriggerFlag(FLAG_ENABLED, on); }
    int GetMaxCommands() const { return m_maxCommands; }
    virtual void SetMaxCommands(int count) { m_maxCommands = count; }
    const VECTOR2& GetWaitTime() const { return m_waitTime; }
    virtual void SetWaitTime(const VECTOR2& range) { m_waitTime = range; }
    bool GetUseTimePerActor() const { return m_flags & FLAG_USETIMEPERACTOR; }
    virtual void SetUseTimePerActor(bool on) { SetTriggerFlag(FLAG_USETIMEPERACTOR, on); }
    int GetMode() const { return m_mode; }
    virtual void SetMode(int mode) { m_mode = mode; }
    bool GetSendToToucher() const { return m_flags & FLAG_SENDTOTOUCHER; }
    virtual void SetSendToToucher(bool on) { SetTriggerFlag(FLAG_SENDTOTOUCHER, on); }
    bool GetOncePerContact() const { return m_flags & FLAG_ONCEPERCONTACT; }
    virtual void SetOncePerContact(bool on);
    bool GetOncePerContactAny() const { return m_flags & FLAG_ONCEPERCONTACTANY; }
    virtual void SetOncePerContactAny(bool on);
    bool GetAlwaysTouched() const { return m_flags & FLAG_ALWAYSTOUCHED; }
    virtual void SetAlwaysTouched(bool on);
    const SCRIPTBASE<0>& GetLeftTriggerCommand() const { return m_leaveCommand; }
    virtual void SetLeftTriggerCommand(const SCRIPTBASE<0>& script) { m_leaveCommand = script; }
    const SCRIPTBASE<0>& GetAllTouchersLeftTriggerCommand() const { return m_allLeftCommand; }
    virtual void SetAllTouchersLeftTriggerCommand(const SCRIPTBASE<0>& script) { m_allLeftCommand = script; }
    const SCRIPTBASE<0>& GetCommand(unsigned long index) const { return m_commands.Get(index); }
    virtual void SetCommand(unsigned long index, const SCRIPTBASE<0>& script) { m_commands.Set(index, script); }

    // Commands.
    virtual SRESULT Touch(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ResetTrigger(const CALLBACKARGUMENT& arguments);

    int GetTouchCount() const { return m_touchCount; }
    int GetCommandsRun() const { return m_commandsRun; }
    int GetToucherCount() const { return m_toucherCount; }
    const TOUCHER& GetToucher(int slot) const { return m_touchers[slot]; }

private:
    void SetTriggerFlag(unsigned int flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    // The mode that the three contact flags give, once one of them is set.
    void ApplyContactFlags();
    // The slot in use that holds the toucher; -1 when none does.
    int FindToucher(const SAFEID& toucher) const;
    // Handles the touchers that had a contact in the pass before the last but none in the last; false when
    // no slot was touched in the last pass.
    bool ProcessLeavingTouchers();

    int m_touchCount = 0;
    int m_commandsRun = 0;
    float m_waitTimer = 0.0f;
    bool m_pending = false;
    int m_lastCommandIndex = -1;
    int m_lastToucherSlot = -1;
    bool m_occupied = false;
    TOUCHER m_touchers[TOUCHER_SLOTS];
    int m_toucherCount = 0;
    bool m_touchedBefore[TOUCHER_SLOTS] = {};
    bool m_touchedNow[TOUCHER_SLOTS] = {};
    int m_newlyRegistered[TOUCHER_SLOTS] = {};
    SCRIPTBASE<0> m_leaveCommand;
    SCRIPTBASE<0> m_allLeftCommand;
    VECTOR2 m_waitTime{0.0f, 0.0f};
    int m_commandCounter = 1;
    int m_maxCommands = 1;
    int m_mode = TRIGGERMODE_WHILE_INSIDE;
    unsigned int m_flags = FLAG_ENABLED;
    ATTRIBUTELIST<SCRIPTBASE<0>, MAX_COMMANDS> m_commands;
};
