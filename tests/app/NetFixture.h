// Two network managers in one process joined by a test transport: the host (peer 0) and a member (peer 1),
// each holding a test peer for both slots. Packets a manager sends are kept by its peer and handed to the
// other manager by Deliver; Frame runs one frame of both on the virtual clock. Also a replicated actor kind
// (NETPROBEACTOR with its part NETPROBEPART and two integer variables); each side has its own scene, made
// current (g_netMan and g_scene) by As.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Kernel.h"
#include "app/NetActor.h"
#include "app/NetMan.h"
#include "app/NetPlayerProfile.h"
#include "host/HostClock.h"
#include "platform/LogRecorder.h"
#include "scene/Scene.h"

struct SENTPACKET
{
    std::vector<unsigned char> m_bytes;
    unsigned int m_flags;
};

// The transport boundary: keeps each packet; the next m_failures sends fail with m_failure.
class TESTPEER : public NETPEER
{
public:
    NETMANERROR SendPacket(const unsigned char* bytes, unsigned int count, unsigned int flags) override
    {
        if (m_failures > 0)
        {
            --m_failures;
            return m_failure;
        }
        m_sent.push_back(SENTPACKET{std::vector<unsigned char>(bytes, bytes + count), flags});
        return NETMANERROR_OK;
    }
    void Disconnect() override {}

    std::vector<SENTPACKET> m_sent;
    int m_failures = 0;
    NETMANERROR m_failure = NETMANERROR_NOTCONNECTED;
};

// A manager of the test transport that records its events.
class TESTNETMAN : public NETMANEMPTY
{
public:
    void OnPeerTimedOut(unsigned char peer) override { m_timedOut.push_back({peer, m_sessionTime}); }
    void OnBaseMsgFromPeer(unsigned char peer, NETINMSG& msg) override
    {
        m_baseMessages.push_back({msg.m_type, m_sessionTime});
        NETMAN::OnBaseMsgFromPeer(peer, msg);
    }
    // The session times at which messages of the type arrived.
    std::vector<float> TimesOf(int type) const
    {
        std::vector<float> times;
        for (const auto& received : m_baseMessages)
            if (received.first == type)
                times.push_back(received.second);
        return times;
    }
    void OnMsgFromPeer(unsigned char peer, NETINMSG& msg) override
    {
        m_gameMessages.push_back(msg.m_type);
        NETMAN::OnMsgFromPeer(peer, msg);
    }
    void OnHostMigrationComplete() override { ++m_migrations; }
    void OnStateChanged(int oldState, int newState, int) override
    {
        m_changes.push_back({oldState, newState});
    }
    void OnBandwidthConditionChanged(int level) override { m_bandwidthLevels.push_back(level); }
    bool ShouldCheckBandwidthCondition() override { return m_checkBandwidth; }

    // Joins a LAN session of `peers` peers as `local`, `host` hosting, in the given state.
    void Join(unsigned char local, unsigned char host, int peers, int state)
    {
        Init();
        SetSessionType(NETSESSIONTYPE_LAN);
        for (int i = 0; i < peers; ++i)
        {
            m_peers[i] = new TESTPEER();
            m_peers[i]->m_connected = true;
        }
        m_peerCount = static_cast<uint8_t>(peers);
        m_localPeerIdx = local;
        m_hostPeerIdx = host;
        SetState(state);
    }
    TESTPEER* Peer(int i) { return static_cast<TESTPEER*>(m_peers[i]); }

    std::vector<std::pair<unsigned char, float>> m_timedOut;
    std::vector<std::pair<int, float>> m_baseMessages;
    std::vector<int> m_gameMessages;
    int m_migrations = 0;
    std::vector<std::pair<int, int>> m_changes;
    std::vector<int> m_bandwidthLevels;
    bool m_checkBandwidth = false;
};

// One replicated integer; Changed while a new value waits to be sent.
class TESTVAR : public NETVARBASE
{
public:
    void Pack(NETOUTMSG& msg) override
    {
        msg.m_stream.Write(static_cast<int32_t>(m_value));
        m_changed = false;
    }
    bool Unpack(NETINMSG& msg) override
    {
        int32_t value;
        if (!msg.m_stream.Read(value))
            return false;
        m_value = value;
        return true;
    }
    void Smooth() override { ++m_smoothed; }
    bool Changed() override { return m_changed; }
    void Set(int value)
    {
        m_value = value;
        m_changed = true;
    }

    int m_value = 0;
    bool m_changed = false;
    int m_smoothed = 0;
};

class NETPROBEACTOR;

class NETPROBEPART : public NETACTOR
{
public:
    explicit NETPROBEPART(NETPROBEACTOR* actor);
    const char* GetActorName() override;
    ACTOR* GetActor() override;
    void OnVarsUpdated() override { ++m_updates; }
    void OnInternalMsg(unsigned char peer, NETINMSG& msg) override
    {
        m_internalTypes.push_back(msg.m_type);
        m_internalPeers.push_back(peer);
    }

    NETPROBEACTOR* m_actor;
    TESTVAR* m_first;
    TESTVAR* m_second;
    int m_updates = 0;
    std::vector<int> m_internalTypes;
    std::vector<int> m_internalPeers;
};

// An actor of the replicated kind; the scene's type "NetProbe".
class NETPROBEACTOR : public ACTOR
{
public:
    NETPROBEACTOR()
    {
        m_netActor = m_part = new NETPROBEPART(this);
        ++s_live;
    }
    ~NETPROBEACTOR() override
    {
        delete m_part;
        --s_live;
    }
    int GetType() override { return s_type; }
    void OnCreate() override { ++m_creates; }

    static ACTOR* Make() { return new NETPROBEACTOR(); }
    static int Type()
    {
        if (s_type < 0)
            s_type = SCENE::RegisterActorType("NetProbe", -1, Make);
        return s_type;
    }

    NETPROBEPART* m_part;
    int m_creates = 0;
    static inline int s_type = -1;
    static inline int s_live = 0;
};

// The rest of a message's bytes from its read position on.
inline std::vector<unsigned char> RestOf(NETINMSG& msg)
{
    std::vector<unsigned char> rest;
    uint8_t byte;
    while (msg.m_stream.Read(byte))
        rest.push_back(byte);
    return rest;
}

// A profile that records what reaches it and sends its m_data.
class TESTPROFILE : public NETPLAYERPROFILE
{
public:
    void OnSynchInfoArrived(NETINMSG msg) override
    {
        m_infoType = msg.m_type;
        m_info = RestOf(msg);
    }
    void GetDataToSend(NETOUTMSG* msg) const override
    {
        msg->m_stream.WriteBytes(m_data.data(), static_cast<unsigned int>(m_data.size()));
    }
    void OnRemoteProfileDataReceived(NETINMSG& msg) override { m_received = RestOf(msg); }

    int m_infoType = -1;
    std::vector<unsigned char> m_info;
    std::vector<unsigned char> m_data;
    std::vector<unsigned char> m_received;
};

class TESTPLAYER : public NETPLAYER
{
public:
    using NETPLAYER::NETPLAYER;
    bool IsLocal() const override { return !m_profile->m_remote; }
    bool IsReady() const override { return true; }
};

inline NETPROBEPART::NETPROBEPART(NETPROBEACTOR* actor) : m_actor(actor)
{
    m_first = new TESTVAR();
    m_second = new TESTVAR();
    m_first->m_next = m_second;
    m_firstVar = m_first;
}

inline const char* NETPROBEPART::GetActorName()
{
    return m_actor->GetName().S();
}

inline ACTOR* NETPROBEPART::GetActor()
{
    return m_actor;
}

class NetPairTest : public ::testing::Test
{
protected:
    static constexpr float FRAME = 1.0f / 60.0f;

    void SetUp() override
    {
        HostClockSetVirtual(true);
        APP::TimerInit();
        g_kernel = &m_kernel;
        m_kernel.m_rawDt = FRAME;
        NETPROBEACTOR::Type();
        m_host = new TESTNETMAN();
        m_member = new TESTNETMAN();
        m_hostScene = new SCENE();
        m_memberScene = new SCENE();
        As(m_host);
        m_host->Join(0, 0, 2, NETMANSTATE_PLAYING);
        As(m_member);
        m_member->Join(1, 0, 2, NETMANSTATE_PLAYING);
    }
    void TearDown() override
    {
        // Each side's actors first, while their manager is current: their parts leave its table.
        for (TESTNETMAN* manager : {m_host, m_member})
        {
            As(manager);
            delete g_scene;
        }
        g_scene = nullptr;
        g_netMan = nullptr;
        delete m_host;
        delete m_member;
        g_kernel = nullptr;
        HostClockSetVirtual(false);
    }

    // Makes the manager and its scene the current ones.
    void As(TESTNETMAN* manager)
    {
        g_netMan = manager;
        g_scene = manager == m_host ? m_hostScene : m_memberScene;
    }
    // A replicated actor of the manager's side, registered in its table, named.
    NETPROBEACTOR* MakeOwnedActor(TESTNETMAN* manager, const char* name)
    {
        As(manager);
        NETPROBEACTOR* actor = static_cast<NETPROBEACTOR*>(g_scene->CreateActor(NETPROBEACTOR::Type()));
        actor->SetName(CONSTANTSTRING<char>(name));
        manager->RegisterActor(actor->m_part);
        return actor;
    }

    TESTNETMAN* Other(TESTNETMAN* manager) { return manager == m_host ? m_member : m_host; }
    // The slot the other side knows this manager by.
    static unsigned char SlotOf(TESTNETMAN* manager) { return manager->m_localPeerIdx; }

    // Hands every kept packet to the other manager until none is left, as that manager.
    void Deliver()
    {
        for (bool moved = true; moved;)
        {
            moved = false;
            for (TESTNETMAN* sender : {m_host, m_member})
            {
                TESTNETMAN* receiver = Other(sender);
                std::vector<SENTPACKET> packets;
                packets.swap(sender->Peer(SlotOf(receiver))->m_sent);
                As(receiver);
                for (const SENTPACKET& packet : packets)
                {
                    if (!m_dropFrom[SlotOf(sender)])
                        receiver->OnPacketFromPeer(SlotOf(sender), packet.m_bytes.data(),
                                                   static_cast<unsigned int>(packet.m_bytes.size()));
                    moved = true;
                }
            }
        }
    }

    // One frame: the clock moves on, both managers step, both send their buffers, the packets arrive.
    void Frame()
    {
        HostClockAdvance(HOSTCLOCK_FRAME_TICKS);
        for (TESTNETMAN* manager : {m_host, m_member})
        {
            As(manager);
            manager->Step();
        }
        for (TESTNETMAN* manager : {m_host, m_member})
        {
            As(manager);
            manager->PostStep();
        }
        Deliver();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    // A packet of the given kind stamped with `time`, holding the messages (each behind its size prefix).
    static std::vector<unsigned char> Packet(const std::vector<std::vector<unsigned char>>& messages,
                                             float time = 1.0f, unsigned char kind = 1)
    {
        BitStream stream(NETPEER::PACKET_BYTES);
        stream.Write(kind);
        stream.Write(time);
        for (const std::vector<unsigned char>& msg : messages)
        {
            WriteMsgSize(stream, static_cast<unsigned int>(msg.size()));
            stream.WriteBytes(msg.data(), static_cast<unsigned int>(msg.size()));
        }
        return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }
    // Gives the packet to the manager as coming from `peer`.
    void Receive(TESTNETMAN* manager, unsigned char peer, const std::vector<unsigned char>& packet)
    {
        As(manager);
        manager->OnPacketFromPeer(peer, packet.data(), static_cast<unsigned int>(packet.size()));
    }
    static std::vector<unsigned char> Bytes(const NETOUTMSG& msg)
    {
        const unsigned char* data = msg.m_stream.GetData();
        return std::vector<unsigned char>(data, data + msg.m_stream.GetNumberOfBytesUsed());
    }

    KERNEL m_kernel;
    TESTNETMAN* m_host = nullptr;
    TESTNETMAN* m_member = nullptr;
    SCENE* m_hostScene = nullptr;
    SCENE* m_memberScene = nullptr;
    bool m_dropFrom[NETMAN::m_maxPeers] = {};
    LOGRECORDER m_log{HOSTLOG_TRACE};
};
