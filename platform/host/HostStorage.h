// Host control of the internal storage (nand/NAND.h): injected results, power cuts and free space, so that
// tests (and the --nand-* options of the host shell) can steer what the storage answers.
#pragma once

#include <cstdint>

// The storage calls a fault can be injected into.
enum HostNandCall
{
    HOSTNAND_CREATE = 0,
    HOSTNAND_OPEN,
    HOSTNAND_READ,
    HOSTNAND_WRITE,
    HOSTNAND_SEEK,
    HOSTNAND_CLOSE,
    HOSTNAND_GETLENGTH,
    HOSTNAND_GETTYPE,
    HOSTNAND_DELETE,
    HOSTNAND_MOVE,
    HOSTNAND_CHECK,
    HOSTNAND_CALL_COUNT
};

// The name of a call as the host option spells it ("read", "close", ...), and back (false when unknown).
const char* HostNandCallName(HostNandCall call);
bool HostNandParseCall(const char* name, HostNandCall* call);

// The call of that kind after `skip` more of them answers `result` and does nothing else, and so do the
// `times` - 1 calls of that kind after it (times 0: every later one, until the faults are reset). Several
// faults may wait, one a kind.
void HostNandFailCall(HostNandCall call, int32_t result, uint32_t skip = 0, uint32_t times = 1);
// Power is cut at the storage call numbered `step` from now (1 = the next call): that call and every later
// one do nothing and answer NAND_RESULT_FATAL_ERROR. A close that was to write a file has written it aside
// but not renamed it. 0 cancels a cut to come.
void HostNandCutPowerAtStep(uint32_t step);
// Power back on (the storage answers again) and faults, cuts and the step count cleared.
void HostNandResetFaults();
// Storage calls made since the last reset.
uint32_t HostNandStepCount();
// Free blocks (16 KiB) and file entries NANDCheck allows; the default leaves plenty of room.
void HostNandSetFreeSpace(uint32_t blocks, uint32_t files);
