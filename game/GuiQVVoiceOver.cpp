// The host's voice-overs (one line at a time, or a queue of lines played one after another), the one streamed
// sound, the master volumes, and the language switch: the film clips' audio track and size per region, the
// save banner's Spanish texts, and one sound master for each voice-over file of the language's folder.
#include <cstring>

#include "actors/ActorArguments.h"
#include "app/App.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "game/GuiQV.h"
#include "game/MoonvaleSaveContent.h"
#include "game/Trivia.h"
#include "media/Sound.h"
#include "media/Video.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"
#include "resources/SaveGameContext.h"
#include "scripting/KernelCommands.h"

namespace
{
// Turns script commands into playing sounds, and a language choice into a set of sound masters. A
// name is looked up as a master, refused if it is missing or loops, and then a copy is started
// whose id is kept in one of three members: single line, queued line or stream. The single line
// and the queue share the host's voice, so starting one ends the other. The queue advances by at
// most one entry per CheckChainVo call, so that method has to be called repeatedly. SetLanguage
// must settle the voice-over folder before the masters are created from it.
constexpr const char* SOUND_FOLDER = "data/sound/";
// The voice-over files: a prefix of three characters, the master's name, and an ending of eight characters
// (seven in English).
constexpr size_t VO_PREFIX = 3;
constexpr size_t VO_ENDING = 8;
constexpr size_t VO_ENDING_ENGLISH = 7;
constexpr int VO_VOLUME = 255;
constexpr int VO_REDUCED_WIN_VOLUME = 200;
constexpr const char* VO_REDUCED_NAME = "win_01";
constexpr int MAX_VO_NAMES = 4;

// Null covers three cases alike: no sound manager, no master of that name, or a master of another
// type. A non-null result therefore also proves that g_SOUNDManager exists, which StartCopy relies
// on.
SOUNDMASTER* SoundMasterNamed(const char* name)
{
    return g_SOUNDManager ? dynamic_cast<SOUNDMASTER*>(g_SOUNDManager->FindMaster(name)) : nullptr;
}

// Copies are held by id and looked up on every use, so a copy that is no longer found reads as
// null instead of leaving a stale pointer behind.
SOUNDRESOURCE* SoundCopy(const SAFEID& id)
{
    return id.Valid() && g_resources ? dynamic_cast<SOUNDRESOURCE*>(g_resources->GetResource(id)) : nullptr;
}

bool IsPlaying(const SAFEID& id)
{
    SOUNDRESOURCE* copy = SoundCopy(id);
    return copy && copy->IsActive();
}

// A playing copy of the master, or null with the message.
SOUNDRESOURCE* StartCopy(const char* function, const char* name)
{
    // The manager is used unchecked: call this only after SoundMasterNamed has returned a master.
    SOUNDRESOURCE* copy = dynamic_cast<SOUNDRESOURCE*>(g_SOUNDManager->GetResource(name));
    if (!copy)
    {
        LOG::e("%s> could not get an instance of sound %s", function, name);
        return nullptr;
    }
    copy->Activate(true);
    return copy;
}

// One of the 1 to 4 names from argument `first` on, drawn with the runtime's 15-bit generator when there are
// several; a value that is not a string is the empty name.
const char* PickName(const CALLBACKARGUMENT& arguments, unsigned int first)
{
    // The count is clamped to 1 to 4, so with no name at all the argument at `first` is still
    // read, and names after the fourth are ignored.
    int count = static_cast<int>(arguments.GetCount()) - static_cast<int>(first);
    count = count < 1 ? 1 : (count > MAX_VO_NAMES ? MAX_VO_NAMES : count);
    int pick = 0;
    // The division keeps the fraction below 1, so the pick stays below count. With 3 names a draw
    // of 20000 gives 0.61 * 3 = 1.83, cut to 1, the second name; the highest draw, 32767, gives 2.
    // A single name uses up no random number.
    if (count > 1)
        pick = static_cast<int>(static_cast<float>(KERNELCOMMANDSUTIL::NextRandom()) / 32768.0f *
                                static_cast<float>(count));
    return TextArgument(arguments, first + static_cast<unsigned int>(pick));
}

bool SameLanguage(const CONSTANTSTRING<char>& language, const char* name)
{
    return language.S() && stricmp(language.S(), name) == 0;
}
} // namespace

// ---- volumes

SRESULT GUIQV::ChangeSoundVolume(const CALLBACKARGUMENT& arguments)
{
    // Without the resource system the new volume is dropped, yet the command still answers true.
    if (g_resources)
        g_resources->SetSoundMasterVolume(FloatArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT GUIQV::ChangeMusicVolume(const CALLBACKARGUMENT& arguments)
{
    if (g_resources)
        g_resources->SetMusicMasterVolume(FloatArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT GUIQV::GetSoundVolume(const CALLBACKARGUMENT&)
{
    SRESULT result;
    result.SetValue(g_resources ? g_resources->GetSoundMasterVolume() : 0.0f);
    return result;
}

SRESULT GUIQV::GetMusicVolume(const CALLBACKARGUMENT&)
{
    SRESULT result;
    result.SetValue(g_resources ? g_resources->GetMusicMasterVolume() : 0.0f);
    return result;
}

// ---- voice-overs

void GUIQV::ReleaseCopy(SAFEID& copy)
{
    // The id is cleared even when the copy is already gone, so releasing twice does nothing the
    // second time.
    if (SOUNDRESOURCE* sound = SoundCopy(copy))
        sound->Release();
    copy = SAFEID::NOTVALID;
}

// Plays a single line at once, replacing whatever the host is saying and emptying the queue. Both
// checks on the master come first, so a refused name leaves the current line and the queue as they
// were.
void GUIQV::PlayVOSound(const char* name)
{
    SOUNDMASTER* master = SoundMasterNamed(name);
    if (!master)
    {
        LOG::e("%s> sound %s not found", "PlayVOSound", name);
        return;
    }
    // CheckVoEnd and CheckChainVo wait for a line to stop being active, so a line that repeats
    // would hold them up.
    if (master->GetLoop())
    {
        LOG::w("A VO can't have loop on the sound master");
        return;
    }
    // From here on the old speech is gone even if the new copy can't be had; m_voCopy then stays
    // NOTVALID.
    ReleaseCopy(m_voCopy);
    ReleaseCopy(m_chainVoCopy);
    m_voChainIds.clear();
    m_voChainNames.clear();
    if (SOUNDRESOURCE* copy = StartCopy("PlayVOSound", name))
        m_voCopy = copy->m_safeId;
}

SRESULT GUIQV::PlayVo(const CALLBACKARGUMENT& arguments)
{
    PlayVOSound(PickName(arguments, 1));
    return IntResult(0);
}

// Only queues the line; CheckChainVo starts it. With several names the draw is made now, not when
// the line's turn comes, and a name without a master is noticed only then.
SRESULT GUIQV::PlayChainVo(const CALLBACKARGUMENT& arguments)
{
    const uint32_t id = static_cast<uint32_t>(IntArgument(arguments, 1));
    // The ids and names are parallel lists: entry i of one belongs to entry i of the other, so
    // each insertion or removal must touch both.
    m_voChainIds.push_back(id);
    m_voChainNames.push_back(CONSTANTSTRING<char>(PickName(arguments, 2)));
    return IntResult(0);
}

// Takes out the first waiting line with this id; later entries with the same id stay. A line that
// has started is no longer in the queue, so this does not stop it.
SRESULT GUIQV::RemoveChainVo(const CALLBACKARGUMENT& arguments)
{
    const uint32_t id = static_cast<uint32_t>(IntArgument(arguments, 1));
    for (size_t i = 0; i < m_voChainIds.size(); ++i)
    {
        if (m_voChainIds[i] != id)
            continue;
        m_voChainIds.erase(m_voChainIds.begin() + static_cast<long>(i));
        m_voChainNames.erase(m_voChainNames.begin() + static_cast<long>(i));
        // Leaving the loop here also matters because the erase has shifted the later entries down
        // by one.
        break;
    }
    return IntResult(0);
}

SRESULT GUIQV::CheckVoEnd(const CALLBACKARGUMENT&)
{
    // An empty queue is not enough, since the last line leaves it the moment it starts; the copies
    // must have ended too.
    return BoolResult(m_voChainIds.empty() && !IsPlaying(m_voCopy) && !IsPlaying(m_chainVoCopy));
}

// Needs a non-empty queue, which CheckChainVo has checked.
void GUIQV::DropChainHead()
{
    m_voChainIds.erase(m_voChainIds.begin());
    m_voChainNames.erase(m_voChainNames.begin());
}

// One step of the queue: waits while a queued line is playing, otherwise takes the head and tries
// to start it.
void GUIQV::CheckChainVo()
{
    if (m_voChainIds.empty())
        return;
    // A waiting queue cuts off a single line started by PlayVOSound rather than letting it finish.
    ReleaseCopy(m_voCopy);
    if (IsPlaying(m_chainVoCopy))
        return;
    const char* name = m_voChainNames.front().S() ? m_voChainNames.front().S() : "";
    SOUNDMASTER* master = SoundMasterNamed(name);
    if (!master)
        LOG::e("%s> sound %s not found", "CheckChainVo", name);
    else if (master->GetLoop())
        LOG::w("A VO can't have loop on the sound master");
    else
    {
        // The copy that ended goes back to its master before the next line takes one.
        ReleaseCopy(m_chainVoCopy);
        if (SOUNDRESOURCE* copy = StartCopy("CheckChainVo", name))
            m_chainVoCopy = copy->m_safeId;
    }
    // The head goes whether or not it could be started, so a missing or looping sound can't block
    // the lines behind it.
    DropChainHead();
}

// ---- the stream

void GUIQV::ReleaseStream()
{
    // The fade-out timer belongs to the stream it was started for: it goes with it.
    ReleaseCopy(m_streamCopy);
    m_streamTimer = 0.0f;
}

// Answers 0 when the stream has started and 1 when it has not. A missing or looping master is
// refused before ReleaseStream, so the stream already playing goes on.
SRESULT GUIQV::PlayZizaStream(const CALLBACKARGUMENT& arguments)
{
    const char* name = TextArgument(arguments, 1);
    SOUNDMASTER* master = SoundMasterNamed(name);
    if (!master)
    {
        LOG::e("%s> sound %s not found", "PlayZizaStream", name);
        return IntResult(1);
    }
    if (master->GetLoop())
    {
        LOG::w("A Ziza Stream can't have loop on the sound master");
        return IntResult(1);
    }
    ReleaseStream();
    SOUNDRESOURCE* copy = StartCopy("PlayZizaStream", name);
    if (!copy)
        return IntResult(1);
    m_streamCopy = copy->m_safeId;
    return IntResult(0);
}

SRESULT GUIQV::PauseZizaStream(const CALLBACKARGUMENT&)
{
    if (SOUNDRESOURCE* copy = SoundCopy(m_streamCopy))
        if (!copy->OnPause())
            copy->Pause();
    return IntResult(0);
}

SRESULT GUIQV::ContinueZizaStream(const CALLBACKARGUMENT&)
{
    if (SOUNDRESOURCE* copy = SoundCopy(m_streamCopy))
        if (copy->OnPause())
            copy->Continue();
    return IntResult(0);
}

// Starts a fade to silence and sets the timer to the same length; the copy is still held when this
// returns. KillZizaStream releases it at once instead.
SRESULT GUIQV::StopZizaStream(const CALLBACKARGUMENT&)
{
    if (SOUNDRESOURCE* copy = SoundCopy(m_streamCopy))
    {
        copy->StartVolumeFade(0.0f, STREAM_FADE_TIME);
        m_streamTimer = STREAM_FADE_TIME;
    }
    return IntResult(0);
}

SRESULT GUIQV::KillZizaStream(const CALLBACKARGUMENT&)
{
    ReleaseStream();
    return IntResult(0);
}

// ---- the language switch

void GUIQV::SetLanguage(const CONSTANTSTRING<char>& language)
{
    GUI::SetLanguage(language);
    if (SameLanguage(language, "spanish"))
    {
        _GAME_DATA_WII_TITLE_ = _GAME_DATA_WII_TITLE_SPANISH;
        _GAME_DATA_WII_BANNERTEXTURE_PATH_ = _GAME_DATA_WII_BANNERTEXTURE_SPANISH_PATH_;
        _GAME_DATA_WII_ICONS_PATH_ = _GAME_DATA_WII_ICONS_SPANISH_PATH_;
    }
    struct TRACK
    {
        const char* m_language;
        int m_track;
        bool m_europeOnly;
    };
    // The last two entries count only in region 1: German there selects track 3, while in another
    // region it stays at track 0, as does a language not listed.
    const TRACK tracks[] = {
        {"french", 1, false}, {"spanish", 2, false}, {"german", 3, true}, {"italian", 4, true}};
    m_audioTrack = 0;
    for (const TRACK& track : tracks)
    {
        if (!SameLanguage(language, track.m_language) || (track.m_europeOnly && APP::m_wiiSkuRegion != 1))
            continue;
        m_voLanguage = track.m_language;
        m_audioTrack = track.m_track;
    }
    // The clips are 640 wide in both cases; region 0 uses a height of 456 and the other regions
    // 544.
    if (g_TRIVIAManager)
        g_TRIVIAManager->ChangeVideoSKU(640, APP::m_wiiSkuRegion == 0 ? 456 : 544);
    LOG::i("language: %s  audio track: %d", language.S() ? language.S() : "", m_audioTrack);
    // Only video masters with "media/" in their name get the language's track; the others keep
    // their channel.
    for (RESOURCEMASTER* master = g_VIDEOManager ? g_VIDEOManager->GetFirstMaster() : nullptr; master;
         master = master->GetNextMaster())
        if (auto* video = dynamic_cast<VIDEOMASTER*>(master))
            if (video->GetName().S() && std::strstr(video->GetName().S(), "media/"))
                video->SetAudioChannel(m_audioTrack);
    // Comes last because the folder searched is built from m_voLanguage.
    CreateVOSoundMasters();
}

void GUIQV::CreateVOSoundMasters()
{
    FIXEDSTRING<512, char> folder;
    folder.Print("%s%s/", SOUND_FOLDER, m_voLanguage.S());
    // Only English and French reduce the winning line; a switch to another language clears it again.
    m_reducedWinVolume = SameLanguage(m_voLanguage, "english") || SameLanguage(m_voLanguage, "french");
    // The callback gets this object as its user pointer and reads m_voLanguage and
    // m_reducedWinVolume, so both must be set before the search.
    const int found =
        g_fileSystem ? g_fileSystem->FindDataFiles(folder.S(), nullptr, VoFoundCallback, this, false) : 0;
    if (found == 0)
        LOG::w(" 0 files found on language %s", m_voLanguage.S());
}

void GUIQV::VoFoundCallback(void* user, const char* path)
{
    static_cast<GUIQV*>(user)->AddVoSoundMaster(path);
}

// Cuts the master's name out of the path by lengths alone. For French the folder
// "data/sound/french/" has 18 characters, so a path of 35 leaves 35 - 18 - 3 - 8 = 6 characters
// for the name, starting at offset 21.
void GUIQV::AddVoSoundMaster(const char* path)
{
    // Must match the folder printed in CreateVOSoundMasters; the 1 is the slash after the
    // language.
    const size_t folderLength = std::strlen(SOUND_FOLDER) + std::strlen(m_voLanguage.S()) + 1;
    const size_t ending = SameLanguage(m_voLanguage, "english") ? VO_ENDING_ENGLISH : VO_ENDING;
    const size_t length = path ? std::strlen(path) : 0;
    // At least one character must be left for the name; this also keeps the unsigned subtraction
    // below from wrapping. A null path has length 0 and ends here.
    if (length <= folderLength + VO_PREFIX + ending || !g_SOUNDManager)
    {
        LOG::w("Master name not valid, break");
        return;
    }
    FIXEDSTRING<512, char> name;
    name.Print("%.*s", static_cast<int>(length - folderLength - VO_PREFIX - ending),
               path + folderLength + VO_PREFIX);
    auto* master = dynamic_cast<SOUNDMASTER*>(g_SOUNDManager->AddMaster(name.S()));
    if (!master)
        return;
    // The file name keeps the language folder and loses only "data/sound/".
    master->SetFileName(CONSTANTSTRING<char>(path + std::strlen(SOUND_FOLDER)));
    master->SetStream(true);
    master->SetPreloadToMemory(true);
    // The comparison is made on the cut name and is case-sensitive: "win_01" gets 200 when the
    // reduction is on, any other name 255.
    master->SetVolume(m_reducedWinVolume && std::strcmp(name.S(), VO_REDUCED_NAME) == 0
                          ? VO_REDUCED_WIN_VOLUME
                          : VO_VOLUME);
    master->SetFadeOnPause(true);
    master->SetPauseFadeTime(0.0f);
    master->SetCanPauseStream(true);
}
