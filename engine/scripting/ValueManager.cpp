// The script variable store: declaration, setting by evaluation, reading, deletion.
#include "scripting/ValueManager.h"

#include "command/CmdMgr.h"
#include "foundation/Log.h"

// Keeps script variables in a map from name to a value and an attribute handle. Adding a variable
// creates an entry that holds the shared SRESULT::EMPTY; SetAttribute swaps in the evaluated
// result and refuses a name that was not added first. A read takes two steps: LocateAttributePtr
// gives out the entry's handle, and GetPropValue finds the entry again through the name in that
// handle. The constructor publishes the root "var", whose getter returns g_valueManager.
VALUEMANAGER* g_valueManager = nullptr;

KORVAN_CMD_DEFINE(VALUEMANAGER, CMDBASE)

CMDINFO VALUEMANAGER::_CMD_VALUEMANAGER[] = {
    CmdRow("Add", 1, 1, &VALUEMANAGER::AddVariable),
    CmdRow("Delete", 1, 1, &VALUEMANAGER::DeleteVariable),
    CmdRow("Exist", 1, 1, &VALUEMANAGER::ExistVariable),
    KORVAN_CMD_END_ROW,
};

ATTINFO VALUEMANAGER::_ATT_VALUEMANAGER[] = {KORVAN_ATT_END_ROW};

namespace
{
SRESULT* EmptyValue()
{
    // The cast lets the shared constant sit in the same pointer field as owned values; FreeValue
    // tells the two apart by address.
    return const_cast<SRESULT*>(&SRESULT::EMPTY);
}

const char* TextArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    const char* text = "";
    arguments.GetValue(text, i);
    // Callers build a std::string key from this text, which must not be done from null, so null
    // becomes "".
    return text ? text : "";
}
} // namespace

namespace
{
CMDBASE* VariablesRoot()
{
    return g_valueManager;
}
} // namespace

VALUEMANAGER::VALUEMANAGER()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_var, VariablesRoot);
    CMDMGR::InitRootNamespaceObject(this, "var");
}

VALUEMANAGER::~VALUEMANAGER()
{
    // The root getter is withdrawn before the values are freed, so the root no longer leads here
    // while the map is being emptied.
    CMDMGR::SetEngineRootGetter(ENGINEROOT_var, nullptr);
    for (auto& entry : m_variables)
        FreeValue(entry.second.m_value);
    m_variables.clear();
}

void VALUEMANAGER::FreeValue(SRESULT*& value)
{
    if (value && value != &SRESULT::EMPTY)
        delete value;
    value = nullptr;
}

SRESULT VALUEMANAGER::AddVariable(const CALLBACKARGUMENT& arguments)
{
    const char* name = TextArgument(arguments, 1);
    // try_emplace leaves an existing entry as it is, so adding a name twice fails and keeps the
    // current value.
    auto inserted = m_variables.try_emplace(name, VARIABLE{EmptyValue(), KORVAN_ATT_END_ROW});
    if (!inserted.second)
    {
        LOG::e("could not add variable '%s', already exists!", name);
        return BoolResult(false);
    }
    // The handle borrows the map's own key, not the argument text. Nodes of a std::map do not
    // move, so the pointer holds until the entry is erased.
    inserted.first->second.m_handle.m_name = inserted.first->first.c_str();
    return BoolResult(true);
}

SRESULT VALUEMANAGER::DeleteVariable(const CALLBACKARGUMENT& arguments)
{
    const char* name = TextArgument(arguments, 1);
    auto found = m_variables.find(name);
    if (found == m_variables.end())
    {
        LOG::e("could not delete variable '%s', does not exist!", name);
        return BoolResult(false);
    }
    FreeValue(found->second.m_value);
    m_variables.erase(found);
    return BoolResult(true);
}

SRESULT VALUEMANAGER::ExistVariable(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(FindVariable(TextArgument(arguments, 1)));
}

bool VALUEMANAGER::FindVariable(const char* name)
{
    return name && m_variables.count(name) > 0;
}

SRESULT VALUEMANAGER::SetAttribute(const CALLBACKARGUMENT& arguments)
{
    const char* name = TextArgument(arguments, 1);
    auto found = m_variables.find(name);
    if (found == m_variables.end())
    {
        LOG::e("could not set variable '%s', does not exist!", name);
        return BoolResult(false);
    }
    SRESULT* value = new SRESULT;
    if (!value)
        return BoolResult(false);
    const char* expression = TextArgument(arguments, 2);
    value->CopyFrom(EvaluateExpression(expression, arguments.GetContext(), arguments.GetInterpreterType()));
    // The old value goes only after the new one is computed, so an expression that reads this same
    // variable still sees its old value.
    FreeValue(found->second.m_value);
    found->second.m_value = value;
    return BoolResult(true);
}

SRESULT VALUEMANAGER::SetAttributeEval(const CALLBACKARGUMENT& arguments)
{
    return SetAttribute(arguments);
}

CMDBASE* VALUEMANAGER::GetCmdParent()
{
    return g_scriptingRootObject;
}

CMDBASE* VALUEMANAGER::FindObjectInMyContext(const char*)
{
    return nullptr;
}

ATTINFO* VALUEMANAGER::LocateAttributePtr(const char* name, int)
{
    if (!name)
        return nullptr;
    auto found = m_variables.find(name);
    return found == m_variables.end() ? nullptr : &found->second.m_handle;
}

SRESULT VALUEMANAGER::GetPropValue(ATTINFO* handle, int)
{
    SRESULT result;
    if (!handle || !handle->m_name)
        return result;
    auto found = m_variables.find(handle->m_name);
    // The address test accepts only the handle stored in this entry; another row with the same
    // name gives the default result.
    if (found != m_variables.end() && &found->second.m_handle == handle && found->second.m_value)
        result.CopyFrom(*found->second.m_value);
    return result;
}
