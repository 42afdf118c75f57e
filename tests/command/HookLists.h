// Empties a hook list that a test's command managers filled, so that the next test starts without them.
#pragma once

#include "command/PluginFuncList.h"

inline void ClearHookList(PLUGINFUNCLIST& list)
{
    while (PLUGINFUNCNODE* node = list.m_first)
    {
        list.m_first = node->m_next;
        delete node;
    }
    list.m_last = nullptr;
}
