// The sound kit's mix and its streams. "Mix64": one second of sound from 64 looping channels (half of them
// Ogg Vorbis streams decoded on the kit's thread, half PCM samples; a third of all through an effect:
// low-pass, echo, reverb, chorus, compressor, parametric EQ, flange in turn), as process CPU per second of
// sound (the counter "core%": the share of one core that playing it in real time takes; the stream thread's
// decoding included). "Stream/Vorbis": ten seconds of a Vorbis stream played through the kit against
// libvorbisfile's bare decode of the same sub-sound ("Bare/Vorbis"); their real-time ratio is printed at the
// end. The mixer waits for the stream thread here (the virtual clock's mode), so nothing starves and every
// frame is decoded.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include "BenchRatios.h"
#include "SoundBankWriter.h"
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

FMOD::System* StartKit()
{
    HostClockSetVirtual(true);
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    FMOD_WII_EXTRADRIVERDATA driver{1, 1, 1};
    system->init(64, FMOD_INIT_NORMAL, &driver);
    system->setFileSystem(Open, Close, Read, Seek, -1);
    return system;
}

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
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
    std::vector<float> out(48000 * 2);
    double cpu = 0;
    for (auto _ : state)
    {
        double start = ProcessSeconds();
        system->mixOutput(out.data(), 48000);
        cpu += ProcessSeconds() - start;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["core%"] = 100.0 * cpu / double(state.iterations());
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

SOUNDBANKSOURCE TenSeconds()
{
    SOUNDBANKSOURCE source = Chord("music", 10.0f, 220.0f);
    source.m_channels = 1;
    return source;
}

// Process CPU seconds per iteration of each stream case, for the ratio printed at the end.
double s_kitStreamCpu = 0, s_bareCpu = 0;

void KitStream(benchmark::State& state)
{
    FMOD::System* system = StartKit();
    std::string name = AddFile({TenSeconds()});
    FMOD::Sound* sound = nullptr;
    system->createStream(name.c_str(), FMOD_2D | FMOD_LOOP_OFF, nullptr, &sound);
    std::vector<float> out(48000 * 2);
    double start = ProcessSeconds();
    for (auto _ : state)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        for (int second = 0; second < 10; ++second)
            system->mixOutput(out.data(), 48000);
        benchmark::DoNotOptimize(out.data());
    }
    s_kitStreamCpu = (ProcessSeconds() - start) / double(state.iterations());
    sound->release();
    system->release();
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
    std::string why;
    std::vector<unsigned char> ogg = EncodeVorbis(TenSeconds(), &why);
    std::vector<char> pcm(65536);
    double start = ProcessSeconds();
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
    s_bareCpu = (ProcessSeconds() - start) / double(state.iterations());
}
BENCHMARK(BareVorbis)
    ->Name("Bare/Vorbis")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// The kit's decoder alone on the same sub-sound (the part of the stream's cost that is decoding).
void KitDecoder(benchmark::State& state)
{
    std::string why;
    std::vector<unsigned char> bank = WriteSoundBank({TenSeconds()}, &why);
    std::vector<SOUNDBANKENTRY> entries;
    SoundBankParse(bank.data(), bank.size(), bank.size(), &entries, &why);
    std::vector<int16_t> pcm;
    for (auto _ : state)
    {
        SoundBankDecodeAll(entries[0], bank.data() + entries[0].m_offset, entries[0].m_size, &pcm,
                           entries[0].m_frames, &why);
        benchmark::DoNotOptimize(pcm.data());
    }
}
BENCHMARK(KitDecoder)
    ->Name("Decoder/Vorbis")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RATIOREPORTER reporter("Kit stream over bare libvorbisfile decode (real time):", "Stream", "Bare");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (s_bareCpu > 0 && s_kitStreamCpu > 0)
        printf("Kit stream over bare libvorbisfile decode (process CPU): %.3f\n", s_kitStreamCpu / s_bareCpu);
    return 0;
}
