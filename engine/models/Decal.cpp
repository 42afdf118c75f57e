// The decal manager's per-pass update, over an empty set of decals.
#include "models/Decal.h"

DECALMANAGER* g_DECALManager = nullptr;

void DECALMANAGER::UpdateForPass(int, bool) {}
