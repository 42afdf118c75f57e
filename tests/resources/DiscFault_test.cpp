// The disc handler's reads and seeks, and the drive-error episode: the waiting thread shows the localized
// disc message and the read completes when the disc is back; power and reset end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "DiscFixture.h"
#include "app/App.h"
#include "app/HomeMenuWiiBase.h"
#include "app/Kernel.h"
#include "dvd/DVD.h"
#include "host/HostClock.h"
#include "host/HostDisc.h"
#include "host/HostSystem.h"
#include "media/SoundManager.h"
#include "media/Video.h"
#include "render/Renderer.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/KorvanError.h"

namespace
{
constexpr uint16_t DIRT = 0x5A5A;

std::atomic<int> s_leaves{0};
std::atomic<int> s_lastLeave{-1};
void RecordLeave(HostLeaveKind kind, const char*)
{
    s_lastLeave = kind;
    ++s_leaves;
}

class DiscFault : public DiscFixture
{
protected:
    void SetUp() override
    {
        DiscFixture::SetUp();
        if (HasFatalFailure())
            return;
        HostClockSetVirtual(true);
        m_kernel = new KERNEL();
        g_kernel = m_kernel;
        g_renderer = new RENDERER();
        ASSERT_EQ(g_renderer->Init(), 0);
        Write("data/file.bin", std::string(100, 'z'));
        ASSERT_TRUE(g_fileHandlerWii->Open("data/file.bin", &m_file));
        m_buffer = static_cast<char*>(std::aligned_alloc(32, 128));
        s_leaves = 0;
        HostSetLeaveHandler(RecordLeave);
        std::fill_n(Xfb(), Units(), DIRT);
    }

    void TearDown() override
    {
        HostSetLeaveHandler(nullptr);
        HostDiscSetDriveStatus(DVD_STATE_END);
        HostHoldReset(false);
        g_WIIShutdownPressed = false;
        g_fileHandlerWii->Close(&m_file);
        std::free(m_buffer);
        g_renderer->Destroy();
        delete g_renderer;
        g_renderer = nullptr;
        g_kernel = nullptr;
        delete m_kernel;
        HostClockSetVirtual(false);
        DiscFixture::TearDown();
    }

    static uint16_t* Xfb() { return static_cast<uint16_t*>(g_renderer->m_xfb[0]); }
    static size_t Units()
    {
        return static_cast<size_t>(g_renderer->m_renderMode->fbWidth) * g_renderer->m_renderMode->xfbHeight;
    }
    static std::vector<uint16_t> Frame() { return std::vector<uint16_t>(Xfb(), Xfb() + Units()); }
    // The frame the ROM-font message of that text leaves.
    std::vector<uint16_t> FrameOf(const char* text)
    {
        std::vector<uint16_t> shown = Frame();
        m_kernel->DisplayMessageWithRomFont(text);
        std::vector<uint16_t> expected = Frame();
        std::copy(shown.begin(), shown.end(), Xfb());
        return expected;
    }
    static int Count(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(LogLock());
        return int(std::count(Messages().begin(), Messages().end(), message));
    }

    KERNEL* m_kernel = nullptr;
    FILEHANDLERTYPE* m_file = nullptr;
    char* m_buffer = nullptr;
};
} // namespace

TEST_F(DiscFault, ReadsAndSeeksThatCannotStartFail)
{
    EXPECT_EQ(g_fileHandlerWii->Read(m_file, m_buffer, 128, 0), 128);
    EXPECT_EQ(std::string(m_buffer, 100), std::string(100, 'z'));
    EXPECT_EQ(g_fileHandlerWii->Read(m_file, m_buffer + 4, 64, 0), -1);
    EXPECT_EQ(g_fileHandlerWii->Read(m_file, m_buffer, 64, 4096), -1);
    EXPECT_EQ(g_fileHandlerWii->Seek(m_file, 32, 0), 0);
    EXPECT_EQ(g_fileHandlerWii->Seek(m_file, 4096, 0), -1);
    EXPECT_EQ(g_fileHandlerWii->Seek(m_file, 0, 1), -1);
    EXPECT_TRUE(Logged("Seek> dvd seek only supports seek mode!"));
    EXPECT_EQ(g_fileHandlerWii->Cancel(nullptr), -1);
    EXPECT_EQ(g_fileHandlerWii->CancelAll(), 0);
}

TEST_F(DiscFault, ACoverOpenedDuringAReadShowsTheMessageUntilTheDiscIsBack)
{
    const std::vector<uint16_t> expected = FrameOf("Please insert the\nCine Qua? Moonvale disc.");
    // The cover opens as the read is served; the drive then swaps between no disc and wrong disc.
    HostDiscInjectFault(DVD_STATE_NO_DISK, 1, 0);
    VIDEOMANAGER::s_resetVideo = 0;
    bool mutedDuringTheEpisode = false;
    std::thread swap(
        [&mutedDuringTheEpisode]
        {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!SOUNDMANAGER::IsAllSoundMuted() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mutedDuringTheEpisode = SOUNDMANAGER::IsAllSoundMuted();
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            HostDiscSetDriveStatus(DVD_STATE_WRONG_DISK);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            HostDiscSetDriveStatus(DVD_STATE_END);
        });
    EXPECT_EQ(g_fileHandlerWii->Read(m_file, m_buffer, 128, 0), 128);
    swap.join();
    EXPECT_EQ(std::string(m_buffer, 100), std::string(100, 'z'));
    EXPECT_EQ(Frame(), expected);
    EXPECT_GE(Count("WaitForDVDRead> NO DISK"), 1);
    // One episode: the swap to the wrong disc kept it going, so it was never looked at anew.
    EXPECT_EQ(Count("WaitForDVDRead> WRONG DISK"), 0);
    EXPECT_FALSE(g_renderer->IsSuspended());
    EXPECT_EQ(s_leaves, 0);
    // Sound is muted while the message stands and given back with the disc; films start again.
    EXPECT_TRUE(mutedDuringTheEpisode);
    EXPECT_FALSE(SOUNDMANAGER::IsAllSoundMuted());
    EXPECT_EQ(VIDEOMANAGER::s_resetVideo, 1);
    // The drive runs again.
    EXPECT_EQ(g_fileHandlerWii->Read(m_file, m_buffer, 32, 0), 32);
}

TEST_F(DiscFault, AHomeMenuAskedToOpenButNotSetUpIsClosedWhenAFaultStarts)
{
    HOMEMENUWIIBASE menu;
    menu.m_isOpen = true;
    g_homeMenuWii = &menu;
    HostDiscInjectFault(DVD_STATE_NO_DISK, 1, 0);
    std::thread insert(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            HostDiscSetDriveStatus(DVD_STATE_END);
        });
    EXPECT_EQ(g_fileHandlerWii->Read(m_file, m_buffer, 32, 0), 32);
    insert.join();
    g_homeMenuWii = nullptr;
    EXPECT_TRUE(menu.m_forceClose);
    EXPECT_TRUE(Logged("WaitForDVDRead> NO DISK"));
}

TEST_F(DiscFault, PowerDuringAFatalDriveErrorShutsDown)
{
    const std::vector<uint16_t> expected = FrameOf(GetLocalizedErrorMessage(WIIERROR_FATAL, 1, 0));
    HostDiscSetDriveStatus(DVD_STATE_FATAL_ERROR);
    std::thread power(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            __atomic_store_n(&g_WIIShutdownPressed, true, __ATOMIC_RELEASE);
        });
    EXPECT_EQ(g_fileHandlerWii->Read(m_file, m_buffer, 64, 0), -1);
    power.join();
    EXPECT_EQ(s_leaves, 1);
    EXPECT_EQ(s_lastLeave, HOSTLEAVE_SHUTDOWN);
    EXPECT_TRUE(Logged("WaitForDVDRead> FATAL ERROR"));
    EXPECT_EQ(Frame(), expected);
    EXPECT_FALSE(g_renderer->IsSuspended());
    HostDiscSetDriveStatus(DVD_STATE_END);
}

// A request that failed while the drive itself is in order is a fatal fault too: the waiting thread shows
// message 2 and keeps it on screen, the sound muted, until power is pressed.
TEST_F(DiscFault, AFailedRequestShowsTheFatalMessageUntilPower)
{
    const std::vector<uint16_t> expected = FrameOf(GetLocalizedErrorMessage(WIIERROR_FATAL, 1, 0));
    DVDFileInfo failed{};
    failed.cb.state = DVD_STATE_FATAL_ERROR;
    std::atomic<bool> returned{false};
    std::thread waiter(
        [&]
        {
            FILEHANDLERWIIDVD::WaitForDVDRead(&failed);
            returned = true;
        });
    // The fault stands: the wait goes on with the sound muted. The waiting thread draws the message into the
    // frame buffer all the while, so the frame is read once it has returned.
    for (int i = 0; i < 2000 && !SOUNDMANAGER::IsAllSoundMuted(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    EXPECT_TRUE(SOUNDMANAGER::IsAllSoundMuted());
    __atomic_store_n(&g_WIIShutdownPressed, true, __ATOMIC_RELEASE);
    waiter.join();
    EXPECT_EQ(Frame(), expected);
    EXPECT_EQ(s_leaves, 1);
    EXPECT_EQ(s_lastLeave, HOSTLEAVE_SHUTDOWN);
    EXPECT_TRUE(Logged("WaitForDVDRead> FATAL ERROR"));
    EXPECT_FALSE(g_renderer->IsSuspended());
}

TEST_F(DiscFault, ResetHeldDuringAFaultReturnsToTheMenu)
{
    const std::vector<uint16_t> expected = FrameOf(GetLocalizedErrorMessage(WIIERROR_DISC_UNREADABLE, 1, 0));
    HostDiscSetDriveStatus(DVD_STATE_RETRY);
    HostHoldReset(true);
    EXPECT_EQ(g_fileHandlerWii->Read(m_file, m_buffer, 64, 0), -1);
    EXPECT_EQ(s_lastLeave, HOSTLEAVE_RETURN_TO_MENU);
    EXPECT_TRUE(Logged("WaitForDVDRead> RETRY ERROR"));
    EXPECT_EQ(Frame(), expected);
    HostHoldReset(false);
    HostDiscSetDriveStatus(DVD_STATE_END);
}

// Two readers meet one fault: one of them takes the screen (the hold count never passes 1) and draws only
// once the main thread has yielded; both reads complete when the disc is back and the screen is handed back.
TEST_F(DiscFault, OneReaderTakesTheScreenAndWaitsForTheMainThreadToYield)
{
    const std::vector<uint16_t> expected = FrameOf("Please insert the\nCine Qua? Moonvale disc.");
    const std::vector<uint16_t> dirty = Frame();
    APP* app = new APP();
    g_app = app;
    app->m_rendering = true;
    FILEHANDLERTYPE* second = nullptr;
    ASSERT_TRUE(g_fileHandlerWii->Open("data/file.bin", &second));
    char* other = static_cast<char*>(std::aligned_alloc(32, 64));

    HostDiscSetDriveStatus(DVD_STATE_NO_DISK);
    std::atomic<int> results[2] = {{0}, {0}};
    std::thread first([&] { results[0] = g_fileHandlerWii->Read(m_file, m_buffer, 64, 0); });
    std::thread next([&] { results[1] = g_fileHandlerWii->Read(second, other, 64, 0); });

    auto holds = [&]
    {
        OSLockMutex(&app->m_mutex);
        int count = app->m_screenHolds;
        int owner = app->m_renderOwner;
        OSUnlockMutex(&app->m_mutex);
        return std::make_pair(count, owner);
    };
    int mostHolds = 0;
    bool asked = false;
    for (int i = 0; i < 2000 && !asked; ++i)
    {
        asked = holds().second == APP::RENDER_ASKED;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(asked);
    for (int i = 0; i < 30; ++i)
    {
        mostHolds = std::max(mostHolds, holds().first);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Frame(), dirty) << "nothing is drawn while the main thread renders";

    // The main thread yields, as its next frame would; the message is drawn at once.
    __atomic_store_n(&app->m_renderOwner, APP::RENDER_YIELDED, __ATOMIC_RELEASE);
    for (int i = 0; i < 100; ++i)
    {
        mostHolds = std::max(mostHolds, holds().first);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    HostDiscSetDriveStatus(DVD_STATE_END);
    first.join();
    next.join();

    EXPECT_EQ(Frame(), expected);
    EXPECT_EQ(mostHolds, 1);
    EXPECT_EQ(results[0], 64);
    EXPECT_EQ(results[1], 64);
    EXPECT_EQ(app->m_screenHolds, 0);
    EXPECT_EQ(app->m_renderOwner, APP::RENDER_MAIN);
    g_fileHandlerWii->Close(&second);
    std::free(other);
    g_app = nullptr;
    delete app;
}
