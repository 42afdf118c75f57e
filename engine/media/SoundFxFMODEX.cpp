// Sound-effect masters as kit DSP units.
#include "media/SoundFxFMODEX.h"

#include "media/SoundFMODEX.h"

namespace
{
// Keeps each master's DSP unit in step with its stored effect and wires that unit into channels.
// SetEffectType replaces the unit and UpdateParameters fills it from the group; AddFx, ClearFX and
// EnableFXs then work on that unit and do nothing while there is none. The table is indexed by
// SOUNDFXTYPE, so its order must match the enumeration.
const FMOD_DSP_TYPE DSP_TYPES[SOUNDFXTYPE_COUNT] = {
    FMOD_DSP_TYPE_OSCILLATOR, FMOD_DSP_TYPE_LOWPASS,       FMOD_DSP_TYPE_HIGHPASS,  FMOD_DSP_TYPE_ECHO,
    FMOD_DSP_TYPE_FLANGE,     FMOD_DSP_TYPE_DISTORTION,    FMOD_DSP_TYPE_NORMALIZE, FMOD_DSP_TYPE_PARAMEQ,
    FMOD_DSP_TYPE_PITCHSHIFT, FMOD_DSP_TYPE_CHORUS,        FMOD_DSP_TYPE_REVERB,    FMOD_DSP_TYPE_COMPRESSOR,
    FMOD_DSP_TYPE_SFXREVERB,  FMOD_DSP_TYPE_LOWPASS_SIMPLE};
} // namespace

SOUNDFXFMODEXMASTER::~SOUNDFXFMODEXMASTER()
{
    if (m_dsp)
        m_dsp->release();
}

FMOD_DSP_TYPE SOUNDFXFMODEXMASTER::GetFModDspType() const
{
    int type = GetEffectType();
    return type >= 0 && type < SOUNDFXTYPE_COUNT ? DSP_TYPES[type] : FMOD_DSP_TYPE_UNKNOWN;
}

void SOUNDFXFMODEXMASTER::SetEffectType(int type)
{
    SOUNDFXMASTER::SetEffectType(type);
    if (m_dsp)
    {
        m_dsp->release();
        m_dsp = nullptr;
    }
    // If creation fails, m_dsp stays null and later calls become no-ops, while the new type
    // remains stored.
    if (!g_fmodSystem || g_fmodSystem->createDSPByType(GetFModDspType(), &m_dsp) != FMOD_OK)
    {
        m_dsp = nullptr;
        return;
    }
    UpdateParameters();
}

void SOUNDFXFMODEXMASTER::UpdateParameters()
{
    if (!m_dsp)
        return;
    int fields = GetFieldCount();
    for (int field = 0; field < fields; ++field)
    {
        int index = field;
        // Index 2 of the kit's pitch shifter is its overlap setting, which the group has no field
        // for.
        if (GetEffectType() == SOUNDFXTYPE_PITCHSHIFT && field == 2)
            index = 3;
        m_dsp->setParameter(index, GetField(field));
    }
}

void SOUNDFXFMODEXMASTER::AddFx(FMOD::Channel* channel)
{
    FMOD::DSP* head = nullptr;
    FMOD::DSP* input = nullptr;
    if (!m_dsp || !channel || channel->getDSPHead(&head) != FMOD_OK || head->getInput(0, &input) != FMOD_OK)
        return;
    // Turns input -> head into input -> unit -> head.
    if (head->disconnectFrom(input) != FMOD_OK || head->addInput(m_dsp) != FMOD_OK)
        return;
    m_dsp->addInput(input);
}

void SOUNDFXFMODEXMASTER::ClearFX(FMOD::Channel* channel)
{
    FMOD::DSP* head = nullptr;
    FMOD::DSP* input = nullptr;
    if (!m_dsp || !channel || channel->getDSPHead(&head) != FMOD_OK || head->disconnectFrom(m_dsp) != FMOD_OK)
        return;
    if (m_dsp->getInput(0, &input) != FMOD_OK)
        return;
    // Reconnects the sound straight to the head, undoing AddFx.
    head->addInput(input);
}

void SOUNDFXFMODEXMASTER::EnableFXs()
{
    // Units wired in with addInput are not activated by the kit, so it is done here.
    if (m_dsp && m_dsp->setBypass(false) == FMOD_OK)
        m_dsp->setActive(true);
}

RESOURCEMASTER* SOUNDFXFMODEXMANAGER::NewMaster(const char* name)
{
    return new SOUNDFXFMODEXMASTER(this, name);
}

SOUNDFXMANAGER* SOUNDFXFMODEXMANAGERCreate()
{
    return ::new SOUNDFXFMODEXMANAGER();
}
