// The object base: dotted paths with "parent", "my", "#." escapes and root names, objects from handles, and
// the naming of copies.
#include <gtest/gtest.h>

#include <string>

#include "CmdProbe.h"
#include "command/CmdMgr.h"

namespace
{
// Resolves dotted paths against a small object tree built afresh for each test: root holds obj and
// ab, obj holds dotted and hashed, and ab holds c. The links are plain pointers both ways, child
// lists for going down and m_parent for "parent". GetRootProbe hands out s_rootNamed, so a test
// can make a registered root name resolve or come back null by setting that pointer. The tests
// that touch globals put them back themselves.
PROBE* s_rootNamed = nullptr;

CMDBASE* GetRootProbe()
{
    return s_rootNamed;
}

// The scripting root's stand-in: resolves root names before its own children.
class ROOTPROBE : public PROBE
{
public:
    // A root name wins over a child of the same name. When the lookup gives null, because no row
    // matches or the row's getter returns null, the children are still searched.
    CMDBASE* FindObjectInMyContext(const char* name) override
    {
        CMDBASE* rooted = CMDMGR::GetRootNamespaceObject(name);
        return rooted ? rooted : PROBE::FindObjectInMyContext(name);
    }
};

class CmdBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterProbeTypes();
        Name(root, "root");
        Name(obj, "obj");
        Name(dotted, "sub.name");
        Name(hashed, "a#b");
        Name(ab, "a.b");
        Name(c, "c");
        Adopt(root, obj);
        Adopt(obj, dotted);
        Adopt(obj, hashed);
        Adopt(root, ab);
        Adopt(ab, c);
    }

    static void Name(CMDBASE& object, const char* name)
    {
        CONSTANTSTRING<char> text;
        text = name;
        object.SetName(text);
    }
    // Does not take the child off an earlier parent's list; only its m_parent moves.
    static void Adopt(PROBE& parent, PROBE& child)
    {
        parent.m_children.push_back(&child);
        child.m_parent = &parent;
    }

    ROOTPROBE root;
    PROBE obj, dotted, hashed, ab, c;
};

TEST_F(CmdBaseTest, PathsResolveSegmentBySegment)
{
    EXPECT_EQ(root.FindObject("obj", SAFEID()), &obj);
    EXPECT_EQ(root.FindObject("OBJ.sub#.name", SAFEID()), &dotted);
    EXPECT_EQ(root.FindObject("a#.b.c", SAFEID()), &c);
    EXPECT_EQ(root.FindObject("obj.a#b", SAFEID()), &hashed);
    EXPECT_EQ(root.FindObject("obj.missing.c", SAFEID()), nullptr);
    // Without the escape the path asks obj for a child called "sub", and there is none.
    EXPECT_EQ(root.FindObject("obj.sub.name", SAFEID()), nullptr);
    EXPECT_EQ(dotted.FindObject("parent.parent", SAFEID()), &root);
    EXPECT_EQ(c.FindObject("Parent.parent.obj", SAFEID()), &obj);
    EXPECT_EQ(root.FindObject(nullptr, SAFEID()), nullptr);
}

TEST_F(CmdBaseTest, AFirstSegmentWithARestIsCutTo127Characters)
{
    PROBE longNamed;
    Name(longNamed, std::string(127, 'x').c_str());
    Adopt(root, longNamed);
    // c now sits in two child lists, but its m_parent is longNamed.
    Adopt(longNamed, c);
    // 127 is the longest first segment that survives whole, and 128 is the first to lose a
    // character. Either way 127 x's remain, which is longNamed's name.
    for (size_t length : {127u, 128u, 511u, 512u, 2000u})
        EXPECT_EQ(root.FindObject((std::string(length, 'x') + ".c").c_str(), SAFEID()), &c) << length;
    // The cut applies to the name once its escapes are removed.
    EXPECT_EQ(root.FindObject((std::string(600, 'x') + "#.y.c").c_str(), SAFEID()), &c);
    // Without a rest the name is looked up whole.
    EXPECT_EQ(root.FindObject(std::string(128, 'x').c_str(), SAFEID()), nullptr);
    EXPECT_EQ(root.FindObject(std::string(127, 'x').c_str(), SAFEID()), &longNamed);
}

TEST_F(CmdBaseTest, MyIsTheCallingContextWhereverThePathStarts)
{
    PROBE* saved = static_cast<PROBE*>(g_scriptingRootObject);
    g_scriptingRootObject = &ab;
    SAFEID rootId(0, 0, SAFEIDTYPE_SCRIPTINGROOT);
    // obj is no ancestor of ab, so the answer can come only from the handle.
    EXPECT_EQ(obj.FindObject("my", rootId), &ab);
    EXPECT_EQ(dotted.FindObject("MY.c", rootId), &c);
    // A stale serial still names the scripting root.
    EXPECT_EQ(CMDBASE::GetObject(SAFEID(1234, 5, SAFEIDTYPE_SCRIPTINGROOT)), &ab);
    g_scriptingRootObject = saved;
    EXPECT_EQ(obj.FindObject("my", SAFEID()), nullptr);
}

TEST_F(CmdBaseTest, RootNamesResolveThroughTheRootObject)
{
    int savedRows = CMDMGR::s_rootNamespaceObjectCount;
    s_rootNamed = &c;
    CMDMGR::RegisterRootNamespaceObject("h6probe", GetRootProbe);
    EXPECT_EQ(root.FindObject("H6PROBE", SAFEID()), &c);
    EXPECT_EQ(root.FindObject("h6probe.parent", SAFEID()), &ab);
    s_rootNamed = nullptr;
    // The row is still registered, but its getter now gives null and root has no child of that
    // name.
    EXPECT_EQ(root.FindObject("h6probe", SAFEID()), nullptr);
    // Lowering the count drops the row added above.
    CMDMGR::s_rootNamespaceObjectCount = savedRows;
}

TEST_F(CmdBaseTest, HandlesOfSubsystemsNotBuiltResolveToNothing)
{
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 16})
        EXPECT_EQ(CMDBASE::GetObject(SAFEID(0, 0, static_cast<SAFEIDTYPE>(type))), nullptr) << type;
}

TEST_F(CmdBaseTest, CloneNamesTheCopyAfterTheFirstFreeNumber)
{
    PROBE box1, box2, copy;
    Name(box1, "Box_001");
    Name(box2, "box_002");
    Adopt(root, box1);
    Adopt(root, box2);
    // The numbers are checked against the children of obj's parent, root, ignoring case: "Box_001"
    // and "box_002" are taken, so 3 is the first free one.
    obj.CloneAttributes(&copy, "Box", 0);
    EXPECT_STREQ(copy.GetName().S(), "Box_003");

    // A source without a parent takes 1; without a base name the copy keeps its name.
    root.CloneAttributes(&copy, "Lamp", 0);
    EXPECT_STREQ(copy.GetName().S(), "Lamp_001");
    root.CloneAttributes(&copy, nullptr, 0);
    EXPECT_STREQ(copy.GetName().S(), "Lamp_001");
}

TEST_F(CmdBaseTest, SetNameCopiesAndEmptyClears)
{
    Name(obj, "renamed");
    // The object's own name is the source here, so the setter must not lose it while replacing it.
    obj.SetName(obj.GetName());
    EXPECT_STREQ(obj.GetName().S(), "renamed");
    Name(obj, "");
    EXPECT_STREQ(obj.GetName().S(), "");
}
} // namespace
