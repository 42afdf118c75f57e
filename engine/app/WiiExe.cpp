// The program's entry: prepares the processor's quantisation registers, runs the application with an empty
// command line and goes back to the system menu.
#include "app/App.h"
#include "host/HostSystem.h"
#include "os/OS.h"

namespace
{
// Paired-single load and store types: unsigned 8-bit, unsigned 16-bit, signed 8-bit, signed 16-bit, scale 0.
constexpr unsigned int GQR_VALUES[] = {0x00040004, 0x00050005, 0x00060006, 0x00070007};
// The host has no paired-single unit: the values are only kept.
volatile unsigned int g_gqr[4];

void SetQuantisationRegisters()
{
    for (int i = 0; i < 4; ++i)
        g_gqr[i] = GQR_VALUES[i];
}
} // namespace

int main()
{
    SetQuantisationRegisters();
    int result = APP::Main(nullptr, "");
    // A failed run must not end as a plain return to the menu.
    if (result != 0)
        HostRecordFailureExit(result);
    OSReturnToMenu();
    return result;
}
