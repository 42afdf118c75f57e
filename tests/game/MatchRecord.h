// What the end-to-end match tests read from a run of the sample disc: the match scores worked out again from
// the screens' record of the answers (the lines their scripts log) and checked against the final scores the
// game reports, the points of each answer checked against the time it came, and counts of logged lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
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

struct FINAL
{
    std::map<int, int> m_scores; // the record's scores by slot
    int m_winner = -1;           // slot
    int m_best = -1;
    int m_accumulated = -1; // as the final score screen logs it
    std::string m_bonus;    // the final score screen's line on the bonus packs
};

// The final scores worked out from the record, checked against those the game reports.
inline FINAL CheckFinalScores(const std::string& output, size_t players = 2)
{
    FINAL final;
    int rightAnswers = 0;
    final.m_scores = ScoresFromRecord(output, rightAnswers);
    EXPECT_EQ(final.m_scores.size(), players);
    EXPECT_GT(rightAnswers, 0);
    for (const auto& [slot, score] : final.m_scores)
    {
        const std::string line =
            "Final score: player " + std::to_string(slot + 1) + " " + std::to_string(score) + "\n";
        EXPECT_NE(output.find(line), std::string::npos) << line;
        if (score > final.m_best)
        {
            final.m_best = score;
            final.m_winner = slot;
        }
    }
    EXPECT_NE(output.find("The winner player is " + std::to_string(final.m_winner + 1)), std::string::npos);
    EXPECT_NE(output.find("wins with " + std::to_string(final.m_best)), std::string::npos);
    std::smatch match;
    if (std::regex_search(output, match, std::regex(", accumulated (-?\\d+)\\n")))
        final.m_accumulated = std::stoi(match[1]);
    if (std::regex_search(output, match, std::regex("Bonus packs: ([^\\n]*)")))
        final.m_bonus = match[1];
    return final;
}

// What a puzzle type's template gives the points of its questions.
struct PUZZLETIMES
{
    std::string m_inputType;
    int m_score = 0;
    double m_questionTime = 0.0;
    double m_contentDelay = 0.0;
    double m_pointsDelay = 0.0;
};

// The puzzle types of a disc's puzzle-type template file, by their PuzzleType.
inline std::map<std::string, PUZZLETIMES> ReadPuzzleTimes(const std::string& templateFile)
{
    std::ifstream in(templateFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::map<std::string, PUZZLETIMES> types;
    const std::regex object("<object type=\"PUZZLETYPEMASTER\"[^>]*>([\\s\\S]*?)</object>");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), object); it != std::sregex_iterator(); ++it)
    {
        const std::string body = (*it)[1];
        auto value = [&body](const std::string& name)
        {
            std::smatch found;
            return std::regex_search(body, found, std::regex("<p n=\"" + name + "\"[^>]*>([^<]*)</p>"))
                       ? found[1].str()
                       : std::string();
        };
        PUZZLETIMES times;
        times.m_inputType = value("InputType");
        times.m_score = std::atoi(value("Score").c_str());
        times.m_questionTime = std::atof(value("QuestionTime").c_str());
        times.m_contentDelay = std::atof(value("DelayContent").c_str());
        times.m_pointsDelay = std::atof(value("DelayPointsDecrease").c_str());
        types[value("PuzzleType")] = times;
    }
    return types;
}

// The points a right answer is worth at question clock t: the full score until the points delay, then falling
// in a straight line to 0 at the question time, truncated toward zero.
inline int PointsAt(const PUZZLETIMES& type, int score, double t)
{
    if (t < type.m_pointsDelay)
        return score;
    const double points = score * (type.m_questionTime - t) / (type.m_questionTime - type.m_pointsDelay);
    return points < 0.0 ? 0 : static_cast<int>(points);
}

// How the responses of a run compared with the question clock.
struct CLOCKCHECK
{
    int m_timed = 0;   // responses and first buzzes whose clock the record gives, checked both ways
    int m_bounded = 0; // later buzzes of a question (the clock stood while others answered): checked one way
    int m_late = 0;    // responses worth less than the full score
};

// Each response's points against the Parts' rule for the time it came. The question clock of a question
// starts once the screen has held the question (0.5 s, 1 s for a sequence, counted from the end of the clip
// that plays first on My Play and Finish The Line) and the type's content delay has passed; the record's clock
// lines are game times, frame by frame, so the clock is known to a few frames (SLACK). A buzz-in question's
// points are those of the moment of the buzz (the clock stands while the buzzer answers), and a response to it
// keeps them. In the final round (round 4) every question is worth 5,000.
inline CLOCKCHECK CheckPointsAgainstTheClock(const std::string& output,
                                             const std::map<std::string, PUZZLETIMES>& types)
{
    constexpr double SLACK = 5.0 / 60.0;
    constexpr int FINAL_ROUND_SCORE = 5000;
    const std::regex roundLine("Round intro shown: round (\\d)"), shownLine("Question shown: ([^:\\n]+):"),
        clockLine("Clock: (question|film ended|buzz of player (\\d)|response of player (\\d)) at ([0-9.]+) s"),
        buzzLine("Buzz in: player (\\d) for (\\d+)"), responseLine("Response: player (\\d) points (\\d+)");
    CLOCKCHECK check;
    bool finalRound = false;
    const PUZZLETIMES* type = nullptr;
    std::string typeName;
    double start = -1.0; // the game time from which the question's hold is counted
    int buzzes = 0, lastPoints = -1;
    std::map<int, int> buzzPoints;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch found;
        if (std::regex_search(line, found, roundLine))
            finalRound = found[1] == "4";
        else if (std::regex_search(line, found, shownLine))
        {
            typeName = found[1];
            const auto known = types.find(typeName);
            EXPECT_NE(known, types.end()) << typeName;
            type = known == types.end() ? nullptr : &known->second;
            start = -1.0;
            buzzes = 0;
            buzzPoints.clear();
        }
        else if (std::regex_search(line, found, buzzLine) || std::regex_search(line, found, responseLine))
            lastPoints = std::stoi(found[2]);
        else if (type && std::regex_search(line, found, clockLine))
        {
            const double at = std::stod(found[4]);
            const std::string what = found[1];
            if (what == "question" || what == "film ended")
            {
                start = at;
                continue;
            }
            const int score = finalRound ? FINAL_ROUND_SCORE : type->m_score;
            const bool buzzIn = type->m_inputType == "Buzz In";
            const double hold = type->m_inputType == "Sequential" ? 1.0 : 0.5;
            const double clock = at - start - hold - type->m_contentDelay;
            const int most = PointsAt(*type, score, clock - SLACK), least = PointsAt(*type, score, clock + SLACK);
            const std::string where = typeName + " at " + found[4].str() + " s (clock about " +
                                      std::to_string(clock) + " s): " + what;
            EXPECT_GE(start, 0.0) << where;
            if (found[2].matched)
            {
                const int slot = std::stoi(found[2]);
                buzzPoints[slot] = lastPoints;
                EXPECT_GE(lastPoints, least) << where;
                EXPECT_LE(lastPoints, buzzes == 0 ? most : score) << where;
                ++(buzzes++ == 0 ? check.m_timed : check.m_bounded);
                continue;
            }
            const int slot = std::stoi(found[3]);
            if (buzzIn)
            {
                EXPECT_EQ(buzzPoints.count(slot), 1u) << where << ": a response without a buzz";
                EXPECT_EQ(lastPoints, buzzPoints[slot]) << where << ": the points of the buzz";
            }
            else
            {
                EXPECT_GE(lastPoints, least) << where;
                EXPECT_LE(lastPoints, most) << where;
                ++check.m_timed;
            }
            check.m_late += lastPoints < score;
        }
    }
    return check;
}

inline int Count(const std::string& output, const std::string& text)
{
    int count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++count;
    return count;
}
} // namespace matchrecord
