// Entity files: the XML and the little-endian binary readers that create command objects and set their
// attributes, object creation by type, and the merge-key file state.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "command/CmdBase.h"
#include "command/CmdMgr.h"
#include "command/EntityFiles.h"
#include "foundation/Log.h"
#include "foundation/xmlParser.h"
#include "foundation/vector.h"

// Creates command objects from entity files and sets their attributes, from XML text or from a
// compact binary form. The XML path handles one object at a time: it finds the type by name, calls
// CreateObject, sets the properties and then calls OnCreate. The binary path first reads a table
// of types and their attributes, then entity records whose values follow the order of that table.
// Values are decoded in one place, DecodeValue, which passes them to a setter or drops them. The
// type registry must be filled and the CMDMGR hooks for files and factories set before a load.
char CMDBASE::m_mergeKeyCurrentFile[512] = "";

namespace
{
constexpr int PATH_SIZE = 512;
// The longest text that fits a 512-character buffer with its terminator.
constexpr int SHORT_TEXT_LENGTH = 511;
constexpr unsigned int BINARY_FILES_VERSION = 2;
// Five bytes, the closing zero included, which must follow the last entity record.
constexpr char BINARY_TRAILER[5] = {'_', 'b', 'i', 'n', 0};
// The character '0', not a zero byte.
constexpr char ABSENT_VALUE = '0';
// Length of "MASTER", which CreateObject cuts from a type name.
constexpr size_t MASTER_SUFFIX_LENGTH = 6;

struct BINARYCMDTYPEATTINFO
{
    std::string m_name;
    // The type code the file declares. It decides how many bytes a value takes, even when no
    // attribute of the object matches.
    int m_typeCode;
    // Null until ResolveAttributes finds a matching row, and it stays null when there is none; the
    // values are then read and dropped.
    ATTINFO* m_attribute;
};

struct BINARYCMDTYPEINFO
{
    // In file order, which is also the order of the value blocks in each entity.
    std::vector<BINARYCMDTYPEATTINFO> m_attributes;
    uint16_t m_objectVersion;
    uint16_t m_attributeCount;
    // The type's id in this run, which may differ from the id the file uses for it.
    uint16_t m_runTimeType;
    // Set once the attribute names have been looked up on the first object of the type.
    bool m_resolved;
};

// Little-endian reads from [cursor, end); a read past the end fails and leaves the reader failed. A reader
// without an end reads wherever its caller says the data lie.
class BINARYREADER
{
public:
    BINARYREADER(const char* cursor, const char* end) : m_cursor(cursor), m_end(end) {}
    // A null end turns the range check in Take off.
    explicit BINARYREADER(const char* cursor) : m_cursor(cursor), m_end(nullptr) {}

    bool Ok() const { return m_ok; }
    const char* Cursor() const { return m_cursor; }

    // Gives a pointer into the buffer, not a copy, so the bytes are valid only as long as the
    // file's buffer. Once a read has failed, later ones fail too, which lets callers read several
    // fields and check Ok once.
    bool Take(size_t count, const char*& bytes)
    {
        // Compares with the bytes that remain instead of adding count to the cursor, since a huge
        // count from a damaged file could overflow the pointer.
        if (!m_ok || (m_end && static_cast<size_t>(m_end - m_cursor) < count))
        {
            m_ok = false;
            return false;
        }
        bytes = m_cursor;
        m_cursor += count;
        return true;
    }
    // A failed read returns 0, as do the wider reads, so a caller must ask Ok before it trusts a
    // zero.
    uint8_t U8()
    {
        const char* p;
        return Take(1, p) ? static_cast<uint8_t>(p[0]) : 0;
    }
    uint16_t U16()
    {
        const char* p;
        if (!Take(2, p))
            return 0;
        // The low byte comes first: 0x34 0x12 gives 0x1234. Without the casts to uint8_t a byte
        // above 127 could be sign-extended and spoil the upper bits.
        return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
    }
    uint32_t U32()
    {
        const char* p;
        if (!Take(4, p))
            return 0;
        return ReadU32LE(p);
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    float F32() { return std::bit_cast<float>(U32()); }
    // A u32 byte count and that many bytes.
    bool String(std::string& out)
    {
        // If the count itself cannot be read it comes back as 0, and the Take below still fails
        // because the reader is already marked as failed.
        uint32_t count = U32();
        const char* bytes;
        if (!Take(count, bytes))
            return false;
        out.assign(bytes, count);
        return true;
    }
    // `count` 16-bit units into out, one per wchar_t.
    bool Units(size_t count, std::vector<wchar_t>& out)
    {
        const char* bytes;
        // The count is compared with half the remaining bytes, so count * 2 cannot wrap round to a
        // small number and pass the check in Take.
        if ((m_end && count > static_cast<size_t>(m_end - m_cursor) / 2) || !Take(count * 2, bytes))
        {
            m_ok = false;
            return false;
        }
        // One more for the terminator, so the data pointer is usable as a string even when count
        // is 0.
        out.resize(count + 1);
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<wchar_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
        out[count] = 0;
        return true;
    }
    void Fail() { m_ok = false; }

private:
    const char* m_cursor;
    const char* m_end;
    bool m_ok = true;
};

// One value of the type code, decoded and handed to `apply` when that is set; false when the data are
// damaged. A fixed-string count above 511 counts as damage.
template <class APPLY> bool DecodeValue(BINARYREADER& reader, int typeCode, APPLY&& apply)
{
    // A value is read to its end whether or not `apply` keeps it, because the next value starts
    // right behind it. In the plain numeric cases `apply` is called only after Ok, so a setter
    // does not see the zeros of a failed read.
    switch (typeCode)
    {
    case ATTTYPE_INT:
    case ATTTYPE_ENUM:
    {
        int value = reader.I32();
        if (reader.Ok())
            apply.Int(typeCode, value);
        break;
    }
    case ATTTYPE_BOOL:
    {
        bool value = reader.U8() != 0;
        if (reader.Ok())
            apply.Bool(value);
        break;
    }
    case ATTTYPE_FLOAT:
    {
        float value = reader.F32();
        if (reader.Ok())
            apply.Float(value);
        break;
    }
    case ATTTYPE_UNICODESTRING:
    {
        std::vector<wchar_t> units;
        if (reader.Units(reader.U32(), units))
            apply.Wide(typeCode, units.data());
        break;
    }
    case ATTTYPE_FIXEDUNICODESTRING:
    {
        // The count is signed here. A negative one is treated as 0 and gives an empty text, while
        // one above 511 would not fit the 512-character string in SETVALUE.
        int16_t count = reader.I16();
        if (count > SHORT_TEXT_LENGTH)
        {
            reader.Fail();
            break;
        }
        std::vector<wchar_t> units;
        if (reader.Units(count > 0 ? static_cast<size_t>(count) : 0, units))
            apply.Wide(typeCode, units.data());
        break;
    }
    case ATTTYPE_STRING:
    {
        std::string text;
        if (reader.String(text))
            apply.Text(typeCode, text);
        break;
    }
    case ATTTYPE_FIXEDSTRING:
    {
        int16_t count = reader.I16();
        const char* bytes = nullptr;
        if (count > SHORT_TEXT_LENGTH)
        {
            reader.Fail();
            break;
        }
        size_t length = count > 0 ? static_cast<size_t>(count) : 0;
        // With length 0 Take still succeeds and sets bytes to the cursor, so an empty text reaches
        // the setter too.
        if (reader.Take(length, bytes))
            apply.Text(typeCode, std::string(bytes, length));
        break;
    }
    case ATTTYPE_V2:
    {
        VECTOR2 value;
        value.x = reader.F32();
        value.y = reader.F32();
        if (reader.Ok())
            apply.V2(value);
        break;
    }
    case ATTTYPE_V3:
    {
        VECTOR3 value;
        value.x = reader.F32();
        value.y = reader.F32();
        value.z = reader.F32();
        if (reader.Ok())
            apply.V3(value);
        break;
    }
    case ATTTYPE_V4:
    {
        VECTOR4 value;
        value.x = reader.F32();
        value.y = reader.F32();
        value.z = reader.F32();
        value.w = reader.F32();
        if (reader.Ok())
            apply.V4(value);
        break;
    }
    case ATTTYPE_ANG:
    {
        // The file holds three angles, but the setter receives the quaternion made from them.
        float yaw = reader.F32();
        float pitch = reader.F32();
        float roll = reader.F32();
        if (reader.Ok())
        {
            QUATERNION value;
            value.Set(yaw, pitch, roll);
            apply.Ang(value);
        }
        break;
    }
    case ATTTYPE_RGB:
    {
        // Read in separate statements because C++ does not fix the order in which function
        // arguments are evaluated, and the bytes must be taken as red, green, blue.
        uint8_t red = reader.U8();
        uint8_t green = reader.U8();
        uint8_t blue = reader.U8();
        if (reader.Ok())
            apply.Rgb(RGBCOLOR(red, green, blue));
        break;
    }
    case ATTTYPE_TEXTURE:
    {
        int frame = static_cast<int>(reader.U32());
        std::string name;
        if (reader.String(name))
        {
            TEXTUREDESC value;
            value.m_frame = frame;
            // The name belongs to the local string, which lives until the call to `apply` has
            // returned.
            value.m_name = name.c_str();
            apply.Texture(value);
        }
        break;
    }
    case ATTTYPE_SCRIPT:
    {
        // Mode 0 carries no further data and hands on a default script. Mode 1 is followed by an
        // interpreter type and source text, mode 2 by an interpreter type, a byte count and binary
        // code.
        uint8_t mode = reader.U8();
        if (!reader.Ok())
            break;
        SCRIPTBASE<0> script;
        if (mode == 1)
        {
            unsigned int interpreterType = reader.U32();
            std::string source;
            if (!reader.String(source))
                break;
            script = SCRIPTBASE<0>(source.c_str(), interpreterType);
        }
        else if (mode == 2)
        {
            unsigned int interpreterType = reader.U32();
            uint32_t size = reader.U32();
            const char* bytes;
            if (!reader.Take(size, bytes))
                break;
            script.SetBinary(reinterpret_cast<const unsigned char*>(bytes), size);
            script.m_interpreterType = interpreterType;
        }
        else if (mode != 0)
        {
            LOG::e("unknown script mode!");
            break;
        }
        apply.Script(script);
        break;
    }
    default:
        // The size of an unknown type's value cannot be told, so nothing after it could be found
        // either. The whole read fails.
        reader.Fail();
        break;
    }
    return reader.Ok();
}

// Discards a decoded value: the skip of an unresolved attribute.
struct SKIPVALUE
{
    // The methods mirror those of SETVALUE, because DecodeValue is a template that calls them by
    // name on either type.
    void Int(int, int) {}
    void Bool(bool) {}
    void Float(float) {}
    void Wide(int, const wchar_t*) {}
    void Text(int, const std::string&) {}
    void V2(const VECTOR2&) {}
    void V3(const VECTOR3&) {}
    void V4(const VECTOR4&) {}
    void Ang(const QUATERNION&) {}
    void Rgb(RGBCOLOR) {}
    void Texture(const TEXTUREDESC&) {}
    void Script(const SCRIPTBASE<0>&) {}
};

// Hands a decoded value to the attribute's setter on the object.
struct SETVALUE
{
    CMDBASE* m_object;
    const ATTINFO* m_attribute;
    unsigned long m_index;

    void Int(int typeCode, int value)
    {
        // Both codes are decoded as the same 32-bit number, but CallSetter is chosen by type code
        // at compile time, so each needs its own call.
        if (typeCode == ATTTYPE_ENUM)
            CallSetter<ATTTYPE_ENUM>(m_object, m_attribute, m_index, value);
        else
            CallSetter<ATTTYPE_INT>(m_object, m_attribute, m_index, value);
    }
    void Bool(bool value) { CallSetter<ATTTYPE_BOOL>(m_object, m_attribute, m_index, value); }
    void Float(float value) { CallSetter<ATTTYPE_FLOAT>(m_object, m_attribute, m_index, value); }
    void Wide(int typeCode, const wchar_t* units)
    {
        if (typeCode == ATTTYPE_FIXEDUNICODESTRING)
        {
            // At most 511 units get this far, so the text and its terminator fit. The units lie in
            // a buffer that DecodeValue frees after the call.
            FIXEDSTRING<512, wchar_t> value(units);
            CallSetter<ATTTYPE_FIXEDUNICODESTRING>(m_object, m_attribute, m_index, value);
        }
        else
        {
            CONSTANTSTRING<wchar_t> value(units);
            CallSetter<ATTTYPE_UNICODESTRING>(m_object, m_attribute, m_index, value);
        }
    }
    void Text(int typeCode, const std::string& text)
    {
        if (typeCode == ATTTYPE_FIXEDSTRING)
        {
            // Passed as a C string, so a zero byte inside the data ends the text there.
            FIXEDSTRING<512, char> value(text.c_str());
            CallSetter<ATTTYPE_FIXEDSTRING>(m_object, m_attribute, m_index, value);
        }
        else
        {
            CONSTANTSTRING<char> value(text.c_str());
            CallSetter<ATTTYPE_STRING>(m_object, m_attribute, m_index, value);
        }
    }
    void V2(const VECTOR2& value) { CallSetter<ATTTYPE_V2>(m_object, m_attribute, m_index, value); }
    void V3(const VECTOR3& value) { CallSetter<ATTTYPE_V3>(m_object, m_attribute, m_index, value); }
    void V4(const VECTOR4& value) { CallSetter<ATTTYPE_V4>(m_object, m_attribute, m_index, value); }
    void Ang(const QUATERNION& value) { CallSetter<ATTTYPE_ANG>(m_object, m_attribute, m_index, value); }
    void Rgb(RGBCOLOR value) { CallSetter<ATTTYPE_RGB>(m_object, m_attribute, m_index, value); }
    void Texture(const TEXTUREDESC& value)
    {
        CallSetter<ATTTYPE_TEXTURE>(m_object, m_attribute, m_index, value);
    }
    void Script(const SCRIPTBASE<0>& value)
    {
        CallSetter<ATTTYPE_SCRIPT>(m_object, m_attribute, m_index, value);
    }
};

// Reads one value of the attribute's type and hands it to the setter on the object; a value that no element
// or no setter can take is read and dropped. False when the data are damaged.
bool ReadAttributeValue(CMDBASE* object, const ATTINFO* attribute, int index, BINARYREADER& reader)
{
    // The value is decoded even though nobody takes it, to move the reader on to the next one.
    if (!attribute->m_setter)
    {
        LOG::e("%s> ERROR: The pointer of the attribute %s is NULL", "SetBinaryAttribute", attribute->m_name);
        return DecodeValue(reader, attribute->m_type, SKIPVALUE{});
    }
    if (!attribute->HoldsIndex(index))
    {
        LOG::e("%s> index %d out of range for attribute %s, value skipped", "SetBinaryAttribute", index,
               attribute->m_name);
        return DecodeValue(reader, attribute->m_type, SKIPVALUE{});
    }
    SETVALUE apply{object, attribute, static_cast<unsigned long>(index)};
    return DecodeValue(reader, attribute->m_type, apply);
}

void LogUnhandledType(const char* function, int typeCode)
{
    char code[16];
    std::snprintf(code, sizeof(code), "%d", typeCode);
    LOG::e("%s> unhandled scripting type %s", function, code);
}

// A type counts as its own descendant. The none id is excluded because ComputeCommonParent returns
// it for unrelated types, which would otherwise look like a match.
bool Descends(int type, int ancestor)
{
    return ancestor != CMDTYPE_NONEId && CMDBASE::ComputeCommonParent(type, ancestor) == ancestor;
}

void ComposePath(FIXEDSTRING<PATH_SIZE, char>& path, const char* base, const char* extension)
{
    path = base ? base : "";
    size_t length = path.Length();
    size_t extensionLength = extension ? std::strlen(extension) : 0;
    // The extension is added whole or not at all. A base of 506 characters takes ".xml", making
    // 510, while one of 507 would reach 511 and stays bare. The + 1 copies the terminator along.
    if (extensionLength > 0 && length + extensionLength < SHORT_TEXT_LENGTH)
        std::memcpy(path.Buffer() + length, extension, extensionLength + 1);
}

// An 8-bit copy of an attribute value of at most 511 characters; "" when absent.
void NarrowAttribute(const wchar_t* text, FIXEDSTRING<PATH_SIZE, char>& out)
{
    out = "";
    if (text)
        out.Convert(text);
}

// An 8-bit copy of a whole text (each unit's low byte).
void NarrowText(const wchar_t* text, GENSTRING<char>& out)
{
    size_t length = 0;
    while (text && text[length])
        ++length;
    // The buffer only grows, so one string can serve property after property without a new
    // allocation each time.
    if (out.GetCapacity() < length + 1)
        out.SetLength(length);
    char* buffer = out.Buffer();
    if (!buffer)
        return;
    for (size_t i = 0; i < length; ++i)
        buffer[i] = static_cast<char>(static_cast<unsigned int>(text[i]) & 0xFF);
    buffer[length] = 0;
}

// The comparison is case-sensitive, unlike the one for command names, and the lowest id wins if a
// name was registered twice.
int FindTypeByName(const char* name)
{
    for (int type = 0; type < g_cmdMaxRunnerTypes && type < CMD_MAX_RUNNER_TYPES; ++type)
    {
        if (std::strcmp(CMDBASETYPESTRINGS[type], name) == 0)
            return type;
    }
    return CMDTYPE_NONEId;
}

// Without the hook no file exists, so LoadEntitiesFromFile returns false.
bool FileExists(const char* path)
{
    return CMDMGR::s_fileExists && CMDMGR::s_fileExists(path);
}

// The caller owns the file and deletes it. Null means that it could not be opened or that no
// opener is set.
CMDFILE* OpenFile(const char* path)
{
    return CMDMGR::s_fileOpener ? CMDMGR::s_fileOpener(path) : nullptr;
}

// The file and the merge-key file of one XML read, released on every exit.
class XMLREAD
{
public:
    explicit XMLREAD(CMDFILE* file) : m_file(file) {}
    ~XMLREAD()
    {
        delete m_file;
        // Ends what StartMergeKeyFile began just before this object was made, so the early returns
        // do not leave the path of a finished file behind.
        CMDBASE::EndMergeKeyFile();
    }
    // A copy would delete the same file a second time.
    XMLREAD(const XMLREAD&) = delete;
    XMLREAD& operator=(const XMLREAD&) = delete;

    CMDFILE* m_file;
};

// A problem here costs this one object: it is logged and the caller goes on with the next, whereas
// the binary loader gives up the rest of the file.
void ReadXMLObject(XMLNode object)
{
    FIXEDSTRING<PATH_SIZE, char> typeName;
    FIXEDSTRING<PATH_SIZE, char> name;
    FIXEDSTRING<PATH_SIZE, char> version;
    NarrowAttribute(object.getAttribute(L"type"), typeName);
    NarrowAttribute(object.getAttribute(L"name"), name);
    NarrowAttribute(object.getAttribute(L"version"), version);

    int type = FindTypeByName(typeName.S());
    if (type == CMDTYPE_NONEId)
    {
        LOG::e("%s> CMDBASETYPE for object %s not found!", "LoadEntitiesFromXMLFile", name.S());
        return;
    }
    XMLNode properties = object.getChildNode(L"properties");
    CMDBASE* created = CMDBASE::CreateObject(type, name.S());
    if (!created)
        return;
    // The version is asked of the object, so the check has to follow its creation. A missing
    // version attribute reads as 0.
    if (std::atoi(version.S()) > created->GetObjectVersion())
    {
        LOG::e("%s> %s was saved with a more recent editor", "LoadEntitiesFromXMLFile",
               created->GetCmdString());
        return;
    }
    // The properties are set before OnCreate, so that it runs with the loaded values in place.
    created->LoadEntityFromXMLNode(created->GetCmdType(), properties);
    created->OnCreate();
}
} // namespace

// Cuts a path longer than 511 characters. A null path leaves the name empty, the same state as
// after EndMergeKeyFile.
void CMDBASE::StartMergeKeyFile(const char* path)
{
    m_mergeKeyCurrentFile[0] = 0;
    if (!path)
        return;
    std::strncpy(m_mergeKeyCurrentFile, path, sizeof(m_mergeKeyCurrentFile) - 1);
    m_mergeKeyCurrentFile[sizeof(m_mergeKeyCurrentFile) - 1] = 0;
}

void CMDBASE::EndMergeKeyFile()
{
    m_mergeKeyCurrentFile[0] = 0;
}

// The XML file wins when both exist. If it is there but fails to load, the result is false and the
// binary file is not tried.
bool CMDBASE::LoadEntitiesFromFile(const char* base, const char* xmlExtension, const char* binaryExtension)
{
    FIXEDSTRING<PATH_SIZE, char> path;
    ComposePath(path, base, xmlExtension);
    if (FileExists(path.S()))
        return LoadEntitiesFromXMLFile(path.S());
    ComposePath(path, base, binaryExtension);
    if (FileExists(path.S()))
        return LoadEntitiesFromBinaryFile(path.S());
    return false;
}

// True means that the file was opened and read, not that each object in it could be created.
bool CMDBASE::LoadEntitiesFromXMLFile(const char* path)
{
    LOG::l("%s> Loading %s", "LoadEntitiesFromXMLFile", path);
    CMDFILE* file = OpenFile(path);
    if (!file)
    {
        LOG::e("%s> could not open %s", "LoadEntitiesFromXMLFile", path);
        return false;
    }
    StartMergeKeyFile(path);
    XMLREAD read(file);

    const char* data = file->GetFileInBuffer();
    if (!data)
    {
        LOG::e("%s> invalid empty file %s", "LoadEntitiesFromXMLFile", path);
        return false;
    }
    uint32_t size = file->GetFileSize();
    // These two bytes are the UTF-16 little-endian byte order mark. The casts matter where char is
    // signed, since 0xFF would then compare as -1.
    if (size >= 2 && static_cast<uint8_t>(data[0]) == 0xFF && static_cast<uint8_t>(data[1]) == 0xFE)
    {
        // Read as a file without objects.
        LOG::e("%s> unicode XML files are no longer supported!", "LoadEntitiesFromXMLFile");
    }
    else
    {
        XMLNode root;
        {
            // The parser takes wide text, so each byte becomes one wchar_t without decoding any
            // character set. The enclosing block frees this copy before objects are created.
            std::vector<wchar_t> wide(size + 1);
            size_t length = 0;
            // Stops at the first zero byte even if the file goes on.
            for (; length < size && data[length]; ++length)
                wide[length] = static_cast<wchar_t>(static_cast<uint8_t>(data[length]));
            wide[length] = 0;
            root = XMLNode::parseString(wide.data(), L"Korvan");
        }
        LOG::l("%s> finished parsing xml", "LoadEntitiesFromXMLFile");

        // getChildNode moves this on with each hit, so repeated calls walk through the children of
        // that name until an empty node comes back.
        int position = 0;
        for (XMLNode object = root.getChildNode(L"object", &position); !object.isEmpty();
             object = root.getChildNode(L"object", &position))
            ReadXMLObject(object);
    }

    LOG::l("%s> Loaded ok: %s", "LoadEntitiesFromXMLFile", path);
    return true;
}

// Sets the properties one after another: n names the attribute, i is its index (0 when missing), k
// the merge key and l the script language. A property that cannot be used is skipped and the
// others still count.
void CMDBASE::LoadEntityFromXMLNode(int type, XMLNode properties)
{
    GENSTRING<char> value;
    value.SetLength(1023);
    // Declared outside the loop, so a property without a language is passed on with the
    // interpreter type of the last one that had it, or 0 before that.
    unsigned int interpreterType = 0;

    int position = 0;
    for (XMLNode property = properties.getChildNode(L"p", &position); !property.isEmpty();
         property = properties.getChildNode(L"p", &position))
    {
        FIXEDSTRING<PATH_SIZE, char> name;
        FIXEDSTRING<PATH_SIZE, char> key;
        NarrowAttribute(property.getAttribute(L"n"), name);
        NarrowAttribute(property.getAttribute(L"k"), key);
        const wchar_t* text = property.getText(0);
        // A value may stand in a CDATA section instead of plain text, which is handy for scripts.
        // If both are missing, NarrowText turns the null into an empty string.
        if (!text || !text[0])
            text = property.getClear(0).m_value;
        NarrowText(text, value);
        const wchar_t* indexText = property.getAttribute(L"i");
        int index = 0;
        if (indexText)
        {
            FIXEDSTRING<PATH_SIZE, char> narrowIndex;
            NarrowAttribute(indexText, narrowIndex);
            index = std::atoi(narrowIndex.S());
        }

        const wchar_t* language = property.getAttribute(L"l");
        if (language)
        {
            FIXEDSTRING<PATH_SIZE, char> languageName;
            NarrowAttribute(language, languageName);
            SCRIPTINTERPRETER* interpreter =
                g_cmdMgr ? g_cmdMgr->GetScriptInterpreter(languageName.S()) : nullptr;
            if (!interpreter)
            {
                LOG::e("%s> unknown language %s for script attribute %s in entity %s",
                       "LoadEntityFromXMLNode", languageName.S(), name.S(), GetName().S());
                continue;
            }
            interpreterType = interpreter->GetType();
        }
        // The merge key only leads to a message; the value is set either way.
        if (!IsMergeKey(key.S()))
            LOG::e("%s> Merge key not used", "LoadEntityFromXMLNode");

        ATTINFO* attribute = LocateAttributePtr(name.S(), type);
        if (!attribute)
            continue;
        if (!attribute->HoldsIndex(index))
        {
            LOG::e("%s> index %d out of range for attribute %s in entity %s, value skipped",
                   "LoadEntityFromXMLNode", index, name.S(), GetName().S());
            continue;
        }
        SetAttribute(attribute, index, value.S(), interpreterType);
    }
}

// Returns the position behind the value, ready for the next call. With a null attribute or an
// unhandled type nothing is read and the cursor comes back unchanged.
char* CMDBASE::SetBinaryAttribute(ATTINFO* attribute, FILELOADER*, int index, char* cursor)
{
    if (!attribute || !cursor)
        return cursor;
    if (attribute->m_type < ATTTYPE_INT || attribute->m_type > ATTTYPE_SCRIPT)
    {
        LogUnhandledType("SetBinaryAttribute", attribute->m_type);
        return cursor;
    }
    // No end is known here, so the caller must make sure that the whole value lies behind the
    // cursor.
    BINARYREADER reader(cursor);
    ReadAttributeValue(this, attribute, index, reader);
    return const_cast<char*>(reader.Cursor());
}

namespace
{
constexpr const char* BINARY_LOADER = "LoadEntitiesFromBinaryFile";

typedef std::map<int, BINARYCMDTYPEINFO> BINARYTYPETABLE;

// Reads the type records into the table, each with the run-time type its name resolves to. False on a
// refusal (logged) or damaged data (reader failed).
bool ReadTypeTable(BINARYREADER& reader, const char* path, BINARYTYPETABLE& types)
{
    // Each record holds the file's type id, the name, the object version, the attribute count and
    // then a name and a one-byte type code for each attribute.
    unsigned int typeCount = reader.U16();
    for (unsigned int t = 0; t < typeCount && reader.Ok(); ++t)
    {
        int fileType = reader.U16();
        std::string name;
        if (!reader.String(name))
            return false;
        // Such an id could not have come from a registry of this size, so the file is refused.
        if (fileType >= CMD_MAX_RUNNER_TYPES)
        {
            LOG::e("%s> %s declares the CMDBASETYPE id %d, above the registry", BINARY_LOADER, path,
                   fileType);
            return false;
        }
        BINARYCMDTYPEINFO info;
        info.m_objectVersion = reader.U16();
        info.m_attributeCount = reader.U16();
        info.m_resolved = false;
        // Also stops at the first failed read, so a damaged count does not fill the table with
        // thousands of empty rows.
        for (unsigned int a = 0; a < info.m_attributeCount && reader.Ok(); ++a)
        {
            BINARYCMDTYPEATTINFO attribute;
            reader.String(attribute.m_name);
            attribute.m_typeCode = static_cast<int8_t>(reader.U8());
            attribute.m_attribute = nullptr;
            info.m_attributes.push_back(attribute);
        }
        if (!reader.Ok())
            return false;
        // Ids shift when types are added, so the file's id is kept only if the name in that slot
        // agrees. If a file lists GUICONTROL as 9, slot 9 holds GUI, and the search by name finds
        // it at 10.
        int runTime = fileType < g_cmdMaxRunnerTypes && name == CMDBASETYPESTRINGS[fileType]
                          ? fileType
                          : FindTypeByName(name.c_str());
        if (runTime == CMDTYPE_NONEId)
        {
            LOG::e("%s> %s includes an object of unrecognized CMDBASETYPE: %s", BINARY_LOADER, path,
                   name.c_str());
            return false;
        }
        info.m_runTimeType = static_cast<uint16_t>(runTime);
        // Keyed by the file's id, since that is what the entity records refer to. A second record
        // with the same id replaces the first.
        types[fileType] = std::move(info);
    }
    return reader.Ok();
}

// Looks the type's declared attributes up on its first object; the rows serve every later object.
void ResolveAttributes(BINARYCMDTYPEINFO& info, CMDBASE* object, const char* path)
{
    // An object is needed for the lookup, so it waits for the first entity of the type. Warnings
    // about missing attributes therefore appear once per type and file.
    if (info.m_resolved)
        return;
    for (BINARYCMDTYPEATTINFO& declared : info.m_attributes)
    {
        ATTINFO* row = object->LocateAttributePtr(declared.m_name.c_str(), CMDTYPE_NONEId);
        if (!row)
            LOG::w("%s> attribute not found for cmdbasetype %s attribute %s, file %s, ignoring it",
                   BINARY_LOADER, CmdNameOf(info.m_runTimeType), declared.m_name.c_str(), path);
        else if (row->m_type != declared.m_typeCode)
            LOG::w("%s> attribute type mismatch for cmdbasetype %s attribute %s, file %s, ignoring it",
                   BINARY_LOADER, CmdNameOf(info.m_runTimeType), declared.m_name.c_str(), path);
        else
            declared.m_attribute = row;
    }
    info.m_resolved = true;
}

// Reads one entity's value blocks into the object: resolved attributes get their values from the last index
// down, unresolved ones are skipped by their declared type. False on a refusal or damaged data.
bool ReadEntityValues(BINARYREADER& reader, const BINARYCMDTYPEINFO& info, CMDBASE* object)
{
    // Each attribute has a presence byte, followed unless it is '0' by a 16-bit count and that
    // many values.
    for (const BINARYCMDTYPEATTINFO& declared : info.m_attributes)
    {
        char presence = static_cast<char>(reader.U8());
        if (!reader.Ok())
            return false;
        if (presence == ABSENT_VALUE)
            continue;
        int count = reader.U16();
        // Checked before decoding, so that the log names the type. A resolved attribute needs no
        // check here because its code equals that of the object's own row.
        if (!declared.m_attribute &&
            (declared.m_typeCode < ATTTYPE_INT || declared.m_typeCode > ATTTYPE_SCRIPT))
        {
            LogUnhandledType(BINARY_LOADER, declared.m_typeCode);
            return false;
        }
        // The values are stored last index first: a count of 3 sets indices 2, 1 and 0. A count of
        // 0 reads nothing.
        for (int index = count - 1; index >= 0 && reader.Ok(); --index)
        {
            // The result can be ignored because a failure stays in the reader, where the loop
            // condition sees it.
            if (declared.m_attribute)
                ReadAttributeValue(object, declared.m_attribute, index, reader);
            else
                DecodeValue(reader, declared.m_typeCode, SKIPVALUE{});
        }
        if (!reader.Ok())
            return false;
    }
    return true;
}

// Reads the entity records, creating each object and setting its attributes. False on a refusal (logged) or
// damaged data (reader failed); the objects made before stay.
bool ReadEntities(BINARYREADER& reader, const char* path, BINARYTYPETABLE& types)
{
    unsigned int entityCount = reader.U16();
    for (unsigned int e = 0; e < entityCount && reader.Ok(); ++e)
    {
        int fileType = reader.U16();
        std::string name;
        if (!reader.String(name))
            return false;
        if (name.empty())
        {
            LOG::e("%s> There isn't name. Not fully loaded file %s", BINARY_LOADER, path);
            return false;
        }
        // Looks up the file's own id; the record found supplies the run-time type for
        // CreateObject.
        auto found = types.find(fileType);
        if (found == types.end())
        {
            LOG::e("%s> inconsistent entity %s with CMDBASETYPE not declared in header, file %s",
                   BINARY_LOADER, name.c_str(), path);
            return false;
        }
        BINARYCMDTYPEINFO& info = found->second;
        CMDBASE* object = CMDBASE::CreateObject(info.m_runTimeType, name.c_str());
        // Ends the load, also when the object was turned down as a redundant copy, whereas the XML
        // loader would go on with the next object.
        if (!object)
        {
            LOG::e("%s> could not create entity %s with CMDBASETYPE %s, file %s", BINARY_LOADER, name.c_str(),
                   CmdNameOf(info.m_runTimeType), path);
            return false;
        }
        if (info.m_objectVersion > object->GetObjectVersion())
        {
            LOG::e("%s> object %s has a newer version than the current version of the object, file %s",
                   BINARY_LOADER, name.c_str(), path);
            return false;
        }
        // Must come before the values are read, or each attribute would still be unset and its
        // values would be dropped.
        ResolveAttributes(info, object, path);
        if (!ReadEntityValues(reader, info, object))
            return false;
        object->OnCreate();
    }
    return reader.Ok();
}
} // namespace

// Reads a version, the type table, the entity records and the trailer, in that order. Objects are
// created along the way, so false can also mean that part of the file has been loaded.
bool CMDBASE::LoadEntitiesFromBinaryFile(const char* path)
{
    LOG::l("Loading %s", path);
    CMDFILE* file = OpenFile(path);
    if (!file)
    {
        LOG::e("%s> Error loading! %s", BINARY_LOADER, path);
        return false;
    }
    // Deletes the file on each return. The reader points into the file's buffer, so the file has
    // to stay open until the trailer has been checked.
    struct RELEASE
    {
        CMDFILE* m_file;
        ~RELEASE() { delete m_file; }
    } release{file};

    char* data = file->GetFileInBuffer();
    LOG::l("file ptr 0x%p init", static_cast<void*>(data));
    if (!data)
    {
        LOG::e("%s> Error loading! %s", BINARY_LOADER, path);
        return false;
    }
    BINARYREADER reader(data, data + file->GetFileSize());
    // Refusals have logged their own reason by now, so a message is added only when the reader has
    // failed.
    auto refusedOrDamaged = [&]()
    {
        if (!reader.Ok())
            LOG::e("%s> damaged or truncated file %s", BINARY_LOADER, path);
        return false;
    };

    unsigned int version = reader.U16();
    if (!reader.Ok())
        return refusedOrDamaged();
    // Versions 0 to 2 are accepted and read in the same way.
    if (version > BINARY_FILES_VERSION)
    {
        LOG::e("%s> %s is newer than the current application support, please load it with the newest version",
               BINARY_LOADER, path);
        return false;
    }
    BINARYTYPETABLE types;
    if (!ReadTypeTable(reader, path, types) || !ReadEntities(reader, path, types))
        return refusedOrDamaged();

    const char* trailer;
    // A mismatch here means that the records did not end where they should, even though each
    // single read succeeded.
    if (!reader.Take(sizeof(BINARY_TRAILER), trailer) ||
        std::memcmp(trailer, BINARY_TRAILER, sizeof(BINARY_TRAILER)) != 0)
    {
        LOG::e("%s> incorrect binary signature at the end of %s", BINARY_LOADER, path);
        return false;
    }
    return true;
}

// Actor types go to the actor factory and master types to the master factory; any other type is
// refused with an error. Null is a normal answer that callers must handle.
CMDBASE* CMDBASE::CreateObject(int type, const char* name)
{
    if (!name)
        name = "";
    if (Descends(type, CMDTYPE_ACTORId))
    {
        if (!CMDMGR::s_actorFactory)
        {
            LOG::e("cannot use CreateObject to create entities of type %s", CmdNameOf(type));
            return nullptr;
        }
        return CMDMGR::s_actorFactory(type, name);
    }
    int tried = type;
    // Tries the type and then its fathers until a manager answers. GUIBUTTONMASTER asks for
    // "GUIBUTTON", then "GUICLICKABLE", "GUICONTROL" and "RESOURCE"; the walk ends at CMDBASE,
    // which does not descend from RESOURCEMASTER.
    for (int t = type; Descends(t, CMDTYPE_RESOURCEMASTERId); t = CmdFatherOf(t))
    {
        tried = t;
        std::string kind = CmdNameOf(t);
        if (kind.size() < MASTER_SUFFIX_LENGTH)
            break;
        kind.resize(kind.size() - MASTER_SUFFIX_LENGTH);
        CMDBASE* master = nullptr;
        CMDMASTERANSWER answer = CMDMGR::s_masterFactory
                                     ? CMDMGR::s_masterFactory(kind.c_str(), name, &master)
                                     : CMDMASTER_NO_MANAGER;
        // No manager for this kind, so the father's kind is tried next. Without a master factory
        // each step lands here and the walk ends in the error below.
        if (answer == CMDMASTER_NO_MANAGER)
            continue;
        if (answer == CMDMASTER_EXISTS)
        {
            LOG::w("Removing redundant copy of %s \"%s\"", kind.c_str(), name);
            return nullptr;
        }
        return master;
    }
    LOG::e("cannot use CreateObject to create entities of type %s", CmdNameOf(tried));
    return nullptr;
}
