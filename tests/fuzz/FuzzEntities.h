// The entity file targets' world: a resource manager "FUZZ" whose masters (type FUZZMASTER) have an
// attribute of every value type and an array, an actor type FUZZACTOR, the scripts manager and a scene,
// made once per process; after each input its actors and masters are taken away.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the input as an XML (".kxr") or binary (".kbr") entity file, then destroys what it created.
void FuzzLoadEntities(const uint8_t* data, size_t size, bool binary);
