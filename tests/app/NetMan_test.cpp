// The session manager: size prefixes and packet framing, send errors, the buffers' sending, states and
// session type, the script interface of the empty manager, keep-alive and time-out, the clock exchange and
// the bandwidth condition, and packets that do not frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "NetFixture.h"
#include "command/CmdMgr.h"
#include "scripting/KernelCommands.h"
#include "scripting/ScriptCalls.h"

namespace
{
// A message of `size` bytes: type 20 then a counting pattern.
NETOUTMSG* GameMessage(unsigned int size)
{
    // The constructor writes the type as the first byte, so the loop starts at 1 and the stream
    // ends up with exactly `size` bytes. The caller owns the message.
    NETOUTMSG* msg = new NETOUTMSG(20);
    for (unsigned int i = 1; i < size; ++i)
        msg->m_stream.Write(static_cast<uint8_t>(i));
    return msg;
}

// The five bytes that open a packet: the kind, then the time with its most significant byte first.
// Header(1, 2.0f) is 01 40 00 00 00.
std::vector<unsigned char> Header(unsigned char kind, float time)
{
    BitStream stream(8);
    stream.Write(kind);
    stream.Write(time);
    return std::vector<unsigned char>(stream.GetData(), stream.GetData() + 5);
}

// `a` is taken by value and becomes the result, which lets calls nest to build header, prefix and
// message in order.
std::vector<unsigned char> Concat(std::vector<unsigned char> a, const std::vector<unsigned char>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Covers the stream only; data appended to the message has to be compared separately.
std::vector<unsigned char> BytesOfMsg(const NETOUTMSG& msg)
{
    return std::vector<unsigned char>(msg.m_stream.GetData(),
                                      msg.m_stream.GetData() + msg.m_stream.GetNumberOfBytesUsed());
}
} // namespace

TEST(NetMan, SizePrefixesTakeOneToThreeBytes)
{
    struct CASE
    {
        unsigned int size;
        std::vector<unsigned char> prefix;
    };
    // The top two bits of the first byte give the length: 00 for one byte, 10 for two, 11 for
    // three; the rest is the size. 1,200 is 0x04B0, so its prefix is 0x84, 0xB0. The sizes sit on
    // both sides of each step, 63 to 64 and 16,383 to 16,384.
    const CASE cases[] = {{1, {0x01}},
                          {63, {0x3F}},
                          {64, {0x80, 0x40}},
                          {1200, {0x84, 0xB0}},
                          {16383, {0xBF, 0xFF}},
                          {16384, {0xC0, 0x40, 0x00}},
                          {262144, {0xC4, 0x00, 0x00}}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.size);
        BitStream stream(8);
        WriteMsgSize(stream, c.size);
        EXPECT_EQ(
            std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()),
            c.prefix);
    }
}

TEST_F(NetPairTest, SmallMessagesWaitInTheirBufferUntilPostStep)
{
    // Set by hand so that the time stamp in the expected bytes is known: 2.0f is 40 00 00 00.
    m_host->m_sessionTime = 2.0f;
    NETOUTMSG unreliable(20);
    unreliable.m_stream.Write(static_cast<uint8_t>(0xAB));
    NETOUTMSG reliable(21);
    EXPECT_EQ(m_host->SendMsgToPeer(1, unreliable, 0), NETMANERROR_OK);
    EXPECT_EQ(m_host->SendMsgToPeer(1, reliable, NETSEND_RELIABLE), NETMANERROR_OK);
    EXPECT_EQ(m_host->Peer(1)->m_lastReliableSend, 2.0f);
    EXPECT_TRUE(m_host->Peer(1)->m_sent.empty());

    As(m_host);
    m_host->PostStep();
    // A reference to the peer's own list, so packets sent later in the test show up in it.
    const std::vector<SENTPACKET>& sent = m_host->Peer(1)->m_sent;
    ASSERT_EQ(sent.size(), 2u);
    // A reliable buffer goes out with flags 3, while a reliable message sent alone, in a later
    // test, goes with flags 1.
    EXPECT_EQ(sent[0].m_flags, 3u) << "the reliable buffer goes first";
    EXPECT_EQ(sent[0].m_bytes, (std::vector<unsigned char>{1, 0x40, 0, 0, 0, 0x01, 21}));
    EXPECT_EQ(sent[1].m_flags, 0u);
    EXPECT_EQ(sent[1].m_bytes, (std::vector<unsigned char>{0, 0x40, 0, 0, 0, 0x02, 20, 0xAB}));
    // Size 1 is what an empty buffer looks like, since the kind byte stays in place. Later tests
    // use it to show that nothing was queued.
    EXPECT_EQ(m_host->Peer(1)->m_reliableBuffer.GetSize(), 1u) << "back to its kind byte";

    m_host->PostStep();
    EXPECT_EQ(sent.size(), 2u) << "empty buffers are not sent";
}

TEST_F(NetPairTest, AFullBufferIsSentBeforeTheMessageThatWouldOverflowIt)
{
    m_host->m_sessionTime = 0.5f;
    NETOUTMSG small(20);
    std::unique_ptr<NETOUTMSG> large(GameMessage(1200));
    EXPECT_EQ(m_host->SendMsgToPeer(1, small, 0), NETMANERROR_OK);
    // One kind byte, four of time, one of size prefix and one of message type.
    EXPECT_EQ(m_host->Peer(1)->m_unreliableBuffer.GetSize(), 7u);
    EXPECT_EQ(m_host->SendMsgToPeer(1, *large, 0), NETMANERROR_OK);
    const std::vector<SENTPACKET>& sent = m_host->Peer(1)->m_sent;
    // The small message leaves at once, without waiting for PostStep, and the large one then opens
    // a fresh buffer of 5 + 2 + 1,200 = 1,207 bytes, which fits.
    ASSERT_EQ(sent.size(), 1u) << "7 + 1,200 + 2 > 1,208";
    EXPECT_EQ(sent[0].m_bytes.size(), 7u);

    As(m_host);
    m_host->PostStep();
    ASSERT_EQ(sent.size(), 2u);
    const std::vector<unsigned char> expected =
        Concat(Concat(Header(0, 0.5f), {0x84, 0xB0}), BytesOfMsg(*large));
    EXPECT_EQ(sent[1].m_bytes.size(), 1207u);
    EXPECT_EQ(sent[1].m_bytes, expected);
}

TEST_F(NetPairTest, MessagesOver1200BytesGoAloneInTheirOwnPacket)
{
    m_host->m_sessionTime = 1.0f;
    NETOUTMSG small(20);
    std::unique_ptr<NETOUTMSG> large(GameMessage(1201));
    // Left pending on purpose: the large message bypasses the buffer, so the buffer has to be sent
    // first to keep the two reliable messages in order.
    m_host->SendMsgToPeer(1, small, NETSEND_RELIABLE);
    EXPECT_EQ(m_host->SendMsgToPeer(1, *large, NETSEND_RELIABLE), NETMANERROR_OK);
    const std::vector<SENTPACKET>& sent = m_host->Peer(1)->m_sent;
    ASSERT_EQ(sent.size(), 2u) << "the pending bytes of the same buffer first";
    EXPECT_EQ(sent[0].m_bytes, Concat(Header(1, 1.0f), {0x01, 20}));
    EXPECT_EQ(sent[1].m_bytes, Concat(Concat(Header(1, 1.0f), {0x84, 0xB1}), BytesOfMsg(*large)));
    EXPECT_EQ(sent[1].m_flags, 1u);

    // The largest message: appended data after the stream's bytes, one packet of 262,152 bytes.
    std::vector<unsigned char> tail(262143);
    // The pattern repeats every 251 bytes, not every 256, so a block copied to the wrong
    // power-of-two offset would not compare equal.
    for (size_t i = 0; i < tail.size(); ++i)
        tail[i] = static_cast<unsigned char>(i % 251);
    NETOUTMSG largest(22);
    largest.m_appendedData = tail.data();
    largest.m_appendedLength = static_cast<unsigned int>(tail.size());
    EXPECT_EQ(m_host->SendMsgToPeer(1, largest, 0), NETMANERROR_OK);
    ASSERT_EQ(sent.size(), 3u);
    // 5 bytes of header, 3 of prefix and 262,144 of message, of which 1 is the type and 262,143
    // are appended.
    EXPECT_EQ(sent[2].m_bytes.size(), 262152u);
    EXPECT_EQ(std::vector<unsigned char>(sent[2].m_bytes.begin(), sent[2].m_bytes.begin() + 9),
              Concat(Header(0, 1.0f), {0xC4, 0x00, 0x00, 22}));
    EXPECT_EQ(std::vector<unsigned char>(sent[2].m_bytes.begin() + 9, sent[2].m_bytes.end()), tail);

    // One byte over the limit: the size that counts includes the appended data, and the refused
    // message adds no packet.
    largest.m_appendedLength += 1;
    EXPECT_EQ(m_host->SendMsgToPeer(1, largest, 0), NETMANERROR_TOOBIG);
    EXPECT_TRUE(m_log.SawLine("Message is to BIG!! 262145"));
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(NetPairTest, SendsToNoOneAreRefusedWithTheirErrors)
{
    NETOUTMSG msg(20);
    struct CASE
    {
        unsigned char peer;
        NETMANERROR error;
        const char* line;
    };
    // Slot 0 is the host's own. The session has peers in slots 0 and 1 only, so 5, 8 and 200 name
    // no one and get the same error.
    const CASE cases[] = {{0, NETMANERROR_INVALIDPEER, "will not send message to local peer 0!"},
                          {5, NETMANERROR_INVALIDPEER, "cannot send to invalid peer 5!"},
                          {8, NETMANERROR_INVALIDPEER, "cannot send to invalid peer 8!"},
                          {200, NETMANERROR_INVALIDPEER, "cannot send to invalid peer 200!"}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(m_host->SendMsgToPeer(c.peer, msg, 0), c.error);
        EXPECT_TRUE(m_log.SawLine(c.line));
    }

    As(m_host);
    m_host->SetState(NETMANSTATE_IDLE);
    EXPECT_EQ(m_host->SendMsgToPeer(1, msg, 0), NETMANERROR_NOTCONNECTED);
    // This text and the one for SendMsgToAll differ only by the space after the sign, so each call
    // is matched to its own line.
    EXPECT_TRUE(m_log.SawLine("> cannot send if not connected!"));
    EXPECT_EQ(m_host->SendMsgToAll(msg, 0), NETMANERROR_NOTCONNECTED);
    EXPECT_TRUE(m_log.SawLine(">cannot send if not connected!"));
    // A refused message must not stay queued, or it would go out once the session is connected
    // again.
    EXPECT_EQ(m_host->Peer(1)->m_unreliableBuffer.GetSize(), 1u);
}

TEST_F(NetPairTest, AFailedSendReportsTheTransportsError)
{
    // Over 1,200 bytes, so the send reaches the transport inside the call. A smaller message would
    // only be buffered and the call would not see the failure.
    std::unique_ptr<NETOUTMSG> large(GameMessage(1201));
    m_host->Peer(1)->m_failures = 1;
    m_host->Peer(1)->m_failure = NETMANERROR_NOTCONNECTED;
    EXPECT_EQ(m_host->SendMsgToPeer(1, *large, NETSEND_RELIABLE), NETMANERROR_NOTCONNECTED);
    EXPECT_TRUE(m_log.SawLine("error sending data to peer 1"));
    EXPECT_EQ(m_host->Peer(1)->m_lastReliableSend, 0.0f) << "only a sent message counts";

    // To all: peers 1 and 3 present (slot 2 empty), peer 3 failing.
    TESTNETMAN manager;
    // As treats any manager other than m_host as the member's side, so this one runs with the
    // member's scene.
    As(&manager);
    manager.Join(0, 0, 4, NETMANSTATE_LOBBY);
    delete manager.m_peers[2];
    manager.m_peers[2] = nullptr;
    // Three peers now occupy slots 0, 1 and 3, so a loop that stopped at the peer count would miss
    // the last one.
    manager.m_peerCount = 3;
    manager.Peer(3)->m_failures = 1;
    // One failing peer decides the result of the whole call, yet peer 1 still gets its packet.
    EXPECT_EQ(manager.SendMsgToAll(*large, 0), NETMANERROR_NOTCONNECTED);
    EXPECT_TRUE(m_log.SawLine("SendMsgToAll failed when sending to peer 3"));
    EXPECT_EQ(manager.Peer(1)->m_sent.size(), 1u);
    EXPECT_TRUE(manager.Peer(0)->m_sent.empty()) << "never to the local peer";
    // The single failure is used up, so the same call now reaches both peers.
    EXPECT_EQ(manager.SendMsgToAll(*large, 0), NETMANERROR_OK);
    EXPECT_EQ(manager.Peer(3)->m_sent.size(), 1u);
    // `manager` is destroyed at the end of this body, so the current manager goes back to one that
    // lives until TearDown.
    As(m_host);
}

TEST_F(NetPairTest, AFailedBufferSendKeepsItsBytesForTheNextStep)
{
    NETOUTMSG reliable(21);
    NETOUTMSG unreliable(20);
    m_host->SendMsgToPeer(1, reliable, NETSEND_RELIABLE);
    m_host->SendMsgToPeer(1, unreliable, 0);
    // Only one send fails. If PostStep went on to the unreliable buffer after the error, that
    // packet would succeed and appear in m_sent.
    m_host->Peer(1)->m_failures = 1;
    As(m_host);
    m_host->PostStep();
    EXPECT_TRUE(m_log.SawLine("SendBuffers failed when sending to peer 1"));
    EXPECT_TRUE(m_host->Peer(1)->m_sent.empty()) << "the unreliable buffer waits for the reliable one";
    // 5 bytes of header, 1 of prefix and 1 of type are all still there for the next attempt.
    EXPECT_EQ(m_host->Peer(1)->m_reliableBuffer.GetSize(), 7u);

    m_host->PostStep();
    // Both buffers leave in one PostStep, the retried reliable one still ahead; the last byte of
    // each packet is its message's type.
    ASSERT_EQ(m_host->Peer(1)->m_sent.size(), 2u);
    EXPECT_EQ(m_host->Peer(1)->m_sent[0].m_bytes.back(), 21);
    EXPECT_EQ(m_host->Peer(1)->m_sent[1].m_bytes.back(), 20);

    // A peer that is not connected keeps what it holds.
    m_host->SendMsgToPeer(1, unreliable, 0);
    m_host->Peer(1)->m_connected = false;
    m_host->PostStep();
    // Still the two packets from before, and the buffer below keeps its 7 bytes.
    EXPECT_EQ(m_host->Peer(1)->m_sent.size(), 2u);
    EXPECT_EQ(m_host->Peer(1)->m_unreliableBuffer.GetSize(), 7u);
}

TEST_F(NetPairTest, StatesFromJoiningToEndingAreInSession)
{
    TESTNETMAN manager;
    As(&manager);
    manager.Init();
    // Moves the clock half a second on, so the session start checked below is compared with a time
    // other than zero.
    HostClockAdvance(HOSTCLOCK_FRAME_TICKS * 30);
    // The loop and the range check rely on the order of the state values: those from JOINING to
    // ENDING must stay contiguous.
    for (int state = NETMANSTATE_IDLE; state <= NETMANSTATE_LEAVING; ++state)
    {
        SCOPED_TRACE(state);
        manager.SetState(state);
        EXPECT_EQ(manager.IsConnected(), state >= NETMANSTATE_JOINING && state <= NETMANSTATE_ENDING);
        EXPECT_EQ(manager.m_sessionTime, 0.0f);
    }
    // Leaves the session first, so that JOINING enters it anew and takes the current app time as
    // the session start.
    manager.SetState(NETMANSTATE_IDLE);
    manager.SetState(NETMANSTATE_JOINING);
    EXPECT_FLOAT_EQ(manager.m_sessionStart, static_cast<float>(APP::GetAppTime()));
    EXPECT_TRUE(m_log.SawLine("NETMAN::SetState JOINING"));

    // Asking for the state already held is logged and raises no event. The list is still empty
    // here because SetState, unlike ChangeState, does not call OnStateChanged.
    manager.ChangeState(NETMANSTATE_JOINING, 0);
    EXPECT_TRUE(m_log.SawLine("NETMAN: State redundancy detected."));
    EXPECT_TRUE(manager.m_changes.empty());
    manager.ChangeState(NETMANSTATE_LOBBY, 3);
    EXPECT_EQ(manager.m_changes,
              (std::vector<std::pair<int, int>>{{NETMANSTATE_JOINING, NETMANSTATE_LOBBY}}));

    // The manager is in LOBBY, so its type stays LOCAL. For the same reason NetFixture's Join sets
    // the session type before the state.
    EXPECT_EQ(manager.SetSessionType(NETSESSIONTYPE_LIVE), NETMANERROR_FAILED);
    EXPECT_TRUE(m_log.SawLine("cannot change session type if session is not idle!"));
    EXPECT_EQ(manager.m_sessionType, NETSESSIONTYPE_LOCAL);

    // Host while creating, or in session as the host peer.
    manager.SetState(NETMANSTATE_CREATING);
    // No peer index has been set to make this manager the host; while creating, the state alone is
    // enough.
    EXPECT_TRUE(manager.IsHost());
    manager.SetState(NETMANSTATE_PLAYING);
    manager.m_localPeerIdx = 2;
    manager.m_hostPeerIdx = 1;
    EXPECT_FALSE(manager.IsHost());
    // Only the host may start a measurement, so this is refused while the indices differ.
    EXPECT_FALSE(manager.MeasureTimeDiff());
    manager.m_hostPeerIdx = 2;
    EXPECT_TRUE(manager.IsHost());
    As(m_host);
}

TEST(NetMan, TheEmptyManagerAnswersScriptsAndDoesNothing)
{
    KERNEL kernel;
    g_kernel = &kernel;
    // This test has no fixture, so it sets up the globals itself: the command manager and the
    // kernel commands come before Init, and the network manager last.
    g_cmdMgr = CMDMGRCreator();
    KERNELCOMMANDS* root = KERNELCOMMANDSCreator();
    g_cmdMgr->Init();
    g_netMan = new NETMANEMPTY();
    g_netMan->Init();
    struct CASE
    {
        const char* command;
        SRESULTTYPE type;
        int value;
    };
    const CASE cases[] = {{"netman.IsConnected", SRESULT::BOOL, 0},
                          {"netman.IsHost", SRESULT::BOOL, 0},
                          {"netman.MeasureTimeDiff", SRESULT::BOOL, 0},
                          {"netman.GetLocalPeerIdx", SRESULT::INT, 0},
                          {"netman.GetNumInvitations", SRESULT::INT, -1}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.command);
        const SRESULT result = SCRIPTCALLS::Native(c.command, SAFEID::NOTVALID);
        ASSERT_EQ(result.m_type, c.type);
        // The result holds its value in the member that matches its type, so the type is asserted
        // first and then picks which one to read.
        EXPECT_EQ(c.type == SRESULT::BOOL ? static_cast<int>(result.m_bool) : result.m_int, c.value);
    }

    // The attributes by their words, and their copy into another manager through the setters.
    ATTINFO* state = g_netMan->LocateAttributePtr("State", CMDTYPE_NONEId);
    ATTINFO* stats = g_netMan->LocateAttributePtr("StatsState", CMDTYPE_NONEId);
    ATTINFO* invites = g_netMan->LocateAttributePtr("CanReceiveInvites", CMDTYPE_NONEId);
    // Asserted rather than expected, because the pointers are handed to SetAttribute right after.
    ASSERT_NE(state, nullptr);
    ASSERT_NE(stats, nullptr);
    ASSERT_NE(invites, nullptr);
    g_netMan->SetAttribute(state, 0, "LOBBY", 0);
    g_netMan->SetAttribute(stats, 0, "READINGSTATS", 0);
    g_netMan->SetAttribute(invites, 0, "1", 0);
    EXPECT_EQ(g_netMan->m_state, NETMANSTATE_LOBBY);
    EXPECT_TRUE(g_netMan->IsConnected());
    // The invitation setting is the lowest bit of m_flags.
    EXPECT_EQ(g_netMan->m_flags, 1u);
    NETMANEMPTY copy;
    EXPECT_TRUE(copy.DoCloneAttributes(g_netMan));
    EXPECT_EQ(copy.m_state, NETMANSTATE_LOBBY);
    EXPECT_TRUE(copy.IsConnected()) << "through SetState";
    EXPECT_EQ(copy.m_statsState, NETMANSTATSSTATE_READINGSTATS);
    EXPECT_TRUE(copy.GetCanReceiveInvites());
    // The two identical calls answer differently, 0 and then 1, so both must run on the same
    // manager and in this order.
    EXPECT_EQ(copy.CancelLoadLeaderboards(), 0);
    EXPECT_EQ(copy.CancelLoadLeaderboards(), 1);
    EXPECT_EQ(copy.CloseSession(), NETMANERROR_NOTDONE);

    // In session without peers the steps send nothing and keep the bandwidth condition.
    g_netMan->Step();
    g_netMan->PostStep();
    EXPECT_EQ(g_netMan->m_bandwidthCondition, 5);

    // Torn down in the reverse order of creation: network manager, kernel commands, command
    // manager.
    delete g_netMan;
    g_netMan = nullptr;
    delete root;
    delete g_cmdMgr;
    g_cmdMgr = nullptr;
    g_kernel = nullptr;
}

TEST_F(NetPairTest, KeepAlivesKeepEachLinkToTheHostBusy)
{
    // 600 frames are 10 seconds, room for six keep-alives at 1.5 seconds apart; five are demanded
    // to leave some slack.
    Frames(600);
    for (TESTNETMAN* receiver : {m_member, m_host})
    {
        const std::vector<float> times = receiver->TimesOf(NMT_KEEPALIVE);
        ASSERT_GE(times.size(), 5u);
        for (size_t i = 1; i < times.size(); ++i)
        {
            // Managers step once a frame, so a gap may run up to two frames over 1.5 seconds but,
            // apart from rounding, not under it.
            const float gap = times[i] - times[i - 1];
            EXPECT_GE(gap, 1.5f - 1e-4f);
            EXPECT_LE(gap, 1.5f + 2 * FRAME);
        }
    }
    EXPECT_TRUE(m_host->m_timedOut.empty());
    EXPECT_TRUE(m_member->m_timedOut.empty());
}

TEST_F(NetPairTest, TheHostTimesOutAPeerItHasNotHeardFromFor15Seconds)
{
    // Two seconds, enough for the first keep-alive at about 1.5 seconds to arrive before the link
    // is cut.
    Frames(120);
    const float lastHeard = m_host->Peer(1)->m_lastReceive;
    EXPECT_GT(lastHeard, 1.5f) << "the member's first keep-alive";
    // Deliver still empties the senders' lists but hands nothing over, so both sides go silent
    // while their sends keep succeeding.
    m_dropFrom[1] = true;
    m_dropFrom[0] = true;
    // 20 seconds more pass the expected time-out at about 16.5 seconds of session time. Only the
    // first recorded event is checked.
    Frames(60 * 20);
    ASSERT_FALSE(m_host->m_timedOut.empty());
    EXPECT_EQ(m_host->m_timedOut.front().first, 1);
    EXPECT_NEAR(m_host->m_timedOut.front().second, lastHeard + 15.0f, 2 * FRAME);
    EXPECT_TRUE(m_member->m_timedOut.empty()) << "only the host times peers out";
}

TEST_F(NetPairTest, TheClockExchangeMovesTheMembersSessionStartByTheOffset)
{
    // The member's session began 5 s after the host's.
    m_member->m_sessionStart += 5.0f;
    Frames(30);
    EXPECT_EQ(m_log.CountHolding("so, final time difference is c="), 1);
    // The member's start lies 5 seconds later, so its session time is 5 seconds behind the host's,
    // and each sample finds that offset to within a frame.
    for (float sample : m_member->m_clockSamples)
        EXPECT_NEAR(sample, 5.0f, FRAME);
    for (float sample : m_host->m_clockSamples)
        EXPECT_EQ(sample, 0.0f) << "the host keeps no samples";
    EXPECT_NEAR(m_member->m_sessionStart, m_host->m_sessionStart, FRAME);
    EXPECT_NEAR(m_member->m_sessionTime, m_host->m_sessionTime, FRAME);
    // The timer was set to 60 seconds in the first of the 30 frames and has counted down for the
    // other 29, to about 59.52.
    EXPECT_NEAR(m_host->Peer(1)->m_timeSyncTimer, 60.0f - 29 * FRAME, 1e-4f);

    // A measurement runs the same exchange and leaves the session start.
    const float start = m_member->m_sessionStart;
    As(m_member);
    EXPECT_FALSE(m_member->MeasureTimeDiff());
    As(m_host);
    EXPECT_TRUE(m_host->MeasureTimeDiff());
    Frames(30);
    // The log is not cleared in between, so the count includes the line of the first exchange.
    EXPECT_EQ(m_log.CountHolding("so, final time difference is c="), 2);
    // Compared exactly, since a measurement must not adjust the start even by a rounding step.
    EXPECT_EQ(m_member->m_sessionStart, start);
    for (float sample : m_member->m_clockSamples)
        EXPECT_NEAR(sample, 0.0f, FRAME);
}

TEST_F(NetPairTest, ClockSequencesOutsideTheTableAreDropped)
{
    const float start = m_member->m_sessionStart;
    const float time = m_member->m_sessionTime;
    // 1 lies just below the first sequence taken, which is 2; the others run from 21 to the
    // largest a byte can hold.
    for (unsigned char sequence : {1, 21, 22, 200, 255})
    {
        SCOPED_TRACE(static_cast<int>(sequence));
        NETOUTMSG msg(NMT_TIMESYNC);
        msg.m_stream.Write(static_cast<uint8_t>(sequence));
        msg.m_stream.Write(123.0f);
        msg.m_stream.Write(456.0f);
        Receive(m_member, 0, Packet({Bytes(msg)}));
        EXPECT_TRUE(m_log.Saw("outside the table dropped"));
        // Cleared so that each sequence has to log its own drop.
        m_log.Clear();
    }
    for (float sample : m_member->m_clockSamples)
        EXPECT_EQ(sample, 0.0f);
    // A dropped sequence must leave no trace: samples, bandwidth condition, session start and
    // session time all keep their values.
    EXPECT_EQ(m_member->m_bandwidthCondition, 5);
    EXPECT_EQ(m_member->m_sessionStart, start);
    EXPECT_EQ(m_member->m_sessionTime, time);
    EXPECT_EQ(m_member->Peer(0)->m_reliableBuffer.GetSize(), 1u) << "no reply";

    // The first sample of the table is taken.
    NETOUTMSG first(NMT_TIMEMEASURE);
    first.m_stream.Write(static_cast<uint8_t>(2));
    first.m_stream.Write(0.0f);
    first.m_stream.Write(-3.0f);
    Receive(m_member, 0, Packet({Bytes(first)}, 0.5f));
    // The message's two times lie 3 seconds apart, which becomes the first sample; this one
    // message fills the second sample as well.
    EXPECT_EQ(m_member->m_clockSamples[0], 3.0f);
    EXPECT_FLOAT_EQ(m_member->m_clockSamples[1], 0.5f);
    EXPECT_GT(m_member->Peer(0)->m_reliableBuffer.GetSize(), 1u) << "answered with sequence 3";
}

TEST_F(NetPairTest, TheBandwidthConditionIsLevel0WhenChecked)
{
    Frame();
    EXPECT_EQ(m_host->m_bandwidthCondition, 5);
    EXPECT_TRUE(m_host->m_bandwidthLevels.empty());
    m_host->m_checkBandwidth = true;
    Frames(3);
    EXPECT_EQ(m_host->m_bandwidthCondition, 0);
    // Three checked frames give a single entry: the event comes when the level changes, here from
    // 5 to 0, not on each check.
    EXPECT_EQ(m_host->m_bandwidthLevels, (std::vector<int>{0}));
    EXPECT_TRUE(m_log.SawLine("network bandwidth condition 0"));
}

TEST_F(NetPairTest, PacketsThatDoNotFrameAreDroppedWhole)
{
    const std::vector<unsigned char> game = {20};
    const std::vector<unsigned char> header = Header(1, 3.0f);
    struct CASE
    {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // Each row breaks one framing rule. In "size past the end" the prefix promises 5 bytes and 3
    // follow; C4 00 01 stands for 262,145, one over the largest message. The last row starts with
    // a good message, which must not be handled either, so the whole packet has to be checked
    // before its first message is passed on.
    const CASE cases[] = {
        {"empty", {}},
        {"header cut", {1, 0x40, 0, 0}},
        {"unknown kind", Concat(Header(2, 3.0f), {0x01, 20})},
        {"size past the end", Concat(header, {0x05, 20, 1, 2})},
        {"size zero", Concat(header, {0x00})},
        {"size prefix 01", Concat(header, {0x41, 20})},
        {"two-byte prefix cut", Concat(header, {0x80})},
        {"three-byte prefix cut", Concat(header, {0xC0, 0x00})},
        {"size over the largest", Concat(header, {0xC4, 0x00, 0x01, 20})},
        {"good message then a cut one", Concat(header, {0x01, 20, 0x03, 20})},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_log.Clear();
        Receive(m_member, 0, c.bytes);
        EXPECT_TRUE(m_log.Saw("dropped"));
        EXPECT_TRUE(m_member->m_gameMessages.empty());
        EXPECT_TRUE(m_member->m_baseMessages.empty());
        EXPECT_EQ(m_member->Peer(0)->m_lastReceive, 0.0f);
    }
    m_log.Clear();
    // The packet itself is well framed; it is refused because the member has no peer in slots 5
    // and 9.
    Receive(m_member, 5, Concat(header, {0x01, 20}));
    Receive(m_member, 9, Concat(header, {0x01, 20}));
    EXPECT_EQ(m_log.CountHolding("from unknown peer"), 2);
    EXPECT_TRUE(m_member->m_gameMessages.empty());

    // Well framed: every message is handled, game messages apart from the engine's.
    m_member->m_sessionTime = 4.0f;
    Receive(m_member, 0, Packet({game, {0}, {6}, {16, 1, 2}, {NMT_KEEPALIVE}}));
    // Types 20 and 16 go to OnMsgFromPeer in packet order, while 0, 6 and the keep-alive go to
    // OnBaseMsgFromPeer, which makes the three below. An unhandled type does not stop the messages
    // behind it.
    EXPECT_EQ(m_member->m_gameMessages, (std::vector<int>{20, 16}));
    EXPECT_EQ(m_member->m_baseMessages.size(), 3u);
    EXPECT_TRUE(m_log.SawLine("received unhandled base message type! 0"));
    EXPECT_TRUE(m_log.SawLine("received unhandled base message type! 6"));
    EXPECT_TRUE(m_log.SawLine("unhandled messge type 16"));
    // The receiver's own session time is kept, not the packet's stamp of 1.0.
    EXPECT_EQ(m_member->Peer(0)->m_lastReceive, 4.0f);
}
