// Sound effects: the effect templates SOUNDFXMASTER (an effect type of 14 and that type's parameters) and
// their manager SOUNDFXMANAGER (type code "SDFX"), reached through g_SOUNDFXManager. A master keeps only its
// current type's parameters, in a group allocated on first use from the block pool of the group's size and
// swapped when the type changes. The kit back-end (SoundFxFMODEX.h) turns a master into a DSP unit of the
// kit.
#pragma once

#include <cstdint>

#include "foundation/BoostPoolManager.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"

// Describes fourteen effects as data and gives a template master access to all 59 parameters
// through one flat index. Each accessor passes a fixed index to GetParameter or SetParameter; the
// SOUNDFXPARAMETERS row at that index names the owning effect type and the field in that type's
// group. The master keeps one record holding the current type and at most one group, so the effect
// type has to be chosen before its parameters are set. A back-end reads the group through
// GetFieldCount and GetField, without knowing any parameter names. The enumerator values also
// index the back-end's DSP table, so both must keep the same order.
enum SOUNDFXTYPE
{
    SOUNDFXTYPE_OSCILLATOR = 0,
    SOUNDFXTYPE_LOWPASS = 1,
    SOUNDFXTYPE_HIGHPASS = 2,
    SOUNDFXTYPE_ECHO = 3,
    SOUNDFXTYPE_FLANGE = 4,
    SOUNDFXTYPE_DISTORTION = 5,
    SOUNDFXTYPE_NORMALIZE = 6,
    SOUNDFXTYPE_PARAMEQ = 7,
    SOUNDFXTYPE_PITCHSHIFT = 8,
    SOUNDFXTYPE_CHORUS = 9,
    SOUNDFXTYPE_REVERB = 10,
    SOUNDFXTYPE_COMPRESSOR = 11,
    SOUNDFXTYPE_SFXREVERB = 12,
    SOUNDFXTYPE_LOWPASS_SIMPLE = 13,
    SOUNDFXTYPE_COUNT = 14
};
extern const CMDENUMWORD SOUNDFXTYPESTRINGS[];

// The number is stored in the oscillator's Type word and reaches the kit's unit as a float, so
// renumbering an entry would change the waveform heard: SAWDOWN, for example, is sent as 3.0.
enum OSCILLATORTYPE
{
    OSCILLATORTYPE_SINE = 0,
    OSCILLATORTYPE_SQUARE,
    OSCILLATORTYPE_SAWUP,
    OSCILLATORTYPE_SAWDOWN,
    OSCILLATORTYPE_TRIANGLE,
    OSCILLATORTYPE_NOISE
};
extern const CMDENUMWORD OSCILLATORTYPESTRINGS[];

// Stored in the reverb's Mode word and handed to the unit as 0.0 or 1.0.
enum REVERBMODE
{
    REVERBMODE_NORMAL = 0,
    REVERBMODE_FREEZE = 1
};
extern const CMDENUMWORD REVERBMODESTRINGS[];

namespace Att
{
// The parameter groups: 32-bit words, floats but for the two enumerations (Type, Mode).
struct SOUNDFXMASTER_Oscillator
{
    // An integer word among floats: waveform 1 is stored as 0x00000001, where the float 1.0 would
    // be 0x3F800000. Code that goes through Words() has to honour the difference.
    int32_t Type;
    float Rate;
};
struct SOUNDFXMASTER_Lowpass
{
    float LPCutoff;
    float LPResonance;
};
struct SOUNDFXMASTER_Highpass
{
    float HPCutoff;
    float HPResonance;
};
// Field order is part of the contract in these groups: the kit back-end sends field n to parameter
// index n of the unit, so DecayRatio, the second field, goes to index 1. Reordering members would
// send values to the wrong setting.
struct SOUNDFXMASTER_Echo
{
    float Delay;
    float DecayRatio;
    float MaxChannels;
    float EchoDryMix;
    float EchoWetMix;
};
struct SOUNDFXMASTER_Flange
{
    float DryMix;
    float WetMix;
    float Depth;
    float FlangeRate;
};
struct SOUNDFXMASTER_Distortion
{
    float Level;
};
struct SOUNDFXMASTER_Normalize
{
    // Spelled ThreshHold here and ThresHold in the compressor. The two are separate parameters, 17
    // and 39, whose accessors differ by a single letter.
    float FadeTime;
    float ThreshHold;
    float MaxAmp;
};
struct SOUNDFXMASTER_ParameQ
{
    float Center;
    float BandWidth;
    float Gain;
};
// The one group whose fields do not line up with the kit's indices: PSMaxChannels is field 2 but
// belongs at index 3, and the back-end corrects for it.
struct SOUNDFXMASTER_PitchShift
{
    float Pitch;
    float FFTSize;
    float PSMaxChannels;
};
// The C prefixes keep these names apart from the echo's Delay and the flanger's DryMix and Depth,
// since one master class carries accessors for every group.
struct SOUNDFXMASTER_Chorus
{
    float CDryMix;
    float WetMix1;
    float WetMix2;
    float WetMix3;
    float CDelay;
    float CRate;
    float CDepth;
    float Feedback;
};
struct SOUNDFXMASTER_Reverb
{
    float RoomSize;
    float Damp;
    float RWetMix;
    float RDryMix;
    float Width;
    // The other integer word, at field 5 after five floats.
    int32_t Mode;
};
struct SOUNDFXMASTER_Compressor
{
    float ThresHold;
    float Attack;
    float Release;
    float GainMakeup;
};
// The largest group, with 15 words or 60 bytes; the distortion and simple low-pass groups are the
// smallest, with one word each.
struct SOUNDFXMASTER_SFXReverb
{
    float DryLevel;
    float Room;
    float RoomHF;
    float RoomRolloffFactor;
    float DecayTime;
    float DecayHFRatio;
    float ReflectionsLevel;
    float ReflectionsDelay;
    float ReverbLevel;
    float ReverbDelay;
    float Diffusion;
    float Density;
    float HFReference;
    float RoomLF;
    float LFReference;
};
struct SOUNDFXMASTER_LowPassSimple
{
    float SCutOff;
};

// One parameter: its effect type, its place in the group and whether it is an enumeration.
struct SOUNDFXPARAMETER
{
    const char* m_name;
    SOUNDFXTYPE m_type;
    // Counted in 32-bit words from the start of the group, not in bytes.
    int m_field;
    // True when the word holds an integer, so the value must be converted rather than have its
    // float bits copied.
    bool m_enumeration;
    // Held as a float for the enumerations too. It also answers reads of a parameter whose type is
    // not the current one.
    float m_default;
};
// The 59 parameters in attribute order.
extern const SOUNDFXPARAMETER SOUNDFXPARAMETERS[];
// The sum of the group sizes in type order: 2+2+2+5+4+1+3+3+3+8+6+4+15+1 = 59. A new field changes
// this count, its group and the index of each parameter after it.
constexpr int SOUNDFXPARAMETER_COUNT = 59;
// Fields of each type's group.
int SoundFxFieldCount(SOUNDFXTYPE type);

// Sole owner of one pool block. Copying is deleted because two records holding the same block
// would both give it back on destruction.
class SOUNDFXMASTER_MutexByEffectType
{
public:
    SOUNDFXMASTER_MutexByEffectType() = default;
    SOUNDFXMASTER_MutexByEffectType(const SOUNDFXMASTER_MutexByEffectType&) = delete;
    SOUNDFXMASTER_MutexByEffectType& operator=(const SOUNDFXMASTER_MutexByEffectType&) = delete;
    ~SOUNDFXMASTER_MutexByEffectType() { FreeGroup(); }

    // The current type's group with its defaults, from the pool of its size.
    void AllocGroup();
    // The destructor also calls this for a record that never allocated, with m_group still null.
    // The pool follows from the type's group size, so m_type must still name the old type while
    // its block is being returned.
    void FreeGroup();
    // A different type frees the group and allocates the new type's defaults; the same type keeps it.
    void SetEffectType(SOUNDFXTYPE type);
    // Meaningful before any group exists, because the type is kept apart from the block.
    SOUNDFXTYPE GetEffectType() const { return m_type; }
    // Only looks at the pointer, so asking does not cause an allocation as Words() would.
    bool HasGroup() const { return m_group != nullptr; }
    // The group's words, allocated first when missing.
    uint32_t* Words();

    // The pool of a type's group size.
    static KORVANPOOL* PoolOf(SOUNDFXTYPE type);

private:
    // A new record counts as an oscillator, so parameters 0 and 1 are the current ones until
    // another type is set.
    SOUNDFXTYPE m_type = SOUNDFXTYPE_OSCILLATOR;
    // Null until the first use; owned by this record.
    uint32_t* m_group = nullptr;
};
} // namespace Att

// One effect template. Setters change only the stored group; a derived back-end decides when the
// values reach a playing unit.
class SOUNDFXMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(SOUNDFXMASTER, RESOURCEMASTER)

public:
    SOUNDFXMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name) {}
    // The group goes back to its pool.
    ~SOUNDFXMASTER() override = default;

    // Set the type before its parameters. On a master that is still an oscillator, SetDelay(500)
    // is dropped, and a later switch to echo starts from the echo's defaults. Virtual so that a
    // back-end can rebuild its unit after the change.
    virtual void SetEffectType(int type);
    int GetEffectType() const { return m_record.GetEffectType(); }

    // A parameter of the current type reads and writes its field in the group (made first when missing). One
    // of another type reads its own default and writes nothing: nothing outside the current group is touched.
    float GetParameter(int parameter) const;
    // Not virtual, so a back-end is not told of a write made here.
    void SetParameter(int parameter, float value);
    // Through the parameter's virtual setter.
    void SetParameterVirtual(int parameter, float value);
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    // The current group's fields in order, as floats (the enumerations as their numbers).
    int GetFieldCount() const { return Att::SoundFxFieldCount(m_record.GetEffectType()); }
    // Takes a position within the current group, not a flat parameter index: for an echo, field 1
    // is DecayRatio, which is parameter 7.
    float GetField(int field) const;
    bool HasGroup() const { return m_record.HasGroup(); }

    // The oscillator's waveform, not the effect type, which SetEffectType changes. The integer
    // travels through the float interface, which holds such small numbers exactly.
    virtual void SetType(int value) { SetParameter(0, static_cast<float>(value)); }
    int GetType() const { return static_cast<int>(GetParameter(0)); }
    // The literal in each accessor pair from here on is the parameter's position in
    // SOUNDFXPARAMETERS. Getter and setter must use the same one, and both must move with the
    // table.
    virtual void SetRate(float value) { SetParameter(1, value); }
    float GetRate() const { return GetParameter(1); }
    virtual void SetLPCutoff(float value) { SetParameter(2, value); }
    float GetLPCutoff() const { return GetParameter(2); }
    virtual void SetLPResonance(float value) { SetParameter(3, value); }
    float GetLPResonance() const { return GetParameter(3); }
    virtual void SetHPCutoff(float value) { SetParameter(4, value); }
    float GetHPCutoff() const { return GetParameter(4); }
    virtual void SetHPResonance(float value) { SetParameter(5, value); }
    float GetHPResonance() const { return GetParameter(5); }
    // Echo, parameters 6 to 10. While another type is current these setters do nothing and the
    // getters return the defaults.
    virtual void SetDelay(float value) { SetParameter(6, value); }
    float GetDelay() const { return GetParameter(6); }
    virtual void SetDecayRatio(float value) { SetParameter(7, value); }
    float GetDecayRatio() const { return GetParameter(7); }
    virtual void SetMaxChannels(float value) { SetParameter(8, value); }
    float GetMaxChannels() const { return GetParameter(8); }
    virtual void SetEchoDryMix(float value) { SetParameter(9, value); }
    float GetEchoDryMix() const { return GetParameter(9); }
    virtual void SetEchoWetMix(float value) { SetParameter(10, value); }
    float GetEchoWetMix() const { return GetParameter(10); }
    // Flanger, parameters 11 to 14: the unprefixed DryMix, WetMix and Depth are its own, not
    // shared with the echo or chorus.
    virtual void SetDryMix(float value) { SetParameter(11, value); }
    float GetDryMix() const { return GetParameter(11); }
    virtual void SetWetMix(float value) { SetParameter(12, value); }
    float GetWetMix() const { return GetParameter(12); }
    virtual void SetDepth(float value) { SetParameter(13, value); }
    float GetDepth() const { return GetParameter(13); }
    virtual void SetFlangeRate(float value) { SetParameter(14, value); }
    float GetFlangeRate() const { return GetParameter(14); }
    virtual void SetLevel(float value) { SetParameter(15, value); }
    float GetLevel() const { return GetParameter(15); }
    virtual void SetFadeTime(float value) { SetParameter(16, value); }
    float GetFadeTime() const { return GetParameter(16); }
    virtual void SetThreshHold(float value) { SetParameter(17, value); }
    float GetThreshHold() const { return GetParameter(17); }
    virtual void SetMaxAmp(float value) { SetParameter(18, value); }
    float GetMaxAmp() const { return GetParameter(18); }
    // Parametric equalizer, parameters 19 to 21, in the order of its group.
    virtual void SetCenter(float value) { SetParameter(19, value); }
    float GetCenter() const { return GetParameter(19); }
    virtual void SetBandWidth(float value) { SetParameter(20, value); }
    float GetBandWidth() const { return GetParameter(20); }
    virtual void SetGain(float value) { SetParameter(21, value); }
    float GetGain() const { return GetParameter(21); }
    virtual void SetPitch(float value) { SetParameter(22, value); }
    float GetPitch() const { return GetParameter(22); }
    virtual void SetFFTSize(float value) { SetParameter(23, value); }
    float GetFFTSize() const { return GetParameter(23); }
    virtual void SetPSMaxChannels(float value) { SetParameter(24, value); }
    float GetPSMaxChannels() const { return GetParameter(24); }
    // Chorus, parameters 25 to 32: CDelay is 29, and 29 - 25 gives field 4.
    virtual void SetCDryMix(float value) { SetParameter(25, value); }
    float GetCDryMix() const { return GetParameter(25); }
    virtual void SetWetMix1(float value) { SetParameter(26, value); }
    float GetWetMix1() const { return GetParameter(26); }
    virtual void SetWetMix2(float value) { SetParameter(27, value); }
    float GetWetMix2() const { return GetParameter(27); }
    virtual void SetWetMix3(float value) { SetParameter(28, value); }
    float GetWetMix3() const { return GetParameter(28); }
    virtual void SetCDelay(float value) { SetParameter(29, value); }
    float GetCDelay() const { return GetParameter(29); }
    virtual void SetCRate(float value) { SetParameter(30, value); }
    float GetCRate() const { return GetParameter(30); }
    virtual void SetCDepth(float value) { SetParameter(31, value); }
    float GetCDepth() const { return GetParameter(31); }
    virtual void SetFeedback(float value) { SetParameter(32, value); }
    float GetFeedback() const { return GetParameter(32); }
    // Reverb, parameters 33 to 38; the SFX reverb is a separate effect whose parameters start at
    // 43.
    virtual void SetRoomSize(float value) { SetParameter(33, value); }
    float GetRoomSize() const { return GetParameter(33); }
    virtual void SetDamp(float value) { SetParameter(34, value); }
    float GetDamp() const { return GetParameter(34); }
    virtual void SetRWetMix(float value) { SetParameter(35, value); }
    float GetRWetMix() const { return GetParameter(35); }
    virtual void SetRDryMix(float value) { SetParameter(36, value); }
    float GetRDryMix() const { return GetParameter(36); }
    virtual void SetWidth(float value) { SetParameter(37, value); }
    float GetWidth() const { return GetParameter(37); }
    // Field 5 of the reverb (38 - 33), an enumeration sent through the float interface like the
    // oscillator's Type.
    virtual void SetMode(int value) { SetParameter(38, static_cast<float>(value)); }
    int GetMode() const { return static_cast<int>(GetParameter(38)); }
    virtual void SetThresHold(float value) { SetParameter(39, value); }
    float GetThresHold() const { return GetParameter(39); }
    virtual void SetAttack(float value) { SetParameter(40, value); }
    float GetAttack() const { return GetParameter(40); }
    virtual void SetRelease(float value) { SetParameter(41, value); }
    float GetRelease() const { return GetParameter(41); }
    virtual void SetGainMakeup(float value) { SetParameter(42, value); }
    float GetGainMakeup() const { return GetParameter(42); }
    // SFX reverb, parameters 43 to 57, the longest run: LFReference is field 57 - 43 = 14.
    virtual void SetDryLevel(float value) { SetParameter(43, value); }
    float GetDryLevel() const { return GetParameter(43); }
    virtual void SetRoom(float value) { SetParameter(44, value); }
    float GetRoom() const { return GetParameter(44); }
    virtual void SetRoomHF(float value) { SetParameter(45, value); }
    float GetRoomHF() const { return GetParameter(45); }
    virtual void SetRoomRolloffFactor(float value) { SetParameter(46, value); }
    float GetRoomRolloffFactor() const { return GetParameter(46); }
    virtual void SetDecayTime(float value) { SetParameter(47, value); }
    float GetDecayTime() const { return GetParameter(47); }
    virtual void SetDecayHFRatio(float value) { SetParameter(48, value); }
    float GetDecayHFRatio() const { return GetParameter(48); }
    virtual void SetReflectionsLevel(float value) { SetParameter(49, value); }
    float GetReflectionsLevel() const { return GetParameter(49); }
    virtual void SetReflectionsDelay(float value) { SetParameter(50, value); }
    float GetReflectionsDelay() const { return GetParameter(50); }
    virtual void SetReverbLevel(float value) { SetParameter(51, value); }
    float GetReverbLevel() const { return GetParameter(51); }
    virtual void SetReverbDelay(float value) { SetParameter(52, value); }
    float GetReverbDelay() const { return GetParameter(52); }
    virtual void SetDiffusion(float value) { SetParameter(53, value); }
    float GetDiffusion() const { return GetParameter(53); }
    virtual void SetDensity(float value) { SetParameter(54, value); }
    float GetDensity() const { return GetParameter(54); }
    virtual void SetHFReference(float value) { SetParameter(55, value); }
    float GetHFReference() const { return GetParameter(55); }
    virtual void SetRoomLF(float value) { SetParameter(56, value); }
    float GetRoomLF() const { return GetParameter(56); }
    virtual void SetLFReference(float value) { SetParameter(57, value); }
    float GetLFReference() const { return GetParameter(57); }
    // The last parameter, index SOUNDFXPARAMETER_COUNT - 1, and the only field of the simple
    // low-pass.
    virtual void SetSCutOff(float value) { SetParameter(58, value); }
    float GetSCutOff() const { return GetParameter(58); }

protected:
    // Mutable because the const GetParameter may have to allocate the group first, so a const read
    // can change the record.
    mutable Att::SOUNDFXMASTER_MutexByEffectType m_record;
};

class SOUNDFXMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "soundfx".
    SOUNDFXMANAGER();
    // Decides the class of each template: the kit's manager overrides it to create masters that
    // own a DSP unit.
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    bool RequiresResourceMasterUpdate() const override { return false; }
};

KORVAN_RESOURCEMANAGER_EXTERN(SOUNDFX)
