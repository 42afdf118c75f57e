// The kit's DSP effects: one processor per DSP type, on interleaved stereo float frames at 48 kHz. The
// parameters are the kit's, by index, in the order of the engine's effect groups; each is
// clamped to its range when set. README.md says what each does.
#pragma once

#include <memory>

#include "soundkit/SoundKit.h"

namespace soundkit
{
constexpr int MAX_PARAMETERS = 16;

struct PARAMETERINFO
{
    float m_min;
    float m_max;
    float m_default;
};

class EFFECT
{
public:
    virtual ~EFFECT() = default;
    // out may equal in.
    virtual void Process(const float* in, float* out, int frames) = 0;
    // Clears the delay lines and envelopes.
    virtual void Reset() {}
    void SetParameter(int index, float value);
    float GetParameter(int index) const { return m_params[index]; }
    int ParameterCount() const { return m_count; }

protected:
    // Called after a parameter changed.
    virtual void Update() {}

    float m_params[MAX_PARAMETERS] = {};
    const PARAMETERINFO* m_info = nullptr;
    int m_count = 0;

    friend std::unique_ptr<EFFECT> CreateEffect(FMOD_DSP_TYPE type);
};

// Null for a type the kit does not know.
std::unique_ptr<EFFECT> CreateEffect(FMOD_DSP_TYPE type);
} // namespace soundkit
