// The film sound output: the process-wide film sound thread and its table of outputs, an output's voices
// and rings, the refill, and the voice drop.
#include "media/VideoCriSound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "ax/AX.h"
#include "foundation/Log.h"

namespace
{
CriSmpMvSoundWii* g_cri_smpmv_sound_object_table[CriSmpMvSoundWii::MAX_OUTPUTS] = {};
OSThread g_cri_smpmv_sound_whole_thread;
alignas(32) uint8_t g_cri_smpmv_sound_whole_stack[CriSmpMvSoundWii::THREAD_STACK];
OSMutex g_cri_smpmv_sound_whole_mutex;
bool s_threadCreated = false;
std::atomic<bool> s_act{false};
std::atomic<bool> s_end{false};
int s_initCount = 0;
AXUserCallback s_previousCallback = nullptr;
// Refill passes done by the thread: the audio-frame callback polls for the one it asked for a moment
// (PASS_POLL), then sleeps on the pass signal until it is done (woken as it ends: the callback runs on the
// thread that shows the frames).
std::atomic<uint64_t> s_passes{0};
// Passes the callback asked for (each with one resume of the thread).
std::atomic<uint64_t> s_asked{0};
struct PASSSIGNAL
{
    std::mutex m_lock;
    std::condition_variable m_done;
};
PASSSIGNAL& PassSignal()
{
    static PASSSIGNAL* signal = new PASSSIGNAL; // never destroyed: the thread may outlive the statics at exit
    return *signal;
}

// Bound of the callback's wait for a refill pass (the kit's PCM callback waits at most 2 s for decoding).
constexpr std::chrono::seconds PASS_WAIT_BOUND{3};
// How long the callback polls for its pass before it sleeps: the thread's waking and a pass take some tens of
// microseconds, and a sleeper's own waking as many again, five times a retrace (a pass taking longer, its PCM
// callback waiting for the decoder, is slept through).
constexpr std::chrono::microseconds PASS_POLL{150};
// How long the thread polls for the next pass before it suspends itself: a retrace's audio frames are mixed
// one after another, their passes asked for microseconds apart (the last of them is slept through).
constexpr std::chrono::microseconds NEXT_PASS_POLL{50};

// Polls `done` for at most `limit`, yielding the core between looks: true once it holds.
template <class Done> bool PollFor(const Done& done, std::chrono::microseconds limit)
{
    const auto start = std::chrono::steady_clock::now();
    while (!done())
    {
        if (std::chrono::steady_clock::now() - start >= limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class MutexHold
{
public:
    explicit MutexHold(OSMutex* mutex) : m_mutex(mutex) { OSLockMutex(m_mutex); }
    ~MutexHold() { OSUnlockMutex(m_mutex); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    OSMutex* m_mutex;
};
} // namespace

bool CriSmpMvSoundWii::Initialize()
{
    if (!s_threadCreated)
    {
        std::fill(std::begin(g_cri_smpmv_sound_object_table), std::end(g_cri_smpmv_sound_object_table), nullptr);
        if (!OSCreateThread(&g_cri_smpmv_sound_whole_thread, &Process, nullptr,
                            g_cri_smpmv_sound_whole_stack + THREAD_STACK, THREAD_STACK, THREAD_PRIORITY, 0))
            return false;
        s_threadCreated = true;
        s_act = true;
        s_end = false;
        OSInitMutex(&g_cri_smpmv_sound_whole_mutex);
        s_previousCallback = AXRegisterCallback(&SoundAxCallback);
    }
    ++s_initCount;
    return true;
}

CriSmpMvSoundWii* CriSmpMvSoundWii::Create(CriHeap heap)
{
    if (s_initCount == 0)
    {
        LOG::e("Error: CriSmpMvSoundWii: Create function was called before Initialize().");
        return nullptr;
    }
    void* block = CriAllocator::Allocate(heap, sizeof(CriSmpMvSoundWii), "CriSmpMvSound");
    return block ? new (block) CriSmpMvSoundWii(heap) : nullptr;
}

CriSmpMvSoundWii* CriSmpMvSoundWii::GetSlot(int slot)
{
    if (slot < 0 || slot >= MAX_OUTPUTS)
        return nullptr;
    MutexHold hold(&g_cri_smpmv_sound_whole_mutex);
    return g_cri_smpmv_sound_object_table[slot];
}

void* CriSmpMvSoundWii::Process(void*)
{
    while (s_act)
    {
        {
            MutexHold hold(&g_cri_smpmv_sound_whole_mutex);
            for (CriSmpMvSoundWii* output : g_cri_smpmv_sound_object_table)
                if (output)
                    output->ExecuteAudioFrame();
        }
        {
            std::lock_guard<std::mutex> hold(PassSignal().m_lock);
            ++s_passes;
        }
        PassSignal().m_done.notify_all();
        // A resume that came while it polled is pending, and the suspension returns at once (one pass a
        // resume either way).
        PollFor([] { return s_asked != s_passes; }, NEXT_PASS_POLL);
        OSSuspendThread(OSGetCurrentThread());
    }
    s_end = true;
    return nullptr;
}

void CriSmpMvSoundWii::SoundAxCallback()
{
    if (!s_end)
    {
        const uint64_t before = s_passes;
        ++s_asked;
        OSResumeThread(&g_cri_smpmv_sound_whole_thread);
        auto done = [before] { return s_passes != before; };
        if (!PollFor(done, PASS_POLL))
        {
            std::unique_lock<std::mutex> hold(PassSignal().m_lock);
            PassSignal().m_done.wait_for(hold, PASS_WAIT_BOUND, done);
        }
    }
    if (s_previousCallback)
        s_previousCallback();
}

bool CriSmpMvSoundWii::CreateOutput(CriHeap heap, uint32_t channels, uint32_t samplingRate)
{
    if (channels == 0 || channels > MAX_CHANNELS)
        return false;
    {
        MutexHold hold(&g_cri_smpmv_sound_whole_mutex);
        int free = -1;
        for (int slot = 0; slot < MAX_OUTPUTS && free < 0; ++slot)
            if (!g_cri_smpmv_sound_object_table[slot])
                free = slot;
        if (free < 0)
        {
            LOG::e("Error: No available CriSmpMvSound handle.");
            return false;
        }
        // The slot is held while the voices are made; the refill skips an output not yet created.
        m_slot = free;
        g_cri_smpmv_sound_object_table[free] = this;
    }
    m_heap = heap;
    m_ringLength = RING_SAMPLES;
    m_playPosition = m_writePosition = m_queued = 0;
    m_samplesPlayed = 0;
    m_samplesDelivered = 0;
    m_pauseState = 0;
    m_voicesStarted = false;
    m_dropped = 0;
    m_channels = channels;
    m_samplingRate = samplingRate;
    m_volume = 1.0f;
    OSInitMutex(&m_mutex);
    // The voices are made outside the film sound lock: the mixer holds its own lock while it waits for a
    // refill, and acquiring a voice takes that lock.
    for (uint32_t c = 0; c < channels; ++c)
    {
        m_buffers[c] = static_cast<int16_t*>(criHeap_AllocFix(heap, m_bufferSize, "CriSmpMvSound: OutputBuffer", 64));
        m_voices[c] = m_buffers[c] ? AXAcquireVoice(VOICE_PRIORITY, &VoiceDropCallback, this) : nullptr;
        if (!m_voices[c])
        {
            CleanupOutputResources();
            MutexHold hold(&g_cri_smpmv_sound_whole_mutex);
            g_cri_smpmv_sound_object_table[m_slot] = nullptr;
            m_slot = -1;
            return false;
        }
        std::memset(m_buffers[c], 0, m_bufferSize);
        const int pan = channels == 2 ? (c == 0 ? 0 : 127) : 64;
        MIXInitChannel(m_voices[c], 0, pan);
        AXSetVoiceSrc(m_voices[c], AX_SRC_TYPE_LINEAR,
                      static_cast<uint32_t>(uint64_t(65536) * samplingRate / AX_SAMPLE_RATE));
        AXPBADDR address;
        address.loopFlag = 1;
        address.format = AX_PB_FORMAT_PCM16;
        address.samples = m_buffers[c];
        address.loopAddress = 0;
        address.endAddress = m_ringLength - 1;
        address.currentAddress = 0;
        AXSetVoiceAddr(m_voices[c], &address);
    }
    m_created = 1;
    return true;
}

void CriSmpMvSoundWii::CleanupOutputResources()
{
    for (uint32_t c = 0; c < MAX_CHANNELS; ++c)
    {
        if (m_voices[c])
        {
            MIXReleaseChannel(m_voices[c]);
            AXFreeVoice(m_voices[c]);
        }
        if (m_buffers[c])
            criHeap_Free(m_heap, m_buffers[c]);
        m_voices[c] = nullptr;
        m_buffers[c] = nullptr;
    }
}

void CriSmpMvSoundWii::DestroyOutput()
{
    Stop();
    {
        MutexHold hold(&g_cri_smpmv_sound_whole_mutex);
        if (m_slot >= 0 && g_cri_smpmv_sound_object_table[m_slot] == this)
            g_cri_smpmv_sound_object_table[m_slot] = nullptr;
        m_slot = -1;
        m_created = 0;
    }
    // Out of the table, so no refill touches them any more.
    CleanupOutputResources();
}

void CriSmpMvSoundWii::SetCallbackGetSint16PcmData(CriMvPcmSint16Callback callback, void* argument)
{
    // Under the output's lock: the output is in the table, so a refill may be reading them.
    MutexHold hold(&m_mutex);
    m_callback = callback;
    m_callbackArgument = argument;
}

void CriSmpMvSoundWii::SetVoicesState(uint16_t state)
{
    for (AXVPB* voice : m_voices)
        if (voice)
            AXSetVoiceState(voice, state);
}

void CriSmpMvSoundWii::Start()
{
    MutexHold hold(&m_mutex);
    m_status = 1;
    m_pauseState = 0;
    m_samplesPlayed = 0;
    m_samplesDelivered = 0;
}

void CriSmpMvSoundWii::Stop()
{
    {
        MutexHold hold(&m_mutex);
        m_callback = nullptr;
        m_callbackArgument = nullptr;
        m_status = 0;
        m_voicesStarted = false;
        SetVoicesState(AX_PB_STATE_STOP);
    }
    m_samplesDelivered = 0;
}

int CriSmpMvSoundWii::GetStatus()
{
    return m_dropped ? 2 : m_status.load();
}

void CriSmpMvSoundWii::Pause(long pause)
{
    if (!m_created)
        return;
    MutexHold hold(&m_mutex);
    if (pause == m_pauseState)
        return;
    m_pauseState = pause;
    if (pause == 1)
    {
        m_status = 0;
        SetVoicesState(AX_PB_STATE_STOP);
    }
    else
    {
        m_status = 1;
        SetVoicesState(AX_PB_STATE_RUN);
    }
}

void CriSmpMvSoundWii::GetTime(unsigned long long& count, unsigned long long& unit)
{
    count = m_samplesPlayed;
    unit = m_samplingRate;
}

void CriSmpMvSoundWii::SetVolume(float volume)
{
    // Under the output's lock: a voice drop frees the voices under it.
    MutexHold hold(&m_mutex);
    const float v = std::clamp(volume, 0.0f, 1.0f);
    m_volume = v;
    const int input = v == 0.0f ? -960 : static_cast<int>(10.0f * 20.0f * std::log10(v));
    for (AXVPB* voice : m_voices)
        if (voice)
            MIXSetInput(voice, input);
}

CriSmpMvSoundWii::~CriSmpMvSoundWii() = default;

void CriSmpMvSoundWii::Destroy()
{
    CriHeap heap = m_heap;
    m_heap = nullptr;
    this->~CriSmpMvSoundWii();
    CriAllocator::Free(heap, this);
}

void CriSmpMvSoundWii::ExecuteAudioFrame()
{
    if (!m_created)
        return;
    MutexHold hold(&m_mutex);
    if (m_status == 0)
        return;
    if (m_status == 1 && m_voicesStarted)
    {
        const uint32_t position = AXGetVoiceCurrentAddr(m_voices[0]);
        const uint32_t consumed =
            position >= m_playPosition ? position - m_playPosition : m_ringLength - (m_playPosition - position);
        m_samplesPlayed += consumed;
        m_queued -= consumed;
        m_playPosition = position;
    }
    uint32_t first, second;
    if (m_playPosition > m_writePosition)
    {
        first = m_playPosition - m_writePosition;
        second = 0;
    }
    else
    {
        first = m_ringLength - m_writePosition;
        second = m_playPosition;
    }
    uint32_t written = 0;
    if (m_callback)
    {
        int16_t* channels[MAX_CHANNELS];
        for (uint32_t c = 0; c < m_channels; ++c)
            channels[c] = m_buffers[c] + m_writePosition;
        written = m_callback(m_callbackArgument, m_channels, channels, first);
        m_samplesDelivered += written;
        if (written == first && second > 0)
        {
            for (uint32_t c = 0; c < m_channels; ++c)
                channels[c] = m_buffers[c];
            const uint32_t more = m_callback(m_callbackArgument, m_channels, channels, second);
            m_samplesDelivered += more;
            written += more;
        }
        for (uint32_t c = 0; c < m_channels; ++c)
            DCFlushRange(m_buffers[c], m_bufferSize);
    }
    else
    {
        for (uint32_t c = 0; c < m_channels; ++c)
        {
            std::memset(m_buffers[c], 0, m_ringLength * sizeof(int16_t));
            DCFlushRange(m_buffers[c], m_bufferSize);
        }
        written = first + second;
    }
    m_writePosition = (m_writePosition + written) % m_ringLength;
    m_queued += written;
    if (!m_voicesStarted && m_status == 1 && m_queued >= m_ringLength)
    {
        SetVoicesState(AX_PB_STATE_RUN);
        m_voicesStarted = true;
    }
}

void CriSmpMvSoundWii::VoiceDropCallback(AXVPB* voice, void* context)
{
    auto* output = static_cast<CriSmpMvSoundWii*>(context);
    if (!output)
        return;
    // Under the film sound lock: the refill pass uses the slot table and the voices.
    MutexHold hold(&g_cri_smpmv_sound_whole_mutex);
    MutexHold own(&output->m_mutex);
    if (output->m_slot >= 0 && g_cri_smpmv_sound_object_table[output->m_slot] == output)
        g_cri_smpmv_sound_object_table[output->m_slot] = nullptr;
    output->m_slot = -1;
    output->m_created = 0;
    for (AXVPB*& held : output->m_voices)
    {
        if (!held)
            continue;
        // The dropped voice belongs to its new owner already: it is only forgotten.
        if (held != voice)
        {
            AXSetVoiceState(held, AX_PB_STATE_STOP);
            MIXReleaseChannel(held);
            AXFreeVoice(held);
        }
        held = nullptr;
    }
    output->m_dropped = 1;
}
