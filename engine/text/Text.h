// Bitmap fonts: TEXTMANAGER ("TEXT", g_TEXTManager) and its fonts TEXTMASTER. A font names up
// to ten texture pages (each a shader template and a decal template of that name) and holds one glyph record
// (CHARINFO) per 16-bit character, read from a BMFont text description (".fnt" anywhere in the file name) or
// the engine's own character table (UTF-16BE lines "c,page,cell,width,voffset"). Glyph metrics are in font
// units (1.0 = the line height). The manager builds the default font "_default" in code when it loads. Its
// copies are the text resources (TextResource.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

#include "actors/AttachableMaster.h"
#include "foundation/ConstString.h"
#include "foundation/SafeId.h"
#include "foundation/vector.h"
#include "resources/ResourceManager.h"

class IMAGELOADER;
class TEXTUREMASTER;

// One glyph; fields a source does not give are 0.
struct CHARINFO
{
    float width = 0.0f;    // in the direct table, exactly 0 means no glyph
    float height = 0.0f;   // BMFont glyphs only
    float xOffset = 0.0f;  // BMFont glyphs only
    float yOffset = 0.0f;  // BMFont: line top to glyph top; table glyphs: the vertical offset
    float xAdvance = 0.0f; // BMFont glyphs only
    int8_t page = 0;
    int32_t cell = 0; // flip-book cell of the page's grid; -1: the glyph's own rectangle below
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

class TEXTMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(TEXTMASTER, ATTACHABLEMASTER)

public:
    static constexpr int PAGES_MAX = 10;
    static constexpr int DIRECT_GLYPHS = 592; // U+0000 to U+024F

    TEXTMASTER(RESOURCEMANAGER* manager, const char* name);
    ~TEXTMASTER() override;

    int GetObjectVersion() override { return 1; }
    RESOURCE* NewCopy() override;
    // Reads the character data.
    void OnLoad() override;
    bool DoCloneAttributes(CMDBASE* source) override;

    // Attributes.
    virtual void SetSpacingHorizontal(float value) { m_spacingHorizontal = value; }
    virtual void SetSpacingVertical(float value) { m_spacingVertical = value; }
    virtual void SetBaseLine(float value) { m_baseLine = value; }
    virtual void SetVerticalOffset(float value) { m_verticalOffset = value; }
    virtual void SetDefaultHeight(float value) { m_defaultHeight = value; }
    virtual void SetGlobalScaleFactor(float value) { m_globalScaleFactor = value; }
    // Stores the name; a loaded font reads its glyphs again at once.
    virtual void SetCharactersDataFile(const CONSTANTSTRING<char>& name);
    // Grows the page array (blocks of 4, at most 10; indexes 10 and above refused), stores the name and keeps
    // the id of the decal template of that name (which the decal manager makes when missing).
    virtual void SetShaderNames(unsigned long index, const CONSTANTSTRING<char>& name);

    float GetSpacingHorizontal() const { return m_spacingHorizontal; }
    float GetSpacingVertical() const { return m_spacingVertical; }
    float GetBaseLine() const { return m_baseLine; }
    float GetVerticalOffset() const { return m_verticalOffset; }
    float GetDefaultHeight() const { return m_defaultHeight; }
    float GetGlobalScaleFactor() const { return m_globalScaleFactor; }
    const CONSTANTSTRING<char>& GetCharactersDataFile() const { return m_charactersDataFile; }
    // The empty text for an index beyond the array.
    const CONSTANTSTRING<char>& GetShaderNames(unsigned long index) const;
    // The page array's size (its capacity: 0, 4, 8 or 10).
    unsigned int GetPageCapacity() const { return m_pageCapacity; }

    // Glyph lookup: below 592 the direct table (present when the width is not 0), else the map.
    const CHARINFO* GetCharInfo(wchar_t c) const;
    int GetCharShader(wchar_t c) const;
    int GetCharPos(wchar_t c) const;
    float GetCharWidth(wchar_t c) const;
    float GetCharVerticalOffsets(wchar_t c) const;
    VECTOR4 GetCharUV(wchar_t c) const;
    float GetCharHeight() const { return m_defaultHeight; }
    float GetHorizontalSpacing() const { return m_spacingHorizontal; }
    float GetVerticalSpacing() const { return m_spacingVertical; }
    // The decal template of page n; SAFEID::NOTVALID for a page without a name or n outside 0 to 9.
    SAFEID GetPageDecal(int page) const;

    // BMFont values, set by its reader only.
    const float* GetPadding() const { return m_padding; }
    float GetBMFontBase() const { return m_bmBase; }

    // Reads the glyphs from CharactersDataFile (nothing for an empty name).
    void UpdateCharactersInformation();
    // The two readers, over text in memory; each adds to the glyphs there are (the caller clears them).
    // BMFont: NUL-terminated 8-bit text. Own table: the file's bytes (16-bit big-endian units).
    void ParseBMFont(const char* text);
    void ParseCharTable(const uint8_t* bytes, size_t size);
    // Empties the map and zeroes the direct table.
    void ClearGlyphs();
    // Stores a glyph: the direct table below 592, else the map (inserted or replaced).
    void SetGlyph(wchar_t c, const CHARINFO& glyph);
    size_t GetMapGlyphCount() const { return m_glyphMap.size(); }

private:
    void FreePages();

    float m_padding[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_bmBase = 0.0f;
    float m_spacingHorizontal = 0.0f;
    float m_spacingVertical = 0.0f;
    float m_baseLine = 0.5f;
    float m_verticalOffset = 0.0f;
    float m_defaultHeight = 1.0f;
    float m_globalScaleFactor = 1.0f;
    CONSTANTSTRING<char> m_charactersDataFile;
    // From the Boost pool of blocks of 4 names.
    CONSTANTSTRING<char>* m_pages = nullptr;
    unsigned int m_pageCapacity = 0;
    CHARINFO m_direct[DIRECT_GLYPHS];
    std::map<uint16_t, CHARINFO> m_glyphMap;
    SAFEID m_pageDecals[PAGES_MAX];
};

class TEXTMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "text".
    TEXTMANAGER();
    // Gives the default font's texture back and deletes its image.
    ~TEXTMANAGER() override;
    // The base's load, then the default font (once).
    void OnLoad() override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Init() override;

    // Builds "_default" from the compiled-in bitmap: its 128 x 128 picture "_default_font", the shader
    // "fonts/_default" (8 rows of 16 cells) and the font's 95 glyphs; nothing when the image exists.
    void CreateDefaultFont();
    IMAGELOADER* GetDefaultFontImage() const { return m_defaultImage; }

private:
    TEXTUREMASTER* m_defaultTexture = nullptr;
    IMAGELOADER* m_defaultImage = nullptr;
};

// The default font's bitmap: 95 glyphs for U+0020 to U+007E, 16 bytes each (one a pixel row from the top,
// bit 7 the leftmost pixel).
extern const std::array<uint8_t, 95 * 16> sDefaultFontData;

KORVAN_RESOURCEMANAGER_EXTERN(TEXT)
