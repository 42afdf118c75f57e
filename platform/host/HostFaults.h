// The host shell's fault options, for tests of the disc-error screen and of the save system:
//   --disc-fault KIND@N[:POLLS]      the drive reports KIND (cover-open, no-disc, wrong-disc, unreadable,
//                                    retry, fatal) as it is about to serve its N-th request, for POLLS status
//                                    queries (default 300; 0: for the rest of the run)
//   --nand-fail CALL:RESULT[:SKIP]   the storage CALL after SKIP more of them answers RESULT
//   --nand-power-cut N               power is cut at the N-th storage call
//   --nand-full                      the storage's free-space check finds no room
//   --nand-no-inodes                 the check finds blocks to spare but no room for a further file
#pragma once

#include <cstdio>

enum HostFaultOptionResult
{
    HOSTFAULT_OPTION_NONE = 0, // not a fault option
    HOSTFAULT_OPTION_FLAG,     // applied, no value taken
    HOSTFAULT_OPTION_VALUE,    // applied, the value taken
    HOSTFAULT_OPTION_ERROR     // a fault option with a bad or missing value, reported on `err`
};

HostFaultOptionResult HostFaultParseOption(const char* program, const char* option, const char* value,
                                           FILE* err);
void HostFaultPrintHelp(FILE* out);
