// The software mixer: voices with their sources and mixer channels, the audio-frame callback and the master
// volume, mixed into one 48 kHz stereo stream.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "ax/AX.h"
#include "ax/AXBlocks.h"
#include "host/HostAudio.h"

// Cuts a request for stereo output into parts that stay within one audio frame, sums the running
// voices into floats and converts the sum to 16 bits. AXMixFrames drives it: frame callback, then
// MixPart, then master volume and clipping. A voice plays a source function or a ring of samples,
// and the source wins when both are set. Where both locks are needed, m_mixLock is taken before
// m_voiceLock; the opposite order could deadlock. A voice starts stopped, so it is heard once it
// has something to play and AXSetVoiceState sets it running.
struct AXVPB
{
    bool m_used = false;
    uint32_t m_priority = 0;
    uint16_t m_state = AX_PB_STATE_STOP;
    AXVoiceSource m_source = nullptr;
    void* m_sourceUser = nullptr;
    AXVoiceDropCallback m_drop = nullptr;
    void* m_dropUser = nullptr;
    int m_input = 0;
    int m_pan = 64;
    // The mixer channel's gains, kept from its input and pan.
    float m_gain = 1.0f;
    float m_left = 1.0f;
    float m_right = 1.0f;
    // A ring of samples (AXSetVoiceAddr), its position in 16.16 samples and its step.
    AXPBADDR m_address;
    // The upper bits are the sample index and the low 16 bits the fraction: 0x28000 is halfway
    // between samples 2 and 3.
    uint64_t m_position = 0;
    uint32_t m_srcType = AX_SRC_TYPE_NONE;
    // Added to m_position for each output frame: 0x10000 plays one sample a frame, 0x8000 holds
    // each sample's index for two frames.
    uint32_t m_ratio = 0x10000;
};

namespace
{
struct MIXER
{
    // Held for a whole mix, and by whatever frees a voice (so no source is freed while it runs).
    std::recursive_mutex m_mixLock;
    // Held briefly around the voices' settings.
    std::mutex m_voiceLock;
    AXVPB m_voices[AX_MAX_VOICES];
    // Must agree with m_used of each voice: AXAcquireVoice looks for a free voice by m_used, while
    // MixPart walks these bits.
    uint64_t m_usedVoices = 0; // bit v: m_voices[v] is taken
    static_assert(AX_MAX_VOICES <= 64, "one bit a voice");
    std::atomic<bool> m_init{false};
    std::atomic<AXUserCallback> m_callback{nullptr};
    std::atomic<uint16_t> m_masterVolume{AX_MAX_VOLUME};
    std::atomic<uint32_t> m_compressor{0};
    // Guarded by m_mixLock; it carries a partly mixed audio frame from one AXMixFrames call to the
    // next.
    uint32_t m_framePos = 0; // frames of the current audio frame already mixed
    std::atomic<uint64_t> m_audioFrames{0};
    // Room for one whole audio frame in stereo, which is enough because AXMixFrames asks for no
    // larger part.
    std::vector<float> m_voiceBuffer = std::vector<float>(AX_FRAME_SAMPLES * 2);
    std::vector<float> m_sum = std::vector<float>(AX_FRAME_SAMPLES * 2);
};

MIXER& Mixer()
{
    static MIXER mixer;
    return mixer;
}

// The input is in tenths of a decibel: 0 gives 1.0, -60 gives 10^-0.3, about 0.5. At -904 and
// below the gain is an exact zero instead of a tiny remainder.
float InputGain(int input)
{
    if (input <= -904)
        return 0.0f;
    return std::pow(10.0f, static_cast<float>(input) / 200.0f);
}

// Balance law: the centre (64) passes both sides at unity, either end silences the other side.
void PanGains(int pan, float* left, float* right)
{
    // Each side falls linearly to 0 at the far end: pan 32 gives left 1 and right 32/64 = 0.5, pan
    // 127 gives left 0 and right 1. The two slopes differ (63 and 64 steps) because 64 is not the
    // exact middle of 0..127.
    pan = std::clamp(pan, 0, 127);
    *left = pan <= 64 ? 1.0f : static_cast<float>(127 - pan) / 63.0f;
    *right = pan >= 64 ? 1.0f : static_cast<float>(pan) / 64.0f;
}

// A voice's mixer channel: its input and pan, and the gains they give.
void SetMixerChannel(AXVPB* voice, int input, int pan)
{
    voice->m_input = input;
    voice->m_pan = pan;
    voice->m_gain = InputGain(input);
    PanGains(pan, &voice->m_left, &voice->m_right);
}

// The voice must point into mixer.m_voices, as its distance from the array's start is the bit
// number.
uint64_t VoiceBit(const MIXER& mixer, const AXVPB* voice)
{
    return uint64_t{1} << (voice - mixer.m_voices);
}

// What a source needs for one part, copied under m_voiceLock so that the source can run after that
// lock is released. The gains already include the input gain.
struct VOICEMIX
{
    AXVoiceSource m_source;
    void* m_user;
    float m_left;
    float m_right;
};

// Plays `frames` of a ring voice into `stereo` (the same sample on both sides); returns how many it played
// before a ring without loop ended (the voice then stops).
uint32_t PlayRing(AXVPB& voice, float* stereo, uint32_t frames)
{
    const AXPBADDR& address = voice.m_address;
    // Both addresses are sample indices and the end is inclusive, so the loop is end - start + 1
    // samples long.
    const uint64_t start = address.loopAddress, end = address.endAddress;
    uint32_t played = 0;
    while (played < frames)
    {
        uint64_t index = voice.m_position >> 16;
        if (index > end)
        {
            // A loop that starts past its end has no samples to return to and also stops; it must
            // not reach the modulo below, whose divisor could be 0.
            if (!address.loopFlag || start > end)
            {
                voice.m_state = AX_PB_STATE_STOP;
                break;
            }
            // The overshoot is carried into the loop, even when the step is longer than the loop:
            // with start 100, end 199 and index 205 it gives 100 + 5 % 100 = 105. The fraction is
            // kept, so the pitch does not drift at the seam.
            index = start + (index - end - 1) % (end - start + 1);
            voice.m_position = index << 16 | (voice.m_position & 0xFFFF);
        }
        float value = address.samples[index];
        if (voice.m_srcType == AX_SRC_TYPE_LINEAR)
        {
            // The last sample blends towards the loop's first one, which avoids a click; without a
            // loop it blends with itself, so nothing past the end is read.
            const uint64_t next = index == end ? (address.loopFlag ? start : index) : index + 1;
            const float fraction = static_cast<float>(voice.m_position & 0xFFFF) / 65536.0f;
            value += (static_cast<float>(address.samples[next]) - value) * fraction;
        }
        stereo[2 * played] = stereo[2 * played + 1] = value / 32768.0f;
        voice.m_position += voice.m_ratio;
        ++played;
    }
    return played;
}

// Mixes `frames` (within one audio frame) into the sum: the rings, then the sources, each in voice order.
void MixPart(MIXER& mixer, float* sum, uint32_t frames)
{
    VOICEMIX running[AX_MAX_VOICES];
    uint32_t count = 0;
    // Until a voice is added the sum is silence; the first source's block is added to silence as it is
    // stored.
    bool silent = true;
    float* buffer = mixer.m_voiceBuffer.data();
    {
        std::lock_guard<std::mutex> hold(mixer.m_voiceLock);
        // Clearing the lowest set bit each time visits the used voices in rising order: bits 1010
        // give voice 1, then voice 3.
        for (uint64_t used = mixer.m_usedVoices; used; used &= used - 1)
        {
            AXVPB& voice = mixer.m_voices[__builtin_ctzll(used)];
            if (voice.m_state != AX_PB_STATE_RUN || !(voice.m_source || voice.m_address.samples))
                continue;
            const float gain = voice.m_gain, left = voice.m_left, right = voice.m_right;
            if (voice.m_source)
            {
                running[count++] = {voice.m_source, voice.m_sourceUser, gain * left, gain * right};
                continue;
            }
            // Rings are added frame by frame and may end early, so the whole part is cleared
            // before the first one.
            if (silent)
                std::fill(sum, sum + frames * 2, 0.0f);
            silent = false;
            // Rings are played here, under the lock that guards their positions.
            const uint32_t got = PlayRing(voice, buffer, frames);
            for (uint32_t i = 0; i < got; ++i)
            {
                sum[2 * i] += buffer[2 * i] * gain * left;
                sum[2 * i + 1] += buffer[2 * i + 1] * gain * right;
            }
        }
    }
    // The sources run without m_voiceLock, which is not recursive, so a source may call functions
    // that take it. m_mixLock is still held by AXMixFrames.
    for (uint32_t v = 0; v < count; ++v)
    {
        // A source may deliver fewer frames than asked; a larger answer is cut to the part's size.
        uint32_t got = std::min(frames, running[v].m_source(running[v].m_user, buffer, frames));
        if (silent)
        {
            ax::StartStereoBlock(sum, buffer, running[v].m_left, running[v].m_right, static_cast<int>(got));
            // The first block stored only `got` frames, and the rest of the sum still holds the
            // previous part.
            std::fill(sum + got * 2, sum + frames * 2, 0.0f);
        }
        else
            ax::MixStereoBlock(sum, buffer, running[v].m_left, running[v].m_right, static_cast<int>(got));
        silent = false;
    }
    if (silent)
        std::fill(sum, sum + frames * 2, 0.0f);
}
} // namespace

void AXInit()
{
    MIXER& mixer = Mixer();
    // The exchange lets one caller through, so the host audio is started once however often AXInit
    // is called before AXQuit.
    if (mixer.m_init.exchange(true))
        return;
    HostAudioStart();
}

void AXQuit()
{
    MIXER& mixer = Mixer();
    if (!mixer.m_init.exchange(false))
        return;
    HostAudioStop();
}

bool AXIsInit()
{
    return Mixer().m_init;
}

// Returns the callback it replaces, so a caller can put it back later. Null turns the callback
// off, and a change is picked up at the start of the next audio frame.
AXUserCallback AXRegisterCallback(AXUserCallback callback)
{
    return Mixer().m_callback.exchange(callback);
}

void AXSetMasterVolume(uint16_t volume)
{
    Mixer().m_masterVolume = volume;
}

uint16_t AXGetMasterVolume()
{
    return Mixer().m_masterVolume;
}

void AXSetCompressor(uint32_t on)
{
    Mixer().m_compressor = on;
}

uint32_t AXGetCompressor()
{
    return Mixer().m_compressor;
}

// Takes the first free voice, or else the one with the lowest priority strictly below the request,
// the first of equals. With all voices taken and 2 the lowest priority, a request of 3 takes the
// first voice with 2, while a request of 2 gets null.
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceDropCallback drop, void* user)
{
    MIXER& mixer = Mixer();
    std::lock_guard<std::recursive_mutex> mixing(mixer.m_mixLock);
    AXVPB* chosen = nullptr;
    AXVoiceDropCallback dropped = nullptr;
    void* droppedUser = nullptr;
    {
        std::lock_guard<std::mutex> hold(mixer.m_voiceLock);
        for (AXVPB& voice : mixer.m_voices)
            if (!voice.m_used)
            {
                chosen = &voice;
                break;
            }
        if (!chosen)
        {
            for (AXVPB& voice : mixer.m_voices)
                if (voice.m_priority < priority && (!chosen || voice.m_priority < chosen->m_priority))
                    chosen = &voice;
            if (!chosen)
                return nullptr;
            dropped = chosen->m_drop;
            droppedUser = chosen->m_dropUser;
        }
        *chosen = AXVPB();
        chosen->m_used = true;
        mixer.m_usedVoices |= VoiceBit(mixer, chosen);
        chosen->m_priority = priority;
        chosen->m_drop = drop;
        chosen->m_dropUser = user;
    }
    // Called after m_voiceLock is released, so the callback may use functions that take it. By now
    // the voice is reset and carries the new owner's priority and callback.
    if (dropped)
        dropped(chosen, droppedUser);
    return chosen;
}

void AXFreeVoice(AXVPB* voice)
{
    if (!voice)
        return;
    MIXER& mixer = Mixer();
    std::lock_guard<std::recursive_mutex> mixing(mixer.m_mixLock);
    std::lock_guard<std::mutex> hold(mixer.m_voiceLock);
    *voice = AXVPB();
    mixer.m_usedVoices &= ~VoiceBit(mixer, voice);
}

void AXSetVoiceSource(AXVPB* voice, AXVoiceSource source, void* user)
{
    if (!voice)
        return;
    // Taking m_mixLock waits for a mix on another thread to end, so once this returns that mix no
    // longer uses the old source or its user data.
    MIXER& mixer = Mixer();
    std::lock_guard<std::recursive_mutex> mixing(mixer.m_mixLock);
    std::lock_guard<std::mutex> hold(mixer.m_voiceLock);
    voice->m_source = source;
    voice->m_sourceUser = user;
}

void AXSetVoiceState(AXVPB* voice, uint16_t state)
{
    if (!voice)
        return;
    std::lock_guard<std::mutex> hold(Mixer().m_voiceLock);
    voice->m_state = state;
}

void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* address)
{
    if (!voice || !address)
        return;
    std::lock_guard<std::mutex> hold(Mixer().m_voiceLock);
    voice->m_address = address->format == AX_PB_FORMAT_PCM16 ? *address : AXPBADDR();
    voice->m_position = static_cast<uint64_t>(address->currentAddress) << 16;
}

void AXSetVoiceSrc(AXVPB* voice, uint32_t type, uint32_t ratio)
{
    if (!voice)
        return;
    std::lock_guard<std::mutex> hold(Mixer().m_voiceLock);
    voice->m_srcType = type;
    voice->m_ratio = ratio;
}

uint32_t AXGetVoiceCurrentAddr(AXVPB* voice)
{
    if (!voice)
        return 0;
    std::lock_guard<std::mutex> hold(Mixer().m_voiceLock);
    // The position is stepped after each frame and wrapped when the next one is played, so between
    // mixes this can lie past the end address.
    return static_cast<uint32_t>(voice->m_position >> 16);
}

void MIXInitChannel(AXVPB* voice, int input, int pan)
{
    if (!voice)
        return;
    std::lock_guard<std::mutex> hold(Mixer().m_voiceLock);
    SetMixerChannel(voice, input, pan);
}

void MIXSetInput(AXVPB* voice, int input)
{
    if (!voice)
        return;
    std::lock_guard<std::mutex> hold(Mixer().m_voiceLock);
    SetMixerChannel(voice, input, voice->m_pan);
}

int MIXGetInput(AXVPB* voice)
{
    // The same level that InputGain turns into silence.
    if (!voice)
        return -904;
    std::lock_guard<std::mutex> hold(Mixer().m_voiceLock);
    return voice->m_input;
}

void MIXSetPan(AXVPB* voice, int pan)
{
    if (!voice)
        return;
    std::lock_guard<std::mutex> hold(Mixer().m_voiceLock);
    SetMixerChannel(voice, voice->m_input, pan);
}

void MIXReleaseChannel(AXVPB* voice)
{
    // Back to the defaults of a new voice, unity on both sides. MIXInitChannel takes the lock and
    // checks for null.
    MIXInitChannel(voice, 0, 64);
}

void AXMixFrames(int16_t* out, uint32_t frames)
{
    MIXER& mixer = Mixer();
    std::lock_guard<std::recursive_mutex> mixing(mixer.m_mixLock);
    float* sum = mixer.m_sum.data();
    while (frames > 0)
    {
        // Runs once per audio frame, however the host splits its requests, and before the voices
        // are read, so its changes are heard in this same frame. m_mixLock is recursive so that
        // the callback may acquire and free voices.
        if (mixer.m_framePos == 0)
            if (AXUserCallback callback = mixer.m_callback)
                callback();
        // Stops at the audio frame's end: with 10 frames left in it and 30 wanted, the first part
        // is 10 and the callback runs before the rest.
        uint32_t part = std::min(frames, AX_FRAME_SAMPLES - mixer.m_framePos);
        MixPart(mixer, sum, part);
        float master = static_cast<float>(mixer.m_masterVolume.load()) / static_cast<float>(AX_MAX_VOLUME);
        ax::FloatsToSamples(out, sum, static_cast<int>(part * 2), master);
        out += part * 2;
        frames -= part;
        mixer.m_framePos += part;
        if (mixer.m_framePos == AX_FRAME_SAMPLES)
        {
            mixer.m_framePos = 0;
            ++mixer.m_audioFrames;
        }
    }
}

uint64_t AXGetAudioFrameCount()
{
    return Mixer().m_audioFrames;
}
