// NETPLAYERPROFILE, the network side of a player: its local user index, whether it is remote, its player
// slot, and the exchange of its data with the peers (messages 8 and 9). Made through NETPLAYERPROFILECreator.
#pragma once

#include <cstdint>
#include <map>

#include "app/BitStream.h"
#include "foundation/HeapManager.h"

// A notification kept by a profile; nothing in this system makes one.
struct NETNOTIFICATION
{
    virtual ~NETNOTIFICATION() = default;
};

// The result of a sign-in.
enum NETLOGINERROR : int
{
    NETLOGINERROR_NONE = 0
};

class NETPLAYERPROFILE
{
    KORVAN_HEAP_ROOT(NETPLAYERPROFILE)

public:
    NETPLAYERPROFILE() = default;
    // Deletes the notifications it keeps.
    virtual ~NETPLAYERPROFILE();
    NETPLAYERPROFILE(const NETPLAYERPROFILE&) = delete;
    NETPLAYERPROFILE& operator=(const NETPLAYERPROFILE&) = delete;

    // Not implemented in the base: false.
    virtual bool IsLoggedIntoServer();
    virtual void OnLogin(NETLOGINERROR error);
    virtual void OnDisconnect();
    virtual void OnSynchInfoRequired();
    // The player information of the profile's slot (message 7), read from its first byte after the slot.
    virtual void OnSynchInfoArrived(NETINMSG msg);
    virtual void SetLocalUserIdx(unsigned long index);
    // Appends the profile's data to a response; nothing in the base.
    virtual void GetDataToSend(NETOUTMSG* msg) const;
    virtual void OnRemoteProfileDataReceived(NETINMSG& msg);

    // A peer asks for this profile's data: a local profile sends it (message 9) reliably to the peer.
    bool ProcessRemoteDataRequest(unsigned char peer);
    // Fills a response message: the profile's slot, then its data. False when there was no data.
    bool BuildNetPlayerDataMsg(NETOUTMSG* msg);
    // A peer's data for this profile: taken by a remote profile only.
    bool ProcessRemoteDataResponse(NETINMSG& msg);

    uint32_t m_localUserIdx = 0;
    bool m_remote = false;
    int32_t m_userId = -1;
    int32_t m_slot = -1;
    std::map<int, NETNOTIFICATION*> m_notifications[3];
};

NETPLAYERPROFILE* NETPLAYERPROFILECreate();
extern NETPLAYERPROFILE* (*NETPLAYERPROFILECreator)();
