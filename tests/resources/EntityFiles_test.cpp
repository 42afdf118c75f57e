// Entity files read from the disc into the scene and the resource managers: the choice of form, the XML and
// binary readers, object creation, damaged binary files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "command/CmdBase.h"
#include "resources/DiscFixture.h"
#include "resources/FileSystem.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

// Loads entity files written to a temporary disc and compares the objects they make with the
// values in the files. A master type and an actor type publish their attributes through tables;
// the XML and binary readers find attributes there by name and call the setters. Masters are made
// by the test's manager and actors by the scene, so the fixture registers the types and sets up
// the global file system and resources before a load. Small builders produce the file bytes,
// including damaged ones, and the log tells why something was skipped or refused.
class ENTITYMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(ENTITYMASTER, RESOURCEMASTER)

public:
    ENTITYMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name) {}

    void OnCreate() override { ++m_created; }
    // Objects saved as version 1 load; a file that says 2 counts as newer, and both readers then
    // refuse to fill the object.
    int GetObjectVersion() override { return 1; }

    int GetInt() const { return m_int; }
    void SetInt(int v) { m_int = v; }
    float GetReal() const { return m_real; }
    void SetReal(float v) { m_real = v; }
    const CONSTANTSTRING<char>& GetText() const { return m_text; }
    void SetText(const CONSTANTSTRING<char>& v) { m_text = v.S(); }
    const wchar_t* GetFixedWide() const { return m_fixedWide.S(); }
    void SetFixedWide(const FIXEDSTRING<512, wchar_t>& v) { m_fixedWide = v.S(); }
    const VECTOR3& GetV3() const { return m_v3; }
    void SetV3(const VECTOR3& v) { m_v3 = v; }
    RGBCOLOR GetColour() const { return m_colour; }
    void SetColour(RGBCOLOR v) { m_colour = v; }
    const TEXTUREDESC& GetTexture() const { return m_texture; }
    void SetTexture(const TEXTUREDESC& v) { m_texture = v; }
    const SCRIPTBASE<0>& GetScript() const { return m_script; }
    void SetScript(const SCRIPTBASE<0>& v) { m_script = v; }
    int GetSlot(unsigned long i) const { return m_slots[i]; }
    // There is no range check here: the index must be below 4, and the readers have to reject
    // others using the size in the attribute row.
    void SetSlot(unsigned long i, int v) { m_slots[i] = v; }

    // Counts OnCreate calls: 1 after a complete load, 0 when the reader gave up on the object
    // before finishing it.
    int m_created = 0;
    // The starting values differ from what the files carry, so a test can tell an attribute that
    // was skipped from one that was set.
    int m_int = -1;
    float m_real = -1.0f;
    CONSTANTSTRING<char> m_text;
    FIXEDSTRING<512, wchar_t> m_fixedWide;
    VECTOR3 m_v3{9, 9, 9};
    RGBCOLOR m_colour{1, 2, 3};
    TEXTUREDESC m_texture;
    SCRIPTBASE<0> m_script;
    int m_slots[4] = {-1, -1, -1, -1};
};
int CMDTYPE_ENTITYMASTERId = -1;
KORVAN_CMD_DEFINE_ABSTRACT(ENTITYMASTER, RESOURCEMASTER)

CMDINFO ENTITYMASTER::_CMD_ENTITYMASTER[] = {KORVAN_CMD_END_ROW};
// A row joins a name and a type code to a getter and setter. The binary reader compares the code a
// file declares with the one here and ignores the attribute if they differ. The 4 in the Slots row
// must equal the size of m_slots, since it is the bound for the index, and the end row must stay
// last.
ATTINFO ENTITYMASTER::_ATT_ENTITYMASTER[] = {
    AttRow<ATTTYPE_INT>("Int", &ENTITYMASTER::GetInt, &ENTITYMASTER::SetInt),
    AttRow<ATTTYPE_FLOAT>("Real", &ENTITYMASTER::GetReal, &ENTITYMASTER::SetReal),
    AttRow<ATTTYPE_STRING>("Text", &ENTITYMASTER::GetText, &ENTITYMASTER::SetText),
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("FixedWide", &ENTITYMASTER::GetFixedWide, &ENTITYMASTER::SetFixedWide),
    AttRow<ATTTYPE_V3>("V3", &ENTITYMASTER::GetV3, &ENTITYMASTER::SetV3),
    AttRow<ATTTYPE_RGB>("Colour", &ENTITYMASTER::GetColour, &ENTITYMASTER::SetColour),
    AttRow<ATTTYPE_TEXTURE>("Texture", &ENTITYMASTER::GetTexture, &ENTITYMASTER::SetTexture),
    AttRow<ATTTYPE_SCRIPT>("Script", &ENTITYMASTER::GetScript, &ENTITYMASTER::SetScript),
    AttArrayRow<ATTTYPE_INT>("Slots", 4, &ENTITYMASTER::GetSlot, &ENTITYMASTER::SetSlot),
    KORVAN_ATT_END_ROW,
};

class ENTITYMANAGER : public RESOURCEMANAGER
{
public:
    // The fixture passes the same name to AddManager, and the log line about a redundant copy
    // quotes it.
    ENTITYMANAGER() { SetTemplateName("ENTITY"); }
    // The name comes from the file's object entry. Every master made here is an ENTITYMASTER,
    // which the cast in the fixture's Master relies on.
    RESOURCEMASTER* NewMaster(const char* name) override { return new ENTITYMASTER(this, name); }
    const char* GetResourceTypeCode() override { return "ENTI"; }
    int GetMastersCmdTypeToSave() override { return CMDTYPE_ENTITYMASTERId; }
};

// An actor type with one attribute, for the path where objects are made in the scene rather than
// by a resource manager. Without a scene the loader makes none.
class ENTITYACTOR : public ACTOR
{
    KORVAN_CMD_DECLARE(ENTITYACTOR, ACTOR)

public:
    void OnCreate() override { ++m_created; }
    int GetInt() const { return m_int; }
    void SetInt(int v) { m_int = v; }

    int m_created = 0;
    int m_int = 0;
};
KORVAN_CMD_EXTERN(ENTITYACTOR)
KORVAN_CMD_DEFINE_TYPE_ID(ENTITYACTOR)
KORVAN_CMD_DEFINE(ENTITYACTOR, ACTOR)

CMDINFO ENTITYACTOR::_CMD_ENTITYACTOR[] = {KORVAN_CMD_END_ROW};
ATTINFO ENTITYACTOR::_ATT_ENTITYACTOR[] = {
    AttRow<ATTTYPE_INT>("Int", &ENTITYACTOR::GetInt, &ENTITYACTOR::SetInt),
    KORVAN_ATT_END_ROW,
};

namespace
{
// Registered with the scene as the maker for ENTITYACTOR. The tests never delete the result
// themselves; they delete the scene.
ACTOR* MakeEntityActor()
{
    return new ENTITYACTOR;
}

// Little-endian writer of binary entity files.
class BINARYFILE
{
public:
    // Returning the writer lets calls be chained, so a chain reads in the same order as the bytes
    // in the file.
    BINARYFILE& U8(uint8_t v)
    {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    // The low byte goes first: 0x263A is written as 3A 26. U32 builds on this with its low half
    // first, so the result doesn't depend on the byte order of the host.
    BINARYFILE& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    BINARYFILE& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    BINARYFILE& F32(float v)
    {
        // The bits are copied, not converted: 2.5 is 0x40200000 and is written as 00 00 20 40.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    BINARYFILE& Str(const std::string& s)
    {
        // The length is four bytes and no terminator follows the text, so "first" takes 9 bytes.
        U32(static_cast<uint32_t>(s.size()));
        m_bytes += s;
        return *this;
    }
    BINARYFILE& Trailer()
    {
        // The explicit length leaves out the literal's own terminator; the zero byte is then
        // written on its own, which makes the trailer five bytes.
        m_bytes.append("_bin", 4);
        return U8(0);
    }
    std::string m_bytes;
};

std::string Xml(const std::string& objects)
{
    return "<?xml version=\"1.0\"?>\n<Korvan>\n" + objects + "</Korvan>\n";
}
} // namespace

class EntityFilesTest : public DiscFixture
{
protected:
    void SetUp() override
    {
        DiscFixture::SetUp();
        LoadRunnersInformation();
        static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(ENTITYMASTER, RESOURCEMASTER),
                                          KORVAN_CMD_ROW(ENTITYACTOR, ACTOR)};
        // The types are registered before the next call, which passes the actor's type id on to
        // the scene.
        RegisterCmdTypes(rows, 2, "EntityFilesTest");
        SCENE::RegisterActorType("ENTITYACTOR", CMDTYPE_ENTITYACTORId, MakeEntityActor);
        g_fileSystem = FILESYSTEMCreator();
        g_resources = new RESOURCES;
        m_manager = new ENTITYMANAGER;
        RESOURCES::AddManager(m_manager, nullptr, "ENTITY", 0);
    }

    void TearDown() override
    {
        // The scene and the resources go before the file system, and the base class removes the
        // disc handler last. Most tests make no scene, and deleting a null pointer does nothing.
        delete g_scene;
        g_scene = nullptr;
        delete g_resources;
        g_resources = nullptr;
        delete g_fileSystem;
        g_fileSystem = nullptr;
        DiscFixture::TearDown();
    }

    // Gives null for a name that was not loaded; tests use that to show that an object was not
    // made.
    ENTITYMASTER* Master(const char* name) { return static_cast<ENTITYMASTER*>(m_manager->FindMaster(name)); }

    // Declares the type ENTITYMASTER (file id 7) with the given attribute declarations.
    static void Header(BINARYFILE& file, const std::vector<std::pair<std::string, int>>& declarations,
                       uint16_t version = 2)
    {
        // The order is file version, number of types, then for the type its file id, name, object
        // version and number of attributes. Object version 1 matches GetObjectVersion. The caller
        // must write the object count next.
        file.U16(version)
            .U16(1)
            .U16(7)
            .Str("ENTITYMASTER")
            .U16(1)
            .U16(static_cast<uint16_t>(declarations.size()));
        // The declaration order matters: objects carry no attribute names, so their values must
        // follow in this same order.
        for (const auto& declaration : declarations)
            file.Str(declaration.first).U8(static_cast<uint8_t>(declaration.second));
    }

    // Two masters "first" (Int 5, Slots 3 values) and "second" (Int 6, Real absent).
    static std::string GoodBinary()
    {
        BINARYFILE file;
        Header(file, {{"Int", ATTTYPE_INT}, {"Real", ATTTYPE_FLOAT}, {"Slots", ATTTYPE_INT}});
        file.U16(2);
        // An object is its type's file id and name, then one entry per declared attribute. A
        // present attribute is the character '1', a 16-bit value count and the values; an absent
        // one is the character '0' alone. These are characters, not the numbers 1 and 0.
        file.U16(7)
            .Str("first")
            .U8('1')
            .U16(1)
            .U32(5)
            .U8('1')
            .U16(1)
            .F32(2.5f)
            .U8('1')
            .U16(3)
            .U32(10)
            .U32(20)
            .U32(30);
        file.U16(7).Str("second").U8('1').U16(1).U32(6).U8('0').U8('0');
        file.Trailer();
        return file.m_bytes;
    }

    ENTITYMANAGER* m_manager = nullptr;
};

TEST_F(EntityFilesTest, XmlFormIsReadBeforeTheBinaryForm)
{
    // Both forms exist with different object names, so the name found afterwards shows which file
    // was read. The binary form is not loaded in addition to the XML form.
    Write("data/templates/entity.kxr", Xml("<object type=\"ENTITYMASTER\" name=\"fromXml\"/>"));
    Write("data/templates/entity.kbr", GoodBinary());
    EXPECT_TRUE(CMDBASE::LoadEntitiesFromFile("data/templates/entity", ".kxr", ".kbr"));
    EXPECT_NE(Master("fromXml"), nullptr);
    EXPECT_EQ(Master("first"), nullptr);

    // With the XML file gone, the same call has to fall back to the binary file.
    std::filesystem::remove(m_root / "data/templates/entity.kxr");
    EXPECT_TRUE(CMDBASE::LoadEntitiesFromFile("data/templates/entity", ".kxr", ".kbr"));
    EXPECT_NE(Master("first"), nullptr);
    EXPECT_FALSE(CMDBASE::LoadEntitiesFromFile("data/templates/none", ".kxr", ".kbr"));
}

TEST_F(EntityFilesTest, XmlSetsPropertiesInAnyElementCaseButMatchesTheTypeExactly)
{
    // Attribute names match in any case too: "text" sets Text. Of the Slots indices, 2 is valid
    // while 4 and -1 lie outside the four slots and must be dropped. The last object repeats the
    // name "a" to show what a duplicate does.
    Write("a.kxr", Xml("<OBJECT type=\"ENTITYMASTER\" name=\"a\" version=\"1\"><Properties>"
                       "<P n=\"Int\" k=\"_x\">12</P>"
                       "<p n=\"text\"><![CDATA[fish &amp; chips]]></p>"
                       "<p n=\"V3\">1 2 3</p>"
                       "<p n=\"Slots\" i=\"2\">7</p>"
                       "<p n=\"Slots\" i=\"4\">8</p>"
                       "<p n=\"Slots\" i=\"-1\">9</p>"
                       "<p n=\"Script\" l=\"nolang\">Quit</p>"
                       "</Properties></OBJECT>"
                       "<object type=\"entitymaster\" name=\"b\"/>"
                       "<object type=\"ENTITYMASTER\" name=\"newer\" version=\"2\"><properties>"
                       "<p n=\"Int\">3</p></properties></object>"
                       "<object type=\"ENTITYMASTER\" name=\"a\"/>"));
    // The load succeeds although several entries are refused: in the XML form a bad object or
    // property is logged and passed over.
    EXPECT_TRUE(CMDBASE::LoadEntitiesFromXMLFile("a.kxr"));

    ENTITYMASTER* a = Master("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_int, 12);
    // The entity is decoded even though it stands inside a CDATA section, which an ordinary XML
    // parser would leave as written.
    EXPECT_STREQ(a->m_text.S(), "fish & chips");
    EXPECT_FLOAT_EQ(a->m_v3.z, 3.0f);
    EXPECT_EQ(a->m_slots[2], 7);
    EXPECT_EQ(a->m_slots[0], -1);
    EXPECT_TRUE(a->m_script.IsEmpty());
    // Still 1: the duplicate at the end of the file neither replaced this master nor ran OnCreate
    // on it again.
    EXPECT_EQ(a->m_created, 1);
    EXPECT_TRUE(
        Logged("LoadEntityFromXMLNode> unknown language nolang for script attribute Script in entity a"));

    EXPECT_EQ(Master("b"), nullptr);
    EXPECT_TRUE(Logged("LoadEntitiesFromXMLFile> CMDBASETYPE for object b not found!"));

    // The master of a too recent object is made and stays in the manager, but its properties are
    // not read and OnCreate is not called. That is why the count below is 2: "a" and "newer".
    ENTITYMASTER* newer = Master("newer");
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer->m_int, -1);
    EXPECT_EQ(newer->m_created, 0);
    EXPECT_TRUE(Logged("LoadEntitiesFromXMLFile> ENTITYMASTER was saved with a more recent editor"));
    EXPECT_TRUE(Logged("Removing redundant copy of ENTITY \"a\""));
    EXPECT_EQ(m_manager->GetMasterCount(), 2);
}

TEST_F(EntityFilesTest, XmlRefusesUtf16AndEmptyFiles)
{
    // A UTF-16 file is read as holding nothing: the load succeeds and makes no object.
    std::string wide("\xFF\xFE", 2);
    // The two bytes above are the little-endian UTF-16 mark; a zero after each character makes the
    // rest valid UTF-16 as well.
    for (char c : Xml("<object type=\"ENTITYMASTER\" name=\"w\"/>"))
        wide += std::string{c, 0};
    Write("wide.kxr", wide);
    EXPECT_TRUE(CMDBASE::LoadEntitiesFromXMLFile("wide.kxr"));
    EXPECT_TRUE(Logged("LoadEntitiesFromXMLFile> unicode XML files are no longer supported!"));
    EXPECT_EQ(m_manager->GetMasterCount(), 0);
    // The current file name must be empty again after a load, whether it succeeded, as here, or
    // failed, as with the empty file below.
    EXPECT_STREQ(CMDBASE::m_mergeKeyCurrentFile, "");
    Write("empty.kxr", "");
    EXPECT_FALSE(CMDBASE::LoadEntitiesFromXMLFile("empty.kxr"));
    EXPECT_STREQ(CMDBASE::m_mergeKeyCurrentFile, "");
}

TEST_F(EntityFilesTest, BinaryFillsIndicesFromTheLastDownAndKeepsAbsentDefaults)
{
    Write("good.kbr", GoodBinary());
    EXPECT_TRUE(CMDBASE::LoadEntitiesFromBinaryFile("good.kbr"));
    ENTITYMASTER* first = Master("first");
    ENTITYMASTER* second = Master("second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_int, 5);
    EXPECT_FLOAT_EQ(first->m_real, 2.5f);
    // The file holds 10, 20, 30. With three values the first goes to index 2 and the last to index
    // 0, so index 3 is not touched and keeps its default.
    EXPECT_EQ(first->m_slots[2], 10);
    EXPECT_EQ(first->m_slots[1], 20);
    EXPECT_EQ(first->m_slots[0], 30);
    EXPECT_EQ(first->m_slots[3], -1);
    EXPECT_EQ(second->m_int, 6);
    EXPECT_FLOAT_EQ(second->m_real, -1.0f);
    EXPECT_EQ(second->m_created, 1);
}

TEST_F(EntityFilesTest, BinaryDecodesEveryValueFormAndSkipsWhatItCannotSet)
{
    BINARYFILE file;
    // ENTITYMASTER has no "Gone", and its Int is not a float. The reader must still step over both
    // values by the size of the declared type, 12 and 4 bytes, or all that follows would be read
    // from the wrong place.
    Header(file, {{"Gone", ATTTYPE_V3},
                  {"Int", ATTTYPE_FLOAT},
                  {"Slots", ATTTYPE_INT},
                  {"Text", ATTTYPE_STRING},
                  {"FixedWide", ATTTYPE_FIXEDUNICODESTRING},
                  {"Colour", ATTTYPE_RGB},
                  {"Texture", ATTTYPE_TEXTURE},
                  {"Script", ATTTYPE_SCRIPT}});
    file.U16(1).U16(7).Str("all");
    file.U8('1').U16(1).F32(1).F32(2).F32(3);
    file.U8('1').U16(1).F32(4.0f);
    // Six values for four slots: the two past the end are read and dropped.
    file.U8('1').U16(6).U32(60).U32(50).U32(40).U32(30).U32(20).U32(10);
    file.U8('1').U16(1).Str("hello");
    // After the value count comes a length in 16-bit units, here 2, then the units. 0x263A doesn't
    // fit in a byte, so it would show if the characters were narrowed.
    file.U8('1').U16(1).U16(2).U16(0x263A).U16('x');
    file.U8('1').U16(1).U8(10).U8(20).U8(30);
    // A texture is its frame number followed by its name.
    file.U8('1').U16(1).U32(3).Str("logo");
    // A script has a leading byte that the test does not check, then the interpreter type 1, the
    // compiled size 3 and that many bytes.
    file.U8('1').U16(1).U8(2).U32(1).U32(3).U8(0xAA).U8(0xBB).U8(0xCC);
    file.Trailer();
    Write("all.kbr", file.m_bytes);

    EXPECT_TRUE(CMDBASE::LoadEntitiesFromBinaryFile("all.kbr"));
    ENTITYMASTER* all = Master("all");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->m_int, -1);
    // Values 60 and 50 belong to indices 5 and 4 and are dropped; 40 is the first to land, at
    // index 3, and 10 ends at index 0.
    EXPECT_EQ(all->m_slots[3], 40);
    EXPECT_EQ(all->m_slots[0], 10);
    EXPECT_STREQ(all->m_text.S(), "hello");
    EXPECT_EQ(all->m_fixedWide.S()[0], static_cast<wchar_t>(0x263A));
    EXPECT_EQ(all->m_fixedWide.S()[1], L'x');
    EXPECT_EQ(all->m_colour.g, 20);
    EXPECT_STREQ(all->m_texture.m_name.S(), "logo");
    EXPECT_EQ(all->m_texture.m_frame, 3);
    ASSERT_EQ(all->m_script.m_compiledSize, 3u);
    EXPECT_EQ(all->m_script.m_pCompiled[2], 0xCC);
    EXPECT_EQ(all->m_script.m_interpreterType, 1u);
    EXPECT_TRUE(
        Logged("LoadEntitiesFromBinaryFile> attribute not found for cmdbasetype ENTITYMASTER attribute Gone, "
               "file all.kbr, ignoring it"));
    EXPECT_TRUE(
        Logged("LoadEntitiesFromBinaryFile> attribute type mismatch for cmdbasetype ENTITYMASTER attribute "
               "Int, file all.kbr, ignoring it"));
    EXPECT_TRUE(Logged("SetBinaryAttribute> index 5 out of range for attribute Slots, value skipped"));
}

TEST_F(EntityFilesTest, SetBinaryAttributeReadsFromTheCursorAlone)
{
    ENTITYMASTER* master = static_cast<ENTITYMASTER*>(m_manager->AddMaster("m"));
    ASSERT_NE(master, nullptr);
    ATTINFO* row = master->LocateAttributePtr("Int", CMDTYPE_NONEId);
    ASSERT_NE(row, nullptr);
    // The first four bytes are 0x105 in little-endian order. The two 0x7F bytes are not part of
    // the value: the returned cursor must stop in front of them.
    char value[6] = {0x05, 0x01, 0x00, 0x00, 0x7F, 0x7F};
    EXPECT_EQ(master->SetBinaryAttribute(row, nullptr, 0, value), value + 4);
    EXPECT_EQ(master->m_int, 0x105);

    // A row without a setter: the value is passed over and reported as such, not as a bad index.
    ATTINFO readOnly = *row;
    // The row is a copy, so the type's own attribute table keeps its setter for the other tests.
    readOnly.m_setter = nullptr;
    // Changes the value to 0x109, so that a set that happened after all would show in m_int.
    value[0] = 0x09;
    EXPECT_EQ(master->SetBinaryAttribute(&readOnly, nullptr, 0, value), value + 4);
    EXPECT_EQ(master->m_int, 0x105);
    EXPECT_TRUE(Logged("SetBinaryAttribute> ERROR: The pointer of the attribute Int is NULL"));
    EXPECT_FALSE(Logged("out of range"));
}

TEST_F(EntityFilesTest, AMissingExtensionAddsNothingToThePath)
{
    Write("data/templates/entity.kbr", GoodBinary());
    // With no XML extension the bare path is tried first; no such file exists, so the binary file
    // is read.
    EXPECT_TRUE(CMDBASE::LoadEntitiesFromFile("data/templates/entity", nullptr, ".kbr"));
    EXPECT_NE(Master("first"), nullptr);
    EXPECT_FALSE(CMDBASE::LoadEntitiesFromFile("data/templates/entity", ".kxr", nullptr));
    Write("data/templates/plain", Xml("<object type=\"ENTITYMASTER\" name=\"plain\"/>"));
    // Both extensions are missing, so the path is used as it stands and its content is read as
    // XML.
    EXPECT_TRUE(CMDBASE::LoadEntitiesFromFile("data/templates/plain", nullptr, nullptr));
    EXPECT_NE(Master("plain"), nullptr);
}

TEST_F(EntityFilesTest, BinaryRefusals)
{
    struct CASE
    {
        const char* what;
        std::string bytes;
        const char* message;
    };
    BINARYFILE newer;
    // Apart from version 3 this file is well formed, so the version alone must cause the refusal.
    // It is refused before its object is made, as the last check of the test shows.
    Header(newer, {}, 3);
    newer.U16(1).U16(7).Str("v3").Trailer();
    BINARYFILE unknownType;
    unknownType.U16(2).U16(1).U16(7).Str("NOSUCHMASTER").U16(0).U16(0).U16(0).Trailer();
    BINARYFILE highId;
    highId.U16(2).U16(1).U16(512).Str("ENTITYMASTER").U16(0).U16(0).U16(0).Trailer();
    BINARYFILE noName;
    Header(noName, {});
    noName.U16(1).U16(7).Str("").Trailer();
    BINARYFILE undeclared;
    Header(undeclared, {});
    // The header declares file id 7 only, so an object with id 8 has no type to belong to.
    undeclared.U16(1).U16(8).Str("x").Trailer();
    BINARYFILE newerObject;
    // The type is declared with object version 2 against the current 1. Unlike the XML form, which
    // skips such an object and succeeds, the binary form fails the load.
    newerObject.U16(2).U16(1).U16(7).Str("ENTITYMASTER").U16(2).U16(0).U16(1).U16(7).Str("y").Trailer();
    BINARYFILE badCode;
    // An unknown attribute can normally be passed over by its type. Code 40 has no known size, so
    // the reader can't tell where the next entry begins and has to give up.
    Header(badCode, {{"Gone", 40}});
    badCode.U16(1).U16(7).Str("z").U8('1').U16(1).U32(0).Trailer();

    const CASE cases[] = {
        {"version 3", newer.m_bytes,
         "LoadEntitiesFromBinaryFile> f.kbr is newer than the current application support, please load it "
         "with the "
         "newest version"},
        {"unknown type", unknownType.m_bytes,
         "LoadEntitiesFromBinaryFile> f.kbr includes an object of unrecognized CMDBASETYPE: NOSUCHMASTER"},
        {"type id 512", highId.m_bytes,
         "LoadEntitiesFromBinaryFile> f.kbr declares the CMDBASETYPE id 512, above the registry"},
        {"empty name", noName.m_bytes,
         "LoadEntitiesFromBinaryFile> There isn't name. Not fully loaded file f.kbr"},
        {"undeclared type", undeclared.m_bytes,
         "LoadEntitiesFromBinaryFile> inconsistent entity x with CMDBASETYPE not declared in header, file "
         "f.kbr"},
        {"newer object", newerObject.m_bytes,
         "LoadEntitiesFromBinaryFile> object y has a newer version than the current version of the object, "
         "file "
         "f.kbr"},
        {"type code 40", badCode.m_bytes, "LoadEntitiesFromBinaryFile> unhandled scripting type 40"},
    };
    for (const CASE& c : cases)
    {
        // The log is emptied for each case, so a message left by an earlier one can't satisfy the
        // check.
        ClearLog();
        Write("f.kbr", c.bytes);
        EXPECT_FALSE(CMDBASE::LoadEntitiesFromBinaryFile("f.kbr")) << c.what;
        if (c.message)
        {
            EXPECT_TRUE(Logged(c.message)) << c.what;
        }
    }
    EXPECT_EQ(Master("v3"), nullptr);
}

TEST_F(EntityFilesTest, BadTrailerFailsAndKeepsTheObjectsMade)
{
    std::string bytes = GoodBinary();
    // The last byte is the closing zero, so the one before it is the 'n' of "_bin". The trailer is
    // read after the objects, which is why both masters exist although the load fails.
    bytes[bytes.size() - 2] = 'X';
    Write("t.kbr", bytes);
    EXPECT_FALSE(CMDBASE::LoadEntitiesFromBinaryFile("t.kbr"));
    EXPECT_TRUE(Logged("LoadEntitiesFromBinaryFile> incorrect binary signature at the end of t.kbr"));
    ASSERT_NE(Master("first"), nullptr);
    EXPECT_EQ(Master("first")->m_slots[0], 30);
    EXPECT_NE(Master("second"), nullptr);

    // The same names again: the binary form fails on the first existing master.
    Write("t.kbr", GoodBinary());
    // The XML form only logs a duplicate and goes on; here it fails the load.
    EXPECT_FALSE(CMDBASE::LoadEntitiesFromBinaryFile("t.kbr"));
    EXPECT_TRUE(Logged("Removing redundant copy of ENTITY \"first\""));
}

TEST_F(EntityFilesTest, TruncatedAndCorruptedFilesFailWithoutHarm)
{
    const std::string good = GoodBinary();
    struct CASE
    {
        size_t cut;
        size_t flip;
        uint8_t mask;
    };
    // The good file has 121 bytes, so the cuts run from an empty file to one that lacks just the
    // closing zero.
    std::vector<CASE> cases;
    for (size_t cut = 0; cut < good.size(); cut += 3)
        cases.push_back({cut, 0, 0});
    // Counts, string lengths and presence bytes, flipped.
    for (size_t flip : {2u, 6u, 20u, 25u, 40u, 44u, 52u, 60u, 70u})
        for (uint8_t mask : {0x01, 0x80, 0xFF})
            cases.push_back({good.size(), flip, mask});

    for (const CASE& c : cases)
    {
        // Each case starts with an empty manager: a master named "first" left from an earlier case
        // would make the load fail as a duplicate and hide the result of the damage.
        delete g_resources;
        g_resources = new RESOURCES;
        m_manager = new ENTITYMANAGER;
        RESOURCES::AddManager(m_manager, nullptr, "ENTITY", 0);

        std::string bytes = good.substr(0, c.cut);
        if (c.mask && c.flip < bytes.size())
            bytes[c.flip] = static_cast<char>(bytes[c.flip] ^ c.mask);
        Write("d.kbr", bytes);
        bool loaded = CMDBASE::LoadEntitiesFromBinaryFile("d.kbr");
        // Only the cut files must fail. A flipped byte may leave a valid file: offset 70 is the
        // second byte of the first Int, so mask 0x01 just turns 5 into 261. For those cases it is
        // enough that the reader returns.
        if (c.cut < good.size())
        {
            EXPECT_FALSE(loaded) << "cut at " << c.cut;
        }
    }
}

TEST_F(EntityFilesTest, ActorsAreMadeInTheSceneAndOtherTypesAreRefused)
{
    Write("map.kxm", Xml("<object type=\"ENTITYACTOR\" name=\"hero\"><properties><p n=\"Int\">4</p>"
                         "</properties></object>"
                         "<object type=\"ENTITYACTOR\" name=\"noscene\"/>"));
    // There is no scene yet, so no actor is made, but the refusal is only logged and the load
    // succeeds.
    EXPECT_TRUE(CMDBASE::LoadEntitiesFromXMLFile("map.kxm"));
    EXPECT_TRUE(Logged("cannot use CreateObject to create entities of type ENTITYACTOR"));

    // The same file is loaded again, so the scene is all that differs between the two results.
    g_scene = new SCENE;
    EXPECT_TRUE(CMDBASE::LoadEntitiesFromXMLFile("map.kxm"));
    ENTITYACTOR* hero = static_cast<ENTITYACTOR*>(g_scene->ActorGet("hero"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->m_int, 4);
    EXPECT_EQ(hero->m_created, 1);
    EXPECT_EQ(hero->GetSafeId().GetType(), SAFEIDTYPE_ACTOR);

    // The first load logged a refusal too, so the log is emptied before the next ones are checked.
    ClearLog();
    EXPECT_EQ(CMDBASE::CreateObject(CMDTYPE_GUIId, "gui"), nullptr);
    EXPECT_TRUE(Logged("cannot use CreateObject to create entities of type GUI"));
    // A resource master is refused as well, though a manager could make one; the message names the
    // base type RESOURCEMASTER instead of the type asked for.
    EXPECT_EQ(CMDBASE::CreateObject(CMDTYPE_SHADERMASTERId, "s"), nullptr);
    EXPECT_TRUE(Logged("cannot use CreateObject to create entities of type RESOURCEMASTER"));
}
