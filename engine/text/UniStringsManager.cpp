// The named-string manager and its masters.
#include "text/UniStringsManager.h"

// Holds named wide texts as masters of a resource manager, exposing each text to scripts and files
// as the attribute Text. UNISTRINGSMANAGER finds a master by name and checks its class before
// touching it; SetText may add one, GetText only reads. The code UNIS and the command type id tell
// the base manager which resource it handles.
KORVAN_CMD_DEFINE_ABSTRACT(UNISTRINGSMASTER, RESOURCEMASTER)

CMDINFO UNISTRINGSMASTER::_CMD_UNISTRINGSMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO UNISTRINGSMASTER::_ATT_UNISTRINGSMASTER[] = {
    AttRow<ATTTYPE_UNICODESTRING>("Text", &UNISTRINGSMASTER::GetText, &UNISTRINGSMASTER::SetText),
    KORVAN_ATT_END_ROW};

bool UNISTRINGSMASTER::DoCloneAttributes(CMDBASE* source)
{
    UNISTRINGSMASTER* other = dynamic_cast<UNISTRINGSMASTER*>(source);
    if (!other)
        return false;
    // Reached only when the source is the same kind of master; otherwise the present text stays.
    SetText(other->GetText());
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(UNISTRINGS)

UNISTRINGSMANAGER::UNISTRINGSMANAGER()
{
    SetTemplateName("UNISTRINGS");
}

RESOURCEMASTER* UNISTRINGSMANAGER::NewMaster(const char* name)
{
    return new UNISTRINGSMASTER(this, name);
}

const char* UNISTRINGSMANAGER::GetResourceTypeCode()
{
    return "UNIS";
}

int UNISTRINGSMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_UNISTRINGSMASTERId;
}

const wchar_t* UNISTRINGSMANAGER::GetText(const char* name, const wchar_t* defaultText)
{
    if (!name || !*name)
        return defaultText;
    // The manager never creates a named string here: an unknown name gives the default.
    auto* master = dynamic_cast<UNISTRINGSMASTER*>(FindMaster(name));
    return master ? master->GetText().S() : defaultText;
}

void UNISTRINGSMANAGER::SetText(const char* name, const wchar_t* text)
{
    if (!name || !*name)
        return;
    // Looked up first, so setting a known name changes its master in place; a null text is stored
    // as an empty one.
    auto* master = dynamic_cast<UNISTRINGSMASTER*>(FindMaster(name));
    if (!master)
        master = dynamic_cast<UNISTRINGSMASTER*>(AddMaster(name));
    if (master)
        master->SetText(CONSTANTSTRING<wchar_t>(text ? text : L""));
}
