// The sound-effect masters, their parameter groups and their manager.
#include "media/SoundFx.h"

#include <bit>
#include <cstring>

// Keeps the settings of one effect per sound-effect master and offers them as named attributes.
// SOUNDFXPARAMETERS gives each parameter its effect type, its word in that type's group, its kind
// and its default, and the master's record holds a pooled block of 32-bit words for the current
// type alone. GetParameter and SetParameter go through that table: a parameter of another type
// reads as its default and ignores writes, so the effect type has to be set before the values, as
// DoCloneAttributes does. A row's index is the parameter's number, which ties the table to the
// cases of SetParameterVirtual.
const CMDENUMWORD SOUNDFXTYPESTRINGS[] = {"OSCILLATOR", "LOWPASS",    "HIGHPASS",  "ECHO",           "FLANGE",
                                          "DISTORTION", "NORMALIZE",  "PARAMEQ",   "PITCHSHIFT",     "CHORUS",
                                          "REVERB",     "COMPRESSOR", "SFXREVERB", "LOWPASS_SIMPLE", ""};
const CMDENUMWORD OSCILLATORTYPESTRINGS[] = {"SINE", "SQUARE", "SAWUP", "SAWDOWN", "TRIANGLE", "NOISE", ""};
const CMDENUMWORD REVERBMODESTRINGS[] = {"NORMAL", "FREEZE", ""};

namespace Att
{
// The columns are name, effect type, field within the group, whether the value is an enumeration,
// and default. The row index is the parameter number: "Delay" is row 6 and field 0 of ECHO, and
// case 6 of SetParameterVirtual calls SetDelay. All the names are attributes of one class, so they
// must differ across types too; "ThreshHold" of NORMALIZE and "ThresHold" of COMPRESSOR would
// clash if both were given the same spelling.
const SOUNDFXPARAMETER SOUNDFXPARAMETERS[] = {
    {"Type", SOUNDFXTYPE_OSCILLATOR, 0, true, 0.0f},
    {"Rate", SOUNDFXTYPE_OSCILLATOR, 1, false, 220.0f},
    {"LPCutoff", SOUNDFXTYPE_LOWPASS, 0, false, 5000.0f},
    {"LPResonance", SOUNDFXTYPE_LOWPASS, 1, false, 1.0f},
    {"HPCutoff", SOUNDFXTYPE_HIGHPASS, 0, false, 5000.0f},
    {"HPResonance", SOUNDFXTYPE_HIGHPASS, 1, false, 1.0f},
    {"Delay", SOUNDFXTYPE_ECHO, 0, false, 500.0f},
    {"DecayRatio", SOUNDFXTYPE_ECHO, 1, false, 0.5f},
    {"MaxChannels", SOUNDFXTYPE_ECHO, 2, false, 0.0f},
    {"EchoDryMix", SOUNDFXTYPE_ECHO, 3, false, 1.0f},
    {"EchoWetMix", SOUNDFXTYPE_ECHO, 4, false, 1.0f},
    {"DryMix", SOUNDFXTYPE_FLANGE, 0, false, 0.45f},
    {"WetMix", SOUNDFXTYPE_FLANGE, 1, false, 0.55f},
    {"Depth", SOUNDFXTYPE_FLANGE, 2, false, 1.0f},
    {"FlangeRate", SOUNDFXTYPE_FLANGE, 3, false, 0.1f},
    {"Level", SOUNDFXTYPE_DISTORTION, 0, false, 0.5f},
    {"FadeTime", SOUNDFXTYPE_NORMALIZE, 0, false, 5000.0f},
    {"ThreshHold", SOUNDFXTYPE_NORMALIZE, 1, false, 0.1f},
    {"MaxAmp", SOUNDFXTYPE_NORMALIZE, 2, false, 20.0f},
    {"Center", SOUNDFXTYPE_PARAMEQ, 0, false, 8000.0f},
    {"BandWidth", SOUNDFXTYPE_PARAMEQ, 1, false, 1.0f},
    {"Gain", SOUNDFXTYPE_PARAMEQ, 2, false, 1.0f},
    {"Pitch", SOUNDFXTYPE_PITCHSHIFT, 0, false, 1.0f},
    {"FFTSize", SOUNDFXTYPE_PITCHSHIFT, 1, false, 1024.0f},
    {"PSMaxChannels", SOUNDFXTYPE_PITCHSHIFT, 2, false, 0.0f},
    {"CDryMix", SOUNDFXTYPE_CHORUS, 0, false, 0.5f},
    {"WetMix1", SOUNDFXTYPE_CHORUS, 1, false, 0.5f},
    {"WetMix2", SOUNDFXTYPE_CHORUS, 2, false, 0.5f},
    {"WetMix3", SOUNDFXTYPE_CHORUS, 3, false, 0.5f},
    {"CDelay", SOUNDFXTYPE_CHORUS, 4, false, 40.0f},
    {"CRate", SOUNDFXTYPE_CHORUS, 5, false, 0.8f},
    {"CDepth", SOUNDFXTYPE_CHORUS, 6, false, 0.03f},
    {"Feedback", SOUNDFXTYPE_CHORUS, 7, false, 0.0f},
    {"RoomSize", SOUNDFXTYPE_REVERB, 0, false, 0.5f},
    {"Damp", SOUNDFXTYPE_REVERB, 1, false, 0.5f},
    {"RWetMix", SOUNDFXTYPE_REVERB, 2, false, 0.33f},
    {"RDryMix", SOUNDFXTYPE_REVERB, 3, false, 0.66f},
    {"Width", SOUNDFXTYPE_REVERB, 4, false, 1.0f},
    {"Mode", SOUNDFXTYPE_REVERB, 5, true, 0.0f},
    {"ThresHold", SOUNDFXTYPE_COMPRESSOR, 0, false, 0.0f},
    {"Attack", SOUNDFXTYPE_COMPRESSOR, 1, false, 50.0f},
    {"Release", SOUNDFXTYPE_COMPRESSOR, 2, false, 50.0f},
    {"GainMakeup", SOUNDFXTYPE_COMPRESSOR, 3, false, 0.0f},
    {"DryLevel", SOUNDFXTYPE_SFXREVERB, 0, false, 0.0f},
    {"Room", SOUNDFXTYPE_SFXREVERB, 1, false, 0.0f},
    {"RoomHF", SOUNDFXTYPE_SFXREVERB, 2, false, 0.0f},
    {"RoomRolloffFactor", SOUNDFXTYPE_SFXREVERB, 3, false, 10.0f},
    {"DecayTime", SOUNDFXTYPE_SFXREVERB, 4, false, 1.0f},
    {"DecayHFRatio", SOUNDFXTYPE_SFXREVERB, 5, false, 0.5f},
    {"ReflectionsLevel", SOUNDFXTYPE_SFXREVERB, 6, false, -10000.0f},
    {"ReflectionsDelay", SOUNDFXTYPE_SFXREVERB, 7, false, 0.02f},
    {"ReverbLevel", SOUNDFXTYPE_SFXREVERB, 8, false, 0.0f},
    {"ReverbDelay", SOUNDFXTYPE_SFXREVERB, 9, false, 0.04f},
    {"Diffusion", SOUNDFXTYPE_SFXREVERB, 10, false, 100.0f},
    {"Density", SOUNDFXTYPE_SFXREVERB, 11, false, 100.0f},
    {"HFReference", SOUNDFXTYPE_SFXREVERB, 12, false, 5000.0f},
    {"RoomLF", SOUNDFXTYPE_SFXREVERB, 13, false, 0.0f},
    {"LFReference", SOUNDFXTYPE_SFXREVERB, 14, false, 250.0f},
    {"SCutOff", SOUNDFXTYPE_LOWPASS_SIMPLE, 0, false, 5000.0f},
};

namespace
{
// Words per group, in the order of the type names above. Each count must be the type's highest
// field plus one, because AllocGroup writes at m_field without a check: ECHO's fields run from 0
// to 4, hence 5.
const int FIELD_COUNTS[SOUNDFXTYPE_COUNT] = {2, 2, 2, 5, 4, 1, 3, 3, 3, 8, 6, 4, 15, 1};
// Catches a row added or dropped without the constant, but not two rows swapped, which would
// renumber both parameters.
static_assert(sizeof(SOUNDFXPARAMETERS) / sizeof(SOUNDFXPARAMETERS[0]) == SOUNDFXPARAMETER_COUNT);
// The groups are addressed as arrays of 4-byte words, so padding or a wider member in one of these
// structures would shift its fields. The literals repeat FIELD_COUNTS and have to change together
// with it.
static_assert(sizeof(SOUNDFXMASTER_Oscillator) == 2 * 4);
static_assert(sizeof(SOUNDFXMASTER_Lowpass) == 2 * 4);
static_assert(sizeof(SOUNDFXMASTER_Highpass) == 2 * 4);
static_assert(sizeof(SOUNDFXMASTER_Echo) == 5 * 4);
static_assert(sizeof(SOUNDFXMASTER_Flange) == 4 * 4);
static_assert(sizeof(SOUNDFXMASTER_Distortion) == 1 * 4);
static_assert(sizeof(SOUNDFXMASTER_Normalize) == 3 * 4);
static_assert(sizeof(SOUNDFXMASTER_ParameQ) == 3 * 4);
static_assert(sizeof(SOUNDFXMASTER_PitchShift) == 3 * 4);
static_assert(sizeof(SOUNDFXMASTER_Chorus) == 8 * 4);
static_assert(sizeof(SOUNDFXMASTER_Reverb) == 6 * 4);
static_assert(sizeof(SOUNDFXMASTER_Compressor) == 4 * 4);
static_assert(sizeof(SOUNDFXMASTER_SFXReverb) == 15 * 4);
static_assert(sizeof(SOUNDFXMASTER_LowPassSimple) == 1 * 4);

// The pools, asked once at program start (types of the same size share one).
struct GROUPPOOLS
{
    KORVANPOOL* m_pools[SOUNDFXTYPE_COUNT] = {};
    GROUPPOOLS()
    {
        // The pool is chosen by size in bytes: ECHO asks for 5 * 4 = 20, while OSCILLATOR, LOWPASS
        // and HIGHPASS all ask for 8.
        for (int type = 0; type < SOUNDFXTYPE_COUNT; ++type)
            m_pools[type] =
                BoostPoolManager::Get().GetPool(static_cast<unsigned long>(FIELD_COUNTS[type]) * 4);
    }
};

GROUPPOOLS& Pools()
{
    // Built on the first call, so a group allocated during another file's static initialization
    // still finds its pool.
    static GROUPPOOLS pools;
    return pools;
}
// Kept for its initializer, which makes that first call at start-up even if no group is allocated.
const GROUPPOOLS& s_poolsAtStart = Pools();
} // namespace

int SoundFxFieldCount(SOUNDFXTYPE type)
{
    return type >= 0 && type < SOUNDFXTYPE_COUNT ? FIELD_COUNTS[type] : 0;
}

// The type indexes the array directly and must be in range; SOUNDFXMASTER::SetEffectType turns
// other numbers away before they reach the record.
KORVANPOOL* SOUNDFXMASTER_MutexByEffectType::PoolOf(SOUNDFXTYPE type)
{
    return Pools().m_pools[type];
}

// Takes a block from the type's pool and writes the default of each table row of that type.
// Nothing here clears the block, so every field needs its row. The old pointer is overwritten
// without being freed, so callers come here only when no group is held.
void SOUNDFXMASTER_MutexByEffectType::AllocGroup()
{
    m_group = static_cast<uint32_t*>(PoolOf(m_type)->malloc());
    for (const SOUNDFXPARAMETER& parameter : SOUNDFXPARAMETERS)
        if (parameter.m_type == m_type)
            m_group[parameter.m_field] =
                parameter.m_enumeration ? static_cast<uint32_t>(static_cast<int32_t>(parameter.m_default))
                                        : std::bit_cast<uint32_t>(parameter.m_default);
}

void SOUNDFXMASTER_MutexByEffectType::FreeGroup()
{
    if (!m_group)
        return;
    // The pool is found through m_type, which must still be the type the block was taken for.
    PoolOf(m_type)->free(m_group);
    m_group = nullptr;
}

void SOUNDFXMASTER_MutexByEffectType::SetEffectType(SOUNDFXTYPE type)
{
    // Setting the current type again keeps its values; a change of type drops them and starts from
    // the new type's defaults.
    if (type == m_type && m_group)
        return;
    if (type != m_type)
    {
        // Freed before m_type changes, or a 20-byte ECHO block would go back to the 16-byte pool
        // of FLANGE.
        FreeGroup();
        m_type = type;
    }
    AllocGroup();
}

uint32_t* SOUNDFXMASTER_MutexByEffectType::Words()
{
    // The group may be made as late as this, so even reading a parameter can allocate.
    if (!m_group)
        AllocGroup();
    return m_group;
}
} // namespace Att

KORVAN_CMD_DEFINE_ABSTRACT(SOUNDFXMASTER, RESOURCEMASTER)

CMDINFO SOUNDFXMASTER::_CMD_SOUNDFXMASTER[] = {KORVAN_CMD_END_ROW};
// Ties each attribute name to its getter and setter. EffectType, Type and Mode are given as words
// from the lists above, the rest as floats. After EffectType the rows follow SOUNDFXPARAMETERS
// name for name, so a new parameter needs a row in both.
ATTINFO SOUNDFXMASTER::_ATT_SOUNDFXMASTER[] = {
    AttEnumRow("EffectType", SOUNDFXTYPESTRINGS, &SOUNDFXMASTER::GetEffectType,
               &SOUNDFXMASTER::SetEffectType),
    AttEnumRow("Type", OSCILLATORTYPESTRINGS, &SOUNDFXMASTER::GetType, &SOUNDFXMASTER::SetType),
    AttRow<ATTTYPE_FLOAT>("Rate", &SOUNDFXMASTER::GetRate, &SOUNDFXMASTER::SetRate),
    AttRow<ATTTYPE_FLOAT>("LPCutoff", &SOUNDFXMASTER::GetLPCutoff, &SOUNDFXMASTER::SetLPCutoff),
    AttRow<ATTTYPE_FLOAT>("LPResonance", &SOUNDFXMASTER::GetLPResonance, &SOUNDFXMASTER::SetLPResonance),
    AttRow<ATTTYPE_FLOAT>("HPCutoff", &SOUNDFXMASTER::GetHPCutoff, &SOUNDFXMASTER::SetHPCutoff),
    AttRow<ATTTYPE_FLOAT>("HPResonance", &SOUNDFXMASTER::GetHPResonance, &SOUNDFXMASTER::SetHPResonance),
    AttRow<ATTTYPE_FLOAT>("Delay", &SOUNDFXMASTER::GetDelay, &SOUNDFXMASTER::SetDelay),
    AttRow<ATTTYPE_FLOAT>("DecayRatio", &SOUNDFXMASTER::GetDecayRatio, &SOUNDFXMASTER::SetDecayRatio),
    AttRow<ATTTYPE_FLOAT>("MaxChannels", &SOUNDFXMASTER::GetMaxChannels, &SOUNDFXMASTER::SetMaxChannels),
    AttRow<ATTTYPE_FLOAT>("EchoDryMix", &SOUNDFXMASTER::GetEchoDryMix, &SOUNDFXMASTER::SetEchoDryMix),
    AttRow<ATTTYPE_FLOAT>("EchoWetMix", &SOUNDFXMASTER::GetEchoWetMix, &SOUNDFXMASTER::SetEchoWetMix),
    AttRow<ATTTYPE_FLOAT>("DryMix", &SOUNDFXMASTER::GetDryMix, &SOUNDFXMASTER::SetDryMix),
    AttRow<ATTTYPE_FLOAT>("WetMix", &SOUNDFXMASTER::GetWetMix, &SOUNDFXMASTER::SetWetMix),
    AttRow<ATTTYPE_FLOAT>("Depth", &SOUNDFXMASTER::GetDepth, &SOUNDFXMASTER::SetDepth),
    AttRow<ATTTYPE_FLOAT>("FlangeRate", &SOUNDFXMASTER::GetFlangeRate, &SOUNDFXMASTER::SetFlangeRate),
    AttRow<ATTTYPE_FLOAT>("Level", &SOUNDFXMASTER::GetLevel, &SOUNDFXMASTER::SetLevel),
    AttRow<ATTTYPE_FLOAT>("FadeTime", &SOUNDFXMASTER::GetFadeTime, &SOUNDFXMASTER::SetFadeTime),
    AttRow<ATTTYPE_FLOAT>("ThreshHold", &SOUNDFXMASTER::GetThreshHold, &SOUNDFXMASTER::SetThreshHold),
    AttRow<ATTTYPE_FLOAT>("MaxAmp", &SOUNDFXMASTER::GetMaxAmp, &SOUNDFXMASTER::SetMaxAmp),
    AttRow<ATTTYPE_FLOAT>("Center", &SOUNDFXMASTER::GetCenter, &SOUNDFXMASTER::SetCenter),
    AttRow<ATTTYPE_FLOAT>("BandWidth", &SOUNDFXMASTER::GetBandWidth, &SOUNDFXMASTER::SetBandWidth),
    AttRow<ATTTYPE_FLOAT>("Gain", &SOUNDFXMASTER::GetGain, &SOUNDFXMASTER::SetGain),
    AttRow<ATTTYPE_FLOAT>("Pitch", &SOUNDFXMASTER::GetPitch, &SOUNDFXMASTER::SetPitch),
    AttRow<ATTTYPE_FLOAT>("FFTSize", &SOUNDFXMASTER::GetFFTSize, &SOUNDFXMASTER::SetFFTSize),
    AttRow<ATTTYPE_FLOAT>("PSMaxChannels", &SOUNDFXMASTER::GetPSMaxChannels,
                          &SOUNDFXMASTER::SetPSMaxChannels),
    AttRow<ATTTYPE_FLOAT>("CDryMix", &SOUNDFXMASTER::GetCDryMix, &SOUNDFXMASTER::SetCDryMix),
    AttRow<ATTTYPE_FLOAT>("WetMix1", &SOUNDFXMASTER::GetWetMix1, &SOUNDFXMASTER::SetWetMix1),
    AttRow<ATTTYPE_FLOAT>("WetMix2", &SOUNDFXMASTER::GetWetMix2, &SOUNDFXMASTER::SetWetMix2),
    AttRow<ATTTYPE_FLOAT>("WetMix3", &SOUNDFXMASTER::GetWetMix3, &SOUNDFXMASTER::SetWetMix3),
    AttRow<ATTTYPE_FLOAT>("CDelay", &SOUNDFXMASTER::GetCDelay, &SOUNDFXMASTER::SetCDelay),
    AttRow<ATTTYPE_FLOAT>("CRate", &SOUNDFXMASTER::GetCRate, &SOUNDFXMASTER::SetCRate),
    AttRow<ATTTYPE_FLOAT>("CDepth", &SOUNDFXMASTER::GetCDepth, &SOUNDFXMASTER::SetCDepth),
    AttRow<ATTTYPE_FLOAT>("Feedback", &SOUNDFXMASTER::GetFeedback, &SOUNDFXMASTER::SetFeedback),
    AttRow<ATTTYPE_FLOAT>("RoomSize", &SOUNDFXMASTER::GetRoomSize, &SOUNDFXMASTER::SetRoomSize),
    AttRow<ATTTYPE_FLOAT>("Damp", &SOUNDFXMASTER::GetDamp, &SOUNDFXMASTER::SetDamp),
    AttRow<ATTTYPE_FLOAT>("RWetMix", &SOUNDFXMASTER::GetRWetMix, &SOUNDFXMASTER::SetRWetMix),
    AttRow<ATTTYPE_FLOAT>("RDryMix", &SOUNDFXMASTER::GetRDryMix, &SOUNDFXMASTER::SetRDryMix),
    AttRow<ATTTYPE_FLOAT>("Width", &SOUNDFXMASTER::GetWidth, &SOUNDFXMASTER::SetWidth),
    AttEnumRow("Mode", REVERBMODESTRINGS, &SOUNDFXMASTER::GetMode, &SOUNDFXMASTER::SetMode),
    AttRow<ATTTYPE_FLOAT>("ThresHold", &SOUNDFXMASTER::GetThresHold, &SOUNDFXMASTER::SetThresHold),
    AttRow<ATTTYPE_FLOAT>("Attack", &SOUNDFXMASTER::GetAttack, &SOUNDFXMASTER::SetAttack),
    AttRow<ATTTYPE_FLOAT>("Release", &SOUNDFXMASTER::GetRelease, &SOUNDFXMASTER::SetRelease),
    AttRow<ATTTYPE_FLOAT>("GainMakeup", &SOUNDFXMASTER::GetGainMakeup, &SOUNDFXMASTER::SetGainMakeup),
    AttRow<ATTTYPE_FLOAT>("DryLevel", &SOUNDFXMASTER::GetDryLevel, &SOUNDFXMASTER::SetDryLevel),
    AttRow<ATTTYPE_FLOAT>("Room", &SOUNDFXMASTER::GetRoom, &SOUNDFXMASTER::SetRoom),
    AttRow<ATTTYPE_FLOAT>("RoomHF", &SOUNDFXMASTER::GetRoomHF, &SOUNDFXMASTER::SetRoomHF),
    AttRow<ATTTYPE_FLOAT>("RoomRolloffFactor", &SOUNDFXMASTER::GetRoomRolloffFactor,
                          &SOUNDFXMASTER::SetRoomRolloffFactor),
    AttRow<ATTTYPE_FLOAT>("DecayTime", &SOUNDFXMASTER::GetDecayTime, &SOUNDFXMASTER::SetDecayTime),
    AttRow<ATTTYPE_FLOAT>("DecayHFRatio", &SOUNDFXMASTER::GetDecayHFRatio, &SOUNDFXMASTER::SetDecayHFRatio),
    AttRow<ATTTYPE_FLOAT>("ReflectionsLevel", &SOUNDFXMASTER::GetReflectionsLevel,
                          &SOUNDFXMASTER::SetReflectionsLevel),
    AttRow<ATTTYPE_FLOAT>("ReflectionsDelay", &SOUNDFXMASTER::GetReflectionsDelay,
                          &SOUNDFXMASTER::SetReflectionsDelay),
    AttRow<ATTTYPE_FLOAT>("ReverbLevel", &SOUNDFXMASTER::GetReverbLevel, &SOUNDFXMASTER::SetReverbLevel),
    AttRow<ATTTYPE_FLOAT>("ReverbDelay", &SOUNDFXMASTER::GetReverbDelay, &SOUNDFXMASTER::SetReverbDelay),
    AttRow<ATTTYPE_FLOAT>("Diffusion", &SOUNDFXMASTER::GetDiffusion, &SOUNDFXMASTER::SetDiffusion),
    AttRow<ATTTYPE_FLOAT>("Density", &SOUNDFXMASTER::GetDensity, &SOUNDFXMASTER::SetDensity),
    AttRow<ATTTYPE_FLOAT>("HFReference", &SOUNDFXMASTER::GetHFReference, &SOUNDFXMASTER::SetHFReference),
    AttRow<ATTTYPE_FLOAT>("RoomLF", &SOUNDFXMASTER::GetRoomLF, &SOUNDFXMASTER::SetRoomLF),
    AttRow<ATTTYPE_FLOAT>("LFReference", &SOUNDFXMASTER::GetLFReference, &SOUNDFXMASTER::SetLFReference),
    AttRow<ATTTYPE_FLOAT>("SCutOff", &SOUNDFXMASTER::GetSCutOff, &SOUNDFXMASTER::SetSCutOff),
    KORVAN_ATT_END_ROW};

void SOUNDFXMASTER::SetEffectType(int type)
{
    // A number out of range leaves the type and its values as they are.
    if (type < 0 || type >= SOUNDFXTYPE_COUNT)
        return;
    m_record.SetEffectType(static_cast<SOUNDFXTYPE>(type));
}

// The parameter is a row index from 0 to 58 and is not checked here. The type test keeps groups
// apart: on an ECHO master, row 1 ("Rate") gives its default 220 and not word 1 of the block,
// which holds DecayRatio.
float SOUNDFXMASTER::GetParameter(int parameter) const
{
    const Att::SOUNDFXPARAMETER& info = Att::SOUNDFXPARAMETERS[parameter];
    if (info.m_type != m_record.GetEffectType())
        return info.m_default;
    uint32_t word = m_record.Words()[info.m_field];
    return info.m_enumeration ? static_cast<float>(static_cast<int32_t>(word)) : std::bit_cast<float>(word);
}

void SOUNDFXMASTER::SetParameter(int parameter, float value)
{
    const Att::SOUNDFXPARAMETER& info = Att::SOUNDFXPARAMETERS[parameter];
    // Dropped without a message, since the same word means something else in another group:
    // writing "Rate" on an ECHO master would overwrite its DecayRatio.
    if (info.m_type != m_record.GetEffectType())
        return;
    // An enumeration loses its fraction: 2.9 is stored as 2.
    m_record.Words()[info.m_field] = info.m_enumeration ? static_cast<uint32_t>(static_cast<int32_t>(value))
                                                        : std::bit_cast<uint32_t>(value);
}

// Turns a field number of the current group into a parameter number by searching the table, so a
// caller can walk an effect's fields without knowing its type. On a LOWPASS master, field 1 is
// found at row 3, "LPResonance"; a field that no row has gives 0.
float SOUNDFXMASTER::GetField(int field) const
{
    SOUNDFXTYPE type = m_record.GetEffectType();
    for (int p = 0; p < Att::SOUNDFXPARAMETER_COUNT; ++p)
        if (Att::SOUNDFXPARAMETERS[p].m_type == type && Att::SOUNDFXPARAMETERS[p].m_field == field)
            return GetParameter(p);
    return 0.0f;
}

// Calls the named setter instead of writing the word, so that an override of that setter takes
// part in the change. The case labels are row numbers of SOUNDFXPARAMETERS: a row put in at 10
// would move each later one up, and the cases from 10 on would have to follow.
void SOUNDFXMASTER::SetParameterVirtual(int parameter, float value)
{
    switch (parameter)
    {
    case 0:
        // Type and Mode, at case 38, are the two enumerations, and their setters take an int.
        SetType(static_cast<int>(value));
        break;
    case 1:
        SetRate(value);
        break;
    case 2:
        SetLPCutoff(value);
        break;
    case 3:
        SetLPResonance(value);
        break;
    case 4:
        SetHPCutoff(value);
        break;
    case 5:
        SetHPResonance(value);
        break;
    case 6:
        SetDelay(value);
        break;
    case 7:
        SetDecayRatio(value);
        break;
    case 8:
        SetMaxChannels(value);
        break;
    case 9:
        SetEchoDryMix(value);
        break;
    case 10:
        SetEchoWetMix(value);
        break;
    case 11:
        SetDryMix(value);
        break;
    case 12:
        SetWetMix(value);
        break;
    case 13:
        SetDepth(value);
        break;
    case 14:
        SetFlangeRate(value);
        break;
    case 15:
        SetLevel(value);
        break;
    case 16:
        SetFadeTime(value);
        break;
    case 17:
        // Row 17 belongs to NORMALIZE; the setter with almost the same name at case 39 belongs to
        // COMPRESSOR.
        SetThreshHold(value);
        break;
    case 18:
        SetMaxAmp(value);
        break;
    case 19:
        SetCenter(value);
        break;
    case 20:
        SetBandWidth(value);
        break;
    case 21:
        SetGain(value);
        break;
    case 22:
        SetPitch(value);
        break;
    case 23:
        SetFFTSize(value);
        break;
    case 24:
        SetPSMaxChannels(value);
        break;
    case 25:
        // CHORUS has rows 25 to 32; its dry mix is separate from FLANGE's at row 11 and REVERB's
        // at row 36.
        SetCDryMix(value);
        break;
    case 26:
        SetWetMix1(value);
        break;
    case 27:
        SetWetMix2(value);
        break;
    case 28:
        SetWetMix3(value);
        break;
    case 29:
        SetCDelay(value);
        break;
    case 30:
        SetCRate(value);
        break;
    case 31:
        SetCDepth(value);
        break;
    case 32:
        SetFeedback(value);
        break;
    case 33:
        SetRoomSize(value);
        break;
    case 34:
        SetDamp(value);
        break;
    case 35:
        SetRWetMix(value);
        break;
    case 36:
        SetRDryMix(value);
        break;
    case 37:
        SetWidth(value);
        break;
    case 38:
        SetMode(static_cast<int>(value));
        break;
    case 39:
        SetThresHold(value);
        break;
    case 40:
        SetAttack(value);
        break;
    case 41:
        SetRelease(value);
        break;
    case 42:
        SetGainMakeup(value);
        break;
    case 43:
        // Rows 43 to 57 are the fifteen fields of SFXREVERB, the field being the row less 43:
        // LFReference, at 57, is field 14.
        SetDryLevel(value);
        break;
    case 44:
        SetRoom(value);
        break;
    case 45:
        SetRoomHF(value);
        break;
    case 46:
        SetRoomRolloffFactor(value);
        break;
    case 47:
        SetDecayTime(value);
        break;
    case 48:
        SetDecayHFRatio(value);
        break;
    case 49:
        SetReflectionsLevel(value);
        break;
    case 50:
        SetReflectionsDelay(value);
        break;
    case 51:
        SetReverbLevel(value);
        break;
    case 52:
        SetReverbDelay(value);
        break;
    case 53:
        SetDiffusion(value);
        break;
    case 54:
        SetDensity(value);
        break;
    case 55:
        SetHFReference(value);
        break;
    case 56:
        SetRoomLF(value);
        break;
    case 57:
        SetLFReference(value);
        break;
    case 58:
        SetSCutOff(value);
        break;
    default:
        // Numbers outside 0 to 58 do nothing.
        break;
    }
}

bool SOUNDFXMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    // Tested after the base class has done its part, so a source of another class gives false with
    // that part already run.
    SOUNDFXMASTER* other = dynamic_cast<SOUNDFXMASTER*>(source);
    if (!other)
        return false;
    // The type goes first: SetParameter ignores values of a type the master does not have, and a
    // change of type would reset values copied earlier.
    SetEffectType(other->GetEffectType());
    // Through the virtual setters, in group order.
    for (int p = 0; p < Att::SOUNDFXPARAMETER_COUNT; ++p)
    {
        const Att::SOUNDFXPARAMETER& info = Att::SOUNDFXPARAMETERS[p];
        // Copies the rows of the source's type alone: for ECHO these are rows 6 to 10, so five
        // setters are called.
        if (info.m_type != other->GetEffectType())
            continue;
        SetParameterVirtual(p, other->GetParameter(p));
    }
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(SOUNDFX)

SOUNDFXMANAGER::SOUNDFXMANAGER()
{
    SetTemplateName("SOUNDFX");
}

RESOURCEMASTER* SOUNDFXMANAGER::NewMaster(const char* name)
{
    // A plain master holds the values but is no SOUNDFXFMODEXMASTER, so the cast in
    // SOUNDFMODEXRESOURCE::SetSoundFx gives null for it and the sound plays without the effect.
    return new SOUNDFXMASTER(this, name);
}

const char* SOUNDFXMANAGER::GetResourceTypeCode()
{
    return "SDFX";
}

int SOUNDFXMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_SOUNDFXMASTERId;
}
