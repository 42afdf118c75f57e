// Copies that record what the actor asks of them: a skeletal model (animations, materials, shader variations,
// and the tag "Hand" one unit above it), a static model (materials) and a sound (its sound effect), each with
// a master and a manager of its own, on top of the actor fixture. Commands are called from Lua.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "animation/BonedModel.h"
#include "effects/Fx.h"
#include "media/SoundManager.h"
#include "models/RenderVertexModel.h"
#include "scripting/ScriptCalls.h"

// Formats one recorded call.
template <class... ARGS> std::string Call(const char* format, ARGS... arguments)
{
    // The buffer holds 255 characters and the terminator; snprintf cuts a longer call instead of
    // overrunning it. Arguments travel as C varargs, so a bool arrives as an int and prints as 0
    // or 1 with %d, a float prints with %g, and text has to be a char pointer, not a std::string.
    char line[256];
    std::snprintf(line, sizeof(line), format, arguments...);
    return line;
}

// The overrides run no animation. A command becomes one line of text in m_calls, in the order of
// arrival, and the answer comes from a field the test can change beforehand.
class TESTBONEDCOPY : public BONEDMODELRESOURCE
{
public:
    using BONEDMODELRESOURCE::BONEDMODELRESOURCE;

    int PlayAnimation(int id, bool loop, float speed, float start, int option) override
    {
        // The word "PlayId" tells this overload from the one by name. With %g trailing zeros are
        // dropped: id 3, loop on, speed 1.5, start 0 and option 2 are recorded as "PlayId 3 1 1.5
        // 0 2".
        return Record(Call("PlayId %d %d %g %g %d", id, loop, speed, start, option));
    }
    int PlayAnimation(const char* name, bool loop, float speed, float start, int option) override
    {
        return Record(Call("Play %s %d %g %g %d", name, loop, speed, start, option));
    }
    int BlendAnimation(int id, float blend, bool loop, float speed, float start, int option) override
    {
        // The blend value stands before the loop flag, in the order of the parameters, so an
        // expected text has to keep that order too.
        return Record(Call("BlendId %d %g %d %g %g %d", id, blend, loop, speed, start, option));
    }
    int BlendAnimation(const char* name, float blend, bool loop, float speed, float start,
                       int option) override
    {
        return Record(Call("Blend %s %g %d %g %g %d", name, blend, loop, speed, start, option));
    }
    int AddAnimation(const char* name, float blend, bool loop, float speed, float start, int option) override
    {
        return Record(Call("Add %s %g %d %g %g %d", name, blend, loop, speed, start, option));
    }
    int PlayMaskedAnimation(const char* name, const char* mask, bool loop, float speed, float start,
                            int option) override
    {
        return Record(Call("PlayMasked %s %s %d %g %g %d", name, mask, loop, speed, start, option));
    }
    int BlendMaskedAnimation(const char* name, const char* mask, float blend, bool loop, float speed,
                             float start, int option) override
    {
        return Record(
            Call("BlendMasked %s %s %g %d %g %g %d", name, mask, blend, loop, speed, start, option));
    }
    int AddMaskedAnimation(const char* name, const char* mask, float blend, bool loop, float speed,
                           float start, int option) override
    {
        return Record(Call("AddMasked %s %s %g %d %g %g %d", name, mask, blend, loop, speed, start, option));
    }
    // The answer of Record is dropped here, as the override returns nothing.
    void StopAnimation() override { Record("Stop"); }
    void PauseAnimation(bool pause) override { Record(Call("Pause %d", pause)); }
    void SetAnimationTime(const char* name, const float& time) override
    {
        Record(Call("Time %s %g", name, time));
    }
    float GetAnimationDuration(const char* name) override
    {
        Record(Call("Duration %s", name));
        // The same duration is given for whatever name is asked; a test checks the name through
        // the recorded line.
        return m_duration;
    }
    bool SetMaterial(const char* material, const char* shader) override
    {
        Record(Call("Material %s %s", material, shader));
        // Setting m_materialAnswer to false lets a test play a refused material; the call is
        // recorded either way.
        return m_materialAnswer;
    }
    bool SetMaterial(int index, const char* shader) override
    {
        Record(Call("MaterialIndex %d %s", index, shader));
        return m_materialAnswer;
    }
    bool SetAllMaterials(const char* shader) override
    {
        Record(Call("AllMaterials %s", shader));
        // This answer is fixed and does not follow m_materialAnswer.
        return true;
    }
    void ResetMaterials() override { Record("ResetMaterials"); }
    bool SetMaterialEnabled(const char* material, bool enabled) override
    {
        Record(Call("Enabled %s %d", material, enabled));
        return m_materialAnswer;
    }
    void UseShaderVariation(int variation) override { Record(Call("Variation %d", variation)); }
    // The queries from here down to GetTag record nothing and give fixed answers, so however often
    // they are asked, m_calls does not change.
    float GetAnimationTime(const char*) override { return 0.0f; }
    float GetAnimTime() override { return 0.0f; }
    VECTOR3 GetTranslationDelta() override { return VECTOR3::ZERO; }
    int GetVertexCount() override { return 0; }
    void GetAnimatedVertexPositions(VECTOR3** positions, VECTOR2** uvs, int* count) override
    {
        *positions = nullptr;
        // Only uvs may be null; positions and count are written unchecked, so a caller has to pass
        // both.
        if (uvs)
            *uvs = nullptr;
        *count = 0;
    }
    void GetOriginalLocalBoneTransform(int, MATRIX4* out) override { *out = MATRIX4::IDENTITY; }
    void GetLocalBoneTransform(int, MATRIX4* out) override { *out = MATRIX4::IDENTITY; }
    void GetOriginalBoneSpaceTransform(int, MATRIX4* out) override { *out = MATRIX4::IDENTITY; }
    void GetBoneSpaceTransform(int, MATRIX4* out) override { *out = MATRIX4::IDENTITY; }
    ATTACHABLETAG* GetTag(const char* name) override
    {
        // The null test has to come first, because building a std::string from a null pointer is
        // undefined. The comparison is exact: "hand" finds no tag.
        if (!name || std::string(name) != "Hand")
            return nullptr;
        // A new tag is made for each request and no pointer to it is kept here. The offset is
        // added along y without being turned or scaled: a copy at (2, 0, 0) gives a tag at (2, 1,
        // 0) whatever its angles.
        return new PROPTAG(GetPos() + VECTOR3(0.0f, 1.0f, 0.0f), GetAng(), GetScale());
    }

    int Record(const std::string& call)
    {
        m_calls.push_back(call);
        // All the play, blend and add commands share this answer. Its default of 7 cannot be
        // mistaken for a 0 or 1, so a test can see that the value was passed through.
        return m_answer;
    }

    std::vector<std::string> m_calls;
    int m_answer = 7;
    float m_duration = 2.5f;
    bool m_materialAnswer = true;
};

class TESTBONEDMASTER : public BONEDMODELMASTER
{
public:
    using BONEDMODELMASTER::BONEDMODELMASTER;
    // This is what puts the recording copy in a slot: TESTMANAGER makes this master, and the
    // master makes the copy with itself as the owner kind.
    RESOURCE* NewCopy() override { return new TESTBONEDCOPY(this); }
};

// A static model copy without a mesh; its materials calls are recorded (releasing it resets them too).
class TESTSTATICCOPY : public RenderVertexModelRESOURCE
{
public:
    using RenderVertexModelRESOURCE::RenderVertexModelRESOURCE;
    bool SetMaterial(const char* material, const char* shader) override
    {
        m_calls.push_back(Call("Material %s %s", material, shader));
        // Unlike the boned copy, the static one has no switch for a refusal; its three setters
        // answer true.
        return true;
    }
    bool SetMaterial(int index, const char* shader) override
    {
        m_calls.push_back(Call("MaterialIndex %d %s", index, shader));
        return true;
    }
    bool SetAllMaterials(const char* shader) override
    {
        m_calls.push_back(Call("AllMaterials %s", shader));
        return true;
    }
    void ResetMaterials() override { m_calls.push_back("ResetMaterials"); }

    std::vector<std::string> m_calls;
};

class TESTSTATICMASTER : public RenderVertexModelMASTER
{
public:
    TESTSTATICMASTER(RESOURCEMANAGER* manager, const char* name) : RenderVertexModelMASTER(manager, name)
    {
        // There is no mesh to load, so the master marks itself ready as it is built.
        MarkReady();
    }
    RESOURCE* NewCopy() override { return new TESTSTATICCOPY(this); }
};

class TESTSOUNDMASTER : public SOUNDMASTER
{
public:
    using SOUNDMASTER::SOUNDMASTER;
    // The copy is the ordinary SOUNDRESOURCE, so a sound has no list of recorded calls; a test
    // looks at the state of the copy instead.
    RESOURCE* NewCopy() override { return new SOUNDRESOURCE(this); }
};

// One manager serves all three kinds. MASTER needs a constructor taking the manager and a name,
// which is why the masters above inherit or declare one.
template <class MASTER> class TESTMANAGER : public RESOURCEMANAGER
{
public:
    // Only the pointer is kept, so the code has to outlive the manager; the string literals used
    // in SetUp do.
    explicit TESTMANAGER(const char* code) : m_code(code) {}
    RESOURCEMASTER* NewMaster(const char* name) override { return new MASTER(this, name); }
    const char* GetResourceTypeCode() override { return m_code; }

private:
    const char* m_code;
};

// The actor fixture with the three recording kinds ("BONE", "STAT", "SOUN"), the effect manager with the
// effect "spark", an active actor "hero" and typed command calls.
class ActorModelTest : public ActorTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the managers are added to what it sets up.
        ActorTest::SetUp();
        // The three managers are different types, and a braced list in a range-for needs a single
        // one, hence the casts to the base.
        for (RESOURCEMANAGER* manager :
             {static_cast<RESOURCEMANAGER*>(new TESTMANAGER<TESTBONEDMASTER>("BONE")),
              static_cast<RESOURCEMANAGER*>(new TESTMANAGER<TESTSTATICMASTER>("STAT")),
              static_cast<RESOURCEMANAGER*>(new TESTMANAGER<TESTSOUNDMASTER>("SOUN"))})
        {
            // The null stands where a global pointer's address could go; these kinds have none,
            // while the effect manager below passes its own.
            RESOURCES::AddManager(manager, nullptr, manager->GetResourceTypeCode(), RESOURCEFLAG_ATTACHABLE);
            manager->AddMaster("one");
        }
        g_FXManager = new FXMANAGER();
        RESOURCES::AddManager(g_FXManager, &g_FXManager, "FX", RESOURCEFLAG_ATTACHABLE);
        m_spark = g_FXManager->AddMaster("spark");
        AddProp("lamp");
        // The hero comes last, when every kind a test may put in its slots is already registered.
        m_hero = NewActor("hero");
        m_hero->Activate(true);
    }

    void TearDown() override
    {
        ActorTest::TearDown();
        // The pointer is cleared after the base teardown, so code running there can still reach
        // it, and no stale pointer is left for the next test.
        g_FXManager = nullptr;
    }

    // Puts the named resource ("BONE:one", "STAT:one", "SOUN:one", "PROP:lamp") in the slot.
    void Fill(int slot, const char* resource, ACTOR* actor = nullptr)
    {
        (actor ? actor : m_hero)
            ->SetResources(static_cast<unsigned long>(slot), CONSTANTSTRING<char>(resource));
    }
    template <class COPY> COPY* CopyIn(int slot, ACTOR* actor = nullptr)
    {
        // The cast gives null when the slot holds another kind of copy, so a test should check the
        // result before using it. Leaving out the actor means the hero.
        return dynamic_cast<COPY*>((actor ? actor : m_hero)->GetSlotCopy(slot));
    }

    // The command called from Lua on the actor ("me"), with the values written as Lua source.
    SRESULT Command(const char* name, std::initializer_list<SRESULT> values, ACTOR* actor = nullptr)
    {
        return SCRIPTCALLS::LuaCommand(actor ? actor : m_hero, name, values);
    }

    static SRESULT Text(const char* text)
    {
        SRESULT value;
        value.SetValue(text);
        return value;
    }
    static SRESULT Number(float number)
    {
        SRESULT value;
        value.SetValue(number);
        return value;
    }
    static SRESULT Flag(bool on) { return BoolResult(on); }
    static SRESULT Vector(const VECTOR3& v)
    {
        SRESULT value;
        // The type tag and the pointer member have to name the same kind, V3 with m_pV3 here and
        // ANG with m_pAng below.
        value.SetData(SRESULT::V3, value.m_pV3, &v);
        return value;
    }
    static SRESULT Angle(const QUATERNION& q)
    {
        SRESULT value;
        value.SetData(SRESULT::ANG, value.m_pAng, &q);
        return value;
    }

    RESOURCEMASTER* m_spark = nullptr;
    ACTOR* m_hero = nullptr;
};
