// The entity types of the entity file targets.
#include "FuzzEntities.h"

#include "FuzzSupport.h"
#include "actors/Actor.h"
#include "command/CmdBase.h"
#include "materials/TextureDesc.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"
#include "resources/Resources.h"
#include "scene/Scene.h"
#include "scripting/Scripts.h"

class FUZZMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(FUZZMASTER, RESOURCEMASTER)

public:
    FUZZMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name) {}
    int GetObjectVersion() override { return 1; }

    int GetInt() const { return m_int; }
    void SetInt(int v) { m_int = v; }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool v) { m_flag = v; }
    float GetReal() const { return m_real; }
    void SetReal(float v) { m_real = v; }
    const CONSTANTSTRING<wchar_t>& GetWide() const { return m_wide; }
    void SetWide(const CONSTANTSTRING<wchar_t>& v) { m_wide = v.S(); }
    const wchar_t* GetFixedWide() const { return m_fixedWide.S(); }
    void SetFixedWide(const FIXEDSTRING<512, wchar_t>& v) { m_fixedWide = v.S(); }
    const CONSTANTSTRING<char>& GetText() const { return m_text; }
    void SetText(const CONSTANTSTRING<char>& v) { m_text = v.S(); }
    const char* GetFixedText() const { return m_fixedText.S(); }
    void SetFixedText(const FIXEDSTRING<512, char>& v) { m_fixedText = v.S(); }
    const VECTOR2& GetV2() const { return m_v2; }
    void SetV2(const VECTOR2& v) { m_v2 = v; }
    const VECTOR3& GetV3() const { return m_v3; }
    void SetV3(const VECTOR3& v) { m_v3 = v; }
    const VECTOR4& GetV4() const { return m_v4; }
    void SetV4(const VECTOR4& v) { m_v4 = v; }
    const QUATERNION& GetAng() const { return m_ang; }
    void SetAng(const QUATERNION& v) { m_ang = v; }
    RGBCOLOR GetColour() const { return m_colour; }
    void SetColour(RGBCOLOR v) { m_colour = v; }
    const TEXTUREDESC& GetTexture() const { return m_texture; }
    void SetTexture(const TEXTUREDESC& v) { m_texture = v; }
    const SCRIPTBASE<0>& GetScript() const { return m_script; }
    void SetScript(const SCRIPTBASE<0>& v) { m_script = v; }
    int GetMode() const { return m_mode; }
    void SetMode(int v) { m_mode = v; }
    float GetSlot(unsigned long i) const { return m_slots[i]; }
    void SetSlot(unsigned long i, float v) { m_slots[i] = v; }

    int m_int = 0;
    bool m_flag = false;
    float m_real = 0.0f;
    CONSTANTSTRING<wchar_t> m_wide;
    FIXEDSTRING<512, wchar_t> m_fixedWide;
    CONSTANTSTRING<char> m_text;
    FIXEDSTRING<512, char> m_fixedText;
    VECTOR2 m_v2{0, 0};
    VECTOR3 m_v3{0, 0, 0};
    VECTOR4 m_v4{0, 0, 0, 0};
    QUATERNION m_ang;
    RGBCOLOR m_colour{0, 0, 0};
    TEXTUREDESC m_texture;
    SCRIPTBASE<0> m_script;
    int m_mode = 0;
    float m_slots[3] = {0, 0, 0};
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

void RegisterEntityTypes()
{
    static bool s_registered = false;
    if (s_registered)
        return;
    s_registered = true;
    FuzzStartCommands();
    static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(FUZZMASTER, RESOURCEMASTER),
                                      KORVAN_CMD_ROW(FUZZACTOR, ACTOR)};
    RegisterCmdTypes(rows, 2, "FuzzEntities");
    SCENE::RegisterActorType("FUZZACTOR", CMDTYPE_FUZZACTORId, MakeFuzzActor);
}
} // namespace

void FuzzLoadEntities(const uint8_t* data, size_t size, bool binary)
{
    RegisterEntityTypes();
    g_resources = new RESOURCES;
    RESOURCES::AddManager(new FUZZMANAGER, nullptr, "FUZZ", 0);
    CreateResourceManager(SCRIPTSMANAGERCreator, g_SCRIPTSManager, "SCRIPTS", RESOURCEFLAG_NOPOOL);
    g_scene = new SCENE;

    const char* path =
        FuzzWriteDiscFile(binary ? "data/templates/fuzz.kbr" : "data/templates/fuzz.kxr", data, size);
    if (binary)
        CMDBASE::LoadEntitiesFromBinaryFile(path);
    else
        CMDBASE::LoadEntitiesFromXMLFile(path);

    delete g_scene;
    g_scene = nullptr;
    delete g_resources;
    g_resources = nullptr;
    FuzzResetCommands();
}
