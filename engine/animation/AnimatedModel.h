// Animated models: ANIMATEDMODELMASTER and its copy ANIMATEDMODELRESOURCE, the abstract bases of every animated
// model kind. The master keeps the model's file under "data/art/", the render passes and the reader of the
// line-based model configuration files ("key = value", '#' and ';' comment lines, "include" of another file);
// the keys themselves belong to the concrete master (ReadLineInfo). The copy carries the animation operations
// that actors and scripts reach by slot, each with its neutral default or pure, the start-up animation of an
// attached copy and the animation speed its actor hands down.
#pragma once

#include <set>
#include <string>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "resources/BgLoader.h"

class ANIMATEDMODELMASTER : public ATTACHABLEMASTER, public BGLOADERMASTER
{
    KORVAN_CMD_DECLARE(ANIMATEDMODELMASTER, ATTACHABLEMASTER)

public:
    // The configuration lines' buffers: a path or a line longer than this is cut.
    static constexpr int PATH_LENGTH = 512;

    using ATTACHABLEMASTER::ATTACHABLEMASTER;

    // Runs after the last line of a configuration file was read.
    virtual void ProcessConfigFileEnd() {}
    // One "key = value" line of the file `fileName` in `directory` (ending in its separator, or empty); false
    // ends the reading with a failure. Here: logged and accepted.
    virtual bool ReadLineInfo(const char* key, const char* value, const char* directory, const char* fileName);
    void LoadInBackground() override;
    // The master's name; "" when it has none.
    const char* GetBgLoadingName() override;
    // A file name that is not empty also renames the master; the full path follows.
    virtual void SetFileName(const CONSTANTSTRING<char>& name);
    virtual void SetOverrideBoundingBox(const VECTOR3& box) { m_overrideBoundingBox = box; }
    virtual void SetRenderPassesFlags(int flags) { m_renderPassesFlags = flags; }
    // -1, null, 0: this kind has no animations of its own.
    virtual int GetAnimationId(const char*) { return -1; }
    virtual const char* GetAnimName(int) { return nullptr; }
    virtual int GetAnimsCount() { return 0; }
    virtual const char* GetMaskName(int) { return nullptr; }
    virtual int GetMaskCount() { return 0; }

    RESOURCE* NewCopy() override { return nullptr; }
    int GetObjectVersion() override { return 1; }
    void Step() override {}
    // Rebuilds the full path.
    void OnLoad() override;
    // The attachable's attributes, then file name, override box and render passes of another animated model.
    bool DoCloneAttributes(CMDBASE* source) override;
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }

    const CONSTANTSTRING<char>& GetFileName() const { return m_fileName; }
    const VECTOR3& GetOverrideBoundingBox() const { return m_overrideBoundingBox; }
    int GetRenderPassesFlags() const { return m_renderPassesFlags; }
    // "data\art\" and the file name, every '/' turned into '\'; empty while the file name is.
    const CONSTANTSTRING<char>& GetFullPath() const { return m_fullPath; }

protected:
    // Reads the configuration file at `path` line by line into ReadLineInfo and follows its "include" lines;
    // `included` holds the files read so far in this build. False, logged, when the file cannot be read, a
    // line is malformed, ReadLineInfo refuses a line or an include fails.
    bool _ProcessConfigFile(const char* path, std::set<std::string>* included);
    // Sets the full path from "data/art/" and the text (the file name, or another one a kind chooses).
    void BuildFullPath(const char* fileName);

private:
    // One line's key and value cut out of the text; false (logged) for a line that has no '='.
    bool ReadConfigLine(const char* line, const char* path);

    VECTOR3 m_overrideBoundingBox{-1.0f, -1.0f, -1.0f};
    CONSTANTSTRING<char> m_fileName;
    int m_renderPassesFlags = 1;
    CONSTANTSTRING<char> m_fullPath;
};

// A copy that hangs on an actor's slot; its bones are tags (GetTag).
class ANIMATEDMODELRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_CMD_DECLARE(ANIMATEDMODELRESOURCE, ATTACHABLERESOURCE)

public:
    using ATTACHABLERESOURCE::ATTACHABLERESOURCE;

    // Commands: PlayAnimation (name, loop, speed, start, int), BlendAnimation (name, blend, loop, speed,
    // start, int), EmmitParticles (slot of the actor's particle emitter).
    virtual SRESULT PlayAnimation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT BlendAnimation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EmmitParticles(const CALLBACKARGUMENT& arguments);

    // speed is the time factor (1.0 normal), start the time in seconds at which playing begins, blend the
    // seconds over which the previous animations fade out; the int result and the option are the model's own.
    virtual int AddAnimation(int id, float blend, bool loop, float speed, float start, int option);
    virtual int AddAnimation(const char* name, float blend, bool loop, float speed, float start, int option);
    virtual int PlayAnimation(int id, bool loop, float speed, float start, int option) = 0;
    virtual int PlayAnimation(const char* name, bool loop, float speed, float start, int option) = 0;
    virtual int BlendAnimation(int id, float blend, bool loop, float speed, float start, int option) = 0;
    virtual int BlendAnimation(const char* name, float blend, bool loop, float speed, float start,
                               int option) = 0;
    virtual void StopAnimation() = 0;
    virtual void PauseAnimation(bool pause) = 0;
    // Animation 0, looping, at normal speed from its beginning.
    virtual void PlayFirstAnimation();
    virtual void SetAnimSpeed(float speed) { m_animSpeed = speed; }
    virtual void SetAnimationTime(const char* name, const float& time) = 0;
    virtual void SetAnimationTime(const float&) {}
    virtual int FindAnimationIndex(const char*) { return -1; }
    virtual const char* FindAnimationName(int) { return nullptr; }
    virtual int GetCurrentAnimation() { return -1; }
    // Seconds.
    virtual float GetAnimationDuration(const char* name) = 0;
    virtual float GetAnimationTime(const char* name) = 0;
    virtual float GetAnimTime() = 0;
    // The root motion gathered since the last call; reading it starts a new sum.
    virtual VECTOR3 GetTranslationDelta() = 0;
    virtual int PlayMaskedAnimation(int id, const char* mask, bool loop, float speed, float start, int option);
    virtual int PlayMaskedAnimation(const char* name, const char* mask, bool loop, float speed, float start,
                                    int option);
    virtual int BlendMaskedAnimation(int id, const char* mask, float blend, bool loop, float speed, float start,
                                     int option);
    virtual int BlendMaskedAnimation(const char* name, const char* mask, float blend, bool loop, float speed,
                                     float start, int option);
    virtual int AddMaskedAnimation(int id, const char* mask, float blend, bool loop, float speed, float start,
                                   int option);
    virtual int AddMaskedAnimation(const char* name, const char* mask, float blend, bool loop, float speed,
                                   float start, int option);
    virtual int GetVertexCount() = 0;
    // New arrays of the animated vertices (texture coordinates only when asked for), owned by the caller.
    virtual void GetAnimatedVertexPositions(VECTOR3** positions, VECTOR2** textureCoordinates, int* count) = 0;

    // Takes the actor's speed, then plays the start animation (once per setting) or, without one, the first
    // animation when the actor asks for it (StartFirstAnim).
    void OnActivate() override;
    void OnDeactivate() override;
    // The attachable's step; the change flags are consumed.
    void Step() override;
    void OnAttach() override;
    // The attachable's handling, then the actor's AnimSpeed.
    void OnUpdateFromActor(ACTOR* actor) override;
    // v > 0 plays animation v - 1 looping on activation, v < 0 animation -v - 1 once, 0 nothing.
    void SetSpecificValue(int value) override { m_startAnimation = value; }
    ATTACHABLETAG* GetTag(const char*) override { return nullptr; }

    int GetStartAnimation() const { return m_startAnimation; }
    float GetAnimSpeed() const { return m_animSpeed; }

private:
    int m_startAnimation = 0;
    float m_animSpeed = 1.0f;
};
