// How the actor's command handlers read their arguments, for either script language.
#pragma once

#include "command/CallbackArgument.h"

// A number: typed, or through the legacy parser for the native language; 0 when absent or unreadable.
inline float FloatArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    float value = 0.0f;
    if (!arguments.GetArgument(value, i))
        value = 0.0f;
    return value;
}

// A name: a string value; any other value, or none, is the empty name.
inline const char* NameArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    const char* text = nullptr;
    return arguments.GetArgument(text, i) && text ? text : "";
}

// A slot number; -1 for a number that is not one or lies beyond the int range, so that the slot operations'
// own range check refuses it.
inline int SlotArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    const float number = FloatArgument(arguments, i);
    return number > -2147483520.0f && number < 2147483520.0f ? static_cast<int>(number) : -1;
}
