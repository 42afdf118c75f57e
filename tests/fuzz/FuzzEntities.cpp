// The entity types of the entity file targets.
#include "FuzzEntities.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "actors/Actor.h"
#include "command/CmdBase.h"
#include "command/CmdMgr.h"
#include "command/EveryValue.h"
#include "materials/TextureDesc.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"
#include "resources/Resources.h"
#include "scene/Scene.h"
#include "scripting/Scripts.h"

class FUZZMASTER : public EVERYVALUE<RESOURCEMASTER, float, 3>
{
    KORVAN_CMD_DECLARE(FUZZMASTER, RESOURCEMASTER)

public:
    FUZZMASTER(RESOURCEMANAGER* manager, const char* name) : EVERYVALUE(manager, name) {}
    int GetObjectVersion() override { return 1; }

    int GetMode() const { return m_mode; }
    void SetMode(int v) { m_mode = v; }

    int m_mode = 0;
};
int CMDTYPE_FUZZMASTERId = -1;
KORVAN_CMD_DEFINE_ABSTRACT(FUZZMASTER, RESOURCEMASTER)

namespace
{
const CMDENUMWORD MODE_WORDS[] = {"Off", "On", ""};
}

CMDINFO FUZZMASTER::_CMD_FUZZMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO FUZZMASTER::_ATT_FUZZMASTER[] = {
    AttRow<ATTTYPE_INT>("Int", &FUZZMASTER::GetInt, &FUZZMASTER::SetInt),
    AttRow<ATTTYPE_BOOL>("Flag", &FUZZMASTER::GetFlag, &FUZZMASTER::SetFlag),
    AttRow<ATTTYPE_FLOAT>("Real", &FUZZMASTER::GetReal, &FUZZMASTER::SetReal),
    AttRow<ATTTYPE_UNICODESTRING>("Wide", &FUZZMASTER::GetWide, &FUZZMASTER::SetWide),
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("FixedWide", &FUZZMASTER::GetFixedWide, &FUZZMASTER::SetFixedWide),
    AttRow<ATTTYPE_STRING>("Text", &FUZZMASTER::GetText, &FUZZMASTER::SetText),
    AttRow<ATTTYPE_FIXEDSTRING>("FixedText", &FUZZMASTER::GetFixedText, &FUZZMASTER::SetFixedText),
    AttRow<ATTTYPE_V2>("V2", &FUZZMASTER::GetV2, &FUZZMASTER::SetV2),
    AttRow<ATTTYPE_V3>("V3", &FUZZMASTER::GetV3, &FUZZMASTER::SetV3),
    AttRow<ATTTYPE_V4>("V4", &FUZZMASTER::GetV4, &FUZZMASTER::SetV4),
    AttRow<ATTTYPE_ANG>("Ang", &FUZZMASTER::GetAng, &FUZZMASTER::SetAng),
    AttRow<ATTTYPE_RGB>("Colour", &FUZZMASTER::GetColour, &FUZZMASTER::SetColour),
    AttRow<ATTTYPE_TEXTURE>("Texture", &FUZZMASTER::GetTexture, &FUZZMASTER::SetTexture),
    AttRow<ATTTYPE_SCRIPT>("Script", &FUZZMASTER::GetScript, &FUZZMASTER::SetScript),
    AttEnumRow("Mode", MODE_WORDS, &FUZZMASTER::GetMode, &FUZZMASTER::SetMode),
    AttArrayRow<ATTTYPE_FLOAT>("Slots", 3, &FUZZMASTER::GetSlot, &FUZZMASTER::SetSlot),
    KORVAN_ATT_END_ROW,
};

class FUZZACTOR : public ACTOR
{
    KORVAN_CMD_DECLARE(FUZZACTOR, ACTOR)

public:
    int GetInt() const { return m_int; }
    void SetInt(int v) { m_int = v; }

    int m_int = 0;
};
KORVAN_CMD_EXTERN(FUZZACTOR)
KORVAN_CMD_DEFINE_TYPE_ID(FUZZACTOR)
KORVAN_CMD_DEFINE(FUZZACTOR, ACTOR)

CMDINFO FUZZACTOR::_CMD_FUZZACTOR[] = {KORVAN_CMD_END_ROW};
ATTINFO FUZZACTOR::_ATT_FUZZACTOR[] = {
    AttRow<ATTTYPE_INT>("Int", &FUZZACTOR::GetInt, &FUZZACTOR::SetInt),
    KORVAN_ATT_END_ROW,
};

namespace
{
class FUZZMANAGER : public RESOURCEMANAGER
{
public:
    FUZZMANAGER() { SetTemplateName("FUZZ"); }
    RESOURCEMASTER* NewMaster(const char* name) override { return new FUZZMASTER(this, name); }
    const char* GetResourceTypeCode() override { return "FUZZ"; }
    int GetMastersCmdTypeToSave() override { return CMDTYPE_FUZZMASTERId; }
};

ACTOR* MakeFuzzActor()
{
    return new FUZZACTOR;
}

FUZZMANAGER* s_fuzzManager = nullptr;

// The input as the entity readers' file, read from memory: a read from the disc waits for the drive in
// steps of a millisecond, longer than the reading of most inputs. Two zero bytes follow the bytes, as they
// follow a file the loader reads whole.
struct INPUTFILE : public CMDFILE
{
    char* GetFileInBuffer() override { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    uint32_t GetFileSize() override { return uint32_t(m_size); }

    std::vector<char> m_bytes;
    size_t m_size = 0;
};

const char* s_inputPath = nullptr;
std::vector<char> s_input;
size_t s_inputSize = 0;

bool InputExists(const char* path)
{
    return s_inputPath && path && strcmp(path, s_inputPath) == 0;
}

CMDFILE* OpenInput(const char* path)
{
    if (!InputExists(path) || s_inputSize == 0)
        return nullptr;
    auto* file = new INPUTFILE;
    file->m_bytes = s_input;
    file->m_size = s_inputSize;
    return file;
}

void StopWorld()
{
    delete g_scene;
    g_scene = nullptr;
    delete g_resources;
    g_resources = nullptr;
    s_fuzzManager = nullptr;
}

// The resource root with its two managers, the scene and the entity types, made once: the root's loader
// threads alone take longer to start and stop than an input takes to read.
void StartWorld()
{
    if (g_resources)
        return;
    FuzzStartCommands();
    static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(FUZZMASTER, RESOURCEMASTER),
                                      KORVAN_CMD_ROW(FUZZACTOR, ACTOR)};
    RegisterCmdTypes(rows, 2, "FuzzEntities");
    SCENE::RegisterActorType("FUZZACTOR", CMDTYPE_FUZZACTORId, MakeFuzzActor);
    g_resources = new RESOURCES;
    s_fuzzManager = new FUZZMANAGER;
    RESOURCES::AddManager(s_fuzzManager, nullptr, "FUZZ", 0);
    CreateResourceManager(SCRIPTSMANAGERCreator, g_SCRIPTSManager, "SCRIPTS", RESOURCEFLAG_NOPOOL);
    g_scene = new SCENE;
    std::atexit(StopWorld);
    // The disc serves every other file an input names.
    FuzzWriteDiscFile("data/templates/.keep", nullptr, 0);
    CMDMGR::SetFileAccess(InputExists, OpenInput);
}

// Takes away what an input made: its actors, the masters of both managers with their copies, and what it
// left queued in the command manager.
void ResetWorld()
{
    g_scene->DeleteAllActors();
    RESOURCEMANAGER* const managers[] = {s_fuzzManager, g_SCRIPTSManager};
    for (RESOURCEMANAGER* manager : managers)
    {
        manager->UnloadResources(true);
        while (RESOURCEMASTER* master = manager->GetFirstMaster())
            manager->RemoveMaster(master->GetSafeId());
    }
    FuzzResetCommands();
}
} // namespace

void FuzzLoadEntities(const uint8_t* data, size_t size, bool binary)
{
    StartWorld();
    const char* path = binary ? "data/templates/fuzz.kbr" : "data/templates/fuzz.kxr";
    s_inputPath = path;
    s_input.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    s_input.resize(size + 2, 0);
    s_inputSize = size;
    if (binary)
        CMDBASE::LoadEntitiesFromBinaryFile(path);
    else
        CMDBASE::LoadEntitiesFromXMLFile(path);
    ResetWorld();
}
