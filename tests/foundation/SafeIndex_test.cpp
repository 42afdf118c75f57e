// Handles and registries: SAFEID, SAFEINDEX slots, serials, names and duplicate actions, SAFETABLE, QUEUE.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ConstString.h"
#include "foundation/Queue.h"
#include "foundation/SafeIndex.h"
#include "foundation/SafeTable.h"
#include "platform/LogRecorder.h"

namespace
{

// Exercises fixed-size registries whose handles combine a serial, a slot and a type, then a table
// of raw pointers and a linked queue. THING is the registered object: it exposes its id and name
// to the registry and counts its destruction in an int that the test owns. The fixture gives a
// test its own four-slot registry, and Add creates a THING and inserts it, so expected handles
// follow from the order of calls. The tests then remove, rename or clash entries and check which
// handles and names still resolve and who owns each object.
class THING
{
public:
    THING(const char* name, int* destroyed) : m_destroyed(destroyed) { m_name = name; }
    virtual ~THING()
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    // Returned by reference because the registry writes through it: the object's id becomes valid
    // on insertion and goes back to NOTVALID on removal.
    SAFEID& GetIndexId() { return m_id; }
    const char* GetIndexName() const { return m_name.S(); }
    void SetIndexName(const char* name) { m_name = name; }

private:
    CONSTANTSTRING<char> m_name;
    SAFEID m_id;
    // Not owned. The counter has to outlive the THING, since the destructor increments it.
    int* m_destroyed;
};

using SMALLINDEX = SAFEINDEX<THING, SAFEIDTYPE_ACTOR, 4, 3>;

class SafeIndexTest : public ::testing::Test
{
protected:
    LOGRECORDER m_log{HOSTLOG_TRACE};

    THING* Make(const char* name) { return new THING(name, &m_destroyed); }
    // The local pointer is lost on return, and Insert does not destroy an object it refuses. Tests
    // that expect a refusal therefore call Make and Insert themselves and keep the pointer.
    SAFEID Add(const char* name, INDEXDUPLICATEACTION action = INDEXDUPLICATE_NONE)
    {
        THING* thing = Make(name);
        return m_index->Insert(thing, action);
    }

    // Declared before m_index so that it outlives it: the registry's destructor destroys the
    // remaining THINGs, and they still write to this counter.
    int m_destroyed = 0;
    std::unique_ptr<SMALLINDEX> m_index = std::make_unique<SMALLINDEX>();
};

TEST(SAFEID, ClearedHandleAndValidity)
{
    SAFEID id;
    // Serial and slot are cleared to -1 because 0 is a real value for both: the first insertion
    // into a registry yields serial 0 in slot 0.
    EXPECT_EQ(id.GetSerial(), -1);
    EXPECT_EQ(id.GetIndex(), -1);
    EXPECT_EQ(id.GetType(), SAFEIDTYPE_NONE);
    EXPECT_FALSE(id.Valid());
    EXPECT_EQ(id, SAFEID::NOTVALID);
    SAFEID actor(77, 12, SAFEIDTYPE_ACTOR);
    EXPECT_TRUE(actor.Valid());
    // Equality covers the type and the serial too, so handles to the same slot can still differ.
    EXPECT_NE(actor, SAFEID(77, 12, SAFEIDTYPE_RESOURCE));
    EXPECT_NE(actor, SAFEID(78, 12, SAFEIDTYPE_ACTOR));
    actor.Clean();
    EXPECT_EQ(actor, SAFEID::NOTVALID);
}

TEST_F(SafeIndexTest, SlotsInOrderThenFreedSlotFirstWithNextSerial)
{
    SAFEID a = Add("a");
    SAFEID b = Add("b");
    SAFEID c = Add("c");
    // Serials count insertions from 0 and slots are filled from the lowest, so the two numbers
    // agree until a slot is reused.
    EXPECT_EQ(a, SAFEID(0, 0, SAFEIDTYPE_ACTOR));
    EXPECT_EQ(b, SAFEID(1, 1, SAFEIDTYPE_ACTOR));
    EXPECT_EQ(c, SAFEID(2, 2, SAFEIDTYPE_ACTOR));

    THING* second = (*m_index)[b];
    ASSERT_NE(second, nullptr);
    // Remove only unregisters. The object survives with a cleared id and belongs to the caller,
    // hence the delete below.
    ASSERT_TRUE(m_index->Remove(b));
    EXPECT_EQ(second->GetIndexId(), SAFEID::NOTVALID);
    EXPECT_EQ((*m_index)[b], nullptr);
    EXPECT_EQ((*m_index)["b"], nullptr);
    delete second;

    SAFEID d = Add("d");
    // The fourth insertion takes serial 3 but lands in slot 1, which b gave up, ahead of the never
    // used slot 3.
    EXPECT_EQ(d, SAFEID(3, 1, SAFEIDTYPE_ACTOR));
    // Handle b is serial 1 in slot 1. The slot now holds serial 3, so the mismatch makes the
    // lookup fail instead of returning d.
    EXPECT_EQ((*m_index)[b], nullptr);
    ASSERT_NE((*m_index)[d], nullptr);
    EXPECT_STREQ((*m_index)[d]->GetIndexName(), "d");
    // The stale handle names the reused slot but removes nothing.
    EXPECT_FALSE(m_index->Remove(b));
    EXPECT_NE((*m_index)[d], nullptr);
    EXPECT_EQ(m_index->GetCount(), 3);
    // A handle of another kind, or with the slot out of range, resolves to nothing.
    EXPECT_EQ((*m_index)[SAFEID(3, 1, SAFEIDTYPE_RESOURCE)], nullptr);
    EXPECT_EQ((*m_index)[SAFEID(3, 9, SAFEIDTYPE_ACTOR)], nullptr);

    std::vector<std::string> order;
    // The walk ends at -1. It follows insertion order, not slot order: d sits in slot 1 but comes
    // after c in slot 2.
    for (int slot = m_index->GetFirstUsed(); slot != -1; slot = m_index->GetNextUsed(slot))
        order.push_back(m_index->GetAt(slot)->GetIndexName());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "d"}));
}

TEST_F(SafeIndexTest, FullTableRefusesWithMessage)
{
    for (const char* name : {"a", "b", "c", "d"})
        EXPECT_TRUE(Add(name).Valid());
    THING* extra = Make("e");
    // A refused insertion leaves the object alive and without an id, so the test still owns it.
    EXPECT_EQ(m_index->Insert(extra, INDEXDUPLICATE_NONE), SAFEID::NOTVALID);
    EXPECT_TRUE(m_log.SawLine("SAFEINDEX::Insert> ERROR!!! Table is full"));
    EXPECT_FALSE(extra->GetIndexId().Valid());
    delete extra;
    // Deleting one makes room again.
    ASSERT_TRUE(m_index->Delete(SAFEID(2, 2, SAFEIDTYPE_ACTOR)));
    // One destruction is the manual delete of extra, the other is Delete, which destroys the
    // object as well as freeing its slot.
    EXPECT_EQ(m_destroyed, 2);
    // The refused insertion used up no serial: a to d took 0 to 3, so f gets 4, in the slot just
    // freed.
    EXPECT_EQ(Add("f"), SAFEID(4, 2, SAFEIDTYPE_ACTOR));
}

TEST_F(SafeIndexTest, NamesCompareIgnoringCase)
{
    SAFEID id = Add("MainCamera");
    EXPECT_EQ((*m_index)["maincamera"], (*m_index)[id]);
    EXPECT_EQ((*m_index)["MAINCAMERA"], (*m_index)[id]);
    EXPECT_EQ((*m_index)["MainCamer"], nullptr);
    // The cast selects lookup by name; a null name finds nothing.
    EXPECT_EQ((*m_index)[static_cast<const char*>(nullptr)], nullptr);
    // Many names in few buckets: every one is still found.
    auto big = std::make_unique<SAFEINDEX<THING, SAFEIDTYPE_ACTOR, 64, 3>>();
    // Spreading 64 names over 3 buckets puts at least 22 in one of them, so lookups must get past
    // other names in the same bucket.
    for (int i = 0; i < 64; ++i)
    {
        THING* thing = Make(("n" + std::to_string(i)).c_str());
        big->Insert(thing, INDEXDUPLICATE_NONE);
    }
    for (int i = 0; i < 64; ++i)
        ASSERT_NE((*big)[("N" + std::to_string(i)).c_str()], nullptr) << i;
    // The fixture's own registry is empty here, so all 64 destructions come from this one.
    big.reset();
    EXPECT_EQ(m_destroyed, 64);
}

TEST_F(SafeIndexTest, EachDuplicateActionOnInsert)
{
    // One row gives the expected state after "HERO" is inserted while "Hero" is registered. The
    // two names clash because case is ignored.
    struct EXPECTED
    {
        INDEXDUPLICATEACTION action;
        // Null means that the new object was destroyed.
        const char* newName; // the new object's name afterwards
        const char* oldName; // the found object's name afterwards (null: destroyed)
        bool newRegistered;  // the new object holds a slot
        bool handleIsOld;    // the caller receives the found object's handle
        const char* message;
    };
    // Renamed objects take the spelling of the name already registered plus a number, so RENAMENEW
    // turns "HERO" into "Hero-1", not "HERO-1".
    const EXPECTED cases[] = {
        {INDEXDUPLICATE_NONE, "HERO", "Hero", true, false, nullptr},
        {RENAMEOLD, "HERO", "Hero0", true, false,
         "SAFEINDEX::ApplyDuplicateAction> Used RENAMEOLD (name: Hero0)"},
        {RENAMENEW, "Hero-1", "Hero", true, false,
         "SAFEINDEX::ApplyDuplicateAction> Used RENAMENEW (name: Hero-1)"},
        {DELETEOLD, "HERO", nullptr, true, true,
         "SAFEINDEX::ApplyDuplicateAction> Used DELETEOLD (name: Hero)"},
        {DELETENEW, nullptr, "Hero", false, true,
         "SAFEINDEX::ApplyDuplicateAction> Used DELETENEW (name: Hero)"},
        {USEOLD, "HERO", "Hero", false, true, "SAFEINDEX::ApplyDuplicateAction> Used USEOLD (name: Hero)"},
    };
    for (const EXPECTED& c : cases)
    {
        SCOPED_TRACE(c.action);
        m_index = std::make_unique<SMALLINDEX>();
        // Reset only after the registry is replaced: destroying the previous one also destroys the
        // last row's objects, which would be counted here.
        m_destroyed = 0;
        // Without this, a message from an earlier row could satisfy the check below.
        m_log.Clear();
        THING* old = Make("Hero");
        SAFEID oldId = m_index->Insert(old, INDEXDUPLICATE_NONE);
        THING* fresh = Make("HERO");
        // Insert takes the pointer by reference and nulls it when it destroys the new object. The
        // second copy, fresh, keeps the address for the comparisons.
        THING* pointer = fresh;
        SAFEID id = m_index->Insert(pointer, c.action);

        // DELETEOLD also returns the old handle: the new object takes over the slot and serial of
        // the one it replaces.
        EXPECT_EQ(id == oldId, c.handleIsOld);
        // Each null name in the row stands for one destroyed object.
        EXPECT_EQ(m_destroyed, (c.oldName ? 0 : 1) + (c.newName ? 0 : 1));
        if (c.oldName)
        {
            EXPECT_STREQ(old->GetIndexName(), c.oldName);
        }
        if (!c.newName)
        {
            EXPECT_EQ(pointer, nullptr);
        }
        else
        {
            EXPECT_STREQ(fresh->GetIndexName(), c.newName);
            // For USEOLD the returned handle resolves to old, so this comparison is false and
            // fresh has no valid id.
            EXPECT_EQ((*m_index)[id] == fresh, c.newRegistered);
            EXPECT_EQ(fresh->GetIndexId().Valid(), c.newRegistered);
        }
        if (c.message)
        {
            EXPECT_TRUE(m_log.SawLine(c.message));
        }
        // Only the two rename actions get here. INDEXDUPLICATE_NONE is left out because its two
        // names still match each other, so a lookup cannot tell them apart.
        if (c.oldName && c.newRegistered && c.action != INDEXDUPLICATE_NONE)
        {
            EXPECT_EQ((*m_index)[c.oldName], old);
            EXPECT_EQ((*m_index)[c.newName], fresh);
        }
        if (c.action == INDEXDUPLICATE_NONE)
        {
            // With both names kept, the lookup returns the object inserted first.
            EXPECT_EQ((*m_index)["hero"], old);
        }
        if (c.action == DELETEOLD)
        {
            EXPECT_EQ((*m_index)["hero"], fresh);
            EXPECT_EQ(m_index->GetCount(), 1);
        }
        // USEOLD leaves the new object alive but unregistered, so the test has to free it.
        if (c.action == USEOLD)
            delete fresh;
    }
}

TEST_F(SafeIndexTest, ChangeNameRenamesReindexesAndAppliesTheAction)
{
    SAFEID a = Add("alpha");
    SAFEID b = Add("beta");
    // "Gamma" is not taken, so the name is used as given and RENAMENEW has no effect.
    m_index->ChangeName(b, "Gamma", RENAMENEW);
    EXPECT_EQ((*m_index)["gamma"], (*m_index)[b]);
    EXPECT_EQ((*m_index)["beta"], nullptr);

    // Renaming onto a taken name appends the registry's serial counter (2 insertions so far).
    m_index->ChangeName(b, "ALPHA", RENAMENEW);
    EXPECT_STREQ((*m_index)[b]->GetIndexName(), "alpha2");
    EXPECT_EQ((*m_index)["alpha"], (*m_index)[a]);
    EXPECT_EQ((*m_index)["alpha2"], (*m_index)[b]);

    // No duplicate action is applied here: both objects end up named "alpha2" and both stay
    // registered.
    m_index->DirectChangeName(a, "alpha2");
    EXPECT_EQ(m_index->GetCount(), 2);
    // Slot 0 is in use, but by serial 0 and not 9, so the call must leave its object's name alone.
    m_index->ChangeName(SAFEID(9, 0, SAFEIDTYPE_ACTOR), "nobody", RENAMENEW);
    EXPECT_STREQ((*m_index)[a]->GetIndexName(), "alpha2");
}

TEST_F(SafeIndexTest, ChangeNameWithDeleteActionsKeepsTheRegistryConsistent)
{
    SAFEID a = Add("a");
    SAFEID b = Add("b");
    // Kept as a pointer because handle b stops resolving once the object moves.
    THING* moved = (*m_index)[b];
    // "A" clashes with "a". DELETEOLD destroys that object, and the renamed one moves into its
    // slot and answers to handle a.
    m_index->ChangeName(b, "A", DELETEOLD);
    EXPECT_EQ(m_destroyed, 1);
    EXPECT_EQ((*m_index)[a], moved);
    EXPECT_EQ((*m_index)[b], nullptr);
    EXPECT_EQ(m_index->GetCount(), 1);
    // The renamed object's old slot is free again and is reused first.
    EXPECT_EQ(Add("c").GetIndex(), 1);

    // The handle of the "c" just added: third insertion, so serial 2, in the reused slot 1. The
    // rename itself consumed no serial.
    SAFEID c(2, 1, SAFEIDTYPE_ACTOR);
    // Here the object being renamed is the one destroyed, and the holder of the name stays.
    m_index->ChangeName(c, "a", DELETENEW);
    EXPECT_EQ(m_destroyed, 2);
    EXPECT_EQ((*m_index)[c], nullptr);
    EXPECT_EQ(m_index->GetCount(), 1);
    EXPECT_EQ(Add("d").GetIndex(), 1);

    std::vector<std::string> order;
    for (int slot = m_index->GetFirstUsed(); slot != -1; slot = m_index->GetNextUsed(slot))
        order.push_back(m_index->GetAt(slot)->GetIndexName());
    EXPECT_EQ(order, (std::vector<std::string>{"A", "d"}));
}

TEST_F(SafeIndexTest, DestructorDestroysWhatIsStillRegistered)
{
    Add("a");
    SAFEID b = Add("b");
    Add("c");
    m_index->Delete(b);
    EXPECT_EQ(m_destroyed, 1);
    m_index.reset();
    // The destructor adds the two objects left to the one already deleted, so nothing is destroyed
    // twice.
    EXPECT_EQ(m_destroyed, 3);
}

TEST(SAFETABLE, HandlesInSlotsStaleHandlesAndFullTable)
{
    LOGRECORDER log(HOSTLOG_TRACE);
    // Only the addresses are used. The table does not own what it points to, so stack objects will
    // do.
    int objects[4];
    auto table = std::make_unique<SAFETABLE<int*, SAFEIDTYPE_VERTEXBUFFER, 3>>();
    SAFEID a = table->Push(&objects[0], SAFEIDTYPE_VERTEXBUFFER);
    SAFEID b = table->Push(&objects[1], SAFEIDTYPE_VERTEXBUFFER);
    SAFEID c = table->Push(&objects[2], SAFEIDTYPE_VERTEXBUFFER);
    EXPECT_EQ(b, SAFEID(1, 1, SAFEIDTYPE_VERTEXBUFFER));
    EXPECT_EQ(table->Push(&objects[3], SAFEIDTYPE_VERTEXBUFFER), SAFEID::NOTVALID);
    EXPECT_TRUE(log.SawLine("SAFETABLE::Insert> ERROR!!! Table is full"));
    EXPECT_EQ((*table)[b], &objects[1]);

    EXPECT_TRUE(table->Remove(b));
    // The first call made the handle stale, so removing it again reports failure.
    EXPECT_FALSE(table->Remove(b));
    SAFEID d = table->Push(&objects[3], SAFEIDTYPE_VERTEXBUFFER);
    // The refused push consumed no serial, so this one gets 3 and reuses slot 1.
    EXPECT_EQ(d, SAFEID(3, 1, SAFEIDTYPE_VERTEXBUFFER));
    EXPECT_EQ((*table)[b], nullptr);
    EXPECT_EQ((*table)[d], &objects[3]);
    EXPECT_EQ((*table)[SAFEID::NOTVALID], nullptr);

    std::vector<int*> order;
    for (int slot = table->GetFirstUsed(); slot != -1; slot = table->GetNextUsed(slot))
        order.push_back(table->GetAt(slot));
    EXPECT_EQ(order, (std::vector<int*>{&objects[0], &objects[2], &objects[3]}));
    EXPECT_EQ((*table)[a], &objects[0]);
    EXPECT_EQ((*table)[c], &objects[2]);
}

// A queue node that appends its letter to a shared string when destroyed, so a test can read both
// which nodes died and in what order.
class LINK : public QUEUEOBJECT
{
public:
    LINK(char name, std::string* destroyed) : m_name(name), m_destroyed(destroyed) {}
    ~LINK() override { *m_destroyed += m_name; }
    char m_name;
    std::string* m_destroyed;
};

// Spells out the letters from the head until GetNext returns null.
std::string Order(const QUEUE<LINK>& queue)
{
    std::string order;
    for (LINK* link = queue.GetFirst(); link; link = QUEUE<LINK>::GetNext(link))
        order += link->m_name;
    return order;
}

TEST(QUEUE, AddsAtTheHeadUnqueuesAndDestroysOnClear)
{
    std::string destroyed;
    QUEUE<LINK> queue;
    LINK* a = new LINK('a', &destroyed);
    LINK* b = new LINK('b', &destroyed);
    LINK* c = new LINK('c', &destroyed);
    queue.Queue(a);
    queue.Queue(b);
    queue.Queue(c);
    EXPECT_EQ(Order(queue), "cba");
    EXPECT_EQ(queue.GetCount(), 3);

    // Taking out the middle node joins c and a directly and clears b's own links. The node is not
    // destroyed.
    queue.UnQueue(b);
    EXPECT_EQ(Order(queue), "ca");
    EXPECT_EQ(a->GetPrev(), c);
    EXPECT_EQ(b->GetNext(), nullptr);
    EXPECT_EQ(b->GetPrev(), nullptr);
    queue.UnQueue(c);
    EXPECT_EQ(Order(queue), "a");
    // Unqueued nodes belong to the caller, while Clear below destroys the one still linked.
    delete b;
    delete c;
    EXPECT_EQ(destroyed, "bc");

    queue.Clear();
    EXPECT_EQ(destroyed, "bca");
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.GetFirst(), nullptr);
}

} // namespace
