// Boned models: the masters, their copies and their manager BONEDMODELMANAGER (type code "BNMD") with the
// per-animation callback switches; and MOTIONCONTROLLER, the base of the bone motion controllers. The least
// the resource root needs of the kind so far.
#pragma once

#include <set>

#include "animation/AnimatedModel.h"
#include "resources/ResourceManager.h"

class BONEDMODELMASTER : public ANIMATEDMODELMASTER
{
    KORVAN_CMD_DECLARE(BONEDMODELMASTER, ANIMATEDMODELMASTER)

public:
    using ANIMATEDMODELMASTER::ANIMATEDMODELMASTER;
};

class BONEDMODELRESOURCE : public ANIMATEDMODELRESOURCE
{
    KORVAN_CMD_DECLARE(BONEDMODELRESOURCE, ANIMATEDMODELRESOURCE)

public:
    using ANIMATEDMODELRESOURCE::ANIMATEDMODELRESOURCE;
};

// A controller that moves the bones of one boned-model copy.
class MOTIONCONTROLLER
{
public:
    explicit MOTIONCONTROLLER(BONEDMODELRESOURCE* model) : m_model(model) {}
    virtual ~MOTIONCONTROLLER() = default;

    BONEDMODELRESOURCE* m_model;
};

class BONEDMODELMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "bonedmodel".
    BONEDMODELMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;

    // Switch the callbacks of the animation with that id off or on.
    void IgnoreAnimationCallbacks(int id);
    void ActiveAnimationCallbacks(int id);
    bool AreAnimationCallbacksIgnored(int id) const { return m_ignoredCallbacks.count(id) != 0; }

private:
    std::set<int> m_ignoredCallbacks;
};

KORVAN_RESOURCEMANAGER_EXTERN(BONEDMODEL)
