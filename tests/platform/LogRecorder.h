// Records the lines the engine logs at a level and above while it lives (one recorder at a time). Threads of
// the engine (the resource loaders) log too: the lines are kept under a lock.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "host/HostLog.h"

class LOGRECORDER
{
public:
    explicit LOGRECORDER(HostLogLevel lowest)
    {
        s_lowest = lowest;
        Clear();
        HostLogSetSink(Record);
    }
    ~LOGRECORDER() { HostLogSetSink(nullptr); }
    LOGRECORDER(const LOGRECORDER&) = delete;
    LOGRECORDER& operator=(const LOGRECORDER&) = delete;

    // How many recorded lines hold `part`.
    int CountHolding(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(s_lock);
        int count = 0;
        for (const std::string& line : s_lines)
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    bool Saw(const std::string& part) const { return CountHolding(part) > 0; }
    // Whether a recorded line is `line` exactly.
    bool SawLine(const std::string& line) const
    {
        std::lock_guard<std::mutex> lock(s_lock);
        for (const std::string& recorded : s_lines)
            if (recorded == line)
                return true;
        return false;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(s_lock);
        return s_lines.size();
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(s_lock);
        return s_lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_lines.clear();
    }

private:
    static void Record(HostLogLevel level, const char* message)
    {
        if (level < s_lowest)
            return;
        std::lock_guard<std::mutex> lock(s_lock);
        s_lines.emplace_back(message ? message : "");
    }

    static inline HostLogLevel s_lowest = HOSTLOG_TRACE;
    static inline std::mutex s_lock;
    static inline std::vector<std::string> s_lines;
};
