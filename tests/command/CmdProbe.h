// A scriptable test class with one command and one attribute of every value type (plus an enumeration, an
// array and a derived class hiding a command), registered after the engine's types; and a log recorder.
#pragma once

#include <string>
#include <vector>

#include "command/CmdBase.h"
#include "foundation/PlatformUtil.h"
#include "host/HostLog.h"

extern const CMDENUMWORD PROBEALIGNSTRINGS[];

class PROBE : public CMDBASE
{
    KORVAN_CMD_DECLARE(PROBE, CMDBASE)

public:
    CMDBASE* GetCmdParent() override { return m_parent; }
    CMDBASE* FindObjectInMyContext(const char* name) override;

    SRESULT Ping(const CALLBACKARGUMENT&)
    {
        ++m_pings;
        SRESULT result;
        result.SetValue(true);
        return result;
    }

    int GetInt() const { return m_int; }
    void SetInt(int v) { m_int = v; }
    int GetAlign() const { return m_align; }
    void SetAlign(int v) { m_align = v; }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool v) { m_flag = v; }
    float GetReal() const { return m_real; }
    void SetReal(float v) { m_real = v; }
    const CONSTANTSTRING<wchar_t>& GetWide() const { return m_wide; }
    void SetWide(const CONSTANTSTRING<wchar_t>& v) { m_wide = v.S(); }
    const wchar_t* GetFixedWide() const { return m_fixedWide.S(); }
    void SetFixedWide(const FIXEDSTRING<512, wchar_t>& v) { m_fixedWide = v.S(); }
    const CONSTANTSTRING<char>& GetText() const { return m_text; }
    void SetText(const CONSTANTSTRING<char>& v) { m_text = v.S(); }
    const char* GetFixedText() const { return m_fixedText.S(); }
    void SetFixedText(const FIXEDSTRING<512, char>& v) { m_fixedText = v.S(); }
    const VECTOR2& GetV2() const { return m_v2; }
    void SetV2(const VECTOR2& v) { m_v2 = v; }
    const VECTOR3& GetV3() const { return m_v3; }
    void SetV3(const VECTOR3& v) { m_v3 = v; }
    const VECTOR4& GetV4() const { return m_v4; }
    void SetV4(const VECTOR4& v) { m_v4 = v; }
    const QUATERNION& GetAng() const { return m_ang; }
    void SetAng(const QUATERNION& v) { m_ang = v; }
    RGBCOLOR GetColour() const { return m_colour; }
    void SetColour(RGBCOLOR v) { m_colour = v; }
    const TEXTUREDESC& GetTexture() const { return m_texture; }
    void SetTexture(const TEXTUREDESC& v) { m_texture = v; }
    const SCRIPTBASE<0>& GetScript() const { return m_script; }
    void SetScript(const SCRIPTBASE<0>& v) { m_script = v; }
    int GetSlot(unsigned long i) const { return m_slots[i]; }
    void SetSlot(unsigned long i, int v) { m_slots[i] = v; }

    CMDBASE* m_parent = nullptr;
    std::vector<CMDBASE*> m_children;
    int m_pings = 0;
    int m_int = 0;
    int m_align = 0;
    bool m_flag = false;
    float m_real = 0.0f;
    CONSTANTSTRING<wchar_t> m_wide;
    FIXEDSTRING<512, wchar_t> m_fixedWide;
    CONSTANTSTRING<char> m_text;
    FIXEDSTRING<512, char> m_fixedText;
    VECTOR2 m_v2{9, 9};
    VECTOR3 m_v3{9, 9, 9};
    VECTOR4 m_v4{9, 9, 9, 9};
    QUATERNION m_ang;
    RGBCOLOR m_colour{1, 2, 3};
    TEXTUREDESC m_texture;
    SCRIPTBASE<0> m_script;
    int m_slots[4] = {0, 0, 0, 0};
};
KORVAN_CMD_EXTERN(PROBE)

// Hides its father's "Set" with a row that wants five to six arguments.
class PROBECHILD : public PROBE
{
    KORVAN_CMD_DECLARE(PROBECHILD, PROBE)
};
KORVAN_CMD_EXTERN(PROBECHILD)

// Registers the engine's types and then PROBE and PROBECHILD.
void RegisterProbeTypes();

// Records every error line while it lives.
class LOGRECORDER
{
public:
    LOGRECORDER();
    ~LOGRECORDER();
    bool Saw(const std::string& line) const;
    size_t Count() const { return s_lines.size(); }

    static std::vector<std::string> s_lines;
};

// Builds a native argument block from texts (element 0 is the command word).
class ARGS
{
public:
    ARGS(std::initializer_list<const char*> texts, unsigned int interpreterType = CALLBACKARGUMENT::NATIVE,
         SAFEID context = SAFEID());
    const CALLBACKARGUMENT& Get() const { return *m_block; }
    ~ARGS();

private:
    std::vector<SRESULT> m_values;
    CALLBACKARGUMENT* m_block;
};
