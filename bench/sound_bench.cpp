// The host's sound path: the sound kit started on ax, as the game starts it, and ax's 16-bit stereo stream
// at 48 kHz pulled as the host's output pulls it. "Mix64": one second of sound from 64 looping channels
// (half of them Ogg Vorbis streams decoded on the kit's thread, half PCM samples; a third of all through an
// effect: low-pass, echo, reverb, chorus, compressor, parametric EQ, flange in turn), as process CPU per
// second of sound (the counter "core%": the share of one core that playing it in real time takes; the
// stream thread's decoding included; "mix_core%" the mixing thread's own share, the calling thread here). "Stream/Vorbis": ten seconds of a Vorbis stream played through the kit
// against libvorbisfile's bare decode of the same sub-sound, its bytes taken from the same bank
// ("Bare/Vorbis"); "Decoder/Vorbis" is the kit's decoder alone on it. Their real-time and process-CPU ratios
// are printed at the end (of the medians when the runs are repeated). The mixer waits for the stream thread
// here (the virtual clock's mode), so nothing starves and every frame is decoded.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include "SoundBankWriter.h"
#include "ax/AX.h"
#include "host/HostClock.h"
#include "soundkit/SoundKit.h"

namespace
{
struct MEMORYFILES
{
    std::vector<std::vector<unsigned char>> m_files;
};

MEMORYFILES& Files()
{
    static MEMORYFILES files;
    return files;
}

struct OPEN
{
    const std::vector<unsigned char>* m_bytes;
    size_t m_position;
};

FMOD_RESULT Open(const char* name, int, unsigned int* size, void** handle, void**)
{
    size_t index = size_t(atoi(name));
    if (index >= Files().m_files.size())
        return FMOD_ERR_FILE_NOTFOUND;
    *size = unsigned(Files().m_files[index].size());
    *handle = new OPEN{&Files().m_files[index], 0};
    return FMOD_OK;
}
FMOD_RESULT Close(void* handle, void*)
{
    delete static_cast<OPEN*>(handle);
    return FMOD_OK;
}
FMOD_RESULT Read(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    OPEN* file = static_cast<OPEN*>(handle);
    size_t count =
        std::min<size_t>(size, file->m_bytes->size() - std::min(file->m_position, file->m_bytes->size()));
    memcpy(buffer, file->m_bytes->data() + file->m_position, count);
    file->m_position += count;
    *read = unsigned(count);
    return count < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT Seek(void* handle, unsigned int position, void*)
{
    static_cast<OPEN*>(handle)->m_position = position;
    return FMOD_OK;
}

// Music-like material: a chord of three partials with a slow tremolo.
SOUNDBANKSOURCE Chord(const char* name, float seconds, float base)
{
    SOUNDBANKSOURCE source = ToneSource(name, base, seconds, 0.2f);
    for (size_t i = 0; i < source.m_pcm.size(); ++i)
    {
        double t = double(i) / 48000.0;
        double value = 0.1 * std::sin(2 * M_PI * base * 1.25 * t) + 0.1 * std::sin(2 * M_PI * base * 1.5 * t);
        value *= 0.75 + 0.25 * std::sin(2 * M_PI * 3 * t);
        source.m_pcm[i] = int16_t(std::clamp(source.m_pcm[i] + value * 32767.0, -32768.0, 32767.0));
    }
    return source;
}

std::string AddFile(const std::vector<SOUNDBANKSOURCE>& sources)
{
    std::string why;
    Files().m_files.push_back(WriteSoundBank(sources, &why));
    return std::to_string(Files().m_files.size() - 1);
}

// The kit on ax (the driver record's third word 0: the kit starts the audio library), headless.
FMOD::System* StartKit()
{
    HostClockSetVirtual(true);
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    FMOD_WII_EXTRADRIVERDATA driver{1, 1, 0};
    system->init(64, FMOD_INIT_NORMAL, &driver);
    system->setFileSystem(Open, Close, Read, Seek, -1);
    return system;
}

double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double ProcessSeconds()
{
    return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

void Mix64(benchmark::State& state)
{
    FMOD::System* system = StartKit();
    std::vector<FMOD::Sound*> sounds;
    std::vector<FMOD::DSP*> units;
    const FMOD_DSP_TYPE effects[] = {FMOD_DSP_TYPE_LOWPASS, FMOD_DSP_TYPE_ECHO,       FMOD_DSP_TYPE_REVERB,
                                     FMOD_DSP_TYPE_CHORUS,  FMOD_DSP_TYPE_COMPRESSOR, FMOD_DSP_TYPE_PARAMEQ,
                                     FMOD_DSP_TYPE_FLANGE};
    // Every bank is made before the first stream opens: the kit's stream thread reads the files while the
    // channels start, and the file list must not grow under it.
    std::vector<std::string> names;
    for (int c = 0; c < 64; ++c)
    {
        bool stream = c % 2 == 0;
        SOUNDBANKSOURCE source =
            Chord("chord", stream && state.range(0) == 0 ? 6.0f : 2.0f, 110.0f + 7.0f * float(c));
        // Argument 1 keeps the streams in PCM: the mix and the effects without the Vorbis decoding.
        source.m_vorbis = stream && state.range(0) == 0;
        names.push_back(AddFile({source}));
    }
    for (int c = 0; c < 64; ++c)
    {
        bool stream = c % 2 == 0;
        FMOD::Sound* sound = nullptr;
        const std::string& name = names[size_t(c)];
        if (stream)
            system->createStream(name.c_str(), FMOD_2D | FMOD_LOOP_NORMAL, nullptr, &sound);
        else
            system->createSound(name.c_str(), FMOD_2D | FMOD_LOOP_NORMAL, nullptr, &sound);
        sounds.push_back(sound);
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        channel->setVolume(1.0f / 64.0f);
        if (c % 3 == 0)
        {
            FMOD::DSP* unit = nullptr;
            system->createDSPByType(effects[(c / 3) % 7], &unit);
            FMOD::DSP* head = nullptr;
            FMOD::DSP* input = nullptr;
            channel->getDSPHead(&head);
            head->getInput(0, &input);
            head->disconnectFrom(input);
            head->addInput(unit);
            unit->addInput(input);
            unit->setActive(true);
            units.push_back(unit);
        }
    }
    std::vector<int16_t> out(48000 * 2);
    double cpu = 0, mixing = 0;
    for (auto _ : state)
    {
        double start = ProcessSeconds(), threadStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        AXMixFrames(out.data(), 48000);
        mixing += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
        cpu += ProcessSeconds() - start;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["core%"] = 100.0 * cpu / double(state.iterations());
    state.counters["mix_core%"] = 100.0 * mixing / double(state.iterations());
    for (FMOD::DSP* unit : units)
        unit->release();
    for (FMOD::Sound* sound : sounds)
        sound->release();
    system->release();
    Files().m_files.clear();
    HostClockSetVirtual(false);
}
BENCHMARK(Mix64)
    ->Name("Mix64")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The ten-second bank the three stream cases share (mono, 48 kHz), made once.
struct TENSECONDS
{
    std::vector<unsigned char> m_bank;
    SOUNDBANKENTRY m_entry;
};

const TENSECONDS& TenSeconds()
{
    static const TENSECONDS bank = []
    {
        SOUNDBANKSOURCE source = Chord("music", 10.0f, 220.0f);
        source.m_channels = 1;
        TENSECONDS made;
        std::string why;
        made.m_bank = WriteSoundBank({source}, &why);
        std::vector<SOUNDBANKENTRY> entries;
        SoundBankParse(made.m_bank.data(), made.m_bank.size(), made.m_bank.size(), &entries, &why);
        made.m_entry = entries.at(0);
        return made;
    }();
    return bank;
}

void KitStream(benchmark::State& state)
{
    FMOD::System* system = StartKit();
    Files().m_files.push_back(TenSeconds().m_bank);
    std::string name = std::to_string(Files().m_files.size() - 1);
    FMOD::Sound* sound = nullptr;
    system->createStream(name.c_str(), FMOD_2D | FMOD_LOOP_OFF, nullptr, &sound);
    std::vector<int16_t> out(48000 * 2);
    for (auto _ : state)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        for (int second = 0; second < 10; ++second)
            AXMixFrames(out.data(), 48000);
        benchmark::DoNotOptimize(out.data());
    }
    sound->release();
    system->release();
    Files().m_files.clear();
    HostClockSetVirtual(false);
}
BENCHMARK(KitStream)
    ->Name("Stream/Vorbis")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

size_t MemoryRead(void* buffer, size_t size, size_t count, void* user)
{
    OPEN* file = static_cast<OPEN*>(user);
    size_t bytes = std::min(size * count, file->m_bytes->size() - file->m_position);
    memcpy(buffer, file->m_bytes->data() + file->m_position, bytes);
    file->m_position += bytes;
    return bytes / size;
}

void BareVorbis(benchmark::State& state)
{
    const TENSECONDS& bank = TenSeconds();
    const std::vector<unsigned char> ogg(bank.m_bank.begin() + bank.m_entry.m_offset,
                                         bank.m_bank.begin() + bank.m_entry.m_offset + bank.m_entry.m_size);
    std::vector<char> pcm(65536);
    for (auto _ : state)
    {
        OPEN file{&ogg, 0};
        OggVorbis_File vorbis;
        ov_callbacks callbacks{MemoryRead, nullptr, nullptr, nullptr};
        ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks);
        int section = 0;
        long got = 0;
        while ((got = ov_read(&vorbis, pcm.data(), int(pcm.size()), 0, 2, 1, &section)) > 0)
            benchmark::DoNotOptimize(pcm.data());
        ov_clear(&vorbis);
    }
}
BENCHMARK(BareVorbis)
    ->Name("Bare/Vorbis")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// The kit's decoder alone on the same sub-sound (the part of the stream's cost that is decoding).
void KitDecoder(benchmark::State& state)
{
    const TENSECONDS& bank = TenSeconds();
    const SOUNDBANKENTRY& entry = bank.m_entry;
    std::string why;
    std::vector<int16_t> pcm;
    for (auto _ : state)
    {
        SoundBankDecodeAll(entry, bank.m_bank.data() + entry.m_offset, entry.m_size, &pcm, entry.m_frames,
                           &why);
        benchmark::DoNotOptimize(pcm.data());
    }
}
BENCHMARK(KitDecoder)
    ->Name("Decoder/Vorbis")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The console report, then the stream cases over the bare decode: real time and process CPU, of the medians
// when the runs are repeated (of the single run otherwise).
class STREAMRATIOS : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            TIMES& times = m_times[run.run_name.function_name];
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times = TIMES{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), true};
            else if (run.run_type == Run::RT_Iteration && !times.m_median)
                times = TIMES{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), false};
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto bare = m_times.find("Bare/Vorbis");
        if (bare == m_times.end() || bare->second.m_real <= 0 || bare->second.m_cpu <= 0)
            return;
        printf("\nOver libvorbisfile's bare decode of the same sub-sound (%s):\n",
               bare->second.m_median ? "medians" : "one run");
        printf("  %-28s %8s %8s\n", "", "real", "CPU");
        for (const char* name : {"Stream/Vorbis", "Decoder/Vorbis"})
        {
            auto times = m_times.find(name);
            if (times != m_times.end())
                printf("  %-28s %8.3f %8.3f\n", name, times->second.m_real / bare->second.m_real,
                       times->second.m_cpu / bare->second.m_cpu);
        }
    }

private:
    struct TIMES
    {
        double m_real = 0;
        double m_cpu = 0;
        bool m_median = false;
    };
    std::map<std::string, TIMES> m_times;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    STREAMRATIOS reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
