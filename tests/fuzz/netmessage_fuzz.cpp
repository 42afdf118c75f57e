// Network packets: the first byte picks the receiving manager (bit 0: the member, else the host) and the
// sending peer (bits 1 to 3); the rest is the packet, given to OnPacketFromPeer. Both managers then run two
// frames with their packets handed to each other, so that the replies run too. The host owns a replicated
// actor with one variable and both have a player in slot 3 (local on the host, remote on the member).
#include <cstdint>
#include <vector>

#include "actors/Actor.h"
#include "app/Kernel.h"
#include "app/NetActor.h"
#include "app/NetMan.h"
#include "app/NetPlayerProfile.h"
#include "host/HostClock.h"
#include "scene/Scene.h"

namespace
{
// Stands in for a connection: what a manager sends is stored here until NETWORLD::Frame hands it
// to the other manager.
class FUZZPEER : public NETPEER
{
public:
    NETMANERROR SendPacket(const unsigned char* bytes, unsigned int count, unsigned int) override
    {
        // Copied, so the stored packet doesn't depend on the sender's buffer after this call.
        m_sent.emplace_back(bytes, bytes + count);
        return NETMANERROR_OK;
    }
    void Disconnect() override {}

    std::vector<std::vector<unsigned char>> m_sent;
};

class FUZZVAR : public NETVARBASE
{
public:
    void Pack(NETOUTMSG& msg) override { msg.m_stream.Write(static_cast<int32_t>(m_value)); }
    bool Unpack(NETINMSG& msg) override { return msg.m_stream.Read(m_value); }
    void Smooth() override {}
    // Reports a change on every query, so the variable never looks unchanged between frames.
    bool Changed() override { return true; }

    int32_t m_value = 0;
};

class FUZZACTOR;

class FUZZPART : public NETACTOR
{
public:
    // Only stores the back pointer, because FUZZACTOR passes itself while still under
    // construction.
    explicit FUZZPART(FUZZACTOR* actor) : m_actor(actor) { m_firstVar = new FUZZVAR(); }
    ACTOR* GetActor() override;
    const char* GetActorName() override;

    FUZZACTOR* m_actor;
};

class FUZZACTOR : public ACTOR
{
public:
    FUZZACTOR() { m_netActor = new FUZZPART(this); }
    // The actor owns its network part; FUZZPART only points back.
    ~FUZZACTOR() override { delete m_netActor; }
    int GetType() override { return s_type; }

    static ACTOR* Make() { return new FUZZACTOR(); }
    // Stays -1 until the NETWORLD constructor registers the type; Reset creates actors by this id.
    static inline int s_type = -1;
};

ACTOR* FUZZPART::GetActor()
{
    return m_actor;
}

const char* FUZZPART::GetActorName()
{
    return m_actor->GetName().S();
}

class FUZZPLAYER : public NETPLAYER
{
public:
    using NETPLAYER::NETPLAYER;
    bool IsLocal() const override { return !m_profile->m_remote; }
    bool IsReady() const override { return true; }
};

// The two managers, each with its scene, made once and torn down at exit.
class NETWORLD
{
public:
    NETWORLD()
    {
        HostClockSetVirtual(true);
        g_kernel = &m_kernel;
        m_kernel.m_rawDt = 1.0f / 60.0f;
        FUZZACTOR::s_type = SCENE::RegisterActorType("FuzzNetActor", -1, FUZZACTOR::Make);
        for (int side = 0; side < 2; ++side)
        {
            m_managers[side] = new NETMANEMPTY();
            m_scenes[side] = new SCENE();
            // Makes this side's manager and scene the global ones before Init and the setup calls
            // run.
            As(side);
            NETMAN* manager = m_managers[side];
            manager->Init();
            manager->SetSessionType(NETSESSIONTYPE_LAN);
            // Both managers use the same numbering, where a peer's index is its side, so Frame
            // finds the link to the other side at 1 - side.
            for (int i = 0; i < 2; ++i)
            {
                manager->m_peers[i] = new FUZZPEER();
                manager->m_peers[i]->m_connected = true;
            }
            manager->m_peerCount = 2;
            manager->m_localPeerIdx = static_cast<uint8_t>(side);
            manager->m_hostPeerIdx = 0;
            manager->SetState(NETMANSTATE_PLAYING);
            NETPLAYERPROFILE* profile = new NETPLAYERPROFILE();
            profile->m_slot = 3;
            profile->m_remote = side == 1;
            manager->m_players[3] = new FUZZPLAYER(profile);
        }
    }
    // Each scene is deleted with its own manager current, so the managers must outlive both
    // scenes. The kernel is a member and is destroyed after this body.
    ~NETWORLD()
    {
        for (int side = 0; side < 2; ++side)
        {
            As(side);
            delete g_scene;
        }
        g_scene = nullptr;
        g_netMan = nullptr;
        delete m_managers[0];
        delete m_managers[1];
        g_kernel = nullptr;
    }

    // Has to come before any work on a side, since the globals otherwise still name the side used
    // last.
    void As(int side)
    {
        g_netMan = m_managers[side];
        g_scene = m_scenes[side];
    }

    // Every actor of both sides deleted, then the host's own replicated actor made again.
    void Reset()
    {
        for (int side = 0; side < 2; ++side)
        {
            As(side);
            g_scene->DeleteAllActors();
            // Cleared after the actors are deleted, so that neither the last input's packets nor
            // any sent by the deletion reach this input.
            for (int i = 0; i < 2; ++i)
                static_cast<FUZZPEER*>(m_managers[side]->m_peers[i])->m_sent.clear();
        }
        As(0);
        ACTOR* actor = g_scene->CreateActor(FUZZACTOR::s_type);
        if (actor)
            m_managers[0]->RegisterActor(actor->m_netActor);
    }

    void Receive(int side, unsigned char peer, const uint8_t* data, size_t size)
    {
        As(side);
        m_managers[side]->OnPacketFromPeer(peer, data, static_cast<unsigned int>(size));
    }

    void Frame()
    {
        HostClockAdvance(HOSTCLOCK_FRAME_TICKS);
        // Both sides finish Step before either runs PostStep, and packets cross only after that.
        for (int side = 0; side < 2; ++side)
        {
            As(side);
            m_managers[side]->Step();
        }
        for (int side = 0; side < 2; ++side)
        {
            As(side);
            m_managers[side]->PostStep();
        }
        for (int side = 0; side < 2; ++side)
        {
            const int other = 1 - side;
            FUZZPEER* link = static_cast<FUZZPEER*>(m_managers[side]->m_peers[other]);
            std::vector<std::vector<unsigned char>> packets;
            // Takes the whole queue and leaves the link empty. Side 0 is drained first, so replies
            // the member sends while receiving go out in the second pass of this loop; the host's
            // replies to those wait for the next Frame.
            packets.swap(link->m_sent);
            for (const std::vector<unsigned char>& packet : packets)
                Receive(other, static_cast<unsigned char>(side), packet.data(), packet.size());
        }
    }

private:
    KERNEL m_kernel;
    NETMAN* m_managers[2] = {};
    SCENE* m_scenes[2] = {};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first call and kept for later inputs, so Reset has to clear what one input
    // leaves behind.
    static NETWORLD world;
    if (size == 0)
        return 0;
    world.Reset();
    const int side = data[0] & 1;
    // For example, 0x0B gives side 1 and peer 5. Values 2 to 7 name peers that the constructor
    // never made.
    const unsigned char peer = static_cast<unsigned char>(data[0] >> 1 & 7);
    // A one-byte input delivers an empty packet.
    world.Receive(side, peer, data + 1, size - 1);
    world.Frame();
    // The second frame delivers host replies left queued by the first.
    world.Frame();
    return 0;
}
