// Sound templates and copies over the kit: attributes and defaults, bank names, the distance volume laws,
// fades on game time, the die fade, exclusive groups, the nested global mute, pauses (Home menu, match),
// single-instance copies sharing a channel, one-shots ending, missing banks, banks preloaded into memory, and
// effects on playing copies; heard through the host's mixed output.
#include "media/SoundFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "app/Game.h"
#include "app/HomeMenuWiiBase.h"
#include "host/HostDisc.h"
#include "soundkit/SoundKitInternal.h"

using namespace soundmeasure;

namespace
{
constexpr double SQRT1_2 = 0.70710678118654752;
// A 0.5 tone at Volume 255, full group volume.
constexpr double FULL = 0.5 * SQRT1_2;

TEST_F(SoundTest, AMasterHasTheDefaultsAndItsAttributesInTableOrder)
{
    SOUNDMASTER* master = static_cast<SOUNDMASTER*>(g_SOUNDManager->AddMaster("plain"));
    EXPECT_EQ(master->GetVolume(), 127);
    EXPECT_FLOAT_EQ(master->GetVolumeFactor(), 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(master->GetRate(), 1.0f);
    EXPECT_EQ(master->GetGroup(), CHANNELGROUP_SAMPLE);
    EXPECT_EQ(master->GetPriority(), 128);
    EXPECT_EQ(master->GetExclusiveGroup(), -1);
    EXPECT_FLOAT_EQ(master->GetPauseFadeTime(), 0.3f);
    EXPECT_FALSE(master->GetLoop() || master->GetStream() || master->GetPlayerDistVolume() ||
                 master->GetSingleInstance() || master->GetFadeOnPause() || master->GetCanPauseStream());
    const char* names[] = {"FileName",
                           "Loop",
                           "Volume",
                           "Rate",
                           "Group",
                           "Stream",
                           "PreloadToMemory",
                           "StreamMpegAccurate",
                           "PlayerDistVolume",
                           "MinPlayerDist",
                           "MaxPlayerDist",
                           "UseProjectedDistance",
                           "VolumeDecayMode",
                           "Priority",
                           "SingleInstance",
                           "ExclusiveGroup",
                           "DieOnDetach",
                           "DieFadeTime",
                           "FadeOnPause",
                           "PauseFadeTime",
                           "CanPauseStream"};
    for (size_t i = 0; i < 21; ++i)
        EXPECT_STREQ(SOUNDMASTER::_ATT_SOUNDMASTER[i].m_name, names[i]);
    EXPECT_EQ(SOUNDMASTER::_ATT_SOUNDMASTER[21].m_name, nullptr);
    // Through the attribute table as the entity files set them.
    ATTINFO* group = &SOUNDMASTER::_ATT_SOUNDMASTER[4];
    master->SetAttribute(group, 0, "music", CALLBACKARGUMENT::NATIVE);
    EXPECT_EQ(master->GetGroup(), CHANNELGROUP_MUSIC);
    master->SetAttribute(&SOUNDMASTER::_ATT_SOUNDMASTER[12], 0, "LOG", CALLBACKARGUMENT::NATIVE);
    EXPECT_EQ(master->GetVolumeDecayMode(), VOLUMEDECAYMODE_LOG);
    master->SetVolume(300);
    EXPECT_FLOAT_EQ(master->GetVolumeFactor(), 300.0f / 255.0f);
    master->SetFileName(CONSTANTSTRING<char>("ui\\menu_click.wav"));
    EXPECT_STREQ(master->GetPath(), "data/sound/ui\\menu_click.wav");
    EXPECT_STREQ(master->GetStoredPath().S(), "data/sound/ui/menu_click.wav");
    // The copy of a clone takes every attribute through the setters.
    SOUNDMASTER* clone = static_cast<SOUNDMASTER*>(g_SOUNDManager->AddMaster("clone"));
    master->SetPriority(7);
    ASSERT_TRUE(clone->DoCloneAttributes(master));
    EXPECT_EQ(clone->GetPriority(), 7);
    EXPECT_EQ(clone->GetVolume(), 300);
    EXPECT_STREQ(clone->GetFileName().S(), "ui\\menu_click.wav");
}

TEST_F(SoundTest, ACopyLoadsTheBankOfItsNameWithFsbAndPlaysIt)
{
    SOUNDFMODEXMASTER* master = AddTone("beep");
    master->SetFileName(CONSTANTSTRING<char>("beep.WAV"));
    SOUNDFMODEXRESOURCE* copy = Play("beep");
    EXPECT_STREQ(master->GetStoredPath().S(), "data\\sound\\beep.fsb");
    EXPECT_EQ(master->GetLength(), 1000u);
    ASSERT_NE(copy->GetChannel(), nullptr);
    Frame();
    EXPECT_NEAR(Level(), FULL, FULL * 0.02);
    // Loop and distance modes reach the loaded sound at once.
    master->SetLoop(true);
    FMOD_MODE mode = 0;
    master->GetSound()->getMode(&mode);
    EXPECT_TRUE(mode & FMOD_LOOP_NORMAL);
}

TEST_F(SoundTest, AMissingBankIsLoggedAndItsOneShotEndsSilently)
{
    SOUNDFMODEXMASTER* master = static_cast<SOUNDFMODEXMASTER*>(g_SOUNDManager->AddMaster("ghost"));
    master->SetFileName(CONSTANTSTRING<char>("ghost.wav"));
    SOUNDFMODEXRESOURCE* copy = Play("ghost");
    EXPECT_TRUE(Logged("sound bank data\\sound\\ghost.fsb not found"));
    EXPECT_TRUE(Logged("Error loading master sound:data\\sound\\ghost.fsb"));
    EXPECT_EQ(copy->GetChannel(), nullptr);
    // A one-shot without a channel ends as a finished sound does, saying so once.
    Frame();
    EXPECT_FALSE(copy->IsActive());
    EXPECT_FALSE(copy->IsAcquired());
    EXPECT_EQ(m_log.CountHolding("No channel!"), 1);
    Frame();
    EXPECT_EQ(m_log.CountHolding("No channel!"), 1);
    // A preloaded one gets no image and no crash.
    master->SetPreloadToMemory(true);
    Play("ghost");
    EXPECT_EQ(master->GetSound(), nullptr);
}

// A preloaded bank is read whole into the "SoundBuffer" heap and the kit opens it from there; when that heap
// gives no block the load is logged, the copy has no channel and nothing is heard, while the same bank
// without preloading (read through the kit's file functions) plays.
TEST_F(SoundTest, APreloadedBankPlaysFromTheSoundBufferHeapAndIsLoggedWhenTheHeapGivesNoBlock)
{
    SOUNDFMODEXMASTER* preloaded = AddTone("preloaded");
    preloaded->SetPreloadToMemory(true);
    SOUNDFMODEXRESOURCE* copy = Play("preloaded");
    ASSERT_NE(preloaded->GetSound(), nullptr);
    EXPECT_EQ(preloaded->GetLength(), 1000u);
    ASSERT_NE(copy->GetChannel(), nullptr);
    Frame();
    EXPECT_NEAR(Level(), FULL, FULL * 0.02);
    // With its last copy gone the sound and its image are let go.
    copy->Release();
    preloaded->RemoveCopies(false);
    EXPECT_EQ(preloaded->GetSound(), nullptr);

    struct NOSOUNDBUFFER
    {
        HEAP* m_kept = soundBufferHeap;
        NOSOUNDBUFFER() { soundBufferHeap = nullptr; }
        ~NOSOUNDBUFFER() { soundBufferHeap = m_kept; }
    };
    SOUNDFMODEXMASTER* refused = AddTone("refused");
    AddTone("fromdisc");
    {
        NOSOUNDBUFFER noBlock;
        refused->SetPreloadToMemory(true);
        SOUNDFMODEXRESOURCE* silent = Play("refused");
        EXPECT_TRUE(Logged("Error loading master sound:data\\sound\\refused.fsb"));
        EXPECT_EQ(refused->GetSound(), nullptr);
        EXPECT_EQ(silent->GetChannel(), nullptr);
        Frame();
        EXPECT_LT(Level(), FULL * 0.01);
        SOUNDFMODEXRESOURCE* heard = Play("fromdisc");
        ASSERT_NE(heard->GetChannel(), nullptr);
        Frame();
        EXPECT_NEAR(Level(), FULL, FULL * 0.02);
    }
}

TEST_F(SoundTest, TheKitsFileFunctionsRefuseUnicodeNamesAndReportShortReadsAndFailedSeeks)
{
    // The functions the plug-in handed the kit, called as the kit calls them.
    const soundkit::FILEFUNCTIONS files = soundkit::GetFileFunctions();
    ASSERT_NE(files.m_open, nullptr);
    unsigned int size = 0;
    void* handle = nullptr;
    void* user = nullptr;
    EXPECT_EQ(files.m_open("data\\sound\\tone.fsb", 1, &size, &handle, &user), FMOD_ERR_UNSUPPORTED);
    EXPECT_TRUE(Logged("FileOpen> unicode files are not supported"));
    EXPECT_EQ(handle, nullptr);

    SOUNDBANKSOURCE tone = ToneSource("tone", 1000.0f, 0.1f, 0.5f);
    tone.m_vorbis = false;
    WriteBank("tone", {tone});
    std::string why;
    const std::vector<unsigned char> bank = WriteSoundBank({tone}, &why);
    ASSERT_EQ(files.m_open("data\\sound\\tone.fsb", 0, &size, &handle, &user), FMOD_OK);
    ASSERT_EQ(size, bank.size());
    // A whole read, then one that runs past the end: the bytes there are, and the end of the file.
    std::vector<unsigned char> bytes(bank.size() + 64);
    unsigned int read = 0;
    EXPECT_EQ(files.m_read(handle, bytes.data(), 64, &read, user), FMOD_OK);
    EXPECT_EQ(read, 64u);
    EXPECT_EQ(files.m_read(handle, bytes.data() + 64, unsigned(bank.size()), &read, user), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(read, bank.size() - 64);
    EXPECT_TRUE(std::equal(bank.begin(), bank.end(), bytes.begin()));
    // Back to a byte inside the file, then past its end.
    EXPECT_EQ(files.m_seek(handle, 16, user), FMOD_OK);
    EXPECT_EQ(files.m_read(handle, bytes.data(), 4, &read, user), FMOD_OK);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4, bank.begin() + 16));
    EXPECT_EQ(files.m_seek(handle, unsigned(bank.size()) + 4096, user), FMOD_ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(files.m_close(handle, user), FMOD_OK);
}

// The temporary disc with faults a test sets: reads that fail with the drive reporting the disc out, or reads
// past a byte of a file that wait at a gate the test holds; CancelAll counted.
class FAULTYDISC : public FILEHANDLERWIIDVD
{
public:
    int Read(FILEHANDLERTYPE* handle, void* dst, int length, int offset) override
    {
        if (m_ejected)
        {
            HostDiscSetDriveStatus(DVD_STATE_NO_DISK);
            return -1;
        }
        if (offset + length > m_gateFrom)
            std::lock_guard<std::mutex> wait(m_gate);
        return FILEHANDLERWIIDVD::Read(handle, dst, length, offset);
    }
    int CancelAll() override
    {
        ++m_cancels;
        return FILEHANDLERWIIDVD::CancelAll();
    }
    std::atomic<bool> m_ejected{false};
    std::atomic<int> m_gateFrom{INT32_MAX};
    std::mutex m_gate;
    std::atomic<int> m_cancels{0};
};

class FaultyDiscSoundTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        delete g_fileHandlerWii;
        g_fileHandlerWii = m_disc = new FAULTYDISC;
        ASSERT_TRUE(m_disc->Init());
    }
    FAULTYDISC* m_disc = nullptr;
};

TEST_F(FaultyDiscSoundTest, ADiscTakenOutWhileABankOpensCancelsTheDiscReadsAndLeavesTheMasterReadyAndSilent)
{
    for (bool stream : {false, true})
    {
        SCOPED_TRACE(stream ? "stream" : "sample");
        const char* name = stream ? "gone_stream" : "gone_sample";
        SOUNDFMODEXMASTER* master = AddTone(name);
        master->SetStream(stream);
        master->SetLoop(true);
        m_disc->m_ejected = true;
        int cancelsBefore = m_disc->m_cancels;
        SOUNDFMODEXRESOURCE* copy = Play(name);
        HostDiscSetDriveStatus(0);
        m_disc->m_ejected = false;
        EXPECT_EQ(m_disc->m_cancels, cancelsBefore + 1);
        EXPECT_TRUE(Logged(std::string("the disc was taken out while data\\sound\\") + name + ".fsb opened"));
        EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_READY);
        EXPECT_EQ(master->GetSound(), nullptr);
        Frame();
        EXPECT_LT(Level(), 1e-4);
        // With the disc back, the master's next first copy (its copies gone, as when a map unloads) opens the
        // bank.
        copy->Release();
        master->RemoveCopies(false);
        copy = Play(name);
        ASSERT_NE(master->GetSound(), nullptr);
        WaitForStreamBuffer(master);
        Frame();
        EXPECT_NEAR(Level(), FULL, FULL * 0.02);
        copy->Release();
        Frame();
    }
}

TEST_F(FaultyDiscSoundTest, AStarvingStreamIsMutedWhileItsReadsStallAndHeardAgainAfter)
{
    SOUNDFMODEXMASTER* master = AddTone("slow", 4.0f);
    master->SetStream(true);
    // Reads past the first half second of the bank's sound wait at the gate.
    m_disc->m_gateFrom = 48000 * 2;
    std::unique_lock<std::mutex> closed(m_disc->m_gate);
    SOUNDFMODEXRESOURCE* copy = Play("slow");
    ASSERT_NE(copy->GetChannel(), nullptr);
    for (int frame = 0; frame < 240 && !Logged("starving. muting channel"); ++frame)
    {
        Frame();
        Mix(1.0 / 60.0);
    }
    ASSERT_TRUE(Logged("starving. muting channel"));
    bool muted = false;
    copy->GetChannel()->getMute(&muted);
    EXPECT_TRUE(muted);
    EXPECT_FALSE(Logged("not starving. un-muting channel."));

    m_disc->m_gateFrom = INT32_MAX;
    closed.unlock();
    for (int frame = 0; frame < 600 && !Logged("not starving. un-muting channel."); ++frame)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame();
        Mix(1.0 / 60.0);
    }
    ASSERT_TRUE(Logged("not starving. un-muting channel."));
    copy->GetChannel()->getMute(&muted);
    EXPECT_FALSE(muted);
    EXPECT_NEAR(Level(), FULL, FULL * 0.02);
    EXPECT_EQ(m_log.CountHolding("starving. muting channel"), 1) << "each change logged once";
}

TEST_F(SoundTest, DestroyingTheLastCopyWhileItsLoadIsStillQueuedCancelsTheLoad)
{
    SOUNDFMODEXMASTER* master = AddTone("queued");
    g_resources->PauseBgLoading(true);
    // A copy made as a template's copies are, without waiting for it: its master's load is queued.
    ASSERT_TRUE(master->CreateCopy());
    EXPECT_NE(master->GetPendingItem(), nullptr);
    master->RemoveCopies(false);
    EXPECT_EQ(master->GetPendingItem(), nullptr);
    g_resources->PauseBgLoading(false);
    for (int frame = 0; frame < 10; ++frame)
    {
        g_resources->UpdateFinishedLoadingItems();
        Frame();
    }
    EXPECT_EQ(master->GetSound(), nullptr) << "the cancelled load never ran";
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_NOTQUERIED);
}

// A copy started on the main thread while the loader thread still makes its master's sound: the copy sees no
// sound or the whole one (a race under the thread sanitizer when the sound is not published safely).
TEST_F(SoundTest, ACopyStartedWhileItsSoundLoadsSeesItWholeOrNotAtAll)
{
    SOUNDFMODEXMASTER* master = AddTone("racing");
    // The copy is made as a template's copies are, without waiting: the load runs on a loader thread.
    ASSERT_TRUE(master->CreateCopy());
    SOUNDFMODEXRESOURCE* copy = static_cast<SOUNDFMODEXRESOURCE*>(master->GetFirstFreeCopy());
    ASSERT_NE(copy, nullptr);
    // The copy starts as soon as its start would find the sound: the start reads it as the loader makes it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!copy->GetChannel() && std::chrono::steady_clock::now() < until)
        if (master->GetSound())
            copy->Activate(true);
    ASSERT_NE(copy->GetChannel(), nullptr);
    EXPECT_EQ(master->GetLength(), 1000u);
    Frame();
    EXPECT_NEAR(Level(), FULL, FULL * 0.02);
    copy->Activate(false);
}

TEST_F(SoundTest, AOneShotEndsByItselfAndALoopGoesOn)
{
    AddTone("shot", 0.1f);
    SOUNDFMODEXMASTER* loop = AddTone("loop", 0.1f);
    loop->SetLoop(true);
    SOUNDFMODEXRESOURCE* shot = Play("shot");
    SOUNDFMODEXRESOURCE* looping = Play("loop");
    for (int frame = 0; frame < 12; ++frame)
    {
        Frame();
        Mix(1.0 / 60.0);
    }
    EXPECT_FALSE(shot->IsAcquired());
    EXPECT_TRUE(looping->IsActive());
    EXPECT_NEAR(Level(), FULL, FULL * 0.02);
}

TEST_F(SoundTest, LinearDistanceVolumeFollowsTheListener)
{
    SOUNDFMODEXMASTER* master = AddTone("near");
    master->SetLoop(true);
    master->SetPlayerDistVolume(true);
    master->SetMinPlayerDist(2.0f);
    master->SetMaxPlayerDist(10.0f);
    SOUNDFMODEXRESOURCE* copy = Play("near");
    copy->SetPos(VECTOR3(0.0f, 0.0f, 0.0f));
    struct CASE
    {
        float m_distance;
        float m_factor;
    };
    // Max tested first: at max nothing; at min full; linear between.
    for (CASE c : {CASE{0, 1}, CASE{2, 1}, CASE{4, 0.75f}, CASE{6, 0.5f}, CASE{10, 0}, CASE{12, 0}})
    {
        m_listener.m_pos = VECTOR3(c.m_distance, 0.0f, 0.0f);
        Frame();
        EXPECT_FLOAT_EQ(copy->GetEffectiveFactor(), c.m_factor) << c.m_distance;
    }
    // Heard: the kit's 3-D pan and its own attenuation (inside its default minimum of 1 at 0.5) on top.
    m_listener.m_pos = VECTOR3(0.0f, 0.0f, -0.5f);
    Frame();
    EXPECT_NEAR(Level(), FULL, FULL * 0.02);
    m_listener.m_pos = VECTOR3(0.0f, 6.0f, -0.5f);
    Frame();
    EXPECT_NEAR(Level(), FULL * 0.5 / std::sqrt(36.25), FULL * 0.01);
}

TEST_F(SoundTest, DefaultDistancesAreSilentAndAListenerBehindAProjectedPlaneHearsAll)
{
    SOUNDFMODEXMASTER* master = AddTone("plane");
    master->SetLoop(true);
    master->SetPlayerDistVolume(true);
    SOUNDFMODEXRESOURCE* copy = Play("plane");
    m_listener.m_pos = VECTOR3(0.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_EQ(copy->GetEffectiveFactor(), 0.0f);
    master->SetUseProjectedDistance(true);
    master->SetMaxPlayerDist(5.0f);
    // The copy faces +z: a listener at z = -3 is behind its plane (d = -3).
    m_listener.m_pos = VECTOR3(100.0f, 0.0f, -3.0f);
    Frame();
    EXPECT_EQ(copy->GetEffectiveFactor(), 1.0f);
    m_listener.m_pos = VECTOR3(100.0f, 0.0f, 4.0f);
    Frame();
    EXPECT_NEAR(copy->GetEffectiveFactor(), 0.2f, 1e-5f);
}

TEST_F(SoundTest, VolumeFadesRunOnGameTimeAndStopWithTheMatchPause)
{
    AddTone("fade")->SetLoop(true);
    SOUNDFMODEXRESOURCE* copy = PlayOnSpeaker("fade");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(Speaker("FadeVolumeTo(0, 1)").GetBool(false));
    Frame(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(copy->GetScriptVolume(), 0.75f);
    // Paused match: game step 0, the fade holds.
    Frame(0.25f, 0.0f);
    EXPECT_FLOAT_EQ(copy->GetScriptVolume(), 0.75f);
    // A volume change moves the start; the fade goes on to the same target.
    EXPECT_TRUE(Speaker("ChangeVolume(0.5)").GetBool(false));
    Frame(0.25f, 0.25f);
    EXPECT_NEAR(copy->GetScriptVolume(), 0.5f - 0.25f * 0.5f / 0.75f, 1e-5f);
    Frame(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(copy->GetScriptVolume(), 0.0f);
    Frame();
    EXPECT_NEAR(Level(), 0.0, 1e-4);
    // A fade over no time changes nothing.
    EXPECT_TRUE(Speaker("ChangeVolume(1)").GetBool(false));
    EXPECT_TRUE(Speaker("FadeVolumeTo(0.2, 0)").GetBool(false));
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(copy->GetScriptVolume(), 1.0f);
    Frame();
    EXPECT_NEAR(Level(), FULL, FULL * 0.02);
}

TEST_F(SoundTest, ADetachedLoopDiesOverItsFadeOnRealTime)
{
    SOUNDFMODEXMASTER* master = AddTone("die");
    master->SetLoop(true);
    master->SetDieFadeTime(1.0f);
    SOUNDFMODEXRESOURCE* copy = Play("die");
    Frame();
    copy->OnDetach();
    ASSERT_TRUE(copy->IsDying());
    Frame(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(copy->GetEffectiveFactor(), 0.5f);
    Frame(0.25f, 0.0f);
    EXPECT_FLOAT_EQ(copy->GetEffectiveFactor(), 0.5f * 0.25f);
    Frame(0.25f, 0.0f);
    EXPECT_FALSE(copy->IsAcquired());
    // A loop with no die time stops at once; a one-shot plays on.
    master->SetDieFadeTime(0.0f);
    copy = Play("die");
    copy->OnDetach();
    EXPECT_FALSE(copy->IsAcquired());
    AddTone("once");
    SOUNDFMODEXRESOURCE* once = Play("once");
    once->OnDetach();
    EXPECT_TRUE(once->IsActive());
}

TEST_F(SoundTest, AnExclusiveGroupKeepsTheNewestSoundButASingleInstanceOnce)
{
    AddTone("first")->SetExclusiveGroup(3);
    AddTone("second")->SetExclusiveGroup(3);
    SOUNDFMODEXRESOURCE* first = Play("first");
    SOUNDFMODEXRESOURCE* second = Play("second");
    EXPECT_FALSE(first->IsAcquired());
    EXPECT_TRUE(second->IsActive());
    Frame();
    EXPECT_NEAR(Level(), FULL, FULL * 0.02);

    SOUNDFMODEXMASTER* single = AddTone("single");
    single->SetExclusiveGroup(4);
    single->SetSingleInstance(true);
    single->SetLoop(true);
    SOUNDFMODEXRESOURCE* a = Play("single");
    SOUNDFMODEXRESOURCE* b = Play("single");
    EXPECT_TRUE(a->IsActive());
    EXPECT_TRUE(b->IsActive());
    EXPECT_EQ(a->GetChannel(), b->GetChannel());
    EXPECT_EQ(single->m_instanceCount, 2);
    second->Release();
    Frame();
    // One channel plays, once.
    EXPECT_NEAR(Level(), FULL, FULL * 0.02);
    // A copy that leaves the shared channel sets its frequency back to the one it started at; the channel
    // plays on for the other.
    FMOD::Channel* shared = a->GetChannel();
    float start = 0.0f, now = 0.0f;
    ASSERT_EQ(shared->getFrequency(&start), FMOD_OK);
    EXPECT_EQ(a->GetFrequency(), start);
    shared->setFrequency(start * 2.0f);
    a->Activate(false);
    ASSERT_EQ(shared->getFrequency(&now), FMOD_OK);
    EXPECT_EQ(now, start);
    Frame();
    EXPECT_NEAR(Level(), FULL, FULL * 0.02);
    b->Activate(false);
    Frame();
    EXPECT_NEAR(Level(), 0.0, 1e-4);
}

TEST_F(SoundTest, TheNestedGlobalMuteSilencesAllAndIsFlooredAtZero)
{
    AddTone("all")->SetLoop(true);
    Play("all");
    Frame();
    AXSetMasterVolume(0x4000);
    EXPECT_NEAR(Level(), FULL * 0.5, FULL * 0.01);
    SOUNDMANAGER::MuteAllSound();
    SOUNDMANAGER::MuteAllSound();
    EXPECT_NEAR(Level(), 0.0, 1e-5);
    SOUNDMANAGER::UnMuteAllSound();
    EXPECT_NEAR(Level(), 0.0, 1e-5);
    SOUNDMANAGER::UnMuteAllSound();
    EXPECT_EQ(AXGetMasterVolume(), 0x4000);
    EXPECT_NEAR(Level(), FULL * 0.5, FULL * 0.01);
    // An unbalanced unmute does not let the next mute through.
    SOUNDMANAGER::UnMuteAllSound();
    EXPECT_EQ(SOUNDMANAGER::GetMuteCount(), 0);
    SOUNDMANAGER::MuteAllSound();
    EXPECT_NEAR(Level(), 0.0, 1e-5);
    SOUNDMANAGER::UnMuteAllSound();
    AXSetMasterVolume(AX_MAX_VOLUME);
}

TEST_F(SoundTest, TheErrorMuteSilencesEveryChannelGroupUntilLifted)
{
    const int groups[] = {CHANNELGROUP_SAMPLE, CHANNELGROUP_MUSIC, CHANNELGROUP_CINEMATIC};
    for (int group : groups)
    {
        const std::string name = "group" + std::to_string(group);
        SOUNDFMODEXMASTER* master = AddTone(name.c_str());
        master->SetLoop(true);
        master->SetGroup(group);
        master->SetVolume(85);
        Play(name.c_str());
    }
    Frame();
    const double all = Level();
    EXPECT_NEAR(all, FULL, FULL * 0.02) << "three tones in phase at a third each";
    g_SOUNDManager->SetErrorMute(true);
    Frame();
    EXPECT_NEAR(Level(), 0.0, 1e-5);
    g_SOUNDManager->SetErrorMute(false);
    Frame();
    EXPECT_NEAR(Level(), all, all * 0.02);
}

TEST_F(SoundTest, TheHomeMenuPausesPlayingSoundsAndResumesOnlyThose)
{
    AddTone("music")->SetLoop(true);
    AddTone("paused", 1.0f, 500.0f)->SetLoop(true);
    SOUNDFMODEXRESOURCE* music = Play("music");
    SOUNDFMODEXRESOURCE* scripted = Play("paused");
    scripted->Pause();
    HOMEMENUWIIBASE menu;
    g_homeMenuWii = &menu;
    menu.m_isOpen = true;
    Frame(0.0f, 0.0f);
    EXPECT_TRUE(music->IsPausedByHomeMenu());
    EXPECT_NEAR(Level(), 0.0, 1e-5);
    menu.m_isOpen = false;
    Frame();
    EXPECT_FALSE(music->OnPause());
    EXPECT_TRUE(scripted->OnPause());
    std::vector<float> out = Mix(0.1);
    EXPECT_NEAR(ToneAmplitude(out, 0, 4800, 1000), 0.5, 0.01);
    EXPECT_NEAR(ToneAmplitude(out, 0, 4800, 500), 0.0, 0.01);
    g_homeMenuWii = nullptr;
}

TEST_F(SoundTest, TheMatchPauseFadesOutAndInOrPausesAtOnce)
{
    // Three tones at a third each (0.5 / 3), so that their sum does not clip.
    SOUNDFMODEXMASTER* faded = AddTone("faded");
    faded->SetLoop(true);
    faded->SetFadeOnPause(true);
    SOUNDFMODEXMASTER* plain = AddTone("plain", 1.0f, 500.0f);
    plain->SetLoop(true);
    SOUNDFMODEXMASTER* stream = AddTone("stream", 1.0f, 2000.0f);
    stream->SetLoop(true);
    stream->SetStream(true);
    for (SOUNDFMODEXMASTER* master : {faded, plain, stream})
        master->SetVolume(85);
    const double third = 0.5 / 3.0;
    SOUNDFMODEXRESOURCE* copy = Play("faded");
    Play("plain");
    Play("stream");
    WaitForStreamBuffer(stream);
    GAME game;
    g_game = &game;
    Frame();
    game.m_paused = true;
    Frame(0.15f, 0.0f);
    EXPECT_NEAR(copy->GetPauseFade(), 0.5f, 1e-5f);
    std::vector<float> out = Mix(0.1);
    EXPECT_NEAR(ToneAmplitude(out, 0, 4800, 1000), third * 0.5, 0.005);
    EXPECT_NEAR(ToneAmplitude(out, 0, 4800, 500), 0.0, 0.005);   // paused at once
    EXPECT_NEAR(ToneAmplitude(out, 0, 4800, 2000), third, 0.01); // a stream that cannot pause plays on
    game.m_previousPaused = true;
    Frame(0.15f, 0.0f);
    EXPECT_EQ(copy->GetPauseFade(), 0.0f);
    game.m_paused = false;
    Frame(0.15f, 0.15f);
    game.m_previousPaused = false;
    EXPECT_NEAR(copy->GetPauseFade(), 0.5f, 1e-5f);
    Frame(0.3f, 0.3f);
    out = Mix(0.1);
    EXPECT_NEAR(ToneAmplitude(out, 0, 4800, 1000), third, 0.005);
    EXPECT_NEAR(ToneAmplitude(out, 0, 4800, 500), third, 0.005);
    g_game = nullptr;
}

TEST_F(SoundTest, ASoundEffectFiltersAPlayingCopyAndRemovingItRestoresTheSound)
{
    SOUNDFXFMODEXMASTER* lowpass = static_cast<SOUNDFXFMODEXMASTER*>(g_SOUNDFXManager->AddMaster("muffle"));
    lowpass->SetEffectType(SOUNDFXTYPE_LOWPASS);
    lowpass->SetLPCutoff(250.0f);
    // Parameters reach the unit with the next type setting.
    lowpass->SetEffectType(SOUNDFXTYPE_LOWPASS);
    AddTone("tone", 1.0f, 4000.0f)->SetLoop(true);
    SOUNDFMODEXRESOURCE* copy = PlayOnSpeaker("tone");
    ASSERT_NE(copy, nullptr);
    Frame();
    EXPECT_TRUE(Speaker("AddSoundFx('muffle')").GetBool(false));
    EXPECT_EQ(copy->GetSoundFxMaster(), lowpass);
    Mix(0.05);
    // Second order, Q 1, 4 octaves above the cutoff: about (250 / 4000)^2.
    EXPECT_NEAR(ToneAmplitude(Mix(0.1), 0, 4800, 4000), 0.5 / 256.0, 0.5 / 256.0 * 0.25);
    EXPECT_TRUE(Speaker("RemoveSoundFx()").GetBool(false));
    EXPECT_EQ(copy->GetSoundFxMaster(), nullptr);
    FMOD::DSP* head = nullptr;
    FMOD::DSP* input = nullptr;
    copy->GetChannel()->getDSPHead(&head);
    head->getInput(0, &input);
    int inputs = -1;
    input->getNumInputs(&inputs);
    EXPECT_EQ(inputs, 0) << "the head's input is the channel's sound again";
    EXPECT_NEAR(ToneAmplitude(Mix(0.1), 0, 4800, 4000), 0.5, 0.01);
}

TEST_F(SoundTest, EffectParametersLiveInTheGroupOfTheirType)
{
    SOUNDFXMASTER* effect = static_cast<SOUNDFXMASTER*>(g_SOUNDFXManager->AddMaster("fx"));
    EXPECT_FALSE(effect->HasGroup());
    EXPECT_FLOAT_EQ(effect->GetRate(), 220.0f);
    EXPECT_EQ(effect->GetType(), OSCILLATORTYPE_SINE);
    EXPECT_TRUE(effect->HasGroup());
    effect->SetEffectType(SOUNDFXTYPE_ECHO);
    EXPECT_FLOAT_EQ(effect->GetDelay(), 500.0f);
    effect->SetDelay(120.0f);
    effect->SetEffectType(SOUNDFXTYPE_ECHO);
    EXPECT_FLOAT_EQ(effect->GetDelay(), 120.0f);
    effect->SetEffectType(SOUNDFXTYPE_LOWPASS);
    effect->SetEffectType(SOUNDFXTYPE_ECHO);
    EXPECT_FLOAT_EQ(effect->GetDelay(), 500.0f);
    // A parameter of another type reads its own default and writes nothing.
    effect->SetLPCutoff(99.0f);
    EXPECT_FLOAT_EQ(effect->GetLPCutoff(), 5000.0f);
    EXPECT_FLOAT_EQ(effect->GetDelay(), 500.0f);
    EXPECT_FLOAT_EQ(effect->GetEchoWetMix(), 1.0f);
    // Every type's group size and its pool.
    const int sizes[SOUNDFXTYPE_COUNT] = {8, 8, 8, 20, 16, 4, 12, 12, 12, 32, 24, 16, 60, 4};
    for (int type = 0; type < SOUNDFXTYPE_COUNT; ++type)
    {
        EXPECT_EQ(Att::SoundFxFieldCount(SOUNDFXTYPE(type)) * 4, sizes[type]) << type;
        EXPECT_EQ(Att::SOUNDFXMASTER_MutexByEffectType::PoolOf(SOUNDFXTYPE(type)),
                  BoostPoolManager::Get().GetPool(unsigned(sizes[type])));
    }
    // The kit unit gets the type's DSP and the pitch shifter's third field at index 3.
    SOUNDFXFMODEXMASTER* pitch = static_cast<SOUNDFXFMODEXMASTER*>(g_SOUNDFXManager->AddMaster("pitch"));
    pitch->SetEffectType(SOUNDFXTYPE_PITCHSHIFT);
    pitch->SetPSMaxChannels(3.0f);
    pitch->SetEffectType(SOUNDFXTYPE_PITCHSHIFT);
    FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
    pitch->GetDsp()->getType(&type);
    EXPECT_EQ(type, FMOD_DSP_TYPE_PITCHSHIFT);
    float value = 0;
    pitch->GetDsp()->getParameter(3, &value);
    EXPECT_FLOAT_EQ(value, 3.0f);
    pitch->GetDsp()->getParameter(2, &value);
    EXPECT_FLOAT_EQ(value, 4.0f) << "index 2 keeps the kit's own default";
}
} // namespace

namespace
{
TEST_F(SoundTest, AChannelWhoseGroupCannotBeSetIsStoppedAndItsOneShotEnds)
{
    AddTone("nogroup")->SetGroup(7);
    SOUNDFMODEXRESOURCE* copy = Play("nogroup");
    EXPECT_TRUE(Logged("Setting '?' channel group"));
    int playing = -1;
    g_fmodSystem->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0) << "no kit channel held paused";
    Frame();
    EXPECT_FALSE(copy->IsAcquired());
}

TEST_F(SoundTest, TheBanksTimelineRunsItsCallbacksAsTheSoundPlays)
{
    Write("data/sound/cued.cfg", "OnStart = Log cue-start\nOnTime = 0.05 Log cue-half\n");
    AddTone("cued");
    SOUNDFMODEXRESOURCE* copy = Play("cued");
    EXPECT_TRUE(Logged("cue-start"));
    Frame();
    EXPECT_FALSE(Logged("cue-half"));
    Mix(0.1);
    Frame();
    EXPECT_NEAR(copy->GetCurrentTime(), 0.1f, 0.001f);
    EXPECT_TRUE(Logged("cue-half"));
}

// The PCM stream's callback: a 250 Hz square wave of amplitude 0.25 on the left, silence on the right.
void SquareLeft(void*, short** buffers, unsigned int samples)
{
    static unsigned int phase = 0;
    for (unsigned int i = 0; i < samples; ++i, ++phase)
    {
        buffers[0][i] = (phase / 96) % 2 ? 8192 : -8192;
        buffers[1][i] = 0;
    }
}

TEST_F(SoundTest, APcmStreamPlaysItsCallbacksChannelsAndRefusesOversizedReads)
{
    SOUNDPCM* pcm = SOUNDPCMCreator();
    ASSERT_NE(pcm, nullptr);
    ASSERT_TRUE(pcm->Create(2, 48000, SquareLeft, nullptr));
    EXPECT_FALSE(pcm->Create(2, 48000, SquareLeft, nullptr));
    EXPECT_TRUE(Logged("sound already created!"));
    ASSERT_TRUE(pcm->Start());
    pcm->SetVolume(0.5f);
    std::vector<float> out = Mix(0.1);
    EXPECT_NEAR(Rms(out, 480, 4000, 0), 0.125, 0.005);
    EXPECT_NEAR(Rms(out, 480, 4000, 1), 0.0, 1e-4);
    EXPECT_EQ(pcm->GetPosition(), 100u);
    EXPECT_TRUE(pcm->Stop());
    delete pcm;
    // A request of more than 8,192 samples per channel.
    SOUNDPCMFMODEX other;
    ASSERT_TRUE(other.Create(2, 48000, SquareLeft, nullptr));
    std::vector<short> big(2 * 8193);
    FMOD_SOUND* sound = reinterpret_cast<FMOD_SOUND*>(other.GetSound());
    EXPECT_EQ(SOUNDPCMFMODEX::ReadCallback(sound, big.data(), unsigned(big.size() * 2)), FMOD_ERR_NOTREADY);
    EXPECT_TRUE(Logged("asking for more info that the available buffer!"));
    EXPECT_EQ(SOUNDPCMFMODEX::ReadCallback(sound, big.data(), 2 * 8192 * 2), FMOD_OK);
    // Interleaved: left (the square), right (silence), ...
    for (size_t i : {size_t{0}, size_t{2}, size_t{5000}})
    {
        EXPECT_EQ(std::abs(big[i]), 8192);
        EXPECT_EQ(big[i + 1], 0);
    }
    EXPECT_TRUE(SOUNDPCMCreate() == nullptr);
    EXPECT_TRUE(Logged("No default plugin for SOUNDPCM"));
}
} // namespace

// Streams read their banks through the engine's file loader as the disc reads: whole 32-byte units from aligned
// offsets into aligned memory (the loader falls back to reading the whole file, with its warning, for any other
// read); the sound is heard either way.
TEST_F(SoundTest, StreamsReadTheirBanksInWholeAlignedUnits)
{
    for (bool vorbis : {false, true})
    {
        SCOPED_TRACE(vorbis ? "vorbis" : "pcm");
        const char* name = vorbis ? "aligned_vorbis" : "aligned_pcm";
        // An odd length puts the sub-sounds' data at offsets that are no multiple of 32.
        SOUNDBANKSOURCE tone = ToneSource(name, 1000.0f, 2.013f, 0.5f);
        tone.m_vorbis = vorbis;
        WriteBank(name, {tone});
        SOUNDFMODEXMASTER* master = static_cast<SOUNDFMODEXMASTER*>(g_SOUNDManager->AddMaster(name));
        master->SetFileName(CONSTANTSTRING<char>((std::string(name) + ".wav").c_str()));
        master->SetVolume(255);
        master->SetStream(true);
        SOUNDFMODEXRESOURCE* copy = Play(name);
        ASSERT_NE(master->GetSound(), nullptr);
        WaitForStreamBuffer(master);
        Frame();
        EXPECT_NEAR(Level(), FULL, FULL * 0.02);
        copy->Release();
        Frame();
    }
    EXPECT_FALSE(Logged("not reading aligned to 32 bytes"));
}
