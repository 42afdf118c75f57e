// EMITTEDRESOURCE, one particle of a resource emitter: a record that owns a copy of the master the emitter's
// Resource names, places it at birth (SetEmmiter) and drives it each step (Update) under one of five
// behaviours, interpolating its size, opacity and colour from birth over mid to death values. The records
// come from MEMORYMANAGER, a pool of fixed blocks guarded by an OS mutex.
#pragma once

#include "foundation/SafeId.h"
#include "foundation/vector.h"

class EMITTERRESOURCE;
class EMITTERMASTER;

class EMITTEDRESOURCE
{
public:
    EMITTEDRESOURCE() = default;
    // Releases the copy (its OnDetach) unless it is already being released.
    virtual ~EMITTEDRESOURCE();
    EMITTEDRESOURCE(const EMITTEDRESOURCE&) = delete;
    EMITTEDRESOURCE& operator=(const EMITTEDRESOURCE&) = delete;

    // Birth: the copy made, placed, sized and set moving from the emitter's master.
    void SetEmmiter(EMITTERRESOURCE* emitter);
    // One step of dt seconds.
    void Update(const float& dt);

    float m_age = 0.0f;
    float m_life = 0.0f;
    VECTOR3 m_velocity{0.0f, 0.0f, 0.0f};
    float m_acceleration = 0.0f;
    float m_accelerationFactor = 0.0f;
    bool m_holdReached = false;
    float m_midLife = 0.0f;
    float m_midDuration = 0.0f;
    float m_birthAlpha = 0.0f, m_birthSize = 0.0f;
    RGBCOLOR m_birthColor{0, 0, 0};
    float m_birthBlink = 0.0f;
    float m_midAlpha = 0.0f, m_midSize = 0.0f;
    RGBCOLOR m_midColor{0, 0, 0};
    float m_midBlink = 0.0f;
    float m_deathAlpha = 0.0f, m_deathSize = 0.0f;
    RGBCOLOR m_deathColor{0, 0, 0};
    float m_deathBlink = 0.0f;
    float m_pathRadius = 0.0f;
    float m_pathPhase = 0.0f;
    float m_pathOffset = 0.0f;
    SAFEID m_copy;
    bool m_attached = false;
    VECTOR3 m_localPos{0.0f, 0.0f, 0.0f};
    SAFEID m_actor;
    int m_baseValue = 1;
    EMITTERRESOURCE* m_emitter = nullptr;
    EMITTEDRESOURCE* m_next = nullptr;
    EMITTEDRESOURCE* m_previous = nullptr;
};
