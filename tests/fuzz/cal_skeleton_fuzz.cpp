// Skeleton files: the input read as a skeleton; one that reads is posed in a model (every bone's state
// calculated from its parent's), then freed.
#include <cstddef>
#include <cstdint>

#include <cal3d/coremodel.h>
#include <cal3d/coreskeleton.h>

#include "animation/cal/loader.h"
#include "animation/cal/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CalCoreSkeleton* skeleton = KorvanCal::CalLoader::loadCoreSkeleton(data, size);
    if (!skeleton)
        return 0;
    {
        CalCoreModel core("fuzz");
        core.setCoreSkeleton(skeleton);
        KorvanCal::CalModel* model = KorvanCal::CalModel::Create(&core);
        if (model)
        {
            model->update(0.1f);
            delete model;
        }
    }
    cal3d::explicitDecRef(skeleton);
    return 0;
}
