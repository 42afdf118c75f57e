// What the end-to-end match tests read from a run of the sample disc: the match scores worked out again from
// the screens' record of the answers (the lines their scripts log), counts of logged lines, and colours of
// captured frames.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace matchrecord
{
struct PLAYERSCORES
{
    int m_round = 0;
    int m_match = 0;
    int m_pointsWon = 0;
};

// The match scores of each slot worked out from the record: a round intro clears the round scores; a question
// clears the points won; a response holds the points of the player's answer; a right answer adds them to the
// round and match scores; a wrong answer in the final round takes them off the round score (not below 0) and
// what was taken off the match score (not below 0).
inline std::map<int, int> ScoresFromRecord(const std::string& output, int& rightAnswers)
{
    std::map<int, PLAYERSCORES> players;
    const std::regex response("Response: player (\\d) points (\\d+)");
    const std::regex scores("Scores: player (\\d) (right|wrong in the final round|wrong)");
    std::istringstream lines(output);
    rightAnswers = 0;
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch match;
        if (line.find("Round intro shown") != std::string::npos)
            for (auto& [slot, player] : players)
                player.m_round = 0;
        else if (line.find("Question shown") != std::string::npos)
            for (auto& [slot, player] : players)
                player.m_pointsWon = 0;
        else if (std::regex_search(line, match, response))
            players[std::stoi(match[1])].m_pointsWon = std::stoi(match[2]);
        else if (std::regex_search(line, match, scores))
        {
            PLAYERSCORES& player = players[std::stoi(match[1])];
            if (match[2] == "right")
            {
                player.m_round += player.m_pointsWon;
                player.m_match += player.m_pointsWon;
                ++rightAnswers;
            }
            else if (match[2] == "wrong in the final round")
            {
                const int kept = std::max(0, player.m_round - player.m_pointsWon);
                player.m_match = std::max(0, player.m_match - (player.m_round - kept));
                player.m_round = kept;
            }
        }
    }
    std::map<int, int> totals;
    for (const auto& [slot, player] : players)
        totals[slot] = player.m_match;
    return totals;
}

inline int Count(const std::string& output, const std::string& text)
{
    int count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++count;
    return count;
}

// Two 0xRRGGBB colours within `tolerance` of each other on every channel.
inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}
} // namespace matchrecord
