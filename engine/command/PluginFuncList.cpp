// Hook lists and the command manager's list of type registrations.
#include "command/PluginFuncList.h"

// Builds, walks and frees lists of plain function callbacks: a push links a heap node in at either
// end, and the destructor deletes the nodes.
PLUGINFUNCLIST g_FUNCLIST_CmdLoadRunners;

PLUGINFUNCLIST::~PLUGINFUNCLIST()
{
    PLUGINFUNCNODE* node = m_first;
    while (node)
    {
        PLUGINFUNCNODE* next = node->m_next;
        delete node;
        node = next;
    }
    m_first = nullptr;
    m_last = nullptr;
}

void PLUGINFUNCLIST::PushFront(PLUGINFUNC func)
{
    PLUGINFUNCNODE* node = new PLUGINFUNCNODE{nullptr, m_first, func};
    if (m_first)
        m_first->m_prev = node;
    else
        m_last = node;
    m_first = node;
}

void PLUGINFUNCLIST::PushBack(PLUGINFUNC func)
{
    PLUGINFUNCNODE* node = new PLUGINFUNCNODE{m_last, nullptr, func};
    if (m_last)
        m_last->m_next = node;
    else
        m_first = node;
    m_last = node;
}

void PLUGINFUNCLIST::Run() const
{
    // The next link is read after the callback returns, so a callback that is pushed at the back
    // during the run is called too.
    for (PLUGINFUNCNODE* node = m_first; node; node = node->m_next)
        node->m_func();
}
