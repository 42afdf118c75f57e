// The sound manager's interface under its former unit name: see Sound.h.
#pragma once

#include "media/Sound.h"
