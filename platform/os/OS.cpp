// Start-up of the host OS layer and the two memory arenas, reserved as anonymous host memory.
#include "os/OS.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>

#include "os/OSTimeBase.h"

namespace
{
constexpr size_t MEM1_DEFAULT_SIZE = 24u << 20;
constexpr size_t MEM2_DEFAULT_SIZE = 64u << 20;

// The range `m_lo` to `m_hi` is what the getters report. Setting the low end moves `m_lo`, while
// `m_hi` stays where Reserve put it.
struct Arena
{
    char* m_base;
    char* m_lo;
    char* m_hi;
};

// Constant-initialised: OSInit may run inside the first static initialiser that allocates.
bool s_initialised = false;
Arena s_mem1 = {};
Arena s_mem2 = {};

// A size in bytes or in MiB with an "M" suffix; the default when unset, malformed or smaller.
size_t ArenaSize(const char* variable, size_t defaultSize)
{
    const char* text = getenv(variable);
    // Requiring a leading digit keeps out the spaces and signs that strtoull would accept; "-1"
    // would otherwise wrap to a huge size.
    if (!text || *text < '0' || *text > '9')
        return defaultSize;
    char* end = nullptr;
    unsigned long long value = strtoull(text, &end, 10);
    if ((*end == 'M' || *end == 'm') && end[1] == '\0')
    {
        // Checked before the shift so no high bits are lost. "32M" becomes 32 << 20, or 33554432
        // bytes.
        if (value > (~0ull >> 20))
            return defaultSize;
        value <<= 20;
    }
    else if (*end != '\0')
        return defaultSize;
    return value > defaultSize ? static_cast<size_t>(value) : defaultSize;
}

bool Reserve(Arena* arena, size_t size)
{
    // MAP_NORESERVE sets no swap space aside, and anonymous pages read as zero when first touched.
    void* base =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
        return false;
    arena->m_base = static_cast<char*>(base);
    arena->m_lo = arena->m_base;
    arena->m_hi = arena->m_base + size;
    return true;
}

void ReserveArena(Arena* arena, const char* variable, size_t defaultSize)
{
    // If a larger requested size cannot be mapped, the default is tried before start-up is given
    // up.
    if (Reserve(arena, ArenaSize(variable, defaultSize)) || Reserve(arena, defaultSize))
        return;
    fprintf(stderr, "OSInit> cannot reserve the memory arenas\n");
    abort();
}
} // namespace

void OSInit()
{
    if (s_initialised)
        return;
    // Set before the work, so a nested call returns at once instead of reserving the arenas again.
    s_initialised = true;
    ReserveArena(&s_mem1, "KORVAN_MEM1_SIZE", MEM1_DEFAULT_SIZE);
    ReserveArena(&s_mem2, "KORVAN_MEM2_SIZE", MEM2_DEFAULT_SIZE);
    OSInitTimeBase();
}

void* OSGetArenaLo()
{
    return OSGetMEM1ArenaLo();
}

void* OSGetArenaHi()
{
    return OSGetMEM1ArenaHi();
}

void OSSetArenaLo(void* lo)
{
    OSSetMEM1ArenaLo(lo);
}

void* OSGetMEM1ArenaLo()
{
    // Each accessor initialises on demand, so an allocation made before explicit start-up still
    // finds an arena.
    OSInit();
    return s_mem1.m_lo;
}

void* OSGetMEM1ArenaHi()
{
    OSInit();
    return s_mem1.m_hi;
}

void OSSetMEM1ArenaLo(void* lo)
{
    // Must come before the store: a first OSInit running later would reset the low end to the
    // arena's base.
    OSInit();
    s_mem1.m_lo = static_cast<char*>(lo);
}

void* OSGetMEM2ArenaLo()
{
    OSInit();
    return s_mem2.m_lo;
}

void* OSGetMEM2ArenaHi()
{
    OSInit();
    return s_mem2.m_hi;
}

void OSSetMEM2ArenaLo(void* lo)
{
    OSInit();
    s_mem2.m_lo = static_cast<char*>(lo);
}
