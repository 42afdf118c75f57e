// Replicated actors between two managers: creation, variables, destruction, actor messages, ownership and
// the host's resynchronisation; and creation messages the receiver cannot or must not act on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NetFixture.h"

namespace
{
// Starts a message with its type byte and the net id; the tests append the fields that follow. The
// caller owns the result.
NETOUTMSG* IdMessage(uint8_t type, const SAFEID& id)
{
    NETOUTMSG* msg = new NETOUTMSG(type);
    msg->m_stream.Write(id);
    return msg;
}

// The factory for an actor type without a net part, registered below as "NetPlain".
ACTOR* MakePlainActor()
{
    return new ACTOR();
}
} // namespace

class NetActorTest : public NetPairTest
{
protected:
    // The base class sets up the two managers, so it goes first. One frame then carries the host's
    // "probe" to the member, and the tests begin with the member as the current side. m_copy is
    // null if the creation did not arrive.
    void SetUp() override
    {
        NetPairTest::SetUp();
        m_hostActor = MakeOwnedActor(m_host, "probe");
        Frame();
        As(m_member);
        m_copy = m_member->GetActorByNetId(m_hostActor->m_part->m_netId);
    }
    // The cast is unchecked: it holds because the copy is made as the same probe type as the
    // host's actor, and it may be used only while that copy lives.
    NETPROBEPART* Copy() { return static_cast<NETPROBEPART*>(m_copy); }
    // The message as coming from the host, stamped with `time`.
    void FromHost(const NETOUTMSG& msg, float time = 1.0f)
    {
        // The packet is handed straight to the member as peer 0, past the host's own sending code,
        // so a test chooses both the contents and the time.
        Receive(m_member, 0, Packet({Bytes(msg)}, time));
    }

    NETPROBEACTOR* m_hostActor = nullptr;
    NETACTOR* m_copy = nullptr;
};

TEST_F(NetActorTest, AnOwnedActorIsCreatedOnThePeer)
{
    ASSERT_NE(m_copy, nullptr);
    EXPECT_EQ(m_copy->m_netId, SAFEID(0, 0, SAFEIDTYPE_NETACTOR));
    EXPECT_EQ(m_hostActor->m_part->m_netId, m_copy->m_netId);
    EXPECT_TRUE(m_hostActor->m_part->m_initSent);
    EXPECT_TRUE(m_copy->m_initSent);
    EXPECT_EQ(m_copy->m_ownerPeer, 0) << "owned by the sender";
    ASSERT_NE(m_copy->GetActor(), nullptr);
    EXPECT_STREQ(m_copy->GetActor()->GetName().S(), "probe");
    EXPECT_EQ(Copy()->m_actor->m_creates, 1);
    EXPECT_EQ(g_scene->ActorGet("probe"), m_copy->GetActor()) << "in the member's own scene";
    // Both sides run in one process and share the counter: the host's actor and the member's copy
    // make two.
    EXPECT_EQ(NETPROBEACTOR::s_live, 2);
    EXPECT_FALSE(m_member->m_creatingRemoteActor);
    EXPECT_TRUE(m_log.Saw("Message NMT_ACTOR_CREATE sent for actor ID: 0 0 Name: probe Type: NetProbe"));
    EXPECT_TRUE(m_log.Saw("Actor created netID: 0 0"));

    Frames(3);
    EXPECT_EQ(m_log.CountHolding("Message NMT_ACTOR_CREATE sent"), 1) << "once";
}

TEST_F(NetActorTest, ChangedVariablesReachThePeerAndOthersStay)
{
    Frames(3);
    EXPECT_TRUE(m_member->TimesOf(NMT_ACTOR_VARS).empty()) << "no changed variable, no message";
    // At least three rather than exactly three, because the frame in SetUp came before these.
    EXPECT_GE(Copy()->m_first->m_smoothed, 3) << "a copy is smoothed every step";
    EXPECT_EQ(m_hostActor->m_part->m_first->m_smoothed, 0);

    // The value is put into the copy directly, so the two sides differ on purpose: if the message
    // also carried the unchanged second variable, the 7 would be overwritten.
    Copy()->m_second->m_value = 7;
    m_hostActor->m_part->m_first->Set(42);
    Frame();
    EXPECT_EQ(m_member->TimesOf(NMT_ACTOR_VARS).size(), 1u);
    EXPECT_EQ(Copy()->m_first->m_value, 42);
    EXPECT_EQ(Copy()->m_second->m_value, 7) << "its bit was 0";
    EXPECT_EQ(Copy()->m_updates, 1);
    EXPECT_GT(m_copy->m_lastUpdateTime, 0.0f);

    m_hostActor->m_part->m_second->Set(-5);
    Frame();
    EXPECT_EQ(Copy()->m_first->m_value, 42);
    EXPECT_EQ(Copy()->m_second->m_value, -5);
    // The count goes up by one for each message applied, not for each variable.
    EXPECT_EQ(Copy()->m_updates, 2);

    // Paused replication and a LOCAL session send nothing.
    m_host->m_replicationPaused = true;
    m_hostActor->m_part->m_first->Set(1);
    Frame();
    EXPECT_EQ(Copy()->m_first->m_value, 42);
}

TEST_F(NetActorTest, OlderVariablesMessagesAreDiscarded)
{
    // Builds a variables message by hand: the id, a 1 bit and the 32-bit value for the first
    // variable, then a 0 bit and no value for the second.
    auto vars = [&](int value)
    {
        NETOUTMSG* msg = IdMessage(NMT_ACTOR_VARS, m_copy->m_netId);
        msg->m_stream.Write1();
        msg->m_stream.Write(static_cast<int32_t>(value));
        msg->m_stream.Write0();
        return std::unique_ptr<NETOUTMSG>(msg);
    };
    FromHost(*vars(10), 100.0f);
    EXPECT_EQ(Copy()->m_first->m_value, 10);
    EXPECT_EQ(m_copy->m_lastUpdateTime, 100.0f);
    // Times 50 and 100 both come after a message of time 100 was applied. An equal time counts as
    // old too, so a message must be strictly later to be taken.
    FromHost(*vars(11), 50.0f);
    FromHost(*vars(12), 100.0f);
    EXPECT_EQ(Copy()->m_first->m_value, 10);
    EXPECT_EQ(Copy()->m_updates, 1);
    EXPECT_TRUE(m_log.Saw("discarded because it was older 2, time: 100.000000, lastTime: 100.000000"));

    // For an actor that is not registered: ignored, without a message.
    m_log.Clear();
    std::unique_ptr<NETOUTMSG> unknown(IdMessage(NMT_ACTOR_VARS, SAFEID(9, 9, SAFEIDTYPE_NETACTOR)));
    unknown->m_stream.Write1();
    FromHost(*unknown, 200.0f);
    // Silence is the rule for variables messages alone here; destruction, actor and ownership
    // messages for an unknown id are logged in the tests below.
    EXPECT_EQ(m_log.Count(), 0u);
}

TEST_F(NetActorTest, ACreationMessageForARegisteredIdCreatesNothing)
{
    As(m_host);
    // Sends the creation a second time by a direct call, which goes out although m_initSent is
    // already true. The member must recognise the id and keep its one copy.
    m_hostActor->m_part->SendInitDataToPeer(1);
    Frame();
    EXPECT_TRUE(
        m_log.Saw("Received netID 0 0 Type: NetProbe, for an actor that already exists with name: probe"));
    EXPECT_EQ(NETPROBEACTOR::s_live, 2);
    EXPECT_EQ(m_member->m_actors.GetCount(), 1);
}

TEST_F(NetActorTest, NamesAreCutTo254Characters)
{
    const std::string longName(300, 'n');
    As(m_host);
    m_hostActor->SetName(CONSTANTSTRING<char>(longName.c_str()));
    // Emptying the buffer puts the creation message at its start, and no frame is run afterwards,
    // so the bytes are still there to be read.
    m_host->Peer(1)->m_reliableBuffer.Restart();
    m_hostActor->m_part->SendInitDataToPeer(1);
    const NETOUTMSG& buffer = m_host->Peer(1)->m_reliableBuffer;
    const unsigned char* bytes = buffer.m_stream.GetData();
    // Kind, time, a two-byte prefix, then type, net id, actor type, length and the name.
    const unsigned int start = 5 + 2;
    EXPECT_EQ(bytes[start], NMT_ACTOR_CREATE);
    // The type takes 1 byte, the net id 8 and the actor type 4, which puts the length at start +
    // 13. It counts the closing zero: 254 characters + 1 = 255, the most one byte can hold.
    EXPECT_EQ(bytes[start + 13], 255);
    // The string is read up to its first zero, so this also shows that the zero follows the 254th
    // character.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + start + 14)), std::string(254, 'n'));
    // 7 + 14 + 255 = 276 bytes: nothing follows the name.
    EXPECT_EQ(buffer.m_stream.GetNumberOfBytesUsed(), start + 14 + 255);
}

TEST_F(NetActorTest, TheOwnersDeletionDeletesTheCopy)
{
    NETPROBEACTOR* second = MakeOwnedActor(m_host, "second");
    Frame();
    As(m_member);
    NETACTOR* secondCopy = m_member->GetActorByNetId(second->m_part->m_netId);
    ASSERT_NE(secondCopy, nullptr);

    // A copy's deletion tells nobody.
    g_scene->DeleteActor(m_copy->GetActor()->GetSafeId());
    // The member is the current side here, so its own copy of "probe" went and the copy of
    // "second" is left.
    EXPECT_EQ(m_member->m_actors.GetCount(), 1);
    Frame();
    EXPECT_TRUE(m_host->TimesOf(NMT_ACTOR_DESTROY).empty());
    // Two actors on the host and one copy on the member: the host keeps "probe" although its copy
    // is gone.
    EXPECT_EQ(NETPROBEACTOR::s_live, 3);

    // The owner's deletion goes out to every peer.
    As(m_host);
    g_scene->DeleteActor(second->GetSafeId());
    EXPECT_TRUE(m_log.Saw("Message NMT_ACTOR_DESTROY sent for actor ID: 1 1"));
    Frame();
    EXPECT_EQ(m_member->m_actors.GetCount(), 0);
    EXPECT_TRUE(m_log.Saw("Actor ID: 1 1 successully deleted"));
    // Only the host's "probe" is left, after "second" went on both sides.
    EXPECT_EQ(NETPROBEACTOR::s_live, 1);

    std::unique_ptr<NETOUTMSG> unknown(IdMessage(NMT_ACTOR_DESTROY, SAFEID(4, 4, SAFEIDTYPE_NETACTOR)));
    FromHost(*unknown);
    EXPECT_TRUE(m_log.Saw("could not find Net ID: 4 4"));
}

TEST_F(NetActorTest, ActorMessagesReachTheirActorWithTheirSubType)
{
    std::unique_ptr<NETOUTMSG> msg(IdMessage(NMT_ACTOR_MSG, m_copy->m_netId));
    // The byte after the id is the sub-type, which reaches the handler as a separate value; the
    // byte after that is the handler's own data.
    msg->m_stream.Write(static_cast<uint8_t>(33));
    msg->m_stream.Write(static_cast<uint8_t>(1));
    FromHost(*msg);
    EXPECT_EQ(Copy()->m_internalTypes, (std::vector<int>{33}));
    EXPECT_EQ(Copy()->m_internalPeers, (std::vector<int>{0}));

    std::unique_ptr<NETOUTMSG> unknown(IdMessage(NMT_ACTOR_MSG, SAFEID(3, 3, SAFEIDTYPE_NETACTOR)));
    unknown->m_stream.Write(static_cast<uint8_t>(33));
    FromHost(*unknown);
    EXPECT_TRUE(m_log.Saw("for an actor not registered netid=3,3"));

    // The base part has no handler.
    NETACTOR base;
    NETINMSG in(msg->m_stream.GetData(), msg->m_stream.GetNumberOfBytesUsed(), 0.0f);
    // The peer number is passed in directly and turns up in the log line. A part without an actor
    // or a registration reports the id -1 -1 and the name NONE.
    base.OnInternalMsg(2, in);
    EXPECT_TRUE(
        m_log.Saw("received unhandled internal message from peer 2, actor net id is -1 -1, name is NONE"));
}

TEST_F(NetActorTest, TheReceiverOfAnOwnershipMessageOwnsAndReplicatesTheActor)
{
    std::unique_ptr<NETOUTMSG> msg(IdMessage(NMT_OWNERSHIP, m_copy->m_netId));
    FromHost(*msg);
    // The message names no new owner: whoever receives it takes the actor over, so the owner
    // becomes the member's own number, 1.
    EXPECT_EQ(m_copy->m_ownerPeer, 1);
    // Replication now runs the other way: a change to the member's copy has to arrive at the
    // host's actor.
    Copy()->m_first->Set(77);
    Frame();
    EXPECT_EQ(m_hostActor->m_part->m_first->m_value, 77);

    std::unique_ptr<NETOUTMSG> unknown(IdMessage(NMT_OWNERSHIP, SAFEID(8, 8, SAFEIDTYPE_NETACTOR)));
    FromHost(*unknown);
    EXPECT_TRUE(m_log.Saw("Ownership could not be changed: Actor with netId 8 8 not found"));
}

TEST_F(NetActorTest, AHostResyncRequestsMissingActorsAndDeletesUnlistedOnes)
{
    // The host holds two more actors the member has not heard of; the member holds one the host does not
    // list.
    NETPROBEACTOR* skipped = MakeOwnedActor(m_host, "skipped");
    NETPROBEACTOR* missing = MakeOwnedActor(m_host, "missing");
    // Marking both as already sent keeps the host from creating them on the member in the usual
    // way, so the resync alone can bring them over.
    skipped->m_part->m_initSent = true;
    missing->m_part->m_initSent = true;
    NETPROBEACTOR* stale = MakeOwnedActor(m_member, "stale");
    // The member numbers its own actor from its own table, where index 0 is taken by the copy of
    // "probe".
    EXPECT_EQ(stale->m_part->m_netId.GetIndex(), 1);

    // The list holds indices 0 and 2. The member knows 0, has to ask for 2, and has to delete
    // "stale" at index 1, which is not listed.
    NETOUTMSG list(NMT_HOST_RESYNC);
    list.m_stream.Write(m_copy->m_netId);
    list.m_stream.Write(missing->m_part->m_netId);
    FromHost(list);
    EXPECT_TRUE(m_log.Saw("Received host resync data, requesting actors"));
    EXPECT_TRUE(m_log.Saw("NTSYNC: Deleting netactor ID 1"));
    EXPECT_EQ(m_member->m_migrations, 1);
    As(m_member);
    EXPECT_EQ(g_scene->ActorGet("stale"), nullptr);
    EXPECT_NE(m_member->GetActorByNetId(m_copy->m_netId), nullptr);

    // The request has to reach the host and the creation has to come back, so one frame is not
    // relied on.
    Frames(2);
    EXPECT_TRUE(m_log.Saw("Host sending resync actor creation messages to player 1 for netID 2"));
    EXPECT_EQ(m_host->m_migrations, 1);
    As(m_member);
    EXPECT_NE(g_scene->ActorGet("missing"), nullptr);
    // The member asks only for ids in the list, so an actor the list left out stays unknown to it.
    EXPECT_EQ(g_scene->ActorGet("skipped"), nullptr);
    EXPECT_EQ(m_member->m_actors.GetCount(), 2);

    // A list of known actors only requests nothing.
    m_log.Clear();
    NETOUTMSG known(NMT_HOST_RESYNC);
    known.m_stream.Write(m_copy->m_netId);
    FromHost(known);
    EXPECT_TRUE(m_log.Saw("Received host resync data, no actors requested"));
}

TEST_F(NetActorTest, CreationMessagesTheReceiverCannotActOnCreateNothing)
{
    // Static, so that the type is registered once even when the test is repeated in the same
    // process.
    static const int plainType = SCENE::RegisterActorType("NetPlain", -1, MakePlainActor);
    // The announced name length and the bytes really written are separate arguments, so a message
    // can promise more than it holds. The id 50 7 is one the member does not have.
    auto creation = [](int actorType, unsigned char length, const char* name, unsigned int nameBytes)
    {
        NETOUTMSG* msg = new NETOUTMSG(NMT_ACTOR_CREATE);
        msg->m_stream.Write(SAFEID(50, 7, SAFEIDTYPE_NETACTOR));
        msg->m_stream.Write(static_cast<int32_t>(actorType));
        msg->m_stream.Write(static_cast<uint8_t>(length));
        msg->m_stream.WriteBytes(reinterpret_cast<const unsigned char*>(name), nameBytes);
        return std::unique_ptr<NETOUTMSG>(msg);
    };
    struct CASE
    {
        const char* what;
        int actorType;
        unsigned char length;
        unsigned int nameBytes;
    };
    // Length 2 covers "x" and its closing zero, so the first three cases fail by their type alone.
    // The last has a good type but announces 10 bytes and brings 3.
    const CASE cases[] = {{"unknown type", 99, 2, 2},
                          {"negative type", -5, 2, 2},
                          {"type that is not replicated", plainType, 2, 2},
                          {"name cut short", NETPROBEACTOR::Type(), 10, 3}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_log.Clear();
        FromHost(*creation(c.actorType, c.length, "x\0yyyyyyyy", c.nameBytes));
        EXPECT_TRUE(m_log.Saw("Actor net ID: 50 7 Type:"));
        EXPECT_TRUE(m_log.Saw("not created"));
        // The one actor is the copy made in SetUp; the next check shows that no probe was built
        // and left outside the table either.
        EXPECT_EQ(m_member->m_actors.GetCount(), 1);
        EXPECT_EQ(NETPROBEACTOR::s_live, 2);
        As(m_member);
        EXPECT_EQ(g_scene->ActorGet("x"), nullptr);
    }
}

TEST_F(NetActorTest, EngineMessagesCutShortAreDroppedWithAMessage)
{
    const SAFEID id = m_copy->m_netId;
    NETOUTMSG whole(0);
    whole.m_stream.Write(id);
    // The first byte is the message type, so the 8 bytes of the id start at offset 1.
    const std::vector<unsigned char> idBytes(whole.m_stream.GetData() + 1, whole.m_stream.GetData() + 9);
    // Puts the first `idPart` bytes of the id behind `head`: 8 gives the whole id, fewer a cut
    // one.
    auto with = [&](std::initializer_list<unsigned char> head, size_t idPart)
    {
        std::vector<unsigned char> bytes(head);
        bytes.insert(bytes.end(), idBytes.begin(), idBytes.begin() + static_cast<long>(idPart));
        return bytes;
    };
    struct CASE
    {
        const char* what;
        std::vector<unsigned char> msg;
    };
    // Each message ends before a field its type needs. The ones with 8 id bytes name the real
    // actor and stop right behind the id, so a receiver that read on would act on the live copy.
    const CASE cases[] = {
        {"creation without id", with({NMT_ACTOR_CREATE}, 5)},
        {"creation without type", with({NMT_ACTOR_CREATE}, 8)},
        {"destruction without id", with({NMT_ACTOR_DESTROY}, 7)},
        {"variables without id", with({NMT_ACTOR_VARS}, 3)},
        {"variables without their bits", with({NMT_ACTOR_VARS}, 8)},
        {"actor message without sub-type", with({NMT_ACTOR_MSG}, 8)},
        {"player information without slot", {NMT_PLAYER_INFO}},
        {"profile request without slot", {NMT_PROFILE_REQUEST}},
        {"profile response without slot", {NMT_PROFILE_RESPONSE}},
        {"clock without sequence", {NMT_TIMESYNC}},
        {"clock without times", {NMT_TIMESYNC, 4, 0x3F}},
        {"resync with a part id", with({NMT_HOST_RESYNC}, 5)},
        {"resync request with a part id", with({NMT_RESYNC_REQUEST}, 3)},
        {"ownership without id", with({NMT_OWNERSHIP}, 1)},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_log.Clear();
        // The raw bytes go in without a NETOUTMSG, which lets a message end anywhere, even right
        // after its type.
        Receive(m_member, 0, Packet({c.msg}, 50.0f));
        EXPECT_TRUE(m_log.Saw("truncated") || m_log.Saw("dropped")) << "logged";
        // A cut message must change nothing: no actor made or deleted, no new owner, no variable
        // applied and no migration counted.
        EXPECT_EQ(m_member->m_actors.GetCount(), 1) << "the replicated actor stays";
        EXPECT_EQ(m_copy->m_ownerPeer, 0);
        EXPECT_EQ(Copy()->m_updates, 0);
        EXPECT_EQ(m_member->m_migrations, 0);
        EXPECT_EQ(NETPROBEACTOR::s_live, 2);
    }
    // A variables message cut inside a variable's value.
    std::vector<unsigned char> cut = with({NMT_ACTOR_VARS}, 8);
    // The top bit says that the first variable follows, but only 7 bits are left where its value
    // needs 32.
    cut.push_back(0x80);
    // The time is later than the 50 used above, so the message cannot be turned away for its age
    // before its contents are read.
    Receive(m_member, 0, Packet({cut}, 60.0f));
    EXPECT_TRUE(m_log.Saw("truncated variables message for net id 0 0"));
    // The cut value must not count as an update, even though the id and the first bit were
    // readable.
    EXPECT_EQ(Copy()->m_updates, 0);
}
