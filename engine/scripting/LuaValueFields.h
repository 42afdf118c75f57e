// The lettered fields of script values as Lua reads and writes them on value userdata.
#pragma once

#include <lua5.1/lua.hpp>

#include "command/ScriptResult.h"

// The field name at `index` when it is one character, or 0.
char ValueFieldLetter(lua_State* L, int index);
// The field name at `index` as text, "" when it is no string.
const char* ValueFieldText(lua_State* L, int index);
// Reads field `field` of `value` onto the stack; false when the value has no such field.
bool PushValueField(lua_State* L, const SRESULT& value, char field);
// Whether values of the type have lettered fields.
bool HasValueFields(SRESULTTYPE type);
// Changes field `field` of `value`; a letter the type does not have changes nothing.
void ChangeValueField(SRESULT& value, char field, double number, const char* text);
