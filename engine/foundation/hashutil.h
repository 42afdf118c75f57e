// The name hash of the registries: a case-folded ELF-style hash.
#pragma once

// Hash of at most the first 513 characters of text, modulo size; 0 for a null text or a size of 0. Every
// character below 96 counts as the one 32 places above it, so A-Z hash as a-z.
unsigned int GetHash(const char* text, unsigned int size);
