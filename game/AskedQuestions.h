// The asked-question lists of the game record: one fixed-capacity list of question handles per puzzle type,
// each with its count of entries in use. The append that fills a list empties it at once, so a count always
// stays below its capacity and every question of a type comes back once its list has been used up.
#pragma once

#include <cstdint>

#include "foundation/SafeId.h"
#include "game/PuzzleType.h"

class ASKEDQUESTIONS
{
public:
    static constexpr int CAPACITY[PUZZLE_TYPE_COUNT] = {480, 12, 28, 17, 61, 15, 21, 15, 20, 14};

    ASKEDQUESTIONS() { ClearAll(); }

    // Stores the handle at the type's count and counts it; the list that this fills is emptied. A type out
    // of range is ignored.
    void Append(int type, const SAFEID& question);
    // Whether the type's entries in use hold the handle (all eight bytes equal).
    bool Contains(int type, const SAFEID& question) const;
    // Count 0 and every entry zeroed.
    void Clear(int type);
    void ClearAll();
    int Count(int type) const { return ValidType(type) ? m_tracking[type] : 0; }
    const SAFEID& Entry(int type, int index) const;
    // Puts back a list read from the save record: `count` entries in use, the rest zeroed. False, and the
    // list left as it was, for a type out of range or a count outside 0 to capacity - 1 (a full list is never
    // kept).
    bool Restore(int type, int count, const SAFEID* entries);

    static bool ValidType(int type) { return type >= 0 && type < PUZZLE_TYPE_COUNT; }

private:
    static constexpr int TOTAL = 480 + 12 + 28 + 17 + 61 + 15 + 21 + 15 + 20 + 14;
    static int First(int type);

    int16_t m_tracking[PUZZLE_TYPE_COUNT];
    SAFEID m_askedQuestions[TOTAL];
};
