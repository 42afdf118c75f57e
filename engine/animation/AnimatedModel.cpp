// The animated model's master (attributes, the configuration reader) and the copy's commands, activation
// and neutral defaults.
#include "animation/AnimatedModel.h"

#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorArguments.h"
#include "effects/ParticleEmitter.h"
#include "foundation/Log.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"

// Gives animated models their shared base: the master turns a configuration text into key and
// value pairs, and the copy offers script commands and start-up behaviour. _ProcessConfigFile
// hands each pair to ReadLineInfo, follows "include" lines by calling itself, and closes each file
// it has read through with ProcessConfigFileEnd. On the copy, the script commands unpack their
// arguments and call the overloads of the same name, while the add and masked calls here do
// nothing and return -1. Activation takes the actor's state first and then starts a pending
// animation.
KORVAN_CMD_DEFINE_ABSTRACT(ANIMATEDMODELMASTER, ATTACHABLEMASTER)

CMDINFO ANIMATEDMODELMASTER::_CMD_ANIMATEDMODELMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO ANIMATEDMODELMASTER::_ATT_ANIMATEDMODELMASTER[] = {
    AttRow<ATTTYPE_STRING>("FileName", &ANIMATEDMODELMASTER::GetFileName, &ANIMATEDMODELMASTER::SetFileName),
    AttRow<ATTTYPE_V3>("OverrideBoundingBox", &ANIMATEDMODELMASTER::GetOverrideBoundingBox,
                       &ANIMATEDMODELMASTER::SetOverrideBoundingBox),
    AttRow<ATTTYPE_INT>("RenderPassesFlags", &ANIMATEDMODELMASTER::GetRenderPassesFlags,
                        &ANIMATEDMODELMASTER::SetRenderPassesFlags),
    KORVAN_ATT_END_ROW,
};

KORVAN_CMD_DEFINE_ABSTRACT(ANIMATEDMODELRESOURCE, RESOURCE)

CMDINFO ANIMATEDMODELRESOURCE::_CMD_ANIMATEDMODELRESOURCE[] = {
    CmdRow<ANIMATEDMODELRESOURCE>("PlayAnimation", 2, 5, &ANIMATEDMODELRESOURCE::PlayAnimation),
    CmdRow<ANIMATEDMODELRESOURCE>("BlendAnimation", 3, 6, &ANIMATEDMODELRESOURCE::BlendAnimation),
    CmdRow<ANIMATEDMODELRESOURCE>("EmmitParticles", 1, 1, &ANIMATEDMODELRESOURCE::EmmitParticles),
    KORVAN_CMD_END_ROW,
};
ATTINFO ANIMATEDMODELRESOURCE::_ATT_ANIMATEDMODELRESOURCE[] = {KORVAN_ATT_END_ROW};

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool EndsLine(char c)
{
    // Counting '\r' as an end keeps it out of the values of files with "\r\n" lines; counting 0
    // stops the scans at the end of the string.
    return c == '\n' || c == '\r' || c == 0;
}

// The folded path with '\\' between its folders and without its "." folders, so that one file has one name.
std::string CanonicalPath(const char* folded)
{
    std::string path;
    std::string segment;
    for (const char* c = folded;; ++c)
    {
        if (*c == '/' || *c == '\\' || *c == 0)
        {
            // Empty segments are dropped too, so "data//art/./hero.cfg" becomes
            // "data\art\hero.cfg". The terminator passes through here as well, or the last segment
            // would be lost.
            if (!segment.empty() && segment != ".")
                path += (path.empty() ? "" : "\\") + segment;
            segment.clear();
            if (*c == 0)
                break;
        }
        else
            segment += *c;
    }
    return path;
}

// The argument, or the default when the script left it out.
template <class T> T ArgumentOr(const CALLBACKARGUMENT& arguments, unsigned int i, T fallback)
{
    T value = fallback;
    // An argument that is present but cannot be read as T also gives the default; setting it again
    // discards whatever the failed read left behind.
    if (i >= arguments.GetCount() || !arguments.GetArgument(value, i))
        value = fallback;
    return value;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Master

bool ANIMATEDMODELMASTER::ReadLineInfo(const char* key, const char* value, const char* directory,
                                       const char* fileName)
{
    // Accepts every pair and only logs it. Returning false from here makes _ProcessConfigFile give
    // up the whole build.
    LOG::i("key: %s, data: %s, fullpath: %s, filename: %s", key, value, directory, fileName);
    return true;
}

void ANIMATEDMODELMASTER::LoadInBackground()
{
    LOG::e("THIS MUST BE IMPLEMENTED IN A DERIVED CLASS!!!");
}

const char* ANIMATEDMODELMASTER::GetBgLoadingName()
{
    return GetName().S() ? GetName().S() : "";
}

void ANIMATEDMODELMASTER::SetFileName(const CONSTANTSTRING<char>& name)
{
    // A file name also becomes the master's name. An empty one keeps the old name but still clears
    // the file name and the full path.
    if (name.S() && name.S()[0])
        SetName(name);
    m_fileName = name;
    BuildFullPath(m_fileName.S());
}

void ANIMATEDMODELMASTER::BuildFullPath(const char* fileName)
{
    if (!fileName || !fileName[0])
    {
        m_fullPath = "";
        return;
    }
    // "hero/hero.cfg" becomes "data\art\hero\hero.cfg".
    std::string path = std::string("data/art/") + fileName;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    m_fullPath = path.c_str();
}

void ANIMATEDMODELMASTER::OnLoad()
{
    BuildFullPath(m_fileName.S());
}

bool ANIMATEDMODELMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!ATTACHABLEMASTER::DoCloneAttributes(source))
        return false;
    auto* other = dynamic_cast<ANIMATEDMODELMASTER*>(source);
    // A source of another type still counts as cloned, because the base attributes have been
    // copied by now.
    if (!other)
        return true;
    // Goes through the setter, so this master also takes the file name as its name and rebuilds
    // its full path.
    SetFileName(other->GetFileName());
    SetOverrideBoundingBox(other->GetOverrideBoundingBox());
    SetRenderPassesFlags(other->GetRenderPassesFlags());
    return true;
}

bool ANIMATEDMODELMASTER::_ProcessConfigFile(const char* path, std::set<std::string>* included)
{
    // The caller supplies the set, which must not be null and is shared by the nested calls. On a
    // failure the pairs already passed to ReadLineInfo are not taken back, and the false travels
    // up through the including files.
    if (!path || !path[0])
    {
        LOG::e("ANIMATEDMODELMASTER::_ProcessConfigFile - cfg file name is empty");
        return false;
    }
    // A path whose ".." climb past its first folder would leave the disc.
    FIXEDSTRING<PATH_LENGTH, char> folded(path);
    if (!FILESYSTEM::RemoveRelativePaths(&folded))
    {
        LOG::e("ANIMATEDMODELMASTER::_ProcessConfigFile - Path leaves the disc: %s", path);
        return false;
    }
    const std::string file = CanonicalPath(folded.S());
    // Each file is read once per build, so an include cycle ends where it closes.
    if (!included->insert(file).second)
    {
        LOG::w("_ProcessConfigFile - File already included: %s", file.c_str());
        // A repeated include is no error: the file adds nothing the second time, and its
        // ProcessConfigFileEnd is not called again.
        return true;
    }
    FILELOADER* loader =
        g_fileSystem && g_fileSystem->Exists(file.c_str()) ? FILELOADERCreator() : nullptr;
    if (!loader || !loader->Open(file.c_str(), false))
    {
        LOG::e("ANIMATEDMODELMASTER::_ProcessConfigFile - Could not open:%s", file.c_str());
        delete loader;
        return false;
    }
    // The separator stays on, so an include name can be appended directly: "data\art\hero.cfg"
    // gives "data\art\".
    const size_t cut = file.find_last_of("\\/");
    const std::string directory = cut == std::string::npos ? std::string() : file.substr(0, cut + 1);

    // The text is read in place, so the loader has to live until the loop is done; each way out
    // from here on deletes it.
    const char* text = loader->GetFileInBuffer();
    while (text && *text)
    {
        const char* end = std::strchr(text, '\n');
        const std::string line = end ? std::string(text, end) : std::string(text);
        text = end ? end + 1 : nullptr;

        const char* at = line.c_str();
        while (IsBlank(*at))
            ++at;
        // '#' and ';' start a comment only as the first character after the blanks; further on
        // they belong to the key or value.
        if (EndsLine(*at) || *at == '#' || *at == ';')
            continue;
        const char* keyEnd = at;
        while (!EndsLine(*keyEnd) && !IsBlank(*keyEnd) && *keyEnd != '=')
            ++keyEnd;
        const char* cursor = keyEnd;
        while (IsBlank(*cursor))
            ++cursor;
        // A key ends at its first blank, so "mesh scale = 1" stops here at the 's' and the whole
        // file is refused.
        if (*cursor != '=')
        {
            LOG::e("ANIMATEDMODELMASTER::_ProcessConfigFile - Invalid syntax in %s", file.c_str());
            delete loader;
            return false;
        }
        ++cursor;
        while (IsBlank(*cursor))
            ++cursor;
        const char* valueEnd = cursor;
        // The value runs to the end of the line, with inner and trailing blanks kept.
        while (!EndsLine(*valueEnd))
            ++valueEnd;
        // Key and value are each cut to PATH_LENGTH - 1 characters without a message.
        const std::string key(at, keyEnd - at > PATH_LENGTH - 1 ? at + PATH_LENGTH - 1 : keyEnd);
        const std::string value(cursor, valueEnd - cursor > PATH_LENGTH - 1 ? cursor + PATH_LENGTH - 1 : valueEnd);

        if (!ReadLineInfo(key.c_str(), value.c_str(), directory.c_str(), file.c_str()))
        {
            delete loader;
            return false;
        }
        // ReadLineInfo has already seen the include line and could refuse it. The key is matched
        // with its case.
        if (key == "include")
        {
            std::string includePath = directory;
            // Includes are relative to the folder of the file that names them. When both parts
            // together are too long, the value is left out and the path stays the folder alone.
            if (directory.size() + value.size() <= static_cast<size_t>(PATH_LENGTH - 1))
                includePath += value;
            // The included file is read completely before the next line of this one, so its pairs
            // arrive in the place of the include line.
            if (!_ProcessConfigFile(includePath.c_str(), included))
            {
                LOG::e("Could not load include:%s", includePath.c_str());
                delete loader;
                return false;
            }
        }
    }
    // Runs once per file read to its end, included files first: if a.cfg includes b.cfg, the call
    // for b comes before the one for a.
    ProcessConfigFileEnd();
    delete loader;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Copy: commands

SRESULT ANIMATEDMODELRESOURCE::PlayAnimation(const CALLBACKARGUMENT& arguments)
{
    PlayAnimation(TextArgument(arguments, 1), ArgumentOr(arguments, 2, false), ArgumentOr(arguments, 3, 1.0f),
                  ArgumentOr(arguments, 4, 0.0f), ArgumentOr(arguments, 5, 0));
    // The script gets true whatever came of the animation call.
    return BoolResult(true);
}

SRESULT ANIMATEDMODELRESOURCE::BlendAnimation(const CALLBACKARGUMENT& arguments)
{
    BlendAnimation(TextArgument(arguments, 1), ArgumentOr(arguments, 2, 0.0f), ArgumentOr(arguments, 3, false),
                   ArgumentOr(arguments, 4, 1.0f), ArgumentOr(arguments, 5, 0.0f), ArgumentOr(arguments, 6, 0));
    return BoolResult(true);
}

SRESULT ANIMATEDMODELRESOURCE::EmmitParticles(const CALLBACKARGUMENT& arguments)
{
    const int slot = ArgumentOr(arguments, 1, 0);
    ACTOR* actor = GetActor();
    if (!actor)
    {
        LOG::e("ANIMATEDMODELRESOURCE::EmmitParticles - Animatedmodel must be attached to an actor");
        return BoolResult(false);
    }
    RESOURCE* resource = slot >= 0 && slot < static_cast<int>(ACTOR_RESOURCE_SLOTS) ? actor->GetSlotCopy(slot)
                                                                                    : nullptr;
    if (!resource)
    {
        LOG::e("ANIMATEDMODELRESOURCE::EmmitParticles - No resources for that index");
        return BoolResult(false);
    }
    auto* emitter = dynamic_cast<PARTICLEEMITTERRESOURCE*>(resource);
    // The cast alone would also accept a subclass registered under another type, so the type index
    // has to match the emitter manager's as well.
    if (!emitter || !g_PARTICLEEMITTERManager ||
        resource->GetResourceType() != g_PARTICLEEMITTERManager->GetTypeIndex())
    {
        LOG::e("ANIMATEDMODELRESOURCE::EmmitParticles - Resource must be a particle emitter");
        return BoolResult(false);
    }
    return BoolResult(emitter->EmitFrom(this));
}

// ---------------------------------------------------------------------------------------------------------------
// Copy: defaults and life

int ANIMATEDMODELRESOURCE::AddAnimation(int, float, bool, float, float, int)
{
    return -1;
}

int ANIMATEDMODELRESOURCE::AddAnimation(const char*, float, bool, float, float, int)
{
    return -1;
}

void ANIMATEDMODELRESOURCE::PlayFirstAnimation()
{
    PlayAnimation(0, true, 1.0f, 0.0f, 0);
}

int ANIMATEDMODELRESOURCE::PlayMaskedAnimation(int, const char*, bool, float, float, int)
{
    return -1;
}

int ANIMATEDMODELRESOURCE::PlayMaskedAnimation(const char*, const char*, bool, float, float, int)
{
    return -1;
}

int ANIMATEDMODELRESOURCE::BlendMaskedAnimation(int, const char*, float, bool, float, float, int)
{
    return -1;
}

int ANIMATEDMODELRESOURCE::BlendMaskedAnimation(const char*, const char*, float, bool, float, float, int)
{
    return -1;
}

int ANIMATEDMODELRESOURCE::AddMaskedAnimation(int, const char*, float, bool, float, float, int)
{
    return -1;
}

int ANIMATEDMODELRESOURCE::AddMaskedAnimation(const char*, const char*, float, bool, float, float, int)
{
    return -1;
}

void ANIMATEDMODELRESOURCE::OnActivate()
{
    ATTACHABLERESOURCE::OnActivate();
    ACTOR* actor = GetActor();
    // Done before an animation starts, so that it begins with the actor's animation speed.
    if (actor)
        OnUpdateFromActor(actor);
    // The sign carries the second argument of PlayAnimation and the size is the id plus one, which
    // leaves 0 for "nothing pending": 3 plays id 2 with true, -3 plays id 2 with false. A pending
    // start goes before the actor's start-first setting.
    if (m_startAnimation > 0)
    {
        const int id = m_startAnimation - 1;
        // Used up by this activation; the next one falls through to the actor's setting unless a
        // new value is stored.
        m_startAnimation = 0;
        PlayAnimation(id, true, 1.0f, 0.0f, 0);
    }
    else if (m_startAnimation < 0)
    {
        const int id = -m_startAnimation - 1;
        m_startAnimation = 0;
        PlayAnimation(id, false, 1.0f, 0.0f, 0);
    }
    else if (actor && actor->GetStartFirstAnim())
        PlayFirstAnimation();
}

void ANIMATEDMODELRESOURCE::OnDeactivate()
{
    StopAnimation();
    ATTACHABLERESOURCE::OnDeactivate();
}

void ANIMATEDMODELRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    // Also clears what the base Step has just raised, so a subclass that looks at the flags after
    // calling this Step finds none set.
    ClearChangeFlags(ATTACHABLECHANGE_ALL);
}

void ANIMATEDMODELRESOURCE::OnAttach()
{
    ATTACHABLERESOURCE::OnAttach();
    // The actor can be missing even here, as GetActor gives null without a scene; the speed is
    // then left as it was.
    if (ACTOR* actor = GetActor())
        SetAnimSpeed(actor->GetAnimSpeed());
}

void ANIMATEDMODELRESOURCE::OnUpdateFromActor(ACTOR* actor)
{
    ATTACHABLERESOURCE::OnUpdateFromActor(actor);
    if (actor)
        SetAnimSpeed(actor->GetAnimSpeed());
}
