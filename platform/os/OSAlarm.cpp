// OS alarms on one host thread that polls the OS clock and runs due handlers under the interrupt lock.
#include "os/OSAlarm.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// The alarm thread sleeps this long, in host time, between looks at the OS clock. The clock may be
// the virtual one, which moves only with the retraces, so a host wait cannot be computed from a
// fire time.
constexpr auto POLL = std::chrono::milliseconds(1);

class ALARMTHREAD
{
public:
    ~ALARMTHREAD()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // `fire` is an absolute OS time. Arming a listed alarm again only overwrites its fields, as
    // the search keeps it in the list once. A null handler leaves it disarmed, and the loop passes
    // over it.
    void Arm(OSAlarm* alarm, OSTime fire, OSTime period, OSAlarmHandler handler)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        alarm->m_handler = handler;
        alarm->m_fire = fire;
        alarm->m_period = period;
        alarm->m_armed = handler != nullptr;
        if (alarm->m_armed && std::find(m_alarms.begin(), m_alarms.end(), alarm) == m_alarms.end())
            m_alarms.push_back(alarm);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Loop(); });
        m_wake.notify_all();
    }

    void Cancel(OSAlarm* alarm)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        alarm->m_armed = false;
        m_alarms.erase(std::remove(m_alarms.begin(), m_alarms.end(), alarm), m_alarms.end());
        // A handler running now finishes before the cancel returns (unless the handler cancels itself).
        if (std::this_thread::get_id() != m_thread.get_id())
            m_idle.wait(lock, [&] { return m_running != alarm; });
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop)
        {
            OSAlarm* due = nullptr;
            OSTime now = OSGetTime();
            for (OSAlarm* alarm : m_alarms)
                if (alarm->m_armed && alarm->m_fire <= now && (!due || alarm->m_fire < due->m_fire))
                    due = alarm;
            if (!due)
            {
                m_wake.wait_for(lock, POLL);
                continue;
            }
            OSAlarmHandler handler = due->m_handler;
            // The next time counts from the scheduled time, not from now, so late runs cause no
            // drift. With fire 100, period 10 and now 125, the handler runs for 100, 110 and 120
            // in a row, and the next is 130.
            if (due->m_period > 0)
                due->m_fire += due->m_period;
            else
            {
                // A one-shot alarm leaves the list before its handler runs, so the handler can arm
                // it again.
                due->m_armed = false;
                m_alarms.erase(std::remove(m_alarms.begin(), m_alarms.end(), due), m_alarms.end());
            }
            // Marked before the mutex is released, so a cancel from another thread sees the run
            // and waits. The handler runs without the mutex, which is not recursive, and may
            // therefore set or cancel alarms itself.
            m_running = due;
            lock.unlock();
            bool enabled = OSDisableInterrupts();
            handler(due, nullptr);
            OSRestoreInterrupts(enabled);
            lock.lock();
            m_running = nullptr;
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<OSAlarm*> m_alarms;
    OSAlarm* m_running = nullptr;
    bool m_stop = false;
    std::thread m_thread;
};

ALARMTHREAD& AlarmThread()
{
    static ALARMTHREAD thread;
    return thread;
}
} // namespace

void OSCreateAlarm(OSAlarm* alarm)
{
    if (alarm)
        *alarm = OSAlarm();
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler)
{
    if (alarm && period > 0)
        AlarmThread().Arm(alarm, start, period, handler);
}

void OSSetAlarm(OSAlarm* alarm, OSTime delay, OSAlarmHandler handler)
{
    // The delay becomes an absolute time, and period 0 marks the alarm as one-shot.
    if (alarm)
        AlarmThread().Arm(alarm, OSGetTime() + delay, 0, handler);
}

void OSCancelAlarm(OSAlarm* alarm)
{
    if (alarm)
        AlarmThread().Cancel(alarm);
}
