// What the disc library's units share inside platform/dvd.
#pragma once

#include "dvd/DVD.h"

// The read and seek rules of dvd/DVD.h; a refused read is logged.
bool DVDHostReadIsValid(const DVDFileInfo* info, const void* dst, int32_t length, int32_t offset);
bool DVDHostSeekIsValid(const DVDFileInfo* info, int32_t offset);
