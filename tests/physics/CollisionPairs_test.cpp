// The collision pass against a plain walk over every pair of registered copies written here from the rule
// (the same-actor and group/mask filters, the screen test of valid screen boxes, the world test through the
// dispatch with no bounds at all): random scenes of several mixes of kinds, groups, masks and tests, changed
// between passes (moves, turns, copies leaving and joining the list, groups, masks and kinds set through the
// interpreter), give the same world and screen contacts in the same order and the same dispatch messages; and
// a delivery in which receivers delete other actors hands out what the held deletions leave; and primitives
// exactly touching along each axis (the sweep's axis) are found, a hair apart not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "CollisionFixture.h"
#include "scripting/ScriptCalls.h"

namespace
{
using CONTACTLIST = std::vector<std::pair<const CPRIMITIVE3RESOURCE*, const CPRIMITIVE3RESOURCE*>>;

CONTACTLIST Listed(const std::vector<CONTACT3>& contacts)
{
    CONTACTLIST list;
    for (const CONTACT3& contact : contacts)
        list.emplace_back(contact.m_receiver, contact.m_other);
    return list;
}

struct REFERENCEPASS
{
    CONTACTLIST m_world;
    CONTACTLIST m_screen;
    // Screen pairs with a custom collider: each logs that no callback exists.
    int m_customScreenPairs = 0;
};

void Append(CPRIMITIVE3RESOURCE* a, CPRIMITIVE3RESOURCE* b, CONTACTLIST& list)
{
    if ((a->GetCollisionMask() & b->GetCollisionGroup()) != 0)
        list.emplace_back(a, b);
    if ((b->GetCollisionMask() & a->GetCollisionGroup()) != 0)
        list.emplace_back(b, a);
}

// Every pair of the list, newest first, as the rule gives it.
REFERENCEPASS ReferenceWalk()
{
    REFERENCEPASS pass;
    for (CPRIMITIVE3RESOURCE* a = g_CPRIMITIVE3Manager->GetRegistered().GetFirst(); a;
         a = QUEUE<CPRIMITIVE3RESOURCE>::GetNext(a))
    {
        for (CPRIMITIVE3RESOURCE* b = QUEUE<CPRIMITIVE3RESOURCE>::GetNext(a); b;
             b = QUEUE<CPRIMITIVE3RESOURCE>::GetNext(b))
        {
            if (!a->GetPrimitive() || !b->GetPrimitive() || a->m_actorId == b->m_actorId)
                continue;
            if ((a->GetCollisionMask() & b->GetCollisionGroup()) == 0 &&
                (b->GetCollisionMask() & a->GetCollisionGroup()) == 0)
                continue;
            const int testA = a->GetCollisionTest(), testB = b->GetCollisionTest();
            if (testA != COLLISIONTEST_WORLD && testB != COLLISIONTEST_WORLD)
            {
                if (a->GetPrimitiveType() == CPRIMITIVE3TYPE_CUSTOMCOLLIDER ||
                    b->GetPrimitiveType() == CPRIMITIVE3TYPE_CUSTOMCOLLIDER)
                    ++pass.m_customScreenPairs;
                else if (a->IsScreenBoxValid() && b->IsScreenBoxValid() &&
                         COLLISIONTESTS::TestOOBox2OOBox2(a->GetScreenBox(), b->GetScreenBox()))
                    Append(a, b, pass.m_screen);
            }
            if (testA != COLLISIONTEST_SCREEN && testB != COLLISIONTEST_SCREEN &&
                CPRIMITIVE3MANAGER::CheckCollisionPrimitives(a->GetPrimitive(), b->GetPrimitive(), nullptr))
                Append(a, b, pass.m_world);
        }
    }
    return pass;
}

// One mix of the random scenes.
struct MIX
{
    const char* m_name;
    unsigned m_seed;
    std::vector<int> m_kinds;
    std::vector<int> m_tests;
    // Groups and masks drawn from 0 .. m_bits - 1; 0 puts every master in group 1 with mask 1.
    int m_bits;
    // Half the side of the cube the actors stand in (in front of the camera).
    float m_spread;
};

const std::vector<MIX>& Mixes()
{
    static const std::vector<MIX> s_mixes = {
        {"spheres and boxes in the world",
         11u,
         {CPRIMITIVE3TYPE_SPHERE, CPRIMITIVE3TYPE_OOBOX},
         {COLLISIONTEST_WORLD},
         8,
         3.0f},
        {"every kind, world and screen",
         23u,
         {CPRIMITIVE3TYPE_SPHERE, CPRIMITIVE3TYPE_OOBOX, CPRIMITIVE3TYPE_CAPSULE, CPRIMITIVE3TYPE_PLANE,
          CPRIMITIVE3TYPE_CUSTOMCOLLIDER, CPRIMITIVE3TYPE_SEGMENT},
         {COLLISIONTEST_WORLD, COLLISIONTEST_SCREEN, COLLISIONTEST_WORLDANDSCREEN},
         4,
         4.0f},
        {"one class that selects itself",
         37u,
         {CPRIMITIVE3TYPE_SPHERE, CPRIMITIVE3TYPE_OOBOX, CPRIMITIVE3TYPE_CAPSULE},
         {COLLISIONTEST_WORLD, COLLISIONTEST_WORLDANDSCREEN},
         0,
         2.5f},
        {"many groups, far apart",
         41u,
         {CPRIMITIVE3TYPE_SPHERE, CPRIMITIVE3TYPE_OOBOX, CPRIMITIVE3TYPE_CAPSULE},
         {COLLISIONTEST_WORLD},
         64,
         30.0f},
    };
    return s_mixes;
}

class CollisionPairsTest : public CollisionTest
{
protected:
    float Uniform(float low, float high)
    {
        return std::uniform_real_distribution<float>(low, high)(m_random);
    }
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

    VECTOR3 Place(float spread)
    {
        return VECTOR3(Uniform(-spread, spread), Uniform(-spread, spread), 15.0f + Uniform(-spread, spread));
    }

    // Thin, long or even sizes.
    VECTOR3 Size()
    {
        switch (Pick(4))
        {
        case 0:
            return VECTOR3(0.05f, Uniform(1, 6), Uniform(1, 6));
        case 1:
            return VECTOR3(Uniform(0.2f, 1), Uniform(2, 6), Uniform(0.2f, 1));
        default:
        {
            const float size = Uniform(0.3f, 2);
            return VECTOR3(size, size, size);
        }
        }
    }

    QUATERNION Turn() { return QUATERNION(Uniform(0, 360), Uniform(0, 360), Uniform(0, 360)); }

    // Group or mask bits of the mix.
    int Bits() { return m_mix->m_bits ? Pick(m_mix->m_bits) : 1; }

    void Build(const MIX& mix, int masters, int actors)
    {
        m_mix = &mix;
        m_random.seed(mix.m_seed);
        for (int m = 0; m < masters; ++m)
        {
            const std::string name = "shape" + std::to_string(mix.m_seed) + "_" + std::to_string(m);
            m_masters.push_back(
                AddPrimitive(name.c_str(), mix.m_kinds[Pick(static_cast<int>(mix.m_kinds.size()))], Bits(),
                             Bits(), mix.m_tests[Pick(static_cast<int>(mix.m_tests.size()))]));
        }
        for (int i = 0; i < actors; ++i)
            AddActor();
    }

    RECORDINGACTOR* AddActor()
    {
        const std::string name = "body" + std::to_string(m_serial++);
        RECORDINGACTOR* actor =
            Body(name.c_str(), m_masters[Pick(static_cast<int>(m_masters.size()))], Place(m_mix->m_spread));
        // Every contact handed out is recorded; with m_deleting every fifth actor deletes the one made before
        // it at its first contact, noting how many contacts had been handed out by then.
        const SAFEID victim =
            m_deleting && m_serial % 5 == 0 && !m_actorIds.empty() ? m_actorIds.back() : SAFEID();
        actor->m_onContact = [this, victim](const CONTACT3& contact)
        {
            m_delivered.emplace_back(contact.m_receiver, contact.m_other);
            bool already = !victim.Valid();
            for (const auto& deletion : m_deletions)
                already = already || deletion.first == victim;
            if (!already && g_scene->ActorGet(victim))
            {
                m_deletions.emplace_back(victim, m_delivered.size());
                g_scene->DeleteActor(victim);
            }
        };
        actor->SetAng(Turn());
        actor->SetResourcesScale(0, Size());
        // A third of them carry a second primitive, which never meets the first.
        if (Pick(3) == 0)
        {
            actor->SetResources(
                1, CONSTANTSTRING<char>(m_masters[Pick(static_cast<int>(m_masters.size()))]->GetFullName()));
            actor->SetResourcesPos(1, VECTOR3(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)));
            actor->SetResourcesScale(1, Size());
        }
        m_actors.push_back(actor);
        m_actorIds.push_back(actor->GetSafeId());
        return actor;
    }

    // Drops a deleted actor from the scene's lists.
    void Forget(const SAFEID& id)
    {
        for (size_t i = 0; i < m_actorIds.size(); ++i)
        {
            if (m_actorIds[i] == id)
            {
                m_actorIds.erase(m_actorIds.begin() + static_cast<long>(i));
                m_actors.erase(m_actors.begin() + static_cast<long>(i));
                return;
            }
        }
    }

    // Moves and turns, actors leaving and joining, a new actor, and a master's group, mask or kind set
    // through the interpreter.
    void Change()
    {
        for (RECORDINGACTOR* actor : m_actors)
        {
            switch (Pick(8))
            {
            case 0:
            case 1:
                actor->SetPos(Place(m_mix->m_spread));
                break;
            case 2:
                actor->SetAng(Turn());
                break;
            case 3:
                actor->Activate(!actor->IsActive());
                break;
            default:
                break;
            }
        }
        AddActor();
        CPRIMITIVE3MASTER* master = m_masters[Pick(static_cast<int>(m_masters.size()))];
        const SAFEID id = master->GetSafeId();
        switch (Pick(3))
        {
        case 0:
            ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set CollisionGroup " + std::to_string(Bits()), id));
            break;
        case 1:
            ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set CollisionMask " + std::to_string(Bits()), id));
            break;
        default:
        {
            const int kind = m_mix->m_kinds[Pick(static_cast<int>(m_mix->m_kinds.size()))];
            ASSERT_TRUE(SCRIPTCALLS::RunNative(
                std::string("my.Set PrimitiveType ") + CPRIMITIVE3TYPESTRINGS[kind], id));
            break;
        }
        }
    }

    // The dispatch's messages of one pass, in order.
    std::vector<std::string> DispatchMessages() const
    {
        std::vector<std::string> messages;
        for (const std::string& line : m_log.Lines())
        {
            if (line.find("NoCollisionTest>") != std::string::npos ||
                line.find("without a collider callback") != std::string::npos)
                messages.push_back(line);
        }
        return messages;
    }

    // The pass of the manager's step against the walk on the same primitives, before the delivery.
    void ComparePass(const char* what, int round)
    {
        Frame(0.1f);
        g_CPRIMITIVE3Manager->Step();
        m_log.Clear();
        g_CPRIMITIVE3Manager->CheckCollisions();
        const std::vector<std::string> passMessages = DispatchMessages();
        const int customScreen = m_log.CountHolding("No Callback 4");
        m_log.Clear();
        const REFERENCEPASS reference = ReferenceWalk();
        const std::vector<std::string> walkMessages = DispatchMessages();
        EXPECT_EQ(Listed(g_CPRIMITIVE3Manager->GetWorldContacts()), reference.m_world)
            << what << ", round " << round;
        EXPECT_EQ(Listed(g_CPRIMITIVE3Manager->GetScreenContacts()), reference.m_screen)
            << what << ", round " << round;
        EXPECT_EQ(passMessages, walkMessages) << what << ", round " << round;
        EXPECT_EQ(customScreen, reference.m_customScreenPairs) << what << ", round " << round;
        m_worldSeen += reference.m_world.size();
        m_screenSeen += reference.m_screen.size();
    }

    std::mt19937 m_random;
    const MIX* m_mix = nullptr;
    std::vector<CPRIMITIVE3MASTER*> m_masters;
    std::vector<RECORDINGACTOR*> m_actors;
    std::vector<SAFEID> m_actorIds;
    int m_serial = 0;
    bool m_deleting = false;
    CONTACTLIST m_delivered;
    // Who was deleted, and after how many contacts handed out.
    std::vector<std::pair<SAFEID, size_t>> m_deletions;
    size_t m_worldSeen = 0;
    size_t m_screenSeen = 0;
};
} // namespace

TEST_F(CollisionPairsTest, ThePassFindsWhatTheWalkOverEveryPairFindsInItsOrder)
{
    for (const MIX& mix : Mixes())
    {
        Build(mix, 6, 90);
        if (&mix == &Mixes()[1])
        {
            // Copies on no actor (they never meet one another), one placed off the numbers: every test of it
            // must still run, as the walk runs them.
            const float nan = std::numeric_limits<float>::quiet_NaN();
            for (const VECTOR3& at : {VECTOR3(nan, 0, 15), VECTOR3(0, 0, 15)})
            {
                CPRIMITIVE3MASTER* master = m_masters[Pick(static_cast<int>(m_masters.size()))];
                auto* loose = static_cast<CPRIMITIVE3RESOURCE*>(master->GetUnusedCopy());
                loose->Activate(true);
                loose->SetPos(at);
                loose->SetScale(VECTOR3(3, 3, 3));
                loose->UpdateCollider();
            }
        }
        for (int round = 0; round < 6; ++round)
        {
            ComparePass(mix.m_name, round);
            g_CPRIMITIVE3Manager->ProcessContactEvents();
            Change();
        }
        EXPECT_GT(m_worldSeen, 0u) << mix.m_name << ": the scenes must touch somewhere";
        if (&mix == &Mixes()[1])
        {
            EXPECT_GT(m_screenSeen, 0u) << "the screen mix must meet on screen";
            EXPECT_TRUE(Logged("NoCollisionTest")) << "pairs of kinds without a test were visited";
        }
        // The next mix on an empty list.
        g_scene->DeleteAllActors();
        for (CPRIMITIVE3MASTER* master : m_masters)
            master->SetRegisterInManager(false);
        while (CPRIMITIVE3RESOURCE* copy = g_CPRIMITIVE3Manager->GetRegistered().GetFirst())
            copy->Activate(false);
        m_masters.clear();
        m_actors.clear();
        m_actorIds.clear();
        m_worldSeen = m_screenSeen = 0;
    }
}

TEST_F(CollisionPairsTest, ReceiversThatDeleteActorsLeaveTheRestOfTheDeliveryInOrder)
{
    m_deleting = true;
    Build(Mixes()[2], 3, 60);
    size_t deletions = 0;
    for (int round = 0; round < 5; ++round)
    {
        Frame(0.1f);
        g_CPRIMITIVE3Manager->Step();
        const REFERENCEPASS reference = ReferenceWalk();
        ASSERT_EQ(Listed(g_CPRIMITIVE3Manager->GetWorldContacts()), reference.m_world) << "round " << round;
        std::vector<SAFEID> receivers;
        for (const auto& contact : reference.m_world)
            receivers.push_back(contact.first->m_actorId);
        m_delivered.clear();
        m_deletions.clear();
        g_CPRIMITIVE3Manager->ProcessContactEvents();
        // The contacts in order, less those whose receiver's actor an earlier receiver deleted (its copies
        // left it at once; the actor itself waits for the end of the delivery).
        CONTACTLIST expected;
        std::vector<SAFEID> gone;
        size_t next = 0;
        for (size_t c = 0; c < reference.m_world.size(); ++c)
        {
            bool receiverGone = false;
            for (const SAFEID& id : gone)
                receiverGone = receiverGone || id == receivers[c];
            if (receiverGone)
                continue;
            expected.push_back(reference.m_world[c]);
            for (; next < m_deletions.size() && m_deletions[next].second == expected.size(); ++next)
                gone.push_back(m_deletions[next].first);
        }
        EXPECT_EQ(m_delivered, expected) << "round " << round;
        for (const auto& deletion : m_deletions)
        {
            EXPECT_EQ(g_scene->ActorGet(deletion.first), nullptr) << "deleted once the delivery is over";
            Forget(deletion.first);
        }
        deletions += m_deletions.size();
        Change();
    }
    EXPECT_GT(deletions, 0u) << "receivers must have deleted someone";
}

TEST_F(CollisionPairsTest, ExactTouchesAlongEachAxisAreFoundAndAGapIsNot)
{
    // Unit sizes: spheres and boxes reach 0.5 from their centres, the capsule 0.5 across and 1 along its up
    // axis (y). Touching counts as contact in each of these tests.
    struct TOUCH
    {
        int m_first;
        int m_second;
        VECTOR3 m_offset;
    };
    const TOUCH touches[] = {
        {CPRIMITIVE3TYPE_SPHERE, CPRIMITIVE3TYPE_SPHERE, VECTOR3(1, 0, 0)},
        {CPRIMITIVE3TYPE_SPHERE, CPRIMITIVE3TYPE_SPHERE, VECTOR3(0, -1, 0)},
        {CPRIMITIVE3TYPE_OOBOX, CPRIMITIVE3TYPE_OOBOX, VECTOR3(0, 0, 1)},
        {CPRIMITIVE3TYPE_OOBOX, CPRIMITIVE3TYPE_OOBOX, VECTOR3(-1, 0, 0)},
        {CPRIMITIVE3TYPE_SPHERE, CPRIMITIVE3TYPE_OOBOX, VECTOR3(0, 1, 0)},
        {CPRIMITIVE3TYPE_OOBOX, CPRIMITIVE3TYPE_SPHERE, VECTOR3(0, 0, -1)},
        {CPRIMITIVE3TYPE_CAPSULE, CPRIMITIVE3TYPE_SPHERE, VECTOR3(0, 1.5f, 0)},
        {CPRIMITIVE3TYPE_SPHERE, CPRIMITIVE3TYPE_CAPSULE, VECTOR3(1, 0, 0)},
    };
    int serial = 0;
    for (const TOUCH& touch : touches)
    {
        for (const float gap : {0.0f, 0.01f})
        {
            const std::string a = "a" + std::to_string(serial), b = "b" + std::to_string(serial++);
            CPRIMITIVE3MASTER* first = AddPrimitive(a.c_str(), touch.m_first, 1, 1);
            CPRIMITIVE3MASTER* second = AddPrimitive(b.c_str(), touch.m_second, 1, 1);
            const VECTOR3 at(3, -2, 15);
            const float length = std::sqrt(touch.m_offset.Dot(touch.m_offset));
            RECORDINGACTOR* one = Body(a.c_str(), first, at);
            RECORDINGACTOR* two = Body(b.c_str(), second, at + touch.m_offset * ((length + gap) / length));
            CollisionFrame();
            const size_t expected = gap == 0.0f ? 1u : 0u;
            EXPECT_EQ(one->m_world.size(), expected) << a << " gap " << gap;
            EXPECT_EQ(two->m_world.size(), expected) << b << " gap " << gap;
            g_scene->DeleteActor(one);
            g_scene->DeleteActor(two);
        }
    }
}
