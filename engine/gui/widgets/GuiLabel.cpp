// Labels: the control, its template and their manager.
#include "gui/widgets/GuiLabel.h"

#include <cstdio>
#include <cstring>

#include "foundation/Log.h"
#include "text/TextResource.h"
#include "text/UniStringsManager.h"

// Shows one wide text on a control through a font copy held in m_text. The template's text,
// alignments and colour are handed over once, in Init; after that the label's own text, colour and
// scale are what counts. Character size and line spacing are read from the template again at each
// UpdateResources. A label whose template is missing or of another type, or which got no font
// copy, skips the work that needs them.
KORVAN_CMD_DEFINE_ABSTRACT(GUILABELMASTER, GUICONTROLMASTER)

CMDINFO GUILABELMASTER::_CMD_GUILABELMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO GUILABELMASTER::_ATT_GUILABELMASTER[] = {
    AttRow<ATTTYPE_UNICODESTRING>("Text", &GUILABELMASTER::GetText, &GUILABELMASTER::SetText),
    AttRow<ATTTYPE_STRING>("Font", &GUILABELMASTER::GetFont, &GUILABELMASTER::SetFont),
    AttRow<ATTTYPE_V2>("TextSize", &GUILABELMASTER::GetTextSize, &GUILABELMASTER::SetTextSize),
    AttRow<ATTTYPE_FLOAT>("LineSpacingFactor", &GUILABELMASTER::GetLineSpacingFactor,
                          &GUILABELMASTER::SetLineSpacingFactor),
    AttEnumRow("TextAlignment", TEXTALIGNMENTSTRINGS, &GUILABELMASTER::GetTextAlignment,
               &GUILABELMASTER::SetTextAlignment),
    AttEnumRow("TextAlignmentV", TEXTALIGNMENTVSTRINGS, &GUILABELMASTER::GetTextAlignmentV,
               &GUILABELMASTER::SetTextAlignmentV),
    AttRow<ATTTYPE_RGB>("TextColor", &GUILABELMASTER::GetTextColor, &GUILABELMASTER::SetTextColor),
    KORVAN_ATT_END_ROW,
};

void GUILABELMASTER::SetText(const CONSTANTSTRING<wchar_t>& text)
{
    // GetText hands out a reference to m_text itself, so a template cloned from itself would
    // otherwise assign the string to itself.
    if (&text != &m_text)
        m_text = text;
}

void GUILABELMASTER::SetFont(const CONSTANTSTRING<char>& font)
{
    if (&font != &m_font)
        m_font = font;
}

// The base part is copied before the type check, so a source of another template type returns
// false with the base attributes already taken over.
bool GUILABELMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROLMASTER::DoCloneAttributes(source))
        return false;
    GUILABELMASTER* other = dynamic_cast<GUILABELMASTER*>(source);
    if (!other)
        return false;
    SetText(other->GetText());
    SetFont(other->GetFont());
    SetTextSize(other->GetTextSize());
    SetLineSpacingFactor(other->GetLineSpacingFactor());
    SetTextAlignment(other->GetTextAlignment());
    SetTextAlignmentV(other->GetTextAlignmentV());
    SetTextColor(other->GetTextColor());
    return true;
}

void GUILABELMASTER::FindObjectDependencies(int depth, std::map<CMDBASE*, ENTITYDATA*>* objects,
                                            std::set<std::string>* files)
{
    GUICONTROLMASTER::FindObjectDependencies(depth, objects, files);
    // Names can't be looked up without the string manager; the base's dependencies have been
    // collected by then.
    if (!g_UNISTRINGSManager)
        return;
    // A narrow scratch copy, because strtok_r and the cut at ']' write into the text they scan.
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%ls", m_text.S());
    char* save = nullptr;
    // "Hi [:NAME] x" splits at '[' into "Hi " and ":NAME] x". The first piece has no leading ':'
    // and is skipped; the second is cut at ']' and looked up from its second character, as "NAME".
    for (char* piece = strtok_r(buffer, "[", &save); piece; piece = strtok_r(nullptr, "[", &save))
    {
        char* end = std::strchr(piece, ']');
        if (piece[0] != ':' || !end)
            continue;
        *end = 0;
        CMDBASE* string = dynamic_cast<CMDBASE*>(g_UNISTRINGSManager->GetMaster(piece + 1));
        if (!string)
            continue;
        LOG::l("%s> '%s' found unistring:%s", "FindObjectDependencies", GetIndexName(), piece + 1);
        string->FindObjectDependencies(depth, objects, files);
    }
}

KORVAN_RESOURCEMANAGER_DEFINE(GUILABEL)

GUILABELMANAGER::GUILABELMANAGER()
{
    SetTemplateName("GUILABEL");
}

RESOURCEMASTER* GUILABELMANAGER::NewMaster(const char* name)
{
    return new GUILABELMASTER(this, name);
}

const char* GUILABELMANAGER::GetResourceTypeCode()
{
    return "GLBL";
}

int GUILABELMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_GUILABELMASTERId;
}

KORVAN_CMD_DEFINE_ABSTRACT(GUILABEL, GUICONTROL)

CMDINFO GUILABEL::_CMD_GUILABEL[] = {KORVAN_CMD_END_ROW};
ATTINFO GUILABEL::_ATT_GUILABEL[] = {
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("Text", &GUILABEL::GetText, &GUILABEL::SetText),
    AttRow<ATTTYPE_RGB>("TextColor", &GUILABEL::GetTextColor, &GUILABEL::SetTextColor),
    AttRow<ATTTYPE_FLOAT>("TextScale", &GUILABEL::GetTextScale, &GUILABEL::SetTextScale),
    KORVAN_ATT_END_ROW,
};

GUICONTROL* GUILABEL::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    return new GUILABEL(master, parent, layer);
}

// Null when the label has no template or one of another type, so callers test the result.
GUILABELMASTER* GUILABEL::Master() const
{
    return dynamic_cast<GUILABELMASTER*>(m_master);
}

void GUILABEL::Init()
{
    GUICONTROL::Init();
    GUILABELMASTER* master = Master();
    TEXTRESOURCE* text = master ? m_text.Init(this, master->GetFont().S()) : nullptr;
    if (!text)
        return;
    // From here on the font copy exists; the early return above leaves out all of these settings.
    SetText(FIXEDSTRING<512, wchar_t>(master->GetText().S()));
    text->SetAlignment(master->GetTextAlignment());
    text->SetVerticalAlignment(master->GetTextAlignmentV());
    SetTextColor(master->GetTextColor());
    // A neutral start value: the template's factor is put in by UpdateResources.
    text->SetLineSpacing(1.0f);
    text->Activate(true);
}

void GUILABEL::Destroy()
{
    // Keeps a repeated call from releasing the font copy again.
    if (IsBeingDestroyed())
        return;
    m_text.Destroy();
    GUICONTROL::Destroy();
}

void GUILABEL::UpdateResources()
{
    GUILABELMASTER* master = Master();
    if (!master)
        return;
    // A template size of 0.05 with a scale of 0.5 gives characters of 0.025.
    UpdateResourcesText(m_text.GetId(), m_text.GetScale() * master->GetTextSize(), VECTOR2(0.0f, 0.0f),
                        master->GetCtrlSize(), 0.0f, 1.0f, 0);
    if (TEXTRESOURCE* text = GetTextResource())
        text->SetLineSpacing(master->GetLineSpacingFactor());
    // Reached only with a template; without one the early return leaves the placement marked
    // dirty.
    ClearDirty(DIRTY_PLACEMENT);
}

void GUILABEL::SetText(const FIXEDSTRING<512, wchar_t>& text)
{
    m_text.SetText(this, text.S());
}

void GUILABEL::SetTextColor(RGBCOLOR color)
{
    m_text.SetColor(color);
}

void GUILABEL::SetTextScale(float scale)
{
    m_text.SetScale(this, scale);
}

// The fit starts from the template's size without the current scale, so a scale stored by an
// earlier fit doesn't shrink the next one further.
void GUILABEL::FitHeight()
{
    TEXTRESOURCE* text = GetTextResource();
    GUILABELMASTER* master = Master();
    if (!text || !master)
        return;
    // Measured in the units the placement hands the text resource.
    m_text.StoreScale(text->FitHeight(RelToAbsSize(master->GetTextSize())));
}

bool GUILABEL::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROL::DoCloneAttributes(source))
        return false;
    GUILABEL* other = dynamic_cast<GUILABEL*>(source);
    if (!other)
        return false;
    SetText(FIXEDSTRING<512, wchar_t>(other->GetText()));
    SetTextColor(other->GetTextColor());
    // Copied as it stands, including a scale that FitHeight stored; no new fit is run.
    SetTextScale(other->GetTextScale());
    return true;
}
