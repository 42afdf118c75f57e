// Pictures: the control, its template and their manager.
#include "gui/widgets/GuiPicture.h"

#include "gui/GuiLayer.h"
#include "models/Decal.h"
#include "resources/Resources.h"

// Shows one texture over a control's area by means of a decal. Only the decal's id is kept, and it
// is looked up again at each use, so a decal that no longer exists reads as null. Init sets the
// picture up from the template, and SetBackground replaces the decal later. The corners live in
// the control, outlast each decal and are handed to the next one.
KORVAN_CMD_DEFINE_ABSTRACT(GUIPICTUREMASTER, GUICONTROLMASTER)

CMDINFO GUIPICTUREMASTER::_CMD_GUIPICTUREMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO GUIPICTUREMASTER::_ATT_GUIPICTUREMASTER[] = {
    AttRow<ATTTYPE_TEXTURE>("Texture", &GUIPICTUREMASTER::GetTexture, &GUIPICTUREMASTER::SetTexture),
    KORVAN_ATT_END_ROW,
};

void GUIPICTUREMASTER::SetTexture(const TEXTUREDESC& texture)
{
    if (&texture != &m_texture)
        m_texture = texture;
}

bool GUIPICTUREMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROLMASTER::DoCloneAttributes(source))
        return false;
    GUIPICTUREMASTER* other = dynamic_cast<GUIPICTUREMASTER*>(source);
    if (!other)
        return false;
    SetTexture(other->GetTexture());
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(GUIPICTURE)

GUIPICTUREMANAGER::GUIPICTUREMANAGER()
{
    SetTemplateName("GUIPICTURE");
}

RESOURCEMASTER* GUIPICTUREMANAGER::NewMaster(const char* name)
{
    return new GUIPICTUREMASTER(this, name);
}

const char* GUIPICTUREMANAGER::GetResourceTypeCode()
{
    return "GPCT";
}

int GUIPICTUREMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_GUIPICTUREMASTERId;
}

// In the command row below, the cast chooses the script form of SetBackgroundVertices over the
// overload that takes four vectors.
KORVAN_CMD_DEFINE_ABSTRACT(GUIPICTURE, GUICONTROL)

CMDINFO GUIPICTURE::_CMD_GUIPICTURE[] = {
    CmdRow("SetBackgroundVertices", 4, 4,
           static_cast<SRESULT (GUIPICTURE::*)(const CALLBACKARGUMENT&)>(&GUIPICTURE::SetBackgroundVertices)),
    KORVAN_CMD_END_ROW,
};
ATTINFO GUIPICTURE::_ATT_GUIPICTURE[] = {
    AttRow<ATTTYPE_TEXTURE>("Background", &GUIPICTURE::GetBackground, &GUIPICTURE::SetBackground),
    KORVAN_ATT_END_ROW,
};

GUICONTROL* GUIPICTURE::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    return new GUIPICTURE(master, parent, layer);
}

// Null without the resource list, for an id that finds nothing, or for a resource that isn't a
// decal.
DECALRESOURCE* GUIPICTURE::GetDecal() const
{
    return g_resources ? dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(m_decal)) : nullptr;
}

void GUIPICTURE::ReleaseDecal()
{
    if (DECALRESOURCE* decal = GetDecal())
        decal->Release();
    // Cleared even when no decal was found, so callers needn't check first and the old id is not
    // used again.
    m_decal = SAFEID::NOTVALID;
}

void GUIPICTURE::Init()
{
    GUICONTROL::Init();
    GUIPICTUREMASTER* master = dynamic_cast<GUIPICTUREMASTER*>(m_master);
    if (master)
        InitResourcesDecal(m_decal, m_background, master->GetTexture(), true, m_corners);
}

void GUIPICTURE::Destroy()
{
    if (IsBeingDestroyed())
        return;
    ReleaseDecal();
    GUICONTROL::Destroy();
}

void GUIPICTURE::UpdateResources()
{
    GUIPICTUREMASTER* master = dynamic_cast<GUIPICTUREMASTER*>(m_master);
    // Without a picture template the decal is placed with the unit size, and the dirty mark is
    // cleared all the same.
    UpdateResourcesDecal(m_decal, VECTOR2(0.0f, 0.0f), master ? master->GetCtrlSize() : VECTOR2::UNIT, 0.0f,
                         1.0f, 0);
    ClearDirty(DIRTY_PLACEMENT);
}

void GUIPICTURE::SetBackground(const TEXTUREDESC& texture)
{
    // The old decal goes before the new texture is examined, so the default texture, or one that
    // yields no decal, leaves the picture with nothing to draw. The texture is stored in both
    // cases and GetBackground reports it.
    ReleaseDecal();
    if (&texture != &m_background)
        m_background = texture;
    if (m_background == TEXTUREDESC::DEFAULT)
        return;
    DECALRESOURCE* decal =
        g_DECALManager ? dynamic_cast<DECALRESOURCE*>(g_DECALManager->GetResource(m_background.m_name.S()))
                       : nullptr;
    if (!decal)
        return;
    m_decal = decal->GetSafeId();
    decal->SetOverrideRenderPasses(m_layer ? m_layer->GetRenderPassFlag() : 0);
    decal->Activate(true);
    // The new decal knows nothing of corners set earlier, so the stored ones are passed on.
    decal->SetVerticesCoords(m_corners[0], m_corners[1], m_corners[2], m_corners[3]);
    decal->SetSpecificValue(m_background.m_frame);
    // The new decal has no placement yet: everything is marked dirty first, then the placement is
    // handed over at once.
    MarkAllDirty();
    UpdateResources();
}

void GUIPICTURE::SetBackgroundVertices(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& d)
{
    // Stored even when there is no decal; the next one made by SetBackground receives them.
    m_corners[0] = a;
    m_corners[1] = b;
    m_corners[2] = c;
    m_corners[3] = d;
    if (DECALRESOURCE* decal = GetDecal())
        decal->SetVerticesCoords(a, b, c, d);
}

void GUIPICTURE::SetBackgroundVerticesScreenPos(const VECTOR2& a, const VECTOR2& b, const VECTOR2& c,
                                                const VECTOR2& d)
{
    GUIPICTUREMASTER* master = dynamic_cast<GUIPICTUREMASTER*>(m_master);
    const VECTOR2 size = master ? master->GetCtrlSize() : VECTOR2::UNIT;
    VECTOR3 corners[4];
    const VECTOR2* points[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i)
    {
        const VECTOR2 r = AbsToRelScreenPos(*points[i]);
        // Converts to the decal's local space, as a share of the control's size with both signs
        // turned. With a size of 0.5 by 0.25, a relative point (0.1, 0.05) becomes (-0.2, -0.2,
        // 0). Neither side of the size may be zero.
        corners[i] = VECTOR3(-r.x / size.x, -r.y / size.y, 0.0f);
    }
    SetBackgroundVertices(corners[0], corners[1], corners[2], corners[3]);
}

SRESULT GUIPICTURE::SetBackgroundVertices(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 corners[4];
    // Script arguments count from 1, so corner 0 comes from argument 1. One that can't be read
    // becomes a zero corner, and the command still answers true.
    for (unsigned int i = 0; i < 4; ++i)
        if (!arguments.GetArgument(corners[i], i + 1))
            corners[i] = VECTOR3(0.0f, 0.0f, 0.0f);
    SetBackgroundVertices(corners[0], corners[1], corners[2], corners[3]);
    return BoolResult(true);
}

SRESULT GUIPICTURE::SetBackgroundVerticesScreenPos(const CALLBACKARGUMENT& arguments)
{
    VECTOR2 points[4];
    // An unreadable point becomes screen position (0, 0), which is then converted like the others
    // and so need not end as a zero corner.
    for (unsigned int i = 0; i < 4; ++i)
        if (!arguments.GetArgument(points[i], i + 1))
            points[i] = VECTOR2(0.0f, 0.0f);
    SetBackgroundVerticesScreenPos(points[0], points[1], points[2], points[3]);
    return BoolResult(true);
}

bool GUIPICTURE::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROL::DoCloneAttributes(source))
        return false;
    GUIPICTURE* other = dynamic_cast<GUIPICTURE*>(source);
    if (!other)
        return false;
    // Going through SetBackground gives this picture a decal of its own instead of sharing the
    // source's id; it is built with this picture's corners.
    SetBackground(other->GetBackground());
    return true;
}
