// Textures: the texture masters, named and reference-counted, and their manager TEXTUREMANAGER (type code
// "ZRTT"). A master's TextureType says how its texels come into being (palette-file entry or JPEG image,
// render target, film or Flash output, an image built in code, a plain colour); nothing is built while a
// master is unreferenced: the first AcquireRef builds (file-based types on a loader thread), the last
// ReleaseRef destroys. The manager reads the texture index "textures.idx" and keeps the palette-file cache.
#pragma once

#include <cstdint>
#include <vector>

#include "command/CmdBase.h"
#include "foundation/BoostPoolManager.h"
#include "foundation/ConstString.h"
#include "foundation/vector.h"
#include "gx/GX.h"
#include "os/OS.h"
#include "resources/BgLoader.h"
#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"
#include "tpl/TPL.h"

class TEXTUREBASE;
class IMAGELOADER;

// How a master's texels come into being (word table BITMAPTYPESTRINGS).
enum BITMAPTYPE
{
    BITMAPTYPE_COLOR = 0,
    BITMAPTYPE_DIFFUSE = 1,
    BITMAPTYPE_RENDERTOTEXTURE = 2,
    BITMAPTYPE_RENDERTOTEXTUREPRIVATE = 3,
    BITMAPTYPE_RENDERTOTEXTUREFLASH = 4,
    BITMAPTYPE_RENDERTOTEXTUREVIDEO = 5,
    BITMAPTYPE_EMPTY = 6,
    BITMAPTYPE_CODECREATED = 7,
    BITMAPTYPE_ANIMATION = 8,
    BITMAPTYPE_VOLUME = 9,
    BITMAPTYPE_NONE = 10,
    BITMAPTYPE_COUNT
};
extern const CMDENUMWORD BITMAPTYPESTRINGS[];

enum TEXTUREADDRESS
{
    TEXTUREADDRESS_WRAP = 0,
    TEXTUREADDRESS_MIRROR = 1,
    TEXTUREADDRESS_CLAMP = 2,
    TEXTUREADDRESS_BORDER = 3
};
extern const CMDENUMWORD TEXTUREADDRESSSTRINGS[];

namespace Att
{
// The attribute groups of the texture types; each a pooled record.
struct TEXTUREMASTER_Color
{
    static KORVANPOOL* myPool;
    CONSTANTSTRING<char> ColorAlphaFile;
    int ColorWidth = 0;
    int ColorHeight = 0;
    RGBCOLOR Color{0, 0, 0};
};
struct TEXTUREMASTER_Diffuse
{
    static KORVANPOOL* myPool;
    CONSTANTSTRING<char> DiffuseFile;
    CONSTANTSTRING<char> DiffuseAlphaFile;
};
struct TEXTUREMASTER_Volume
{
    static KORVANPOOL* myPool;
    CONSTANTSTRING<char> VolumeFile;
    int VolumeSlicesX = 1;
    int VolumeSlicesY = 1;
};
struct TEXTUREMASTER_Animation
{
    static KORVANPOOL* myPool;
    CONSTANTSTRING<char> AnimationFile;
};
struct TEXTUREMASTER_RenderToTexture
{
    static KORVANPOOL* myPool;
    CONSTANTSTRING<char> RTTMaster;
};
struct TEXTUREMASTER_Flash
{
    static KORVANPOOL* myPool;
    CONSTANTSTRING<char> FlashMaster;
};
struct TEXTUREMASTER_Video
{
    static KORVANPOOL* myPool;
    CONSTANTSTRING<char> VideoMaster;
};

// The texture type and the group of that type (none for the types without attributes).
class TEXTUREMASTER_MutexByTextureType
{
public:
    TEXTUREMASTER_MutexByTextureType() = default;
    TEXTUREMASTER_MutexByTextureType(const TEXTUREMASTER_MutexByTextureType&) = delete;
    TEXTUREMASTER_MutexByTextureType& operator=(const TEXTUREMASTER_MutexByTextureType&) = delete;
    ~TEXTUREMASTER_MutexByTextureType() { FreeGroup(); }

    // The group of the current type with its defaults; nothing for a type without one.
    void AllocGroup();
    void FreeGroup();
    // Switches the group only when the type changes.
    void SetTextureType(BITMAPTYPE type);
    BITMAPTYPE GetTextureType() const { return m_type; }
    bool HasGroup() const { return m_group != nullptr; }

    // The group as that type's record, made first when missing; null when the current type is another.
    TEXTUREMASTER_Color* GetColor();
    TEXTUREMASTER_Diffuse* GetDiffuse();
    TEXTUREMASTER_Volume* GetVolume();
    TEXTUREMASTER_Animation* GetAnimation();
    TEXTUREMASTER_RenderToTexture* GetRenderToTexture();
    TEXTUREMASTER_Flash* GetFlash();
    TEXTUREMASTER_Video* GetVideo();

private:
    template <class GROUP> GROUP* Group(BITMAPTYPE type);

    BITMAPTYPE m_type = BITMAPTYPE_NONE;
    void* m_group = nullptr;
};
} // namespace Att

class TEXTUREMASTER;

// The flash movies live in a folder above this one: their manager provides how a texture of kind
// RenderToTextureFlash binds to the movie template named by its FlashMaster (TEXTUREMASTER::SetFlashProvider).
struct TEXTUREFLASHPROVIDER
{
    // Binds the texture as the movie's target and gives the movie's media size; false when no movie of that
    // name exists.
    bool (*m_acquire)(const char* movie, TEXTUREMASTER* texture, int* width, int* height);
    // Gives the movie's binding back; false when no movie of that name exists.
    bool (*m_release)(const char* movie);
};

class TEXTUREMASTER : public RESOURCEMASTER, public BGLOADERMASTER
{
    KORVAN_CMD_DECLARE(TEXTUREMASTER, RESOURCEMASTER)

public:
    // Set by the flash manager when made, cleared (null) when deleted; without it no flash movie is found.
    static void SetFlashProvider(const TEXTUREFLASHPROVIDER* provider) { s_flashProvider = provider; }
    static const TEXTUREFLASHPROVIDER* GetFlashProvider() { return s_flashProvider; }

    TEXTUREMASTER(RESOURCEMANAGER* manager, const char* name);
    // Destroys the texture and frees the group.
    ~TEXTUREMASTER() override;

    // BGLOADERMASTER: BuildTexture, then ready.
    void LoadInBackground() override;
    const char* GetBgLoadingName() override;
    BGLOADINGITEM* GetBgLoadingItem() override;

    // The first reference builds: render targets, film, Flash, private, empty and code-created textures at
    // once, the others on a loader thread. The last release destroys.
    void AcquireRef();
    void ReleaseRef();
    int GetRefCount() const { return m_refCount; }

    virtual void SetMipmaps(int mipmaps);
    virtual void SetAllowResize(bool allow);
    virtual void SetAllowCompress(bool allow);
    virtual void SetUVAddressX(int address);
    virtual void SetUVAddressY(int address);
    virtual void SetTplName(const CONSTANTSTRING<char>& name);
    virtual void SetTplIndex(int index);
    // RenderToTexturePrivate, Empty and CodeCreated cannot be set from data: logged, None set instead.
    virtual void SetTextureType(int type);
    virtual void SetColor(RGBCOLOR color);
    virtual void SetColorAlphaFile(const CONSTANTSTRING<char>& file);
    virtual void SetColorWidth(int width);
    virtual void SetColorHeight(int height);
    virtual void SetDiffuseFile(const CONSTANTSTRING<char>& file);
    virtual void SetDiffuseAlphaFile(const CONSTANTSTRING<char>& file);
    virtual void SetVolumeFile(const CONSTANTSTRING<char>& file);
    virtual void SetVolumeSlicesX(int slices);
    virtual void SetVolumeSlicesY(int slices);
    virtual void SetAnimationFile(const CONSTANTSTRING<char>& file);
    virtual void SetRTTMaster(const CONSTANTSTRING<char>& name);
    virtual void SetFlashMaster(const CONSTANTSTRING<char>& name);
    virtual void SetVideoMaster(const CONSTANTSTRING<char>& name);

    virtual bool BuildTexture();
    virtual bool DestroyTexture();
    virtual bool BuildColorTexture();
    virtual bool BuildDiffuseTexture();
    virtual bool BuildRenderToTexture();
    // The caller keeps the image.
    virtual bool BuildCodeCreatedTexture(IMAGELOADER* image);
    virtual bool BuildEmptyTexture(int width, int height, int format);
    virtual bool BuildRenderToTexturePrivate(int width, int height);
    virtual bool StartRenderToTexture(bool clear);
    virtual bool EndRenderToTexture();
    // Cube targets are not rendered on this platform: false.
    virtual bool StartRenderToCubeTexture(int face);
    virtual bool EndRenderToCubeTexture(int face);
    // Render targets, film and Flash textures of a referenced master: destroyed / built again.
    virtual bool ReleaseResources();
    virtual bool RecoverResources();

    // When referenced: logged, destroyed and built again; true and nothing done otherwise.
    bool RebuildTexture();
    // Binds entry `index` of a loaded palette file (an index beyond the count takes entry 0).
    bool GetTextureFromTPL(TPLPalette* palette, int index);

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    // Attribute getters; the group getters make the current type's group first.
    int GetMipmaps() const { return m_mipmaps; }
    bool GetAllowResize() const { return (m_flags & FLAG_ALLOWRESIZE) != 0; }
    bool GetAllowCompress() const { return (m_flags & FLAG_ALLOWCOMPRESS) != 0; }
    int GetUVAddressX() const { return m_uvAddressX; }
    int GetUVAddressY() const { return m_uvAddressY; }
    const CONSTANTSTRING<char>& GetTplName() const { return m_tplName; }
    int GetTplIndex() const { return m_tplIndex; }
    int GetTextureType() const { return m_typeRecord.GetTextureType(); }
    RGBCOLOR GetColor() const;
    const CONSTANTSTRING<char>& GetColorAlphaFile() const;
    int GetColorWidth() const;
    int GetColorHeight() const;
    const CONSTANTSTRING<char>& GetDiffuseFile() const;
    const CONSTANTSTRING<char>& GetDiffuseAlphaFile() const;
    const CONSTANTSTRING<char>& GetVolumeFile() const;
    int GetVolumeSlicesX() const;
    int GetVolumeSlicesY() const;
    const CONSTANTSTRING<char>& GetAnimationFile() const;
    const CONSTANTSTRING<char>& GetRTTMaster() const;
    const CONSTANTSTRING<char>& GetFlashMaster() const;
    const CONSTANTSTRING<char>& GetVideoMaster() const;

    // Size of the platform texture (render targets); 0 when none is built.
    int GetWidth() const;
    int GetHeight() const;
    bool IsCubeMap() const;

    // What the renderer binds: the GX texture object, its size and format (0 x 0: nothing drawable), and for
    // palette-file textures the entry (its lookup table for the colour-indexed formats).
    const GXTexObj& GetTexObj() const { return m_texObj; }
    GXTexObj& GetTexObj() { return m_texObj; }
    uint32_t GetTexWidth() const { return m_texWidth; }
    uint32_t GetTexHeight() const { return m_texHeight; }
    uint32_t GetTexFormat() const { return m_texFormat; }
    const TPLDescriptor* GetTplDescriptor() const { return m_tplDescriptor; }
    TEXTUREBASE* GetTextureBase() const { return m_textureBase; }

    // Written by the platform texture that this master owns.
    void SetTexSize(uint32_t width, uint32_t height)
    {
        m_texWidth = width;
        m_texHeight = height;
    }
    void SetTexFormat(uint32_t format) { m_texFormat = format; }

    // The palette binding of the texture index.
    int GetTplFileNumber() const { return m_tplFileNumber; }
    int GetTplFileIndex() const { return m_tplFileIndex; }
    void SetTplBinding(int fileNumber, int fileIndex)
    {
        m_tplFileNumber = fileNumber;
        m_tplFileIndex = fileIndex;
    }

    // Sets the RenderToTexture type and its master name without rebuilding (GetRTTBitmap).
    void InitRenderToTexture(const char* rttMaster);

    static constexpr uint32_t FLAG_ALLOWRESIZE = 1u << 0;
    static constexpr uint32_t FLAG_ALLOWCOMPRESS = 1u << 1;

private:
    // Deletes the platform texture and forgets the GX binding.
    void DeletePlatformTexture();
    // The group of the current type; const getters make it too.
    Att::TEXTUREMASTER_MutexByTextureType& TypeRecord() const { return m_typeRecord; }

    int m_mipmaps = 4;
    int m_uvAddressX = TEXTUREADDRESS_WRAP;
    int m_uvAddressY = TEXTUREADDRESS_WRAP;
    CONSTANTSTRING<char> m_tplName;
    int m_tplIndex = -1;
    uint32_t m_flags = 0;
    mutable Att::TEXTUREMASTER_MutexByTextureType m_typeRecord;
    TEXTUREBASE* m_textureBase = nullptr;
    int m_refCount = 0;
    int m_tplFileNumber = -1;
    int m_tplFileIndex = -1;
    GXTexObj m_texObj{};
    uint32_t m_texWidth = 0;
    uint32_t m_texHeight = 0;
    uint32_t m_texFormat = 0;
    const TPLDescriptor* m_tplDescriptor = nullptr;
    // The palette-file share this build took (given back by DestroyTexture).
    int m_tplShare = -1;

    static const TEXTUREFLASHPROVIDER* s_flashProvider;
};

// One palette file named by the texture index, loaded while textures built from it exist.
struct TPLDATA
{
    uint32_t number = 0;
    int32_t shares = 0;
    TPLPalette* data = nullptr;
    char name[512] = {};
    // The file's bytes, which the bound palette points into.
    uint8_t* file = nullptr;
};

class TEXTUREMANAGER : public RESOURCEMANAGER
{
public:
    // The texture index: which palette-file entry holds each master's texels.
    static constexpr const char* INDEX_PATH = "data/art/textures.idx";

    // Reads the template file "texture".
    TEXTUREMANAGER();
    // Releases all resources and frees the palette table (the masters give their shares back first).
    ~TEXTUREMANAGER() override;

    // The base OnLoad, then the texture index (INDEX_PATH).
    void OnLoad() override;
    void OnRendererResetRelease() override;
    void OnRendererResetRecover() override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    void Step() override;
    int GetMastersCmdTypeToSave() override;
    void Init() override;

    // Rebuilds every referenced master that allows resizing.
    virtual void ResizeTextures();
    virtual void ReleaseResources();
    virtual void RecoverResources();
    // Rebuilds every referenced master.
    virtual void ReloadTextures();
    // Logs the masters (and with verbose the referenced ones); a byte estimate.
    virtual int RenderDump(bool verbose);

    // GetMaster, then AcquireRef; null for no master.
    TEXTUREMASTER* AcquireTexture(const char* name);
    // The master without taking a reference; `opacity` is obsolete (logged when given).
    TEXTUREMASTER* GetBitmap(const char* diffuse, const char* opacity);
    // The master "rtt/<name>", added as a RenderToTexture master of that RTTMaster when missing.
    TEXTUREMASTER* GetRTTBitmap(const char* name);
    // A new master built from the image (the caller keeps the image).
    TEXTUREMASTER* GetCodeCreatedTexture(const char* name, IMAGELOADER* image);

    // The palette cache: one share of palette file `number` (loaded on the first), null outside the table or
    // when the file could not be read; DestroyTextureFromTPL gives a share back, the last frees the file.
    TPLPalette* GetTPL(long number);
    void DestroyTextureFromTPL(long number);

    // Reads a texture index held in memory (what OnLoad does with the file); false when it stopped early.
    bool ReadTextureIndex(const uint8_t* data, uint32_t size);

    const std::vector<TPLDATA>& GetPaletteTable() const { return m_palettes; }

private:
    std::vector<TPLDATA> m_palettes;
    uint32_t m_nextPaletteNumber = 0;
    OSMutex m_paletteLock;
};

KORVAN_RESOURCEMANAGER_EXTERN(TEXTURE)

// Hands the texture master's command type over to the command manager (called by the kernel).
void ProvideTextureCmdTypes();
