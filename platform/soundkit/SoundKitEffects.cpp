// The 14 effects: biquad filters (the audio EQ cookbook's), delay lines, a Freeverb-style reverberator, a
// delay-line pitch shifter, envelope followers.
#include "soundkit/SoundKitEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ax/AX.h"
#include "ax/AXBlocks.h"

namespace soundkit
{
namespace
{
// Frames per second for every effect here: times and frequencies held in parameters become frame
// counts or phase steps through it. Audio blocks are interleaved stereo floats, so a block of
// `frames` holds 2 * frames values.
constexpr float RATE = static_cast<float>(AX_SAMPLE_RATE);
constexpr float PI = 3.14159265358979f;

// Decibels of amplitude to a linear factor: 0 gives 1, -20 gives 0.1, and 6 gives about 2.
float DbToGain(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

// Millibels (hundredths of a dB) to a gain; -10000 and below is silence.
float MbToGain(float mb)
{
    // Dividing by 2000 joins the hundredths of a dB with the 20 of an amplitude ratio: -2000 gives
    // 0.1 and 1000 gives about 3.16. The lower bound gives an exact 0, where the power alone would
    // leave 0.00001.
    return mb <= -10000.0f ? 0.0f : std::pow(10.0f, mb / 2000.0f);
}

// --- parameter tables (index order = the engine's group order) ---
const PARAMETERINFO OSCILLATOR_INFO[] = {{0, 5, 0}, {1, 22000, 220}};
// A row holds the minimum, the maximum and the default. Its place in the table is the index into
// m_params, so moving a row changes which value an effect reads. Here: cutoff in Hz, then
// resonance.
const PARAMETERINFO LOWPASS_INFO[] = {{10, 22000, 5000}, {1, 10, 1}};
const PARAMETERINFO HIGHPASS_INFO[] = {{10, 22000, 5000}, {1, 10, 1}};
// Index 0 is the delay in milliseconds, 1 the share of each echo that is fed back, 3 the dry level
// and 4 the wet level.
const PARAMETERINFO ECHO_INFO[] = {{10, 5000, 500}, {0, 1, 0.5f}, {0, 16, 0}, {0, 1, 1}, {0, 1, 1}};
// Dry level, wet level, sweep depth and sweep rate in Hz. FLANGE sizes its line for a depth of at
// most 1.
const PARAMETERINFO FLANGE_INFO[] = {{0, 1, 0.45f}, {0, 1, 0.55f}, {0.01f, 1, 1}, {0, 20, 0.1f}};
const PARAMETERINFO DISTORTION_INFO[] = {{0, 1, 0.5f}};
// The peak's fall time in milliseconds, the lowest peak that is still taken at its own value, and
// the largest gain.
const PARAMETERINFO NORMALIZE_INFO[] = {{0, 20000, 5000}, {0, 1, 0.1f}, {1, 100000, 20}};
// Centre in Hz, width in octaves and a linear gain. The gain's minimum stays above 0 because
// Peaking divides by its square root.
const PARAMETERINFO PARAMEQ_INFO[] = {{20, 22000, 8000}, {0.2f, 5, 1}, {0.05f, 3, 1}};
const PARAMETERINFO PITCHSHIFT_INFO[] = {{0.5f, 2, 1}, {256, 4096, 1024}, {1, 32, 4}, {0, 16, 0}};
// Dry level, the wet levels of the three taps, delay in milliseconds, sweep rate in Hz, sweep
// depth and feedback. The maxima of delay and depth bound the line length that CHORUS allocates.
const PARAMETERINFO CHORUS_INFO[] = {{0, 1, 0.5f}, {0, 1, 0.5f},  {0, 1, 0.5f},  {0, 1, 0.5f},
                                     {0, 100, 40}, {0, 20, 0.8f}, {0, 1, 0.03f}, {-1, 1, 0}};
// Room size, damping, wet level, dry level, stereo width, and a freeze switch that counts as on
// from 0.5.
const PARAMETERINFO REVERB_INFO[] = {{0, 1, 0.5f},  {0, 1, 0.5f}, {0, 1, 0.33f},
                                     {0, 1, 0.66f}, {0, 1, 1},    {0, 1, 0}};
// Threshold in dB, attack and release in milliseconds, make-up gain in dB. Attack and release have
// minima above 0, which keeps the divisions in COMPRESSOR finite.
const PARAMETERINFO COMPRESSOR_INFO[] = {{-60, 0, 0}, {10, 200, 50}, {20, 1000, 50}, {0, 30, 0}};
// Levels are in millibels and go through MbToGain; decay and delays are in seconds. The two delays
// add up to at most 0.3 + 0.1 = 0.4 s, which must stay inside the 0.45 s pre-delay line of
// SFXREVERB.
const PARAMETERINFO SFXREVERB_INFO[] = {
    {-10000, 0, 0},  {-10000, 0, 0},         {-10000, 0, 0},    {0, 10, 10},       {0.1f, 20, 1},
    {0.1f, 2, 0.5f}, {-10000, 1000, -10000}, {0, 0.3f, 0.02f},  {-10000, 2000, 0}, {0, 0.1f, 0.04f},
    {0, 100, 100},   {0, 100, 100},          {20, 20000, 5000}, {-10000, 0, 0},    {20, 1000, 250}};
const PARAMETERINFO LOWPASS_SIMPLE_INFO[] = {{10, 22000, 5000}};

// Two sides' frames (the left, then the right), in the lanes' order of the low half of a FLOAT4 (the high
// half 0). One 64-bit move each way where SSE2 has it.
inline ax::FLOAT4 LoadPair(const float* from)
{
#if defined(__SSE2__)
    // Exactly eight bytes are read, so the last frame of a buffer can be loaded without touching
    // memory past it, and the address needs no 16-byte alignment.
    return (ax::FLOAT4)_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)));
#else
    ax::FLOAT4 value = {from[0], from[1], 0.0f, 0.0f};
    return value;
#endif
}

// Writes the two low lanes only; the frame after `to` keeps its contents, whatever the high lanes
// hold.
inline void StorePair(float* to, ax::FLOAT4 value)
{
#if defined(__SSE2__)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_castps_si128((__m128)value));
#else
    to[0] = value[0];
    to[1] = value[1];
#endif
}

inline ax::FLOAT4 Splat(float value)
{
    return ax::FLOAT4{value, value, value, value};
}

// A biquad of the audio EQ cookbook, one state per side.
struct BIQUAD
{
    // Coefficients already divided by a0; the initial values pass the signal through unchanged.
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // The last two inputs and outputs of each side. They carry the filter across block borders, so
    // blocks must be given in order.
    float x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};

    // Divides everything by a0, so that Process needs no division per frame. The history is left
    // alone, and a coefficient change in mid-signal goes on from the current state.
    void Set(float nb0, float nb1, float nb2, float a0, float na1, float na2)
    {
        b0 = nb0 / a0;
        b1 = nb1 / a0;
        b2 = nb2 / a0;
        a1 = na1 / a0;
        a2 = na2 / a0;
    }
    void Lowpass(float cutoff, float q)
    {
        // The cutoff is held just under half the rate. At half the rate sin(w) would reach 0, and
        // above it the frequency would fold back. The table allows 22000 Hz, so the limit matters
        // whenever RATE is below about 44900.
        float w = 2 * PI * std::min(cutoff, RATE * 0.49f) / RATE, c = std::cos(w),
              alpha = std::sin(w) / (2 * q);
        // At frequency 0 the gain is 1: the b terms add up to 2 * (1 - c), and so do the a terms.
        Set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    void Highpass(float cutoff, float q)
    {
        float w = 2 * PI * std::min(cutoff, RATE * 0.49f) / RATE, c = std::cos(w),
              alpha = std::sin(w) / (2 * q);
        // The b terms add up to 0, so a constant input dies away, while the highest frequencies
        // pass at gain 1.
        Set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    void Peaking(float centre, float octaves, float gain)
    {
        // `a` is the square root of the gain, because it is applied once in the numerator and once
        // in the denominator: at the centre the two together give a * a = gain.
        float a = std::sqrt(gain), w = 2 * PI * std::min(centre, RATE * 0.49f) / RATE;
        // Turns a width in octaves into the filter's alpha. The w / sin(w) factor makes up for the
        // narrowing of bands near the top of the spectrum. The limit on w keeps sin(w) above 0.
        float alpha = std::sin(w) * std::sinh(std::log(2.0f) / 2 * octaves * w / std::sin(w));
        float c = std::cos(w);
        // With a gain of 1, `a` is 1 and numerator and denominator are equal, so the signal passes
        // unchanged.
        Set(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
    }
    // Clears the history only; the coefficients stay, so the filter can go on without another
    // Update.
    void Reset()
    {
        for (int s = 0; s < 2; ++s)
            x1[s] = x2[s] = y1[s] = y2[s] = 0;
    }
    void Process(const float* in, float* out, int frames)
    {
        // The two sides in the low lanes of one vector, each lane with the scalar formula's operations in its
        // order.
        const ax::FLOAT4 c0 = Splat(b0), c1 = Splat(b1), c2 = Splat(b2), d1 = Splat(a1), d2 = Splat(a2);
        ax::FLOAT4 px1 = {x1[0], x1[1], 0, 0}, px2 = {x2[0], x2[1], 0, 0};
        ax::FLOAT4 py1 = {y1[0], y1[1], 0, 0}, py2 = {y2[0], y2[1], 0, 0};
        for (int i = 0; i < frames; ++i)
        {
            const ax::FLOAT4 x = LoadPair(in + 2 * i);
            // The output depends on the two outputs before it, so frames must go one after
            // another; only the two sides can run in parallel.
            const ax::FLOAT4 y = c0 * x + c1 * px1 + c2 * px2 - d1 * py1 - d2 * py2;
            // The older value is replaced first; the other order would put the newest sample in
            // both places.
            px2 = px1;
            px1 = x;
            py2 = py1;
            py1 = y;
            StorePair(out + 2 * i, y);
        }
        // Saves the history for the next block. The high lanes are always 0 and are dropped.
        for (int side = 0; side < 2; ++side)
        {
            x1[side] = px1[side];
            x2[side] = px2[side];
            y1[side] = py1[side];
            y2[side] = py2[side];
        }
    }
};

// A stereo delay line (each frame's two sides together) with fractional reads.
struct DELAYLINE
{
    std::vector<float> m_frames; // interleaved
    // The frame that the next write fills. Until it is written it holds the oldest frame, Size()
    // frames back.
    size_t m_write = 0;

    // Sets a new length and silences the line. At least two frames are kept, so that a tap's two
    // neighbours are different frames. Pointers into m_frames taken before the call are no longer
    // valid.
    void Resize(size_t frames)
    {
        m_frames.assign(2 * std::max<size_t>(frames, 2), 0.0f);
        m_write = 0;
    }
    // Length in frames; 0 until the first Resize, which is how effects that size their line in
    // Process notice their first block.
    size_t Size() const { return m_frames.size() / 2; }
    // Where a read `delay` frames ago (1 .. Size()-1) falls, the same on both sides: two neighbouring frames
    // and their shares.
    struct TAP
    {
        size_t m_first;
        size_t m_second;
        float m_firstShare;
        float m_secondShare;
    };
    TAP Tap(float delay) const
    {
        // Signed conversions: every value here is small and not negative, and they are single instructions.
        const int64_t frames = static_cast<int64_t>(Size());
        const float size = static_cast<float>(frames);
        // Counted back from the write position before Advance. With 100 frames, a write position
        // of 10 and a delay of 12.25, this is -2.25 and wraps to 97.75: frame 97 gets a share of
        // 0.25 and frame 98 a share of 0.75.
        float position = static_cast<float>(static_cast<int64_t>(m_write)) - delay;
        if (position < 0)
            position += size;
        // Outside the line (or not a number): its start.
        if (!(position >= 0) || !(position < size))
            position = 0;
        int64_t i0 = static_cast<int64_t>(position);
        // The neighbour of the last frame is frame 0, since the line is a ring.
        int64_t i1 = i0 + 1 == frames ? 0 : i0 + 1;
        float frac = position - static_cast<float>(i0);
        return TAP{static_cast<size_t>(i0), static_cast<size_t>(i1), 1 - frac, frac};
    }
    // Up to four taps at once, a lane each, with Tap's arithmetic; `delays` in 1 .. Size()-1.
    void Taps(ax::FLOAT4 delays, int32_t first[4], int32_t second[4], ax::FLOAT4* firstShares,
              ax::FLOAT4* secondShares) const
    {
        const int32_t frames = static_cast<int32_t>(Size());
        const ax::FLOAT4 size = Splat(static_cast<float>(frames)), zero = Splat(0.0f);
        ax::FLOAT4 position = Splat(static_cast<float>(static_cast<int64_t>(m_write))) - delays;
        // The comparisons and choices work lane by lane, as Tap's two ifs do for one value. The
        // range check must come before the conversion to integers, so that the indices always lie
        // inside the line.
        position = position < zero ? position + size : position;
        position = position >= zero && position < size ? position : zero;
        // Truncation equals rounding down here, because no lane is negative any more.
        const ax::INT4 i0 = __builtin_convertvector(position, ax::INT4);
        const ax::INT4 next = i0 + 1;
        const ax::INT4 i1 = next == frames ? ax::INT4{0, 0, 0, 0} : next;
        const ax::FLOAT4 frac = position - __builtin_convertvector(i0, ax::FLOAT4);
        memcpy(first, &i0, sizeof(i0));
        memcpy(second, &i1, sizeof(i1));
        *firstShares = Splat(1.0f) - frac;
        *secondShares = frac;
    }
    float Read(int side, const TAP& tap) const
    {
        const float* frames = m_frames.data();
        return frames[2 * tap.m_first + side] * tap.m_firstShare +
               frames[2 * tap.m_second + side] * tap.m_secondShare;
    }
    // Both sides of a read (Read's arithmetic in each lane) from a tap's frames and shares.
    ax::FLOAT4 ReadPair(size_t first, size_t second, float firstShare, float secondShare) const
    {
        const float* frames = m_frames.data();
        return LoadPair(frames + 2 * first) * Splat(firstShare) +
               LoadPair(frames + 2 * second) * Splat(secondShare);
    }
    // Fills one side of the current frame without moving on; both sides must be written before
    // Advance.
    void Write(int side, float value) { m_frames[2 * m_write + side] = value; }
    void WritePair(ax::FLOAT4 value) { StorePair(m_frames.data() + 2 * m_write, value); }
    // Ends a frame. Taps computed before this call and after it differ by one frame for the same
    // delay.
    void Advance()
    {
        if (++m_write == Size())
            m_write = 0;
    }
    // Silences the line but keeps its length and write position; in an all-zero ring the position
    // makes no difference.
    void Reset() { std::fill(m_frames.begin(), m_frames.end(), 0.0f); }
};

// A generator: the input is ignored and both sides get the same value. The phase counts in cycles
// from 0 up to 1 and is carried from block to block, so the wave has no jump at block borders.
class OSCILLATOR : public EFFECT
{
public:
    void Process(const float*, float* out, int frames) override
    {
        int type = static_cast<int>(m_params[0]);
        // Cycles per frame, so that after RATE frames the phase has gone through as many cycles as
        // the frequency in Hz.
        float step = m_params[1] / RATE;
        for (int i = 0; i < frames; ++i)
        {
            float p = m_phase, v = 0;
            switch (type)
            {
            case 0:
                v = std::sin(2 * PI * p);
                break;
            case 1:
                v = p < 0.5f ? 1.0f : -1.0f;
                break;
            case 2:
                v = 2 * p - 1;
                break;
            case 3:
                v = 1 - 2 * p;
                break;
            case 4:
                // Rises from -1 to 1 in the first half cycle and falls back in the second: a phase
                // of 0.25 gives 0, 0.5 gives 1 and 0.75 gives 0.
                v = p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
                break;
            default:
                // A linear congruential step that relies on the wrap of unsigned 32-bit
                // arithmetic. The same start value gives the same noise each time.
                m_noise = m_noise * 1664525u + 1013904223u;
                // The upper 24 bits divided by 2^23 span 0 to just under 2, so the result lies
                // from -1 to just under 1. The low bits of such a generator repeat quickly and are
                // dropped.
                v = static_cast<float>(m_noise >> 8) / 8388608.0f - 1.0f;
                break;
            }
            out[2 * i] = out[2 * i + 1] = v;
            m_phase += step;
            // Keeps only the fraction; a phase that grew without end would lose precision as a
            // float.
            m_phase -= std::floor(m_phase);
        }
    }
    void Reset() override { m_phase = 0; }

private:
    float m_phase = 0;
    uint32_t m_noise = 12345;
};

// One class for three filter types, differing only in how Update turns the parameters into
// coefficients. Process needs Update to have run first, which CreateEffect sees to.
class FILTER : public EFFECT
{
public:
    explicit FILTER(FMOD_DSP_TYPE type) : m_type(type) {}
    void Process(const float* in, float* out, int frames) override { m_biquad.Process(in, out, frames); }
    void Reset() override { m_biquad.Reset(); }

protected:
    // Runs when a parameter changes, so the sines and divisions are not repeated per block. The
    // last branch takes any type other than the two named, and CreateEffect passes only the
    // equaliser there.
    void Update() override
    {
        if (m_type == FMOD_DSP_TYPE_LOWPASS)
            m_biquad.Lowpass(m_params[0], m_params[1]);
        else if (m_type == FMOD_DSP_TYPE_HIGHPASS)
            m_biquad.Highpass(m_params[0], m_params[1]);
        else
            m_biquad.Peaking(m_params[0], m_params[1], m_params[2]);
    }

private:
    FMOD_DSP_TYPE m_type;
    BIQUAD m_biquad;
};

// A feedback echo whose line is exactly as long as the delay, so one position serves for both
// reading and writing.
class ECHO : public EFFECT
{
public:
    void Process(const float* in, float* out, int frames) override
    {
        float delay = m_params[0] * RATE / 1000.0f;
        size_t size = static_cast<size_t>(delay);
        // True on the first block, when the line is empty, and whenever the delay changes by a
        // whole frame. Resizing clears the line, so echoes still sounding at that moment are
        // dropped.
        if (m_line.Size() != size)
            m_line.Resize(size);
        float decay = m_params[1], dry = m_params[3], wet = m_params[4];
        // Taken after the possible Resize, which may move the storage.
        float* line = m_line.m_frames.data();
        size_t write = m_line.m_write, length = m_line.Size();
        for (int i = 0; i < frames; ++i)
        {
            for (int s = 0; s < 2; ++s)
            {
                float x = in[2 * i + s];
                // The oldest frame of a line of exactly `delay` frames.
                float echoed = line[2 * write + s];
                // The echo must be read before this line overwrites it. With a decay of 0.5, a
                // single click of 1 comes back as 1, 0.5, 0.25 and so on, one delay apart, before
                // the wet level is applied.
                line[2 * write + s] = x + echoed * decay;
                out[2 * i + s] = dry * x + wet * echoed;
            }
            if (++write == length)
                write = 0;
        }
        // The loop works on a local copy of the position; without this the next block would start
        // again at the old frame.
        m_line.m_write = write;
    }
    void Reset() override { m_line.Reset(); }

private:
    DELAYLINE m_line;
};

class FLANGE : public EFFECT
{
public:
    // 20 ms of line for a sweep that reaches at most 10 ms plus one frame.
    FLANGE() { m_line.Resize(static_cast<size_t>(RATE * 0.02f)); }
    void Process(const float* in, float* out, int frames) override
    {
        float dry = m_params[0], wet = m_params[1], depth = m_params[2], rate = m_params[3];
        // The sweep's full range in frames, 10 ms at depth 1. The sine is mapped to 0 .. 1, so the
        // delay runs from 1 to 1 + maxDelay and keeps Tap's lower limit of 1.
        float maxDelay = RATE * 0.01f * depth;
        // The sweep is computed at the block's ends and followed linearly between them.
        float start = 1.0f + maxDelay * (0.5f + 0.5f * std::sin(2 * PI * m_phase));
        // The sweep's phase in cycles after this block. It is wrapped and stored at the end, so
        // the next block starts at the delay this one was heading for as long as the parameters
        // stay the same.
        float endPhase = m_phase + rate / RATE * static_cast<float>(frames);
        float end = 1.0f + maxDelay * (0.5f + 0.5f * std::sin(2 * PI * endPhase));
        const ax::FLOAT4 dryPair = Splat(dry), wetPair = Splat(wet);
        for (int i = 0; i < frames; ++i)
        {
            float delay = start + (end - start) * static_cast<float>(i) / static_cast<float>(frames);
            DELAYLINE::TAP tap = m_line.Tap(delay);
            const ax::FLOAT4 input = LoadPair(in + 2 * i);
            // Written first: the shortest delay reads the frame just written.
            m_line.WritePair(input);
            StorePair(out + 2 * i,
                      dryPair * input + wetPair * m_line.ReadPair(tap.m_first, tap.m_second, tap.m_firstShare,
                                                                  tap.m_secondShare));
            m_line.Advance();
        }
        m_phase = endPhase - std::floor(endPhase);
    }
    void Reset() override { m_line.Reset(); }

private:
    DELAYLINE m_line;
    float m_phase = 0;
};

class DISTORTION : public EFFECT
{
public:
    void Process(const float* in, float* out, int frames) override
    {
        // Kept below 1, where the next line would divide by 0.
        float level = std::min(m_params[0], 0.999f);
        float k = 2 * level / (1 - level);
        for (int i = 0; i < frames * 2; ++i)
        {
            float x = in[i];
            // A soft clipper that maps 0 to 0 and 1 to 1 and bends the values between. At level
            // 0.5, k is 2 and an input of 0.5 becomes 3 * 0.5 / 2 = 0.75. At level 0, k is 0 and
            // the signal passes unchanged.
            out[i] = (1 + k) * x / (1 + k * std::fabs(x));
        }
    }
};

class NORMALIZE : public EFFECT
{
public:
    void Process(const float* in, float* out, int frames) override
    {
        // The fall time in frames; the minimum of 1 ms prevents a division by 0 when the parameter
        // is 0.
        float fade = std::max(m_params[0], 1.0f) * RATE / 1000.0f;
        float fall = std::exp(-1.0f / fade);
        float threshold = std::max(m_params[1], 1e-4f), maxAmp = m_params[2];
        for (int i = 0; i < frames; ++i)
        {
            // One peak is taken over both sides and one gain applied to both, so the balance
            // between left and right is kept.
            float peak = std::max(std::fabs(in[2 * i]), std::fabs(in[2 * i + 1]));
            // Jumps up to a louder peak at once and otherwise falls exponentially, to about 37%
            // over the fade time.
            m_peak = std::max(peak, m_peak * fall);
            // Brings the tracked peak to 1. With the defaults, a peak of 0.5 gives a gain of 2,
            // while a peak of 0.05 counts as the threshold 0.1 and gives 10. The threshold keeps
            // near silence from being raised without limit.
            float gain = std::min(maxAmp, 1.0f / std::max(m_peak, threshold));
            out[2 * i] = in[2 * i] * gain;
            out[2 * i + 1] = in[2 * i + 1] * gain;
        }
    }
    void Reset() override { m_peak = 0; }

private:
    float m_peak = 0;
};

// Two read taps slide through a delay line at the pitch ratio, each faded in and out over the window, half a
// window apart, so their sum is continuous.
class PITCHSHIFT : public EFFECT
{
public:
    void Process(const float* in, float* out, int frames) override
    {
        // The window is twice the parameter, in frames: 1024 gives 2048 frames and a line of 2052.
        // The four extra frames leave room for the added delay of 1 and the interpolation's
        // neighbour.
        float window = std::clamp(m_params[1], 256.0f, 4096.0f) * 2;
        if (m_line.Size() != static_cast<size_t>(window) + 4)
        {
            m_line.Resize(static_cast<size_t>(window) + 4);
            // The old offset belonged to the old window and could lie outside the new one.
            m_offset = 0;
        }
        float pitch = m_params[0];
        for (int i = 0; i < frames; ++i)
        {
            for (int s = 0; s < 2; ++s)
                m_line.Write(s, in[2 * i + s]);
            float sums[2] = {0, 0};
            for (int tap = 0; tap < 2; ++tap)
            {
                // The second tap runs half a window from the first, and the next line wraps both
                // into 0 .. window.
                float d = m_offset + tap * window / 2;
                d -= std::floor(d / window) * window;
                float weight = std::sin(PI * d / window);
                // Squaring gives sin² for one tap and cos² for the other, so the weights add up to
                // 1. A tap's weight is 0 where its delay wraps between 0 and the window, which
                // hides the jump.
                weight *= weight;
                // The added 1 keeps the delay inside Tap's range, which starts at 1.
                DELAYLINE::TAP read = m_line.Tap(d + 1);
                for (int s = 0; s < 2; ++s)
                    sums[s] += weight * m_line.Read(s, read);
            }
            out[2 * i] = sums[0];
            out[2 * i + 1] = sums[1];
            m_line.Advance();
            // The read point moves at `pitch` while the write point moves at 1: the delay shrinks by pitch-1.
            m_offset -= pitch - 1;
            // Wraps in both directions. At pitch 2 the delay shrinks by 1 each frame and re-enters
            // at the window's end; at pitch 0.5 it grows by half a frame and re-enters at 0.
            m_offset -= std::floor(m_offset / window) * window;
        }
    }
    void Reset() override { m_line.Reset(); }

private:
    DELAYLINE m_line;
    float m_offset = 0;
};

// Three copies of the signal at delays that sweep a third of a cycle apart, each with its own wet
// level, are added to the dry signal. The first copy also feeds the line.
class CHORUS : public EFFECT
{
public:
    // 250 ms of line covers the longest sweep: 100 ms of delay, doubled at depth 1, plus one
    // frame.
    CHORUS() { m_line.Resize(static_cast<size_t>(RATE * 0.25f)); }
    void Process(const float* in, float* out, int frames) override
    {
        float dry = m_params[0], delay = m_params[4] * RATE / 1000.0f, rate = m_params[5];
        float depth = m_params[6], feedback = m_params[7];
        // Each tap's sweep at the block's ends, followed linearly between them.
        float endPhase = m_phase + rate / RATE * static_cast<float>(frames);
        float start[3], step[3];
        for (int tap = 0; tap < 3; ++tap)
        {
            // With the depth at most 1 the bracket never goes below 0, so the delay is at least 1
            // frame. The reads below come before the write and rely on that.
            start[tap] = 1 + delay * (1 + depth * std::sin(2 * PI * (m_phase + tap / 3.0f)));
            float end = 1 + delay * (1 + depth * std::sin(2 * PI * (endPhase + tap / 3.0f)));
            step[tap] = (end - start[tap]) / static_cast<float>(frames);
        }
        // The three taps' reads go as three lanes of one vector (the fourth repeats the first), each frame's
        // two sides as a pair: every lane does the scalar step's arithmetic.
        const ax::FLOAT4 starts = {start[0], start[1], start[2], start[0]};
        const ax::FLOAT4 steps = {step[0], step[1], step[2], step[0]};
        const ax::FLOAT4 wets[3] = {Splat(m_params[1]), Splat(m_params[2]), Splat(m_params[3])};
        const ax::FLOAT4 dryPair = Splat(dry), fed = Splat(feedback), zero = Splat(0.0f);
        for (int i = 0; i < frames; ++i)
        {
            int32_t first[4], second[4];
            ax::FLOAT4 firstShares, secondShares;
            m_line.Taps(starts + steps * static_cast<float>(i), first, second, &firstShares, &secondShares);
            // The first tap is also the one fed back.
            const ax::FLOAT4 fedBack =
                m_line.ReadPair(static_cast<size_t>(first[0]), static_cast<size_t>(second[0]), firstShares[0],
                                secondShares[0]);
            ax::FLOAT4 taps = zero + wets[0] * fedBack;
            for (int tap = 1; tap < 3; ++tap)
                taps = taps + wets[tap] * m_line.ReadPair(static_cast<size_t>(first[tap]),
                                                          static_cast<size_t>(second[tap]), firstShares[tap],
                                                          secondShares[tap]);
            const ax::FLOAT4 input = LoadPair(in + 2 * i);
            // The feedback uses the first tap before its wet level, so setting that level to 0
            // silences the tap in the output but not in the loop.
            m_line.WritePair(input + fed * fedBack);
            StorePair(out + 2 * i, dryPair * input + taps);
            m_line.Advance();
        }
        m_phase = endPhase - std::floor(endPhase);
    }
    void Reset() override { m_line.Reset(); }

private:
    DELAYLINE m_line;
    float m_phase = 0;
};

// The Freeverb structure: eight damped feedback combs in parallel and four allpasses in series per side. It
// works through runs of frames: every comb and allpass is longer than a run, so each reads a run's delayed
// frames before it writes any of them; a side's eight combs go together so that their feedback loops overlap.
struct FREEVERB
{
    // Frames the effects give the core at once.
    static constexpr int RUN = 256;

    // A ring buffer holding one loop. m_index is the oldest frame, which is read and then
    // overwritten; m_store is the last output of the damping filter inside the loop.
    struct COMB
    {
        std::vector<float> m_buffer;
        size_t m_index = 0;
        float m_store = 0;
    };
    struct ALLPASS
    {
        std::vector<float> m_buffer;
        size_t m_index = 0;
    };
    // Indexed by side first. The sides share no state, so each must be run once for every stretch
    // of input.
    COMB m_combs[2][8];
    ALLPASS m_allpasses[2][4];

    FREEVERB()
    {
        static const int COMBS[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        static const int ALLPASSES[4] = {556, 441, 341, 225};
        // The tabled lengths are frames at 44100 Hz; scaling keeps the same times at the rate in
        // use.
        float scale = RATE / 44100.0f;
        for (int s = 0; s < 2; ++s)
        {
            // The second side's lines are 23 frames longer before scaling, for instance 1139
            // against 1116. This makes the two sides' tails differ even though both get the same
            // mono input.
            for (int c = 0; c < 8; ++c)
                m_combs[s][c].m_buffer.assign(static_cast<size_t>((COMBS[c] + 23 * s) * scale), 0.0f);
            for (int a = 0; a < 4; ++a)
                m_allpasses[s][a].m_buffer.assign(static_cast<size_t>((ALLPASSES[a] + 23 * s) * scale), 0.0f);
        }
    }
    // One comb's step: its delayed output `y` is returned, the input and its damped output × feedback go
    // back into its line at `slot`.
    static float CombStep(float* slot, float input, float& store, float undamped, float damp, float feedback)
    {
        // Must be read before the slot is overwritten: the old value is the comb's output for this
        // frame.
        const float y = *slot;
        // A one-pole low-pass inside the loop. The larger `damp` is, the faster high frequencies
        // die away with each pass.
        store = y * undamped + store * damp;
        *slot = input + store * feedback;
        return y;
    }
    // Four rows of four floats turned into four columns: a[j], b[j], c[j], d[j] become row j.
    static void Transpose(ax::FLOAT4& a, ax::FLOAT4& b, ax::FLOAT4& c, ax::FLOAT4& d)
    {
        // Pairs up a with b and c with d; the lines after it join the halves. Applying the whole
        // function twice gives the original rows back, which is why AddCombs uses it in both
        // directions.
        const ax::FLOAT4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5),
                         ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
        const ax::FLOAT4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5),
                         cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
        a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
        b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
        c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
        d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
    }
    // The eight combs of a side fed `x`: their delayed outputs added to `sum` (each frame's in the combs'
    // order). Four frames at a time the eight combs go as two groups of four lanes: each line's next four
    // delayed frames are read at once (a comb is longer than the run, so none of them is written first),
    // turned to one group per frame, stepped frame by frame with each lane doing the comb's own scalar
    // step, and turned back to be written; the sum adds the combs' rows in their order. The rest of a run
    // goes one frame at a time.
    static void AddCombs(COMB* combs, const float* x, float* sum, int frames, float feedback, float damp)
    {
        const float u = 1 - damp;
        // Local copies of the damping states, shared by the vector loop and the single-frame loop
        // and written back at the end.
        float stores[8];
        for (int c = 0; c < 8; ++c)
            stores[c] = combs[c].m_store;
        const ax::FLOAT4 undamped = {u, u, u, u}, damping = {damp, damp, damp, damp};
        const ax::FLOAT4 fed = {feedback, feedback, feedback, feedback};
        for (int i = 0; i < frames;)
        {
            size_t run = static_cast<size_t>(frames - i);
            float* lines[8];
            for (int c = 0; c < 8; ++c)
            {
                // Cuts the run at the nearest end of any of the eight lines, so the inner loops
                // need no wrap test. With 256 frames wanted and one comb 100 frames from its end,
                // the first pass does 100 and the next continues after the wrap.
                run = std::min(run, combs[c].m_buffer.size() - combs[c].m_index);
                lines[c] = combs[c].m_buffer.data() + combs[c].m_index;
            }
            const float* in = x + i;
            float* out = sum + i;
            ax::FLOAT4 low = ax::LoadFloats<ax::FLOAT4>(stores), high = ax::LoadFloats<ax::FLOAT4>(stores + 4);
            size_t k = 0;
            for (; k + 4 <= run; k += 4)
            {
                ax::FLOAT4 rows[8];
#pragma GCC unroll 8
                for (int c = 0; c < 8; ++c)
                    rows[c] = ax::LoadFloats<ax::FLOAT4>(lines[c] + k);
                // Copies are transposed and changed while `rows` keeps the delayed outputs, which
                // the sum below still needs.
                ax::FLOAT4 a[4] = {rows[0], rows[1], rows[2], rows[3]};
                ax::FLOAT4 b[4] = {rows[4], rows[5], rows[6], rows[7]};
                Transpose(a[0], a[1], a[2], a[3]);
                Transpose(b[0], b[1], b[2], b[3]);
#pragma GCC unroll 4
                for (int j = 0; j < 4; ++j)
                {
                    const float value = in[k + static_cast<size_t>(j)];
                    const ax::FLOAT4 input = {value, value, value, value};
                    // Each frame's damping state needs the one before it, so the four frames go in
                    // order and the eight combs side by side. After this, a[j] is reused for what
                    // goes back into the lines.
                    low = a[j] * undamped + low * damping;
                    high = b[j] * undamped + high * damping;
                    a[j] = input + low * fed;
                    b[j] = input + high * fed;
                }
                Transpose(a[0], a[1], a[2], a[3]);
                Transpose(b[0], b[1], b[2], b[3]);
#pragma GCC unroll 4
                for (int c = 0; c < 4; ++c)
                {
                    ax::StoreFloats(lines[c] + k, a[c]);
                    ax::StoreFloats(lines[c + 4] + k, b[c]);
                }
                ax::FLOAT4 total = ax::LoadFloats<ax::FLOAT4>(out + k);
#pragma GCC unroll 8
                for (int c = 0; c < 8; ++c)
                    total = total + rows[c];
                ax::StoreFloats(out + k, total);
            }
            // Hands the states to the single-frame loop; without this it would go on from the
            // values before the vector loop.
            ax::StoreFloats(stores, low);
            ax::StoreFloats(stores + 4, high);
            for (; k < run; ++k)
            {
                float total = out[k];
                for (int c = 0; c < 8; ++c)
                    total = total + CombStep(lines[c] + k, in[k], stores[c], u, damp, feedback);
                out[k] = total;
            }
            for (int c = 0; c < 8; ++c)
                if ((combs[c].m_index += run) == combs[c].m_buffer.size())
                    combs[c].m_index = 0;
            i += static_cast<int>(run);
        }
        for (int c = 0; c < 8; ++c)
            combs[c].m_store = stores[c];
    }
    // Works in place on `signal`: it spreads the echoes in time by passing the input inverted
    // together with a delayed copy. The loop is cut at the line's end in the same way as in
    // AddCombs.
    static void Allpass(ALLPASS& allpass, float* signal, int frames)
    {
        const ax::FLOAT4 half = {0.5f, 0.5f, 0.5f, 0.5f};
        for (int i = 0; i < frames;)
        {
            size_t run = std::min(static_cast<size_t>(frames - i), allpass.m_buffer.size() - allpass.m_index);
            float* line = allpass.m_buffer.data() + allpass.m_index;
            float* at = signal + i;
            size_t k = 0;
            for (; k + 4 <= run; k += 4)
            {
                const ax::FLOAT4 x = ax::LoadFloats<ax::FLOAT4>(at + k), b = ax::LoadFloats<ax::FLOAT4>(line + k);
                // x and b were both loaded before either store, since `at` and `line` are each
                // overwritten here.
                ax::StoreFloats(at + k, -x + b);
                ax::StoreFloats(line + k, x + b * half);
            }
            for (; k < run; ++k)
            {
                const float x = at[k], b = line[k];
                at[k] = -x + b;
                line[k] = x + b * 0.5f;
            }
            if ((allpass.m_index += run) == allpass.m_buffer.size())
                allpass.m_index = 0;
            i += static_cast<int>(run);
        }
    }
    // The wet signal of one side for the inputs `x` (at most RUN frames).
    void Process(int side, const float* x, float* wet, int frames, float feedback, float damp)
    {
        // AddCombs only adds to its output, so the buffer must start at silence.
        std::fill(wet, wet + frames, 0.0f);
        AddCombs(m_combs[side], x, wet, frames, feedback, damp);
        for (ALLPASS& allpass : m_allpasses[side])
            Allpass(allpass, wet, frames);
    }
    // Empties all lines and damping states. The indices may stay where they are, since every slot
    // holds the same 0.
    void Reset()
    {
        for (auto& side : m_combs)
            for (COMB& comb : side)
                std::fill(comb.m_buffer.begin(), comb.m_buffer.end(), 0.0f), comb.m_store = 0;
        for (auto& side : m_allpasses)
            for (ALLPASS& allpass : side)
                std::fill(allpass.m_buffer.begin(), allpass.m_buffer.end(), 0.0f);
    }
};

// Feeds a mono sum to both sides of the core and mixes the two wet signals with the dry one. The
// parameters are read again on each block and need no Update.
class REVERB : public EFFECT
{
public:
    void Process(const float* in, float* out, int frames) override
    {
        // While frozen, the feedback is 1, the damping 0 and no input enters, so each comb writes
        // back exactly what it read and the tail is held.
        bool freeze = m_params[5] >= 0.5f;
        // Maps a room size of 0 .. 1 to a feedback of 0.7 .. 0.98, which is below 1, so the tail
        // fades. The default 0.5 gives 0.84.
        float feedback = freeze ? 1.0f : m_params[0] * 0.28f + 0.7f;
        float damp = freeze ? 0.0f : m_params[1] * 0.4f;
        float inputGain = freeze ? 0.0f : 0.015f;
        float wet = m_params[2] * 3, dry = m_params[3] * 2, width = m_params[4];
        // The shares of a side's own tail and of the other side's. A width of 1 gives wet and 0,
        // full separation; a width of 0 gives wet / 2 for both, the same tail on each side.
        float wet1 = wet * (width / 2 + 0.5f), wet2 = wet * ((1 - width) / 2);
        // The block is cut into runs of at most RUN frames, because the scratch arrays below have
        // that fixed size.
        for (int start = 0; start < frames; start += FREEVERB::RUN)
        {
            const int count = std::min(FREEVERB::RUN, frames - start);
            const float* from = in + 2 * start;
            float* to = out + 2 * start;
            float x[FREEVERB::RUN], wl[FREEVERB::RUN], wr[FREEVERB::RUN];
            for (int i = 0; i < count; ++i)
                x[i] = (from[2 * i] + from[2 * i + 1]) * inputGain;
            m_core.Process(0, x, wl, count, feedback, damp);
            m_core.Process(1, x, wr, count, feedback, damp);
            for (int i = 0; i < count; ++i)
            {
                // Both inputs are read before either output is written, so the frame is still
                // intact if `in` and `out` are the same buffer.
                float l = from[2 * i], r = from[2 * i + 1];
                to[2 * i] = wl[i] * wet1 + wr[i] * wet2 + l * dry;
                to[2 * i + 1] = wr[i] * wet1 + wl[i] * wet2 + r * dry;
            }
        }
    }
    void Reset() override { m_core.Reset(); }

private:
    FREEVERB m_core;
};

class COMPRESSOR : public EFFECT
{
public:
    void Process(const float* in, float* out, int frames) override
    {
        float threshold = DbToGain(m_params[0]);
        // The share of the distance to the level that remains after one frame; over the attack
        // time it falls to about 37%. The release works the same way.
        float attack = std::exp(-1.0f / (m_params[1] * RATE / 1000.0f));
        float release = std::exp(-1.0f / (m_params[2] * RATE / 1000.0f));
        float makeup = DbToGain(m_params[3]);
        float envelope = m_envelope;
        for (int i = 0; i < frames; ++i)
        {
            // The louder side drives one gain for both, so the stereo image does not shift while
            // compressing.
            float level = std::max(std::fabs(in[2 * i]), std::fabs(in[2 * i + 1]));
            // A rising level uses the attack time and a falling one the release time.
            float k = level > envelope ? attack : release;
            envelope = level + k * (envelope - level);
            // Above the threshold, a 4:1 ratio.
            float gain = 1;
            if (envelope > threshold)
                gain = std::pow(envelope / threshold, 1.0f / 4.0f - 1.0f);
            // The exponent is -3/4. An envelope of 4 times the threshold (12 dB over) gives a gain
            // of about 0.354 and leaves about 1.41 times the threshold (3 dB over), before the
            // make-up gain.
            out[2 * i] = in[2 * i] * gain * makeup;
            out[2 * i + 1] = in[2 * i + 1] * gain * makeup;
        }
        m_envelope = envelope;
    }
    void Reset() override { m_envelope = 0; }

private:
    float m_envelope = 0;
};

// The I3DL2 parameters over the Freeverb core: the combs' feedback gives DecayTime (a fall of 60 dB), the
// damping DecayHFRatio, a pre-delay ReverbDelay, one early reflection at ReflectionsDelay.
class SFXREVERB : public EFFECT
{
public:
    // 450 ms of line, for the longest sum of both delays, 400 ms plus one frame.
    SFXREVERB() { m_predelay.Resize(static_cast<size_t>(RATE * 0.45f)); }
    void Process(const float* in, float* out, int frames) override
    {
        float dry = MbToGain(m_params[0]);
        float room = MbToGain(m_params[1]);
        float decay = m_params[4];
        // A mean comb length of ~29 ms: the feedback that falls by 60 dB in DecayTime.
        float feedback = std::min(std::pow(10.0f, -3.0f * 0.029f / decay), 0.98f);
        // A ratio of 1 or more gives no damping; the default 0.5 gives 0.25.
        float damp = std::clamp(1.0f - m_params[5], 0.0f, 0.9f) * 0.5f;
        // The room level scales the reflection and the tail alike, so a room of -10000 silences
        // both and leaves only the dry signal.
        float reflections = room * MbToGain(m_params[6]);
        // Seconds to frames; the added 1 keeps a delay of 0 inside Tap's range.
        float reflectionsDelay = 1 + m_params[7] * RATE;
        float reverb = room * MbToGain(m_params[8]) * 0.2f;
        // The tail's delay counts from the reflection, not from the direct sound, so the two
        // parameters add up.
        float reverbDelay = 1 + (m_params[7] + m_params[9]) * RATE;
        for (int start = 0; start < frames; start += FREEVERB::RUN)
        {
            const int count = std::min(FREEVERB::RUN, frames - start);
            const float* from = in + 2 * start;
            float* to = out + 2 * start;
            float earlyLeft[FREEVERB::RUN], earlyRight[FREEVERB::RUN], late[FREEVERB::RUN];
            for (int i = 0; i < count; ++i)
            {
                // The line is written even when all the wet levels are 0, so raising a level later
                // brings in sound from the recent past.
                m_predelay.Write(0, from[2 * i]);
                m_predelay.Write(1, from[2 * i + 1]);
                DELAYLINE::TAP reflection = m_predelay.Tap(reflectionsDelay);
                earlyLeft[i] = m_predelay.Read(0, reflection);
                earlyRight[i] = m_predelay.Read(1, reflection);
                DELAYLINE::TAP tail = m_predelay.Tap(reverbDelay);
                // The two sides are summed to mono and scaled down, because eight combs with
                // feedback add up to far more than their input.
                late[i] = (m_predelay.Read(0, tail) + m_predelay.Read(1, tail)) * 0.015f;
                m_predelay.Advance();
            }
            float wl[FREEVERB::RUN], wr[FREEVERB::RUN];
            m_core.Process(0, late, wl, count, feedback, damp);
            m_core.Process(1, late, wr, count, feedback, damp);
            for (int i = 0; i < count; ++i)
            {
                float l = from[2 * i], r = from[2 * i + 1];
                to[2 * i] = l * dry + earlyLeft[i] * reflections + wl[i] * reverb;
                to[2 * i + 1] = r * dry + earlyRight[i] * reflections + wr[i] * reverb;
            }
        }
    }
    void Reset() override
    {
        m_core.Reset();
        m_predelay.Reset();
    }

private:
    FREEVERB m_core;
    DELAYLINE m_predelay;
};

// A first-order low-pass, gentler than the biquad and without resonance. It needs only its last
// output as state.
class LOWPASS_SIMPLE : public EFFECT
{
public:
    void Process(const float* in, float* out, int frames) override
    {
        // The share of the old output kept for each frame, nearer to 1 the lower the cutoff.
        float a = std::exp(-2 * PI * m_params[0] / RATE);
        for (int i = 0; i < frames; ++i)
            for (int s = 0; s < 2; ++s)
            {
                // The two weights add up to 1, so a constant input comes through at its own level.
                m_state[s] = (1 - a) * in[2 * i + s] + a * m_state[s];
                out[2 * i + s] = m_state[s];
            }
    }
    void Reset() override { m_state[0] = m_state[1] = 0; }

private:
    float m_state[2] = {};
};

} // namespace

// Clamps the value into its table's range and lets the effect recompute what it derives from it.
// An index outside the table is ignored without a report. The limits that line lengths and
// divisions rely on are enforced here.
void EFFECT::SetParameter(int index, float value)
{
    if (index < 0 || index >= m_count)
        return;
    m_params[index] = std::clamp(value, m_info[index].m_min, m_info[index].m_max);
    Update();
}

// Builds an effect, attaches its parameter table and loads the defaults, and returns it owned by
// the caller. Types without an effect here, the mixer among them, give a null pointer that the
// caller must check.
std::unique_ptr<EFFECT> CreateEffect(FMOD_DSP_TYPE type)
{
    std::unique_ptr<EFFECT> effect;
    const PARAMETERINFO* info = nullptr;
    int count = 0;
    // Takes ownership of the new object and notes its table; the common part after the switch
    // finishes the set-up.
    auto use = [&](EFFECT* made, const PARAMETERINFO* table, int n)
    {
        effect.reset(made);
        info = table;
        count = n;
    };
// Derives the count from the table itself, so a row added there is counted without a change here.
// The FILTER cases pass their counts by hand and must be kept in step.
#define KIT_USE(CLASS, TABLE) use(new CLASS, TABLE, static_cast<int>(sizeof(TABLE) / sizeof(TABLE[0])))
    switch (type)
    {
    case FMOD_DSP_TYPE_OSCILLATOR:
        KIT_USE(OSCILLATOR, OSCILLATOR_INFO);
        break;
    case FMOD_DSP_TYPE_LOWPASS:
        use(new FILTER(type), LOWPASS_INFO, 2);
        break;
    case FMOD_DSP_TYPE_HIGHPASS:
        use(new FILTER(type), HIGHPASS_INFO, 2);
        break;
    case FMOD_DSP_TYPE_ECHO:
        KIT_USE(ECHO, ECHO_INFO);
        break;
    case FMOD_DSP_TYPE_FLANGE:
        KIT_USE(FLANGE, FLANGE_INFO);
        break;
    case FMOD_DSP_TYPE_DISTORTION:
        KIT_USE(DISTORTION, DISTORTION_INFO);
        break;
    case FMOD_DSP_TYPE_NORMALIZE:
        KIT_USE(NORMALIZE, NORMALIZE_INFO);
        break;
    case FMOD_DSP_TYPE_PARAMEQ:
        use(new FILTER(type), PARAMEQ_INFO, 3);
        break;
    case FMOD_DSP_TYPE_PITCHSHIFT:
        KIT_USE(PITCHSHIFT, PITCHSHIFT_INFO);
        break;
    case FMOD_DSP_TYPE_CHORUS:
        KIT_USE(CHORUS, CHORUS_INFO);
        break;
    case FMOD_DSP_TYPE_REVERB:
        KIT_USE(REVERB, REVERB_INFO);
        break;
    case FMOD_DSP_TYPE_COMPRESSOR:
        KIT_USE(COMPRESSOR, COMPRESSOR_INFO);
        break;
    case FMOD_DSP_TYPE_SFXREVERB:
        KIT_USE(SFXREVERB, SFXREVERB_INFO);
        break;
    case FMOD_DSP_TYPE_LOWPASS_SIMPLE:
        KIT_USE(LOWPASS_SIMPLE, LOWPASS_SIMPLE_INFO);
        break;
    default:
        return nullptr;
    }
#undef KIT_USE
    // The effect keeps a pointer to the table, not a copy, which is fine since the tables are
    // constants that live as long as the program.
    effect->m_info = info;
    effect->m_count = count;
    // Defaults are stored directly, without SetParameter, so Update does not run on a half-filled
    // set. m_params must have room for the longest table, the 15 rows of SFXREVERB_INFO.
    for (int i = 0; i < count; ++i)
        effect->m_params[i] = info[i].m_default;
    // Called once all defaults are in place; a FILTER gets its first real coefficients here.
    effect->Update();
    return effect;
}
} // namespace soundkit
