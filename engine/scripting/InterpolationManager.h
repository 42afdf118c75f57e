// Attribute interpolation: an attribute of a command object moves linearly from a start value to an end value
// over a time, each intermediate value written through the attribute's own setter. The command manager owns
// one INTERPOLATIONMANAGER and steps it once a frame with the game step.
#pragma once

#include <vector>

#include "command/CmdBase.h"
#include "foundation/HeapManager.h"
#include "foundation/Quaternion.h"
#include "foundation/SafeId.h"
#include "foundation/Vector4.h"
#include "foundation/vector.h"

class INTERPOLATIONMANAGER;

// The blend of one value kind.
template <class T> struct INTERPOLATIONBLEND
{
    T m_start{};
    T m_end{};
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
    T m_current{};
    bool m_running = false;
};

class INTERPOLATION
{
public:
    INTERPOLATION(INTERPOLATIONMANAGER* manager, const char* objectPath, const char* attribute,
                  const SRESULT* start, const SRESULT* end, float seconds, const SAFEID& context,
                  const int& mode, const int& index);
    INTERPOLATION(INTERPOLATIONMANAGER* manager, const CMDBASE* object, const char* attribute,
                  const SRESULT* start, const SRESULT* end, float seconds, const SAFEID& context,
                  const int& mode, const int& index);

    void Init(INTERPOLATIONMANAGER* manager, const CMDBASE* object, const char* attribute,
              const SRESULT* start, const SRESULT* end, float seconds, const SAFEID& context, const int& mode,
              const int& index);
    // Advances and writes the attribute; true when finished.
    bool Step(const float& seconds);
    bool Is(const char* objectPath, const char* attribute, const SAFEID& context) const;

    int m_mode = 0;
    SAFEID m_context;
    INTERPOLATIONBLEND<float> m_real;
    INTERPOLATIONBLEND<VECTOR2> m_v2;
    INTERPOLATIONBLEND<VECTOR3> m_v3;
    INTERPOLATIONBLEND<VECTOR4> m_v4;
    INTERPOLATIONBLEND<RGBCOLOR> m_rgb;
    INTERPOLATIONBLEND<QUATERNION> m_ang;
    INTERPOLATIONMANAGER* m_manager = nullptr;
    ATTINFO* m_attribute = nullptr;
    SAFEID m_target;
    unsigned int m_index = 0;
};

class INTERPOLATIONMANAGER
{
    KORVAN_HEAP_ROOT(INTERPOLATIONMANAGER)

public:
    INTERPOLATIONMANAGER() = default;
    ~INTERPOLATIONMANAGER();
    INTERPOLATIONMANAGER(const INTERPOLATIONMANAGER&) = delete;
    INTERPOLATIONMANAGER& operator=(const INTERPOLATIONMANAGER&) = delete;

    void Queue(const CMDBASE* object, const char* attribute, const SRESULT* start, const SRESULT* end,
               float seconds, const SAFEID& context, const int& mode, const int& index);
    // The object is named by a path resolved from the scripting root object.
    void Queue(const char* objectPath, const char* attribute, const SRESULT* start, const SRESULT* end,
               float seconds, const SAFEID& context, const int& mode, const int& index);
    // The parameters are the texts "start end seconds"; fewer than three arguments queue nothing.
    void Queue(const char* objectPath, const char* attribute, const char* parameters, const SAFEID& context,
               const int& mode, const int& index);
    void RemoveInterpolationsFor(const char* objectPath, const char* attribute, const SAFEID& context);
    void Step(const float& seconds);

    std::vector<INTERPOLATION*> m_interpolations;
};
