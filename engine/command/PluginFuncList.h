// Hook lists: doubly linked lists of callbacks run from head to tail at the engine's extension points.
// Plug-ins and the game append at the tail; the engine puts its own callback at the head so that it runs
// first. The command manager's own list is here; the other extension points declare theirs in their folders.
#pragma once

typedef void (*PLUGINFUNC)();

struct PLUGINFUNCNODE
{
    PLUGINFUNCNODE* m_prev;
    PLUGINFUNCNODE* m_next;
    PLUGINFUNC m_func;
};

class PLUGINFUNCLIST
{
public:
    PLUGINFUNCLIST() = default;
    ~PLUGINFUNCLIST();
    PLUGINFUNCLIST(const PLUGINFUNCLIST&) = delete;
    PLUGINFUNCLIST& operator=(const PLUGINFUNCLIST&) = delete;

    void PushFront(PLUGINFUNC func);
    void PushBack(PLUGINFUNC func);
    // Calls every callback from the first node to the last.
    void Run() const;

    PLUGINFUNCNODE* m_first = nullptr;
    PLUGINFUNCNODE* m_last = nullptr;
};

// Registration of command types and interpreters, run by CMDMGR::Init.
extern PLUGINFUNCLIST g_FUNCLIST_CmdLoadRunners;
