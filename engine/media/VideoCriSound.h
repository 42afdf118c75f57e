// The film sound output: CriSmpMvSoundWii plays a clip's 16-bit PCM, pulled from the movie kit, on the audio
// library's voices (one voice a channel) through looping rings of RING_SAMPLES samples, and reports the
// samples played as the kit's audio clock. One process-wide film sound thread, woken at every audio frame,
// refills the rings of up to MAX_OUTPUTS outputs under the film sound lock (and polls a moment for the next
// frame's wake-up before it sleeps). The voices are ordinary voices,
// so the master volume's global mute silences film sound too.
#pragma once

#include <atomic>
#include <cstdint>

#include "moviekit/MovieKit.h"
#include "os/OS.h"

struct AXVPB;

class CriSmpMvSoundWii : public CriMvSoundInterface
{
public:
    static constexpr int MAX_OUTPUTS = 4;
    static constexpr uint32_t MAX_CHANNELS = 6;
    static constexpr uint32_t RING_SAMPLES = 1440;
    static constexpr uint32_t BUFFER_BYTES = 2943;
    static constexpr uint32_t THREAD_STACK = 8192;
    static constexpr int32_t THREAD_PRIORITY = 12;
    static constexpr uint32_t VOICE_PRIORITY = 31;

    // Starts the film sound thread and hooks the audio-frame callback on the first successful call; false
    // when the thread cannot be made (a later call tries again).
    static bool Initialize();
    // Null (with the message) before any Initialize, or when the heap is full.
    static CriSmpMvSoundWii* Create(CriHeap heap);
    // The audio-frame callback: wakes the film sound thread for one refill of every output and waits for it
    // (so the frame is mixed from the same rings on every run; polling a moment before it sleeps), then calls
    // the callback hooked before.
    static void SoundAxCallback();
    // The output in a slot of the process-wide table (tests).
    static CriSmpMvSoundWii* GetSlot(int slot);

    bool CreateOutput(CriHeap heap, uint32_t channels, uint32_t samplingRate) override;
    void DestroyOutput() override;
    int GetPcmFormat() override { return 1; }
    void SetCallbackGetFloat32PcmData(void*, void*) override {}
    void SetCallbackGetSint16PcmData(CriMvPcmSint16Callback callback, void* argument) override;
    void Start() override;
    void Stop() override;
    int GetStatus() override;
    void Pause(long pause) override;
    void GetTime(unsigned long long& count, unsigned long long& unit) override;
    ~CriSmpMvSoundWii() override;
    // Frees the object.
    void Destroy();
    void SetVolume(float volume);
    float GetVolume() const { return m_volume; }

    // One refill of the rings (the film sound thread's work for this output).
    void ExecuteAudioFrame();
    // Run by the audio library when it takes one of the output's voices away.
    static void VoiceDropCallback(AXVPB* voice, void* output);

    AXVPB* GetVoice(uint32_t channel) const { return channel < MAX_CHANNELS ? m_voices[channel] : nullptr; }
    const int16_t* GetBuffer(uint32_t channel) const { return channel < MAX_CHANNELS ? m_buffers[channel] : nullptr; }
    uint32_t GetQueued() const { return m_queued; }
    bool VoicesStarted() const { return m_voicesStarted; }
    bool IsCreated() const { return m_created != 0; }

private:
    explicit CriSmpMvSoundWii(CriHeap heap) : m_heap(heap) {}
    static void* Process(void*);
    // Frees every voice and buffer made so far.
    void CleanupOutputResources();
    void SetVoicesState(uint16_t state);

    CriHeap m_heap;
    AXVPB* m_voices[MAX_CHANNELS] = {};
    uint32_t m_ringLength = RING_SAMPLES;
    uint32_t m_playPosition = 0;
    uint32_t m_writePosition = 0;
    uint32_t m_queued = 0;
    uint32_t m_channels = 0;
    uint32_t m_bufferSize = BUFFER_BYTES;
    int16_t* m_buffers[MAX_CHANNELS] = {};
    int32_t m_slot = -1;
    std::atomic<int32_t> m_created{0};
    OSMutex m_mutex;
    std::atomic<int32_t> m_status{0}; // read without the lock by GetStatus
    uint32_t m_samplingRate = 0;
    CriMvPcmSint16Callback m_callback = nullptr;
    void* m_callbackArgument = nullptr;
    long m_pauseState = 0;
    std::atomic<uint64_t> m_samplesPlayed{0};
    uint64_t m_samplesDelivered = 0;
    bool m_voicesStarted = false;
    std::atomic<int32_t> m_dropped{0};
    std::atomic<float> m_volume{1.0f};
};
