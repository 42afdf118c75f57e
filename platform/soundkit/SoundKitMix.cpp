// The kit's mix: each playing channel's sound resampled to the kit's rate (samples from their frames, streams
// through their windows from the rings), pulled through its DSP chain, spatialised and summed into the
// output block.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "ax/AXBlocks.h"
#include "soundkit/SoundKitInternal.h"

namespace soundkit
{
namespace
{
float Length(const FMOD_VECTOR& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The 3-D attenuation (inverse distance between min and max) and the pan (-1 left .. 1 right).
void Spatialise(const CHANNELSLOT& slot, float* gain, float* pan)
{
    KIT& kit = Kit();
    FMOD_VECTOR d{slot.m_pos.x - kit.m_listenerPos.x, slot.m_pos.y - kit.m_listenerPos.y,
                  slot.m_pos.z - kit.m_listenerPos.z};
    float distance = Length(d);
    float clamped =
        std::clamp(distance, slot.m_minDistance, std::max(slot.m_minDistance, slot.m_maxDistance));
    *gain = clamped > 0 ? slot.m_minDistance / clamped : 1.0f;
    // Right = up × forward (x right, y up, z forward).
    const FMOD_VECTOR& f = kit.m_listenerForward;
    const FMOD_VECTOR& u = kit.m_listenerUp;
    FMOD_VECTOR right{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
    float rightLength = Length(right);
    *pan = distance > 1e-4f && rightLength > 1e-6f
               ? std::clamp((d.x * right.x + d.y * right.y + d.z * right.z) / (distance * rightLength), -1.0f,
                            1.0f)
               : 0.0f;
}

// The frame `index` of a stream window or a sample, channel `side` (mono repeats), as a float.
inline float SampleAt(const int16_t* frames, uint32_t channels, size_t index, int side)
{
    return static_cast<float>(frames[index * channels + (channels > 1 ? side : 0)]) * (1.0f / 32768.0f);
}

// The stereo frame at `position` between the frame it falls in and `next` (a loop's start, or the frame
// itself at a sound's end), into `out`.
inline void BlendFrame(const int16_t* frames, uint32_t channels, double position, size_t next, float* out)
{
    size_t index = static_cast<size_t>(position);
    float frac = static_cast<float>(position - static_cast<double>(index));
    for (int side = 0; side < 2; ++side)
        out[side] = SampleAt(frames, channels, index, side) * (1 - frac) +
                    SampleAt(frames, channels, next, side) * frac;
}

// Takes frames from the stream's ring (a chunk at a time, or what it has) into the slot's window until it
// holds `need` frames; false when the ring had fewer (starving or ended).
bool FillWindow(CHANNELSLOT& slot, SOUNDIMPL* sound, size_t need)
{
    uint32_t channels = sound->m_entry.m_channels;
    size_t have = slot.m_window.Frames(channels);
    if (have >= need)
        return true;
    if (sound->m_user)
    {
        // A user stream: its callback fills decode buffers on this thread.
        while (have < need)
        {
            uint32_t frames = sound->m_decodeBufferFrames;
            int16_t* to = slot.m_window.Extend(frames, channels);
            if (sound->m_pcmRead(reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(sound)), to,
                                 frames * channels * 2) != FMOD_OK)
            {
                slot.m_window.Retract(frames, channels);
                sound->m_starving = true;
                return false;
            }
            have += frames;
        }
        sound->m_starving = false;
        return true;
    }
    STREAMRING& ring = sound->m_ring;
    std::unique_lock<std::mutex> hold(ring.m_lock);
    uint64_t taken = 0;
    while (have < need)
    {
        uint64_t available = ring.m_written - ring.m_read;
        if (available == 0 || ring.m_restartDone != ring.m_restart)
        {
            if (ring.m_end || ring.m_failed)
                return false;
            if (StreamMixWaits())
            {
                StreamWake();
                // The virtual clock waits for the reader, so a run is the same every time.
                if (ring.m_changed.wait_for(hold, std::chrono::seconds(5)) == std::cv_status::timeout)
                {
                    sound->m_starving = true;
                    return false;
                }
                continue;
            }
            sound->m_starving = true;
            StreamWake();
            return false;
        }
        size_t take = static_cast<size_t>(
            std::min<uint64_t>(available, std::max<size_t>(need - have, STREAM_CHUNK_FRAMES)));
        uint64_t from = ring.m_read;
        // The frames from the read position to the written one stay the mixer's until it moves the read
        // position on (the stream thread writes only past them), so they are copied without the lock; no
        // restart can come meanwhile, as that takes the kit lock the mix holds.
        hold.unlock();
        // At most two runs: up to the ring's end, then from its start.
        for (size_t done = 0; done < take;)
        {
            size_t at = static_cast<size_t>((from + done) % STREAM_RING_FRAMES);
            size_t run = std::min(take - done, size_t{STREAM_RING_FRAMES} - at);
            slot.m_window.Append(ring.m_frames + at * channels, run, channels);
            done += run;
        }
        hold.lock();
        ring.m_read += take;
        taken += take;
        have += take;
    }
    // The stream thread is woken once the ring is down to half (room for a chunk): it then has the other
    // half's time to refill it before the mixer finds it empty (and every other stream with room goes in the
    // same pass).
    bool half = !ring.m_end && ring.m_written - ring.m_read <= STREAM_RING_FRAMES / 2 &&
                ring.m_written - (ring.m_read - taken) > STREAM_RING_FRAMES / 2;
    hold.unlock();
    ring.m_changed.notify_all();
    if (half)
        StreamWake();
    sound->m_starving = false;
    return true;
}

// `count` frames read from `frames` (interleaved, `channels`) at `position`, moving by `step` each frame and
// interpolated linearly between a frame and the next (which must exist), into the stereo `out`; returns the
// position after them. At the kit's own rate from a whole frame every read falls on a frame, whose samples
// are the interpolation's result as they are.
double ResampleRun(const int16_t* frames, uint32_t channels, double position, double step, float* out,
                   int count)
{
    constexpr float SCALE = 1.0f / 32768.0f;
    if (step == 1.0 && position == std::floor(position))
    {
        ax::SamplesToStereo(out, frames + static_cast<size_t>(position) * channels, channels, count, SCALE);
        return position + static_cast<double>(count);
    }
    if (channels == 1)
        for (int k = 0; k < count; ++k, position += step)
        {
            size_t index = static_cast<size_t>(position);
            float frac = static_cast<float>(position - static_cast<double>(index));
            float a = frames[index], b = frames[index + 1];
            out[2 * k] = out[2 * k + 1] = (a + (b - a) * frac) * SCALE;
        }
    else
        for (int k = 0; k < count; ++k, position += step)
        {
            size_t index = static_cast<size_t>(position);
            float frac = static_cast<float>(position - static_cast<double>(index));
            for (int side = 0; side < 2; ++side)
            {
                float a = frames[2 * index + side], b = frames[2 * index + 2 + side];
                out[2 * k + side] = (a + (b - a) * frac) * SCALE;
            }
        }
    return position;
}

// Whether a stream's ring has ended (or failed) with every frame taken from it.
bool StreamDrained(STREAMRING& ring)
{
    std::lock_guard<std::mutex> hold(ring.m_lock);
    return (ring.m_end || ring.m_failed) && ring.m_written == ring.m_read;
}

// A stream's frames from its window into `out`; returns how many (fewer than `frames` when the window ran
// short: starving or ended).
int RenderStream(CHANNELSLOT& slot, SOUNDIMPL* sound, float* out, int frames)
{
    uint32_t channels = sound->m_entry.m_channels;
    double step = slot.m_frequency / static_cast<double>(AX_SAMPLE_RATE);
    size_t need = static_cast<size_t>(slot.m_position + step * frames) + 2;
    bool full = FillWindow(slot, sound, need);
    size_t have = slot.m_window.Frames(channels);
    // The frames whose next frame is in the window.
    int i = have >= 2 && slot.m_position < static_cast<double>(have - 1)
                ? static_cast<int>(std::min<double>(
                      frames, std::ceil((static_cast<double>(have - 1) - slot.m_position) / step)))
                : 0;
    const int16_t* window = slot.m_window.Data();
    slot.m_position = ResampleRun(window, channels, slot.m_position, step, out, i);
    if (!full && i < frames && !sound->m_user && StreamDrained(sound->m_ring))
    {
        // The stream has ended: its last frame, which has no next one, plays as it is (as a sample's last
        // frame does), then the source ends.
        for (; i < frames && slot.m_position < static_cast<double>(have); ++i, slot.m_position += step)
            BlendFrame(window, channels, slot.m_position, static_cast<size_t>(slot.m_position), out + 2 * i);
        slot.m_sourceEnded = true;
    }
    size_t consumed = std::min(static_cast<size_t>(slot.m_position), have);
    slot.m_window.Consume(consumed, channels);
    slot.m_position -= static_cast<double>(consumed);
    slot.m_played += consumed;
    return i;
}

// A sample's frames into `out`, wrapping at its loop; returns how many (fewer than `frames` when a one-shot
// ended).
int RenderSample(CHANNELSLOT& slot, SOUNDIMPL* sound, float* out, int frames)
{
    const int16_t* pcm = sound->m_pcm;
    if (!pcm)
    {
        slot.m_sourceEnded = true;
        return 0;
    }
    uint32_t channels = sound->m_entry.m_channels;
    double step = slot.m_frequency / static_cast<double>(AX_SAMPLE_RATE);
    double end = sound->m_entry.m_frames;
    bool loop = sound->IsLooping();
    double loopStart = sound->m_entry.m_loopStart;
    double loopEnd = sound->m_entry.m_loopEnd ? sound->m_entry.m_loopEnd : end;
    double stop = loop ? loopEnd : end;
    int i = 0;
    while (i < frames)
    {
        if (loop && slot.m_position >= loopEnd)
            slot.m_position = loopStart + std::fmod(slot.m_position - loopStart, loopEnd - loopStart);
        if (slot.m_position >= end)
        {
            slot.m_sourceEnded = true;
            return i;
        }
        // The frames whose next frame still lies before the stop, in one run.
        int run =
            static_cast<int>(std::min<double>(frames - i, std::ceil((stop - 1.0 - slot.m_position) / step)));
        if (run <= 0)
        {
            // The last frame before the stop: its neighbour is the loop's start (or itself at the end).
            BlendFrame(pcm, channels, slot.m_position,
                       loop ? static_cast<size_t>(loopStart) : static_cast<size_t>(slot.m_position),
                       out + 2 * i);
            slot.m_position += step;
            ++i;
            continue;
        }
        slot.m_position = ResampleRun(pcm, channels, slot.m_position, step, out + 2 * i, run);
        i += run;
    }
    return i;
}

// The channel's sound resampled to the kit's rate into the source unit's block (silence past its end).
void RenderSource(CHANNELSLOT& slot, float* out, int frames)
{
    SOUNDIMPL* sound = slot.m_sound;
    int i = 0;
    if (sound && !slot.m_sourceEnded)
        i = sound->m_stream || sound->m_user ? RenderStream(slot, sound, out, frames)
                                             : RenderSample(slot, sound, out, frames);
    std::fill(out + 2 * i, out + frames * 2, 0.0f);
}

// A block of silence that nothing writes.
const float* SilentBlock()
{
    static const float silence[BLOCK_FRAMES * 2] = {};
    return silence;
}

// One block of a unit, kept for the rest of the mix's tick: its source, or its inputs (one passes its block
// through, several are summed), then its effect.
const float* Pull(DSPUNIT* unit, uint64_t tick, int frames)
{
    if (unit->m_tick == tick)
        return unit->m_output;
    if (unit->m_visiting)
    {
        // A unit fed by its own output: the loop reads silence. What the unit summed so far is dropped.
        std::fill(unit->m_cache, unit->m_cache + frames * 2, 0.0f);
        return SilentBlock();
    }
    unit->m_visiting = true;
    float* own = unit->m_cache;
    const float* out = own;
    if (unit->m_role == DSPROLE_SOURCE)
        RenderSource(*unit->m_channel, own, frames);
    else
    {
        if (unit->m_inputs.size() == 1)
            out = Pull(unit->m_inputs[0], tick, frames);
        else
        {
            std::fill(own, own + frames * 2, 0.0f);
            for (DSPUNIT* input : unit->m_inputs)
                ax::AddBlock(own, Pull(input, tick, frames), frames * 2);
        }
        if (unit->m_role == DSPROLE_EFFECT && unit->m_effect && unit->m_active && !unit->m_bypass)
        {
            unit->m_effect->Process(out, own, frames);
            out = own;
        }
    }
    unit->m_visiting = false;
    unit->m_tick = tick;
    unit->m_output = out;
    return out;
}

// The first playing slot from `from` on (MAX_CHANNELS when none is left).
int NextPlaying(const KIT& kit, int from)
{
    uint64_t later = from < MAX_CHANNELS ? kit.m_playingSlots >> from << from : 0;
    return later ? __builtin_ctzll(later) : MAX_CHANNELS;
}
} // namespace

bool IsAudible(const CHANNELSLOT& slot)
{
    return slot.m_playing && !slot.m_paused && !(slot.m_group && slot.m_group->m_paused);
}

void MixBlock(float* out, int frames)
{
    KIT& kit = Kit();
    uint64_t tick = ++kit.m_tick;
    // The first block mixed is added to silence as it is stored; with none the output is silence.
    bool silent = true;
    for (int c = NextPlaying(kit, 0); c < kit.m_maxChannels; c = NextPlaying(kit, c + 1))
    {
        CHANNELSLOT& slot = kit.m_slots[c];
        if (!IsAudible(slot))
        {
            slot.m_audibility = 0;
            continue;
        }
        const float* block = Pull(&slot.m_head, tick, frames);
        GROUPIMPL* group = slot.m_group ? slot.m_group : &kit.m_master;
        float gain = slot.m_volume * group->m_volume * kit.m_master.m_volume;
        if (slot.m_mute || group->m_mute || kit.m_master.m_mute)
            gain = 0;
        float left = gain, right = gain;
        if (slot.m_sound && slot.m_sound->Is3D())
        {
            float attenuation = 1, pan = 0;
            Spatialise(slot, &attenuation, &pan);
            left = gain * attenuation * std::min(1.0f, 1.0f - pan);
            right = gain * attenuation * std::min(1.0f, 1.0f + pan);
        }
        slot.m_audibility = std::max(left, right);
        if (silent)
            ax::StartStereoBlock(out, block, left, right, frames);
        else
            ax::MixStereoBlock(out, block, left, right, frames);
        silent = false;
        if (slot.m_sourceEnded)
            EndSlot(slot);
    }
    if (silent)
        std::fill(out, out + frames * 2, 0.0f);
}

uint32_t VoiceSource(void*, float* stereo, uint32_t frames)
{
    TheSystem()->mixOutput(stereo, frames);
    return frames;
}
} // namespace soundkit
