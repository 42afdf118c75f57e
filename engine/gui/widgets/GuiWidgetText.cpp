// The text part of the text widgets.
#include "gui/widgets/GuiWidgetText.h"

#include "gui/GuiControl.h"
#include "gui/GuiLayer.h"
#include "resources/Resources.h"
#include "text/Text.h"
#include "text/TextResource.h"

// Holds the text copy by id and looks it up afresh through GetResource, so a setter called before
// Init or after Destroy just stores its value. Init hands none of the stored values to the new
// copy; a later setter call does that.
TEXTRESOURCE* GUIWIDGETTEXT::GetResource() const
{
    return g_resources ? dynamic_cast<TEXTRESOURCE*>(g_resources->GetResource(m_id)) : nullptr;
}

TEXTRESOURCE* GUIWIDGETTEXT::Init(GUICONTROL* owner, const char* font)
{
    if (!g_TEXTManager || !font || font[0] == 0)
        return nullptr;
    TEXTRESOURCE* text = dynamic_cast<TEXTRESOURCE*>(g_TEXTManager->GetResource(font));
    if (!text)
        return nullptr;
    m_id = text->GetSafeId();
    text->SetRenderPassOverride(owner->GetLayer() ? owner->GetLayer()->GetRenderPassFlag() : 0);
    return text;
}

void GUIWIDGETTEXT::Destroy()
{
    if (TEXTRESOURCE* text = GetResource())
        text->Release();
    m_id = SAFEID::NOTVALID;
}

void GUIWIDGETTEXT::SetText(GUICONTROL* owner, const wchar_t* text)
{
    // A caller may pass back the pointer GetText gave; the string is not copied onto itself.
    if (text != m_text.S())
        m_text = text;
    TEXTRESOURCE* resource = GetResource();
    if (!resource)
        return;
    resource->SetText(m_text.S());
    owner->MarkScreenPosDirty();
    owner->MarkSizeDirty();
    owner->UpdateResources();
}

void GUIWIDGETTEXT::SetColor(RGBCOLOR color)
{
    m_color = color;
    if (TEXTRESOURCE* text = GetResource())
        text->SetColor(color);
}

void GUIWIDGETTEXT::SetScale(GUICONTROL* owner, float scale)
{
    m_scale = scale;
    // StoreScale leaves the applied scale alone, so setting 1.0 again after a fit marks nothing.
    if (scale == m_appliedScale)
        return;
    m_appliedScale = scale;
    owner->MarkSizeDirty();
}
