// Detached host threads.
#include "host/HostThread.h"

#include <system_error>
#include <thread>

bool HostStartDetachedThread(void (*entry)(void*), void* argument)
{
    if (!entry)
        return false;
    try
    {
        // Detached before the temporary is destroyed: destroying a std::thread that is still
        // joinable calls std::terminate.
        std::thread(entry, argument).detach();
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}
