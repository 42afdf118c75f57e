// The disc library's automatic fatal-error messaging switch.
#include <atomic>

#include "dvd/DVD.h"

namespace
{
std::atomic<bool> s_autoFatalMessaging{false};
}

void DVDSetAutoFatalMessaging(bool enable)
{
    s_autoFatalMessaging = enable;
}

bool DVDGetAutoFatalMessaging()
{
    return s_autoFatalMessaging;
}
