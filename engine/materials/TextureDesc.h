// A texture reference: the name of the master to draw with and a frame number.
#pragma once

#include "foundation/ConstString.h"

class TEXTUREDESC
{
public:
    static const TEXTUREDESC DEFAULT;

    TEXTUREDESC() : m_frame(0) {}
    TEXTUREDESC(const TEXTUREDESC& other);
    ~TEXTUREDESC();

    TEXTUREDESC& operator=(const TEXTUREDESC& other);
    bool operator==(const TEXTUREDESC& other) const;
    bool operator!=(const TEXTUREDESC& other) const { return !(*this == other); }

    // Reads the entity-file form (frame u32, name byte count u32, name bytes; little-endian) and returns the
    // position after it.
    char* ReadBinaryFile(char* position);

    CONSTANTSTRING<char> m_name;
    int m_frame;
};
