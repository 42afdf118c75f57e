// Reading the actor commands' arguments by position (1 is the first after the command name): numbers, bools
// and vectors typed or through the legacy parser for the native language, names as string values only.
#pragma once

#include "command/CallbackArgument.h"

// 0 when absent or unreadable.
inline int IntArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    int value = 0;
    if (!arguments.GetArgument(value, i))
        value = 0;
    return value;
}

inline float FloatArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    float value = 0.0f;
    if (!arguments.GetArgument(value, i))
        value = 0.0f;
    return value;
}

inline bool BoolArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    bool value = false;
    if (!arguments.GetArgument(value, i))
        value = false;
    return value;
}

// "" for any value that is not a string.
inline const char* TextArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    const char* text = nullptr;
    arguments.GetArgument(text, i);
    return text ? text : "";
}

// A slot number; -1 for a number that is not one or lies beyond the int range, so that the slot operations'
// own range check refuses it.
inline int SlotArgument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    const float number = FloatArgument(arguments, i);
    return number > -2147483520.0f && number < 2147483520.0f ? static_cast<int>(number) : -1;
}
