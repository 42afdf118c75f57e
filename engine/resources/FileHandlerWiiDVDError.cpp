// Waiting for a disc request, and the drive-error episode: the waiting thread takes the screen from the main
// thread, pauses the drive and the renderer, and shows the localized disc message with the ROM font until the
// drive leaves the fault.
#include "app/App.h"
#include "app/Input.h"
#include "app/HomeMenuWiiBase.h"
#include "app/Kernel.h"
#include "foundation/Log.h"
#include "host/HostVideo.h"
#include "media/SoundManager.h"
#include "media/Video.h"
#include "render/Renderer.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/KorvanError.h"

OSMutex g_HBMReadErrorExcluder;

namespace
{
constexpr int MESSAGE_DRAWS = 4;
constexpr double MESSAGE_INTERVAL = 0.33;
constexpr double FIRST_DRAW_BACKDATE = 0.34;

// The drive's own lock of the episode: tried, never waited for, so one thread shows the message at a time.
OSMutex s_driveErrorLock;

void SleepOneMillisecond()
{
    OSSleepTicks(OSMillisecondsToTicks(1));
}

// The message of a faulting drive status; false when the status is no fault.
bool FaultMessage(int32_t status, WIIERRORMESSAGES* message)
{
    switch (status)
    {
    case DVD_STATE_FATAL_ERROR:
        LOG::e("%s> FATAL ERROR", "WaitForDVDRead");
        *message = WIIERROR_FATAL;
        return true;
    case DVD_STATE_RETRY:
        LOG::e("%s> RETRY ERROR", "WaitForDVDRead");
        *message = WIIERROR_DISC_UNREADABLE;
        return true;
    case DVD_STATE_NO_DISK:
        LOG::e("%s> NO DISK", "WaitForDVDRead");
        *message = WIIERROR_INSERT_DISC;
        return true;
    case DVD_STATE_WRONG_DISK:
        LOG::e("%s> WRONG DISK", "WaitForDVDRead");
        *message = WIIERROR_INSERT_DISC;
        return true;
    default:
        return false;
    }
}

// The status an episode watches: the drive's; for an episode that a failed request opened, the request's own
// while the drive itself reports nothing (a failed request stays failed, so its message stands until power
// or reset).
int32_t EpisodeStatus(const DVDCommandBlock* failedRequest)
{
    int32_t drive = DVDGetDriveStatus();
    if (failedRequest && drive == DVD_STATE_END)
        return DVDGetCommandBlockStatus(failedRequest);
    return drive;
}

bool StillInFault(int32_t opening, int32_t status)
{
    if (status == opening || status == DVD_STATE_BUSY || status == DVD_STATE_WAITING)
        return true;
    bool discSwap = (opening == DVD_STATE_NO_DISK || opening == DVD_STATE_WRONG_DISK) &&
                    (status == DVD_STATE_NO_DISK || status == DVD_STATE_WRONG_DISK);
    return discSwap;
}

void TakeScreen()
{
    if (g_app)
        g_app->TakeScreenHold(false);
    HostCarryRetraces(true);
}

void GiveScreenBack()
{
    HostCarryRetraces(false);
    if (g_app)
        g_app->ReleaseScreenHold();
}

bool MainThreadYielded()
{
    if (!g_app)
        return true;
    return __atomic_load_n(&g_app->m_renderOwner, __ATOMIC_ACQUIRE) == APP::RENDER_YIELDED ||
           !__atomic_load_n(&g_app->m_rendering, __ATOMIC_ACQUIRE);
}

// The episode, run by the holder of the drive-error lock; true when a power or reset press ended it without
// the drive recovering (the shut-down returned to its caller). `failedRequest` is the request whose failure
// opened it, null when the drive's status did.
bool RunErrorEpisode(int32_t opening, WIIERRORMESSAGES message, const DVDCommandBlock* failedRequest)
{
    // A menu asked to open but not set up yet closes instead.
    if (g_homeMenuWii && g_homeMenuWii->m_isOpen && !g_homeMenuWii->m_menuReady)
        g_homeMenuWii->ForceClose();
    OSLockMutex(&g_HBMReadErrorExcluder);
    TakeScreen();
    DVDPause();
    if (g_renderer)
        g_renderer->Suspend();
    SOUNDMANAGER::MuteAllSound();
    if (g_input)
    {
        g_input->PLATFORMResetVibration();
        g_input->RemoveHomePressAll();
    }

    int language = GetSystemMessageLanguage();
    int drawsLeft = MESSAGE_DRAWS;
    double lastDraw = APP::GetAppTime() - FIRST_DRAW_BACKDATE;
    bool leaving = false;
    for (int32_t status = opening; StillInFault(opening, status) && !leaving;
         status = EpisodeStatus(failedRequest))
    {
        if (MainThreadYielded())
        {
            double now = APP::GetAppTime();
            if (drawsLeft > 0 && now - lastDraw >= MESSAGE_INTERVAL)
            {
                if (g_kernel)
                    g_kernel->DisplayMessageWithRomFont(GetLocalizedErrorMessage(message, language));
                lastDraw = now;
                --drawsLeft;
            }
        }
        else
            SleepOneMillisecond();
        // The power callback raises the flag on the main thread.
        if (__atomic_load_n(&g_WIIShutdownPressed, __ATOMIC_ACQUIRE))
        {
            WiiShutdown();
            leaving = true;
        }
        else if (OSGetResetButtonState() == 1)
        {
            WiiResetToWiiMenu();
            leaving = true;
        }
        else
            SleepOneMillisecond();
    }

    if (!leaving)
        VIDEOMANAGER::s_resetVideo = 1;
    SOUNDMANAGER::UnMuteAllSound();
    if (g_renderer)
        g_renderer->Resume();
    DVDResume();
    GiveScreenBack();
    OSUnlockMutex(&g_HBMReadErrorExcluder);
    return leaving;
}
} // namespace

void FILEHANDLERWIIDVD::WaitForDVDRead(DVDFileInfo* info)
{
    for (;;)
    {
        int32_t status = DVDGetDriveStatus();
        WIIERRORMESSAGES message = WIIERROR_FATAL;
        bool fault = FaultMessage(status, &message);
        const DVDCommandBlock* failedRequest = nullptr;
        if (!fault)
        {
            int32_t request = DVDGetCommandBlockStatus(&info->cb);
            if (request == DVD_STATE_END || request == DVD_STATE_CANCELED)
                return;
            // A request that failed while the drive is in order is a fatal fault of its own.
            if (request == DVD_STATE_FATAL_ERROR)
            {
                fault = FaultMessage(request, &message);
                status = request;
                failedRequest = &info->cb;
            }
        }
        if (fault && OSTryLockMutex(&s_driveErrorLock))
        {
            bool left = RunErrorEpisode(status, message, failedRequest);
            OSUnlockMutex(&s_driveErrorLock);
            if (left)
            {
                DVDCancel(info);
                return;
            }
        }
        SleepOneMillisecond();
    }
}
