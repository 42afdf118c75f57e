// The argument block of one command call: the argument values (texts on a native call, typed values on a Lua
// call), their count, the calling language and the context object, with readers that work for both languages.
#pragma once

#include "command/ScriptResult.h"
#include "foundation/SafeId.h"

class VECTOR2;
class VECTOR3;
class QUATERNION;

class CALLBACKARGUMENT
{
public:
    // Reads a native call's argument by evaluating its text in the native language.
    class PARSERLEGACY
    {
    public:
        static constexpr int STRING_SIZE = 512;

        explicit PARSERLEGACY(const CALLBACKARGUMENT* owner) : m_pOwner(owner) {}

        const char* GetArgv(unsigned int i) const;
        bool GetInt(int& out, unsigned int i, const SAFEID& context) const;
        bool GetFloat(float& out, unsigned int i, const SAFEID& context) const;
        bool GetBool(bool& out, unsigned int i, const SAFEID& context) const;
        bool GetV3(VECTOR3& out, unsigned int i, const SAFEID& context) const;
        bool GetV2(VECTOR2& out, unsigned int i, const SAFEID& context) const;
        bool GetAng(QUATERNION& out, unsigned int i, const SAFEID& context) const;

        // Text of the last non-text argument written by GetArgv.
        static char m_string[STRING_SIZE];

    private:
        const CALLBACKARGUMENT* m_pOwner;
    };

    static constexpr unsigned int NATIVE = 0;
    static constexpr unsigned int LUA = 1;

    CALLBACKARGUMENT(SRESULT* values, unsigned int count, unsigned int interpreterType, const SAFEID& context)
        : m_pReader(&m_reader), m_reader(this), m_pValues(values), m_count(count),
          m_interpreterType(interpreterType), m_context(context)
    {
    }
    CALLBACKARGUMENT(const CALLBACKARGUMENT&) = delete;
    CALLBACKARGUMENT& operator=(const CALLBACKARGUMENT&) = delete;

    // Value i, or SRESULT::EMPTY past the last one.
    const SRESULT& GetValueAt(unsigned int i) const { return i < m_count ? m_pValues[i] : SRESULT::EMPTY; }

    void GetValue(const char*& out, unsigned int i) const;
    void GetValue(const wchar_t*& out, unsigned int i) const;

    // The CALLBACK_GET_ARGUMENT rule: a native call evaluates the argument's text in the context, a typed
    // call converts the value with the type's zero default. True when `out` holds a value read from the
    // argument.
    bool GetArgument(int& out, unsigned int i) const;
    bool GetArgument(float& out, unsigned int i) const;
    bool GetArgument(bool& out, unsigned int i) const;
    bool GetArgument(VECTOR3& out, unsigned int i) const;
    bool GetArgument(VECTOR2& out, unsigned int i) const;
    bool GetArgument(QUATERNION& out, unsigned int i) const;
    bool GetArgument(const char*& out, unsigned int i) const;
    bool GetArgument(const wchar_t*& out, unsigned int i) const;

    unsigned int GetCount() const { return m_count; }
    unsigned int GetInterpreterType() const { return m_interpreterType; }
    const SAFEID& GetContext() const { return m_context; }
    const SRESULT* GetValues() const { return m_pValues; }
    const PARSERLEGACY* GetReader() const { return m_pReader; }

private:
    const PARSERLEGACY* m_pReader;
    PARSERLEGACY m_reader;
    SRESULT* m_pValues;
    unsigned int m_count;
    unsigned int m_interpreterType;
    SAFEID m_context;
};

#define CALLBACK_GET_ARGUMENT(argument, out, i) (argument).GetArgument((out), (i))
