// The content manager singleton; its objects live in the heap "CONTENTMANAGER" under "CMDBASE".
#include "resources/ContentManager.h"

CONTENTMANAGER* g_contentManager = nullptr;

namespace
{
HEAP* s_pHeap = nullptr;

HEAP* ContentManagerHeap()
{
    if (!s_pHeap)
        s_pHeap = HEAPFACTORY::CreateHeap("CONTENTMANAGER", CMDBASE::GetClassHeap()->GetName());
    return s_pHeap;
}
} // namespace

CONTENTMANAGER* CONTENTMANAGERCreate()
{
    return new CONTENTMANAGER();
}

CONTENTMANAGER* (*CONTENTMANAGERCreator)() = CONTENTMANAGERCreate;

void* CONTENTMANAGER::operator new(std::size_t size) noexcept
{
    return ::operator new(size, ContentManagerHeap(), __FILE__, __LINE__);
}

void CONTENTMANAGER::operator delete(void* block) noexcept
{
    ::operator delete(block);
}

void CONTENTMANAGER::Step() {}
