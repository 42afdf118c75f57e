// One attribute value of every kind with its getter and setter, for the scriptable test types: BASE is the
// type's father, SLOT and SLOTS the element and the length of its array. The type lists in its own table the
// attributes it takes and sets its own starting values.
#pragma once

#include "command/CmdBase.h"

template <class BASE, class SLOT = int, unsigned long SLOTS = 4> class EVERYVALUE : public BASE
{
public:
    using BASE::BASE;

    int GetInt() const { return m_int; }
    void SetInt(int v) { m_int = v; }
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
    SLOT GetSlot(unsigned long i) const { return m_slots[i]; }
    void SetSlot(unsigned long i, SLOT v) { m_slots[i] = v; }

    int m_int = 0;
    bool m_flag = false;
    float m_real = 0.0f;
    CONSTANTSTRING<wchar_t> m_wide;
    FIXEDSTRING<512, wchar_t> m_fixedWide;
    CONSTANTSTRING<char> m_text;
    FIXEDSTRING<512, char> m_fixedText;
    VECTOR2 m_v2{0, 0};
    VECTOR3 m_v3{0, 0, 0};
    VECTOR4 m_v4{0, 0, 0, 0};
    QUATERNION m_ang;
    RGBCOLOR m_colour{0, 0, 0};
    TEXTUREDESC m_texture;
    SCRIPTBASE<0> m_script;
    SLOT m_slots[SLOTS] = {};
};
