// CONTENTMANAGER: the content manager the kernel makes first and steps last in each frame. Reached through
// g_contentManager. It has no content source yet, so a step has nothing to do.
#pragma once

#include "command/CmdBase.h"

class CONTENTMANAGER
{
public:
    CONTENTMANAGER() = default;
    virtual ~CONTENTMANAGER() = default;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    virtual void Step();
};

CONTENTMANAGER* CONTENTMANAGERCreate();
extern CONTENTMANAGER* (*CONTENTMANAGERCreator)();
extern CONTENTMANAGER* g_contentManager;
