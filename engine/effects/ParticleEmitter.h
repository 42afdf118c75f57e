// Particle systems: the particle-emitter masters, and their manager PARTICLEEMITTERMANAGER (type code
// "PAEM"): the least the resource root needs of the kind so far, and the copies' emission from the vertices
// of a static model copy (EmitFrom).
#pragma once

#include <vector>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "resources/ResourceManager.h"

class PARTICLEEMITTERRESOURCE : public ATTACHABLERESOURCE
{
public:
    using ATTACHABLERESOURCE::ATTACHABLERESOURCE;
    // Takes the emission points (positions and UV set 0) from the vertices of a static model copy; false for
    // another kind of source or a model without vertices.
    virtual bool EmitFrom(RESOURCE* source);

    std::vector<float> m_emitPositions;
    std::vector<float> m_emitUVs;
};

class PARTICLEEMITTERMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(PARTICLEEMITTERMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
    RESOURCE* NewCopy() override;
};

class PARTICLEEMITTERMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "particleemitter".
    PARTICLEEMITTERMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(PARTICLEEMITTER)
