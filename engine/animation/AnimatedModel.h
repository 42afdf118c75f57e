// Animated models: ANIMATEDMODELMASTER and its copy ANIMATEDMODELRESOURCE, the abstract bases of the boned
// models. The copy is an attachable resource whose animation operations the concrete model fills; the
// operations without a default are pure.
#pragma once

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"

class ANIMATEDMODELMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(ANIMATEDMODELMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

// A copy that hangs on an actor's slot; its bones are tags (GetTag).
class ANIMATEDMODELRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_CMD_DECLARE(ANIMATEDMODELRESOURCE, ATTACHABLERESOURCE)

public:
    using ATTACHABLERESOURCE::ATTACHABLERESOURCE;

    // An attached copy starts its first animation when its actor asks for it (StartFirstAnim).
    void OnActivate() override;

    // speed is the time factor (1.0 normal), start the time in seconds at which playing begins, blend the
    // seconds over which the previous animations fade out; the int result and the option are the model's own.
    virtual int AddAnimation(const char* name, float blend, bool loop, float speed, float start, int option);
    virtual int PlayAnimation(int id, bool loop, float speed, float start, int option) = 0;
    virtual int PlayAnimation(const char* name, bool loop, float speed, float start, int option) = 0;
    virtual int BlendAnimation(const char* name, float blend, bool loop, float speed, float start,
                               int option) = 0;
    virtual void StopAnimation() = 0;
    virtual void PauseAnimation(bool pause) = 0;
    // Animation 0, looping, at normal speed from its beginning.
    virtual void PlayFirstAnimation();
    virtual void SetAnimationTime(const char* name, const float& time) = 0;
    // Seconds.
    virtual float GetAnimationDuration(const char* name) = 0;
    virtual int PlayMaskedAnimation(const char* name, const char* mask, bool loop, float speed, float start,
                                    int option);
    virtual int BlendMaskedAnimation(const char* name, const char* mask, float blend, bool loop, float speed,
                                     float start, int option);
    virtual int AddMaskedAnimation(const char* name, const char* mask, float blend, bool loop, float speed,
                                   float start, int option);
};
