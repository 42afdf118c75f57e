// The flash templates: attributes, the play-state commands, the file name and default media resources, the
// background load that the first copy asks for, the private copy handed to the texture side and the
// action-script calls; their copies with the private render target and the input switches; and their
// manager, which provides the texture side's flash binding.
#include "media/Flash.h"

#include <string>
#include <strings.h>
#include <vector>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "materials/Texture.h"
#include "media/MediaPlayer.h"
#include "render/RenderToTexturer.h"
#include "resources/Resources.h"

namespace
{
// SetFileName cuts the derived instance name to this many characters; the file name itself is kept
// whole.
constexpr size_t INSTANCE_NAME_LENGTH = 511;
// A private render target's side when the movie's is below 1.
constexpr int PRIVATE_TARGET_MIN_SIDE = 8;

// Gives null when there is no flash manager, when the name is unknown, or when the master found is
// not a flash template.
FLASHMASTER* FindMovie(const char* name)
{
    return g_FLASHManager ? dynamic_cast<FLASHMASTER*>(g_FLASHManager->FindMaster(name)) : nullptr;
}

// What the texture side calls for a texture of kind RenderToTextureFlash.
bool AcquireMovieTexture(const char* movie, TEXTUREMASTER* texture, int* width, int* height)
{
    FLASHMASTER* master = FindMovie(movie);
    if (!master)
        return false;
    // True from this function means that the movie was found, not that it has a private copy: the
    // pointer returned here is dropped and may be null. Width and height are written only on
    // success.
    master->AcquireMasterFlash(texture);
    *width = master->m_width;
    *height = master->m_height;
    return true;
}

bool ReleaseMovieTexture(const char* movie)
{
    FLASHMASTER* master = FindMovie(movie);
    if (!master)
        return false;
    master->ReleaseMasterFlash();
    return true;
}

// FLASHMANAGER registers this object by address and compares that address when it takes the
// binding back, so it has to live as long as the program.
const TEXTUREFLASHPROVIDER s_movieTextures = {AcquireMovieTexture, ReleaseMovieTexture};
} // namespace

KORVAN_CMD_DEFINE_ABSTRACT(FLASHMASTER, RESOURCEMASTER)

CMDINFO FLASHMASTER::_CMD_FLASHMASTER[] = {CmdRow("IsFinished", 0, 0, &FLASHMASTER::IsFinished),
                                           CmdRow("Play", 0, 0, &FLASHMASTER::Play),
                                           CmdRow("Pause", 0, 0, &FLASHMASTER::Pause),
                                           CmdRow("Resume", 0, 0, &FLASHMASTER::Resume),
                                           CmdRow("Stop", 0, 0, &FLASHMASTER::Stop),
                                           CmdRow("Invoke", 1, 4096, &FLASHMASTER::Invoke),
                                           CmdRow("InvokeEval", 1, 4096, &FLASHMASTER::InvokeEval),
                                           KORVAN_CMD_END_ROW};
ATTINFO FLASHMASTER::_ATT_FLASHMASTER[] = {
    AttEnumRow("TimeSpace", TIMESPACESTRINGS, &FLASHMASTER::GetTimeSpace, &FLASHMASTER::SetTimeSpace),
    AttRow<ATTTYPE_STRING>("FileName", &FLASHMASTER::GetFileName, &FLASHMASTER::SetFileName),
    AttRow<ATTTYPE_FLOAT>("SpeedScale", &FLASHMASTER::GetSpeedScale, &FLASHMASTER::SetSpeedScale),
    AttRow<ATTTYPE_BOOL>("HandleInput", &FLASHMASTER::GetHandleInput, &FLASHMASTER::SetHandleInput),
    AttRow<ATTTYPE_BOOL>("NoRatioChange", &FLASHMASTER::GetNoRatioChange, &FLASHMASTER::SetNoRatioChange),
    AttEnumRow("EndingState", MEDIA_ENDING_STATESTRINGS, &FLASHMASTER::GetEndingState,
               &FLASHMASTER::SetEndingState),
    AttRow<ATTTYPE_BOOL>("FullScreen", &FLASHMASTER::GetFullScreen, &FLASHMASTER::SetFullScreen),
    AttRow<ATTTYPE_BOOL>("Blend", &FLASHMASTER::GetBlend, &FLASHMASTER::SetBlend),
    AttRow<ATTTYPE_INT>("RenderPassesFlags", &FLASHMASTER::GetRenderPassesFlags,
                        &FLASHMASTER::SetRenderPassesFlags),
    KORVAN_ATT_END_ROW};

FLASHMASTER::FLASHMASTER(RESOURCEMANAGER* manager, const char* name) : ATTACHABLEMASTER(manager, name)
{
    // No load is asked for yet; OnCopyCreated does that when the first copy appears.
    MarkNotQueried();
}

FLASHMASTER::~FLASHMASTER()
{
    // LoadInBackground works on this object from a loader thread, so the load has to be over
    // before the object is taken apart.
    AbortLoadInBackground();
    if (g_videoPlayer)
        g_videoPlayer->DelMediaInstance(this);
}

void FLASHMASTER::SetFileName(const CONSTANTSTRING<char>& name)
{
    // The comparison comes before the assignment and ignores case, so a name that differs only in
    // case keeps its default media resource. The old resource is released while m_instanceName
    // still holds the old name.
    const bool changed = strcasecmp(m_fileName.S(), name.S()) != 0;
    m_fileName = name;
    if (changed && m_shaderId.Valid())
        ReleaseDefaultMediaResource();
    std::string instanceName(name.S());
    if (instanceName.size() > INSTANCE_NAME_LENGTH)
        instanceName.resize(INSTANCE_NAME_LENGTH);
    // "menus/intro.swf" becomes "menus/intro_swf"; slashes are kept.
    for (char& c : instanceName)
        if (c == '.')
            c = '_';
    m_instanceName = instanceName.c_str();
    SetName(m_instanceName);
    // A name set before loading has finished gets its resource from OnAllLoaded instead.
    if (IsLoaded() && m_instanceName.Length() != 0)
        CreateDefaultMediaResource();
    // This method runs again on each attribute change or clone, so the lookup keeps the instance
    // from being added twice.
    if (g_videoPlayer && !g_videoPlayer->FindMediaInstance(this))
        g_videoPlayer->AddMediaInstance(this);
}

void FLASHMASTER::SetFullScreen(bool fullScreen)
{
    // The flag here and the state in MEDIAINSTANCE are changed together, and an unchanged value
    // reaches neither.
    if (fullScreen == GetFullScreen())
        return;
    SetFlag(FLAG_FULLSCREEN, fullScreen);
    MEDIAINSTANCE::SetFullScreen(fullScreen);
}

void FLASHMASTER::SetBlend(bool blend)
{
    SetFlag(FLAG_BLEND, blend);
    // The qualifier selects the base version; without it this override would call itself without
    // end.
    MEDIAINSTANCE::SetBlend(blend);
}

void FLASHMASTER::SetRenderPassesFlags(int flags)
{
    m_renderPassesFlags = flags;
    SetMediaRenderPasses(flags);
}

void FLASHMASTER::OnAllLoaded()
{
    if (m_instanceName.Length() != 0)
        CreateDefaultMediaResource();
}

void FLASHMASTER::LoadInBackground()
{
    // The resources are counted before the template is marked ready, so whoever sees it ready
    // finds them already taken. OnCopyDestroyed gives this count back.
    AcquireFlashResources();
    MarkReady();
}

const char* FLASHMASTER::GetBgLoadingName()
{
    const char* name = GetFullName();
    return name ? name : "";
}

// Calling again while a private copy is held only replaces the target texture: the same copy is
// returned and InitPlayer is not repeated. If no copy could be had, the next call tries again.
FLASHRESOURCE* FLASHMASTER::AcquireMasterFlash(TEXTUREMASTER* texture)
{
    m_targetTexture = texture;
    if (!m_privateCopy)
    {
        m_privateCopy = dynamic_cast<FLASHRESOURCE*>(GetUnusedCopy());
        InitPlayer(false);
    }
    return m_privateCopy;
}

void FLASHMASTER::ReleaseMasterFlash()
{
    // The member is cleared before the release. Should the release destroy the copy, its
    // destructor calls CheckDestroyMasterFlash, which then finds no match and does nothing.
    FLASHRESOURCE* copy = m_privateCopy;
    m_privateCopy = nullptr;
    if (copy)
        copy->Release();
    m_targetTexture = nullptr;
}

void FLASHMASTER::CheckDestroyMasterFlash(FLASHRESOURCE* copy)
{
    // Ordinary copies of the template come through here as well and must not disturb the texture
    // binding.
    if (!copy || copy != m_privateCopy)
        return;
    m_privateCopy = nullptr;
    m_targetTexture = nullptr;
}

void FLASHMASTER::AcquireFlashResources()
{
    if (++m_resourceCount == 1)
        CreateFlashResources();
}

void FLASHMASTER::ReleaseFlashResources()
{
    // Acquires and releases have to balance: two acquires followed by two releases create once and
    // destroy once, on the step from 1 to 0.
    if (--m_resourceCount == 0)
        DestroyFlashResources();
}

void FLASHMASTER::OnCopyCreated()
{
    // The new copy is already counted here, so 1 means the first; later copies share the load it
    // started.
    if (GetCopyCount() != 1)
        return;
    // The mark comes before the request because the load may finish on another thread at once, and
    // its ready mark must not be overwritten.
    MarkNotReady();
    RequestLoad();
}

void FLASHMASTER::OnCopyDestroyed()
{
    if (GetCopyCount() != 0)
        return;
    // A load still queued is dropped (or finished) first, so that only a load that ran is given back.
    AbortLoadInBackground();
    // A count of 0 means that the load never ran, and releasing then would push the count to -1.
    if (m_resourceCount > 0)
        ReleaseFlashResources();
    // The next first copy starts a new load from a clean state.
    MarkNotQueried();
}

RESOURCE* FLASHMASTER::NewCopy()
{
    return new FLASHRESOURCE(this);
}

void FLASHMASTER::FillInFileName(FIXEDSTRING<512, char>* buffer)
{
    std::string path = std::string("data/art/") + m_fileName.S();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    *buffer = path.c_str();
}

SRESULT FLASHMASTER::IsFinished(const CALLBACKARGUMENT&)
{
    // A paused movie does not count as finished.
    return BoolResult(m_playState == MEDIA_STOPPED);
}

SRESULT FLASHMASTER::Play(const CALLBACKARGUMENT&)
{
    m_playState = MEDIA_PLAYING;
    return BoolResult(true);
}

SRESULT FLASHMASTER::Pause(const CALLBACKARGUMENT&)
{
    m_playState = MEDIA_PAUSED;
    return BoolResult(true);
}

SRESULT FLASHMASTER::Resume(const CALLBACKARGUMENT&)
{
    // The earlier state is not looked at, so a stopped movie goes to playing as well.
    m_playState = MEDIA_PLAYING;
    return BoolResult(true);
}

SRESULT FLASHMASTER::Stop(const CALLBACKARGUMENT&)
{
    m_playState = MEDIA_STOPPED;
    return BoolResult(true);
}

SRESULT FLASHMASTER::Invoke(const CALLBACKARGUMENT& arguments)
{
    return CallActionsScript(arguments, false);
}

SRESULT FLASHMASTER::InvokeEval(const CALLBACKARGUMENT& arguments)
{
    return CallActionsScript(arguments, true);
}

SRESULT FLASHMASTER::CallActionsScript(const CALLBACKARGUMENT& arguments, bool evaluate)
{
    // A private copy is held only between AcquireMasterFlash and its release, so script calls
    // outside that span answer false.
    if (!m_privateCopy)
        return BoolResult(false);
    const char* function = nullptr;
    arguments.GetValue(function, 1);
    // The function name sits at index 1 and its parameters start at 2: a count of 4 gives two
    // parameters, at 2 and 3. The test keeps the unsigned subtraction from wrapping when there are
    // fewer than 2.
    const unsigned int count = arguments.GetCount() > 2 ? arguments.GetCount() - 2 : 0;
    std::vector<SRESULT> evaluated;
    std::vector<const SRESULT*> values;
    values.reserve(count);
    if (evaluate)
    {
        evaluated.reserve(count);
        for (unsigned int i = 0; i < count; ++i)
        {
            const char* text = nullptr;
            arguments.GetValue(text, i + 2);
            // Without a command manager an empty result fills the slot, so the later parameters
            // keep their positions.
            evaluated.push_back(g_cmdMgr ? g_cmdMgr->EvaluateCommand(text, arguments.GetContext(),
                                                                     arguments.GetInterpreterType())
                                         : SRESULT());
        }
        // Pointers are collected only after the vector has stopped growing, since growth could
        // move its elements. The vector lives until the script call has returned.
        for (const SRESULT& value : evaluated)
            values.push_back(&value);
    }
    else
    {
        for (unsigned int i = 0; i < count; ++i)
            values.push_back(&arguments.GetValueAt(i + 2));
    }
    // With no parameters the callee gets a null array rather than whatever pointer an empty vector
    // reports.
    const int result = m_privateCopy->InvokeActionsScript(function, static_cast<int>(count),
                                                          count ? values.data() : nullptr);
    return BoolResult(result != 0);
}

bool FLASHMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    // For a source of another kind the answer is false, although the base attributes have already
    // been copied.
    auto* other = dynamic_cast<FLASHMASTER*>(source);
    if (!other)
        return false;
    // The setters are used rather than the fields, so the name, the default media resource and the
    // media instance follow the new values. The play state, the private copy and the resource
    // count are not cloned here.
    SetTimeSpace(other->GetTimeSpace());
    SetFileName(other->GetFileName());
    SetSpeedScale(other->GetSpeedScale());
    SetHandleInput(other->GetHandleInput());
    SetNoRatioChange(other->GetNoRatioChange());
    SetEndingState(other->GetEndingState());
    SetFullScreen(other->GetFullScreen());
    SetBlend(other->GetBlend());
    SetRenderPassesFlags(other->GetRenderPassesFlags());
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Copies

KORVAN_CMD_DEFINE_ABSTRACT(FLASHRESOURCE, RESOURCE)

CMDINFO FLASHRESOURCE::_CMD_FLASHRESOURCE[] = {KORVAN_CMD_END_ROW};
ATTINFO FLASHRESOURCE::_ATT_FLASHRESOURCE[] = {KORVAN_ATT_END_ROW};

FLASHRESOURCE::FLASHRESOURCE(FLASHMASTER* master) : ATTACHABLERESOURCE(master)
{
    if (master)
        SetTimeSpace(master->GetTimeSpace());
    StopKeyNotify();
    StopMouseNotify();
    StopJoystickNotify();
}

FLASHRESOURCE::~FLASHRESOURCE()
{
    // While the template itself is being torn down it is no flash template any more: nothing to tell.
    if (auto* master = dynamic_cast<FLASHMASTER*>(GetMaster()))
        master->CheckDestroyMasterFlash(this);
    // OnDeactivate leaves both pointers null, so this serves a copy destroyed while still active.
    // Inside a destructor the virtual call stays with this class's version.
    if (m_privateTarget || m_privateTexture)
        DestroyPrivateResources();
}

void FLASHRESOURCE::OnActivate()
{
    // A second activation without a deactivation between must not take further references, because
    // DestroyPrivateResources gives back just one of each.
    if (!m_privateTarget && !m_privateTexture)
        CreatePrivateResources(false);
    EnableInput();
}

void FLASHRESOURCE::OnDeactivate()
{
    // Input stops first, so notifications have ended by the time the private target goes.
    DisableInput();
    DestroyPrivateResources();
}

void FLASHRESOURCE::EnableInput()
{
    FLASHMASTER* master = GetFlashMaster();
    if (!master || !master->GetHandleInput())
        return;
    StartMouseNotify(m_inputPriority);
    StartKeyNotify(m_inputPriority);
    StartJoystickNotify(m_inputPriority);
}

void FLASHRESOURCE::DisableInput()
{
    FLASHMASTER* master = GetFlashMaster();
    if (!master || !master->GetHandleInput())
        return;
    StopMouseNotify();
    StopKeyNotify();
    StopJoystickNotify();
}

void FLASHRESOURCE::CreatePrivateResources(bool shared)
{
    FLASHMASTER* master = GetFlashMaster();
    if (shared || !master)
        return;
    if (!g_RENDERTOTEXTUREManager)
    {
        LOG::e("%s> no render-to-texture manager for the copy of %s", "CreatePrivateResources",
               master->GetFullName());
        return;
    }
    FIXEDSTRING<512, char> name;
    // The serial tells copies of one movie apart: instance intro_swf with serial 7 gives
    // "Internal/intro_swf/007". Serials above 999 simply use more digits.
    name.Print("Internal/%s/%03d", master->m_instanceName.S(), GetSafeId().GetSerial());
    // A target already registered under this name is reused, and its size and format are set again
    // below.
    auto* target = dynamic_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->FindMaster(name.S()));
    if (!target)
    {
        target = dynamic_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->AddMaster(name.S()));
        if (!target)
        {
            LOG::e("%s> could not make the render target %s", "CreatePrivateResources", name.S());
            return;
        }
        target->SetName(CONSTANTSTRING<char>(name.S()));
    }
    // Each side is corrected on its own: a movie of 0 by 480 gets a target of 8 by 480.
    const int width = master->m_width < 1 ? PRIVATE_TARGET_MIN_SIDE : master->m_width;
    const int height = master->m_height < 1 ? PRIVATE_TARGET_MIN_SIDE : master->m_height;
    target->SetWidth(static_cast<float>(width));
    target->SetHeight(static_cast<float>(height));
    target->SetSizeType(RTTSIZETYPE_PIXELS);
    target->SetType(RENDERTOTEXTURETYPE_LEA8R8G8B8);
    target->SetAntialising(RTTANTIALISING_NONE);
    target->AcquireRef();
    m_privateTarget = target;

    // The same name links the texture to its target; GetRTTBitmap puts "rtt/" in front for the
    // texture's own master.
    TEXTUREMASTER* texture = g_TEXTUREManager ? g_TEXTUREManager->GetRTTBitmap(name.S()) : nullptr;
    // The target stays held without a texture in this case. DestroyPrivateResources checks the two
    // separately and still returns it.
    if (!texture)
        return;
    // GetRTTBitmap does not count a reference for its caller, so one is taken here to match the
    // later release.
    texture->AcquireRef();
    texture->RebuildTexture();
    m_privateTexture = texture;
}

void FLASHRESOURCE::DestroyPrivateResources()
{
    if (TEXTUREMASTER* texture = m_privateTexture)
    {
        // The member is cleared before the reference is given back, so nothing reached from the
        // release can find the old pointer. The count is read afterwards: a master is removed only
        // at 0, and one still held elsewhere stays in its manager.
        m_privateTexture = nullptr;
        texture->ReleaseRef();
        if (texture->GetRefCount() == 0 && g_TEXTUREManager)
            g_TEXTUREManager->RemoveMaster(texture->GetSafeId());
    }
    if (RENDERTOTEXTUREMASTER* target = m_privateTarget)
    {
        m_privateTarget = nullptr;
        target->ReleaseRef();
        if (target->GetRefCount() == 0 && g_RENDERTOTEXTUREManager)
            g_RENDERTOTEXTUREManager->RemoveMaster(target->GetSafeId());
    }
}

void FLASHRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    // The flag is cleared after the base step, which can therefore still see that the position
    // changed.
    ClearChangeFlags(ATTACHABLECHANGE_POS);
}

void FLASHRESOURCE::SetPos(const VECTOR3& position)
{
    ATTACHABLERESOURCE::SetPos(position);
    // m_screenPos keeps its old value, so IsScreenPosKnown has to be asked before GetScreenPos is
    // relied on.
    m_screenPosKnown = false;
}

void FLASHRESOURCE::Dump()
{
    ATTACHABLERESOURCE::Dump();
    LOG::l("FLASH SPECIFIC:");
    LOG::l("   m_screenPos: %f %f", m_screenPos.x, m_screenPos.y);
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

KORVAN_RESOURCEMANAGER_DEFINE(FLASH)

FLASHMANAGER::FLASHMANAGER()
{
    SetTemplateName("FLASH");
    // From here on the texture side can reach movies by name; FindMovie goes through the global
    // manager pointer and answers null while that is unset.
    TEXTUREMASTER::SetFlashProvider(&s_movieTextures);
}

FLASHMANAGER::~FLASHMANAGER()
{
    // Only this binding is withdrawn; a provider that someone else has set since is left in place.
    if (TEXTUREMASTER::GetFlashProvider() == &s_movieTextures)
        TEXTUREMASTER::SetFlashProvider(nullptr);
}

RESOURCEMASTER* FLASHMANAGER::NewMaster(const char* name)
{
    return new FLASHMASTER(this, name);
}

const char* FLASHMANAGER::GetResourceTypeCode()
{
    return "SWFM";
}

int FLASHMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_FLASHMASTERId;
}
