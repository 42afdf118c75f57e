// The film masters: attributes, commands, file names, the volume fade and the render-target binding; and
// their manager.
#include "media/Video.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "actors/ActorArguments.h"
#include "app/Kernel.h"
#include "foundation/Log.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "media/MediaPlayer.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"

// Turns a film template's attributes and script commands into the state of a media instance.
// Naming a file derives the template name, instance name and path, registers the master with the
// video player, and loads the clip into memory unless it streams. Commands mostly store a play
// state, frame or volume and then call UpdatePlayer. The picture's target comes from a shader's
// diffuse texture, which can be looked up only once the managers are loaded. Order matters: a file
// name must come before the stream setting, and it resets the camera number.
const CMDENUMWORD MEDIA_ENDING_STATESTRINGS[] = {"NORMAL", "LOOP", "LASTFRAME", ""};

namespace
{
const char ART_FOLDER[] = "data/art/";
constexpr size_t INSTANCE_NAME_LENGTH = 511;
} // namespace

KORVAN_CMD_DEFINE_ABSTRACT(VIDEOMASTER, RESOURCEMASTER)

CMDINFO VIDEOMASTER::_CMD_VIDEOMASTER[] = {
    CmdRow("IsFinished", 0, 0, &VIDEOMASTER::IsFinished),
    CmdRow("Play", 0, 0, &VIDEOMASTER::Play),
    CmdRow("Pause", 0, 0, &VIDEOMASTER::Pause),
    CmdRow("Resume", 0, 0, &VIDEOMASTER::Resume),
    CmdRow("Stop", 0, 0, &VIDEOMASTER::Stop),
    CmdRow("ChangeVolume", 1, 1, &VIDEOMASTER::ChangeVolume),
    CmdRow("FadeVolumeTo", 2, 2, &VIDEOMASTER::FadeVolumeTo),
    CmdRow("GoToLastFrame", 0, 0,
           static_cast<SRESULT (VIDEOMASTER::*)(const CALLBACKARGUMENT&)>(&VIDEOMASTER::GoToLastFrame)),
    CmdRow("GoToFrame", 1, 1,
           static_cast<SRESULT (VIDEOMASTER::*)(const CALLBACKARGUMENT&)>(&VIDEOMASTER::GoToFrame)),
    CmdRow("GetSubtitle", 0, 0,
           static_cast<SRESULT (VIDEOMASTER::*)(const CALLBACKARGUMENT&)>(&VIDEOMASTER::GetSubtitle)),
    CmdRow("ChangeSpeed", 1, 1, &VIDEOMASTER::ChangeSpeed),
    KORVAN_CMD_END_ROW};
ATTINFO VIDEOMASTER::_ATT_VIDEOMASTER[] = {
    AttRow<ATTTYPE_INT>("Width", &VIDEOMASTER::GetWidth, &VIDEOMASTER::SetWidth),
    AttRow<ATTTYPE_INT>("Height", &VIDEOMASTER::GetHeight, &VIDEOMASTER::SetHeight),
    AttRow<ATTTYPE_STRING>("FileName", &VIDEOMASTER::GetFileName, &VIDEOMASTER::SetFileName),
    AttRow<ATTTYPE_INT>("WebCamID", &VIDEOMASTER::GetWebCamID, &VIDEOMASTER::SetWebCamID),
    AttRow<ATTTYPE_STRING>("DefaultTexName", &VIDEOMASTER::GetDefaultTexName,
                           &VIDEOMASTER::SetDefaultTexName),
    AttRow<ATTTYPE_BOOL>("Stream", &VIDEOMASTER::GetStream, &VIDEOMASTER::SetStream),
    AttRow<ATTTYPE_STRING>("EndingScript", &VIDEOMASTER::GetEndingScript, &VIDEOMASTER::SetEndingScript),
    AttRow<ATTTYPE_BOOL>("NoRatioChange", &VIDEOMASTER::GetNoRatioChange, &VIDEOMASTER::SetNoRatioChange),
    AttEnumRow("EndingState", MEDIA_ENDING_STATESTRINGS, &VIDEOMASTER::GetEndingState,
               &VIDEOMASTER::SetEndingState),
    AttRow<ATTTYPE_BOOL>("FullScreen", &VIDEOMASTER::GetFullScreen, &VIDEOMASTER::SetFullScreen),
    AttRow<ATTTYPE_INT>("Volume", &VIDEOMASTER::GetVolume, &VIDEOMASTER::SetVolume),
    AttRow<ATTTYPE_INT>("SubChannel", &VIDEOMASTER::GetSubChannel, &VIDEOMASTER::SetSubChannel),
    AttRow<ATTTYPE_INT>("AudioChannel", &VIDEOMASTER::GetAudioChannel, &VIDEOMASTER::SetAudioChannel),
    AttRow<ATTTYPE_STRING>("RenderShader", &VIDEOMASTER::GetRenderShader, &VIDEOMASTER::SetRenderShader),
    KORVAN_ATT_END_ROW};

VIDEOMASTER::VIDEOMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name) {}

VIDEOMASTER::~VIDEOMASTER()
{
    // The master leaves the player's list before its buffer is freed, so the player no longer has
    // it when the memory goes. The player itself may already be gone.
    if (g_videoPlayer)
        g_videoPlayer->DelMediaInstance(this);
    ReleaseVideoBuff();
}

void VIDEOMASTER::SetWidth(int width)
{
    // Zero means no size given and keeps the earlier one. Otherwise the attribute and the working
    // size change together.
    if (width == 0)
        return;
    m_attWidth = width;
    m_width = width;
}

void VIDEOMASTER::SetHeight(int height)
{
    if (height == 0)
        return;
    m_attHeight = height;
    m_height = height;
}

void VIDEOMASTER::SetFileName(const CONSTANTSTRING<char>& name)
{
    m_fileName = name;
    // An empty name is only stored; the path, buffer and registration stay as they were.
    if (name.Length() == 0)
        return;
    // A file replaces the camera as the source, so anyone who wants both values must set the
    // camera number after the name.
    SetWebCamID(-1);
    CONSTANTSTRING<char> templateName;
    CONSTANTSTRING<char> fileName;
    // A refused name keeps the template's name.
    if (VIDEOMANAGER::GenerateValidFilename(name.S(), templateName, fileName))
        SetName(templateName);

    std::string instanceName(GetName().S());
    // Longer names are cut to 511 characters.
    if (instanceName.size() > INSTANCE_NAME_LENGTH)
        instanceName.resize(INSTANCE_NAME_LENGTH);
    // A template name taken from a file ends before the first dot, so dots found here come from a
    // name that was kept.
    for (char& c : instanceName)
        if (c == '.')
            c = '_';
    m_instanceName = instanceName.c_str();

    // The first file registers the master. A later one finds it registered and drops the player,
    // buffer and default resource that belonged to the previous clip.
    if (g_videoPlayer && !g_videoPlayer->FindMediaInstance(this))
        g_videoPlayer->AddMediaInstance(this);
    else if (g_videoPlayer)
    {
        ReleasePlayer();
        ReleaseVideoBuff();
        ReleaseDefaultMediaResource();
    }
    // For example, "intro.thp" becomes "data/art/intro.thp".
    m_path = (std::string(ART_FOLDER) + fileName.S()).c_str();
    if (!GetStream() && m_path.Length() != 0)
        InitialVideoBuff();
    // The attributes take over the working size, whatever it is after the steps above.
    m_attWidth = m_width;
    m_attHeight = m_height;
}

void VIDEOMASTER::SetStream(bool stream)
{
    // Without an instance name no file has been set, so the call is ignored and the flag stays
    // unchanged.
    if (m_instanceName.Length() == 0)
        return;
    if (stream)
        m_flags |= FLAG_STREAM;
    else
        m_flags &= ~FLAG_STREAM;
    // The player was set up for the other kind of source, so it is dropped before the clip is
    // loaded into memory.
    ReleasePlayer();
    if (!stream && m_path.Length() != 0)
        InitialVideoBuff();
}

void VIDEOMASTER::SetNoRatioChange(bool noRatioChange)
{
    if (noRatioChange)
        m_flags |= FLAG_NORATIOCHANGE;
    else
        m_flags &= ~FLAG_NORATIOCHANGE;
}

void VIDEOMASTER::SetFullScreen(bool fullScreen)
{
    // Setting the same state again does not reach the base class.
    if (fullScreen == GetFullScreen())
        return;
    if (fullScreen)
        m_flags |= FLAG_FULLSCREEN;
    else
        m_flags &= ~FLAG_FULLSCREEN;
    MEDIAINSTANCE::SetFullScreen(fullScreen);
}

void VIDEOMASTER::SetRenderShader(const CONSTANTSTRING<char>& name)
{
    m_renderShader = name;
    // During loading the shader may not exist yet, so only the name is kept and OnAllLoaded does
    // the binding.
    if (g_resources && g_resources->AreAllManagersLoaded())
        SetRenderTextureFromShader();
}

void VIDEOMASTER::OnAllLoaded()
{
    SetRenderTextureFromShader();
}

// Goes from the shader's name to its master, then to the texture named as its diffuse layer. A
// failure at any step logs and returns with the earlier binding intact.
void VIDEOMASTER::SetRenderTextureFromShader()
{
    if (m_renderShader.Length() == 0)
        return;
    auto* shader = g_SHADERManager
                       ? dynamic_cast<SHADERMASTER*>(g_SHADERManager->FindMaster(m_renderShader.S()))
                       : nullptr;
    if (!shader)
    {
        LOG::e("%s> shader not found", "SetRenderTextureFromShader");
        return;
    }
    const CONSTANTSTRING<char> textureName = shader->GetMultilayerDiffuse();
    auto* texture = g_TEXTUREManager
                        ? dynamic_cast<TEXTUREMASTER*>(g_TEXTUREManager->FindMaster(textureName.S()))
                        : nullptr;
    if (!texture)
    {
        LOG::e("%s> texture not found", "SetRenderTextureFromShader");
        return;
    }
    // The film is drawn into this texture, so an ordinary bitmap is refused.
    if (texture->GetTextureType() != BITMAPTYPE_RENDERTOTEXTURE)
    {
        LOG::e("%s> texture is not type rtt", "SetRenderTextureFromShader");
        return;
    }
    // Both pointers start on the same texture, but ReleaseMasterVideo clears only the target and
    // the film texture keeps the last one.
    m_targetTexture = texture;
    m_filmTexture = texture;
}

void VIDEOMASTER::AcquireMasterVideo(TEXTUREMASTER* texture)
{
    m_targetTexture = texture;
    m_filmTexture = texture;
}

void VIDEOMASTER::ReleaseMasterVideo()
{
    m_targetTexture = nullptr;
}

bool VIDEOMASTER::InitialVideoBuff()
{
    // A missing clip is not fatal here: the loader's open would take the fatal load path.
    if (!g_fileSystem || !g_fileSystem->Exists(m_path.S()))
        return false;
    FILELOADER* loader = FILELOADERCreator();
    if (!loader->Open(m_path.S(), true))
    {
        delete loader;
        return false;
    }
    // The old buffer is freed only after the new file has opened, so a failed open leaves the
    // previous clip loaded.
    ReleaseVideoBuff();
    const uint32_t size = loader->GetFileSize();
    // An empty file still gets one byte, so a non-null pointer marks a finished load even when the
    // size is 0.
    m_preloaded = new unsigned char[size ? size : 1];
    const int read = size ? loader->ReadBuf(reinterpret_cast<char*>(m_preloaded), size) : 0;
    // Counts the bytes actually read: a short read gives a smaller size and a failed one gives 0,
    // yet the function still returns true.
    m_preloadedSize = read > 0 ? static_cast<uint32_t>(read) : 0;
    loader->Close();
    delete loader;
    return true;
}

void VIDEOMASTER::ReleaseVideoBuff()
{
    // Deleting null is harmless and the fields are reset, so repeated calls are fine, as when
    // SetFileName releases the buffer and InitialVideoBuff does so again.
    delete[] m_preloaded;
    m_preloaded = nullptr;
    m_preloadedSize = 0;
}

void VIDEOMASTER::UpdateFadeVolume()
{
    // A remaining time of zero or less means that no fade is running.
    if (m_fadeTimeLeft <= 0.0f)
        return;
    const float dt = g_kernel ? g_kernel->m_gameDt : 0.0f;
    if (dt < m_fadeTimeLeft)
    {
        // Each step covers the share dt / time left of the remaining distance, which makes the
        // fade linear. From 100 to 0 over 2 seconds with dt 0.5: 100 - 0.5 * 100 / 2 = 75 with 1.5
        // left, then 75 - 0.5 * 75 / 1.5 = 50.
        m_clipVolume = m_clipVolume - dt * (m_clipVolume - m_fadeTarget) / m_fadeTimeLeft;
        m_fadeTimeLeft -= dt;
    }
    else
    {
        // The last step lands exactly on the target, with no overshoot from a long frame or
        // rounding remainder.
        m_clipVolume = m_fadeTarget;
        m_fadeTimeLeft = 0.0f;
    }
}

SRESULT VIDEOMASTER::IsFinished(const CALLBACKARGUMENT&)
{
    // True after an explicit Stop as well; a paused film is not finished.
    return BoolResult(m_playState == MEDIA_STOPPED);
}

SRESULT VIDEOMASTER::Play(const CALLBACKARGUMENT&)
{
    // The state is set before UpdatePlayer so that the call works with the new one. Nothing here
    // rewinds, and Resume takes the same steps.
    m_playState = MEDIA_PLAYING;
    UpdatePlayer();
    return BoolResult(true);
}

SRESULT VIDEOMASTER::Pause(const CALLBACKARGUMENT&)
{
    m_playState = MEDIA_PAUSED;
    UpdatePlayer();
    return BoolResult(true);
}

SRESULT VIDEOMASTER::Resume(const CALLBACKARGUMENT&)
{
    m_playState = MEDIA_PLAYING;
    UpdatePlayer();
    return BoolResult(true);
}

SRESULT VIDEOMASTER::Stop(const CALLBACKARGUMENT&)
{
    m_playState = MEDIA_STOPPED;
    UpdatePlayer();
    return BoolResult(true);
}

SRESULT VIDEOMASTER::GoToLastFrame(const CALLBACKARGUMENT&)
{
    GoToLastFrame();
    UpdatePlayer();
    return BoolResult(true);
}

SRESULT VIDEOMASTER::GoToFrame(const CALLBACKARGUMENT& arguments)
{
    // Arguments count from 1, so index 1 is the command's first and only one.
    GoToFrame(static_cast<unsigned int>(IntArgument(arguments, 1)));
    UpdatePlayer();
    return BoolResult(true);
}

SRESULT VIDEOMASTER::ChangeSpeed(const CALLBACKARGUMENT& arguments)
{
    SetSpeedFactor(FloatArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT VIDEOMASTER::ChangeVolume(const CALLBACKARGUMENT& arguments)
{
    // A running fade is not cancelled: it goes on from this volume to its target in the time left.
    m_clipVolume = FloatArgument(arguments, 1);
    return BoolResult(true);
}

SRESULT VIDEOMASTER::FadeVolumeTo(const CALLBACKARGUMENT& arguments)
{
    // Only stores the goal; UpdateFadeVolume moves the volume. A new call during a fade starts
    // from the volume reached so far.
    m_fadeTarget = FloatArgument(arguments, 1);
    m_fadeTimeLeft = FloatArgument(arguments, 2);
    return BoolResult(true);
}

SRESULT VIDEOMASTER::GetSubtitle(const CALLBACKARGUMENT&)
{
    wchar_t buffer[SUBTITLE_LENGTH];
    // An empty string is ready in case no subtitle is written, and the zero in the last place
    // bounds the text for wcslen.
    buffer[0] = 0;
    buffer[SUBTITLE_LENGTH - 1] = 0;
    GetSubtitle(static_cast<const wchar_t*>(buffer));
    SRESULT result;
    // The length includes the terminator: "Hi" is passed as 3.
    result.SetData(SRESULT::UNICODESTRING, result.m_pUnicodeString, static_cast<const wchar_t*>(buffer),
                   static_cast<unsigned long>(std::wcslen(buffer) + 1));
    return result;
}

bool VIDEOMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    // Gives null for a source that is not a film master, which ends the copy after the base
    // attributes.
    auto* other = dynamic_cast<VIDEOMASTER*>(source);
    if (!other)
        return false;
    SetWidth(other->GetWidth());
    SetHeight(other->GetHeight());
    // Goes through the full setter, so the copy registers itself and may load its own buffer. It
    // has to precede SetStream, which ignores a master without an instance name.
    SetFileName(other->GetFileName());
    // Has to follow SetFileName, which would reset the number to -1.
    SetWebCamID(other->GetWebCamID());
    SetDefaultTexName(other->GetDefaultTexName());
    SetStream(other->GetStream());
    SetEndingScript(other->GetEndingScript());
    SetNoRatioChange(other->GetNoRatioChange());
    SetEndingState(other->GetEndingState());
    SetFullScreen(other->GetFullScreen());
    SetVolume(other->GetVolume());
    SetSubChannel(other->GetSubChannel());
    SetAudioChannel(other->GetAudioChannel());
    SetRenderShader(other->GetRenderShader());
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(VIDEO)

std::atomic<int> VIDEOMANAGER::s_resetVideo{0};

VIDEOMANAGER::VIDEOMANAGER()
{
    SetTemplateName("VIDEO");
}

RESOURCEMASTER* VIDEOMANAGER::NewMaster(const char* name)
{
    return new VIDEOMASTER(this, name);
}

const char* VIDEOMANAGER::GetResourceTypeCode()
{
    return "VIDE";
}

int VIDEOMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_VIDEOMASTERId;
}

// Splits at the first dot. "Intro.avi" gives template "Intro" and file "Intro.thp", while
// "Intro.USM" keeps its full name. Without a dot it logs, returns false and leaves both outputs
// untouched. The name must not be null.
bool VIDEOMANAGER::GenerateValidFilename(const char* name, CONSTANTSTRING<char>& templateName,
                                         CONSTANTSTRING<char>& fileName)
{
    const char* dot = std::strchr(name, '.');
    if (!dot)
    {
        LOG::e("Input File Name is NOT VALID!!!");
        return false;
    }
    const std::string base(name, dot);
    // A lower-case copy used only for the comparison; the returned name keeps its letter case.
    std::string extension(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    templateName = base.c_str();
    // Searches everything after the first dot, so "a.b.usm" is kept whole while its template name
    // is just "a".
    const bool kept = extension.find("thp") != std::string::npos ||
                      extension.find("bik") != std::string::npos ||
                      extension.find("usm") != std::string::npos;
    fileName = kept ? name : (base + ".thp").c_str();
    return true;
}
