// The film back-end over the movie kit: opening and closing a clip, the per-frame update by play state, the
// drawing of the frame due, the sound envelope, seeking and the speed.
#include "media/VideoCri.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/App.h"
#include "app/Kernel.h"
#include "command/PluginFuncList.h"
#include "foundation/Log.h"
#include "materials/Texture.h"
#include "materials/TextureBaseWii.h"
#include "media/MediaPlayer.h"
#include "media/VideoCriCallbacks.h"
#include "media/VideoCriSound.h"
#include "media/VideoCriTexture.h"
#include "os/OS.h"
#include "render/Renderer.h"
#include "resources/Resources.h"

namespace
{
// Plays a film clip on the movie kit and draws its due frames into a render-target texture.
// KORVANCRIInit puts this back-end's manager creator in place; the manager owns the kit's heap and
// makes the templates. UpdatePlayer compares the play state with the one it saw last and opens,
// pauses, resumes or closes the clip on a change. RenderFromFile draws the frame due and records
// its time in m_elapsed, from which a later update works out the sound envelope. Decoding runs on
// its own thread, which ReleasePlayer has to see ended before it destroys the player.
void CriErrorFunc(const char* message, ...)
{
    LOG::e("%s> %s", "CriErrorFunc", message);
}

void SleepMs(int ms)
{
    OSSleepTicks(OSMicrosecondsToTicks(int64_t(ms) * 1000));
}

// Body run turn after turn by the decoding thread. A non-zero result makes the thread take another
// turn even after its Stop, so a player in error returns 0 here and lets the thread end.
int32_t DecodingThreadFunction(void* argument)
{
    auto* player = static_cast<CriMvEasyPlayer*>(argument);
    CriMv::ErrorCode error;
    if (player->GetStatus(error) == CriMvEasyPlayer::MVEASY_STATUS_ERROR)
        return 0;
    return player->ExecuteDecode(error);
}

// A player in error counts as ended too: WaitForEnd then does not sit out its whole bound on a
// broken clip, and RenderFromFile closes it like one that played out.
bool IsEnded(int status)
{
    return status == CriMvEasyPlayer::MVEASY_STATUS_STOP ||
           status == CriMvEasyPlayer::MVEASY_STATUS_PLAYEND || status == CriMvEasyPlayer::MVEASY_STATUS_ERROR;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Plug-in and manager

void KORVANCRIInit(void*)
{
    g_FUNCLIST_CmdLoadRunners.PushBack(LoadRunnersInformationCRI);
    VIDEOMANAGERCreator = VIDEOCRIMANAGERCreate;
}

KORVAN_CMD_DEFINE_TYPE_ID(VIDEOCRIMASTER)
KORVAN_CMD_DEFINE_ABSTRACT(VIDEOCRIMASTER, VIDEOMASTER)

CMDINFO VIDEOCRIMASTER::_CMD_VIDEOCRIMASTER[] = {
    KORVAN_CMD_END_ROW,
};
ATTINFO VIDEOCRIMASTER::_ATT_VIDEOCRIMASTER[] = {
    KORVAN_ATT_END_ROW,
};

void LoadRunnersInformationCRI()
{
    const CMDTYPEROW row = KORVAN_CMD_ROW(VIDEOCRIMASTER, VIDEOMASTER);
    RegisterCmdTypes(&row, 1, "LoadRunnersInformationCRI");
}

void KORVANCRIDestroy() {}

VIDEOMANAGER* VIDEOCRIMANAGERCreate()
{
    return ::new VIDEOCRIMANAGER();
}

VIDEOCRIMANAGER::VIDEOCRIMANAGER()
{
    // The heap and the error callback are set up before CriMv::Initialize, so a failure there can
    // already reach the log.
    criHeap_Initialize();
    criErr_SetCallback(CriErrorFunc);
    m_heap = criHeap_Create(nullptr, HEAP_SIZE);
    CriMv::ErrorCode error;
    CriMv::Initialize(error);
}

// Each pass takes the first master afresh. The loop breaks off when that master is of another
// class or cannot be removed, since the same one would come up again without end.
VIDEOCRIMANAGER::~VIDEOCRIMANAGER()
{
    // The templates go first: they hand their kit objects back to the heap.
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = GetFirstMaster())
        if (auto* clip = dynamic_cast<VIDEOCRIMASTER*>(master);
            !clip || !clip->ReleasePlayer() || !RemoveMaster(master->GetSafeId()))
            break;
    // The kit is shut down while its heap still exists.
    CriMv::ErrorCode error;
    CriMv::Finalize(error);
    criHeap_Destroy(m_heap);
    criHeap_Finalize();
}

RESOURCEMASTER* VIDEOCRIMANAGER::NewMaster(const char* name)
{
    return new VIDEOCRIMASTER(this, name);
}

// ---------------------------------------------------------------------------------------------------------------
// Template

VIDEOCRIMASTER::VIDEOCRIMASTER(RESOURCEMANAGER* manager, const char* name) : VIDEOMASTER(manager, name) {}

VIDEOCRIMASTER::~VIDEOCRIMASTER()
{
    ReleasePlayer();
    // The binding takes no reference on the film texture, so none is released here.
    m_filmTexture = nullptr;
}

// The kit gives the rate in thousandths of a frame per second: 29970 becomes 29.97. Without a
// player the template's own value answers, because m_info is then empty or left over from the clip
// closed last.
float VIDEOCRIMASTER::GetMediaFrameRate()
{
    return m_player ? float(m_info.framerate) / 1000.0f : m_frameRate;
}

int VIDEOCRIMASTER::GetMediaWidth()
{
    return m_player ? int(m_info.width) : m_width;
}

int VIDEOCRIMASTER::GetMediaHeight()
{
    return m_player ? int(m_info.height) : m_height;
}

// Opens and starts the clip, blocking the caller while it waits. The object pointers are
// overwritten unread, so an open clip must go through ReleasePlayer first. A false return can
// leave some objects made; ReleasePlayer also clears such a half-open clip.
bool VIDEOCRIMASTER::InitFromFile()
{
    auto* manager = dynamic_cast<VIDEOCRIMANAGER*>(GetManager());
    CriHeap heap = manager ? manager->GetHeap() : nullptr;
    CriMv::ErrorCode error;
    m_reader = KorvanCriFileLoader::Create(heap);
    m_timer = KorvanCriTimer::Create(heap);
    // Back to zero so that a replayed clip begins with its sound fade-in again.
    m_elapsed = 0.0f;
    // Without a sound output the clip plays silent on the system timer.
    if (CriSmpMvSoundWii::Initialize())
        m_sound = CriSmpMvSoundWii::Create(heap);
    if (m_reader && m_timer)
        m_player = CriMvEasyPlayer::Create(heap, m_reader, m_timer, m_sound, error);
    if (!m_player)
    {
        LOG::e("%s> cannot create the player of %s", "InitFromFile", GetName().S());
        return false;
    }
    m_frameLocked = false;
    m_player->SetNumberOfFramePools(4, error);
    m_player->SetBufferingTime(0.13f, error);
    // The thread has to run before the header is asked for: it alone calls ExecuteDecode, while
    // the waits below only pump Update.
    m_thread = CriSmpMvDecodingThread::Create(heap);
    if (!m_thread || !m_thread->Start(&DecodingThreadFunction, m_player))
    {
        LOG::e("%s> cannot start the decoding thread of %s", "InitFromFile", GetName().S());
        return false;
    }
    char path[1024];
    std::snprintf(path, sizeof(path), "%s%s", APP::m_gamePath, m_path.S());
    m_player->SetFile(path, error);
    m_player->SetMasterTimer(CriMvEasyPlayer::MVEASY_TIMER_AUDIO, error);
    m_player->DecodeHeader(error);

    // Polls about once a millisecond for at most WAIT_MS passes. The condition is tested before
    // the error status, and a player in error ends the wait early.
    const auto waitUntil = [&](auto done)
    {
        for (int waited = 0; waited < VIDEOCRIMANAGER::WAIT_MS; ++waited)
        {
            m_player->Update(error);
            if (done())
                return true;
            if (m_player->GetStatus(error) == CriMvEasyPlayer::MVEASY_STATUS_ERROR)
                break;
            SleepMs(1);
        }
        LOG::e("%s> ERROR STATUS in Decoding Header Loop.", "InitFromFile");
        return false;
    };
    if (!waitUntil([&] { return m_player->GetMovieInfo(m_info, error) == 1; }))
        return false;

    // Made only now because its size comes from the header just read.
    m_textureOutput = CriSmpMvTextureOutputYUVWii::Create(heap);
    if (!m_textureOutput || !m_textureOutput->CreateTexture(m_info.width, m_info.height))
    {
        LOG::e("%s> cannot make the frame output of %s", "InitFromFile", GetName().S());
        return false;
    }
    // The height aimed at is the film texture's, else the template's, else the clip's own, which
    // gives a crop of 0. With a texture of 448 rows, a clip of 480 gives 16 and a clip of 400
    // gives -24.
    const int textureHeight =
        m_filmTexture && m_filmTexture->GetHeight() > 0 ? m_filmTexture->GetHeight()
                                                        : (m_height > 0 ? m_height : int(m_info.height));
    // Signed: a clip lower than its texture is drawn centred at its own height, never a wrapped crop.
    m_verticalCrop = (int(m_info.height) - textureHeight) / 2;
    if (m_info.num_subtitle_channels > 0)
        m_player->SetSubtitleChannel(m_subChannel, error);
    // The timer was made anew above, so the stored speed has to be handed to it again.
    SetSpeedFactor(m_speed);
    // With one track or none the choice stays with the kit. With two, channels 0 and 1 are taken
    // as given, while 2 or a negative number is logged and falls back to the automatic choice.
    int track = CriMvEasyPlayer::AUDIO_TRACK_AUTO;
    if (m_info.num_audio > 1)
    {
        if (m_audioChannel >= 0 && uint32_t(m_audioChannel) < m_info.num_audio)
            track = m_audioChannel;
        else
            LOG::e("Trying to set nonexistent audio channel");
    }
    m_player->SetAudioTrack(track, error);
    m_player->Prepare(error);
    if (!waitUntil([&] { return m_player->GetStatus(error) == CriMvEasyPlayer::MVEASY_STATUS_READY; }))
        return false;
    m_player->Start(error);
    return true;
}

// Needs an open player; both callers test for one. Running out of passes is not reported, so the
// callers go on either way.
void VIDEOCRIMASTER::WaitForEnd()
{
    CriMv::ErrorCode error;
    for (int waited = 0; waited < VIDEOCRIMANAGER::WAIT_MS; ++waited)
    {
        m_player->SyncMasterTimer(error);
        m_player->Update(error);
        if (IsEnded(m_player->GetStatus(error)))
            return;
        SleepMs(1);
    }
}

// Can be called in any state and more than once, as each pointer is tested and then cleared. The
// player goes before the reader, timer and sound output it was created with. m_info, m_elapsed and
// m_duration keep their last values.
bool VIDEOCRIMASTER::ReleasePlayer()
{
    CriMv::ErrorCode error;
    if (m_player)
    {
        m_player->Stop(error);
        if (m_thread)
            m_thread->Stop();
        WaitForEnd();
        // The thread's Stop only withdraws the run request. Without this wait a turn still under
        // way could call into a destroyed player.
        while (m_thread && m_thread->GetStatus() != 0)
            SleepMs(1);
        if (m_frameLocked)
            m_player->UnlockFrame(m_lockedFrame, error);
        m_frameLocked = false;
        m_player->Destroy(error);
        m_player = nullptr;
    }
    if (m_textureOutput)
        m_textureOutput->Destroy();
    if (m_thread)
        m_thread->Destroy();
    if (m_sound)
        m_sound->Destroy();
    if (m_timer)
        m_timer->Destroy();
    if (m_reader)
        m_reader->Destroy();
    m_textureOutput = nullptr;
    m_thread = nullptr;
    m_sound = nullptr;
    m_timer = nullptr;
    m_reader = nullptr;
    return true;
}

void VIDEOCRIMASTER::ClearFilmTexture()
{
    // Reset even without a film texture, so that GetLastFrameId reports that no frame is shown.
    m_lastFrameId = -1;
    if (!m_filmTexture)
        return;
    m_filmTexture->StartRenderToTexture(false);
    if (!m_targetTexture)
        return;
    if (TEXTUREBASE* base = m_targetTexture->GetTextureBase())
        base->ClearRenderToTexture();
    m_filmTexture->EndRenderToTexture();
}

// The result is true only for a clip opened by this call or one that was already playing at the
// last update; a stopped, paused or just resumed clip gives false.
bool VIDEOCRIMASTER::UpdatePlayer()
{
    CriMv::ErrorCode error;
    if (m_player)
    {
        // An open player implies a timer, since InitFromFile creates no player without one. The
        // timer steps first so that the sync and the update see this frame's time.
        m_timer->Step();
        m_player->SyncMasterTimer(error);
        m_player->Update(error);
        m_player->GetStatus(error);
    }
    bool result = false;
    const int previous = m_previousPlayState;
    // Stored before the switch because the opening branch overwrites it when a clip fails to open.
    m_previousPlayState = m_playState;
    switch (m_playState)
    {
    case MEDIA_STOPPED:
        // Taken once per clip: the next update finds the previous state stopped and the player
        // gone. With MEDIA_ENDING_LASTFRAME the last picture stays in the film texture.
        if ((previous == MEDIA_PLAYING || previous == MEDIA_PAUSED) && m_player)
        {
            ReleasePlayer();
            if (m_endingState != MEDIA_ENDING_LASTFRAME)
                ClearFilmTexture();
            if (m_endingScript.Length() != 0 && g_videoPlayer)
                g_videoPlayer->AddEndingScripts(m_endingScript.S());
        }
        break;
    case MEDIA_PLAYING:
        if (previous == MEDIA_STOPPED)
        {
            result = InitPlayer(true);
            if (!result)
            {
                // A clip that cannot open counts as finished.
                ReleasePlayer();
                // Both states go to stopped, so the next update neither tries to open the clip
                // again nor queues the ending script twice.
                m_playState = MEDIA_STOPPED;
                m_previousPlayState = MEDIA_STOPPED;
                if (m_endingScript.Length() != 0 && g_videoPlayer)
                    g_videoPlayer->AddEndingScripts(m_endingScript.S());
            }
        }
        else if (previous == MEDIA_PAUSED)
        {
            if (m_player)
                m_player->Pause(0, error);
        }
        else
        {
            // After a disc error the first playing clip with sound starts again from its beginning.
            if (VIDEOMANAGER::s_resetVideo.exchange(0) != 0 && m_player && m_info.num_audio > 0)
            {
                ReleasePlayer();
                InitPlayer(true);
            }
            result = true;
        }
        break;
    case MEDIA_PAUSED:
        if (m_player)
            m_player->Pause(1, error);
        break;
    default:
        break;
    }
    // The fade comes first because it moves m_clipVolume, which the envelope then scales and
    // applies.
    UpdateFadeVolume();
    FadeHackMoonvale();
    return result;
}

// False means that no clip is open or that it has ended. True does not promise a new picture: when
// no frame is due, the film texture keeps the one drawn before.
bool VIDEOCRIMASTER::RenderFromFile()
{
    if (!m_player)
        return false;
    CriMv::ErrorCode error;
    const int status = m_player->GetStatus(error);
    if (status == CriMvEasyPlayer::MVEASY_STATUS_ERROR)
        LOG::e("%s> Error Status in EasyPlayer.", "RenderFromFile");
    if (IsEnded(status))
    {
        // Updating at once closes the clip and queues its ending script within this frame. The
        // player is gone afterwards, so nothing below may run.
        m_playState = MEDIA_STOPPED;
        UpdatePlayer();
        return false;
    }
    unsigned long long time = 0;
    unsigned long long unit = 1000;
    m_player->GetTime(time, unit, error);
    // The system timer moves by the frame's game time step: while the game's time stands still (the pause
    // under the Home menu), no first frame can come due within this frame, so the draw does not wait for one.
    const bool gameTimeMoves = g_kernel && g_kernel->m_gameDt > 0.0f;
    // Waits only at the very start, while the clip's time is still 0. Each pass moves the timer on
    // by another game step, until the first frame comes due. Later on, a late frame simply leaves
    // the old picture standing.
    for (int waited = 0; !m_player->IsNextFrameOnTime(error) && time == 0 && m_speed > 0.0f && gameTimeMoves &&
                         m_player->GetStatus(error) == CriMvEasyPlayer::MVEASY_STATUS_PLAYING &&
                         waited < VIDEOCRIMANAGER::WAIT_MS;
         ++waited)
    {
        LOG::w("frame without updating video texture of video %s, time %.2f movietime %lld", GetName().S(),
               g_kernel ? g_kernel->m_realTime : 0.0f, static_cast<long long>(time));
        m_timer->Step();
        m_player->SyncMasterTimer(error);
        m_player->Update(error);
        m_player->GetTime(time, unit, error);
        if (!m_player->IsNextFrameOnTime(error))
            SleepMs(1);
    }
    if (!m_player->IsNextFrameOnTime(error))
        return true;
    if (g_renderer)
    {
        g_renderer->PLATFORMSetCulling(SC_NONE);
        g_renderer->PLATFORMSetZTest(false);
        g_renderer->PLATFORMSetZWrite(false);
        g_renderer->PLATFORMSetFiltering(0, SF_TRILINEAL);
    }
    m_player->GetTime(time, unit, error);
    // One frame is held at a time: the one drawn last stays locked until the next is due, and
    // m_lockedFrame must keep its data for this call.
    if (m_frameLocked)
        m_player->UnlockFrame(m_lockedFrame, error);
    m_frameLocked = false;
    CriMvYuvBuffers buffers;
    if (m_player->LockFrameOnTimeAsYUVBuffers(buffers, m_lockedFrame, error) != 1)
        return true;
    m_frameLocked = true;
    // Without a film texture there is no target to draw into: the frame is only taken.
    if (m_filmTexture)
    {
        m_filmTexture->StartRenderToTexture(false);
        m_textureOutput->DrawTexture(buffers, 0, m_verticalCrop);
    }
    if (g_renderer)
        g_renderer->_ResetStates();
    m_lastFrameId = m_lockedFrame.frame_id;
    // The time counts in units of tunit per second: 1500 with a unit of 1000 is 1.5 s.
    m_elapsed = float(double(m_lockedFrame.time) / double(m_lockedFrame.tunit));
    if (m_filmTexture)
        m_filmTexture->EndRenderToTexture();
    return true;
}

// In a clip of 10 s the factor is 0.5 at 0.05 s, 1 in the middle and 0.5 again at 9.9 s. The
// fade-in is tested first, so it wins where a very short clip would match both. Without a player
// the clip volume is applied without an envelope.
void VIDEOCRIMASTER::FadeHackMoonvale()
{
    if (!m_player)
    {
        SetVideoVolume(m_clipVolume);
        return;
    }
    // Worked out once and then kept: 300 frames at a rate of 30000 give 10 s.
    if (m_duration == 0.0f && m_info.framerate > 0)
        m_duration = float(m_info.total_frames) / (float(m_info.framerate) / 1000.0f);
    const float left = m_duration - m_elapsed;
    float factor = 1.0f;
    if (m_elapsed < 0.1f)
        factor = m_elapsed / 0.1f;
    else if (left < 0.2f)
        factor = left / 0.2f;
    SetVideoVolume(factor * m_clipVolume);
}

// The master volume goes into m_appliedVolume only. m_clipVolume stays as it is, so the factors do
// not pile up from one update to the next.
void VIDEOCRIMASTER::SetVideoVolume(float volume)
{
    m_appliedVolume = volume * (g_resources ? g_resources->GetSoundMasterVolumeToApply() : 1.0f);
    if (m_sound)
        m_sound->SetVolume(m_appliedVolume);
}

// Speed acts through the system timer alone, so an open clip with sound keeps its old m_speed.
// Without a player the value is stored, and InitFromFile applies it on opening.
void VIDEOCRIMASTER::SetSpeedFactor(float speed)
{
    if (m_player && m_info.num_audio > 0)
    {
        if (speed != 1.0f)
            LOG::e("Speed modifier not implemented (yet) for videos which have audio");
        return;
    }
    if (m_player && m_timer)
        m_timer->m_speed = speed;
    m_speed = speed;
}

// Frames count from 0, so a clip of 300 accepts 0 to 299. The player is stopped and waited for
// before the seek position is set; the decoding thread runs on throughout. m_elapsed follows only
// with the next frame drawn.
void VIDEOCRIMASTER::GoToFrame(unsigned int frame)
{
    if (!m_player)
    {
        LOG::w("%s> Video not playing, cannot change current frame", "GoToFrame");
        return;
    }
    if (frame >= m_info.total_frames)
    {
        LOG::e("%s> Frame out of limit. Frame: %d", "GoToFrame", int(frame));
        return;
    }
    CriMv::ErrorCode error;
    m_player->Stop(error);
    WaitForEnd();
    if (m_frameLocked)
        m_player->UnlockFrame(m_lockedFrame, error);
    m_frameLocked = false;
    m_player->SetSeekPosition(int(frame), error);
    m_player->Start(error);
}

void VIDEOCRIMASTER::GoToLastFrame()
{
    // The test keeps 0 - 1 from wrapping round to a huge frame number; for a clip without frames,
    // GoToFrame turns 0 away by its own range test.
    GoToFrame(m_info.total_frames > 0 ? m_info.total_frames - 1 : 0);
}

// Nothing is written unless the clip is playing and the chosen channel exists; m_subChannel starts
// at -1, so subtitles are off until one is set.
void VIDEOCRIMASTER::GetSubtitle(const wchar_t* buffer)
{
    CriMv::ErrorCode error;
    if (!m_player || m_player->GetStatus(error) != CriMvEasyPlayer::MVEASY_STATUS_PLAYING ||
        m_info.num_subtitle_channels == 0 || m_subChannel < 0 ||
        uint32_t(m_subChannel) >= m_info.num_subtitle_channels)
        return;
    unsigned char text[SUBTITLE_LENGTH];
    const uint32_t size = m_player->GetSubtitleOnTime(text, sizeof(text), error);
    // The kit's text is Latin-1, one byte a character: each byte widens to the same character.
    auto* out = const_cast<wchar_t*>(buffer);
    // Stops at a zero byte, at the size given or after 511 characters, so the end mark always
    // fits. An empty text leaves the buffer as it was.
    for (uint32_t i = 0; i + 1 < SUBTITLE_LENGTH && i < size && text[i]; ++i)
    {
        out[i] = text[i];
        out[i + 1] = 0;
    }
}
