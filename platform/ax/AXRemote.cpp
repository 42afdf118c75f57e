// Remote-speaker output: a count of silent samples that OS time produces and the speaker tick consumes.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "ax/AX.h"
#include "os/OS.h"

namespace
{
struct REMOTEOUTPUT
{
    std::mutex m_lock;
    bool m_started = false;
    OSTime m_start = 0;
    uint64_t m_consumed = 0;
};

REMOTEOUTPUT& Output()
{
    static REMOTEOUTPUT output;
    return output;
}

// Under the lock.
uint32_t ReadyLocked(REMOTEOUTPUT& output)
{
    OSTime now = OSGetTime();
    if (!output.m_started)
    {
        output.m_started = true;
        output.m_start = now;
    }
    uint64_t made = static_cast<uint64_t>(now - output.m_start) * AX_RMT_SAMPLE_RATE / OS_TIMER_CLOCK;
    // What the buffer could not hold is lost, as a ring that overflows.
    if (made > output.m_consumed + AX_RMT_BUFFER_SAMPLES)
        output.m_consumed = made - AX_RMT_BUFFER_SAMPLES;
    return static_cast<uint32_t>(made - output.m_consumed);
}
} // namespace

uint32_t AXRmtGetSamplesLeft()
{
    REMOTEOUTPUT& output = Output();
    std::lock_guard<std::mutex> guard(output.m_lock);
    return ReadyLocked(output);
}

uint32_t AXRmtGetSamples(int32_t chan, int16_t* samples, uint32_t count)
{
    if (chan < 0 || chan > 3 || !samples)
        return 0;
    REMOTEOUTPUT& output = Output();
    std::lock_guard<std::mutex> guard(output.m_lock);
    uint32_t taken = std::min(count, ReadyLocked(output));
    memset(samples, 0, taken * sizeof(int16_t));
    return taken;
}

uint32_t AXRmtAdvancePtr(uint32_t count)
{
    REMOTEOUTPUT& output = Output();
    std::lock_guard<std::mutex> guard(output.m_lock);
    uint32_t advanced = std::min(count, ReadyLocked(output));
    output.m_consumed += advanced;
    return advanced;
}
