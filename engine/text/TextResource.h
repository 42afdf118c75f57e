// TEXTRESOURCE: the live copy of a font (TEXTMASTER, Text.h) that shows a 16-bit string as one
// decal per visible character, on the screen (placed by a GUI control: screen position, box, alignment) or in
// the 3-D scene facing the camera. SetText copies at most 512 characters; the next Step expands the inline
// tags ('[:' named string ']', '@:' expression ';', '{:' picture '}', '&:' r g b ';', '%:' opacity ';',
// '!:' size ';'), wraps the text in its box (wordwrap.h), rebuilds the character decals and lays them out.
// Only what changed is recomputed. Main thread only.
#pragma once

#include <cstdint>

#include "actors/AttachableResource.h"
#include "foundation/SafeId.h"
#include "foundation/vector.h"

class DECALRESOURCE;
class TEXTMASTER;
struct CHARINFO;

// Codes that tag processing puts into the text.
constexpr wchar_t TEXT_COLOR_MARKER = 0xFFB9;
constexpr wchar_t TEXT_OPACITY_MARKER = 0xFFB8;
constexpr wchar_t TEXT_PICTURE_FIRST = 0xFFC0; // + n, n from 0 to 15
constexpr wchar_t TEXT_PICTURE_INVALID_FIRST = 0xFFD0;

// TEXTALIGNMENT and TEXTALIGNMENTV.
enum TEXTALIGNMENT
{
    TEXTALIGNMENT_LEFT = 0,
    TEXTALIGNMENT_CENTER = 1,
    TEXTALIGNMENT_RIGHT = 2
};
enum TEXTALIGNMENTV
{
    TEXTALIGNMENTV_TOP = 0,
    TEXTALIGNMENTV_CENTER = 1,
    TEXTALIGNMENTV_BOTTOM = 2
};
extern const CMDENUMWORD TEXTALIGNMENTSTRINGS[];
extern const CMDENUMWORD TEXTALIGNMENTVSTRINGS[];

class TEXTRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_HEAP_CHILD(TEXTRESOURCE, ATTACHABLERESOURCE)

public:
    static constexpr int TEXT_MAX = 512;
    static constexpr int PICTURES_MAX = 16;

    // An inline picture.
    struct PICTURE
    {
        SAFEID decal;
        int32_t frame = 0;
        float size = 0.0f;
        float advance = 0.0f;
        float verticalOffset = 0.0f;
        uint8_t tint = 1;
    };

    // Installs the word wrap's width callback and sets its option to 1 (both process-wide).
    explicit TEXTRESOURCE(TEXTMASTER* master);
    // Releases every character decal.
    ~TEXTRESOURCE() override;

    void Acquire() override;
    void Release() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Step() override;
    void Dump() override;
    // The 3-D position; switches to 3-D placement.
    void SetPos(const VECTOR3& position) override;
    using ATTACHABLERESOURCE::SetPos;

    // Copies at most 512 characters; the next step reprocesses everything.
    void SetText(const wchar_t* text);
    void SetColor(RGBCOLOR color) { m_baseColor = color; }
    // What the owner sets: the screen position (centre of the box, screen units; switches to screen
    // placement), the box (turns wrapping on; a zero box turns it off), the render-pass flags of every
    // character decal, the line-spacing factor and the alignments.
    void SetScreenPosition(const VECTOR2& position);
    void SetBoxSize(const VECTOR2& size);
    void SetRenderPassOverride(int flags);
    void SetLineSpacing(float factor) { m_lineSpacing = factor; }
    void SetAlignment(int alignment) { m_alignH = alignment; }
    void SetVerticalAlignment(int alignment) { m_alignV = alignment; }

    // The largest factor (1.0 down to 0.1 in steps of 0.05) for which the text at size x factor fits its
    // box.
    float FitHeight(VECTOR2 size);

    // Measures (font units).
    float GetCharHorizontalSize(wchar_t c) const;
    float GetCharWidth(wchar_t c) const;
    float GetCharWidthAt(int index) const;
    float GetCharVerticalOffsets(wchar_t c) const;
    float GetTotalWidth(int index) const;
    // The word wrap's width: thousandths of a font unit, without size factors.
    static uint32_t MyGetCharWidthW(TEXTRESOURCE* resource, wchar_t c);

    // What the layout produced, for the owner, the tests and the dump.
    TEXTMASTER* GetFont() const;
    const wchar_t* GetText() const { return m_text; }
    unsigned int GetCharCount() const { return m_charCount; }
    int GetCharCell(int index) const { return m_cells[index]; }
    int GetCharPage(int index) const { return m_pages[index]; }
    float GetCharSize(int index) const { return m_sizes[index]; }
    bool GetCharWrap(int index) const { return m_wrap[index] != 0; }
    const SAFEID& GetCharDecalId(int index) const { return m_charDecals[index]; }
    DECALRESOURCE* GetCharDecal(int index) const;
    int GetPictureCount() const { return m_pictureCount; }
    const PICTURE& GetPicture(int n) const { return m_pictures[n]; }
    int GetColorTagCount() const { return m_colorCount; }
    RGBCOLOR GetColorTag(int n) const { return m_colors[n]; }
    int GetOpacityTagCount() const { return m_opacityCount; }
    float GetOpacityTag(int n) const { return m_opacities[n]; }
    bool IsWrapping() const { return m_wrapOn; }
    bool IsScreenPlacement() const { return m_screenPlacement; }
    const VECTOR2& GetBoxSize() const { return m_boxSize; }
    const VECTOR2& GetScreenPosition() const { return m_screenPos; }
    RGBCOLOR GetBaseColor() const { return m_baseColor; }
    int GetRenderPassOverride() const { return m_renderPassOverride; }
    // The centre of character i as the last layout placed it (screen units or world), and its decal's scale.
    const VECTOR3& GetCharCentre(int index) const { return m_centres[index]; }
    const VECTOR3& GetCharScale(int index) const { return m_charScales[index]; }

    // The steps of Step, callable on their own (tests and bench).
    void SearchTags();
    bool WrapText();
    void UpdateDecalStructure();
    void UpdateDecalPosition();
    void UpdateColors();

private:
    // The body of a tag replaced by its result; false leaves the tag as typed (bad colour or opacity).
    void HandleTag(wchar_t opener, const wchar_t* body, wchar_t* result, int capacity, int position,
                   bool* keepBody);
    float TotalHeight() const;
    const CHARINFO* Glyph(wchar_t c) const;
    bool IsPicture(wchar_t c) const { return c >= TEXT_PICTURE_FIRST; }
    void ReleaseDecal(int index);
    DECALRESOURCE* NewDecal(const SAFEID& master);

    PICTURE m_pictures[PICTURES_MAX];
    int m_pictureCount = 0;
    SAFEID m_charDecals[TEXT_MAX + 1];
    unsigned int m_charCount = 0;
    wchar_t m_text[TEXT_MAX + 1] = {0};
    int32_t m_cells[TEXT_MAX + 1];
    int32_t m_pages[TEXT_MAX + 1];
    bool m_textChanged = false;
    RGBCOLOR m_colors[TEXT_MAX];
    float m_opacities[TEXT_MAX] = {0.0f};
    int m_colorCount = 0;
    int m_opacityCount = 0;
    float m_sizes[TEXT_MAX + 1];
    uint8_t m_wrap[TEXT_MAX + 1] = {0};
    bool m_screenPlacement = false;
    bool m_lastScreenPlacement = false;
    VECTOR2 m_lastScreenPos{0.0f, 0.0f};
    VECTOR2 m_screenPos{0.0f, 0.0f};
    VECTOR2 m_boxSize{0.0f, 0.0f};
    bool m_wrapOn = false;
    int m_renderPassOverride = 0;
    float m_lineSpacing = 1.0f;
    int m_alignH = TEXTALIGNMENT_CENTER;
    int m_alignV = TEXTALIGNMENTV_CENTER;
    RGBCOLOR m_baseColor{255, 255, 255};
    float m_lastLineSpacing = 1.0f;
    int m_lastAlignH = 3;
    int m_lastAlignV = TEXTALIGNMENTV_CENTER;
    RGBCOLOR m_lastColor{255, 255, 255};
    bool m_rewrap = false;
    float m_yaw = 0.0f;
    VECTOR3 m_centres[TEXT_MAX + 1];
    VECTOR3 m_charScales[TEXT_MAX + 1];
};
