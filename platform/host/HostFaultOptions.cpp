// The host shell's options that inject drive and storage faults.
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/HostDisc.h"
#include "host/HostFaults.h"
#include "host/HostStorage.h"

namespace
{
// Accepts a whole decimal number within the two limits, both included. Null, empty text and
// trailing characters such as "5x" fail. On failure the output is not written, so a caller's
// default survives.
bool ParseNumber(const char* text, long minimum, long maximum, long* out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (*end != '\0' || value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

// CALL:RESULT[:SKIP]
bool ParseFault(const char* text)
{
    // For "read:-5:2" the colons are at 4 and 7, so the result text is the 2 characters from 5,
    // "-5", and the skip is "2". Without a second colon the result runs to the end and the skip
    // stays 0.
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
    std::string resultText =
        spec.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (!ParseNumber(resultText.c_str(), -128, 0, &result))
        return false;
    // A colon with nothing after it ("read:-5:") is an error and not a skip of 0, because
    // ParseNumber refuses empty text.
    if (second != std::string::npos && !ParseNumber(spec.c_str() + second + 1, 0, 1000000, &skip))
        return false;
    // The fault is set only once every part has parsed, so a malformed value leaves nothing armed.
    HostNandFailCall(call, int32_t(result), uint32_t(skip));
    return true;
}

// KIND@N[:POLLS]
bool ParseDiscFault(const char* text)
{
    // Used only when no poll count is given. An explicit 0 is kept as 0, which means until
    // cleared.
    constexpr long DEFAULT_POLLS = 300;
    std::string spec = text;
    // For "retry@3:60" the '@' is at 5 and the colon at 7, which gives the kind "retry", the
    // request "3" and the polls "60".
    size_t at = spec.find('@');
    if (at == std::string::npos)
        return false;
    size_t colon = spec.find(':', at + 1);
    int32_t status = 0;
    long request = 0;
    long polls = DEFAULT_POLLS;
    if (!HostDiscParseFault(spec.substr(0, at).c_str(), &status))
        return false;
    std::string requestText =
        spec.substr(at + 1, colon == std::string::npos ? std::string::npos : colon - at - 1);
    // Requests count from 1, the next one, so 0 is refused.
    if (!ParseNumber(requestText.c_str(), 1, 0x7FFFFFFF, &request))
        return false;
    if (colon != std::string::npos && !ParseNumber(spec.c_str() + colon + 1, 0, 0x7FFFFFFF, &polls))
        return false;
    HostDiscInjectFault(status, uint32_t(request), uint32_t(polls));
    return true;
}
} // namespace

// Parses one option and applies it at once. HOSTFAULT_OPTION_NONE leaves `err` untouched so that
// the caller can offer the option to another parser; HOSTFAULT_OPTION_VALUE tells it to step over
// the value.
HostFaultOptionResult HostFaultParseOption(const char* program, const char* option, const char* value,
                                           FILE* err)
{
    if (strcmp(option, "--nand-full") == 0)
    {
        HostNandSetFreeSpace(0, 0);
        return HOSTFAULT_OPTION_FLAG;
    }
    if (strcmp(option, "--nand-no-inodes") == 0)
    {
        // Plenty of blocks but a count of 0 for new files, so the check fails for a different
        // reason than with --nand-full.
        HostNandSetFreeSpace(0xFFFFFFFFu, 0);
        return HOSTFAULT_OPTION_FLAG;
    }
    bool fail = strcmp(option, "--nand-fail") == 0;
    bool cut = strcmp(option, "--nand-power-cut") == 0;
    bool disc = strcmp(option, "--disc-fault") == 0;
    // Tested before the value, so that another parser's option standing last on the command line
    // is not reported here as lacking one.
    if (!fail && !cut && !disc)
        return HOSTFAULT_OPTION_NONE;
    if (!value)
    {
        fprintf(err, "%s: %s needs a value\n", program, option);
        return HOSTFAULT_OPTION_ERROR;
    }
    long step = 0;
    // ParseDiscFault, like ParseFault below, also sets the fault when it succeeds. The condition
    // is therefore the whole handling of the option, and the flag in front keeps the parser from
    // running for another option.
    if (disc && !ParseDiscFault(value))
    {
        fprintf(err,
                "%s: --disc-fault takes KIND@N[:POLLS] (KIND: cover-open, no-disc, wrong-disc, unreadable, "
                "retry, fatal), not '%s'\n",
                program, value);
        return HOSTFAULT_OPTION_ERROR;
    }
    if (fail && !ParseFault(value))
    {
        fprintf(err, "%s: --nand-fail takes CALL:RESULT[:SKIP] (RESULT -128 to 0), not '%s'\n", program,
                value);
        return HOSTFAULT_OPTION_ERROR;
    }
    if (cut)
    {
        if (!ParseNumber(value, 1, 0x7FFFFFFF, &step))
        {
            fprintf(err, "%s: --nand-power-cut takes a whole number above 0, not '%s'\n", program, value);
            return HOSTFAULT_OPTION_ERROR;
        }
        HostNandCutPowerAtStep(uint32_t(step));
    }
    return HOSTFAULT_OPTION_VALUE;
}

void HostFaultPrintHelp(FILE* out)
{
    fprintf(out,
            "Drive and storage faults (for tests):\n"
            "  --disc-fault KIND@N[:POLLS]  the drive reports KIND (cover-open, no-disc, wrong-disc,\n"
            "                  unreadable, retry, fatal) at its N-th request for POLLS status queries\n"
            "                  (default 300; 0: for good)\n"
            "  --nand-fail CALL:RESULT[:SKIP]  the CALL (create, open, read, write, seek, close, length,\n"
            "                  type, delete, move, check) after SKIP more answers RESULT (e.g. read:-5)\n"
            "  --nand-power-cut N  cut the power at the N-th storage call (files keep their old bytes)\n"
            "  --nand-full     no free space on the internal storage\n"
            "  --nand-no-inodes  room on the internal storage, but for no further file or folder\n");
}
