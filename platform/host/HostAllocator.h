// The host's own allocator, for working memory of the host layer that the console keeps outside the memory
// arenas the engine's heaps divide (the GPU's command stream and the vertex data written into it): content
// the engine's heaps refused never has its drawing refused for the host's bookkeeping, and the engine's
// heaps hold what the console's would.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <deque>
#include <vector>

template <class T> struct HOSTALLOCATOR
{
    typedef T value_type;

    HOSTALLOCATOR() = default;
    template <class U> HOSTALLOCATOR(const HOSTALLOCATOR<U>&) {}

    T* allocate(std::size_t count)
    {
        void* block =
            count <= static_cast<std::size_t>(-1) / sizeof(T) ? std::malloc(count * sizeof(T)) : nullptr;
        if (!block)
            std::abort();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) { std::free(block); }

    template <class U> bool operator==(const HOSTALLOCATOR<U>&) const { return true; }
    template <class U> bool operator!=(const HOSTALLOCATOR<U>&) const { return false; }
};

template <class T> using HOSTVECTOR = std::vector<T, HOSTALLOCATOR<T>>;
template <class T> using HOSTDEQUE = std::deque<T, HOSTALLOCATOR<T>>;
