// The lobby of the game's GUI: four slots, one per remote, that join, take one of the 21 player names and
// declare themselves ready; only the names of ready players are exclusive. The party-play settings of the
// menus are kept here too.
#include <cwchar>

#include "actors/ActorArguments.h"
#include "app/Input.h"
#include "foundation/PlatformUtil.h"
#include "game/GuiQV.h"

// Latin-1: 0xC9 is the capital E with an acute accent.
const char CHAR_NAMESSTRING[CHAR_NAMES_COUNT + 1][30] = {
    "MAVRIS",   "TOVALA", "RUNDEL", "OSKO",    "VENDRAKE", "PELLAM",  "SALDEN",  "TARVO",
    "NIVAR",    "HALVI",  "DUVAN",  "FENLO",   "ORLAND",   "MIRABET", "QUENTAL", "TOBEN",
    "DAV\xC9N", "IVANOR", "BRESK",  "ANSELMA", "HOLDREN",  ""};

namespace
{
// The slot argument of a lobby command; the screens pass only slots 0 to 3, anything else reads as none.
LITEPLAYER* SlotOf(GUIQV* gui, const CALLBACKARGUMENT& arguments)
{
    return gui->GetPlayer(IntArgument(arguments, 1));
}
} // namespace

bool GUIQV::CanLobbyStart() const
{
    bool anyJoined = false;
    for (const LITEPLAYER& player : m_players)
    {
        if (!player.m_joined)
            continue;
        anyJoined = true;
        if (!player.m_ready)
            return false;
    }
    return anyJoined;
}

bool GUIQV::IsNameTaken(int name, int slot) const
{
    for (int other = 0; other < SLOTS; ++other)
        if (other != slot && m_players[other].IsActive() && m_players[other].m_name == name)
            return true;
    return false;
}

void GUIQV::StepPlayerName(int slot, int direction)
{
    LITEPLAYER& player = m_players[slot];
    // At most three other slots hold a name, so a free one comes within four steps.
    for (int step = 0; step < SLOTS; ++step)
    {
        if (direction > 0)
            player.m_name = player.m_name >= CHAR_NAME_LAST ? CHAR_NAME_FIRST : player.m_name + 1;
        else
            player.m_name = player.m_name <= CHAR_NAME_FIRST ? CHAR_NAME_LAST : player.m_name - 1;
        if (!IsNameTaken(player.m_name, slot))
            return;
    }
}

SRESULT GUIQV::Join(const CALLBACKARGUMENT& arguments)
{
    const int slot = IntArgument(arguments, 1);
    if (LITEPLAYER* player = GetPlayer(slot))
    {
        player->m_joined = true;
        player->m_remoteIndex = slot;
    }
    return BoolResult(true);
}

SRESULT GUIQV::IsJoined(const CALLBACKARGUMENT& arguments)
{
    LITEPLAYER* player = SlotOf(this, arguments);
    return BoolResult(player && player->m_joined);
}

SRESULT GUIQV::CancelJoin(const CALLBACKARGUMENT& arguments)
{
    if (LITEPLAYER* player = SlotOf(this, arguments))
    {
        player->m_joined = false;
        player->m_remoteIndex = -1;
    }
    return BoolResult(CanLobbyStart());
}

SRESULT GUIQV::Ready(const CALLBACKARGUMENT& arguments)
{
    LITEPLAYER* player = SlotOf(this, arguments);
    const bool ready = BoolArgument(arguments, 2);
    if (!player)
        return BoolResult(false);
    player->m_ready = ready;
    if (!ready)
        return BoolResult(false);
    // Players still choosing who show the new ready player's name move on to the next free names.
    for (int slot = 0; slot < SLOTS; ++slot)
        if (!m_players[slot].IsActive() && IsNameTaken(m_players[slot].m_name, slot))
            StepPlayerName(slot, 1);
    return BoolResult(CanLobbyStart());
}

SRESULT GUIQV::IsReady(const CALLBACKARGUMENT& arguments)
{
    LITEPLAYER* player = SlotOf(this, arguments);
    return BoolResult(player && player->IsActive());
}

SRESULT GUIQV::CleanLobby(const CALLBACKARGUMENT&)
{
    for (LITEPLAYER& player : m_players)
    {
        player.m_remoteIndex = -1;
        player.m_joined = false;
        player.m_ready = false;
    }
    return BoolResult(true);
}

SRESULT GUIQV::DisconnectWiiMotes(const CALLBACKARGUMENT&)
{
    for (int slot = 0; g_input && slot < SLOTS; ++slot)
        if (!SlotPlays(slot))
            g_input->DisconnectWiimote(slot);
    return BoolResult(true);
}

SRESULT GUIQV::GetPlayerName(const CALLBACKARGUMENT& arguments)
{
    LITEPLAYER* player = SlotOf(this, arguments);
    int name = player ? player->m_name : CHAR_NAMES_COUNT;
    if (name < CHAR_NAME_FIRST || name > CHAR_NAME_LAST)
        name = CHAR_NAMES_COUNT;
    // Shown as wide text: each Latin-1 byte is the unit of the same value.
    wchar_t wide[sizeof CHAR_NAMESSTRING[0]] = {};
    for (size_t i = 0; i + 1 < sizeof CHAR_NAMESSTRING[0] && CHAR_NAMESSTRING[name][i]; ++i)
        wide[i] = WidenChar(CHAR_NAMESSTRING[name][i]);
    SRESULT result;
    result.SetData(SRESULT::UNICODESTRING, result.m_pUnicodeString, static_cast<const wchar_t*>(wide),
                   std::wcslen(wide) + 1);
    return result;
}

SRESULT GUIQV::GetPlayerScore(const CALLBACKARGUMENT& arguments)
{
    LITEPLAYER* player = SlotOf(this, arguments);
    return IntResult(player ? player->m_roundScore : 0);
}

SRESULT GUIQV::GetPlayerGameScore(const CALLBACKARGUMENT& arguments)
{
    LITEPLAYER* player = SlotOf(this, arguments);
    return IntResult(player ? player->m_matchScore : 0);
}

SRESULT GUIQV::NextPlayerName(const CALLBACKARGUMENT& arguments)
{
    const int slot = IntArgument(arguments, 1);
    if (GetPlayer(slot))
        StepPlayerName(slot, 1);
    return BoolResult(true);
}

SRESULT GUIQV::PrevPlayerName(const CALLBACKARGUMENT& arguments)
{
    const int slot = IntArgument(arguments, 1);
    if (GetPlayer(slot))
        StepPlayerName(slot, -1);
    return BoolResult(true);
}

int GUIQV::JoinedCount() const
{
    int joined = 0;
    for (const LITEPLAYER& player : m_players)
        joined += player.m_joined ? 1 : 0;
    return joined;
}

SRESULT GUIQV::GetPlayersCount(const CALLBACKARGUMENT&)
{
    return IntResult(JoinedCount());
}

SRESULT GUIQV::SetPartyPlay(const CALLBACKARGUMENT& arguments)
{
    m_partyPlay = BoolArgument(arguments, 1);
    return BoolResult(true);
}

SRESULT GUIQV::SetQuestionNumber(const CALLBACKARGUMENT& arguments)
{
    m_partyQuestionCount = IntArgument(arguments, 1);
    return BoolResult(true);
}

SRESULT GUIQV::ImInLobby(const CALLBACKARGUMENT& arguments)
{
    m_inLobby = BoolArgument(arguments, 1);
    return BoolResult(true);
}
