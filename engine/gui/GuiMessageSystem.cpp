// The message templates and their manager, and the message system's queue by priority.
#include "gui/GuiMessageSystem.h"

#include <cwchar>

#include "actors/ActorArguments.h"
#include "command/CmdMgr.h"
#include "gui/GuiLayer.h"
#include "gui/gui.h"
#include "resources/Resources.h"
#include "text/UniStringsManager.h"

// Stores message templates and decides which of the requested messages is on the screen. A
// template holds text names, a group to draw and an array of button records made on the first
// write. The message system looks templates up by name, shows one on its layer and parks the
// others in a waiting list of id and priority; closing the shown message picks its successor from
// that list. Scripts read the texts and start button actions through commands that turn a button
// word into a code, and the code into a slot of the current template.
const CMDENUMWORD MSGBUTTONTYPESTRINGS[] = {"OK", "BACK", "AUX1", "AUX2", ""};

GUIMESSAGESYSTEM* g_msgSystem = nullptr;

// ---- the template

const GUIMESSAGEBUTTON GUIMESSAGEBUTTON::DEFAULT;
// The chunk size is one record, so an array of records is taken and given back as a run of chunks
// by its count.
KORVANPOOL* GUIMESSAGEBUTTON::myPool = BoostPoolManager::Get().GetPool(sizeof(GUIMESSAGEBUTTON));

KORVAN_CMD_DEFINE_ABSTRACT(GUIMESSAGEMASTER, GUICONTROLMASTER)

CMDINFO GUIMESSAGEMASTER::_CMD_GUIMESSAGEMASTER[] = {KORVAN_CMD_END_ROW};
// The rows name the same setters that code uses, so the button rows pass the range and duplicate
// checks too. A new attribute also needs a line in DoCloneAttributes, or clones lose it.
ATTINFO GUIMESSAGEMASTER::_ATT_GUIMESSAGEMASTER[] = {
    AttRow<ATTTYPE_INT>("Priority", &GUIMESSAGEMASTER::GetPriority, &GUIMESSAGEMASTER::SetPriority),
    AttRow<ATTTYPE_STRING>("Base", &GUIMESSAGEMASTER::GetBase, &GUIMESSAGEMASTER::SetBase),
    AttRow<ATTTYPE_STRING>("Title", &GUIMESSAGEMASTER::GetTitle, &GUIMESSAGEMASTER::SetTitle),
    AttRow<ATTTYPE_STRING>("MainText", &GUIMESSAGEMASTER::GetMainText, &GUIMESSAGEMASTER::SetMainText),
    AttArrayRow<ATTTYPE_ENUM>("ButtonType", GUIMESSAGE_BUTTONS, &GUIMESSAGEMASTER::GetButtonType,
                              &GUIMESSAGEMASTER::SetButtonType, MSGBUTTONTYPESTRINGS),
    AttArrayRow<ATTTYPE_STRING>("ButtonText", GUIMESSAGE_BUTTONS, &GUIMESSAGEMASTER::GetButtonText,
                                &GUIMESSAGEMASTER::SetButtonText),
    AttArrayRow<ATTTYPE_SCRIPT>("ButtonAction", GUIMESSAGE_BUTTONS, &GUIMESSAGEMASTER::GetButtonAction,
                                &GUIMESSAGEMASTER::SetButtonAction),
    KORVAN_ATT_END_ROW,
};

GUIMESSAGEMASTER::GUIMESSAGEMASTER(RESOURCEMANAGER* manager, const char* name)
    : GUICONTROLMASTER(manager, name)
{
}

GUIMESSAGEMASTER::~GUIMESSAGEMASTER()
{
    FreeButtons();
}

// Leaves the template as if no button had been written: Button answers with DEFAULT again, and the
// next WritableButton makes new records.
void GUIMESSAGEMASTER::FreeButtons()
{
    if (m_buttons)
    {
        // The records live in pool memory, which is given back without running destructors, so the
        // script and caption of each one are destroyed by hand first.
        for (unsigned int i = 0; i < m_buttonCount; ++i)
            m_buttons[i].~GUIMESSAGEBUTTON();
        GUIMESSAGEBUTTON::myPool->ordered_free(m_buttons, m_buttonCount);
    }
    m_buttons = nullptr;
    m_buttonCount = 0;
}

GUIMESSAGEBUTTON* GUIMESSAGEMASTER::WritableButton(unsigned long index)
{
    // An index of 4 or more yields null, and the setters then drop the write silently. Testing
    // before the cast below also means that no large index can be cut down to a valid one.
    if (index >= static_cast<unsigned long>(GUIMESSAGE_BUTTONS))
        return nullptr;
    if (!CMDBASE::GrowArray<GUIMESSAGE_BUTTONS, GUIMESSAGE_BUTTONS>(m_buttons, m_buttonCount,
                                                                    static_cast<unsigned int>(index)))
        return nullptr;
    return &m_buttons[index];
}

// Walks the four possible slots, not m_buttonCount, so slots without a record count as
// MSGBUTTON_NONE. On a template without records MSGBUTTON_OK gives -1, but MSGBUTTON_NONE gives 0.
int GUIMESSAGEMASTER::FindButton(int type) const
{
    for (int i = 0; i < GUIMESSAGE_BUTTONS; ++i)
        if (GetButtonType(static_cast<unsigned long>(i)) == type)
            return i;
    return -1;
}

void GUIMESSAGEMASTER::SetButtonType(unsigned long index, int type)
{
    // A type may stand in one slot, since FindButton could not reach a second one. The scan
    // includes the slot being written. It is skipped while there are no records, because DEFAULT
    // would then make MSGBUTTON_NONE look taken.
    if (m_buttons && FindButton(type) >= 0)
    {
        // The words stand in the order of MSGBUTTONTYPE, so the code is the index: 1 gives "BACK".
        // Codes outside 0 to 3 are logged as an empty word.
        const char* word = type >= 0 && type < GUIMESSAGE_BUTTONS ? MSGBUTTONTYPESTRINGS[type] : "";
        LOG::w("The button %s was already selected", word);
        return;
    }
    if (GUIMESSAGEBUTTON* button = WritableButton(index))
        button->m_type = type;
}

void GUIMESSAGEMASTER::SetButtonText(unsigned long index, const CONSTANTSTRING<char>& name)
{
    if (GUIMESSAGEBUTTON* button = WritableButton(index))
        button->m_text = name;
}

void GUIMESSAGEMASTER::SetButtonAction(unsigned long index, const SCRIPTBASE<>& script)
{
    if (GUIMESSAGEBUTTON* button = WritableButton(index))
        button->m_action = script;
}

// Copies through the setters. When the source is no GUIMESSAGEMASTER the result is false, although
// the base class has already copied its share.
bool GUIMESSAGEMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROLMASTER::DoCloneAttributes(source))
        return false;
    GUIMESSAGEMASTER* other = dynamic_cast<GUIMESSAGEMASTER*>(source);
    if (!other)
        return false;
    // The old buttons must go before the types are copied. If this template had BACK in slot 0 and
    // the source has it in slot 1, SetButtonType would refuse the copy as a duplicate.
    FreeButtons();
    SetPriority(other->GetPriority());
    SetBase(other->GetBase());
    SetTitle(other->GetTitle());
    SetMainText(other->GetMainText());
    // Counts down with an unsigned index: a count of 4 visits 3, 2, 1, 0, and a count of 0 visits
    // nothing and leaves m_buttons null.
    for (unsigned long i = other->m_buttonCount; i-- > 0;)
    {
        SetButtonType(i, other->GetButtonType(i));
        SetButtonText(i, other->GetButtonText(i));
        SetButtonAction(i, other->GetButtonAction(i));
    }
    return true;
}

// ---- the manager

KORVAN_RESOURCEMANAGER_DEFINE(GUIMESSAGE)

GUIMESSAGEMANAGER::GUIMESSAGEMANAGER()
{
    SetTemplateName("GUIMESSAGE");
}

RESOURCEMASTER* GUIMESSAGEMANAGER::NewMaster(const char* name)
{
    return new GUIMESSAGEMASTER(this, name);
}

const char* GUIMESSAGEMANAGER::GetResourceTypeCode()
{
    return "GMSG";
}

int GUIMESSAGEMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_GUIMESSAGEMASTERId;
}

// ---- the message system

KORVAN_CMD_DEFINE_ABSTRACT(GUIMESSAGESYSTEM, CMDBASE)

CMDINFO GUIMESSAGESYSTEM::_CMD_GUIMESSAGESYSTEM[] = {
    CmdRow("DisplayMessage", 1, 1,
           static_cast<SRESULT (GUIMESSAGESYSTEM::*)(const CALLBACKARGUMENT&)>(
               &GUIMESSAGESYSTEM::DisplayMessage)),
    CmdRow(
        "CloseMessage", 0, 0,
        static_cast<SRESULT (GUIMESSAGESYSTEM::*)(const CALLBACKARGUMENT&)>(&GUIMESSAGESYSTEM::CloseMessage)),
    CmdRow("RemoveMessage", 1, 1,
           static_cast<SRESULT (GUIMESSAGESYSTEM::*)(const CALLBACKARGUMENT&)>(
               &GUIMESSAGESYSTEM::RemoveMessage)),
    CmdRow("IsMessageDisplayed", 1, 1,
           static_cast<SRESULT (GUIMESSAGESYSTEM::*)(const CALLBACKARGUMENT&)>(
               &GUIMESSAGESYSTEM::IsMessageDisplayed)),
    CmdRow("RemoveAllMessages", 0, 0,
           static_cast<SRESULT (GUIMESSAGESYSTEM::*)(const CALLBACKARGUMENT&)>(
               &GUIMESSAGESYSTEM::RemoveAllMessages)),
    CmdRow("IsAnyMessageDisplayed", 0, 0,
           static_cast<SRESULT (GUIMESSAGESYSTEM::*)(const CALLBACKARGUMENT&)>(
               &GUIMESSAGESYSTEM::IsAnyMessageDisplayed)),
    CmdRow("GetMessageTitle", 0, 0,
           static_cast<SRESULT (GUIMESSAGESYSTEM::*)(const CALLBACKARGUMENT&)>(
               &GUIMESSAGESYSTEM::GetMessageTitle)),
    CmdRow("GetMessageMainText", 0, 0,
           static_cast<SRESULT (GUIMESSAGESYSTEM::*)(const CALLBACKARGUMENT&)>(
               &GUIMESSAGESYSTEM::GetMessageMainText)),
    CmdRow("GetButtonText", 1, 1, &GUIMESSAGESYSTEM::GetButtonText),
    CmdRow("DoButtonAction", 1, 1, &GUIMESSAGESYSTEM::DoButtonAction),
    KORVAN_CMD_END_ROW,
};
ATTINFO GUIMESSAGESYSTEM::_ATT_GUIMESSAGESYSTEM[] = {KORVAN_ATT_END_ROW};

namespace
{
const wchar_t PLACEHOLDER_TITLE[] = L"Placeholder Title";
const wchar_t PLACEHOLDER_MAIN_TEXT[] = L"Placeholder Main Text";
const wchar_t PLACEHOLDER_BUTTON_TEXT[] = L"Placeholder Button Text";

// The placeholder goes along to GetText as its second argument and is the answer itself when there
// is no string manager.
const wchar_t* NamedText(const CONSTANTSTRING<char>& name, const wchar_t* placeholder)
{
    return g_UNISTRINGSManager ? g_UNISTRINGSManager->GetText(name.S(), placeholder) : placeholder;
}

SRESULT WideResult(const wchar_t* text)
{
    SRESULT result;
    // The length counts characters and includes the terminator: "Placeholder Title" has 17, so 18
    // are passed. The text must not be null, as wcslen reads it.
    result.SetData(SRESULT::UNICODESTRING, result.m_pUnicodeString, text, std::wcslen(text) + 1);
    return result;
}
} // namespace

GUIMESSAGESYSTEM::GUIMESSAGESYSTEM()
{
    CMDMGR::InitRootNamespaceObject(this, "guimessage");
    // g_gui must already be set, otherwise the system runs without a layer. m_layer is also null
    // when the name is taken or the layer table is full, hence the tests in Show and ClearScreen.
    // The layer is not scriptable, so scripts cannot swap its group through the GUI's commands.
    if (g_gui)
        m_layer = g_gui->CreateGuiLayer("message", 235, false, g_gui->GetLayerPassBit());
}

// The function name is used for the log text alone. Callers must handle null.
GUIMESSAGEMASTER* GUIMESSAGESYSTEM::MasterNamed(const char* name, const char* function)
{
    GUIMESSAGEMASTER* master =
        g_GUIMESSAGEManager ? dynamic_cast<GUIMESSAGEMASTER*>(g_GUIMESSAGEManager->GetMaster(name)) : nullptr;
    if (!master)
        LOG::w("%s> GUIMESSAGEMASTER %s does not exist", function, name ? name : "");
    return master;
}

void GUIMESSAGESYSTEM::Show(GUIMESSAGEMASTER* master)
{
    // The state is set before the group is swapped, so a script that runs during the swap already
    // reads the new message's texts. The priority is a snapshot: changing the template later does
    // not alter the rank of the shown message.
    m_currentMaster = master;
    m_current = master->GetSafeId();
    m_currentPriority = master->GetPriority();
    if (m_layer)
        m_layer->DisplayGroup(master->GetBase().S());
}

void GUIMESSAGESYSTEM::ClearScreen()
{
    // m_currentPriority may keep its old value, because DisplayMessage reads it only while
    // m_current is valid and Show sets both. The waiting list is not touched.
    m_currentMaster = nullptr;
    m_current = SAFEID::NOTVALID;
    if (m_layer)
        m_layer->DisplayGroup(static_cast<const char*>(nullptr));
}

// Takes out every entry of that id, as a message requested twice while it waits has two. erase
// hands back the following entry, which keeps the walk valid.
void GUIMESSAGESYSTEM::RemoveWaiting(const SAFEID& id)
{
    for (auto entry = m_waiting.begin(); entry != m_waiting.end();)
        entry = entry->first == id ? m_waiting.erase(entry) : std::next(entry);
}

// Only a strictly higher priority replaces the shown message. With 5 on the screen, a request of 6
// takes over and the 5 goes to the waiting list, while another 5 has to wait.
void GUIMESSAGESYSTEM::DisplayMessage(const char* name)
{
    GUIMESSAGEMASTER* master = MasterNamed(name, "DisplayMessage");
    if (!master)
        return;
    if (!IsAnyMessageDisplayed())
    {
        Show(master);
        LOG::i("%s> Message displayed inmediatly: %s", "DisplayMessage", name);
    }
    else if (master->GetSafeId() == m_current)
        LOG::i("%s> Message already being displayed: %s", "DisplayMessage", name);
    else if (master->GetPriority() > m_currentPriority)
    {
        // Must come before Show, which overwrites the id and priority saved here.
        m_waiting.insert({m_current, m_currentPriority});
        Show(master);
        LOG::i("%s> Message replaced previous message: %s", "DisplayMessage", name);
    }
    else
    {
        m_waiting.insert({master->GetSafeId(), master->GetPriority()});
        LOG::i("%s> Message added to the list: %s", "DisplayMessage", name);
    }
}

void GUIMESSAGESYSTEM::CloseMessage()
{
    while (!m_waiting.empty())
    {
        auto chosen = m_waiting.begin();
        // Takes the highest priority. With >= the last of equal entries in map order wins: 3, 7, 7
        // picks the second 7. The map is sorted by id, so between different messages this is not
        // the order of arrival.
        for (auto entry = std::next(chosen); entry != m_waiting.end(); ++entry)
            if (entry->second >= chosen->second)
                chosen = entry;
        // A copy, because RemoveWaiting erases the entry that holds the key.
        const SAFEID id = chosen->first;
        GUIMESSAGEMASTER* master =
            g_resources ? dynamic_cast<GUIMESSAGEMASTER*>(g_resources->GetMaster(id)) : nullptr;
        // Done before the template is tested, so each pass shrinks the list and the loop ends even
        // if no waiting template exists any more.
        RemoveWaiting(id);
        if (!master)
        {
            // A template that went away cannot be shown: its entries go and the next one is chosen.
            LOG::w("%s> GUIMESSAGEMASTER does not exist", "DisplayNextMessage");
            continue;
        }
        LOG::i("Displaying next message %s ", master->GetName().S());
        Show(master);
        return;
    }
    ClearScreen();
}

void GUIMESSAGESYSTEM::RemoveMessage(const char* name)
{
    GUIMESSAGEMASTER* master = MasterNamed(name, "RemoveMessage");
    if (!master)
        return;
    // Removing the shown message goes through CloseMessage and so brings up the next one; removing
    // a waiting one leaves the screen alone.
    if (master->GetSafeId() == m_current)
    {
        LOG::i("%s> Message deleted from the screen", "RemoveMessage");
        CloseMessage();
    }
    else if (IsWaiting(master->GetSafeId()))
    {
        LOG::i("%s> Message deleted from the list", "RemoveMessage");
        RemoveWaiting(master->GetSafeId());
    }
    else
        LOG::i("%s> Message not found.", "RemoveMessage");
}

void GUIMESSAGESYSTEM::RemoveAllMessages()
{
    // Empties the screen directly, since CloseMessage would bring up a waiting message.
    ClearScreen();
    m_waiting.clear();
}

// True for a waiting message as well as for the one on the screen.
bool GUIMESSAGESYSTEM::IsMessageDisplayed(const char* name)
{
    const SAFEID id =
        g_GUIMESSAGEManager && name ? g_GUIMESSAGEManager->GetResourceMasterId(name) : SAFEID::NOTVALID;
    // Needed because m_current is NOTVALID while nothing is shown: an unknown name would otherwise
    // compare equal to it and count as displayed.
    if (!id.Valid())
        return false;
    return id == m_current || IsWaiting(id);
}

bool GUIMESSAGESYSTEM::IsWaiting(const SAFEID& id) const
{
    for (const auto& entry : m_waiting)
        if (entry.first == id)
            return true;
    return false;
}

const wchar_t* GUIMESSAGESYSTEM::GetMessageTitle()
{
    if (!m_currentMaster)
    {
        LOG::w("There is no message being displayed");
        return PLACEHOLDER_TITLE;
    }
    return NamedText(m_currentMaster->GetTitle(), PLACEHOLDER_TITLE);
}

const wchar_t* GUIMESSAGESYSTEM::GetMessageMainText()
{
    if (!m_currentMaster)
    {
        LOG::w("There is no message being displayed");
        return PLACEHOLDER_MAIN_TEXT;
    }
    return NamedText(m_currentMaster->GetMainText(), PLACEHOLDER_MAIN_TEXT);
}

// ---- commands

SRESULT GUIMESSAGESYSTEM::DisplayMessage(const CALLBACKARGUMENT& arguments)
{
    // The command answers true even for an unknown name; the failure shows in the log, or by
    // asking IsMessageDisplayed afterwards.
    DisplayMessage(TextArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT GUIMESSAGESYSTEM::CloseMessage(const CALLBACKARGUMENT&)
{
    CloseMessage();
    return BoolResult(true);
}

SRESULT GUIMESSAGESYSTEM::RemoveMessage(const CALLBACKARGUMENT& arguments)
{
    RemoveMessage(TextArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT GUIMESSAGESYSTEM::RemoveAllMessages(const CALLBACKARGUMENT&)
{
    RemoveAllMessages();
    return BoolResult(true);
}

SRESULT GUIMESSAGESYSTEM::IsMessageDisplayed(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(IsMessageDisplayed(TextArgument(arguments, 1)));
}

SRESULT GUIMESSAGESYSTEM::IsAnyMessageDisplayed(const CALLBACKARGUMENT&)
{
    return BoolResult(IsAnyMessageDisplayed());
}

SRESULT GUIMESSAGESYSTEM::GetMessageTitle(const CALLBACKARGUMENT&)
{
    return WideResult(GetMessageTitle());
}

SRESULT GUIMESSAGESYSTEM::GetMessageMainText(const CALLBACKARGUMENT&)
{
    return WideResult(GetMessageMainText());
}

// Goes from word to code to slot. With BACK stored in slot 0, "BACK" gives code 1 and then slot 0.
// An unknown word answers false, whereas a missing message or button answers with the placeholder
// text.
SRESULT GUIMESSAGESYSTEM::GetButtonText(const CALLBACKARGUMENT& arguments)
{
    const int code = CMDBASE::LocateEnumCode(TextArgument(arguments, 1), MSGBUTTONTYPESTRINGS);
    if (code < 0)
    {
        LOG::w("Invalid code %s in enum", TextArgument(arguments, 1));
        return BoolResult(false);
    }
    if (!m_currentMaster)
    {
        LOG::w("There is no message being displayed");
        return WideResult(PLACEHOLDER_BUTTON_TEXT);
    }
    const int slot = m_currentMaster->FindButton(code);
    if (slot < 0)
    {
        LOG::w("Button %s not set in this message", MSGBUTTONTYPESTRINGS[code]);
        return WideResult(PLACEHOLDER_BUTTON_TEXT);
    }
    return WideResult(
        NamedText(m_currentMaster->GetButtonText(static_cast<unsigned long>(slot)), PLACEHOLDER_BUTTON_TEXT));
}

SRESULT GUIMESSAGESYSTEM::DoButtonAction(const CALLBACKARGUMENT& arguments)
{
    const int code = CMDBASE::LocateEnumCode(TextArgument(arguments, 1), MSGBUTTONTYPESTRINGS);
    if (code < 0)
    {
        LOG::w("Invalid code %s in enum", TextArgument(arguments, 1));
        return BoolResult(false);
    }
    if (!m_currentMaster)
    {
        LOG::w("There is no message being displayed");
        return BoolResult(false);
    }
    const int slot = m_currentMaster->FindButton(code);
    if (slot < 0)
    {
        LOG::w("Button %s not set in this message", MSGBUTTONTYPESTRINGS[code]);
        return BoolResult(false);
    }
    // Runs a local copy, so the action may bring up another message while it executes. The message
    // stays on the screen unless the action itself closes it.
    SCRIPTBASE<> action(m_currentMaster->GetButtonAction(static_cast<unsigned long>(slot)));
    return BoolResult(g_cmdMgr && g_cmdMgr->RunScript(&action, m_current));
}
