// Extended animation files: the input read against a four-bone skeleton; an animation that reads is played as
// a cycle and as a locked action on a model of that skeleton for a few updates (root motion, records and the
// skeleton's pose), then freed.
#include <cstddef>
#include <cstdint>

#include <cal3d/coremodel.h>
#include <cal3d/coreskeleton.h>

#include "animation/cal/coreanimation.h"
#include "animation/cal/loader.h"
#include "animation/cal/mixer.h"
#include "animation/cal/model.h"
#include "animation/CalFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CalCoreSkeleton* skeleton = []
    {
        std::string file = SkeletonFile(1000, 4);
        return KorvanCal::CalLoader::loadCoreSkeleton(file.data(), file.size());
    }();
    CalCoreAnimation* animation = KorvanCal::CalLoader::loadCoreAnimation(data, size, skeleton);
    if (!animation)
        return 0;
    {
        CalCoreModel core("fuzz");
        core.setCoreSkeleton(skeleton);
        int id = core.addCoreAnimation(animation);
        KorvanCal::CalModel* model = KorvanCal::CalModel::Create(&core);
        if (model)
        {
            model->getMixer()->blendCycle(id, 1.0f, 0.1f);
            model->getMixer()->executeAction(id, 0.1f, 0.1f, 1.0f, true);
            for (float dt : {0.0f, 0.3f, 1.7f, 0.05f})
            {
                model->update(dt);
                model->getMixer()->freeAnimationInfo();
            }
            volatile float x = model->getTranslationDelta().x;
            (void)x;
            delete model;
        }
        core.unloadCoreAnimation(id);
    }
    KorvanCal::CalCoreAnimation::Release(animation);
    return 0;
}
