// The particle systems manager and its masters.
#include "effects/ParticleEmitter.h"

#include "models/RenderVertexModel.h"

KORVAN_CMD_DEFINE_ABSTRACT(PARTICLEEMITTERMASTER, ATTACHABLEMASTER)

CMDINFO PARTICLEEMITTERMASTER::_CMD_PARTICLEEMITTERMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO PARTICLEEMITTERMASTER::_ATT_PARTICLEEMITTERMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(PARTICLEEMITTER)

PARTICLEEMITTERMANAGER::PARTICLEEMITTERMANAGER()
{
    SetTemplateName("PARTICLEEMITTER");
}

RESOURCEMASTER* PARTICLEEMITTERMANAGER::NewMaster(const char* name)
{
    return new PARTICLEEMITTERMASTER(this, name);
}

const char* PARTICLEEMITTERMANAGER::GetResourceTypeCode()
{
    return "PAEM";
}

RESOURCE* PARTICLEEMITTERMASTER::NewCopy()
{
    return new PARTICLEEMITTERRESOURCE(this);
}

bool PARTICLEEMITTERRESOURCE::EmitFrom(RESOURCE* source)
{
    auto* model = dynamic_cast<RenderVertexModelRESOURCE*>(source);
    if (!model)
        return false;
    RenderVertexModelMASTER* master = model->GetModel();
    const int count = master->GetVertexCount();
    if (count <= 0)
        return false;
    m_emitPositions.assign(static_cast<size_t>(count) * 3, 0.0f);
    m_emitUVs.assign(static_cast<size_t>(count) * 2, 0.0f);
    const int filled = master->FillBufferWithVertexData(m_emitPositions.data(), count, m_emitUVs.data());
    m_emitPositions.resize(static_cast<size_t>(filled) * 3);
    m_emitUVs.resize(static_cast<size_t>(filled) * 2);
    return filled > 0;
}
