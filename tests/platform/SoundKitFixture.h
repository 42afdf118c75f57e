// A started sound kit that mixes on demand (not on the host's audio library), with banks made in memory and
// file functions over them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "SoundBankWriter.h"
#include "soundkit/SoundKit.h"

// Drives an FMOD system whose file callbacks serve banks from a static map and whose output the
// test pulls itself. A bank goes from AddFile into the map, is opened by name in Load, then heard
// through Play and Mix. The callbacks get no fixture pointer, so the map, the read limit and the
// gate are statics shared by the tests of a process. A test stalls a stream by lowering the limit
// while holding the gate, and unlocking the gate lets the waiting read go on.
class SoundKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(FMOD_System_Create(&m_system), FMOD_OK);
        FMOD_WII_EXTRADRIVERDATA driver{1, 1, 1};
        ASSERT_EQ(m_system->init(m_maxChannels, FMOD_INIT_NORMAL, &driver), FMOD_OK);
        ASSERT_EQ(m_system->setFileSystem(Open, Close, Read, Seek, -1), FMOD_OK);
        // The map outlives the fixture object, so it is emptied before each test.
        Files().clear();
    }
    void TearDown() override
    {
        for (FMOD::Sound* sound : m_sounds)
            sound->release();
        m_system->release();
    }

    // Mixes `seconds` of output.
    std::vector<float> Mix(double seconds)
    {
        // Cut to whole frames before doubling for the two channels: 0.05 s gives 2,400 frames,
        // 4,800 floats.
        std::vector<float> out(size_t(seconds * 48000) * 2);
        m_system->mixOutput(out.data(), unsigned(out.size() / 2));
        return out;
    }

    // A bank file of the sources, known to the file functions under `name`.
    void AddFile(const std::string& name, const std::vector<SOUNDBANKSOURCE>& sources)
    {
        std::string why;
        std::vector<unsigned char> bank = WriteSoundBank(sources, &why);
        // ASSERT returns from this function only; the caller goes on with the map unchanged.
        ASSERT_FALSE(bank.empty()) << why;
        Files()[name] = bank;
    }
    FMOD::Sound* Load(const std::string& name, FMOD_MODE mode, bool stream = false)
    {
        FMOD::Sound* sound = nullptr;
        FMOD_RESULT result = stream ? m_system->createStream(name.c_str(), mode, nullptr, &sound)
                                    : m_system->createSound(name.c_str(), mode, nullptr, &sound);
        EXPECT_EQ(result, FMOD_OK) << name;
        if (sound)
            m_sounds.push_back(sound);
        return sound;
    }
    FMOD::Sound* Tone(float frequency, float seconds, float amplitude,
                      FMOD_MODE mode = FMOD_2D | FMOD_LOOP_OFF, bool vorbis = false)
    {
        // The count grows with each successful Load, so the names differ: tone0.fsb, then
        // tone1.fsb.
        std::string name = "tone" + std::to_string(m_sounds.size()) + ".fsb";
        SOUNDBANKSOURCE source = ToneSource("tone", frequency, seconds, amplitude);
        source.m_vorbis = vorbis;
        AddFile(name, {source});
        return Load(name, mode);
    }
    FMOD::Channel* Play(FMOD::Sound* sound, bool paused = false)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(m_system->playSound(FMOD_CHANNEL_FREE, sound, paused, &channel), FMOD_OK);
        return channel;
    }

    static std::map<std::string, std::vector<unsigned char>>& Files()
    {
        // A map node stays in place when others are added, so an open handle's pointer holds until
        // its entry is erased.
        static std::map<std::string, std::vector<unsigned char>> files;
        return files;
    }
    struct OPENFILE
    {
        const std::vector<unsigned char>* m_bytes;
        size_t m_position = 0;
    };
    // Reads of a file past this many bytes wait for the gate (starving a stream).
    static std::atomic<size_t>& ReadLimit()
    {
        static std::atomic<size_t> limit{~size_t{0}};
        return limit;
    }
    static std::mutex& Gate()
    {
        static std::mutex gate;
        return gate;
    }
    // The reads waiting at the gate now.
    static std::atomic<int>& ReadsAtGate()
    {
        static std::atomic<int> waiting{0};
        return waiting;
    }
    static FMOD_RESULT Open(const char* name, int, unsigned int* size, void** handle, void**)
    {
        auto found = Files().find(name);
        if (found == Files().end())
            return FMOD_ERR_FILE_NOTFOUND;
        *size = unsigned(found->second.size());
        *handle = new OPENFILE{&found->second};
        return FMOD_OK;
    }
    static FMOD_RESULT Close(void* handle, void*)
    {
        delete static_cast<OPENFILE*>(handle);
        return FMOD_OK;
    }
    static FMOD_RESULT Read(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
    {
        OPENFILE* file = static_cast<OPENFILE*>(handle);
        // With a limit of 48,000, a read of 16,384 bytes at 40,000 would end at 56,384, so all of
        // it waits.
        if (file->m_position + size > ReadLimit())
        {
            // Counted before locking, so a test holding the gate can see the reader arrive.
            ++ReadsAtGate();
            std::lock_guard<std::mutex> wait(Gate());
            --ReadsAtGate();
        }
        // The inner min keeps the subtraction from wrapping. At byte 90 of 100, a 16-byte read
        // copies 10 and returns end of file.
        size_t count =
            std::min<size_t>(size, file->m_bytes->size() - std::min(file->m_position, file->m_bytes->size()));
        memcpy(buffer, file->m_bytes->data() + file->m_position, count);
        file->m_position += count;
        *read = unsigned(count);
        return count < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
    }
    static FMOD_RESULT Seek(void* handle, unsigned int position, void*)
    {
        OPENFILE* file = static_cast<OPENFILE*>(handle);
        if (position > file->m_bytes->size())
            return FMOD_ERR_FILE_COULDNOTSEEK;
        file->m_position = position;
        return FMOD_OK;
    }

    FMOD::System* m_system = nullptr;
    // SetUp reads this, so a derived fixture changes it in its constructor, which runs earlier.
    int m_maxChannels = 64;
    std::vector<FMOD::Sound*> m_sounds;
};
