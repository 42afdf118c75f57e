// The trigger actor: its attributes and commands, the contacts it counts, its touchers and its step.
#include "physics/Trigger.h"

#include "command/CmdMgr.h"
#include "foundation/GameMath.h"
#include "foundation/Log.h"
#include "scene/Scene.h"

// Turns the contacts reported by the collision step into script runs. HandleContact records the
// toucher in a slot, filters by wait and mode and calls Touch, which applies the counter and the
// limit and picks the command that DoTrigger runs. OnStep closes a pass: it counts the waits down,
// fires the Always mode, handles touchers without a new contact, shifts the contact marks and
// starts the waits that contacts asked for. Leaving is judged by the marks gathered since the
// previous pass, so the order of these stages matters.
CMDBASE* g_triggerReference = nullptr;

// The words stand in the order of the TRIGGERMODE values, 0 to 3; keep both lists in step.
const CMDENUMWORD TRIGGERMODESTRINGS[] = {"While_Inside", "Once_per_object_that_enters",
                                          "Once_until_all_objects_exit", "Always", ""};

KORVAN_CMD_DEFINE(TRIGGER, ACTOR)

CMDINFO TRIGGER::_CMD_TRIGGER[] = {
    CmdRow("Touch", 0, 0, static_cast<SRESULT (TRIGGER::*)(const CALLBACKARGUMENT&)>(&TRIGGER::Touch)),
    CmdRow("Reset", 0, 0, &TRIGGER::ResetTrigger),
    KORVAN_CMD_END_ROW,
};

// Mode stands before the three contact flags, whose setters can replace it; when attributes are
// set in this order, a contact flag that is on wins over Mode.
ATTINFO TRIGGER::_ATT_TRIGGER[] = {
    AttRow<ATTTYPE_INT>("CommandCounter", &TRIGGER::GetCommandCounter, &TRIGGER::SetCommandCounter),
    AttRow<ATTTYPE_BOOL>("Enabled", &TRIGGER::GetEnabled, &TRIGGER::SetEnabled),
    AttRow<ATTTYPE_INT>("MaxCommands", &TRIGGER::GetMaxCommands, &TRIGGER::SetMaxCommands),
    AttRow<ATTTYPE_V2>("WaitTime", &TRIGGER::GetWaitTime, &TRIGGER::SetWaitTime),
    AttRow<ATTTYPE_BOOL>("UseTimePerActor", &TRIGGER::GetUseTimePerActor, &TRIGGER::SetUseTimePerActor),
    AttEnumRow("Mode", TRIGGERMODESTRINGS, &TRIGGER::GetMode, &TRIGGER::SetMode),
    AttRow<ATTTYPE_BOOL>("SendToToucher", &TRIGGER::GetSendToToucher, &TRIGGER::SetSendToToucher),
    AttRow<ATTTYPE_BOOL>("OncePerContact", &TRIGGER::GetOncePerContact, &TRIGGER::SetOncePerContact),
    AttRow<ATTTYPE_BOOL>("OncePerContactAny", &TRIGGER::GetOncePerContactAny, &TRIGGER::SetOncePerContactAny),
    AttRow<ATTTYPE_BOOL>("AlwaysTouched", &TRIGGER::GetAlwaysTouched, &TRIGGER::SetAlwaysTouched),
    AttArrayRow<ATTTYPE_SCRIPT>("Command", TRIGGER::MAX_COMMANDS, &TRIGGER::GetCommand, &TRIGGER::SetCommand),
    AttRow<ATTTYPE_SCRIPT>("LeftTriggerCommand", &TRIGGER::GetLeftTriggerCommand,
                           &TRIGGER::SetLeftTriggerCommand),
    AttRow<ATTTYPE_SCRIPT>("AllTouchersLeftTriggerCommand", &TRIGGER::GetAllTouchersLeftTriggerCommand,
                           &TRIGGER::SetAllTouchersLeftTriggerCommand),
    KORVAN_ATT_END_ROW,
};

ACTOR* TRIGGER::Create()
{
    return TRIGGERCreator();
}

TRIGGER::TRIGGER() : m_commands(SCRIPTBASE<0>())
{
    // InUse() tests the handle, so marking each slot NOTVALID makes it free from the start.
    for (TOUCHER& slot : m_touchers)
        slot.m_toucher = SAFEID::NOTVALID;
}

bool TRIGGER::DoCloneAttributes(CMDBASE* source)
{
    if (!ACTOR::DoCloneAttributes(source))
        return false;
    // The actor attributes are copied by now, so a source of another kind still counts as a
    // success. Only attributes are taken over; counts, timers and touchers stay this trigger's
    // own.
    if (!source || source->GetCmdType() != CMDTYPE_TRIGGERId)
        return true;
    const TRIGGER* from = static_cast<const TRIGGER*>(source);
    SetCommandCounter(from->GetCommandCounter());
    SetEnabled(from->GetEnabled());
    SetMaxCommands(from->GetMaxCommands());
    SetWaitTime(from->GetWaitTime());
    SetUseTimePerActor(from->GetUseTimePerActor());
    SetMode(from->GetMode());
    SetSendToToucher(from->GetSendToToucher());
    SetOncePerContact(from->GetOncePerContact());
    SetOncePerContactAny(from->GetOncePerContactAny());
    SetAlwaysTouched(from->GetAlwaysTouched());
    // The contact flags' setters re-derive the mode; the source's own mode wins.
    SetMode(from->GetMode());
    for (unsigned long i = 0; i < from->m_commands.Count(); ++i)
        SetCommand(i, from->GetCommand(i));
    SetLeftTriggerCommand(from->GetLeftTriggerCommand());
    SetAllTouchersLeftTriggerCommand(from->GetAllTouchersLeftTriggerCommand());
    return true;
}

void TRIGGER::OnCreate()
{
    ACTOR::OnCreate();
    m_lastCommandIndex = -1;
    // Scans from the end for the last filled command: with entries 0 and 2 set the result is 2,
    // with none it stays -1. SetCommand does not update this index, so the commands must be in
    // place before OnCreate.
    for (int i = static_cast<int>(MAX_COMMANDS) - 1; i >= 0; --i)
        if (!GetCommand(static_cast<unsigned long>(i)).IsEmpty())
        {
            m_lastCommandIndex = i;
            break;
        }
}

CMDBASE* TRIGGER::FindObjectInMyContext(const char* name)
{
    if (name && strnicmp(name, "collided", CMD_NAME_COMPARE_LENGTH) == 0)
    {
        // A missing actor gives null here and does not fall back to the base class lookup. That
        // happens once the last registered toucher has left, because its slot is then cleared.
        ACTOR* collided = g_scene ? g_scene->ActorGet(GetLastToucher()) : nullptr;
        if (!collided)
            LOG::e("Could not find collided actor");
        return collided;
    }
    return ACTOR::FindObjectInMyContext(name);
}

// ---------------------------------------------------------------------------------------------------------------
// The contact flags

void TRIGGER::ApplyContactFlags()
{
    // The first flag that is on wins, in this order. With none on the mode is left alone, so
    // switching OncePerContact on and off again leaves the once-per-object mode in force.
    if (GetAlwaysTouched())
        m_mode = TRIGGERMODE_ALWAYS;
    else if (GetOncePerContactAny())
        m_mode = TRIGGERMODE_ONCE_UNTIL_ALL_OBJECTS_EXIT;
    else if (GetOncePerContact())
        m_mode = TRIGGERMODE_ONCE_PER_OBJECT_THAT_ENTERS;
}

void TRIGGER::SetOncePerContact(bool on)
{
    SetTriggerFlag(FLAG_ONCEPERCONTACT, on);
    ApplyContactFlags();
}

void TRIGGER::SetOncePerContactAny(bool on)
{
    SetTriggerFlag(FLAG_ONCEPERCONTACTANY, on);
    ApplyContactFlags();
}

void TRIGGER::SetAlwaysTouched(bool on)
{
    SetTriggerFlag(FLAG_ALWAYSTOUCHED, on);
    ApplyContactFlags();
}

// ---------------------------------------------------------------------------------------------------------------
// Touchers

int TRIGGER::FindToucher(const SAFEID& toucher) const
{
    for (int i = 0; i < TOUCHER_SLOTS; ++i)
        if (m_touchers[i].InUse() && m_touchers[i].m_toucher == toucher)
            return i;
    return -1;
}

int TRIGGER::RegisterToucher(const SAFEID& toucher, bool& isNew)
{
    isNew = false;
    // The whole list is searched before a free slot is taken, because slots freed by leavers can
    // lie ahead of the toucher's own and it would otherwise be registered twice.
    for (int i = 0; i < TOUCHER_SLOTS; ++i)
        if (m_touchers[i].m_toucher == toucher)
            return i;
    for (int i = 0; i < TOUCHER_SLOTS; ++i)
        if (!m_touchers[i].InUse())
        {
            m_touchers[i].m_toucher = toucher;
            m_newlyRegistered[i] = 1;
            m_lastToucherSlot = i;
            ++m_toucherCount;
            isNew = true;
            return i;
        }
    LOG::w("%s> Trigger touchers list full for actor %s", "RegisterToucher", GetName().S());
    return 0;
}

SAFEID TRIGGER::GetLastToucher() const
{
    if (m_lastToucherSlot < 0 || m_lastToucherSlot >= TOUCHER_SLOTS)
        return SAFEID::NOTVALID;
    return m_touchers[m_lastToucherSlot].m_toucher;
}

float TRIGGER::GetWaitUntil() const
{
    return RangeDraw(m_waitTime);
}

// ---------------------------------------------------------------------------------------------------------------
// Contacts and touches

void TRIGGER::HandleContact(const SAFEID& toucher)
{
    if (!GetEnabled())
        return;
    bool isNew = false;
    // Registering comes before the wait check so that presence is tracked during a wait as well.
    // Outside While_Inside only the registering contact can fire, so an entry that falls within
    // the wait is not made up for later.
    const int slot = RegisterToucher(toucher, isNew);
    m_touchedNow[slot] = true;

    if (!GetUseTimePerActor())
    {
        if (m_waitTimer > 0.0f)
            return;
    }
    else
    {
        // Looked up again instead of using slot, since a full list yields slot 0, whose timer
        // belongs to another actor.
        const int own = FindToucher(toucher);
        if (own >= 0 && m_touchers[own].m_waitTimer > 0.0f)
            return;
    }

    if (!isNew && m_mode != TRIGGERMODE_WHILE_INSIDE)
        return;
    // The count already includes the toucher just registered: the first to enter sees 1 and
    // passes, a second sees 2 and is dropped.
    if (m_mode == TRIGGERMODE_ONCE_UNTIL_ALL_OBJECTS_EXIT && (m_occupied || m_toucherCount > 1))
        return;
    if (m_mode == TRIGGERMODE_ONCE_PER_OBJECT_THAT_ENTERS && m_newlyRegistered[slot] == 0)
        return;

    // Only asks for the wait; OnStep starts it at the end of the pass. Other touchers arriving in
    // the same pass are therefore not held back by this one.
    if (!GetUseTimePerActor())
        m_pending = true;
    else
        for (TOUCHER& each : m_touchers)
            if (each.InUse() && each.m_toucher == toucher)
                each.m_pending = true;

    Touch(toucher);
}

void TRIGGER::Touch(const SAFEID& toucher)
{
    // A negative limit means no limit, and 0 lets no command run. Touches past the limit are not
    // counted either.
    if (m_maxCommands >= 0 && m_commandsRun >= m_maxCommands)
        return;
    ++m_touchCount;
    // With a counter of 3, touches 3, 6 and 9 go on and the others end here.
    if (m_commandCounter > 1 && m_touchCount % m_commandCounter != 0)
        return;
    // Runs walk through the commands and then stay on the last filled one: with entries 0 to 2
    // set, five runs use 0, 1, 2, 2, 2.
    int index = m_commandsRun;
    if (index > m_lastCommandIndex)
        index = m_lastCommandIndex;
    // Counted before the script starts, so a Reset called by that script is not overwritten
    // afterwards. An empty entry uses up a run as well.
    ++m_commandsRun;
    if (index < 0 || index >= static_cast<int>(MAX_COMMANDS))
        return;
    if (!GetCommand(static_cast<unsigned long>(index)).IsEmpty())
        DoTrigger(toucher, index);
}

void TRIGGER::DoTrigger(const SAFEID& toucher, int index)
{
    if (!g_cmdMgr)
        return;
    // The Always mode passes NOTVALID, which fails the type test, so its commands run with the
    // trigger itself as context.
    const SAFEID context = GetSendToToucher() && toucher.GetType() > 0 ? toucher : GetSafeId();
    // The runner takes a statement holder; the command is copied so that a script changing the trigger's
    // commands does not free the one running.
    SCRIPTBASE<> script(index < 0 ? m_leaveCommand : GetCommand(static_cast<unsigned long>(index)));
    g_triggerReference = this;
    g_cmdMgr->RunScript(&script, context);
    g_triggerReference = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// The step

bool TRIGGER::ProcessLeavingTouchers()
{
    bool touchedNow = false;
    // Fixed before the loop because m_toucherCount drops with each leaver. With 3 in use and the
    // first leaving, a live bound of 2 would end the loop before the third slot.
    const int inUseAtStart = m_toucherCount;
    int seen = 0;
    for (int i = 0; i < TOUCHER_SLOTS && seen < inUseAtStart; ++i)
    {
        if (!m_touchers[i].InUse())
            continue;
        ++seen;
        if (m_touchedNow[i])
            touchedNow = true;
        // Leaving means a contact in the previous pass and none in this one. Disabling the trigger
        // has the same effect on touchers inside, as HandleContact then ignores their contacts.
        if (!m_touchedBefore[i] || m_touchedNow[i])
            continue;
        const SAFEID toucher = m_touchers[i].m_toucher;
        // A count of 1 is this toucher itself, so the until-all-exit mode runs the leave command
        // only for the last one out. The Always mode does not run it.
        const bool leaveRuns = m_mode == TRIGGERMODE_WHILE_INSIDE ||
                               m_mode == TRIGGERMODE_ONCE_PER_OBJECT_THAT_ENTERS ||
                               (m_mode == TRIGGERMODE_ONCE_UNTIL_ALL_OBJECTS_EXIT && m_toucherCount == 1);
        // When the toucher is to be the context, it must still exist in the scene. The slot is
        // freed only after the run, so the script can still find the actor as "collided" if it was
        // the last registered.
        if (leaveRuns && !m_leaveCommand.IsEmpty() &&
            (!GetSendToToucher() || (g_scene && g_scene->ActorGet(toucher))))
            DoTrigger(toucher, -1);
        m_touchers[i].m_toucher = SAFEID::NOTVALID;
        --m_toucherCount;
    }
    return touchedNow;
}

void TRIGGER::OnStep()
{
    ACTOR::OnStep();
    const float dt = m_stepDt;
    if (!GetUseTimePerActor())
    {
        if (m_waitTimer > 0.0f)
            m_waitTimer -= dt;
    }
    else
        for (TOUCHER& slot : m_touchers)
            if (slot.InUse() && slot.m_waitTimer > 0.0f)
                slot.m_waitTimer -= dt;

    if (GetEnabled() && m_mode == TRIGGERMODE_ALWAYS)
    {
        if (!GetUseTimePerActor())
        {
            if (m_waitTimer <= 0.0f)
            {
                Touch(SAFEID::NOTVALID);
                m_waitTimer = GetWaitUntil();
                // Returning here puts off the leave handling and the shift of the contact marks to
                // the next step that does not fire.
                return;
            }
        }
        else
            for (TOUCHER& slot : m_touchers)
                if (slot.InUse() && slot.m_waitTimer <= 0.0f)
                {
                    Touch(SAFEID::NOTVALID);
                    slot.m_waitTimer = GetWaitUntil();
                    return;
                }
    }

    const bool touchedNow = ProcessLeavingTouchers();
    // Runs after the leave handling, which needs both passes' marks; this pass then becomes the
    // previous one.
    for (int i = 0; i < TOUCHER_SLOTS; ++i)
    {
        m_newlyRegistered[i] = 0;
        m_touchedBefore[i] = m_touchedNow[i];
        m_touchedNow[i] = false;
    }
    m_occupied = touchedNow;

    // Waits start after the countdown above, so they run in full: a wait of 2 seconds with steps
    // of 0.5 reaches 0 on the fourth step after this one.
    if (!GetUseTimePerActor())
    {
        if (m_pending)
        {
            m_waitTimer = GetWaitUntil();
            m_pending = false;
        }
    }
    else
        for (TOUCHER& slot : m_touchers)
            if (slot.InUse() && slot.m_pending)
            {
                slot.m_waitTimer = GetWaitUntil();
                slot.m_pending = false;
            }
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

SRESULT TRIGGER::Touch(const CALLBACKARGUMENT& arguments)
{
    // The script's context serves as the toucher. This path skips the enabled, mode and wait
    // checks of HandleContact, but the counter and the limit still apply, and the result is true
    // even when no command ran.
    Touch(arguments.GetContext());
    return BoolResult(true);
}

SRESULT TRIGGER::ResetTrigger(const CALLBACKARGUMENT&)
{
    // Touchers stay registered, so in the once modes those still inside must leave and enter again
    // to fire. A wait already asked for in this pass still starts at its end.
    m_touchCount = 0;
    m_commandsRun = 0;
    if (!GetUseTimePerActor())
        m_waitTimer = 0.0f;
    else
        for (TOUCHER& slot : m_touchers)
            slot.m_waitTimer = 0.0f;
    return BoolResult(true);
}
