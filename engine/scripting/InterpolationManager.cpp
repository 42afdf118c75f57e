// Attribute interpolation: the running interpolations, their start and end values and their linear blends.
#include "scripting/InterpolationManager.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "foundation/Log.h"
#include "foundation/Parser.h"
#include "foundation/PlatformUtil.h"

namespace
{
enum BLENDKIND
{
    KIND_NONE,
    KIND_INT,
    KIND_BOOL,
    KIND_REAL,
    KIND_V2,
    KIND_V3,
    KIND_V4,
    KIND_ANG,
    KIND_RGB
};

BLENDKIND KindOf(int type)
{
    switch (type)
    {
    case ATTTYPE_INT:
    case ATTTYPE_ENUM:
        return KIND_INT;
    case ATTTYPE_BOOL:
        return KIND_BOOL;
    case ATTTYPE_FLOAT:
        return KIND_REAL;
    case ATTTYPE_V2:
        return KIND_V2;
    case ATTTYPE_V3:
        return KIND_V3;
    case ATTTYPE_V4:
        return KIND_V4;
    case ATTTYPE_ANG:
        return KIND_ANG;
    case ATTTYPE_RGB:
        return KIND_RGB;
    default:
        return KIND_NONE;
    }
}

const char* TextOf(const SRESULT* value)
{
    return value ? value->GetString("") : "";
}

float ReadReal(const SRESULT* value)
{
    if (value && value->GetType() == SRESULT::FLOAT)
        return value->GetFloat(0.0f);
    float real = 0.0f;
    if (std::sscanf(TextOf(value), "%f", &real) != 1)
        real = 0.0f;
    return real;
}

VECTOR2 ReadV2(const SRESULT* value)
{
    if (value && value->GetType() == SRESULT::V2)
        return value->GetV2(VECTOR2::ZERO);
    float c[2] = {0.0f, 0.0f};
    std::sscanf(TextOf(value), "%f %f", &c[0], &c[1]);
    return VECTOR2(c[0], c[1]);
}

VECTOR3 ReadV3(const SRESULT* value)
{
    if (value && value->GetType() == SRESULT::V3)
        return value->GetV3(VECTOR3::ZERO);
    float c[3] = {0.0f, 0.0f, 0.0f};
    if (std::sscanf(TextOf(value), "%f %f %f", &c[0], &c[1], &c[2]) != 3)
        return VECTOR3::ZERO;
    return VECTOR3(c[0], c[1], c[2]);
}

VECTOR4 ReadV4(const SRESULT* value)
{
    if (value && value->GetType() == SRESULT::V4)
        return value->GetV4(VECTOR4::ZERO);
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::sscanf(TextOf(value), "%f %f %f %f", &c[0], &c[1], &c[2], &c[3]);
    return VECTOR4(c[0], c[1], c[2], c[3]);
}

QUATERNION ReadAng(const SRESULT* value)
{
    if (value && value->GetType() == SRESULT::ANG)
        return value->GetAng(g_zeroOrientation);
    float angles[3] = {0.0f, 0.0f, 0.0f};
    std::sscanf(TextOf(value), "%f %f %f", &angles[0], &angles[1], &angles[2]);
    QUATERNION orientation;
    orientation.Set(angles[0], angles[1], angles[2]);
    return orientation;
}

RGBCOLOR ReadRGB(const SRESULT* value)
{
    if (value && value->GetType() == SRESULT::RGB)
        return value->GetRGB(RGBCOLOR::BLACK);
    int c[3] = {0, 0, 0};
    std::sscanf(TextOf(value), "%d %d %d", &c[0], &c[1], &c[2]);
    return RGBCOLOR(static_cast<uint8_t>(c[0] & 0xFF), static_cast<uint8_t>(c[1] & 0xFF),
                    static_cast<uint8_t>(c[2] & 0xFF));
}

float Lerp(float start, float end, float fraction)
{
    return start + (end - start) * fraction;
}

VECTOR2 Lerp(const VECTOR2& start, const VECTOR2& end, float fraction)
{
    return VECTOR2(Lerp(start.x, end.x, fraction), Lerp(start.y, end.y, fraction));
}

VECTOR3 Lerp(const VECTOR3& start, const VECTOR3& end, float fraction)
{
    return VECTOR3(Lerp(start.x, end.x, fraction), Lerp(start.y, end.y, fraction),
                   Lerp(start.z, end.z, fraction));
}

VECTOR4 Lerp(const VECTOR4& start, const VECTOR4& end, float fraction)
{
    return VECTOR4(Lerp(start.x, end.x, fraction), Lerp(start.y, end.y, fraction),
                   Lerp(start.z, end.z, fraction), Lerp(start.w, end.w, fraction));
}

// Component by component, without normalising.
QUATERNION Lerp(const QUATERNION& start, const QUATERNION& end, float fraction)
{
    return QUATERNION(Lerp(start.x, end.x, fraction), Lerp(start.y, end.y, fraction),
                      Lerp(start.z, end.z, fraction), Lerp(start.w, end.w, fraction));
}

// Each channel moves linearly up or down, clamped to 0..255 and truncated toward zero.
uint8_t LerpChannel(uint8_t start, uint8_t end, float fraction)
{
    float value = Lerp(static_cast<float>(start), static_cast<float>(end), fraction);
    if (value < 0.0f)
        value = 0.0f;
    if (value > 255.0f)
        value = 255.0f;
    return static_cast<uint8_t>(value);
}

RGBCOLOR Lerp(const RGBCOLOR& start, const RGBCOLOR& end, float fraction)
{
    return RGBCOLOR(LerpChannel(start.r, end.r, fraction), LerpChannel(start.g, end.g, fraction),
                    LerpChannel(start.b, end.b, fraction));
}

template <class T> void Begin(INTERPOLATIONBLEND<T>& blend, const T& start, const T& end, float seconds)
{
    blend.m_start = start;
    blend.m_end = end;
    blend.m_duration = seconds;
    blend.m_elapsed = 0.0f;
    blend.m_current = start;
    blend.m_running = seconds > 0.0f;
}

// Advances the blend and gives the value to write: the current value while running, else the end value.
template <class T> const T& Advance(INTERPOLATIONBLEND<T>& blend, float seconds)
{
    if (blend.m_running)
    {
        blend.m_elapsed += seconds;
        if (blend.m_elapsed > blend.m_duration)
            blend.m_elapsed = blend.m_duration;
        if (blend.m_elapsed >= blend.m_duration)
        {
            blend.m_running = false;
            blend.m_current = blend.m_end;
        }
        else
        {
            blend.m_current = Lerp(blend.m_start, blend.m_end, blend.m_elapsed / blend.m_duration);
        }
    }
    return blend.m_running ? blend.m_current : blend.m_end;
}

template <int TYPE>
void WriteAttribute(CMDBASE* target, const ATTINFO* attribute, unsigned int index,
                    typename ATTVALUE<TYPE>::Set value)
{
    if (attribute->m_setter)
        CallSetter<TYPE>(target, attribute, index, value);
}

// Advances the blend, writes its value (converted to the attribute's type) and tells whether it still runs.
template <int TYPE, class T, class CONVERT = std::identity>
bool StepInto(INTERPOLATIONBLEND<T>& blend, float seconds, CMDBASE* target, const ATTINFO* attribute,
              unsigned int index, CONVERT convert = {})
{
    WriteAttribute<TYPE>(target, attribute, index, convert(Advance(blend, seconds)));
    return blend.m_running;
}

CMDBASE* ScriptingRoot()
{
    return CMDBASE::GetObject(SAFEID(0, 0, SAFEIDTYPE_SCRIPTINGROOT));
}

CMDBASE* ResolvePath(const char* objectPath, const SAFEID& context)
{
    CMDBASE* root = ScriptingRoot();
    if (!root || !objectPath)
        return nullptr;
    return root->FindObject(objectPath, context);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// INTERPOLATION

INTERPOLATION::INTERPOLATION(INTERPOLATIONMANAGER* manager, const char* objectPath, const char* attribute,
                             const SRESULT* start, const SRESULT* end, float seconds, const SAFEID& context,
                             const int& mode, const int& index)
{
    const CMDBASE* object = ResolvePath(objectPath, context);
    if (object)
        Init(manager, object, attribute, start, end, seconds, context, mode, index);
}

INTERPOLATION::INTERPOLATION(INTERPOLATIONMANAGER* manager, const CMDBASE* object, const char* attribute,
                             const SRESULT* start, const SRESULT* end, float seconds, const SAFEID& context,
                             const int& mode, const int& index)
{
    if (object)
        Init(manager, object, attribute, start, end, seconds, context, mode, index);
}

void INTERPOLATION::Init(INTERPOLATIONMANAGER* manager, const CMDBASE* object, const char* attribute,
                         const SRESULT* start, const SRESULT* end, float seconds, const SAFEID& context,
                         const int& mode, const int& index)
{
    m_mode = mode;
    m_context = context;
    m_manager = manager;
    m_index = static_cast<unsigned int>(index);
    m_target = object->GetSafeId();

    if (!attribute)
        return;
    m_attribute = const_cast<CMDBASE*>(object)->LocateAttributePtr(attribute, CMDTYPE_NONEId);
    if (!m_attribute)
        return;
    if (m_attribute->m_count > 1 && m_index >= m_attribute->m_count)
        m_index = m_attribute->m_count - 1;
    if (m_mode != 0)
        return;

    switch (KindOf(m_attribute->m_type))
    {
    case KIND_INT:
    case KIND_BOOL:
    case KIND_REAL:
        Begin(m_real, ReadReal(start), ReadReal(end), seconds);
        break;
    case KIND_V2:
        Begin(m_v2, ReadV2(start), ReadV2(end), seconds);
        break;
    case KIND_V3:
        Begin(m_v3, ReadV3(start), ReadV3(end), seconds);
        break;
    case KIND_V4:
        Begin(m_v4, ReadV4(start), ReadV4(end), seconds);
        break;
    case KIND_ANG:
        Begin(m_ang, ReadAng(start), ReadAng(end), seconds);
        break;
    case KIND_RGB:
        Begin(m_rgb, ReadRGB(start), ReadRGB(end), seconds);
        break;
    case KIND_NONE:
        break;
    }
}

bool INTERPOLATION::Step(const float& seconds)
{
    CMDBASE* target = CMDBASE::GetObject(m_target);
    if (!target || !m_attribute)
        return true;
    const BLENDKIND kind = KindOf(m_attribute->m_type);
    if (kind == KIND_NONE)
    {
        LOG::e("interpolating unhandled type! %d", m_attribute->m_type);
        return true;
    }
    // An interpolation queued with a mode other than 0 took no values: it has nothing to write.
    if (m_mode != 0)
        return true;

    bool running = false;
    switch (kind)
    {
    case KIND_INT:
        running = StepInto<ATTTYPE_INT>(m_real, seconds, target, m_attribute, m_index,
                                        [](float value) { return static_cast<int>(value); });
        break;
    case KIND_BOOL:
        running = StepInto<ATTTYPE_BOOL>(m_real, seconds, target, m_attribute, m_index,
                                         [](float value) { return value > 0.5f; });
        break;
    case KIND_REAL:
        running = StepInto<ATTTYPE_FLOAT>(m_real, seconds, target, m_attribute, m_index);
        break;
    case KIND_V2:
        running = StepInto<ATTTYPE_V2>(m_v2, seconds, target, m_attribute, m_index);
        break;
    case KIND_V3:
        running = StepInto<ATTTYPE_V3>(m_v3, seconds, target, m_attribute, m_index);
        break;
    case KIND_V4:
        running = StepInto<ATTTYPE_V4>(m_v4, seconds, target, m_attribute, m_index);
        break;
    case KIND_ANG:
        running = StepInto<ATTTYPE_ANG>(m_ang, seconds, target, m_attribute, m_index);
        break;
    case KIND_RGB:
        running = StepInto<ATTTYPE_RGB>(m_rgb, seconds, target, m_attribute, m_index);
        break;
    case KIND_NONE:
        break;
    }
    return !running;
}

bool INTERPOLATION::Is(const char* objectPath, const char* attribute, const SAFEID& context) const
{
    if (!objectPath || !attribute || !m_attribute)
        return false;
    if (context != m_context || stricmp(m_attribute->m_name, attribute) != 0)
        return false;
    CMDBASE* target = CMDBASE::GetObject(m_target);
    if (!target)
        return false;
    return stricmp(target->m_registryKey.S(), objectPath) == 0;
}

// ---------------------------------------------------------------------------------------------------------------
// INTERPOLATIONMANAGER

INTERPOLATIONMANAGER::~INTERPOLATIONMANAGER()
{
    for (INTERPOLATION* interpolation : m_interpolations)
        delete interpolation;
}

void INTERPOLATIONMANAGER::Queue(const CMDBASE* object, const char* attribute, const SRESULT* start,
                                 const SRESULT* end, float seconds, const SAFEID& context, const int& mode,
                                 const int& index)
{
    INTERPOLATION* interpolation =
        new INTERPOLATION(this, object, attribute, start, end, seconds, context, mode, index);
    if (interpolation)
        m_interpolations.push_back(interpolation);
}

void INTERPOLATIONMANAGER::Queue(const char* objectPath, const char* attribute, const SRESULT* start,
                                 const SRESULT* end, float seconds, const SAFEID& context, const int& mode,
                                 const int& index)
{
    INTERPOLATION* interpolation =
        new INTERPOLATION(this, objectPath, attribute, start, end, seconds, context, mode, index);
    if (interpolation)
        m_interpolations.push_back(interpolation);
}

void INTERPOLATIONMANAGER::Queue(const char* objectPath, const char* attribute, const char* parameters,
                                 const SAFEID& context, const int& mode, const int& index)
{
    if (!parameters)
        return;
    PARSER parser;
    if (!parser.Parse(parameters, nullptr) || parser.m_argc < 3)
        return;
    SRESULT start;
    start.SetValue(parser.GetArgv(0));
    SRESULT end;
    end.SetValue(parser.GetArgv(1));
    const float seconds = static_cast<float>(std::atof(parser.GetArgv(2)));
    Queue(objectPath, attribute, &start, &end, seconds, context, mode, index);
}

void INTERPOLATIONMANAGER::RemoveInterpolationsFor(const char* objectPath, const char* attribute,
                                                   const SAFEID& context)
{
    size_t kept = 0;
    for (INTERPOLATION* interpolation : m_interpolations)
    {
        if (interpolation->Is(objectPath, attribute, context))
            delete interpolation;
        else
            m_interpolations[kept++] = interpolation;
    }
    m_interpolations.resize(kept);
}

void INTERPOLATIONMANAGER::Step(const float& seconds)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_interpolations.size(); ++i)
    {
        INTERPOLATION* interpolation = m_interpolations[i];
        if (interpolation->Step(seconds))
            delete interpolation;
        else
            m_interpolations[kept++] = interpolation;
    }
    m_interpolations.resize(kept);
}
