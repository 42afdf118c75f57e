// NETACTOR, the replicated part of an actor, with its chain of network variables (NETVARBASE), and the
// messages that create, update, address and destroy replicated actors between peers. The concrete variable
// kinds and the subclasses that bind a replicated part to its actor are not part of the engine.
#pragma once

#include <cstdint>

#include "app/BitStream.h"
#include "foundation/HeapManager.h"
#include "foundation/SafeId.h"

class ACTOR;

// One replicated value. The destructor deletes the rest of the chain first.
class NETVARBASE
{
    KORVAN_HEAP_ROOT(NETVARBASE)

public:
    NETVARBASE() = default;
    NETVARBASE(const NETVARBASE&) = delete;
    NETVARBASE& operator=(const NETVARBASE&) = delete;

    virtual void Pack(NETOUTMSG& msg) = 0;
    // False when the message ends before the value.
    virtual bool Unpack(NETINMSG& msg) = 0;
    // Steps the shown value toward the last one received.
    virtual void Smooth() = 0;
    // Has a value to send.
    virtual bool Changed() = 0;
    virtual ~NETVARBASE();

    NETVARBASE* m_next = nullptr;
};

class NETACTOR
{
    KORVAN_HEAP_ROOT(NETACTOR)

public:
    // Owned by the manager's initial owner (the host peer).
    NETACTOR();
    // Leaves the manager's table, tells the peers when this peer owns the actor, deletes the variables.
    virtual ~NETACTOR();
    NETACTOR(const NETACTOR&) = delete;
    NETACTOR& operator=(const NETACTOR&) = delete;

    virtual const char* GetActorName();
    // The bound actor; none in the base.
    virtual ACTOR* GetActor();
    virtual void OnVarsUpdated();
    virtual bool ShouldSendNetVars();
    // Appends data after the creation message's name; nothing in the base.
    virtual void PackInitData(NETOUTMSG& msg);
    // Reads the creation message's name and gives it to the actor; false when the message ends first.
    virtual bool UnpackInitData(NETINMSG& msg);
    virtual void OnInternalMsg(unsigned char peer, NETINMSG& msg);

    // One bit per variable, followed by its data when it changed; whether any did.
    bool PackNetworkVars(NETOUTMSG& msg);
    // Reads what PackNetworkVars wrote; false when the message ends first.
    bool UnPackNetworkVars(NETINMSG& msg);
    void SmoothNetworkVars();
    void SendInitDataToAll();
    void SendInitDataToPeer(unsigned char peer);
    void SendDestructionDataToAll();

    SAFEID m_netId;
    float m_lastUpdateTime = 0.0f;
    NETVARBASE* m_firstVar = nullptr;
    bool m_initSent = false;
    uint8_t m_ownerPeer = 0;

private:
    // The creation message (type 2) of this actor.
    void BuildInitData(NETOUTMSG& msg);
};
