// A table test of command rows: every row of a range of registered types called through Lua the way a script
// calls it, with the arguments its table entry gives, in the context of the entry's object. A call fails when
// the interpreter refuses its argument count or finds no command to run, when it answers other than the
// entry says, when a row has no entry and when an entry names no row. The rows come from the registry's own
// tables, so a row added later without an entry fails the table.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "command/CmdBase.h"
#include "platform/LogRecorder.h"
#include "scripting/ScriptCalls.h"

namespace commandtable
{
// What a call must answer.
struct ANSWER
{
    std::string m_what;
    std::function<bool(const SRESULT&)> m_holds;
};

inline ANSWER True()
{
    return {"true", [](const SRESULT& v) { return v.GetType() == SRESULT::BOOL && v.m_bool; }};
}
inline ANSWER False()
{
    return {"false", [](const SRESULT& v) { return v.GetType() == SRESULT::BOOL && !v.m_bool; }};
}
// Numbers come back to Lua as Lua numbers, whether the command answered an INT or a FLOAT.
inline ANSWER Number(float expected)
{
    return {"the number " + std::to_string(expected), [expected](const SRESULT& v)
            { return v.GetType() == SRESULT::FLOAT && std::fabs(v.m_float - expected) < 1e-4f; }};
}
inline ANSWER Text(const char* expected)
{
    return {std::string("the text \"") + expected + "\"", [expected](const SRESULT& v)
            { return v.GetType() == SRESULT::STRING && std::string(v.m_pString) == expected; }};
}
inline ANSWER Wide(const wchar_t* expected)
{
    return {"a wide text", [expected](const SRESULT& v) {
                return v.GetType() == SRESULT::UNICODESTRING &&
                       std::wcscmp(v.m_pUnicodeString, expected) == 0;
            }};
}
inline ANSWER Vector2(float x, float y)
{
    return {"a V2", [x, y](const SRESULT& v)
            {
                return v.GetType() == SRESULT::V2 && std::fabs(v.m_pV2->x - x) < 1e-4f &&
                       std::fabs(v.m_pV2->y - y) < 1e-4f;
            }};
}
inline ANSWER Vector3(float x, float y, float z)
{
    return {"a V3", [x, y, z](const SRESULT& v)
            {
                return v.GetType() == SRESULT::V3 && std::fabs(v.m_pV3->x - x) < 1e-4f &&
                       std::fabs(v.m_pV3->y - y) < 1e-4f && std::fabs(v.m_pV3->z - z) < 1e-4f;
            }};
}
inline ANSWER OfType(SRESULTTYPE type, const char* what)
{
    return {what, [type](const SRESULT& v) { return v.GetType() == type; }};
}

// One row's call: the object it runs on (the scripting root's rows are called as Lua globals, in the
// object's context), its arguments as Lua source, and its answer.
struct CALL
{
    std::string m_object;
    std::string m_arguments;
    ANSWER m_answer;
};

// The calls by "<type name>.<command name>".
using CALLS = std::map<std::string, CALL>;

inline std::string Shown(const SRESULT& value)
{
    char text[512];
    value.ToString(text, sizeof text);
    return std::to_string(value.GetType()) + ":" + text;
}

// Whether the type is the scripting root's or derives from it: its rows are the scripts' global calls.
inline bool CalledAsGlobal(int type)
{
    for (int t = type, steps = 0; t >= 0 && steps < CMD_MAX_RUNNER_TYPES; t = CmdFatherOf(t), ++steps)
        if (t == CMDTYPE_KERNELCOMMANDSId)
            return true;
    return false;
}

// What the walk called: the rows and the classes that have rows.
struct COUNT
{
    int m_rows = 0;
    int m_classes = 0;
};

// Calls every command row of the types from `firstType` up to (not including) `endType`, each on the object
// `objectOf` gives for its entry's name (made on first use by the test's world), and prints the count.
inline COUNT CallEveryRow(const CALLS& calls, int firstType, int endType,
                          const std::function<CMDBASE*(const std::string&)>& objectOf)
{
    LOGRECORDER log(HOSTLOG_TRACE);
    std::set<std::string> used;
    COUNT count;
    for (int type = firstType; type < endType; ++type)
    {
        const CMDINFO* table = _CMD_INDEX[type];
        if (!table || !table->m_name)
            continue;
        ++count.m_classes;
        for (const CMDINFO* row = table; row->m_name; ++row)
        {
            const std::string key = std::string(CMDBASETYPESTRINGS[type]) + "." + row->m_name;
            SCOPED_TRACE(key);
            auto found = calls.find(key);
            if (found == calls.end())
            {
                ADD_FAILURE() << key << " has no arguments in the table: add its row";
                continue;
            }
            used.insert(key);
            const CALL& call = found->second;
            CMDBASE* object = objectOf(call.m_object);
            if (!object)
            {
                ADD_FAILURE() << "no object " << call.m_object;
                return count;
            }
            const std::string text =
                std::string(CalledAsGlobal(type) ? "" : "me.") + row->m_name + "(" + call.m_arguments + ")";
            log.Clear();
            const SRESULT answer = SCRIPTCALLS::Lua(text, object->GetSafeId());
            ++count.m_rows;
            EXPECT_FALSE(log.Saw("Incorrect argument count")) << text;
            EXPECT_FALSE(log.Saw("Trying to run command")) << text;
            if (!call.m_answer.m_holds(answer))
            {
                std::string lines;
                for (const std::string& line : log.Lines())
                    lines += "\n  log: " + line;
                ADD_FAILURE() << text << " answered " << Shown(answer) << ", not " << call.m_answer.m_what
                              << lines;
            }
        }
    }
    for (const auto& [key, call] : calls)
        EXPECT_TRUE(used.count(key)) << key << " names no registered row";
    std::printf("[ table    ] %d command rows of %d classes called through Lua\n", count.m_rows,
                count.m_classes);
    ::testing::Test::RecordProperty("rows_called", count.m_rows);
    EXPECT_EQ(count.m_rows, static_cast<int>(calls.size()));
    return count;
}
} // namespace commandtable
