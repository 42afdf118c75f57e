// Sound banks: the input read as a bank file; every sub-sound the table accepts is decoded whole (at most a
// minute of it), its bytes read only inside the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "soundkit/SoundBank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<SOUNDBANKENTRY> entries;
    std::string why;
    if (!SoundBankParse(data, size, size, &entries, &why))
        return 0;
    std::vector<int16_t> pcm;
    for (const SOUNDBANKENTRY& entry : entries)
        SoundBankDecodeAll(entry, data + entry.m_offset, entry.m_size, &pcm, 48000 * 60, &why);
    return 0;
}
