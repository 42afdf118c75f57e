// SAFEID: the 8-byte typed handle by which engine objects refer to one another through a registry.
#pragma once

#include <cstdint>

// Object kinds stamped into handles.
enum SAFEIDTYPE : int16_t
{
    SAFEIDTYPE_NONE = 0,
    SAFEIDTYPE_ACTOR = 1,
    SAFEIDTYPE_GUICONTROL = 2,
    SAFEIDTYPE_RESOURCE = 3,
    SAFEIDTYPE_RESOURCEMASTER = 4,
    SAFEIDTYPE_VERTEXBUFFER = 5,
    SAFEIDTYPE_FACEBUFFER = 6,
    SAFEIDTYPE_RENDERPASS = 7,
    SAFEIDTYPE_NETACTOR = 8,
    SAFEIDTYPE_SCRIPTINGROOT = 17,
    SAFEIDTYPE_NAMESPACEROOT = 18,
    SAFEIDTYPE_CUSTOM = 19 // first of the custom kinds
};

class SAFEID
{
public:
    constexpr SAFEID() = default;
    constexpr SAFEID(int serial, short index, SAFEIDTYPE type)
        : m_serial(serial), m_index(index), m_type(type)
    {
    }

    void Clean() { *this = SAFEID(); }
    bool Valid() const { return m_type > 0; }

    int GetSerial() const { return m_serial; }
    short GetIndex() const { return m_index; }
    SAFEIDTYPE GetType() const { return m_type; }

    bool operator==(const SAFEID& other) const
    {
        return m_serial == other.m_serial && m_index == other.m_index && m_type == other.m_type;
    }
    bool operator!=(const SAFEID& other) const { return !(*this == other); }
    // Ordered maps keyed by handles order them by serial alone.
    bool operator<(const SAFEID& other) const { return m_serial < other.m_serial; }

    static const SAFEID NOTVALID;

private:
    int32_t m_serial = -1;
    int16_t m_index = -1;
    SAFEIDTYPE m_type = SAFEIDTYPE_NONE;
};

static_assert(sizeof(SAFEID) == 8, "a handle is 8 bytes");

inline constexpr SAFEID SAFEID::NOTVALID{};
