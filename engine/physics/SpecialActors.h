// The creators through which the scene makes the special actors by their actor type names.
#pragma once

// Gives the scene's actor-type table the creators of the special actors built here; run from the scene's
// actor-type hook list (after the scene's own types, which only name them).
void LoadSpecialActorsInformation();
