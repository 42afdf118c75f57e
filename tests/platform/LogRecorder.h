// Records the lines the engine logs at a level and above while it lives (one recorder at a time).
#pragma once

#include <string>
#include <vector>

#include "host/HostLog.h"

class LOGRECORDER
{
public:
    explicit LOGRECORDER(HostLogLevel lowest)
    {
        s_lowest = lowest;
        s_lines.clear();
        HostLogSetSink(Record);
    }
    ~LOGRECORDER() { HostLogSetSink(nullptr); }
    LOGRECORDER(const LOGRECORDER&) = delete;
    LOGRECORDER& operator=(const LOGRECORDER&) = delete;

    // How many recorded lines hold `part`.
    int CountHolding(const std::string& part) const
    {
        int count = 0;
        for (const std::string& line : s_lines)
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    bool Saw(const std::string& part) const { return CountHolding(part) > 0; }
    // Whether a recorded line is `line` exactly.
    bool SawLine(const std::string& line) const
    {
        for (const std::string& recorded : s_lines)
            if (recorded == line)
                return true;
        return false;
    }
    size_t Count() const { return s_lines.size(); }
    const std::vector<std::string>& Lines() const { return s_lines; }
    void Clear() { s_lines.clear(); }

private:
    static void Record(HostLogLevel level, const char* message)
    {
        if (level >= s_lowest)
            s_lines.emplace_back(message ? message : "");
    }

    static inline HostLogLevel s_lowest = HOSTLOG_TRACE;
    static inline std::vector<std::string> s_lines;
};
