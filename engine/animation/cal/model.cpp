// The model wrapper: the library model with the engine's mixer in place of its own.
#include "animation/cal/model.h"

#include <new>

#include <cal3d/coremodel.h>
#include <cal3d/mixer.h>
#include <cal3d/model.h>
#include <cal3d/morphtargetmixer.h>
#include <cal3d/physique.h>
#include <cal3d/springsystem.h>

#include "animation/cal/mixer.h"

namespace KorvanCal
{
namespace
{
typedef object_pool<pool_tag, sizeof(::CalModel)> ModelPool;
}

CalModel* CalModel::Create(::CalCoreModel* coreModel)
{
    if (!coreModel || !coreModel->getCoreSkeleton())
        return nullptr;
    void* block = ModelPool::malloc();
    if (!block)
        return nullptr;
    ::CalModel* model = new (block)::CalModel(coreModel);
    CalMixer* mixer = new CalMixer(model);
    CalModel* wrapper = mixer ? new CalModel(model, mixer) : nullptr;
    if (!wrapper)
    {
        delete mixer;
        model->~CalModel();
        ModelPool::free(block);
        return nullptr;
    }
    // Setting a mixer does not free the one the model made.
    delete model->getMixer();
    model->setAbstractMixer(mixer);
    return wrapper;
}

CalModel::~CalModel()
{
    // The library model deletes its mixer, ours.
    m_model->~CalModel();
    ModelPool::free(m_model);
}

::CalCoreModel* CalModel::getCoreModel() const
{
    return m_model->getCoreModel();
}

::CalSkeleton* CalModel::getSkeleton() const
{
    return m_model->getSkeleton();
}

void CalModel::update(float deltaTime)
{
    CalVector delta(0.0f, 0.0f, 0.0f);
    m_mixer->updateAnimation(deltaTime, &delta);
    m_mixer->updateSkeleton();
    m_translationDelta += delta;
    m_model->getMorphTargetMixer()->update(deltaTime);
    m_model->getPhysique()->update();
    m_model->getSpringSystem()->update(deltaTime);
}

CalVector CalModel::getTranslationDelta()
{
    CalVector delta = m_translationDelta;
    m_translationDelta = CalVector(0.0f, 0.0f, 0.0f);
    return delta;
}
} // namespace KorvanCal
