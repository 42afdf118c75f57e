// The dynamic meshes manager and its masters.
#include "models/Mesh.h"

KORVAN_RESOURCEMANAGER_DEFINE(MESH)

RESOURCEMASTER* MESHMANAGER::NewMaster(const char* name)
{
    return new MESHMASTER(this, name);
}

const char* MESHMANAGER::GetResourceTypeCode()
{
    return "MESH";
}
