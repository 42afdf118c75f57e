// Script resources: the manager's scan of "data/scripts/", the masters' reading of their files, cloning.
#include "scripting/Scripts.h"

#include <cstring>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"

// Makes a script master for each accepted file below the scripts folder and fills it with the
// file's text or compiled bytes. OnLoad starts the scan, which hands each found path to
// ScriptFoundCallback; that derives the master's name and interpreter from the path and calls
// SetFromFile, which builds the path again from those two and reads the file. Name and interpreter
// type must therefore be set before SetFromFile runs. While the manager exists, the command
// manager finds scripts by name or handle through the lookups its constructor installs.
KORVAN_CMD_DEFINE_ABSTRACT(SCRIPTSMASTER, RESOURCEMASTER)

CMDINFO SCRIPTSMASTER::_CMD_SCRIPTSMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO SCRIPTSMASTER::_ATT_SCRIPTSMASTER[] = {
    AttRow<ATTTYPE_SCRIPT>("Script", &SCRIPTSMASTER::GetScript, &SCRIPTSMASTER::SetScript),
    AttRow<ATTTYPE_BOOL>("FromFile", &SCRIPTSMASTER::GetFromFile, &SCRIPTSMASTER::SetFromFile),
    KORVAN_ATT_END_ROW,
};

namespace
{
const char SCRIPTS_FOLDER[] = "data/scripts/";
constexpr size_t NAME_SIZE = 512;
// A dot and a three-character extension take four characters, so this minimum keeps the dot lookup
// in ScriptFoundCallback inside the name buffer.
constexpr size_t MIN_NAME_LENGTH = 4;
constexpr size_t EXTENSION_LENGTH = 3;

// The length must be that of text, because the tail to compare is found by counting back from it.
bool EndsWithIgnoringCase(const char* text, size_t length, const char* suffix)
{
    size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && stricmp(text + length - suffixLength, suffix) == 0;
}

// Turns one found file into a master named after its path below the scripts folder.
void ScriptFoundCallback(void*, const char* path)
{
    static const size_t s_folderLength = std::strlen(SCRIPTS_FOLDER);
    if (!path || !g_SCRIPTSManager)
        return;
    char name[NAME_SIZE];
    // Only the length of the folder prefix is skipped, its characters are not compared. A path
    // shorter than the prefix becomes an empty name, which the length check below rejects.
    const char* relative = std::strlen(path) >= s_folderLength ? path + s_folderLength : "";
    std::strncpy(name, relative, NAME_SIZE - 1);
    // strncpy writes no terminator when the source fills the buffer, so the last byte is set by
    // hand.
    name[NAME_SIZE - 1] = 0;
    size_t length = std::strlen(name);

    if (length < MIN_NAME_LENGTH)
    {
        LOG::e("not valid script name! %s", path);
        return;
    }
    if (std::strstr(name, "cvs/") || std::strstr(name, ".cvsignore") ||
        EndsWithIgnoringCase(name, length, ".bak"))
    {
        LOG::w("skipping file %s, remember to remove it from pak!", path);
        return;
    }
    // Compiled files carry a second extension: "ai/door.lua.bin" has 15 characters and is cut to
    // the 11 of "ai/door.lua", so both forms go through the same steps below.
    if (EndsWithIgnoringCase(name, length, ".bin"))
    {
        length -= 4;
        name[length] = 0;
        // Checked again because the cut may leave too little: "a.bin" shrinks to one character,
        // and the dot pointer would then lie before the buffer.
        if (length < MIN_NAME_LENGTH)
        {
            LOG::e("not valid script name removing .bin! %s", path);
            return;
        }
    }
    // For "ai/door.lua" this is name + 7; the text after the dot selects the interpreter, and
    // cutting at the dot leaves the master's name "ai/door".
    char* dot = name + length - (EXTENSION_LENGTH + 1);
    if (*dot != '.')
    {
        LOG::e("not valid three chars extension! %s", path);
        return;
    }
    SCRIPTINTERPRETER* interpreter = g_cmdMgr ? g_cmdMgr->GetScriptInterpreter(dot + 1) : nullptr;
    if (!interpreter)
    {
        LOG::e("interpreter not found for extension! %s", path);
        return;
    }
    *dot = 0;
    // A text file and its ".bin" form reduce to the same name, so the one found second stops here.
    // Which comes first does not matter, since SetFromFile prefers the text file either way.
    if (g_SCRIPTSManager->FindMaster(name))
    {
        LOG::i("script %s already exist as a template, skipping %s file!", name, path);
        return;
    }
    SCRIPTSMASTER* master = static_cast<SCRIPTSMASTER*>(g_SCRIPTSManager->AddMaster(name));
    if (!master)
    {
        LOG::e("could not create script master %s", name);
        return;
    }
    master->m_script.m_text.Clear();
    master->m_script.SetBinary(nullptr, 0);
    // Must precede SetFromFile, which turns this type back into the file extension.
    master->m_script.m_interpreterType = interpreter->GetType();
    master->SetName(CONSTANTSTRING<char>(name));
    LOG::l("will load script %s", name);
    master->SetFromFile(true);
}
} // namespace

KORVAN_RESOURCEMANAGER_DEFINE(SCRIPTS)

namespace
{
// The cast gives null both for a null master and for one of another class, so callers have a
// single failure value to test.
SCRIPTBASE<>* ScriptOf(RESOURCEMASTER* found)
{
    SCRIPTSMASTER* master = dynamic_cast<SCRIPTSMASTER*>(found);
    return master ? &master->m_script : nullptr;
}

SCRIPTBASE<>* ScriptMasterByName(const char* name)
{
    return g_SCRIPTSManager ? ScriptOf(g_SCRIPTSManager->FindMaster(name)) : nullptr;
}

// A handle of another kind of master is refused like a missing one.
SCRIPTBASE<>* ScriptMasterById(const SAFEID& id)
{
    return g_resources ? ScriptOf(g_resources->GetMaster(id)) : nullptr;
}
} // namespace

// Reads the template file "scripts"; provides the command manager's lookup of script masters while it exists.
SCRIPTSMANAGER::SCRIPTSMANAGER()
{
    SetTemplateName("SCRIPTS");
    CMDMGR::SetScriptMasterLookup(ScriptMasterByName, ScriptMasterById);
}

// Removes both lookups, so the command manager cannot call them for a manager that is gone.
SCRIPTSMANAGER::~SCRIPTSMANAGER()
{
    CMDMGR::SetScriptMasterLookup(nullptr, nullptr);
}

void SCRIPTSMANAGER::OnLoad()
{
    ScanScriptFiles();
}

RESOURCEMASTER* SCRIPTSMANAGER::NewMaster(const char* name)
{
    SCRIPTSMASTER* master = new SCRIPTSMASTER(this, name);
    if (!master)
        return nullptr;
    master->m_script = SCRIPTBASE<>::EMPTY;
    master->m_flags = 0;
    return master;
}

const char* SCRIPTSMANAGER::GetResourceTypeCode()
{
    return "SCRI";
}

void SCRIPTSMANAGER::Step() {}

int SCRIPTSMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_SCRIPTSMASTERId;
}

void SCRIPTSMANAGER::ScanScriptFiles()
{
    int found = g_fileSystem
                    ? g_fileSystem->FindDataFiles(SCRIPTS_FOLDER, nullptr, ScriptFoundCallback, nullptr, true)
                    : 0;
    LOG::l("loaded %d scripts from files", found);
}

int SCRIPTSMASTER::GetObjectVersion()
{
    return 1;
}

void SCRIPTSMASTER::SetScript(const SCRIPTBASE<>& script)
{
    m_script = script;
}

// Setting the flag reads the file at once, on each call, and replaces the script; clearing it
// leaves the loaded script as it is. A successful read leaves either text or bytes, never both,
// and a file that cannot be opened leaves the previous script in place.
void SCRIPTSMASTER::SetFromFile(bool fromFile)
{
    if (fromFile)
        m_flags |= FLAG_FROMFILE;
    else
        m_flags &= ~FLAG_FROMFILE;
    if (!fromFile)
        return;

    const char* interpreter = InterpreterName(m_script.m_interpreterType);
    FIXEDSTRING<512, char> path;
    // The interpreter's name serves as the extension: a master "ai/door" whose interpreter is
    // named "lua" reads "data/scripts/ai/door.lua".
    path.Print("%s%s.%s", SCRIPTS_FOLDER, GetName().S(), interpreter);
    FILELOADER* loader = nullptr;
    if (g_fileSystem && g_fileSystem->Exists(path.S()))
    {
        loader = FILELOADERCreator();
        if (!loader || !loader->Open(path.S(), false))
        {
            LOG::e("Could not open script txt file %s!", path.S());
        }
        else
        {
            const char* text = loader->GetFileInBuffer();
            m_script.m_text = text ? text : "";
            m_script.SetBinary(nullptr, 0);
            // An empty file leaves an empty script, which is then given the default interpreter.
            if (!text || !text[0])
                m_script.m_interpreterType = g_scriptInterpreterDefault;
            loader->Close();
        }
    }
    else
    {
        path.Print("%s%s.%s.bin", SCRIPTS_FOLDER, GetName().S(), interpreter);
        // A missing file would take the loader's fatal path: it is reported like one that does not open.
        if (g_fileSystem && g_fileSystem->Exists(path.S()))
            loader = FILELOADERCreator();
        // The loader is still null here when neither form of the file exists, so a missing file
        // and one that fails to open share this report.
        if (!loader || !loader->Open(path.S(), false))
        {
            LOG::e("Could not load script binary from file %s!", path.S());
        }
        else
        {
            m_script.m_text.Clear();
            uint32_t size = loader->GetFileSize();
            const char* bytes = loader->GetFileInBuffer();
            if (size && bytes)
            {
                m_script.SetBinary(reinterpret_cast<const unsigned char*>(bytes), size);
            }
            else
            {
                m_script.SetBinary(nullptr, 0);
                m_script.m_interpreterType = g_scriptInterpreterDefault;
            }
            loader->Close();
        }
    }
    delete loader;
}

// A source of another class makes this fail after the base attributes have already been copied.
bool SCRIPTSMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    SCRIPTSMASTER* master = dynamic_cast<SCRIPTSMASTER*>(source);
    if (!master)
        return false;
    SetScript(master->GetScript());
    // Comes after the script copy because it needs the copied interpreter type. With the flag set,
    // the file named after this master replaces the copied script; if there is no such file, the
    // error is logged and the copy stays.
    SetFromFile(master->GetFromFile());
    return true;
}
