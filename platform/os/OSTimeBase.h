// Inside the OS layer: OSInit starts the time base of OSGetTime.
#pragma once

void OSInitTimeBase();
