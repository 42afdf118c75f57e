// The game record reader: an input is a "trivia.bin" file. Whatever it holds, the checks read nothing past
// its end; a record they take has every count and rotation position in range, and writing it back gives a
// stored form that reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/MoonvaleSaveContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const uint32_t length = uint32_t(size);
    if (!GAMETRACKDATA::CheckCRC(size ? data : nullptr, length))
        return 0;
    GAMETRACKDATA record;
    if (!record.Read(data, length))
        return 0;
    for (int type = 0; type < PUZZLE_TYPE_COUNT; ++type)
    {
        const int count = record.m_askedQuestions.Count(type);
        if (count < 0 || count >= ASKEDQUESTIONS::CAPACITY[type])
            abort();
    }
    std::vector<uint8_t> stored(GAMETRACKDATA::SIZE);
    record.UpdateCRC();
    record.Write(stored.data());
    GAMETRACKDATA again;
    if (!GAMETRACKDATA::CheckCRC(stored.data(), GAMETRACKDATA::SIZE) ||
        !again.Read(stored.data(), GAMETRACKDATA::SIZE))
        abort();
    std::vector<uint8_t> storedAgain(GAMETRACKDATA::SIZE);
    again.Write(storedAgain.data());
    if (storedAgain != stored)
        abort();
    return 0;
}
