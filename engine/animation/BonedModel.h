// Boned models: the masters, their copies and their manager BONEDMODELMANAGER (type code "BNMD") with the
// per-animation callback switches; and MOTIONCONTROLLER, the base of the bone motion controllers. The copy is
// abstract: it adds the material operations with their neutral defaults, which the concrete model fills.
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

    // Materials by name or by index; false when nothing changed.
    virtual bool SetMaterial(const char* material, const char* shader);
    virtual bool SetMaterial(int index, const char* shader);
    virtual void ResetMaterials() {}
    virtual bool SetAllMaterials(const char* shader);
    // True, changing nothing here.
    virtual bool SetMaterialEnabled(const char* material, bool enabled);
    virtual void UseShaderVariation(int variation) = 0;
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
