// Player slots between two managers: the player information a slot's profile receives, and the exchange of a
// profile's data (request and response), with the slots and profiles that must not act on them; and the
// base profile.
#include <gtest/gtest.h>

#include <vector>

#include "NetFixture.h"

class NetPlayerProfileTest : public NetPairTest
{
protected:
    static constexpr unsigned char SLOT = 3;

    void SetUp() override
    {
        NetPairTest::SetUp();
        m_local = new TESTPROFILE();
        m_local->m_slot = SLOT;
        m_local->m_data = {'D', 'A', 'T', 'A'};
        m_host->m_players[SLOT] = new TESTPLAYER(m_local);
        m_remote = new TESTPROFILE();
        m_remote->m_slot = SLOT;
        m_remote->m_remote = true;
        m_member->m_players[SLOT] = new TESTPLAYER(m_remote);
    }
    static std::vector<unsigned char> SlotMessage(unsigned char type, unsigned int slot,
                                                  std::vector<unsigned char> data = {})
    {
        data.insert(data.begin(), {type, static_cast<unsigned char>(slot)});
        return data;
    }

    TESTPROFILE* m_local = nullptr;
    TESTPROFILE* m_remote = nullptr;
};

TEST_F(NetPlayerProfileTest, PlayerInformationIsReadFromTheByteAfterTheSlot)
{
    Receive(m_member, 0, Packet({SlotMessage(NMT_PLAYER_INFO, SLOT, {0xAA, 0xBB, 0xCC})}));
    EXPECT_EQ(m_remote->m_infoType, NMT_PLAYER_INFO);
    EXPECT_EQ(m_remote->m_info, (std::vector<unsigned char>{0xAA, 0xBB, 0xCC}));

    // Slots outside the table and empty slots are ignored.
    m_remote->m_infoType = -1;
    Receive(m_member, 0,
            Packet({SlotMessage(NMT_PLAYER_INFO, 32, {1}), SlotMessage(NMT_PLAYER_INFO, 255, {1}),
                    SlotMessage(NMT_PLAYER_INFO, 4, {1})}));
    EXPECT_EQ(m_remote->m_infoType, -1);
}

TEST_F(NetPlayerProfileTest, ALocalProfileAnswersARequestForItsData)
{
    NETOUTMSG request(NMT_PROFILE_REQUEST);
    request.m_stream.Write(static_cast<uint8_t>(SLOT));
    As(m_member);
    m_member->SendMsgToPeer(0, request, NETSEND_RELIABLE);
    Frames(2);
    EXPECT_TRUE(m_log.Saw("Received a profile data request for slot 3"));
    EXPECT_TRUE(m_log.Saw("Profile in slot 3 sending data to peer 1"));
    EXPECT_TRUE(m_log.Saw("Received a profile data response for slot 3"));
    EXPECT_EQ(m_remote->m_received, (std::vector<unsigned char>{'D', 'A', 'T', 'A'}));
}

TEST_F(NetPlayerProfileTest, RequestsToRemoteAndResponsesToLocalProfilesAreIgnored)
{
    // The member's profile is remote: a request for it sends nothing back.
    Receive(m_member, 0, Packet({SlotMessage(NMT_PROFILE_REQUEST, SLOT)}));
    EXPECT_TRUE(m_log.Saw("Request for data for a remote profile.... Ignoring it"));
    EXPECT_EQ(m_member->Peer(0)->m_reliableBuffer.GetSize(), 1u);

    // The host's profile is local: a response for it is not taken.
    Receive(m_host, 1, Packet({SlotMessage(NMT_PROFILE_RESPONSE, SLOT, {9, 9})}));
    EXPECT_TRUE(m_log.Saw("Response for data for a local profile.... Ignoring it"));
    EXPECT_TRUE(m_local->m_received.empty());

    // Other slots: nothing.
    m_log.Clear();
    Receive(m_host, 1, Packet({SlotMessage(NMT_PROFILE_REQUEST, 40), SlotMessage(NMT_PROFILE_REQUEST, 5)}));
    EXPECT_EQ(m_log.CountHolding("sending data"), 0);
    EXPECT_EQ(m_host->Peer(1)->m_reliableBuffer.GetSize(), 1u);
}

TEST_F(NetPlayerProfileTest, TheBaseProfileHasNoDataToSend)
{
    NETPLAYERPROFILE* profile = NETPLAYERPROFILECreator();
    profile->m_slot = 6;
    EXPECT_FALSE(profile->IsLoggedIntoServer());
    EXPECT_TRUE(m_log.Saw("IsLoggedIntoServer not implemented, please override"));
    NETOUTMSG response(NMT_PROFILE_RESPONSE);
    EXPECT_FALSE(profile->BuildNetPlayerDataMsg(&response));
    EXPECT_TRUE(m_log.Saw("GetDataToSend:Not Implemented!"));
    EXPECT_TRUE(m_log.Saw("Null data"));
    EXPECT_EQ(Bytes(response), (std::vector<unsigned char>{NMT_PROFILE_RESPONSE, 6}));
    profile->SetLocalUserIdx(2);
    EXPECT_EQ(profile->m_localUserIdx, 2u);
    delete profile;

    // The manager made the four local user profiles, each told its index.
    for (unsigned int i = 0; i < 4; ++i)
    {
        ASSERT_NE(g_localUserProfile[i], nullptr);
        EXPECT_EQ(g_localUserProfile[i]->m_localUserIdx, i);
        EXPECT_FALSE(g_localUserProfile[i]->m_remote);
    }
}
