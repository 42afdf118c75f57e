// The decal manager as the renderer's passes use it: in every pass with UpdateDecals it rebuilds the quads of
// its active decals for the pass's render flag. No decal kind exists yet, so there is nothing to rebuild.
// Reached through g_DECALManager (null until the decal manager is made).
#pragma once

class DECALMANAGER
{
public:
    virtual ~DECALMANAGER() = default;

    // Rebuilds the quads of the active decals whose pass flags meet renderFlag.
    void UpdateForPass(int renderFlag, bool force);
};

extern DECALMANAGER* g_DECALManager;
