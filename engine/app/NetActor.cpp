// The replicated part of an actor and the manager's side of replication: the table of replicated actors, the
// replication step, and the messages that create (2), destroy (3), update (4), address (5), hand over (15)
// and resynchronise (13, 14) replicated actors.
#include "app/NetActor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/NetMan.h"
#include "foundation/Log.h"
#include "scene/Scene.h"

namespace
{
// Longest name a creation message carries; its length byte then reads 255.
constexpr unsigned int LARGEST_NAME = 254;
// The length byte goes up to 255, so the longest name that can arrive still leaves room for a
// closing zero.
constexpr unsigned int NAME_BUFFER = 512;
// Size of one net id in the stream; ReadNetIds relies on it to tell whether another id follows.
constexpr unsigned int NET_ID_BITS = 64;

// The type may come straight from a message, so a value outside the table, such as the -1 sent for
// a part without an actor, gives an empty name.
const char* ActorTypeName(int actorType)
{
    return actorType >= 0 && actorType < g_sceneMaxActorTypes ? ACTORTYPESTRINGS[actorType] : "";
}

// The net ids filling the rest of a message; false when bits are left over.
bool ReadNetIds(NETINMSG& msg, std::vector<SAFEID>& ids)
{
    // With 130 bits left, two ids are read and 2 bits remain, so the result is false and the
    // callers drop the whole list. No bits at all is a valid empty list.
    while (msg.m_stream.GetNumberOfUnreadBits() >= NET_ID_BITS)
    {
        SAFEID id;
        msg.m_stream.Read(id);
        ids.push_back(id);
    }
    return msg.m_stream.GetNumberOfUnreadBits() == 0;
}
} // namespace

// Each variable owns the one after it, so deleting the first frees the chain; the variables must
// therefore come from new.
NETVARBASE::~NETVARBASE()
{
    delete m_next;
}

// ---------------------------------------------------------------------------------------------------------------
// NETACTOR

NETACTOR::NETACTOR()
{
    if (g_netMan)
        m_ownerPeer = g_netMan->GetInitialActorOwner();
}

NETACTOR::~NETACTOR()
{
    if (g_netMan)
    {
        // Unregistering leaves m_netId as it is, so the destruction message below can still carry
        // it.
        g_netMan->UnregisterActor(this);
        // Peers are told when this machine owns the actor and its creation was announced. A copy
        // owned by another peer goes quietly, so a received destruction is not echoed. The message
        // needs nothing but the net id, which matters here because the derived part of the object
        // is already gone.
        if (g_netMan->m_inSession && !g_netMan->m_replicationPaused && m_initSent &&
            m_ownerPeer == g_netMan->m_localPeerIdx)
            SendDestructionDataToAll();
    }
    delete m_firstVar;
}

const char* NETACTOR::GetActorName()
{
    return "NONE";
}

// A part that keeps this default is announced with type -1 and cannot be deleted through
// DeleteReplicatedActor.
ACTOR* NETACTOR::GetActor()
{
    return nullptr;
}

// Called after a variables message has been unpacked completely.
void NETACTOR::OnVarsUpdated() {}

// An override that returns false holds back the variables, not the creation message.
bool NETACTOR::ShouldSendNetVars()
{
    return true;
}

// An override writes behind the name that BuildInitData has already put in, so the matching
// UnpackInitData must read the name first and then its own data in the same order.
void NETACTOR::PackInitData(NETOUTMSG&) {}

// Reads a length byte that includes the closing zero, then that many bytes: "Ball" arrives as 5
// and 40 bits. Length 0 is accepted and gives an empty name; a short message gives false, on which
// the creation is undone.
bool NETACTOR::UnpackInitData(NETINMSG& msg)
{
    uint8_t length;
    char name[NAME_BUFFER] = {};
    if (!msg.m_stream.Read(length) ||
        (length > 0 && !msg.m_stream.ReadBits(reinterpret_cast<unsigned char*>(name), length * 8u, true)))
        return false;
    // The buffer starts zeroed and is longer than any length byte, so the name is terminated even
    // if the sender left the zero out.
    name[NAME_BUFFER - 1] = 0;
    if (ACTOR* actor = GetActor())
        actor->SetName(CONSTANTSTRING<char>(name));
    return true;
}

void NETACTOR::OnInternalMsg(unsigned char peer, NETINMSG&)
{
    LOG::w("received unhandled internal message from peer %d, actor net id is %d %d, name is %s", peer,
           m_netId.GetSerial(), m_netId.GetIndex(), GetActorName());
}

// One bit per variable in list order, followed by the value when it changed. With three variables
// and a change in the second: 0, 1, value, 0. No names or indices are sent, so both ends must hold
// the same variables in the same order. The result tells ReplicateActors whether the message is
// worth sending.
bool NETACTOR::PackNetworkVars(NETOUTMSG& msg)
{
    bool changed = false;
    for (NETVARBASE* var = m_firstVar; var; var = var->m_next)
    {
        if (var->Changed())
        {
            msg.m_stream.Write1();
            var->Pack(msg);
            changed = true;
        }
        else
            msg.m_stream.Write0();
    }
    return changed;
}

// Mirrors PackNetworkVars. On a short message the variables read before the break keep their new
// values.
bool NETACTOR::UnPackNetworkVars(NETINMSG& msg)
{
    for (NETVARBASE* var = m_firstVar; var; var = var->m_next)
    {
        bool changed;
        if (!msg.m_stream.ReadBit(changed) || (changed && !var->Unpack(msg)))
            return false;
    }
    return true;
}

void NETACTOR::SmoothNetworkVars()
{
    for (NETVARBASE* var = m_firstVar; var; var = var->m_next)
        var->Smooth();
}

void NETACTOR::BuildInitData(NETOUTMSG& msg)
{
    ACTOR* actor = GetActor();
    const char* name = GetActorName();
    // Cut to 254 so that the length with its zero fits in a byte: a name of 300 characters is sent
    // as 254 characters with length 255.
    const unsigned int length =
        std::min<unsigned int>(static_cast<unsigned int>(std::strlen(name)), LARGEST_NAME);
    msg.m_stream.Write(m_netId);
    msg.m_stream.Write(static_cast<int32_t>(actor ? actor->GetType() : -1));
    msg.m_stream.Write(static_cast<uint8_t>(length + 1));
    msg.m_stream.WriteBytes(reinterpret_cast<const unsigned char*>(name), length);
    // Written separately because a cut name has no zero at that point.
    msg.m_stream.Write(static_cast<uint8_t>(0));
    PackInitData(msg);
}

void NETACTOR::SendInitDataToAll()
{
    if (!g_netMan)
        return;
    NETOUTMSG msg(NMT_ACTOR_CREATE);
    BuildInitData(msg);
    ACTOR* actor = GetActor();
    const char* type = ActorTypeName(actor ? actor->GetType() : -1);
    if (g_netMan->SendMsgToAll(msg, NETSEND_RELIABLE) != NETMANERROR_OK)
    {
        LOG::e("%s> Netman mesage NMT_ACTOR_CREATE not sent for actor ID: %d %d Name: %s Type: %s",
               "SendInitDataToAll", m_netId.GetSerial(), m_netId.GetIndex(), GetActorName(), type);
        return;
    }
    // Set after a successful send; on failure it stays clear and ReplicateActors tries again at
    // its next run.
    m_initSent = true;
    LOG::i("%s> Message NMT_ACTOR_CREATE sent for actor ID: %d %d Name: %s Type: %s", "SendInitDataToAll",
           m_netId.GetSerial(), m_netId.GetIndex(), GetActorName(), type);
}

// Used for resynchronisation, where one peer lacks an actor that others may already have.
void NETACTOR::SendInitDataToPeer(unsigned char peer)
{
    if (!g_netMan)
        return;
    NETOUTMSG msg(NMT_ACTOR_CREATE);
    BuildInitData(msg);
    if (g_netMan->SendMsgToPeer(peer, msg, NETSEND_RELIABLE) != NETMANERROR_OK)
    {
        LOG::e("%s> Could not send NMT_ACTOR_CREATE message to peer %d", "SendInitDataToPeer", peer);
        return;
    }
    m_initSent = true;
    ACTOR* actor = GetActor();
    LOG::i("%s> Message NMT_ACTOR_CREATE sent for actor ID: %d %d Name: %s Type: %s to peer %d",
           "SendInitDataToPeer", m_netId.GetSerial(), m_netId.GetIndex(), GetActorName(),
           ActorTypeName(actor ? actor->GetType() : -1), peer);
}

void NETACTOR::SendDestructionDataToAll()
{
    if (!g_netMan)
        return;
    NETOUTMSG msg(NMT_ACTOR_DESTROY);
    msg.m_stream.Write(m_netId);
    if (g_netMan->SendMsgToAll(msg, NETSEND_RELIABLE) != NETMANERROR_OK)
        LOG::e("%s> Netman message NMT_ACTOR_DESTROY not sent for actor ID: %d %d",
               "SendDestructionDataToAll", m_netId.GetSerial(), m_netId.GetIndex());
    else
        LOG::i("%s> Message NMT_ACTOR_DESTROY sent for actor ID: %d %d", "SendDestructionDataToAll",
               m_netId.GetSerial(), m_netId.GetIndex());
}

// ---------------------------------------------------------------------------------------------------------------
// The manager's table and replication step

void NETMAN::RegisterActor(NETACTOR* actor)
{
    // The table issues the id, so an actor has no usable net id before it is registered.
    if (actor)
        actor->m_netId = m_actors.Push(actor, SAFEIDTYPE_NETACTOR);
}

NETACTOR* NETMAN::GetActorByNetId(const SAFEID& id)
{
    return m_actors[id];
}

void NETMAN::UnregisterActor(NETACTOR* actor)
{
    if (!actor)
        return;
    const SAFEID& id = actor->m_netId;
    // The type and index are tested before the table is looked up, as the actor may not have been
    // registered. The comparison with the actor itself keeps it from removing an entry that
    // belongs to another.
    if (id.GetType() > 0 && id.GetIndex() < 6000 && m_actors[id] == actor)
        m_actors.Remove(id);
}

// Deletes through the scene, and just when the scene's entry for the id is this very actor. After
// true the NETACTOR must not be used again. False means nothing was deleted.
bool NETMAN::DeleteReplicatedActor(NETACTOR* actor)
{
    ACTOR* owner = actor->GetActor();
    if (!owner || !g_scene || g_scene->ActorGet(owner->GetSafeId()) != owner)
        return false;
    g_scene->DeleteActor(owner->GetSafeId());
    return true;
}

// Owned actors are sent out, those of other peers are smoothed between their updates.
void NETMAN::ReplicateActors()
{
    for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
    {
        NETACTOR* actor = m_actors.GetAt(slot);
        if (actor->m_ownerPeer != m_localPeerIdx)
        {
            actor->SmoothNetworkVars();
            continue;
        }
        // The creation goes out before the first variables, since a receiver ignores variables for
        // an id it does not know.
        if (!actor->m_initSent)
            actor->SendInitDataToAll();
        if (!actor->ShouldSendNetVars())
            continue;
        NETOUTMSG msg(NMT_ACTOR_VARS);
        msg.m_stream.Write(actor->m_netId);
        // Sent without the reliable flag; OnActorVarsMsg sorts out messages that arrive late.
        if (actor->PackNetworkVars(msg))
            SendMsgToAll(msg, 0);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Received messages

void NETMAN::OnActorCreateMsg(unsigned char peer, NETINMSG& msg)
{
    SAFEID id;
    int32_t actorType;
    if (!msg.m_stream.Read(id) || !msg.m_stream.Read(actorType))
    {
        LOG::e("%s> truncated NMT_ACTOR_CREATE from peer %d dropped", "OnActorCreateMsg", peer);
        return;
    }
    const char* type = ActorTypeName(actorType);
    LOG::i("%s> Message NMT_ACTOR_CREATE received for net ID: %d %d Type: %s", "OnActorCreateMsg",
           id.GetSerial(), id.GetIndex(), type);
    // A repeated creation leaves the existing actor as it is.
    if (NETACTOR* existing = GetActorByNetId(id))
    {
        LOG::w("%s> Received netID %d %d Type: %s, for an actor that already exists with name: %s",
               "OnActorCreateMsg", id.GetSerial(), id.GetIndex(), type, existing->GetActorName());
        return;
    }
    // Raised just around CreateActor, so code reached from there can see that the creation came
    // from a message.
    m_creatingRemoteActor = true;
    ACTOR* actor = g_scene ? g_scene->CreateActor(actorType) : nullptr;
    m_creatingRemoteActor = false;
    NETACTOR* part = actor ? actor->m_netActor : nullptr;
    if (!part)
    {
        // An actor of a kind that is not replicated is not kept.
        if (actor)
            g_scene->DeleteActor(actor->GetSafeId());
        LOG::e("%s> Actor net ID: %d %d Type: %s not created", "OnActorCreateMsg", id.GetSerial(),
               id.GetIndex(), type);
        return;
    }
    RegisterActor(part);
    // Owner and sent mark are set before the data is unpacked: if unpacking fails, the destructor
    // finds a foreign owner and sends no destruction message. The mark also prevents a second
    // announcement should the ownership pass to this machine later.
    part->m_ownerPeer = peer;
    part->m_initSent = true;
    if (!part->UnpackInitData(msg))
    {
        g_scene->DeleteActor(actor->GetSafeId());
        LOG::e("%s> Actor net ID: %d %d Type: %s not created", "OnActorCreateMsg", id.GetSerial(),
               id.GetIndex(), type);
        return;
    }
    // Runs last, when the name and the initial data are in place.
    actor->OnCreate();
    LOG::i("%s> Actor created netID: %d %d", "OnActorCreateMsg", part->m_netId.GetSerial(),
           part->m_netId.GetIndex());
}

void NETMAN::OnActorDestroyMsg(NETINMSG& msg)
{
    SAFEID id;
    if (!msg.m_stream.Read(id))
    {
        LOG::e("%s> truncated NMT_ACTOR_DESTROY dropped", "OnActorDestroyMsg");
        return;
    }
    NETACTOR* actor = GetActorByNetId(id);
    // Also taken when the net id is known but the scene no longer holds the actor.
    if (!actor || !DeleteReplicatedActor(actor))
    {
        LOG::w("%s> could not find Net ID: %d %d", "OnActorDestroyMsg", id.GetSerial(), id.GetIndex());
        return;
    }
    LOG::i("%s> Actor ID: %d %d successully deleted", "OnActorDestroyMsg", id.GetSerial(), id.GetIndex());
}

void NETMAN::OnActorVarsMsg(NETINMSG& msg)
{
    SAFEID id;
    if (!msg.m_stream.Read(id))
    {
        LOG::e("%s> truncated variables message dropped", "OnActorVarsMsg");
        return;
    }
    NETACTOR* actor = GetActorByNetId(id);
    if (!actor)
        return;
    // Equal times are dropped too, which covers duplicates: after 12.5, messages stamped 12.4 and
    // 12.5 are discarded and 12.6 is taken. Written as a negated comparison, it also drops a time
    // that is not a number.
    if (!(msg.m_packetTime > actor->m_lastUpdateTime))
    {
        ++m_discardedVarsMsgs;
        LOG::d("%s> discarded because it was older %d, time: %f, lastTime: %f", "OnActorVarsMsg",
               m_discardedVarsMsgs, msg.m_packetTime, actor->m_lastUpdateTime);
        return;
    }
    // Stored before unpacking, so even a message that turns out too short bars older ones.
    actor->m_lastUpdateTime = msg.m_packetTime;
    if (!actor->UnPackNetworkVars(msg))
    {
        LOG::e("%s> truncated variables message for net id %d %d", "OnActorVarsMsg", id.GetSerial(),
               id.GetIndex());
        return;
    }
    actor->OnVarsUpdated();
}

void NETMAN::OnActorMsg(unsigned char peer, NETINMSG& msg)
{
    SAFEID id;
    uint8_t subType;
    if (!msg.m_stream.Read(id) || !msg.m_stream.Read(subType))
    {
        LOG::e("%s> truncated actor message from peer %d dropped", "OnActorMsg", peer);
        return;
    }
    // The general message type is replaced by the actor's own sub-type, which is what
    // OnInternalMsg finds in m_type.
    msg.m_type = subType;
    NETACTOR* actor = GetActorByNetId(id);
    if (!actor)
    {
        LOG::w("received an internal message from peer %d for an actor not registered netid=%d,%d", peer,
               id.GetSerial(), id.GetIndex());
        return;
    }
    actor->OnInternalMsg(peer, msg);
}

void NETMAN::OnOwnershipMsg(NETINMSG& msg)
{
    SAFEID id;
    if (!msg.m_stream.Read(id))
    {
        LOG::e("%s> truncated ownership message dropped", "OnOwnershipMsg");
        return;
    }
    NETACTOR* actor = GetActorByNetId(id);
    if (!actor)
    {
        LOG::w("%s> Ownership could not be changed: Actor with netId %d %d not found", "OnOwnershipMsg",
               id.GetSerial(), id.GetIndex());
        return;
    }
    // The message names no new owner: receiving it means this machine takes over, and
    // ReplicateActors sends the actor's variables from then on.
    actor->m_ownerPeer = m_localPeerIdx;
}

// Brings the local actors in line with the host's list: missing ones are requested, surplus ones
// deleted. With A and B listed and B and C here, A is requested, B stays and C goes. An empty list
// makes every registered actor surplus.
void NETMAN::OnHostResyncMsg(NETINMSG& msg)
{
    std::vector<SAFEID> listed;
    if (!ReadNetIds(msg, listed))
    {
        LOG::e("%s> host resync data that is not a list of net ids dropped", "OnHostResyncMsg");
        return;
    }
    NETOUTMSG request(NMT_RESYNC_REQUEST);
    bool requested = false;
    for (const SAFEID& id : listed)
    {
        if (GetActorByNetId(id))
            continue;
        // The ids simply follow one another, the form ReadNetIds expects at the host.
        request.m_stream.Write(id);
        requested = true;
    }
    if (requested)
    {
        LOG::i("Received host resync data, requesting actors");
        SendMsgToPeer(m_hostPeerIdx, request, NETSEND_RELIABLE);
    }
    else
        LOG::i("Received host resync data, no actors requested");

    std::vector<SAFEID> unlisted;
    // The ids are gathered first because deleting actors changes the table that this loop walks
    // through.
    for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
    {
        const SAFEID& id = m_actors.GetAt(slot)->m_netId;
        if (std::find(listed.begin(), listed.end(), id) == listed.end())
            unlisted.push_back(id);
    }
    for (const SAFEID& id : unlisted)
    {
        // An earlier deletion may have taken this one along (an attached actor).
        NETACTOR* actor = GetActorByNetId(id);
        if (!actor)
            continue;
        LOG::i("NTSYNC: Deleting netactor ID %i", id.GetIndex());
        DeleteReplicatedActor(actor);
    }
    // Reached whether or not actors were requested, and without waiting for them: they arrive
    // later as ordinary creation messages. A malformed list returns before this point.
    OnHostMigrationComplete();
}

void NETMAN::OnResyncRequestMsg(unsigned char peer, NETINMSG& msg)
{
    std::vector<SAFEID> requested;
    if (!ReadNetIds(msg, requested))
    {
        LOG::e("%s> resync request that is not a list of net ids dropped", "OnResyncRequestMsg");
        return;
    }
    for (const SAFEID& id : requested)
    {
        NETACTOR* actor = GetActorByNetId(id);
        // The actor may have been destroyed since the list was sent; the request is then passed
        // over.
        if (!actor)
            continue;
        LOG::i("Host sending resync actor creation messages to player %d for netID %i", peer, id.GetIndex());
        // The answer is a normal creation message, so the peer handles it in OnActorCreateMsg.
        actor->SendInitDataToPeer(peer);
    }
    OnHostMigrationComplete();
}
