// The network player profile and the manager's handling of the player-slot messages: player information (7)
// and the profile data request (8) and response (9).
#include "app/NetPlayerProfile.h"

#include "app/NetMan.h"
#include "foundation/Log.h"

// Answers and takes profile data for a player slot. OnPlayerProfileMsg reads the slot byte, finds
// the profile through GetSlotProfile and hands it the message according to its type. The m_remote
// flag decides who acts: a local profile answers a request, a remote one takes a response. The
// On... handlers and GetDataToSend carry no data in the base, so a subclass has to override them
// for an exchange to have content.
NETPLAYERPROFILE* NETPLAYERPROFILECreate()
{
    return new NETPLAYERPROFILE();
}

NETPLAYERPROFILE* (*NETPLAYERPROFILECreator)() = NETPLAYERPROFILECreate;

NETPLAYERPROFILE::~NETPLAYERPROFILE()
{
    // The profile owns the notifications in all three maps, so one pointer must not be stored
    // under two entries or it would be deleted twice.
    for (std::map<int, NETNOTIFICATION*>& notifications : m_notifications)
    {
        for (auto& entry : notifications)
            delete entry.second;
    }
}

bool NETPLAYERPROFILE::IsLoggedIntoServer()
{
    LOG::w("NETPLAYERPROFILE: IsLoggedIntoServer not implemented, please override");
    return false;
}

void NETPLAYERPROFILE::OnLogin(NETLOGINERROR) {}

void NETPLAYERPROFILE::OnDisconnect() {}

void NETPLAYERPROFILE::OnSynchInfoRequired() {}

void NETPLAYERPROFILE::OnSynchInfoArrived(NETINMSG) {}

void NETPLAYERPROFILE::SetLocalUserIdx(unsigned long index)
{
    m_localUserIdx = static_cast<uint32_t>(index);
}

void NETPLAYERPROFILE::GetDataToSend(NETOUTMSG*) const
{
    LOG::w("GetDataToSend:Not Implemented!");
}

void NETPLAYERPROFILE::OnRemoteProfileDataReceived(NETINMSG&) {}

bool NETPLAYERPROFILE::BuildNetPlayerDataMsg(NETOUTMSG* msg)
{
    msg->m_stream.Write(static_cast<uint8_t>(m_slot));
    // Measured after the slot byte, so that byte does not count as data; with the base
    // GetDataToSend the size stays the same and the result is false.
    const unsigned int before = msg->GetSize();
    GetDataToSend(msg);
    if (msg->GetSize() == before)
    {
        LOG::w("%s> Null data", "BuildNetPlayerDataMsg");
        return false;
    }
    return true;
}

bool NETPLAYERPROFILE::ProcessRemoteDataRequest(unsigned char peer)
{
    if (m_remote)
    {
        LOG::w(
            "NETPLAYERPROFILE::ProcessDataRequest-> Request for data for a remote profile.... Ignoring it");
        return false;
    }
    LOG::i("%s> Profile in slot %d sending data to peer %d", "ProcessRemoteDataRequest", m_slot, peer);
    NETOUTMSG response(NMT_PROFILE_RESPONSE);
    BuildNetPlayerDataMsg(&response);
    if (g_netMan)
        g_netMan->SendMsgToPeer(peer, response, NETSEND_RELIABLE);
    return true;
}

bool NETPLAYERPROFILE::ProcessRemoteDataResponse(NETINMSG& msg)
{
    if (!m_remote)
    {
        LOG::w(
            "NETPLAYERPROFILE::ProcessDataRequest-> Response for data for a local profile.... Ignoring it");
        return false;
    }
    // The slot byte has already been read by OnPlayerProfileMsg, so the handler starts at the
    // profile's own data.
    OnRemoteProfileDataReceived(msg);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// The manager's player-slot messages

NETPLAYERPROFILE* NETMAN::GetSlotProfile(unsigned int slot)
{
    // The range test must come before the array access, because the slot comes straight from a
    // peer's message and can be as high as 255. Null can also mean an occupied slot without a
    // profile.
    if (slot >= static_cast<unsigned int>(m_maxPlayers) || !m_players[slot])
        return nullptr;
    return m_players[slot]->m_profile;
}

void NETMAN::OnPlayerProfileMsg(unsigned char peer, NETINMSG& msg)
{
    uint8_t slot;
    if (!msg.m_stream.Read(slot))
    {
        LOG::e("%s> message %d from peer %d without a player slot dropped", "OnPlayerProfileMsg", msg.m_type,
               peer);
        return;
    }
    if (msg.m_type == NMT_PROFILE_REQUEST)
        LOG::i("%s> Received a profile data request for slot %d", "OnPlayerProfileMsg", slot);
    else if (msg.m_type == NMT_PROFILE_RESPONSE)
        LOG::i("%s> Received a profile data response for slot %d", "OnPlayerProfileMsg", slot);
    // A slot out of range, empty or without a profile ends the handling here, with nothing sent
    // back.
    NETPLAYERPROFILE* profile = GetSlotProfile(slot);
    if (!profile)
        return;
    switch (msg.m_type)
    {
    case NMT_PLAYER_INFO:
        // The profile reads its data from the first byte after the slot.
        profile->OnSynchInfoArrived(NETINMSG(msg, msg.m_type));
        break;
    case NMT_PROFILE_REQUEST:
        profile->ProcessRemoteDataRequest(peer);
        break;
    // Every type other than 7 and 8 is handled as a response, so a new message type routed here
    // needs its own case.
    default:
        profile->ProcessRemoteDataResponse(msg);
        break;
    }
}
