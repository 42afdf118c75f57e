// The copy that sounds: its kit channel's start, per-frame volume, pauses (script, Home menu, match), stream
// starvation, 3-D position and end, and its sound effect.
#include "media/SoundFMODEX.h"

#include "app/Game.h"
#include "app/HomeMenuWiiBase.h"
#include "app/Kernel.h"
#include "foundation/Log.h"
#include "media/SoundFxFMODEX.h"
#include "resources/Resources.h"

namespace
{
// Plays one copy of a sound on a kit channel. OnActivate takes the first subsound of the master's
// loaded bank, starts or joins a channel and sets it up; Step then reworks pause, mute, position
// and volume each frame and ends the copy once the channel has finished; OnDeactivate lets the
// channel go. Copies of a single-instance master share one channel through m_sharedChannel and
// m_instanceCount in the master, so a count taken in OnActivate has to be given back in
// OnDeactivate.
float RealFrameTime()
{
    // Without a kernel the frame lasts no time, so a pause fade stands still.
    return g_kernel ? g_kernel->m_rawDt : 0.0f;
}

bool HomeMenuShown()
{
    return g_homeMenuWii && g_homeMenuWii->m_isOpen;
}

float GroupMasterVolume(const SOUNDMASTER* master)
{
    if (!g_resources)
        return 1.0f;
    return master->GetGroup() == CHANNELGROUP_MUSIC ? g_resources->GetMusicMasterVolumeToApply()
                                                    : g_resources->GetSoundMasterVolumeToApply();
}

// Gives the starting volume in OnActivate, while Step reads the ToApply values; every group but
// music takes the sound volume.
float GroupMasterVolumeNow(const SOUNDMASTER* master)
{
    if (!g_resources)
        return 1.0f;
    return master->GetGroup() == CHANNELGROUP_MUSIC ? g_resources->GetMusicMasterVolume()
                                                    : g_resources->GetSoundMasterVolume();
}
} // namespace

void SOUNDFMODEXRESOURCE::Acquire()
{
    SOUNDRESOURCE::Acquire();
    m_paused = false;
    m_pausedByHomeMenu = false;
}

bool SOUNDFMODEXRESOURCE::ChannelPlaying()
{
    bool playing = false;
    return m_channel && m_channel->isPlaying(&playing) == FMOD_OK && playing;
}

void SOUNDFMODEXRESOURCE::OnActivate()
{
    SOUNDFMODEXMASTER* master = GetFmodMaster();
    m_noChannelLogged = false;
    bool joined = false;
    // While one copy plays, a second joins its channel and the sound does not restart: the count
    // goes from 1 to 2.
    if (master->GetSingleInstance() && master->m_instanceCount > 0)
    {
        m_channel = master->m_sharedChannel;
        ++master->m_instanceCount;
        joined = true;
    }
    else
    {
        FMOD::Sound* sub = nullptr;
        // A sound the loader has not published gets an error result of its own, so it leaves by
        // the same path as a failed getSubSound.
        FMOD_RESULT result =
            master->GetSound() ? master->GetSound()->getSubSound(0, &sub) : FMOD_ERR_INVALID_HANDLE;
        if (result != FMOD_OK || !sub)
        {
            LOG::e("Error getting the subsound, sample:%s (%s)", master->GetName().S(),
                   GetFMODEXError(result));
            return;
        }
        result = g_fmodSystem->playSound(FMOD_CHANNEL_FREE, sub, g_fmodExSoundsStartPaused, &m_channel);
        if (result != FMOD_OK || !m_channel)
        {
            LOG::e("Error playing sample:%s (%s)", master->GetName().S(), GetFMODEXError(result));
            m_channel = nullptr;
            return;
        }
        if (master->GetSingleInstance())
        {
            master->m_sharedChannel = m_channel;
            ++master->m_instanceCount;
        }
    }
    // The kit takes 0 as the most important, so the master's scale is turned round: 200 becomes
    // 55.
    m_channel->setPriority(255 - master->GetPriority());
    int group = master->GetGroup();
    FMOD_RESULT result = group >= 0 && group < CHANNELGROUP_COUNT && g_fmodChannelGroup[group]
                             ? m_channel->setChannelGroup(g_fmodChannelGroup[group])
                             : FMOD_ERR_INVALID_HANDLE;
    if (result != FMOD_OK)
    {
        LOG::e("Setting '%s' channel group: %s",
               group >= 0 && group < CHANNELGROUP_COUNT ? CHANNELGROUPSTRINGS[group] : "?",
               GetFMODEXError(result));
        // A channel left paused would hold a kit channel for ever: stop it; the copy ends as one without one.
        if (!joined)
        {
            // Only the copy that started the channel may stop it; for a joined one, others still
            // sound on it.
            m_channel->stop();
            if (master->GetSingleInstance())
                master->m_sharedChannel = nullptr;
        }
        if (master->GetSingleInstance())
            --master->m_instanceCount;
        m_channel = nullptr;
        return;
    }
    m_channel->setVolume(master->GetVolumeFactor() * m_scriptVolume * GroupMasterVolumeNow(master));
    // Minus one marks the remembered values as not yet sent, so the first Step to reach the volume
    // code sets it, which also ends a muted start.
    m_lastGroupVolume = -1.0f;
    m_lastEffectiveFactor = -1.0f;
    m_effectiveFactor = 1.0f;
    m_lastPauseFade = -1.0f;
    // A fading sound started during a game pause begins at 0; if it may be paused, Step holds it
    // there and fades it in when the game goes on.
    m_pauseFade = master->GetFadeOnPause() && g_game && g_game->m_paused ? 0.0f : 1.0f;
    if (!joined)
    {
        if (master->StartMuted())
            m_channel->setVolume(0.0f);
        m_channel->setPaused(false);
    }
    if (group == CHANNELGROUP_MUSIC)
        g_fmodSystem->update();
    if (master->GetPlayerDistVolume() && master->GetVolumeDecayMode() == VOLUMEDECAYMODE_LOG)
        m_channel->set3DMinMaxDistance(master->GetMinPlayerDist(), master->GetMaxPlayerDist());
    // OnDeactivate puts this frequency back; a joined copy reads whatever the shared channel has
    // at that moment.
    m_channel->getFrequency(&m_startFrequency);
    SOUNDRESOURCE::OnActivate();
}

void SOUNDFMODEXRESOURCE::NoChannel()
{
    // A loop without a channel comes here on each Step, so the flag, cleared by OnActivate, keeps
    // the log to one line per start.
    if (!m_noChannelLogged)
    {
        LOG::w("No channel!");
        m_noChannelLogged = true;
    }
    SOUNDFMODEXMASTER* master = GetFmodMaster();
    if (master->GetLoop())
        return;
    Activate(false);
    Release();
}

void SOUNDFMODEXRESOURCE::Step()
{
    SOUNDRESOURCE::Step();
    if (!IsActive())
        return;
    if (!m_channel)
    {
        NoChannel();
        return;
    }
    SOUNDFMODEXMASTER* master = GetFmodMaster();
    // The end of a sound is found by polling: once the kit no longer plays the channel, the copy
    // deactivates and releases itself.
    if (!ChannelPlaying())
    {
        Activate(false);
        Release();
        m_channel = nullptr;
        return;
    }
    if (HomeMenuShown())
    {
        // The flag is set only when the menu itself pauses the copy, so closing the menu does not
        // resume one that was already paused.
        if (!m_paused && !m_pausedByHomeMenu)
        {
            m_pausedByHomeMenu = true;
            Pause();
        }
    }
    else if (m_paused && m_pausedByHomeMenu)
    {
        m_pausedByHomeMenu = false;
        Continue();
    }
    // A copy paused by script or menu is left out, or the end of a game pause would start its
    // channel again.
    if (!m_paused && !(master->GetStream() && !master->GetCanPauseStream()))
    {
        if (!master->GetFadeOnPause())
        {
            if (g_game && g_game->m_paused != g_game->m_previousPaused)
                m_channel->setPaused(g_game->m_paused);
        }
        else if (g_game && g_game->m_paused)
        {
            float fade = master->GetPauseFadeTime();
            // With a fade time of 0.5 and a frame of 0.1 in the same unit, the fade drops by 0.2 a
            // frame and the channel pauses after about five; a time of 0 pauses it at once.
            m_pauseFade = fade <= 0.0f ? 0.0f : m_pauseFade - RealFrameTime() / fade;
            if (m_pauseFade <= 0.0f)
            {
                m_channel->setPaused(true);
                m_pauseFade = 0.0f;
            }
        }
        else
        {
            float fade = master->GetPauseFadeTime();
            m_pauseFade = fade <= 0.0f ? 1.0f : m_pauseFade + RealFrameTime() / fade;
            if (m_pauseFade > 0.0f)
                m_channel->setPaused(false);
            if (m_pauseFade > 1.0f)
                m_pauseFade = 1.0f;
        }
    }
    if (master->GetStream() && master->GetSound())
    {
        bool starving = false;
        master->GetSound()->getOpenState(nullptr, nullptr, &starving, nullptr);
        m_starving = starving;
        // Mute and log follow a change of state, not each frame of it.
        if (m_starving != m_previousStarving)
        {
            m_channel->setMute(m_starving);
            LOG::i(m_starving ? "starving. muting channel" : "not starving. un-muting channel.");
        }
        m_previousStarving = m_starving;
    }
    if (master->GetPlayerDistVolume())
    {
        VECTOR3 position = GetPos();
        FMOD_VECTOR at{position.x, position.y, position.z};
        m_channel->set3DAttributes(&at, nullptr);
    }
    float group = GroupMasterVolume(master);
    if (group == m_lastGroupVolume && m_effectiveFactor == m_lastEffectiveFactor &&
        m_pauseFade == m_lastPauseFade)
        return;
    m_lastGroupVolume = group;
    m_lastEffectiveFactor = m_effectiveFactor;
    m_lastPauseFade = m_pauseFade;
    // The specific volume is added to the master's factor, with 255 counting as 1: factor 0.5 and
    // specific volume 51 give 0.7, and a group volume of 0.5 without any fade makes that 0.35.
    float volume = m_pauseFade * m_effectiveFactor * group *
                   (master->GetVolumeFactor() + static_cast<float>(m_specificVolume) / 255.0f);
    if (m_channel->setVolume(volume) != FMOD_OK)
        LOG::e("%s> Can't change volume 2 of '%s'", "Step", master->GetName().S());
}

void SOUNDFMODEXRESOURCE::OnDeactivate()
{
    SOUNDRESOURCE::OnDeactivate();
    SOUNDFMODEXMASTER* master = GetFmodMaster();
    if (master->GetSingleInstance() && m_channel)
        --master->m_instanceCount;
    if (m_channel)
    {
        m_channel->setFrequency(m_startFrequency);
        // With two copies on a shared channel, the first to leave lowers the count to 1 and the
        // sound plays on; the second brings it to 0 and stops it.
        if (!master->GetSingleInstance() || master->m_instanceCount <= 0)
        {
            m_channel->stop();
            master->m_sharedChannel = nullptr;
        }
        m_channel = nullptr;
    }
}

void SOUNDFMODEXRESOURCE::Pause()
{
    if (!m_channel)
    {
        LOG::w("No channel!");
        return;
    }
    if (!m_paused)
    {
        m_channel->setPaused(true);
        m_paused = true;
    }
}

void SOUNDFMODEXRESOURCE::Continue()
{
    if (!m_channel)
    {
        LOG::w("No channel!");
        return;
    }
    if (m_paused)
    {
        m_channel->setPaused(false);
        m_paused = false;
    }
}

int SOUNDFMODEXRESOURCE::GetPosition()
{
    // A result of 0 can mean the start of the sound, no playing channel or a kit error.
    if (!ChannelPlaying())
        return 0;
    unsigned int position = 0;
    FMOD_RESULT result = m_channel->getPosition(&position, FMOD_TIMEUNIT_MS);
    if (result != FMOD_OK)
    {
        LOG::e("%s> FMOD error! (%d) %s", "GetPosition", static_cast<int>(result), GetFMODEXError(result));
        return 0;
    }
    return static_cast<int>(position);
}

void SOUNDFMODEXRESOURCE::SetSoundFx(const char* name)
{
    // The old effect goes first, while m_soundFxMaster still names the one to clear from the
    // channel.
    RemoveSoundFx();
    SOUNDRESOURCE::SetSoundFx(name);
    RESOURCEMASTER* found = g_SOUNDFXManager && name ? g_SOUNDFXManager->GetMaster(name) : nullptr;
    // An unknown name, or a master of another class, gives null, and no effect is inserted.
    m_soundFxMaster = dynamic_cast<SOUNDFXFMODEXMASTER*>(found);
    if (m_soundFxMaster && ChannelPlaying())
    {
        m_soundFxMaster->AddFx(m_channel);
        m_soundFxMaster->EnableFXs();
    }
}

void SOUNDFMODEXRESOURCE::RemoveSoundFx()
{
    SOUNDRESOURCE::RemoveSoundFx();
    if (!m_soundFxMaster)
        return;
    if (ChannelPlaying())
        m_soundFxMaster->ClearFX(m_channel);
    m_soundFxMaster = nullptr;
}
