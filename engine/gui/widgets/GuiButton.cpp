// Buttons: the control, its template and their manager.
#include "gui/widgets/GuiButton.h"

#include "gui/GuiLayer.h"
#include "models/Decal.h"
#include "resources/Resources.h"
#include "text/TextResource.h"

// Draws a clickable control as a background quad, a rollover quad and a text, and builds the
// templates that describe it. Init reads the template through Master() and creates the two decals
// and the text; UpdateResources then places them in three depth layers, and MouseOver and MouseOut
// swap which decal is active. The corners of both quads are kept in the control as well as passed
// to the decals, so the corner setters work before a decal exists. Init has to run before there is
// anything to show, and Destroy gives up the copies before the base class is torn down.
KORVAN_CMD_DEFINE_ABSTRACT(GUIBUTTONMASTER, GUICLICKABLEMASTER)

CMDINFO GUIBUTTONMASTER::_CMD_GUIBUTTONMASTER[] = {KORVAN_CMD_END_ROW};
// Each row ties a script name to a getter and a setter. A new row also needs its line in
// DoCloneAttributes, or a clone would not receive the value.
ATTINFO GUIBUTTONMASTER::_ATT_GUIBUTTONMASTER[] = {
    AttRow<ATTTYPE_TEXTURE>("Texture", &GUIBUTTONMASTER::GetTexture, &GUIBUTTONMASTER::SetTexture),
    AttRow<ATTTYPE_TEXTURE>("RolloverTexture", &GUIBUTTONMASTER::GetRolloverTexture,
                            &GUIBUTTONMASTER::SetRolloverTexture),
    AttRow<ATTTYPE_UNICODESTRING>("Text", &GUIBUTTONMASTER::GetText, &GUIBUTTONMASTER::SetText),
    AttRow<ATTTYPE_STRING>("Font", &GUIBUTTONMASTER::GetFont, &GUIBUTTONMASTER::SetFont),
    AttRow<ATTTYPE_V2>("TextSize", &GUIBUTTONMASTER::GetTextSize, &GUIBUTTONMASTER::SetTextSize),
    AttEnumRow("TextAlignment", TEXTALIGNMENTSTRINGS, &GUIBUTTONMASTER::GetTextAlignment,
               &GUIBUTTONMASTER::SetTextAlignment),
    AttEnumRow("TextAlignmentV", TEXTALIGNMENTVSTRINGS, &GUIBUTTONMASTER::GetTextAlignmentV,
               &GUIBUTTONMASTER::SetTextAlignmentV),
    AttRow<ATTTYPE_RGB>("TextColor", &GUIBUTTONMASTER::GetTextColor, &GUIBUTTONMASTER::SetTextColor),
    KORVAN_ATT_END_ROW,
};

GUIBUTTONMASTER::GUIBUTTONMASTER(RESOURCEMANAGER* manager, const char* name)
    : GUICLICKABLEMASTER(manager, name)
{
    SetMouseAreaSize(VECTOR2(1.0f, 1.0f));
}

void GUIBUTTONMASTER::SetTexture(const TEXTUREDESC& texture)
{
    // GetTexture returns a reference to this very member, so the argument can be the member
    // itself; the test skips that self-assignment.
    if (&texture != &m_texture)
        m_texture = texture;
}

void GUIBUTTONMASTER::SetRolloverTexture(const TEXTUREDESC& texture)
{
    if (&texture != &m_rolloverTexture)
        m_rolloverTexture = texture;
}

void GUIBUTTONMASTER::SetText(const CONSTANTSTRING<wchar_t>& text)
{
    if (&text != &m_text)
        m_text = text;
}

void GUIBUTTONMASTER::SetFont(const CONSTANTSTRING<char>& font)
{
    if (&font != &m_font)
        m_font = font;
}

// The base part is copied first, and a refusal there ends the clone. The values then go through
// the virtual setters, so an override in a derived template sees them too.
bool GUIBUTTONMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICLICKABLEMASTER::DoCloneAttributes(source))
        return false;
    // A source of another class gives null here and the clone reports false, though the base
    // attributes have been handled by then.
    GUIBUTTONMASTER* other = dynamic_cast<GUIBUTTONMASTER*>(source);
    if (!other)
        return false;
    SetTexture(other->GetTexture());
    SetRolloverTexture(other->GetRolloverTexture());
    SetText(other->GetText());
    SetFont(other->GetFont());
    SetTextSize(other->GetTextSize());
    SetTextAlignment(other->GetTextAlignment());
    SetTextAlignmentV(other->GetTextAlignmentV());
    SetTextColor(other->GetTextColor());
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(GUIBUTTON)

GUIBUTTONMANAGER::GUIBUTTONMANAGER()
{
    SetTemplateName("GUIBUTTON");
}

RESOURCEMASTER* GUIBUTTONMANAGER::NewMaster(const char* name)
{
    return new GUIBUTTONMASTER(this, name);
}

const char* GUIBUTTONMANAGER::GetResourceTypeCode()
{
    return "GBUT";
}

// The id is that of the template class, not of the control class GUIBUTTON.
int GUIBUTTONMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_GUIBUTTONMASTERId;
}

// In the command table the casts pick the CALLBACKARGUMENT overloads, since both corner setters
// also have a VECTOR3 array form; SetBackgroundVerticesScreenPos has a single form and needs no
// cast.
KORVAN_CMD_DEFINE_ABSTRACT(GUIBUTTON, GUICLICKABLE)

CMDINFO GUIBUTTON::_CMD_GUIBUTTON[] = {
    CmdRow("SetBackgroundVertices", 4, 4,
           static_cast<SRESULT (GUIBUTTON::*)(const CALLBACKARGUMENT&)>(&GUIBUTTON::SetBackgroundVertices)),
    CmdRow("SetBackgroundVerticesScreenPos", 4, 4, &GUIBUTTON::SetBackgroundVerticesScreenPos),
    CmdRow("SetRolloverVertices", 4, 4,
           static_cast<SRESULT (GUIBUTTON::*)(const CALLBACKARGUMENT&)>(&GUIBUTTON::SetRolloverVertices)),
    KORVAN_CMD_END_ROW,
};
ATTINFO GUIBUTTON::_ATT_GUIBUTTON[] = {
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("Text", &GUIBUTTON::GetText, &GUIBUTTON::SetText),
    AttRow<ATTTYPE_RGB>("TextColor", &GUIBUTTON::GetTextColor, &GUIBUTTON::SetTextColor),
    AttRow<ATTTYPE_FLOAT>("TextScale", &GUIBUTTON::GetTextScale, &GUIBUTTON::SetTextScale),
    AttRow<ATTTYPE_TEXTURE>("Background", &GUIBUTTON::GetBackground, &GUIBUTTON::SetBackground),
    KORVAN_ATT_END_ROW,
};

// Only constructs the control; the decals and the text come with Init.
GUICONTROL* GUIBUTTON::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    return new GUIBUTTON(master, parent, layer);
}

// Null when the template is absent or of another class, so callers test the result before using
// it.
GUIBUTTONMASTER* GUIBUTTON::Master() const
{
    return dynamic_cast<GUIBUTTONMASTER*>(m_master);
}

DECALRESOURCE* GUIBUTTON::GetBackgroundDecal() const
{
    return DecalOf(m_backgroundId);
}

DECALRESOURCE* GUIBUTTON::GetRolloverDecal() const
{
    return DecalOf(m_rolloverId);
}

void GUIBUTTON::Init()
{
    GUICLICKABLE::Init();
    GUIBUTTONMASTER* master = Master();
    if (!master)
        return;
    InitResourcesDecal(m_backgroundId, master->GetTexture(), true, m_backgroundCorners);
    InitResourcesDecal(m_rolloverId, master->GetRolloverTexture(), false, m_rolloverCorners);
    TEXTRESOURCE* text = m_text.Init(this, master->GetFont().S());
    // Without a text resource the button still has its decals; only the text settings are skipped.
    if (!text)
        return;
    // Text, alignments and colour are taken from the template once, here, while the control and
    // character sizes are read again at each UpdateResources.
    SetText(FIXEDSTRING<512, wchar_t>(master->GetText().S()));
    text->SetAlignment(master->GetTextAlignment());
    text->SetVerticalAlignment(master->GetTextAlignmentV());
    SetTextColor(master->GetTextColor());
    text->SetLineSpacing(1.0f);
    text->Activate(true);
}

void GUIBUTTON::Destroy()
{
    // A call made while destruction is under way returns at once, so the copies are not given up
    // twice.
    if (IsBeingDestroyed())
        return;
    ReleaseDecal(m_backgroundId);
    ReleaseDecal(m_rolloverId);
    m_text.Destroy();
    GUICLICKABLE::Destroy();
}

void GUIBUTTON::UpdateResources()
{
    GUIBUTTONMASTER* master = Master();
    if (!master)
        return;
    const VECTOR2 origin(0.0f, 0.0f);
    UpdateResourcesDecal(m_backgroundId, origin, master->GetCtrlSize(), 0.0f, 1.0f, 0);
    UpdateResourcesDecal(m_rolloverId, origin, master->GetCtrlSize(), 0.0f, 1.0f, 1);
    // The character size is the template's TextSize times the control's scale: the default (0.05,
    // 0.05) at scale 2 gives (0.1, 0.1).
    UpdateResourcesText(m_text.GetId(), m_text.GetScale() * master->GetTextSize(), origin,
                        master->GetCtrlSize(), 0.0f, 1.0f, 2);
    ClearDirty(DIRTY_PLACEMENT);
}

void GUIBUTTON::MouseOver()
{
    GUICLICKABLE::MouseOver();
    DECALRESOURCE* rollover = GetRolloverDecal();
    // With no rollover decal the background has to stay active, or nothing but the text would be
    // left under the cursor.
    if (!rollover)
        return;
    rollover->Activate(true);
    if (DECALRESOURCE* background = GetBackgroundDecal())
        background->Activate(false);
}

void GUIBUTTON::MouseOut()
{
    GUICLICKABLE::MouseOut();
    DECALRESOURCE* rollover = GetRolloverDecal();
    if (!rollover)
        return;
    rollover->Activate(false);
    if (DECALRESOURCE* background = GetBackgroundDecal())
        background->Activate(true);
}

void GUIBUTTON::SetText(const FIXEDSTRING<512, wchar_t>& text)
{
    m_text.SetText(this, text.S());
}

void GUIBUTTON::SetTextColor(RGBCOLOR color)
{
    m_text.SetColor(color);
}

void GUIBUTTON::SetTextScale(float scale)
{
    m_text.SetScale(this, scale);
}

void GUIBUTTON::SetBackground(const TEXTUREDESC& texture)
{
    if (&texture != &m_background)
        m_background = texture;
    ReplaceDecal(m_backgroundId, m_background, m_backgroundCorners);
}

void GUIBUTTON::SetBackgroundVertices(const VECTOR3 corners[4])
{
    // Stored even when there is no decal, because Init and SetBackground hand these corners on
    // when they set one up.
    for (int i = 0; i < 4; ++i)
        m_backgroundCorners[i] = corners[i];
    if (DECALRESOURCE* decal = GetBackgroundDecal())
        decal->SetVerticesCoords(corners[0], corners[1], corners[2], corners[3]);
}

void GUIBUTTON::SetRolloverVertices(const VECTOR3 corners[4])
{
    for (int i = 0; i < 4; ++i)
        m_rolloverCorners[i] = corners[i];
    if (DECALRESOURCE* decal = GetRolloverDecal())
        decal->SetVerticesCoords(corners[0], corners[1], corners[2], corners[3]);
}

SRESULT GUIBUTTON::SetBackgroundVertices(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 corners[4];
    ReadFourArguments(arguments, corners);
    // The local array selects the VECTOR3 overload, which does the storing and updates the decal.
    SetBackgroundVertices(corners);
    return BoolResult(true);
}

SRESULT GUIBUTTON::SetRolloverVertices(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 corners[4];
    ReadFourArguments(arguments, corners);
    SetRolloverVertices(corners);
    return BoolResult(true);
}

SRESULT GUIBUTTON::SetBackgroundVerticesScreenPos(const CALLBACKARGUMENT& arguments)
{
    VECTOR2 points[4];
    ReadFourArguments(arguments, points);
    GUIBUTTONMASTER* master = Master();
    // Without a template the size is 1 by 1, so the offsets below are only negated.
    const VECTOR2 size = master ? master->GetCtrlSize() : VECTOR2(1.0f, 1.0f);
    VECTOR3 corners[4];
    for (int i = 0; i < 4; ++i)
    {
        const VECTOR2 r = AbsToRelScreenPos(points[i]);
        // Corners are in units of the control's size with both axes reversed: a relative offset of
        // (0.1, -0.05) on a control of size (0.2, 0.1) gives (-0.5, 0.5, 0). Neither size
        // component may be zero.
        corners[i] = VECTOR3(-r.x / size.x, -r.y / size.y, 0.0f);
    }
    SetBackgroundVertices(corners);
    return BoolResult(true);
}

bool GUIBUTTON::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICLICKABLE::DoCloneAttributes(source))
        return false;
    GUIBUTTON* other = dynamic_cast<GUIBUTTON*>(source);
    if (!other)
        return false;
    // The copied values go through the same setters that scripts use. Corners are not among them:
    // SetBackground works with the ones this button already has.
    SetText(FIXEDSTRING<512, wchar_t>(other->GetText()));
    SetTextColor(other->GetTextColor());
    SetTextScale(other->GetTextScale());
    SetBackground(other->GetBackground());
    return true;
}
