// Scriptable objects: the command type registry, the command and attribute tables, and CMDBASE, the root of
// every class that scripts and entity files reach by name.
//
// A scriptable class X deriving from F declares itself with KORVAN_CMD_DECLARE(X, F) inside its body and
// defines itself in its .cpp with KORVAN_CMD_DEFINE(X, F) (KORVAN_CMD_DEFINE_ABSTRACT for a class that cannot
// be made) followed by its two tables, CMDINFO X::_CMD_X[] and ATTINFO X::_ATT_X[]. Types beyond the engine's
// 88 also define their id global with KORVAN_CMD_DEFINE_TYPE_ID(X) and declare it in their header with
// KORVAN_CMD_EXTERN(X).
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>

#include "command/CallbackArgument.h"
#include "command/ScriptResult.h"
#include "foundation/ConstString.h"
#include "foundation/HeapManager.h"
#include "foundation/Log.h"
#include "foundation/Quaternion.h"
#include "foundation/SafeId.h"
#include "foundation/ShortString.h"
#include "foundation/Vector4.h"
#include "foundation/vector.h"
#include "materials/TextureDesc.h"
#include "scripting/ScriptInterpreter.h"

class CMDBASE;
class FILELOADER;
class XMLNode;
struct ENTITYDATA;

// ---------------------------------------------------------------------------------------------------------------
// Tables

constexpr int CMD_MAX_RUNNER_TYPES = 512;
constexpr int CMD_TYPE_NAME_LENGTH = 30;
constexpr int CMD_NAME_COMPARE_LENGTH = 30;
constexpr int CMD_UNLIMITED_ARGUMENTS = 4096;

enum ATTTYPE : int
{
    ATTTYPE_INT = 0,
    ATTTYPE_ENUM = 1,
    ATTTYPE_BOOL = 2,
    ATTTYPE_FLOAT = 3,
    ATTTYPE_UNICODESTRING = 4,
    ATTTYPE_FIXEDUNICODESTRING = 5,
    ATTTYPE_STRING = 6,
    ATTTYPE_FIXEDSTRING = 7,
    ATTTYPE_V2 = 8,
    ATTTYPE_V3 = 9,
    ATTTYPE_V4 = 10,
    ATTTYPE_ANG = 11,
    ATTTYPE_RGB = 12,
    ATTTYPE_TEXTURE = 13,
    ATTTYPE_SCRIPT = 14,
    ATTTYPE_END = 18
};

typedef char CMDENUMWORD[CMD_TYPE_NAME_LENGTH];
typedef SRESULT (CMDBASE::*CMDHANDLER)(const CALLBACKARGUMENT&);
// Attribute accessors are kept in these two shapes and cast back to their exact type by the row's value type.
typedef void (CMDBASE::*ATTGETTER)() const;
typedef void (CMDBASE::*ATTSETTER)();

struct CMDINFO
{
    const char* m_name;
    unsigned int m_hash;
    int m_minArguments;
    int m_maxArguments;
    CMDHANDLER m_handler;
};

struct ATTINFO
{
    const char* m_name;
    unsigned int m_hash;
    int m_type;
    const CMDENUMWORD* m_enumWords;
    unsigned int m_count;
    ATTGETTER m_getter;
    ATTSETTER m_setter;

    // The element index names an element: 0 for a single value, below the count for an array.
    bool HoldsIndex(int index) const
    {
        return index >= 0 && static_cast<unsigned int>(index) < (m_count > 1 ? m_count : 1);
    }
};

// What each value type's getter returns and its setter takes.
template <int TYPE> struct ATTVALUE;
template <> struct ATTVALUE<ATTTYPE_INT>
{
    typedef int Get;
    typedef int Set;
};
template <> struct ATTVALUE<ATTTYPE_ENUM>
{
    typedef int Get;
    typedef int Set;
};
template <> struct ATTVALUE<ATTTYPE_BOOL>
{
    typedef bool Get;
    typedef bool Set;
};
template <> struct ATTVALUE<ATTTYPE_FLOAT>
{
    typedef float Get;
    typedef float Set;
};
template <> struct ATTVALUE<ATTTYPE_UNICODESTRING>
{
    typedef const CONSTANTSTRING<wchar_t>& Get;
    typedef const CONSTANTSTRING<wchar_t>& Set;
};
template <> struct ATTVALUE<ATTTYPE_FIXEDUNICODESTRING>
{
    typedef const wchar_t* Get;
    typedef const FIXEDSTRING<512, wchar_t>& Set;
};
template <> struct ATTVALUE<ATTTYPE_STRING>
{
    typedef const CONSTANTSTRING<char>& Get;
    typedef const CONSTANTSTRING<char>& Set;
};
template <> struct ATTVALUE<ATTTYPE_FIXEDSTRING>
{
    typedef const char* Get;
    typedef const FIXEDSTRING<512, char>& Set;
};
template <> struct ATTVALUE<ATTTYPE_V2>
{
    typedef const VECTOR2& Get;
    typedef const VECTOR2& Set;
};
template <> struct ATTVALUE<ATTTYPE_V3>
{
    typedef const VECTOR3& Get;
    typedef const VECTOR3& Set;
};
template <> struct ATTVALUE<ATTTYPE_V4>
{
    typedef const VECTOR4& Get;
    typedef const VECTOR4& Set;
};
template <> struct ATTVALUE<ATTTYPE_ANG>
{
    typedef const QUATERNION& Get;
    typedef const QUATERNION& Set;
};
template <> struct ATTVALUE<ATTTYPE_RGB>
{
    typedef RGBCOLOR Get;
    typedef RGBCOLOR Set;
};
template <> struct ATTVALUE<ATTTYPE_TEXTURE>
{
    typedef const TEXTUREDESC& Get;
    typedef const TEXTUREDESC& Set;
};
template <> struct ATTVALUE<ATTTYPE_SCRIPT>
{
    typedef const SCRIPTBASE<0>& Get;
    typedef const SCRIPTBASE<0>& Set;
};

template <int TYPE> using ATTSINGLEGETTER = typename ATTVALUE<TYPE>::Get (CMDBASE::*)() const;
template <int TYPE> using ATTSINGLESETTER = void (CMDBASE::*)(typename ATTVALUE<TYPE>::Set);
template <int TYPE> using ATTARRAYGETTER = typename ATTVALUE<TYPE>::Get (CMDBASE::*)(unsigned long) const;
template <int TYPE> using ATTARRAYSETTER = void (CMDBASE::*)(unsigned long, typename ATTVALUE<TYPE>::Set);

// Calls the attribute's setter on the object, with the element index when the attribute is an array.
template <int TYPE>
void CallSetter(CMDBASE* object, const ATTINFO* attribute, unsigned long index,
                typename ATTVALUE<TYPE>::Set value)
{
    if (attribute->m_count > 1)
        (object->*std::bit_cast<ATTARRAYSETTER<TYPE>>(attribute->m_setter))(index, value);
    else
        (object->*std::bit_cast<ATTSINGLESETTER<TYPE>>(attribute->m_setter))(value);
}

// The word of an enumeration code; null for a code the table does not hold.
const char* EnumWord(const ATTINFO* attribute, int code);

// Table rows. The hash fields stay 0 until the type is registered.
template <class X>
CMDINFO CmdRow(const char* name, int minArguments, int maxArguments,
               SRESULT (X::*handler)(const CALLBACKARGUMENT&))
{
    return CMDINFO{name, 0, minArguments, maxArguments, static_cast<CMDHANDLER>(handler)};
}

template <int TYPE, class G, class S>
ATTINFO AttRow(const char* name, typename ATTVALUE<TYPE>::Get (G::*getter)() const,
               void (S::*setter)(typename ATTVALUE<TYPE>::Set))
{
    static_assert(TYPE != ATTTYPE_ENUM, "enumerations take their word table: AttEnumRow");
    return ATTINFO{name,
                   0,
                   TYPE,
                   nullptr,
                   1,
                   std::bit_cast<ATTGETTER>(static_cast<ATTSINGLEGETTER<TYPE>>(getter)),
                   std::bit_cast<ATTSETTER>(static_cast<ATTSINGLESETTER<TYPE>>(setter))};
}

template <class G, class S>
ATTINFO AttEnumRow(const char* name, const CMDENUMWORD* words, int (G::*getter)() const,
                   void (S::*setter)(int))
{
    return ATTINFO{name,
                   0,
                   ATTTYPE_ENUM,
                   words,
                   1,
                   std::bit_cast<ATTGETTER>(static_cast<ATTSINGLEGETTER<ATTTYPE_ENUM>>(getter)),
                   std::bit_cast<ATTSETTER>(static_cast<ATTSINGLESETTER<ATTTYPE_ENUM>>(setter))};
}

// An array of `count` values (count above 1); the accessors take the element index first.
template <int TYPE, class G, class S>
ATTINFO AttArrayRow(const char* name, unsigned int count,
                    typename ATTVALUE<TYPE>::Get (G::*getter)(unsigned long) const,
                    void (S::*setter)(unsigned long, typename ATTVALUE<TYPE>::Set),
                    const CMDENUMWORD* words = nullptr)
{
    return ATTINFO{name,
                   0,
                   TYPE,
                   words,
                   count,
                   std::bit_cast<ATTGETTER>(static_cast<ATTARRAYGETTER<TYPE>>(getter)),
                   std::bit_cast<ATTSETTER>(static_cast<ATTARRAYSETTER<TYPE>>(setter))};
}

#define KORVAN_CMD_END_ROW                                                                                   \
    CMDINFO                                                                                                  \
    {                                                                                                        \
        nullptr, 0, 0, 0, nullptr                                                                            \
    }
#define KORVAN_ATT_END_ROW                                                                                   \
    ATTINFO                                                                                                  \
    {                                                                                                        \
        nullptr, 0, ATTTYPE_END, nullptr, 0, nullptr, nullptr                                                \
    }

// ---------------------------------------------------------------------------------------------------------------
// Registry (indexed by type id)

extern char CMDBASETYPESTRINGS[CMD_MAX_RUNNER_TYPES][CMD_TYPE_NAME_LENGTH];
extern CMDINFO* _CMD_INDEX[CMD_MAX_RUNNER_TYPES];
extern ATTINFO* _ATT_INDEX[CMD_MAX_RUNNER_TYPES];
extern int __CBT_FATHERS[CMD_MAX_RUNNER_TYPES];
extern int g_cmdMaxRunnerTypes;

// The engine's types in id order: X(type, father).
#define KORVAN_ENGINE_CMD_TYPES(X)                                                                           \
    X(CMDBASE, NONE)                                                                                         \
    X(KERNELCOMMANDS, CMDBASE)                                                                               \
    X(VALUEMANAGER, CMDBASE)                                                                                 \
    X(NETMAN, CMDBASE)                                                                                       \
    X(RENDERER, CMDBASE)                                                                                     \
    X(RENDERPASS, CMDBASE)                                                                                   \
    X(VIDEOPLAYER, CMDBASE)                                                                                  \
    X(GAME, CMDBASE)                                                                                         \
    X(SCENE, CMDBASE)                                                                                        \
    X(GUI, CMDBASE)                                                                                          \
    X(GUICONTROL, CMDBASE)                                                                                   \
    X(GUICLICKABLE, GUICONTROL)                                                                              \
    X(GUIPROGRESSBAR, GUICONTROL)                                                                            \
    X(GUIGROUP, GUICLICKABLE)                                                                                \
    X(GUIACTOR, GUICONTROL)                                                                                  \
    X(GUIRESOURCE, GUICONTROL)                                                                               \
    X(GUIBUTTON, GUICLICKABLE)                                                                               \
    X(GUIEDITBOX, GUICLICKABLE)                                                                              \
    X(GUISCROLLBAR, GUICLICKABLE)                                                                            \
    X(GUILABEL, GUICONTROL)                                                                                  \
    X(GUIPICTURE, GUICONTROL)                                                                                \
    X(GUIRICHTEXT, GUICONTROL)                                                                               \
    X(GUIMESSAGESYSTEM, CMDBASE)                                                                             \
    X(RESOURCES, CMDBASE)                                                                                    \
    X(RESOURCE, CMDBASE)                                                                                     \
    X(RESOURCEMASTER, CMDBASE)                                                                               \
    X(GUICONTROLMASTER, RESOURCEMASTER)                                                                      \
    X(GUICLICKABLEMASTER, GUICONTROLMASTER)                                                                  \
    X(ATTACHABLEMASTER, RESOURCEMASTER)                                                                      \
    X(PHYSICMASTER, RESOURCEMASTER)                                                                          \
    X(SCRIPTSMASTER, RESOURCEMASTER)                                                                         \
    X(RENDERTOTEXTUREMASTER, RESOURCEMASTER)                                                                 \
    X(SHADERMASTER, RESOURCEMASTER)                                                                          \
    X(TEXTUREMASTER, RESOURCEMASTER)                                                                         \
    X(TEXTMASTER, ATTACHABLEMASTER)                                                                          \
    X(CURVEMASTER, ATTACHABLEMASTER)                                                                         \
    X(ANIMATEDMODELMASTER, ATTACHABLEMASTER)                                                                 \
    X(ANIMATEDMODELRESOURCE, RESOURCE)                                                                       \
    X(POLYTRAILMASTER, CURVEMASTER)                                                                          \
    X(TESLAMASTER, CURVEMASTER)                                                                              \
    X(PARTICLEEMITTERMASTER, ATTACHABLEMASTER)                                                               \
    X(PARTICLEEMITTERRESOURCE, RESOURCE)                                                                     \
    X(EMITTERMASTER, ATTACHABLEMASTER)                                                                       \
    X(CPRIMITIVE3MASTER, ATTACHABLEMASTER)                                                                   \
    X(FXMASTER, ATTACHABLEMASTER)                                                                            \
    X(SCRIPTEDFXMASTER, ATTACHABLEMASTER)                                                                    \
    X(SOUNDMASTER, ATTACHABLEMASTER)                                                                         \
    X(SOUNDRESOURCE, RESOURCE)                                                                               \
    X(SOUNDFXMASTER, RESOURCEMASTER)                                                                         \
    X(BONEDMODELMASTER, ANIMATEDMODELMASTER)                                                                 \
    X(BONEDMODELRESOURCE, ANIMATEDMODELRESOURCE)                                                             \
    X(DECALMASTER, ATTACHABLEMASTER)                                                                         \
    X(DECALRESOURCE, CMDBASE)                                                                                \
    X(FLASHMASTER, RESOURCEMASTER)                                                                           \
    X(FLASHRESOURCE, RESOURCE)                                                                               \
    X(VIDEOMASTER, RESOURCEMASTER)                                                                           \
    X(MESHDECALMASTER, ATTACHABLEMASTER)                                                                     \
    X(GUIPROGRESSBARMASTER, GUICONTROLMASTER)                                                                \
    X(GUIGROUPMASTER, GUICLICKABLEMASTER)                                                                    \
    X(GUIACTORMASTER, GUICONTROLMASTER)                                                                      \
    X(GUIRESOURCEMASTER, GUICONTROLMASTER)                                                                   \
    X(GUIBUTTONMASTER, GUICLICKABLEMASTER)                                                                   \
    X(GUIEDITBOXMASTER, GUICLICKABLEMASTER)                                                                  \
    X(GUISCROLLBARMASTER, GUICLICKABLEMASTER)                                                                \
    X(GUILABELMASTER, GUICONTROLMASTER)                                                                      \
    X(GUIPICTUREMASTER, GUICONTROLMASTER)                                                                    \
    X(GUIRICHTEXTMASTER, GUICONTROLMASTER)                                                                   \
    X(GUIMESSAGEMASTER, GUICONTROLMASTER)                                                                    \
    X(LIGHTMASTER, ATTACHABLEMASTER)                                                                         \
    X(LIGHTRESOURCE, RESOURCE)                                                                               \
    X(PATHMASTER, ATTACHABLEMASTER)                                                                          \
    X(PATHREPOSITORYMASTER, RESOURCEMASTER)                                                                  \
    X(ACTORRESOURCESMASTER, ATTACHABLEMASTER)                                                                \
    X(RENDERPRIMITIVEMASTER, ATTACHABLEMASTER)                                                               \
    X(RENDERPRIMITIVERESOURCE, RESOURCE)                                                                     \
    X(RenderVertexModelMASTER, ATTACHABLEMASTER)                                                             \
    X(RenderVertexModelRESOURCE, RESOURCE)                                                                   \
    X(COLLISIONMESHMASTER, ATTACHABLEMASTER)                                                                 \
    X(COLLISIONMESHRESOURCE, RESOURCE)                                                                       \
    X(UNISTRINGSMASTER, RESOURCEMASTER)                                                                      \
    X(CURSORMASTER, RESOURCEMASTER)                                                                          \
    X(ACTOR, CMDBASE)                                                                                        \
    X(CAMERA, ACTOR)                                                                                         \
    X(SPAWNER, ACTOR)                                                                                        \
    X(TRIGGER, ACTOR)                                                                                        \
    X(PHYSICWORLD, ACTOR)                                                                                    \
    X(PHYSICFIELD, ACTOR)                                                                                    \
    X(GRAPHACTOR, ACTOR)

constexpr int CMD_ENGINE_TYPE_COUNT = 88;

extern int CMDTYPE_NONEId;
#define KORVAN_CMD_DECLARE_ENGINE_ID(TYPE, FATHER) extern int CMDTYPE_##TYPE##Id;
KORVAN_ENGINE_CMD_TYPES(KORVAN_CMD_DECLARE_ENGINE_ID)
#undef KORVAN_CMD_DECLARE_ENGINE_ID

// One type to register: its name, its id global, its attribute table and its CMD_init. A type without CMD_init
// (its class not built yet, or built above this layer and not handed over) is registered with its father and
// the empty tables.
struct CMDTYPEROW
{
    const char* m_name;
    int* m_id;
    ATTINFO* m_attributes;
    void (*m_init)();
    const int* m_fatherId;
    const char* m_fatherName;
};

#define KORVAN_CMD_ROW(TYPE, FATHER)                                                                         \
    CMDTYPEROW                                                                                               \
    {                                                                                                        \
#TYPE, &CMDTYPE_##TYPE##Id, TYPE::_ATT_##TYPE, &TYPE::CMD_init, nullptr, #FATHER                     \
    }
#define KORVAN_CMD_ROW_EMPTY(TYPE, FATHER)                                                                   \
    CMDTYPEROW                                                                                               \
    {                                                                                                        \
#TYPE, &CMDTYPE_##TYPE##Id, nullptr, nullptr, &CMDTYPE_##FATHER##Id, #FATHER                         \
    }

// Registers the rows in order, going on from g_cmdMaxRunnerTypes; a row that would pass the registry's last
// entry is refused. Then logs the limit message when the registry is full. `caller` names the registering
// function.
void RegisterCmdTypes(const CMDTYPEROW* rows, int count, const char* caller);
// Registers the engine's 88 types (ids 0 to 87) and the native interpreter; the head of
// g_FUNCLIST_CmdLoadRunners.
void LoadRunnersInformation();

unsigned int QuickCmdHash(const char* name);
// Name comparison of the lookups: ignoring case, at most 30 characters.
bool CmdNamesEqual(const char* a, const char* b);
void CalculateHash(CMDINFO* table);
void CalculateHash(ATTINFO* table);
// The command row of that name for the type or its fathers; `wordCount` counts the command word itself.
CMDINFO* FindCommand(const char* name, int type, int wordCount);

// Step 2 of a class's registration, shared by the generated CMD_init of every class.
void CmdInitType(int id, int fatherId, const char* name, const char* fatherName, CMDINFO* commands);

// ---------------------------------------------------------------------------------------------------------------
// Generated members

#define KORVAN_CMD_MEMBERS(CLASS, VIRTUAL, OVERRIDE)                                                         \
public:                                                                                                      \
    static HEAP* CreateHeap()                                                                                \
    {                                                                                                        \
        return GetClassHeap();                                                                               \
    }                                                                                                        \
    static void CMD_init();                                                                                  \
    VIRTUAL int GetCmdType() OVERRIDE;                                                                       \
    VIRTUAL int GetCmdFatherType() OVERRIDE;                                                                 \
    VIRTUAL const char* GetCmdString() OVERRIDE;                                                             \
    VIRTUAL SRESULT RunCmdInto(CMDINFO* command, const CALLBACKARGUMENT& arguments) OVERRIDE;                \
    static CMDINFO _CMD_##CLASS[];                                                                           \
    static ATTINFO _ATT_##CLASS[];

// Inside the body of a scriptable class; its heap is a child of the father's.
#define KORVAN_CMD_DECLARE(CLASS, FATHER)                                                                    \
    KORVAN_HEAP_CHILD(CLASS, FATHER)                                                                         \
    KORVAN_CMD_MEMBERS(CLASS, , override)

// After the class, in the header of a class whose factory or id others use.
#define KORVAN_CMD_EXTERN(CLASS)                                                                             \
    extern int CMDTYPE_##CLASS##Id;                                                                          \
    CLASS* CLASS##Create();                                                                                  \
    extern CLASS* (*CLASS##Creator)();

#define KORVAN_CMD_DEFINE_TYPE_ID(CLASS) int CMDTYPE_##CLASS##Id = -1;

#define KORVAN_CMD_DEFINE_COMMON(CLASS, FATHER)                                                              \
    void CLASS::CMD_init()                                                                                   \
    {                                                                                                        \
        CmdInitType(CMDTYPE_##CLASS##Id, CMDTYPE_##FATHER##Id, #CLASS, #FATHER, _CMD_##CLASS);               \
        InitUserOverridedPropertyGroups<CLASS>();                                                            \
        InitUserHiddenPropertyGroups<CLASS>();                                                               \
    }                                                                                                        \
    int CLASS::GetCmdType()                                                                                  \
    {                                                                                                        \
        return CMDTYPE_##CLASS##Id;                                                                          \
    }                                                                                                        \
    int CLASS::GetCmdFatherType()                                                                            \
    {                                                                                                        \
        return CmdFatherOf(CMDTYPE_##CLASS##Id);                                                             \
    }                                                                                                        \
    const char* CLASS::GetCmdString()                                                                        \
    {                                                                                                        \
        return CmdNameOf(CMDTYPE_##CLASS##Id);                                                               \
    }                                                                                                        \
    SRESULT CLASS::RunCmdInto(CMDINFO* command, const CALLBACKARGUMENT& arguments)                           \
    {                                                                                                        \
        return (this->*(command->m_handler))(arguments);                                                     \
    }

// In the class's .cpp, followed by its two tables.
#define KORVAN_CMD_DEFINE(CLASS, FATHER)                                                                     \
    KORVAN_CMD_DEFINE_COMMON(CLASS, FATHER)                                                                  \
    CLASS* CLASS##Create()                                                                                   \
    {                                                                                                        \
        return new CLASS();                                                                                  \
    }                                                                                                        \
    CLASS* (*CLASS##Creator)() = CLASS##Create;

#define KORVAN_CMD_DEFINE_ABSTRACT(CLASS, FATHER) KORVAN_CMD_DEFINE_COMMON(CLASS, FATHER)

// Per-class hooks run last by CMD_init; no class of the engine adds property groups.
template <class CLASS> void InitUserOverridedPropertyGroups() {}
template <class CLASS> void InitUserHiddenPropertyGroups() {}

// Father and name of a registered id; CMDTYPE_NONEId and "" outside the registry.
int CmdFatherOf(int type);
const char* CmdNameOf(int type);

// The scripting root object, which handles of type 17 name; null while it does not exist.
extern CMDBASE* g_scriptingRootObject;

// ---------------------------------------------------------------------------------------------------------------
// CMDBASE

class CMDBASE
{
public:
    virtual ~CMDBASE();

    KORVAN_HEAP_ROOT(CMDBASE)
    KORVAN_CMD_MEMBERS(CMDBASE, virtual, )

    CMDBASE();
    CMDBASE(const CMDBASE&) = delete;
    CMDBASE& operator=(const CMDBASE&) = delete;

    virtual void SetName(const CONSTANTSTRING<char>& name);
    virtual SRESULT SetAttribute(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetAttributeEval(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetAttributeIndirect(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RunScript(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CleanMyDelays(const CALLBACKARGUMENT& arguments);
    virtual SRESULT InterpolateAtt(const CALLBACKARGUMENT& arguments);
    virtual int GetCmdTypeToSave();
    virtual CMDBASE* GetCmdParent() = 0;
    virtual CMDBASE* FindObjectInMyContext(const char* name) = 0;
    virtual void FindObjectDependencies(int depth, std::map<CMDBASE*, ENTITYDATA*>* objects,
                                        std::set<std::string>* files);
    virtual SRESULT GetPropValue(ATTINFO* attribute, int index);
    virtual float GetAttributeAsFloat(const char* name, int index);
    virtual SRESULT GetAttributeAsSRESULT(ATTINFO* attribute, unsigned int index);
    virtual void GetShortStringAttribute(FIXEDSTRING<512, char>& out, const char* name, int index);
    virtual bool DoCloneAttributes(CMDBASE* source);
    virtual void CloneAttributes(CMDBASE* copy, const char* baseName, int unused);
    virtual void OnCreate();
    virtual void SetAttributeFromSREULT(ATTINFO* attribute, SRESULT* value, unsigned int index);
    virtual ATTINFO* LocateAttributePtr(const char* name, int startType);
    virtual int GetObjectVersion();

    const CONSTANTSTRING<char>& GetName() const { return m_name; }
    const SAFEID& GetSafeId() const { return m_safeId; }

    // What a registry (SAFEINDEX) reads and writes: the handle and the name it files the object under.
    SAFEID& GetIndexId() { return m_safeId; }
    const char* GetIndexName() const { return m_name.S(); }
    void SetIndexName(const char* name) { m_name = name; }

    // Resolves a dotted path from this object; "parent" and "my" are reserved, "#." keeps a dot in a name.
    CMDBASE* FindObject(const char* path, SAFEID context);
    static CMDBASE* GetObject(SAFEID id);
    static int ComputeCommonParent(int a, int b);
    static int LocateEnumCode(const char* word, const CMDENUMWORD* table);

    // Attribute access by name (text, evaluated expressions, script values).
    void SetAttribute(ATTINFO* attribute, int index, const char* text, unsigned int interpreterType);
    bool SetAttributeEval(const char* name, int index, const char* expression, SAFEID context);
    void GetPropStringValue(ATTINFO* attribute, int index, GENSTRING<char>& out);

    // Entity-file text helpers: a name beginning with '_' is a merge key; TransformFromXml appends `in` to
    // `out` with the five XML entity references replaced.
    static bool IsMergeKey(const char* key);
    static void TransformFromXml(GENSTRING<char>& out, GENSTRING<char>& in);

    // Entity files (EntityFiles.cpp): the XML form (base + xmlExtension) is read when it exists, else the
    // binary form; objects made before a failure stay.
    static bool LoadEntitiesFromFile(const char* base, const char* xmlExtension, const char* binaryExtension);
    static bool LoadEntitiesFromXMLFile(const char* path);
    static bool LoadEntitiesFromBinaryFile(const char* path);
    void LoadEntityFromXMLNode(int type, XMLNode properties);
    // Decodes the one value of the attribute's type that starts at cursor (the caller vouches that it is
    // whole; the loader is not used) and hands it to the setter; returns the position after it.
    char* SetBinaryAttribute(ATTINFO* attribute, FILELOADER* loader, int index, char* cursor);
    // An actor in the scene or a new master of its kind's manager; null when it cannot be made.
    static CMDBASE* CreateObject(int type, const char* name);
    static void StartMergeKeyFile(const char* path);
    static void EndMergeKeyFile();
    static char m_mergeKeyCurrentFile[512];

    // Grows `array` from GROUP::myPool to hold `index`, in steps of STEP elements and to at most MAX. True
    // when the array now holds the index; an index at or past MAX leaves it grown to MAX and gives false.
    template <unsigned int MAX, unsigned int STEP, class GROUP>
    static bool GrowArray(GROUP*& array, unsigned int& count, unsigned int index);

    CONSTANTSTRING<char> m_name;
    SAFEID m_safeId;
    CONSTANTSTRING<char> m_registryKey;
};

template <unsigned int MAX, unsigned int STEP, class GROUP>
bool CMDBASE::GrowArray(GROUP*& array, unsigned int& count, unsigned int index)
{
    static_assert(STEP > 0 && MAX > 0, "GrowArray needs a step and a maximum");
    if (index < count)
        return true;
    if (count >= MAX)
        return false;
    unsigned int newCount = index < MAX ? ((index + STEP) / STEP) * STEP : MAX;
    if (newCount > MAX)
        newCount = MAX;
    GROUP* block = static_cast<GROUP*>(GROUP::myPool->ordered_malloc(newCount));
    if (!block)
    {
        LOG::e("GrowArray> ERROR: no memory for %u elements", newCount);
        return false;
    }
    if (array && count > 0)
    {
        // The elements move as they are: no copy or destruction runs.
        std::memcpy(static_cast<void*>(block), static_cast<const void*>(array), sizeof(GROUP) * count);
        GROUP::myPool->ordered_free(array, count);
    }
    for (unsigned int i = count; i < newCount; ++i)
        new (&block[i]) GROUP();
    array = block;
    count = newCount;
    return index < count;
}
