// The network session manager: states, commands, sending and packet framing, the receipt of packets, the
// frame step (session clock, time-sync, keep-alive, bandwidth) and the clock exchange.
#include "app/NetMan.h"

#include "app/App.h"
#include "app/Kernel.h"
#include "app/NetActor.h"
#include "app/NetPlayerProfile.h"
#include "command/CmdMgr.h"
#include "foundation/GameMath.h"
#include "foundation/Log.h"

// Carries messages between peers in packets and keeps their session clocks together. An outgoing
// message passes from SendMsgToPeer or SendMsgToAll through DeliverToPeer to NETPEER::SendMsg,
// which queues it in one of two buffers or sends it alone when it is large; PostStep flushes what
// is queued. An incoming packet enters at OnPacketFromPeer, is checked for framing, and its
// messages are then dispatched by type. Step must run before PostStep in a frame, because it
// refreshes m_sessionTime, which stamps packets and drives keep-alive and time-out. Init must come
// before both, and SetState decides when the session clock starts.
NETMAN* g_netMan = nullptr;
NETPLAYERPROFILE* g_localUserProfile[4] = {};

// WordOf indexes this table by state code, so the words must stay in the order of NETMANSTATE. The
// empty word ends the list and is not counted in STATE_COUNT.
const CMDENUMWORD NETMANSTATESTRINGS[] = {"IDLE",    "INITSERVERLIST", "CREATING", "SEARCHING",
                                          "JOINING", "LOBBY",          "STARTING", "PLAYING",
                                          "ENDING",  "LEAVING",        ""};
const CMDENUMWORD NETMANSTATSSTATESTRINGS[] = {"READINGSTATS", "IDLE", ""};
const CMDENUMWORD NETSESSIONTYPESTRINGS[] = {"LOCAL", "LAN", "LIVE", ""};

const int NETMAN::m_bandwidthConditionLevels[5] = {1, 2, 3, 4, 5};

KORVAN_CMD_DEFINE(NETMAN, CMDBASE)

using NETMANHANDLER = SRESULT (NETMAN::*)(const CALLBACKARGUMENT&);

// The casts pick the overload that takes a CALLBACKARGUMENT, since these names also have a plain
// C++ version with no arguments.
CMDINFO NETMAN::_CMD_NETMAN[] = {
    CmdRow("IsHost", 0, 0, static_cast<NETMANHANDLER>(&NETMAN::IsHost)),
    CmdRow("IsConnected", 0, 0, static_cast<NETMANHANDLER>(&NETMAN::IsConnected)),
    CmdRow("GetLocalPeerIdx", 0, 0, static_cast<NETMANHANDLER>(&NETMAN::GetLocalPeerIdx)),
    CmdRow("GetNumInvitations", 0, 0, static_cast<NETMANHANDLER>(&NETMAN::GetNumInvitations)),
    CmdRow("MeasureTimeDiff", 0, 0, static_cast<NETMANHANDLER>(&NETMAN::MeasureTimeDiff)),
    KORVAN_CMD_END_ROW,
};

// Writing State from here goes through SetState, not ChangeState, so it can start or stop the
// session clock but does not call OnStateChanged.
ATTINFO NETMAN::_ATT_NETMAN[] = {
    AttEnumRow("State", NETMANSTATESTRINGS, &NETMAN::GetState, &NETMAN::SetState),
    AttEnumRow("StatsState", NETMANSTATSSTATESTRINGS, &NETMAN::GetStatsState, &NETMAN::SetStatsState),
    AttRow<ATTTYPE_BOOL>("CanReceiveInvites", &NETMAN::GetCanReceiveInvites, &NETMAN::SetCanReceiveInvites),
    KORVAN_ATT_END_ROW,
};

namespace
{
constexpr int STATE_COUNT = 10;
constexpr int SESSION_TYPE_COUNT = 3;
constexpr float TIME_SYNC_PERIOD = 60.0f;

// Reads g_netMan at the time of the call, so the root name follows whichever manager is set then.
CMDBASE* NetManRoot()
{
    return g_netMan;
}

// SetState and SetSessionType accept any int, so a code outside the table logs as "?" instead of
// reading past the words.
const char* WordOf(const CMDENUMWORD* words, int count, int code)
{
    return code >= 0 && code < count ? words[code] : "?";
}

// The one packet buffer for messages over 1,200 bytes: kind byte, session time, the three-byte prefix and the
// largest message. Kept for the whole run and shared by every peer.
BitStream& LargePacket()
{
    static BitStream packet(static_cast<int>(NETPEER::PACKET_HEADER_BYTES + 3 + NETPEER::LARGEST_MSG));
    return packet;
}

// The size must cover both the stream bytes and the appended bytes, as the receiver uses it to
// find the next message in the packet.
void AppendMessage(BitStream& stream, const NETOUTMSG& msg, unsigned int size)
{
    WriteMsgSize(stream, size);
    stream.WriteBytes(msg.m_stream.GetData(), msg.m_stream.GetNumberOfBytesUsed());
    if (msg.m_appendedData && msg.m_appendedLength > 0)
        stream.WriteBytes(msg.m_appendedData, msg.m_appendedLength);
}

float ReadFloatBigEndian(const unsigned char* bytes)
{
    BitStream stream(bytes, 4, false);
    float value = 0.0f;
    stream.Read(value);
    return value;
}

// The size behind a size prefix at `bytes` (count bytes left); 0 when the prefix is cut off or malformed.
unsigned int ReadMsgSize(const unsigned char* bytes, unsigned int count, unsigned int& prefixBytes)
{
    // A result of 0 means failure, so a real message can never have size 0. The callers test for 0
    // before they use prefixBytes, which is left alone on the failing paths that do not know the
    // prefix length.
    if (count == 0)
        return 0;
    const unsigned int first = bytes[0];
    // The top two bits of the first byte give the prefix length and the remaining bits start the
    // size. The pattern 0x40 is never written, so it falls to the default and is rejected.
    switch (first & 0xC0)
    {
    case 0x00:
        prefixBytes = 1;
        return first;
    case 0x80:
        prefixBytes = 2;
        return count < 2 ? 0 : (first & 0x3F) << 8 | bytes[1];
    case 0xC0:
        prefixBytes = 3;
        return count < 3 ? 0 : (first & 0x3F) << 16 | bytes[1] << 8 | bytes[2];
    default:
        return 0;
    }
}
} // namespace

// The limits come from the bits left beside the two-bit length mark: 6 bits hold up to 63 and 14
// bits up to 16,383. A size of 300 is written as 0x81 0x2C, and ReadMsgSize gets back (0x01 << 8)
// | 0x2C = 300. The three-byte form has 22 bits, well above LARGEST_MSG.
void WriteMsgSize(BitStream& stream, unsigned int size)
{
    if (size <= 63)
        stream.Write(static_cast<uint8_t>(size));
    else if (size <= 16383)
    {
        stream.Write(static_cast<uint8_t>(0x80 | size >> 8));
        stream.Write(static_cast<uint8_t>(size & 0xFF));
    }
    else
    {
        stream.Write(static_cast<uint8_t>(0xC0 | size >> 16));
        stream.Write(static_cast<uint8_t>(size >> 8 & 0xFF));
        stream.Write(static_cast<uint8_t>(size & 0xFF));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Peers and players

NETPEER::NETPEER() = default;

NETPEER::~NETPEER() = default;

NETMANERROR NETPEER::SendBuffer(NETOUTMSG& buffer, unsigned int flags)
{
    const NETMANERROR error =
        SendPacket(buffer.m_stream.GetData(), buffer.m_stream.GetNumberOfBytesUsed(), flags);
    // Only a successful send empties the buffer. After a failure its messages stay queued, and a
    // later flush sends them again in the same order.
    if (error == NETMANERROR_OK)
        buffer.Restart();
    return error;
}

// For a message of up to 1,200 bytes, OK means that it was queued, not that it has left; PostStep
// or a later full buffer sends it. A larger message is handed to the transport before the call
// returns.
NETMANERROR NETPEER::SendMsg(const NETOUTMSG& msg, unsigned int flags, float sessionTime)
{
    const unsigned int size = msg.GetSize();
    if (size > LARGEST_MSG)
    {
        LOG::e("Message is to BIG!! %d", static_cast<int>(size));
        return NETMANERROR_TOOBIG;
    }
    const bool reliable = (flags & NETSEND_RELIABLE_MASK) != 0;
    NETOUTMSG& buffer = reliable ? m_reliableBuffer : m_unreliableBuffer;
    // A reliable buffer can mix messages sent with either reliable bit, so it goes out with both
    // bits set.
    const unsigned int bufferFlags = reliable ? NETSEND_RELIABLE_MASK : 0;
    if (size <= LARGEST_BUFFERED_MSG)
    {
        // The 2 is the longest prefix a buffered message can need. A 1,200-byte message in a fresh
        // buffer gives 1 + 1,200 + 2 = 1,203, so nothing is flushed, and with the four time bytes
        // the packet ends at 1,207, still within 1,208.
        if (buffer.m_stream.GetNumberOfBytesUsed() + size + 2 > PACKET_BYTES)
        {
            // If the flush fails, the new message is not queued and the caller gets the error; the
            // older messages remain in the buffer.
            const NETMANERROR error = SendBuffer(buffer, bufferFlags);
            if (error != NETMANERROR_OK)
                return error;
        }
        // A restarted buffer holds just its kind byte, so the first message also writes the
        // session time. Messages added later share that time, which the receiver sees as the
        // packetTime of the whole packet.
        if (buffer.m_stream.GetNumberOfBytesUsed() < 4)
            buffer.m_stream.Write(sessionTime);
        AppendMessage(buffer.m_stream, msg, size);
        return NETMANERROR_OK;
    }
    // What is already queued goes out first, so the large message does not overtake earlier
    // messages of the same kind. More than 4 bytes means that the five-byte header, and with it a
    // message, is present.
    if (buffer.m_stream.GetNumberOfBytesUsed() > 4)
    {
        const NETMANERROR error = SendBuffer(buffer, bufferFlags);
        if (error != NETMANERROR_OK)
            return error;
    }
    // The next large message to any peer overwrites these bytes, so SendPacket must have finished
    // with them, or copied them, by the time it returns.
    BitStream& packet = LargePacket();
    packet.Reset();
    // The same kind byte that the two buffers start with: 1 for reliable, 0 for unreliable.
    // OnPacketFromPeer drops a packet with a higher value.
    packet.Write(static_cast<uint8_t>(reliable ? 1 : 0));
    packet.Write(sessionTime);
    AppendMessage(packet, msg, size);
    return SendPacket(packet.GetData(), packet.GetNumberOfBytesUsed(), flags & NETSEND_RELIABLE_MASK);
}

NETPLAYER::~NETPLAYER()
{
    delete m_profile;
}

// ---------------------------------------------------------------------------------------------------------------
// Life and script interface

NETMAN::NETMAN()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_netman, NetManRoot);
    CMDMGR::InitRootNamespaceObject(this, "netman");
    for (unsigned long i = 0; i < 4; ++i)
    {
        // A profile that already exists is kept with its user index. Where the creator returns
        // null the slot stays null, so users of the table must allow for that.
        if (g_localUserProfile[i])
            continue;
        g_localUserProfile[i] = NETPLAYERPROFILECreator();
        if (g_localUserProfile[i])
            g_localUserProfile[i]->SetLocalUserIdx(i);
    }
}

NETMAN::~NETMAN()
{
    // The getter is cleared first, so a lookup of the root name during the teardown below cannot
    // reach this manager through it.
    CMDMGR::SetEngineRootGetter(ENGINEROOT_netman, nullptr);
    for (NETPEER*& peer : m_peers)
    {
        delete peer;
        peer = nullptr;
    }
    for (NETPLAYER*& player : m_players)
    {
        delete player;
        player = nullptr;
    }
    ClearLBData();
    // The null entries matter to a later manager, whose constructor skips slots that are filled
    // and makes profiles only for the empty ones.
    for (NETPLAYERPROFILE*& profile : g_localUserProfile)
    {
        delete profile;
        profile = nullptr;
    }
}

CMDBASE* NETMAN::GetCmdParent()
{
    return g_scriptingRootObject;
}

CMDBASE* NETMAN::FindObjectInMyContext(const char*)
{
    return nullptr;
}

bool NETMAN::DoCloneAttributes(CMDBASE* source)
{
    if (!CMDBASE::DoCloneAttributes(source))
        return false;
    NETMAN* other = dynamic_cast<NETMAN*>(source);
    // A source of another class is not an error: the base attributes have been copied and there is
    // nothing more to take.
    if (!other)
        return true;
    // Going through the setter also updates m_inSession and the clock, so cloning a manager in
    // LOBBY starts a session clock here.
    SetState(other->GetState());
    SetStatsState(other->GetStatsState());
    SetCanReceiveInvites(other->GetCanReceiveInvites());
    return true;
}

void NETMAN::RegisterNetSessionProps() {}

bool NETMAN::Init()
{
    RegisterNetSessionProps();
    SetSessionType(NETSESSIONTYPE_LOCAL);
    // Step and PostStep return at once until this is set.
    m_initialised = true;
    return true;
}

void NETMAN::Shutdown() {}

void NETMAN::AddInternalGameProperty(int) {}

void NETMAN::SetState(int state)
{
    m_state = state;
    LOG::i("NETMAN::SetState %s", WordOf(NETMANSTATESTRINGS, STATE_COUNT, state));
    // Relies on the numeric order of NETMANSTATE: 4 (JOINING) to 8 (ENDING) count as in session. A
    // state added to the enum must be placed with this range in mind.
    const bool inSession = state >= NETMANSTATE_JOINING && state <= NETMANSTATE_ENDING;
    // The clock starts only on entry from outside the range. Going from CREATING to LOBBY starts
    // it at 0, while LOBBY to PLAYING leaves it running.
    if (inSession && !m_inSession)
    {
        m_sessionStart = static_cast<float>(APP::GetAppTime());
        m_sessionTime = 0.0f;
    }
    else if (!inSession && m_inSession)
        m_sessionTime = 0.0f;
    m_inSession = inSession;
}

void NETMAN::ChangeState(int state, int error)
{
    if (state == m_state)
    {
        LOG::w("NETMAN: State redundancy detected.");
        return;
    }
    const int old = m_state;
    // The state is stored before the hook runs, so OnStateChanged already sees the new state
    // through GetState and needs the old one as an argument.
    SetState(state);
    OnStateChanged(old, state, error);
}

const char* NETMAN::GetMsgTypeName(int)
{
    return "<USERMSG>";
}

void NETMAN::SetStatsState(int state)
{
    m_statsState = state;
}

void NETMAN::SetCanReceiveInvites(bool enable)
{
    // Touches bit 0 alone; the other bits of m_flags keep their values.
    m_flags = enable ? (m_flags | 1u) : (m_flags & ~1u);
}

NETMANERROR NETMAN::SetSessionType(int type)
{
    // Step reads the type to decide whether actors are replicated, so it may change only while no
    // session is being made or run.
    if (m_state != NETMANSTATE_IDLE)
    {
        LOG::e("cannot change session type if session is not idle!");
        return NETMANERROR_FAILED;
    }
    LOG::i("Session type changed to: %s", WordOf(NETSESSIONTYPESTRINGS, SESSION_TYPE_COUNT, type));
    m_sessionType = type;
    return NETMANERROR_OK;
}

bool NETMAN::IsHost()
{
    // During CREATING m_inSession is still false, so a manager can be host and yet have its sends
    // refused with NETMANERROR_NOTCONNECTED.
    return m_state == NETMANSTATE_CREATING || (m_inSession && m_localPeerIdx == m_hostPeerIdx);
}

bool NETMAN::IsConnected()
{
    return m_inSession;
}

int NETMAN::GetLocalPeerIdx()
{
    return m_localPeerIdx;
}

SRESULT NETMAN::IsHost(const CALLBACKARGUMENT&)
{
    return BoolResult(IsHost());
}

SRESULT NETMAN::IsConnected(const CALLBACKARGUMENT&)
{
    return BoolResult(IsConnected());
}

SRESULT NETMAN::GetLocalPeerIdx(const CALLBACKARGUMENT&)
{
    return IntResult(GetLocalPeerIdx());
}

SRESULT NETMAN::GetNumInvitations(const CALLBACKARGUMENT&)
{
    return IntResult(GetNumInvitations());
}

// Starts the same exchange as the periodic time-sync, but with a type for which OnTimeSyncMsg only
// logs the resulting offset and leaves the clock alone. True means that the start was attempted; a
// failed send shows only in the log.
bool NETMAN::MeasureTimeDiff()
{
    if (!IsHost())
        return false;
    NETOUTMSG start(NMT_TIMEMEASURE);
    start.m_stream.Write(static_cast<uint8_t>(0));
    SendMsgToAll(start, NETSEND_RELIABLE);
    return true;
}

SRESULT NETMAN::MeasureTimeDiff(const CALLBACKARGUMENT&)
{
    return BoolResult(MeasureTimeDiff());
}

unsigned char NETMAN::GetInitialActorOwner()
{
    return m_hostPeerIdx;
}

void NETMAN::UpdateLobby() {}
void NETMAN::UpdatePlaying() {}
void NETMAN::OnStateChanged(int, int, int) {}
void NETMAN::OnGamePropertyChanged(int) {}
void NETMAN::OnSearchCompleted() {}
void NETMAN::OnReadStatsCompleted() {}
void NETMAN::OnPlayerJoin(int) {}
void NETMAN::OnPlayerLeave(int) {}
void NETMAN::OnPlayerReady(int) {}
void NETMAN::OnPeerJoin(unsigned char) {}
void NETMAN::OnPeerLeave(unsigned char) {}
void NETMAN::OnPeerTimedOut(unsigned char) {}

void NETMAN::OnMsgFromPeer(unsigned char, NETINMSG& msg)
{
    LOG::w("unhandled messge type %d", msg.m_type);
}

void NETMAN::OnBandwidthConditionChanged(int) {}
void NETMAN::OnGameInvitationReceived() {}
void NETMAN::OnGameInvitationAccepted() {}
void NETMAN::OnHostMigrationStart() {}
void NETMAN::OnHostMigrationComplete() {}

bool NETMAN::ShouldCheckBandwidthCondition()
{
    return false;
}

bool NETMAN::CanMigrateHost()
{
    return false;
}

bool NETMAN::UseVideoChat()
{
    return false;
}

int NETMAN::GetTransportPort()
{
    return 61001;
}

float NETMAN::GetKeepAlivePeriod()
{
    return 1.5f;
}

// Ten times the keep-alive period, so a few lost or late keep-alives do not make a peer time out.
// An override of one should keep the other in proportion.
float NETMAN::GetKeepAliveTimeout()
{
    return 15.0f;
}

NETMANERROR NETMAN::JoinSession()
{
    return NETMANERROR_OK;
}

NETMANERROR NETMAN::SubmitStatReport()
{
    return NETMANERROR_OK;
}

NETMANERROR NETMAN::LoadLeaderboardsList()
{
    return NETMANERROR_OK;
}

int NETMAN::CancelLoadLeaderboards()
{
    // Outside a running read the state is left as it is.
    if (m_statsState != NETMANSTATSSTATE_READINGSTATS)
        return 1;
    m_statsState = NETMANSTATSSTATE_IDLE;
    return 0;
}

bool NETMAN::CanPostStats()
{
    return false;
}

int NETMAN::GetLeadResultsCount()
{
    return static_cast<int>(m_leaderboardResults.size());
}

int NETMAN::GetNumInvitations()
{
    return -1;
}

void NETMAN::InitSignInDialogs() {}
void NETMAN::StopSignInDialog() {}

NETMANERROR NETMAN::CloseSession()
{
    return NETMANERROR_NOTDONE;
}

void NETMAN::ClearLBData()
{
    m_leaderboardResults.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Sending

NETMANERROR NETMAN::DeliverToPeer(unsigned char peer, const NETOUTMSG& msg, unsigned int flags)
{
    // Indexes the slot without a check, so callers must have made sure that the peer exists.
    const NETMANERROR error = m_peers[peer]->SendMsg(msg, flags, m_sessionTime);
    // Any reliable message serves as a sign of life, so KeepAlive stays quiet towards a peer that
    // gets regular reliable traffic. The stamp is taken when the message is accepted, which for a
    // small one means queued.
    if (error == NETMANERROR_OK && (flags & NETSEND_RELIABLE_MASK) != 0)
        m_peers[peer]->m_lastReliableSend = m_sessionTime;
    return error;
}

NETMANERROR NETMAN::SendMsgToPeer(unsigned char peer, const NETOUTMSG& msg, unsigned int flags)
{
    if (!m_inSession)
    {
        LOG::e("> cannot send if not connected!");
        return NETMANERROR_NOTCONNECTED;
    }
    if (peer == m_localPeerIdx)
    {
        LOG::e("will not send message to local peer %d!", peer);
        return NETMANERROR_INVALIDPEER;
    }
    // The range test must come before the lookup, as peer can be up to 255 and the table has 8
    // slots.
    if (peer >= m_maxPeers || !m_peers[peer])
    {
        LOG::e("cannot send to invalid peer %d!", peer);
        return NETMANERROR_INVALIDPEER;
    }
    const NETMANERROR error = DeliverToPeer(peer, msg, flags);
    if (error != NETMANERROR_OK)
        LOG::e("error sending data to peer %d", peer);
    return error;
}

NETMANERROR NETMAN::SendMsgToAll(const NETOUTMSG& msg, unsigned int flags)
{
    if (!m_inSession)
    {
        LOG::e(">cannot send if not connected!");
        return NETMANERROR_NOTCONNECTED;
    }
    NETMANERROR result = NETMANERROR_OK;
    int seen = 0;
    // The scan stops after m_peerCount filled slots. The count must therefore include the local
    // peer if it occupies a slot, because seen is raised before that slot is skipped; too low a
    // count would leave later peers without the message.
    for (int i = 0; i < m_maxPeers && seen < m_peerCount; ++i)
    {
        if (!m_peers[i])
            continue;
        ++seen;
        if (i == m_localPeerIdx)
            continue;
        const NETMANERROR error = DeliverToPeer(static_cast<unsigned char>(i), msg, flags);
        if (error != NETMANERROR_OK)
        {
            LOG::e("SendMsgToAll failed when sending to peer %d", i);
            // One failure does not stop the others from getting the message. The caller receives
            // the last error, not the first.
            result = error;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Receiving

void NETMAN::OnPacketFromPeer(unsigned char peer, const unsigned char* bytes, unsigned int count)
{
    if (peer >= m_maxPeers || !m_peers[peer])
    {
        LOG::e("%s> packet from unknown peer %d dropped", "OnPacketFromPeer", peer);
        return;
    }
    // The header is the kind byte and four bytes of time. A packet of exactly 5 bytes passes with
    // no messages and just counts as a sign of life.
    if (!bytes || count < NETPEER::PACKET_HEADER_BYTES || bytes[0] > 1)
    {
        LOG::e("%s> packet of %u bytes from peer %d dropped: no packet header", "OnPacketFromPeer", count,
               peer);
        return;
    }
    // Every message must lie whole inside the packet before any is handled.
    for (unsigned int pos = NETPEER::PACKET_HEADER_BYTES; pos < count;)
    {
        unsigned int prefixBytes = 1;
        const unsigned int size = ReadMsgSize(bytes + pos, count - pos, prefixBytes);
        // Checking the packet in a pass of its own means that a bad size near the end cannot leave
        // the earlier messages already applied.
        if (size == 0 || size > NETPEER::LARGEST_MSG || prefixBytes + size > count - pos)
        {
            LOG::e("%s> packet from peer %d dropped: message at byte %u does not fit its %u bytes",
                   "OnPacketFromPeer", peer, pos, count);
            return;
        }
        pos += prefixBytes + size;
    }
    // Stamped only after the framing check, so a dropped packet does not hold off the time-out.
    m_peers[peer]->m_lastReceive = m_sessionTime;
    // This is the sender's session clock, not the local one; OnTimeSyncMsg depends on that
    // difference.
    const float packetTime = ReadFloatBigEndian(bytes + 1);
    for (unsigned int pos = NETPEER::PACKET_HEADER_BYTES; pos < count;)
    {
        unsigned int prefixBytes = 1;
        const unsigned int size = ReadMsgSize(bytes + pos, count - pos, prefixBytes);
        NETINMSG msg(bytes + pos + prefixBytes, size, packetTime);
        if (msg.m_type <= NMT_LAST_ENGINE)
            OnBaseMsgFromPeer(peer, msg);
        else
            OnMsgFromPeer(peer, msg);
        pos += prefixBytes + size;
    }
}

void NETMAN::OnBaseMsgFromPeer(unsigned char peer, NETINMSG& msg)
{
    switch (msg.m_type)
    {
    case NMT_ACTOR_CREATE:
        OnActorCreateMsg(peer, msg);
        break;
    case NMT_ACTOR_DESTROY:
        OnActorDestroyMsg(msg);
        break;
    case NMT_ACTOR_VARS:
        OnActorVarsMsg(msg);
        break;
    case NMT_ACTOR_MSG:
        OnActorMsg(peer, msg);
        break;
    case NMT_PLAYER_INFO:
    case NMT_PROFILE_REQUEST:
    case NMT_PROFILE_RESPONSE:
        OnPlayerProfileMsg(peer, msg);
        break;
    // Nothing to do, as OnPacketFromPeer has already stamped the receive time.
    case NMT_KEEPALIVE:
        break;
    case NMT_TIMESYNC:
    case NMT_TIMEMEASURE:
        OnTimeSyncMsg(peer, msg);
        break;
    case NMT_HOST_RESYNC:
        OnHostResyncMsg(msg);
        break;
    case NMT_RESYNC_REQUEST:
        OnResyncRequestMsg(peer, msg);
        break;
    case NMT_OWNERSHIP:
        OnOwnershipMsg(msg);
        break;
    // Types 0, 1 and 6 end up here, having no handler in the engine's range.
    default:
        LOG::w("received unhandled base message type! %d", msg.m_type);
        break;
    }
}

// The exchange bounces one message between host and peer with a sequence that grows by one per
// hop. The host starts with 0, the peer answers with odd numbers and the host with even ones, up
// to 20. Each reply echoes the time of the packet it answers, so the receiver gets its own earlier
// time back as t1. The host also sends the difference it computed, which gives the peer two
// samples per round.
void NETMAN::OnTimeSyncMsg(unsigned char peer, NETINMSG& msg)
{
    uint8_t sequence;
    if (!msg.m_stream.Read(sequence))
    {
        LOG::e("%s> clock message from peer %d without a sequence dropped", "OnTimeSyncMsg", peer);
        return;
    }
    const bool host = IsHost();
    const float packetTime = msg.m_packetTime;
    float difference = 0.0f;
    if (sequence > 0)
    {
        // A non-host keeps the samples of the sequences 2 to 20 only: the table holds 20.
        if (!host && (sequence < 2 || sequence > CLOCK_SAMPLES))
        {
            LOG::e("%s> clock sample %d from peer %d outside the table dropped", "OnTimeSyncMsg", sequence,
                   peer);
            return;
        }
        float t1;
        float hostDifference = 0.0f;
        // The fields depend on the direction: only the host appends its difference, so only a
        // non-host reads one. The reads must match the writes at the end of this method.
        if (!msg.m_stream.Read(t1) || (!host && !msg.m_stream.Read(hostDifference)))
        {
            LOG::e("%s> truncated clock message from peer %d dropped", "OnTimeSyncMsg", peer);
            return;
        }
        // The host measured peer minus host, so the sign is turned to give host minus peer like
        // the peer's own samples. Sequence 2 fills entries 0 and 1, sequence 4 entries 2 and 3,
        // and sequence 20 the last two, 18 and 19.
        if (!host)
            m_clockSamples[sequence - 2] = -hostDifference;
        // Assumes that both directions take equally long, so the other side's time belongs to the
        // midpoint between sending and receiving here. If this peer sent at 50.0, hears back at
        // 50.2 and the packet says 53.1, the difference is 53.1 - 50.1 = 3.0: the host is 3.0
        // ahead.
        difference = packetTime - 0.5f * (m_sessionTime + t1);
        LOG::d("computing difference t4=%.4f d=%.4f", m_sessionTime, difference);
        if (!host)
            m_clockSamples[sequence - 1] = difference;
    }
    // The peer ends the exchange here without a reply, its sample table now being full.
    if (sequence == CLOCK_SAMPLES)
    {
        const float offset = ComputeUnbiasedMean(m_clockSamples, CLOCK_SAMPLES, 1.0f);
        LOG::i("so, final time difference is c=%.4f", offset);
        // Moving the start back by the offset moves the session time forward by it: an offset of
        // 3.0 makes the next Step compute a time 3.0 higher, level with the host. The measuring
        // type skips this.
        if (msg.m_type == NMT_TIMESYNC)
            m_sessionStart -= offset;
        return;
    }
    if (peer >= m_maxPeers || !m_peers[peer])
    {
        LOG::e("aborted NTP, peer %d not found", peer);
        return;
    }
    NETOUTMSG reply(msg.m_type);
    reply.m_stream.Write(static_cast<uint8_t>(sequence + 1));
    // The receiver of the reply reads this back as its own t1.
    reply.m_stream.Write(packetTime);
    if (host)
        reply.m_stream.Write(difference);
    SendMsgToPeer(peer, reply, NETSEND_RELIABLE);
}

// ---------------------------------------------------------------------------------------------------------------
// Frame step

void NETMAN::Step()
{
    if (!m_initialised)
        return;
    if (m_inSession)
    {
        // Computed once per step, so sends and receive stamps until the next step share one time.
        m_sessionTime = static_cast<float>(APP::GetAppTime()) - m_sessionStart;
        if (IsHost())
        {
            // Without a kernel the timers stand still and no time-sync is started.
            const float step = g_kernel ? g_kernel->m_rawDt : 0.0f;
            for (int i = 0; i < m_maxPeers; ++i)
            {
                if (!m_peers[i] || i == m_hostPeerIdx)
                    continue;
                // A new peer's timer is 0, so its first sync starts in the first step with a
                // positive frame time, and the next one follows after TIME_SYNC_PERIOD.
                m_peers[i]->m_timeSyncTimer -= step;
                if (m_peers[i]->m_timeSyncTimer >= 0.0f)
                    continue;
                m_peers[i]->m_timeSyncTimer = TIME_SYNC_PERIOD;
                NETOUTMSG start(NMT_TIMESYNC);
                start.m_stream.Write(static_cast<uint8_t>(0));
                SendMsgToPeer(static_cast<unsigned char>(i), start, NETSEND_RELIABLE);
            }
        }
        // Comes after the time-sync, whose reliable start message has already stamped the peer and
        // can spare it a keep-alive.
        KeepAlive();
        CheckBandwidthCondition();
    }
    // The state is read after KeepAlive, so a change made by its time-out hook takes effect in
    // this same step.
    if (m_state == NETMANSTATE_LOBBY)
        UpdateLobby();
    else if (m_state == NETMANSTATE_PLAYING)
    {
        if (m_sessionType != NETSESSIONTYPE_LOCAL && !m_replicationPaused)
            ReplicateActors();
        UpdatePlaying();
    }
}

void NETMAN::KeepAlive()
{
    const float sent = m_sessionTime - GetKeepAlivePeriod();
    const float heard = m_sessionTime - GetKeepAliveTimeout();
    const NETOUTMSG keepAlive(NMT_KEEPALIVE);
    const bool host = IsHost();
    for (int i = 0; i < m_maxPeers; ++i)
    {
        // A peer that is not the host keeps contact with the host alone, while the host serves the
        // other peers.
        if (!m_peers[i] || i == m_localPeerIdx || (!host && i != m_hostPeerIdx))
            continue;
        if (m_peers[i]->m_lastReliableSend < sent)
            SendMsgToPeer(static_cast<unsigned char>(i), keepAlive, NETSEND_RELIABLE);
        // Only the host reports time-outs. The slot is read again in case the peer went away
        // during the send. The hook is called in every step while the silence lasts, so an
        // override must remove the peer or accept repeats. A new peer's stamp is 0, so at session
        // time 20 one not yet heard from already counts as silent, since 0 < 20 - 15.
        if (host && m_peers[i] && m_peers[i]->m_lastReceive < heard)
            OnPeerTimedOut(static_cast<unsigned char>(i));
    }
}

void NETMAN::CheckBandwidthCondition()
{
    // Level 5 is also the starting value of m_bandwidthCondition, so a manager that leaves the
    // check off reports no change.
    int level = 5;
    if (ShouldCheckBandwidthCondition())
    {
        // No peer carries a bandwidth figure: each present peer counts as 0.
        const int largest = 0;
        level = 0;
        for (int i = 0; i < 4; ++i)
            level += largest > m_bandwidthConditionLevels[i] ? 1 : 0;
    }
    if (level == m_bandwidthCondition)
        return;
    m_bandwidthCondition = level;
    LOG::i("network bandwidth condition %d", level);
    OnBandwidthConditionChanged(level);
}

void NETMAN::PostStep()
{
    if (!m_initialised)
        return;
    int seen = 0;
    for (int i = 0; i < m_maxPeers && seen < m_peerCount; ++i)
    {
        NETPEER* peer = m_peers[i];
        if (!peer)
            continue;
        ++seen;
        // Messages for a peer that is not yet connected stay in its buffers, since sending to a
        // peer requires only a filled slot and not a connection.
        if (i == m_localPeerIdx || !peer->m_connected)
            continue;
        // A failed reliable flush also skips the unreliable one for this frame. Both buffers keep
        // their contents for the next PostStep.
        if (peer->m_reliableBuffer.m_stream.GetNumberOfBytesUsed() > 4 &&
            peer->SendBuffer(peer->m_reliableBuffer, NETSEND_RELIABLE_MASK) != NETMANERROR_OK)
        {
            LOG::e("SendBuffers failed when sending to peer %d", i);
            continue;
        }
        if (peer->m_unreliableBuffer.m_stream.GetNumberOfBytesUsed() > 4 &&
            peer->SendBuffer(peer->m_unreliableBuffer, 0) != NETMANERROR_OK)
            LOG::e("SendBuffers failed when sending to peer %d", i);
    }
}
