// The sound effects over the audio kit: each master keeps one kit DSP unit of its effect type with the
// master's parameters, and splices it into a playing channel's DSP chain (between the channel's sound and its
// head) or out again. One unit serves every copy that uses the master at the same time.
#pragma once

#include "media/SoundFx.h"
#include "soundkit/SoundKit.h"

class SOUNDFXFMODEXMASTER : public SOUNDFXMASTER
{
public:
    SOUNDFXFMODEXMASTER(RESOURCEMANAGER* manager, const char* name) : SOUNDFXMASTER(manager, name) {}
    // Releases the unit.
    ~SOUNDFXFMODEXMASTER() override;

    // The type change, then a new unit of the type with the stored parameters, on every call: setting the
    // type again is how changed parameters reach the unit.
    void SetEffectType(int type) override;
    FMOD_DSP_TYPE GetFModDspType() const;
    // Writes the group's fields into the unit in group order (the pitch shifter's third at index 3).
    void UpdateParameters();
    void AddFx(FMOD::Channel* channel);
    void ClearFX(FMOD::Channel* channel);
    void EnableFXs();

    FMOD::DSP* GetDsp() const { return m_dsp; }

private:
    FMOD::DSP* m_dsp = nullptr;
};

class SOUNDFXFMODEXMANAGER : public SOUNDFXMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override;
};

SOUNDFXMANAGER* SOUNDFXFMODEXMANAGERCreate();
