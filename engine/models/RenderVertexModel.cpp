// The static models manager and its masters.
#include "models/RenderVertexModel.h"

KORVAN_CMD_DEFINE_ABSTRACT(RenderVertexModelMASTER, ATTACHABLEMASTER)

CMDINFO RenderVertexModelMASTER::_CMD_RenderVertexModelMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO RenderVertexModelMASTER::_ATT_RenderVertexModelMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(RenderVertexModel)

RenderVertexModelMANAGER::RenderVertexModelMANAGER()
{
    SetTemplateName("RenderVertexModel");
}

bool RenderVertexModelMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* RenderVertexModelMANAGER::NewMaster(const char* name)
{
    return new RenderVertexModelMASTER(this, name);
}

const char* RenderVertexModelMANAGER::GetResourceTypeCode()
{
    return "RVMP";
}
