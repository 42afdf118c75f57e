// The asked-question lists.
#include "game/AskedQuestions.h"

#include <cstring>

// Keeps the lists of all types back to back in one array, each found through First, which adds up
// the capacities before it: type 2 starts at 480 + 12 = 492. Append writes at the count, while
// Contains and Entry look only below it. The public methods check the type before they call First,
// which does no check itself.
int ASKEDQUESTIONS::First(int type)
{
    int first = 0;
    for (int t = 0; t < type; ++t)
        first += CAPACITY[t];
    return first;
}

void ASKEDQUESTIONS::Append(int type, const SAFEID& question)
{
    if (!ValidType(type))
        return;
    m_askedQuestions[First(type) + m_tracking[type]] = question;
    // With a capacity of 12, the twelfth append clears the list, including the handle just stored.
    if (++m_tracking[type] >= CAPACITY[type])
        Clear(type);
}

bool ASKEDQUESTIONS::Contains(int type, const SAFEID& question) const
{
    if (!ValidType(type))
        return false;
    const SAFEID* list = m_askedQuestions + First(type);
    for (int i = 0; i < m_tracking[type]; ++i)
        if (std::memcmp(&list[i], &question, sizeof(SAFEID)) == 0)
            return true;
    return false;
}

void ASKEDQUESTIONS::Clear(int type)
{
    if (!ValidType(type))
        return;
    m_tracking[type] = 0;
    std::memset(static_cast<void*>(m_askedQuestions + First(type)), 0, sizeof(SAFEID) * CAPACITY[type]);
}

void ASKEDQUESTIONS::ClearAll()
{
    for (int type = 0; type < PUZZLE_TYPE_COUNT; ++type)
        Clear(type);
}

const SAFEID& ASKEDQUESTIONS::Entry(int type, int index) const
{
    if (!ValidType(type) || index < 0 || index >= m_tracking[type])
        return SAFEID::NOTVALID;
    return m_askedQuestions[First(type) + index];
}

bool ASKEDQUESTIONS::Restore(int type, int count, const SAFEID* entries)
{
    // Checked before Clear, so a refused record cannot wipe the present list.
    if (!ValidType(type) || count < 0 || count >= CAPACITY[type])
        return false;
    Clear(type);
    for (int i = 0; i < count; ++i)
        m_askedQuestions[First(type) + i] = entries[i];
    m_tracking[type] = int16_t(count);
    return true;
}
