// The text part that labels, buttons and edit boxes share: the stored text, scale and colour, and the copy of
// the template's font that shows them. The owning control places the copy (GUICONTROL::UpdateResourcesText).
#pragma once

#include "foundation/ShortString.h"
#include "foundation/SafeId.h"
#include "foundation/vector.h"

class GUICONTROL;
class TEXTRESOURCE;

class GUIWIDGETTEXT
{
public:
    // A copy of the font drawn in the control's layer pass, its handle kept; null (nothing kept) for an empty
    // or unknown font name.
    TEXTRESOURCE* Init(GUICONTROL* owner, const char* font);
    // Releases the copy.
    void Destroy();

    // Stores the text; with a copy, hands it over and places the owner at once.
    void SetText(GUICONTROL* owner, const wchar_t* text);
    void SetColor(RGBCOLOR color);
    // Stores the scale; a scale other than the one last applied marks the owner's size.
    void SetScale(GUICONTROL* owner, float scale);
    // Stores the scale without marking anything (a fit's result).
    void StoreScale(float scale) { m_scale = scale; }

    const wchar_t* GetText() const { return m_text.S(); }
    RGBCOLOR GetColor() const { return m_color; }
    float GetScale() const { return m_scale; }
    const SAFEID& GetId() const { return m_id; }
    TEXTRESOURCE* GetResource() const;

private:
    FIXEDSTRING<512, wchar_t> m_text;
    float m_scale = 1.0f;
    RGBCOLOR m_color{255, 255, 255};
    SAFEID m_id;
    float m_appliedScale = 1.0f;
};
