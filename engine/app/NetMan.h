// NETMAN, the network session manager: the session states, up to 8 peers and 32 player slots, buffered and
// framed delivery of messages to the peers, keep-alive and time-out, the shared session clock with its
// host-driven offset measurement, the bandwidth condition and the replication of actors. It holds no
// transport: a subclass supplies the peers (NETPEER::SendPacket) and hands each received packet to
// OnPacketFromPeer. NETMANEMPTY is the manager whose transport and session operations do nothing. Reached
// through g_netMan and the root name "netman".
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "app/BitStream.h"
#include "command/CmdBase.h"
#include "foundation/SafeTable.h"

class NETACTOR;
class NETPLAYERPROFILE;

enum NETMANSTATE : int
{
    NETMANSTATE_IDLE = 0,
    NETMANSTATE_INITSERVERLIST = 1,
    NETMANSTATE_CREATING = 2,
    NETMANSTATE_SEARCHING = 3,
    NETMANSTATE_JOINING = 4,
    NETMANSTATE_LOBBY = 5,
    NETMANSTATE_STARTING = 6,
    NETMANSTATE_PLAYING = 7,
    NETMANSTATE_ENDING = 8,
    NETMANSTATE_LEAVING = 9
};

enum NETMANSTATSSTATE : int
{
    NETMANSTATSSTATE_READINGSTATS = 0,
    NETMANSTATSSTATE_IDLE = 1
};

enum NETSESSIONTYPE : int
{
    NETSESSIONTYPE_LOCAL = 0,
    NETSESSIONTYPE_LAN = 1,
    NETSESSIONTYPE_LIVE = 2
};

enum NETMANERROR : int
{
    NETMANERROR_OK = 0,
    NETMANERROR_FAILED = 1,
    NETMANERROR_NOTDONE = 2,
    NETMANERROR_NOTCONNECTED = 4,
    NETMANERROR_INVALIDPEER = 7,
    NETMANERROR_TOOBIG = 8
};

// The engine's message types (the first byte of every message); game messages come above them.
enum NETMSGTYPE : uint8_t
{
    NMT_ACTOR_CREATE = 2,
    NMT_ACTOR_DESTROY = 3,
    NMT_ACTOR_VARS = 4,
    NMT_ACTOR_MSG = 5,
    NMT_PLAYER_INFO = 7,
    NMT_PROFILE_REQUEST = 8,
    NMT_PROFILE_RESPONSE = 9,
    NMT_KEEPALIVE = 10,
    NMT_TIMESYNC = 11,
    NMT_TIMEMEASURE = 12,
    NMT_HOST_RESYNC = 13,
    NMT_RESYNC_REQUEST = 14,
    NMT_OWNERSHIP = 15,
    NMT_LAST_ENGINE = 15
};

// Send flags: either low bit sends reliably.
constexpr unsigned int NETSEND_RELIABLE = 1;
constexpr unsigned int NETSEND_RELIABLE_MASK = 3;

extern const CMDENUMWORD NETMANSTATESTRINGS[];
extern const CMDENUMWORD NETMANSTATSSTATESTRINGS[];
extern const CMDENUMWORD NETSESSIONTYPESTRINGS[];

struct NETSESSIONPROP
{
    int m_type = 0;
    int m_value = 0;
};

// A leaderboard value; types 4 and 6 carry a data array.
struct NETDATAPROPERTY
{
    int m_id = 0;
    int m_type = 0;
    int m_value = 0;
    std::vector<unsigned char> m_data;
};

struct NETLEADERBOARDRESULT
{
    std::vector<NETDATAPROPERTY> m_properties;
};

// A remote peer: its clocks and its two packet buffers (reliable and unreliable), whose type byte is the
// packet kind each packet starts with. The transport supplies SendPacket.
class NETPEER
{
    KORVAN_HEAP_ROOT(NETPEER)

public:
    // Packets: kind byte, sender's session time, then messages each behind its size prefix.
    static constexpr unsigned int PACKET_BYTES = 1208;
    static constexpr unsigned int LARGEST_BUFFERED_MSG = 1200;
    static constexpr unsigned int LARGEST_MSG = 0x40000;
    static constexpr unsigned int PACKET_HEADER_BYTES = 5;

    NETPEER();
    // Sends one packet; flags are the low two send-flag bits.
    virtual NETMANERROR SendPacket(const unsigned char* bytes, unsigned int count, unsigned int flags) = 0;
    virtual ~NETPEER();
    virtual void Disconnect() = 0;
    NETPEER(const NETPEER&) = delete;
    NETPEER& operator=(const NETPEER&) = delete;

    // Frames the message into the buffer of its kind, or sends a message over 1,200 bytes in its own packet.
    NETMANERROR SendMsg(const NETOUTMSG& msg, unsigned int flags, float sessionTime);
    // Sends the buffer as a packet; after a success it starts again from its kind byte.
    NETMANERROR SendBuffer(NETOUTMSG& buffer, unsigned int flags);

    float m_timeSyncTimer = 0.0f;
    float m_lastReliableSend = 0.0f;
    float m_lastReceive = 0.0f;
    NETOUTMSG m_reliableBuffer{1};
    NETOUTMSG m_unreliableBuffer{0};
    bool m_connected = false;
};

// A player in a slot, holding its profile (deleted with it).
class NETPLAYER
{
    KORVAN_HEAP_ROOT(NETPLAYER)

public:
    explicit NETPLAYER(NETPLAYERPROFILE* profile) : m_profile(profile) {}
    virtual bool IsLocal() const = 0;
    virtual bool IsReady() const = 0;
    virtual ~NETPLAYER();
    NETPLAYER(const NETPLAYER&) = delete;
    NETPLAYER& operator=(const NETPLAYER&) = delete;

    NETPLAYERPROFILE* m_profile;
};

// The size prefix of a message of `size` bytes: 1 to 3 bytes, big-endian.
void WriteMsgSize(BitStream& stream, unsigned int size);

class NETMAN : public CMDBASE
{
    KORVAN_CMD_DECLARE(NETMAN, CMDBASE)

public:
    static constexpr int m_maxPeers = 8;
    static constexpr int m_maxPlayers = 32;
    static constexpr int CLOCK_SAMPLES = 20;
    static const int m_bandwidthConditionLevels[5];

    // Takes the root name "netman" and makes the local user profiles.
    NETMAN();
    ~NETMAN() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;
    bool DoCloneAttributes(CMDBASE* source) override;

    virtual void AddInternalGameProperty(int id);
    // SetState, then OnStateChanged; nothing when the state does not change.
    virtual void ChangeState(int state, int error);
    virtual const char* GetMsgTypeName(int type);
    virtual void SetState(int state);
    virtual void SetStatsState(int state);
    virtual void SetCanReceiveInvites(bool enable);
    // Host while creating, or in session as the host peer.
    virtual bool IsHost();
    virtual bool IsConnected();
    virtual int GetLocalPeerIdx();
    virtual SRESULT IsHost(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsConnected(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetLocalPeerIdx(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetNumInvitations(const CALLBACKARGUMENT& arguments);
    // The host starts a clock-offset measurement with every other peer; false on any other peer.
    virtual bool MeasureTimeDiff();
    virtual SRESULT MeasureTimeDiff(const CALLBACKARGUMENT& arguments);
    // An engine message from a peer (types 0 to 15).
    virtual void OnBaseMsgFromPeer(unsigned char peer, NETINMSG& msg);
    virtual unsigned char GetInitialActorOwner();
    virtual void UpdateLobby();
    virtual void UpdatePlaying();
    virtual void OnStateChanged(int oldState, int newState, int error);
    virtual void OnGamePropertyChanged(int id);
    virtual void OnSearchCompleted();
    virtual void OnReadStatsCompleted();
    virtual void OnPlayerJoin(int slot);
    virtual void OnPlayerLeave(int slot);
    virtual void OnPlayerReady(int slot);
    virtual void OnPeerJoin(unsigned char peer);
    virtual void OnPeerLeave(unsigned char peer);
    virtual void OnPeerTimedOut(unsigned char peer);
    // A game message from a peer (types above 15).
    virtual void OnMsgFromPeer(unsigned char peer, NETINMSG& msg);
    virtual void OnBandwidthConditionChanged(int level);
    virtual void OnGameInvitationReceived();
    virtual void OnGameInvitationAccepted();
    virtual void OnHostMigrationStart();
    virtual void OnHostMigrationComplete();
    virtual bool ShouldCheckBandwidthCondition();
    virtual bool CanMigrateHost();
    virtual bool UseVideoChat();
    virtual int GetTransportPort();
    virtual float GetKeepAlivePeriod();
    virtual float GetKeepAliveTimeout();
    virtual NETMANERROR JoinSession();
    virtual NETMANERROR SubmitStatReport();
    virtual NETMANERROR LoadLeaderboardsList();
    // Stops a stats read: 0 when one was running, else 1.
    virtual int CancelLoadLeaderboards();
    virtual bool CanPostStats();
    virtual int GetLeadResultsCount();
    virtual int GetNumInvitations();
    virtual void InitSignInDialogs();
    virtual void StopSignInDialog();
    virtual NETMANERROR CloseSession();

    // The session-property hook of Init; the game defines its properties here.
    virtual void RegisterNetSessionProps();

    // Defines the session properties, makes the session LOCAL and marks the manager initialised.
    bool Init();
    // Session clock, time-sync, keep-alive and bandwidth while in session; the lobby or the playing update
    // (with the replication of actors).
    void Step();
    // Sends every connected peer's pending buffers.
    void PostStep();
    void Shutdown();

    // Outside IDLE the type stays (1).
    NETMANERROR SetSessionType(int type);
    NETMANERROR SendMsgToPeer(unsigned char peer, const NETOUTMSG& msg, unsigned int flags);
    NETMANERROR SendMsgToAll(const NETOUTMSG& msg, unsigned int flags);
    // One packet from a peer, as the transport received it: checked whole against its length (a packet that
    // does not frame exactly is dropped with a message), the peer's last receive stamped, then each message
    // given to OnBaseMsgFromPeer or OnMsgFromPeer.
    void OnPacketFromPeer(unsigned char peer, const unsigned char* bytes, unsigned int count);

    // The replicated-actor table: registering gives the part its net id (kind 8).
    void RegisterActor(NETACTOR* actor);
    NETACTOR* GetActorByNetId(const SAFEID& id);
    void UnregisterActor(NETACTOR* actor);
    void ClearLBData();

    int GetState() const { return m_state; }
    int GetStatsState() const { return m_statsState; }
    bool GetCanReceiveInvites() const { return (m_flags & 1u) != 0; }

    std::map<int, NETSESSIONPROP> m_sessionProps;
    int32_t m_bandwidthCondition = 5;
    float m_clockSamples[CLOCK_SAMPLES] = {};
    float m_sessionStart = 0.0f;
    float m_sessionTime = 0.0f;
    int32_t m_sessionType = NETSESSIONTYPE_LOCAL;
    int32_t m_state = NETMANSTATE_IDLE;
    int32_t m_statsState = NETMANSTATSSTATE_IDLE;
    uint32_t m_flags = 0;
    bool m_initialised = false;
    bool m_inSession = false;
    std::map<int, NETLEADERBOARDRESULT> m_leaderboardResults;
    NETPEER* m_peers[m_maxPeers] = {};
    NETPLAYER* m_players[m_maxPlayers] = {};
    uint8_t m_localPeerIdx = 0;
    uint8_t m_hostPeerIdx = 0;
    uint8_t m_peerCount = 0;
    SAFETABLE<NETACTOR*, SAFEIDTYPE_NETACTOR, 6000> m_actors;
    bool m_replicationPaused = false;
    bool m_creatingRemoteActor = false;
    // Variables messages dropped as older than the last one applied.
    int m_discardedVarsMsgs = 0;

private:
    // Sends to a present peer other than the local one, stamping its last reliable send.
    NETMANERROR DeliverToPeer(unsigned char peer, const NETOUTMSG& msg, unsigned int flags);
    void KeepAlive();
    void CheckBandwidthCondition();
    // Clock exchange (types 11 and 12).
    void OnTimeSyncMsg(unsigned char peer, NETINMSG& msg);

    // Replicated actors (NetActor.cpp).
    void ReplicateActors();
    void OnActorCreateMsg(unsigned char peer, NETINMSG& msg);
    void OnActorDestroyMsg(NETINMSG& msg);
    void OnActorVarsMsg(NETINMSG& msg);
    void OnActorMsg(unsigned char peer, NETINMSG& msg);
    void OnOwnershipMsg(NETINMSG& msg);
    void OnHostResyncMsg(NETINMSG& msg);
    void OnResyncRequestMsg(unsigned char peer, NETINMSG& msg);
    // Deletes the replicated part's actor through the scene; false when it has none there.
    static bool DeleteReplicatedActor(NETACTOR* actor);

    // Player slots (NetPlayerProfile.cpp): types 7, 8 and 9.
    void OnPlayerProfileMsg(unsigned char peer, NETINMSG& msg);
    NETPLAYERPROFILE* GetSlotProfile(unsigned int slot);
};

KORVAN_CMD_EXTERN(NETMAN)

// The four local user profiles, made by the manager's constructor (those not made yet) and deleted by its
// destructor.
extern NETPLAYERPROFILE* g_localUserProfile[4];

class NETMANEMPTY : public NETMAN
{
public:
    virtual NETMANERROR InitNetworkLayer() { return NETMANERROR_OK; }
    virtual NETMANERROR StepNetworkLayer() { return NETMANERROR_OK; }
    virtual NETMANERROR PostStepNetworkLayer() { return NETMANERROR_OK; }
    virtual void ShutdownNetworkLayer() {}
    virtual NETMANERROR UpdateSessionType() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR UpdateSessionFlags() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR UpdateSessionGameMode() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR _CreateSession() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR SearchSession() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR SearchSessionById() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR MultiSearchSession() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR CancelSearchSession() { return NETMANERROR_NOTDONE; }
    virtual int GetSearchResultPing(int) { return -1; }
    virtual int GetSearchResultProperty(int, int) { return 0; }
    virtual int GetSearchResultOpenSlots(int) { return 0; }
    virtual int GetGameProperty(int) { return 0; }
    virtual int GetSearchResultsCount() { return -1; }
    virtual NETMANERROR _JoinSession() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR JoinFoundSession(int) { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR AddLocalPlayer(unsigned long) { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR RemoveLocalPlayer(unsigned long) { return NETMANERROR_NOTDONE; }
    virtual NETPLAYER* GetLocalPlayer(unsigned long) { return nullptr; }
    virtual NETMANERROR StartGame() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR EndGame() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR LeaveSession() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR DropPeer(unsigned char) { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR ResetReady() { return NETMANERROR_NOTDONE; }
    virtual NETMANERROR RequestPlayerReady() { return NETMANERROR_NOTDONE; }
    virtual bool AreAllPlayersReady() { return false; }
    virtual int GetPeerBandwidthCondition(unsigned char) { return 0; }
    virtual void DumpDataPropertyes() {}
    virtual const char* GetDataPropertyName(int) { return nullptr; }
    virtual NETMANERROR ProcessInvitationAccepted() { return NETMANERROR_NOTDONE; }
    virtual int CheckCamera() { return 0; }
    virtual int RenderCamera() { return 0; }
    NETMANERROR CloseSession() override { return NETMANERROR_NOTDONE; }
};

extern NETMAN* g_netMan;
