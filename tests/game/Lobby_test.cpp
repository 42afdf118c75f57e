// The lobby through the screens' commands: joining, readiness and whether the lobby can start, cancelling,
// cleaning, the name stepping that skips the names of ready players and the clash fix when a player becomes
// ready, the counts, the remotes of players who do not play, and the party-play settings.
#include "GuiQVFixture.h"

#include "app/Input.h"

namespace
{
class LobbyTest : public GuiQVTest
{
protected:
    bool Call(const std::string& expression) { return EvalLua(expression).GetBool(false); }
    std::wstring Name(int slot)
    {
        return EvalLua("gui.GetPlayerName(" + std::to_string(slot) + ")").GetUnicodeString(L"?");
    }
};

TEST_F(LobbyTest, JoiningReadinessAndWhetherTheLobbyCanStart)
{
    EXPECT_FALSE(Call("gui.IsJoined(0)"));
    EXPECT_TRUE(Call("gui.Join(0)"));
    EXPECT_TRUE(Call("gui.IsJoined(0)"));
    EXPECT_EQ(m_gui->GetPlayer(0)->m_remoteIndex, 0);
    EXPECT_FALSE(Call("gui.IsReady(0)"));
    EXPECT_TRUE(Call("gui.Ready(0, true)")) << "the only joined slot is ready";
    EXPECT_TRUE(Call("gui.IsReady(0)"));

    Lua("gui.Join(1)");
    EXPECT_EQ(m_gui->GetPlayer(1)->m_remoteIndex, 1);
    EXPECT_FALSE(Call("gui.Ready(0, true)")) << "slot 1 joined, not ready";
    EXPECT_TRUE(Call("gui.Ready(1, true)"));
    EXPECT_FALSE(Call("gui.Ready(1, false)")) << "false whatever the others are";
    EXPECT_FALSE(Call("gui.IsReady(1)"));
    EXPECT_TRUE(Call("gui.CancelJoin(1)")) << "slot 0 alone, ready";
    EXPECT_EQ(m_gui->GetPlayer(1)->m_remoteIndex, -1);
    EXPECT_FALSE(Call("gui.CancelJoin(0)")) << "nobody joined";
    EXPECT_TRUE(m_gui->GetPlayer(0)->m_ready) << "cancelling keeps the readiness";
    EXPECT_FALSE(Call("gui.IsReady(0)")) << "but a slot not joined is not ready";

    // The native language reads the same commands.
    EXPECT_TRUE(EvalNative("gui.Join 2").GetBool(false));
    EXPECT_TRUE(EvalNative("gui.IsJoined 2").GetBool(false));
}

TEST_F(LobbyTest, CountsCleaningAndPartySettings)
{
    Lua("gui.Join(0); gui.Join(2); gui.Join(3); gui.Ready(2, true)");
    EXPECT_EQ(LuaInt("gui.GetPlayersCount()"), 3) << "joined, ready or not";
    m_gui->GetPlayer(2)->m_roundScore = 1200;
    m_gui->GetPlayer(2)->m_matchScore = 5400;
    Lua("gui.NextPlayerName(3)");
    EXPECT_EQ(LuaInt("gui.GetPlayerScore(2)"), 1200);
    EXPECT_EQ(LuaInt("gui.GetPlayerGameScore(2)"), 5400);
    EXPECT_TRUE(Call("gui.CleanLobby()"));
    EXPECT_EQ(LuaInt("gui.GetPlayersCount()"), 0);
    for (int slot = 0; slot < 4; ++slot)
    {
        EXPECT_FALSE(m_gui->GetPlayer(slot)->m_ready) << slot;
        EXPECT_EQ(m_gui->GetPlayer(slot)->m_remoteIndex, -1) << slot;
    }
    EXPECT_EQ(LuaInt("gui.GetPlayerGameScore(2)"), 5400) << "scores stay";
    // Slot 2 readied on MAVRIS, which moved slot 3 to TOVALA; its own step took it to RUNDEL.
    EXPECT_EQ(Name(3), L"RUNDEL") << "names stay";

    EXPECT_TRUE(Call("gui.SetPartyPlay(true)"));
    EXPECT_TRUE(m_gui->m_partyPlay);
    EXPECT_TRUE(Call("gui.SetQuestionNumber(15)"));
    EXPECT_EQ(m_gui->m_partyQuestionCount, 15);
    EXPECT_TRUE(EvalNative("gui.SetPartyPlay false").GetBool(false));
    EXPECT_FALSE(m_gui->m_partyPlay);
    EXPECT_TRUE(Call("gui.ImInLobby(true)"));
    EXPECT_TRUE(m_gui->IsInLobby());
}

// All 21 names in order, from the first round forward and then back.
TEST_F(LobbyTest, TheTwentyOneNamesInTheirOrder)
{
    const wchar_t* names[] = {L"MAVRIS", L"TOVALA",  L"RUNDEL",  L"OSKO",  L"VENDRAKE",   L"PELLAM",
                              L"SALDEN", L"TARVO",   L"NIVAR",   L"HALVI", L"DUVAN",      L"FENLO",
                              L"ORLAND", L"MIRABET", L"QUENTAL", L"TOBEN", L"DAV\u00C9N", L"IVANOR",
                              L"BRESK",  L"ANSELMA", L"HOLDREN"};
    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ(Name(0), names[i]) << i;
        Lua("gui.NextPlayerName(0)");
    }
    EXPECT_EQ(Name(0), L"MAVRIS") << "wraps forward";
    Lua("gui.PrevPlayerName(0)");
    EXPECT_EQ(Name(0), L"HOLDREN") << "wraps back";
    EXPECT_EQ(std::string(CHAR_NAMESSTRING[16]), "DAV\xC9N") << "stored as Latin-1";
    EXPECT_EQ(CHAR_NAMESSTRING[21][0], 0);
}

TEST_F(LobbyTest, AReadyPlayersNameIsSkippedAndPlayersStillChoosingMoveOn)
{
    Lua("gui.Join(0); gui.Join(1); gui.Join(2)");
    EXPECT_EQ(Name(0), L"MAVRIS");
    EXPECT_EQ(Name(1), L"MAVRIS") << "players still choosing may share a name";
    Lua("gui.Ready(0, true)");
    EXPECT_EQ(Name(1), L"TOVALA");
    EXPECT_EQ(Name(2), L"TOVALA") << "each moves past the ready name only";
    Lua("gui.NextPlayerName(1)");
    EXPECT_EQ(Name(1), L"RUNDEL") << "the name of a player still choosing is not skipped";
    Lua("gui.PrevPlayerName(1); gui.PrevPlayerName(1)");
    EXPECT_EQ(Name(1), L"HOLDREN") << "back from TOVALA skips MAVRIS";

    // Slot 2 readies on TOVALA; slot 1 steps forward from HOLDREN past MAVRIS and TOVALA.
    Lua("gui.Ready(2, true)");
    Lua("gui.NextPlayerName(1)");
    EXPECT_EQ(Name(1), L"RUNDEL");
    // A ready player's own stepping skips the others' names too.
    Lua("gui.Ready(1, true); gui.PrevPlayerName(1)");
    EXPECT_EQ(Name(1), L"HOLDREN");
    // A slot that has left the lobby no longer holds its name.
    Lua("gui.CancelJoin(0); gui.Ready(2, false); gui.NextPlayerName(1)");
    EXPECT_EQ(Name(1), L"MAVRIS");
}

TEST_F(LobbyTest, TheRemotesOfPlayersWhoDoNotPlayAreDisconnected)
{
    for (int remote = 0; remote < 4; ++remote)
        Connect(remote);
    Step(0.25f);
    Lua("gui.Join(0); gui.Join(2); gui.Join(3); gui.Ready(0, true); gui.Ready(2, true)");
    EXPECT_TRUE(Call("gui.DisconnectWiiMotes()"));
    Step(0.25f);
    EXPECT_TRUE(HostPadIsConnected(0));
    EXPECT_FALSE(HostPadIsConnected(1));
    EXPECT_TRUE(HostPadIsConnected(2));
    EXPECT_FALSE(HostPadIsConnected(3)) << "joined, not ready";
}
} // namespace
