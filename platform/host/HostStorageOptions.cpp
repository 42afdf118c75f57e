// The host shell's options that steer the internal storage.
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/HostStorage.h"

namespace
{
bool ParseNumber(const char* text, long minimum, long maximum, long* out)
{
    // Without this check strtol would read an empty text as 0, so "read:" would pass as result 0.
    if (!text || !*text)
        return false;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // Stopping before the end means trailing characters, so "12x" is refused; `out` is written
    // only when the text and the range both pass.
    if (*end != '\0' || value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

// CALL:RESULT[:SKIP]
bool ParseFault(const char* text)
{
    std::string spec = text;
    size_t first = spec.find(':');
    if (first == std::string::npos)
        return false;
    size_t second = spec.find(':', first + 1);
    HostNandCall call;
    long result = 0;
    long skip = 0;
    if (!HostNandParseCall(spec.substr(0, first).c_str(), &call))
        return false;
    // For "read:-5:2" the colons are at 4 and 7, so this takes the two characters "-5"; without a
    // second colon it takes the rest.
    std::string resultText = spec.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (!ParseNumber(resultText.c_str(), -128, 0, &result))
        return false;
    // The skip text runs to the end of the value, so an empty skip ("read:-5:") or a third colon
    // is refused.
    if (second != std::string::npos && !ParseNumber(spec.c_str() + second + 1, 0, 1000000, &skip))
        return false;
    HostNandFailCall(call, int32_t(result), uint32_t(skip));
    return true;
}
} // namespace

// FLAG means `value` was not used, VALUE that it was; NONE leaves an option that is not handled
// here to the caller.
HostStorageOptionResult HostStorageParseOption(const char* program, const char* option, const char* value,
                                               FILE* err)
{
    if (strcmp(option, "--nand-full") == 0)
    {
        HostNandSetFreeSpace(0, 0);
        return HOSTSTORAGE_OPTION_FLAG;
    }
    bool fail = strcmp(option, "--nand-fail") == 0;
    bool cut = strcmp(option, "--nand-power-cut") == 0;
    if (!fail && !cut)
        return HOSTSTORAGE_OPTION_NONE;
    // Must come before ParseFault, which builds a std::string from the pointer and cannot take
    // null.
    if (!value)
    {
        fprintf(err, "%s: %s needs a value\n", program, option);
        return HOSTSTORAGE_OPTION_ERROR;
    }
    long step = 0;
    if (fail && !ParseFault(value))
    {
        fprintf(err, "%s: --nand-fail takes CALL:RESULT[:SKIP] (RESULT -128 to 0), not '%s'\n", program, value);
        return HOSTSTORAGE_OPTION_ERROR;
    }
    if (cut)
    {
        // The minimum is 1 because a step of 0 would cancel a waiting cut.
        if (!ParseNumber(value, 1, 0x7FFFFFFF, &step))
        {
            fprintf(err, "%s: --nand-power-cut takes a whole number above 0, not '%s'\n", program, value);
            return HOSTSTORAGE_OPTION_ERROR;
        }
        HostNandCutPowerAtStep(uint32_t(step));
    }
    return HOSTSTORAGE_OPTION_VALUE;
}

void HostStoragePrintHelp(FILE* out)
{
    fprintf(out, "Internal storage faults (for tests):\n"
                 "  --nand-fail CALL:RESULT[:SKIP]  the CALL (create, open, read, write, seek, close, length,\n"
                 "                  type, delete, move, check) after SKIP more answers RESULT (e.g. read:-5)\n"
                 "  --nand-power-cut N  cut the power at the N-th storage call (files keep their old bytes)\n"
                 "  --nand-full     no free space on the internal storage\n");
}
