// The texture masters: attributes and their type groups, reference counting, building per type and the GX
// binding of palette-file entries. The manager and its palette cache are in TextureManager.cpp.
#include "materials/Texture.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "materials/ImageLoader.h"
#include "materials/TextureBaseWii.h"
#include "media/Video.h"
#include "render/RenderToTexturer.h"

// Turns a texture master's attributes into something the renderer can bind. A type record holds
// the attribute group of the current texture type, and the build methods read their inputs from
// it. References drive the life cycle: the first one starts a build, attribute setters rebuild
// while references exist, and the last release tears everything down. A build ends either in a GX
// texture object pointing into a shared palette file, or in an owned platform texture that writes
// its size and format back to the master. Teardown must run while the type and group are still
// those the build used.
const CMDENUMWORD BITMAPTYPESTRINGS[] = {"Color",
                                         "Diffuse",
                                         "RenderToTexture",
                                         "RenderToTexturePrivate",
                                         "RenderToTextureFlash",
                                         "RenderToTextureVideo",
                                         "Empty",
                                         "CodeCreated",
                                         "Animation",
                                         "Volume",
                                         "None",
                                         ""};
// The words stand in the order of the TEXTUREADDRESS values, as those of the table above follow
// BITMAPTYPE. SetTextureType indexes that table with the enum value, so a new type needs its word
// at the same position: 7 must stay "CodeCreated".
const CMDENUMWORD TEXTUREADDRESSSTRINGS[] = {"Wrap", "Mirror", "Clamp", "Border", ""};

// --- attribute groups ---

namespace Att
{
// The pools are chosen by record size while statics are initialised. Until that has run the
// pointers are null, so no group may be allocated from another file's static initialiser.
KORVANPOOL* TEXTUREMASTER_Color::myPool = BoostPoolManager::Get().GetPool(sizeof(TEXTUREMASTER_Color));
KORVANPOOL* TEXTUREMASTER_Diffuse::myPool = BoostPoolManager::Get().GetPool(sizeof(TEXTUREMASTER_Diffuse));
KORVANPOOL* TEXTUREMASTER_Volume::myPool = BoostPoolManager::Get().GetPool(sizeof(TEXTUREMASTER_Volume));
KORVANPOOL* TEXTUREMASTER_Animation::myPool =
    BoostPoolManager::Get().GetPool(sizeof(TEXTUREMASTER_Animation));
KORVANPOOL* TEXTUREMASTER_RenderToTexture::myPool =
    BoostPoolManager::Get().GetPool(sizeof(TEXTUREMASTER_RenderToTexture));
KORVANPOOL* TEXTUREMASTER_Flash::myPool = BoostPoolManager::Get().GetPool(sizeof(TEXTUREMASTER_Flash));
KORVANPOOL* TEXTUREMASTER_Video::myPool = BoostPoolManager::Get().GetPool(sizeof(TEXTUREMASTER_Video));

namespace
{
// The pool hands out raw memory, so placement new runs the constructor that sets the defaults,
// such as 1 for the volume slices. An exhausted pool gives null, which the group getters pass on.
template <class GROUP> void* NewGroup()
{
    void* block = GROUP::myPool->malloc();
    return block ? new (block) GROUP() : nullptr;
}

// The destructor is called by hand because the pool only takes back the memory; without it the
// string members would not be destroyed. GROUP must be the type the block was made as, since it
// selects both destructor and pool.
template <class GROUP> void DeleteGroup(void* group)
{
    static_cast<GROUP*>(group)->~GROUP();
    GROUP::myPool->free(group);
}
} // namespace

void TEXTUREMASTER_MutexByTextureType::AllocGroup()
{
    // An existing group is kept with its values, which lets Group call this on each access.
    if (m_group)
        return;
    switch (m_type)
    {
    case BITMAPTYPE_COLOR:
        m_group = NewGroup<TEXTUREMASTER_Color>();
        break;
    case BITMAPTYPE_DIFFUSE:
        m_group = NewGroup<TEXTUREMASTER_Diffuse>();
        break;
    case BITMAPTYPE_VOLUME:
        m_group = NewGroup<TEXTUREMASTER_Volume>();
        break;
    case BITMAPTYPE_ANIMATION:
        m_group = NewGroup<TEXTUREMASTER_Animation>();
        break;
    case BITMAPTYPE_RENDERTOTEXTURE:
        m_group = NewGroup<TEXTUREMASTER_RenderToTexture>();
        break;
    case BITMAPTYPE_RENDERTOTEXTUREFLASH:
        m_group = NewGroup<TEXTUREMASTER_Flash>();
        break;
    case BITMAPTYPE_RENDERTOTEXTUREVIDEO:
        m_group = NewGroup<TEXTUREMASTER_Video>();
        break;
    // Private, empty, code-created and None types have no attributes, so their group stays null.
    default:
        break;
    }
}

void TEXTUREMASTER_MutexByTextureType::FreeGroup()
{
    if (!m_group)
        return;
    // The group is an untyped pointer, and m_type alone tells which record it is. It must
    // therefore still hold the type the group was allocated for.
    switch (m_type)
    {
    case BITMAPTYPE_COLOR:
        DeleteGroup<TEXTUREMASTER_Color>(m_group);
        break;
    case BITMAPTYPE_DIFFUSE:
        DeleteGroup<TEXTUREMASTER_Diffuse>(m_group);
        break;
    case BITMAPTYPE_VOLUME:
        DeleteGroup<TEXTUREMASTER_Volume>(m_group);
        break;
    case BITMAPTYPE_ANIMATION:
        DeleteGroup<TEXTUREMASTER_Animation>(m_group);
        break;
    case BITMAPTYPE_RENDERTOTEXTURE:
        DeleteGroup<TEXTUREMASTER_RenderToTexture>(m_group);
        break;
    case BITMAPTYPE_RENDERTOTEXTUREFLASH:
        DeleteGroup<TEXTUREMASTER_Flash>(m_group);
        break;
    case BITMAPTYPE_RENDERTOTEXTUREVIDEO:
        DeleteGroup<TEXTUREMASTER_Video>(m_group);
        break;
    default:
        break;
    }
    // Clearing the pointer makes a second call harmless: the master's destructor frees the group
    // explicitly and the record's own destructor calls this again.
    m_group = nullptr;
}

void TEXTUREMASTER_MutexByTextureType::SetTextureType(BITMAPTYPE type)
{
    // Setting the same type again keeps the attribute values; a real change loses them and starts
    // from the new group's defaults.
    if (type == m_type)
        return;
    // The order matters: FreeGroup needs the old type to pick the destructor and pool, AllocGroup
    // needs the new one.
    FreeGroup();
    m_type = type;
    AllocGroup();
}

// The type check is what makes the cast valid, because m_group belongs to m_type. Callers must
// handle null, which comes back for another current type and also when the pool has no memory.
template <class GROUP> GROUP* TEXTUREMASTER_MutexByTextureType::Group(BITMAPTYPE type)
{
    if (m_type != type)
        return nullptr;
    AllocGroup();
    return static_cast<GROUP*>(m_group);
}

TEXTUREMASTER_Color* TEXTUREMASTER_MutexByTextureType::GetColor()
{
    return Group<TEXTUREMASTER_Color>(BITMAPTYPE_COLOR);
}
TEXTUREMASTER_Diffuse* TEXTUREMASTER_MutexByTextureType::GetDiffuse()
{
    return Group<TEXTUREMASTER_Diffuse>(BITMAPTYPE_DIFFUSE);
}
TEXTUREMASTER_Volume* TEXTUREMASTER_MutexByTextureType::GetVolume()
{
    return Group<TEXTUREMASTER_Volume>(BITMAPTYPE_VOLUME);
}
TEXTUREMASTER_Animation* TEXTUREMASTER_MutexByTextureType::GetAnimation()
{
    return Group<TEXTUREMASTER_Animation>(BITMAPTYPE_ANIMATION);
}
TEXTUREMASTER_RenderToTexture* TEXTUREMASTER_MutexByTextureType::GetRenderToTexture()
{
    return Group<TEXTUREMASTER_RenderToTexture>(BITMAPTYPE_RENDERTOTEXTURE);
}
TEXTUREMASTER_Flash* TEXTUREMASTER_MutexByTextureType::GetFlash()
{
    return Group<TEXTUREMASTER_Flash>(BITMAPTYPE_RENDERTOTEXTUREFLASH);
}
TEXTUREMASTER_Video* TEXTUREMASTER_MutexByTextureType::GetVideo()
{
    return Group<TEXTUREMASTER_Video>(BITMAPTYPE_RENDERTOTEXTUREVIDEO);
}
} // namespace Att

// --- the master's tables ---

KORVAN_CMD_DEFINE_ABSTRACT(TEXTUREMASTER, RESOURCEMASTER)

const TEXTUREFLASHPROVIDER* TEXTUREMASTER::s_flashProvider = nullptr;

CMDINFO TEXTUREMASTER::_CMD_TEXTUREMASTER[] = {KORVAN_CMD_END_ROW};
// Rows that belong to a group work only while TextureType has the matching value, since their
// setters drop the value otherwise. TextureType therefore has to be applied before them, and its
// row stands ahead of theirs.
ATTINFO TEXTUREMASTER::_ATT_TEXTUREMASTER[] = {
    AttRow<ATTTYPE_INT>("Mipmaps", &TEXTUREMASTER::GetMipmaps, &TEXTUREMASTER::SetMipmaps),
    AttRow<ATTTYPE_BOOL>("AllowResize", &TEXTUREMASTER::GetAllowResize, &TEXTUREMASTER::SetAllowResize),
    AttRow<ATTTYPE_BOOL>("AllowCompress", &TEXTUREMASTER::GetAllowCompress, &TEXTUREMASTER::SetAllowCompress),
    AttEnumRow("UVAddressX", TEXTUREADDRESSSTRINGS, &TEXTUREMASTER::GetUVAddressX,
               &TEXTUREMASTER::SetUVAddressX),
    AttEnumRow("UVAddressY", TEXTUREADDRESSSTRINGS, &TEXTUREMASTER::GetUVAddressY,
               &TEXTUREMASTER::SetUVAddressY),
    AttRow<ATTTYPE_STRING>("TplName", &TEXTUREMASTER::GetTplName, &TEXTUREMASTER::SetTplName),
    AttRow<ATTTYPE_INT>("TplIndex", &TEXTUREMASTER::GetTplIndex, &TEXTUREMASTER::SetTplIndex),
    AttEnumRow("TextureType", BITMAPTYPESTRINGS, &TEXTUREMASTER::GetTextureType,
               &TEXTUREMASTER::SetTextureType),
    AttRow<ATTTYPE_RGB>("Color", &TEXTUREMASTER::GetColor, &TEXTUREMASTER::SetColor),
    AttRow<ATTTYPE_STRING>("ColorAlphaFile", &TEXTUREMASTER::GetColorAlphaFile,
                           &TEXTUREMASTER::SetColorAlphaFile),
    AttRow<ATTTYPE_INT>("ColorWidth", &TEXTUREMASTER::GetColorWidth, &TEXTUREMASTER::SetColorWidth),
    AttRow<ATTTYPE_INT>("ColorHeight", &TEXTUREMASTER::GetColorHeight, &TEXTUREMASTER::SetColorHeight),
    AttRow<ATTTYPE_STRING>("DiffuseFile", &TEXTUREMASTER::GetDiffuseFile, &TEXTUREMASTER::SetDiffuseFile),
    AttRow<ATTTYPE_STRING>("DiffuseAlphaFile", &TEXTUREMASTER::GetDiffuseAlphaFile,
                           &TEXTUREMASTER::SetDiffuseAlphaFile),
    AttRow<ATTTYPE_STRING>("VolumeFile", &TEXTUREMASTER::GetVolumeFile, &TEXTUREMASTER::SetVolumeFile),
    AttRow<ATTTYPE_INT>("VolumeSlicesX", &TEXTUREMASTER::GetVolumeSlicesX, &TEXTUREMASTER::SetVolumeSlicesX),
    AttRow<ATTTYPE_INT>("VolumeSlicesY", &TEXTUREMASTER::GetVolumeSlicesY, &TEXTUREMASTER::SetVolumeSlicesY),
    AttRow<ATTTYPE_STRING>("AnimationFile", &TEXTUREMASTER::GetAnimationFile,
                           &TEXTUREMASTER::SetAnimationFile),
    AttRow<ATTTYPE_STRING>("RTTMaster", &TEXTUREMASTER::GetRTTMaster, &TEXTUREMASTER::SetRTTMaster),
    AttRow<ATTTYPE_STRING>("FlashMaster", &TEXTUREMASTER::GetFlashMaster, &TEXTUREMASTER::SetFlashMaster),
    AttRow<ATTTYPE_STRING>("VideoMaster", &TEXTUREMASTER::GetVideoMaster, &TEXTUREMASTER::SetVideoMaster),
    KORVAN_ATT_END_ROW};

namespace
{
const CMDTYPEROW s_textureTypes[] = {KORVAN_CMD_ROW(TEXTUREMASTER, RESOURCEMASTER)};

// The string getters return a reference, so their fallback must outlive the call; a temporary here
// would leave the caller with a dangling reference.
const CONSTANTSTRING<char>& EmptyText()
{
    static const CONSTANTSTRING<char> empty;
    return empty;
}

// These types need an image or a size passed as arguments, which attributes cannot supply.
// SetTextureType refuses them, and the matching build methods set them directly on the type
// record.
bool IsBuiltFromCode(int type)
{
    return type == BITMAPTYPE_RENDERTOTEXTUREPRIVATE || type == BITMAPTYPE_EMPTY ||
           type == BITMAPTYPE_CODECREATED;
}

// Render targets of every kind: RenderToTexture, RenderToTexturePrivate, RenderToTextureFlash,
// RenderToTextureVideo.
bool IsRenderTarget(int type)
{
    // Relies on the four values being adjacent in BITMAPTYPE, 2 to 5. A type inserted between them
    // would count as a render target too.
    return type >= BITMAPTYPE_RENDERTOTEXTURE && type <= BITMAPTYPE_RENDERTOTEXTUREVIDEO;
}
} // namespace

void ProvideTextureCmdTypes()
{
    // The count must match the number of rows in s_textureTypes.
    CMDMGR::SetEngineCmdTypes(s_textureTypes, 1);
}

// --- life cycle ---

TEXTUREMASTER::TEXTUREMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name)
{
    MarkNotQueried();
}

TEXTUREMASTER::~TEXTUREMASTER()
{
    // Must come before FreeGroup: for a flash texture it reads the movie name from the group to
    // give the binding back. With the group already freed, the getter would make a new one with an
    // empty name.
    DestroyTexture();
    m_typeRecord.FreeGroup();
    m_tplName.Clear();
}

void TEXTUREMASTER::LoadInBackground()
{
    // Runs on a loader thread for the file-based types and on the caller's thread when AcquireRef
    // calls it directly. The result is not looked at, so a master whose build failed is marked
    // ready as well; its texture size then tells that there is nothing to draw.
    BuildTexture();
    MarkReady();
}

const char* TEXTUREMASTER::GetBgLoadingName()
{
    return GetFullName();
}

BGLOADINGITEM* TEXTUREMASTER::GetBgLoadingItem()
{
    return GetPendingItem();
}

void TEXTUREMASTER::AcquireRef()
{
    // Only the step from 0 to 1 starts a build; later references share what is there or is still
    // loading.
    if (++m_refCount != 1)
        return;
    const int type = GetTextureType();
    // Covers the values 2 to 7, the render targets plus the empty and code-created types. The
    // others, 0, 1, 8, 9 and 10, go through the loader even when BuildTexture has nothing to do
    // for them.
    if (type >= BITMAPTYPE_RENDERTOTEXTURE && type <= BITMAPTYPE_CODECREATED)
    {
        LoadInBackground();
        return;
    }
    // The state is reset before the request, because the loader may finish on its own thread and
    // mark the master ready; resetting afterwards could wipe that out.
    MarkNotReady();
    RequestLoad();
}

void TEXTUREMASTER::ReleaseRef()
{
    // Keeps an unbalanced release from driving the count below zero. From -1 the next AcquireRef
    // would reach 0 instead of 1 and start no build.
    if (m_refCount <= 0)
    {
        LOG::w("ReleaseRef> %s is not referenced", GetFullName());
        return;
    }
    if (--m_refCount == 0)
    {
        DestroyTexture();
        MarkNotQueried();
    }
}

bool TEXTUREMASTER::RebuildTexture()
{
    // Without references there is nothing to rebuild; the changed attribute is picked up by the
    // next first AcquireRef.
    if (m_refCount <= 0)
        return true;
    LOG::l("%s> Rebuilding texture :%s", "RebuildTexture", GetFullName());
    // Unlike the first load of a file-based texture, the rebuild runs at once on the calling
    // thread.
    DestroyTexture();
    return BuildTexture();
}

// --- attributes ---

void TEXTUREMASTER::SetMipmaps(int mipmaps)
{
    // The value is stored before the rebuild so that the build already reads it. The rebuild
    // happens even when the value is unchanged, so each call on a referenced master costs a full
    // build.
    m_mipmaps = mipmaps;
    RebuildTexture();
}

void TEXTUREMASTER::SetAllowResize(bool allow)
{
    m_flags = allow ? (m_flags | FLAG_ALLOWRESIZE) : (m_flags & ~FLAG_ALLOWRESIZE);
    RebuildTexture();
}

void TEXTUREMASTER::SetAllowCompress(bool allow)
{
    m_flags = allow ? (m_flags | FLAG_ALLOWCOMPRESS) : (m_flags & ~FLAG_ALLOWCOMPRESS);
    RebuildTexture();
}

void TEXTUREMASTER::SetUVAddressX(int address)
{
    // Stored without a rebuild: a palette-file texture takes its wrap modes from the entry's
    // header, not from this attribute.
    m_uvAddressX = address;
}

void TEXTUREMASTER::SetUVAddressY(int address)
{
    m_uvAddressY = address;
}

void TEXTUREMASTER::SetTplName(const CONSTANTSTRING<char>& name)
{
    // The name and the index below are only stored. BuildDiffuseTexture picks the entry by the
    // numbers given to SetTplBinding.
    m_tplName = name;
}

void TEXTUREMASTER::SetTplIndex(int index)
{
    m_tplIndex = index;
}

void TEXTUREMASTER::SetTextureType(int type)
{
    // Protects the lookup in BITMAPTYPESTRINGS below and the cast to the enum; a value outside 0
    // to 10 leaves the current type as it was.
    if (type < 0 || type >= BITMAPTYPE_COUNT)
    {
        LOG::e("SetTextureType> %s: no texture type %d", GetFullName(), type);
        return;
    }
    // For example, 7 is logged as "CodeCreated" and then stored as 10, None, so the previous type
    // and its group are gone all the same.
    if (IsBuiltFromCode(type))
    {
        LOG::e("A texture of type %s can only be created from code", BITMAPTYPESTRINGS[type]);
        type = BITMAPTYPE_NONE;
    }
    // No rebuild here: after a change the new group holds only defaults, and the group setters
    // that follow rebuild once they have stored a value.
    m_typeRecord.SetTextureType(static_cast<BITMAPTYPE>(type));
}

// A group attribute of another type than the current one is neither stored nor read: the group is absent or
// of another layout.
#define KORVAN_TEXTURE_GROUP_ATTRIBUTE(GROUP, FIELD, GETTYPE, SETTYPE, FALLBACK)                             \
    GETTYPE TEXTUREMASTER::Get##FIELD() const                                                                \
    {                                                                                                        \
        const auto* group = TypeRecord().Get##GROUP();                                                       \
        return group ? group->FIELD : FALLBACK;                                                              \
    }                                                                                                        \
    void TEXTUREMASTER::Set##FIELD(SETTYPE value)                                                            \
    {                                                                                                        \
        auto* group = m_typeRecord.Get##GROUP();                                                             \
        if (!group)                                                                                          \
        {                                                                                                    \
            LOG::d("Set" #FIELD "> %s is not of the type that has it", GetFullName());                       \
            return;                                                                                          \
        }                                                                                                    \
        group->FIELD = value;                                                                                \
        RebuildTexture();                                                                                    \
    }

// Each use defines a getter and a setter. The fallback equals the default in the group record, so
// a getter called for the wrong type gives the same answer as a fresh group: 0 for ColorWidth, 1
// for VolumeSlicesX. For the string fields the fallback has to be an lvalue, or the conditional
// would yield a temporary.
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Color, Color, RGBCOLOR, RGBCOLOR, RGBCOLOR(0, 0, 0))
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Color, ColorAlphaFile, const CONSTANTSTRING<char>&,
                               const CONSTANTSTRING<char>&, EmptyText())
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Color, ColorWidth, int, int, 0)
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Color, ColorHeight, int, int, 0)
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Diffuse, DiffuseFile, const CONSTANTSTRING<char>&, const CONSTANTSTRING<char>&,
                               EmptyText())
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Diffuse, DiffuseAlphaFile, const CONSTANTSTRING<char>&,
                               const CONSTANTSTRING<char>&, EmptyText())
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Volume, VolumeFile, const CONSTANTSTRING<char>&, const CONSTANTSTRING<char>&,
                               EmptyText())
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Volume, VolumeSlicesX, int, int, 1)
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Volume, VolumeSlicesY, int, int, 1)
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Animation, AnimationFile, const CONSTANTSTRING<char>&,
                               const CONSTANTSTRING<char>&, EmptyText())
KORVAN_TEXTURE_GROUP_ATTRIBUTE(RenderToTexture, RTTMaster, const CONSTANTSTRING<char>&,
                               const CONSTANTSTRING<char>&, EmptyText())
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Flash, FlashMaster, const CONSTANTSTRING<char>&, const CONSTANTSTRING<char>&,
                               EmptyText())
KORVAN_TEXTURE_GROUP_ATTRIBUTE(Video, VideoMaster, const CONSTANTSTRING<char>&, const CONSTANTSTRING<char>&,
                               EmptyText())

#undef KORVAN_TEXTURE_GROUP_ATTRIBUTE

void TEXTUREMASTER::InitRenderToTexture(const char* rttMaster)
{
    // Goes to the record directly because SetRTTMaster would rebuild a referenced master.
    m_typeRecord.SetTextureType(BITMAPTYPE_RENDERTOTEXTURE);
    if (auto* group = m_typeRecord.GetRenderToTexture())
        group->RTTMaster = rttMaster;
}

// Copies through the setters, so a referenced target rebuilds repeatedly on the way. The reference
// count, the built texture and the palette binding stay the target's own. False means that the
// base refused or that the source is no texture master; in both cases none of the texture
// attributes has been touched.
bool TEXTUREMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    auto* other = dynamic_cast<TEXTUREMASTER*>(source);
    if (!other)
        return false;
    SetMipmaps(other->GetMipmaps());
    SetAllowResize(other->GetAllowResize());
    SetAllowCompress(other->GetAllowCompress());
    SetUVAddressX(other->GetUVAddressX());
    SetUVAddressY(other->GetUVAddressY());
    SetTplName(other->GetTplName());
    SetTplIndex(other->GetTplIndex());
    // Must precede the group attributes, whose setters ignore values while the type is another.
    SetTextureType(other->GetTextureType());
    // Switches on the type this master ended up with, not on the source's. Cloning a code-created
    // master gives None here, so no group attribute is copied.
    switch (GetTextureType())
    {
    case BITMAPTYPE_COLOR:
        SetColor(other->GetColor());
        SetColorAlphaFile(other->GetColorAlphaFile());
        SetColorWidth(other->GetColorWidth());
        SetColorHeight(other->GetColorHeight());
        break;
    case BITMAPTYPE_DIFFUSE:
        SetDiffuseFile(other->GetDiffuseFile());
        SetDiffuseAlphaFile(other->GetDiffuseAlphaFile());
        break;
    case BITMAPTYPE_VOLUME:
        SetVolumeFile(other->GetVolumeFile());
        SetVolumeSlicesX(other->GetVolumeSlicesX());
        SetVolumeSlicesY(other->GetVolumeSlicesY());
        break;
    case BITMAPTYPE_ANIMATION:
        SetAnimationFile(other->GetAnimationFile());
        break;
    case BITMAPTYPE_RENDERTOTEXTURE:
        SetRTTMaster(other->GetRTTMaster());
        break;
    case BITMAPTYPE_RENDERTOTEXTUREFLASH:
        SetFlashMaster(other->GetFlashMaster());
        break;
    case BITMAPTYPE_RENDERTOTEXTUREVIDEO:
        SetVideoMaster(other->GetVideoMaster());
        break;
    default:
        break;
    }
    return true;
}

// --- the platform texture ---

int TEXTUREMASTER::GetWidth() const
{
    // Asks the platform texture, which palette-file textures do not have. Their size is in
    // GetTexWidth and GetTexHeight.
    return m_textureBase ? m_textureBase->GetWidth() : 0;
}

int TEXTUREMASTER::GetHeight() const
{
    return m_textureBase ? m_textureBase->GetHeight() : 0;
}

bool TEXTUREMASTER::IsCubeMap() const
{
    return m_textureBase && m_textureBase->IsCubeMap();
}

bool TEXTUREMASTER::StartRenderToTexture(bool clear)
{
    if (!m_textureBase)
    {
        LOG::e("%s> NULL texture base", "StartRenderToTexture");
        return false;
    }
    return m_textureBase->PLATFORMStartRenderToTexture(clear);
}

bool TEXTUREMASTER::EndRenderToTexture()
{
    return m_textureBase && m_textureBase->PLATFORMEndRenderToTexture();
}

bool TEXTUREMASTER::StartRenderToCubeTexture(int)
{
    return false;
}

bool TEXTUREMASTER::EndRenderToCubeTexture(int)
{
    return false;
}

bool TEXTUREMASTER::ReleaseResources()
{
    // The reference count stays untouched, which is how RecoverResources knows what to build
    // again. Textures read from files are left in place.
    if (m_refCount > 0 && IsRenderTarget(GetTextureType()))
        DestroyTexture();
    return true;
}

bool TEXTUREMASTER::RecoverResources()
{
    if (m_refCount > 0 && IsRenderTarget(GetTextureType()))
        BuildTexture();
    return true;
}

void TEXTUREMASTER::DeletePlatformTexture()
{
    // Deleting null is allowed, so builders can call this first without checking. It does not give
    // back the palette share; that is left to DestroyTexture.
    delete m_textureBase;
    m_textureBase = nullptr;
    m_texWidth = 0;
    m_texHeight = 0;
    m_texFormat = 0;
    // The descriptor and the texture object point into the palette file's memory and must not
    // outlive the share on it.
    m_tplDescriptor = nullptr;
    m_texObj = GXTexObj{};
}

// --- building ---

bool TEXTUREMASTER::BuildTexture()
{
    // Types without a case, such as Volume or Animation, build nothing. The code-built types have
    // none either, because their image or size is not kept in the master: they come back only
    // through their own build method.
    switch (GetTextureType())
    {
    case BITMAPTYPE_COLOR:
        BuildColorTexture();
        break;
    case BITMAPTYPE_DIFFUSE:
        BuildDiffuseTexture();
        break;
    case BITMAPTYPE_RENDERTOTEXTURE:
    case BITMAPTYPE_RENDERTOTEXTUREFLASH:
    case BITMAPTYPE_RENDERTOTEXTUREVIDEO:
        BuildRenderToTexture();
        break;
    default:
        break;
    }
    return true;
}

bool TEXTUREMASTER::DestroyTexture()
{
    // A pending load is called off first, since it writes the same members that are torn down
    // below.
    AbortLoadInBackground();
    // A flash texture gives its movie's binding back (the provider exists while the flash manager does).
    if (GetTextureType() == BITMAPTYPE_RENDERTOTEXTUREFLASH && s_flashProvider && g_RENDERTOTEXTUREManager)
        s_flashProvider->m_release(GetFlashMaster().S());
    // The pointers into the palette are dropped before the share goes back, because the last share
    // frees the file's bytes.
    DeletePlatformTexture();
    if (m_tplShare >= 0)
    {
        if (auto* manager = dynamic_cast<TEXTUREMANAGER*>(GetManager()))
            manager->DestroyTextureFromTPL(m_tplShare);
        // Resetting to -1 keeps a second DestroyTexture from giving the same share back twice.
        m_tplShare = -1;
    }
    return true;
}

bool TEXTUREMASTER::BuildColorTexture()
{
    DeletePlatformTexture();
    m_textureBase = TEXTUREBASECreator();
    // The owner link is how the platform texture reaches the master to write size and format into
    // it.
    if (m_textureBase)
        m_textureBase->SetOwner(this);
    return true;
}

// Nothing is copied out of the palette except the size and format: the texture object and the
// descriptor refer to its memory. The caller must hold a share for as long as the texture is
// bound.
bool TEXTUREMASTER::GetTextureFromTPL(TPLPalette* palette, int index)
{
    TPLDescriptor* descriptor = TPLGet(palette, static_cast<uint32_t>(index));
    if (!descriptor || !descriptor->textureHeader)
        return false;
    const TPLHeader& header = *descriptor->textureHeader;
    m_texWidth = header.width;
    m_texHeight = header.height;
    m_texFormat = header.format;
    m_tplDescriptor = descriptor;
    // Mipmapping is derived from the LOD range: 0 to 3 turns it on, 0 to 0 means a single level.
    const GXBool mipmap = header.minLOD != header.maxLOD ? GX_TRUE : GX_FALSE;
    const auto wrapS = static_cast<GXTexWrapMode>(header.wrapS);
    const auto wrapT = static_cast<GXTexWrapMode>(header.wrapT);
    // Colour-indexed texels need the variant that names a lookup table slot. Only the slot is set
    // here; the table itself is reached through the stored descriptor when the texture is bound.
    if (header.format == GX_TF_C4 || header.format == GX_TF_C8)
        GXInitTexObjCI(&m_texObj, header.data, header.width, header.height,
                       static_cast<GXCITexFmt>(header.format), wrapS, wrapT, mipmap, GX_TLUT0);
    else
        GXInitTexObj(&m_texObj, header.data, header.width, header.height,
                     static_cast<GXTexFmt>(header.format), wrapS, wrapT, mipmap);
    // Has to follow the initialisation above, which puts its own default filter and LOD settings
    // into the object.
    GXInitTexObjLOD(&m_texObj, static_cast<GXTexFilter>(header.minFilter),
                    static_cast<GXTexFilter>(header.magFilter), static_cast<float>(header.minLOD),
                    static_cast<float>(header.maxLOD), header.LODBias, GX_FALSE,
                    header.edgeLODEnable ? GX_TRUE : GX_FALSE, GX_ANISO_1);
    return true;
}

// A palette entry named by the texture index wins over DiffuseFile. All paths return true,
// failures included; a failed build shows only in the log and in a texture size of 0.
bool TEXTUREMASTER::BuildDiffuseTexture()
{
    if (m_tplFileNumber >= 0)
    {
        auto* manager = dynamic_cast<TEXTUREMANAGER*>(GetManager());
        TPLPalette* palette = manager ? manager->GetTPL(m_tplFileNumber) : nullptr;
        // The share is noted by whether the number lies in the table, not by whether a palette
        // came back. With 3 files, number 2 is recorded and number 3 is not.
        if (manager && static_cast<uint32_t>(m_tplFileNumber) < manager->GetPaletteTable().size())
            m_tplShare = m_tplFileNumber;
        if (!palette)
        {
            LOG::w("%s> there isn't any tlp texture loaded", "BuildDiffuseTexture");
            return true;
        }
        GetTextureFromTPL(palette, m_tplFileIndex);
        return true;
    }

    // Neither a palette-file entry nor an image file: the art folder itself is no image to load.
    const char* file = GetDiffuseFile().S();
    if (!file || !*file)
    {
        LOG::e("%s> texture %s has no entry in the texture index %s and no DiffuseFile: it is not drawn",
               "BuildDiffuseTexture", GetFullName(), TEXTUREMANAGER::INDEX_PATH);
        return true;
    }
    char path[600];
    // The prefix takes 9 of the 600 bytes and the terminator 1, which leaves 590 characters for
    // the file name; a longer one is cut off.
    std::snprintf(path, sizeof(path), "%s%s", "data/art/", file);
    IMAGELOADER* image = IMAGELOADERCreator();
    if (!image)
        return true;
    // The picture's rows go straight into the texels as they are decoded.
    bool built = false;
    // Assigned without deleting a previous texture, so the old one must be gone before this runs;
    // RebuildTexture sees to that by destroying first.
    m_textureBase = TEXTUREBASECreator();
    if (m_textureBase)
    {
        m_textureBase->SetOwner(this);
        built = m_textureBase->PLATFORMLoadFromFile(image, path);
    }
    if (!built)
    {
        LOG::e("%s> Error loading code created texture:%s", "BuildDiffuseTexture", GetFullName());
        // Removes a partly loaded texture together with any size it has already written, so the
        // master reads as 0 x 0.
        DeletePlatformTexture();
    }
    // The loader is needed only while decoding and is deleted whether or not the build worked.
    delete image;
    return true;
}

// Each of the three kinds finds its source by name, creates a target of the source's size and
// undoes its binding if that fails. The result is true even then. The old platform texture is
// deleted only after the source has been found.
bool TEXTUREMASTER::BuildRenderToTexture()
{
    const int type = GetTextureType();
    if (type == BITMAPTYPE_RENDERTOTEXTUREVIDEO)
    {
        auto* video = g_VIDEOManager ? dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->FindMaster(GetVideoMaster().S()))
                                     : nullptr;
        if (!video)
        {
            LOG::e("%s> Could not find video master: %s", "BuildRenderToTexture", GetVideoMaster().S());
            return true;
        }
        // Binds this master to the film before the target exists, so the failure branch below has
        // to release it again.
        video->AcquireMasterVideo(this);
        DeletePlatformTexture();
        m_textureBase = TEXTUREBASECreator();
        if (m_textureBase)
            m_textureBase->SetOwner(this);
        if (!m_textureBase ||
            !m_textureBase->PLATFORMCreateRenderToTexture(video->m_width, video->m_height,
                                                          RENDERTOTEXTURETYPE_LEA8R8G8B8, 1, RTTANTIALISING_NONE))
        {
            LOG::e("%s> Error Creating render to texture: %s", "BuildRenderToTexture", GetVideoMaster().S());
            DeletePlatformTexture();
            video->ReleaseMasterVideo();
        }
        return true;
    }
    if (type == BITMAPTYPE_RENDERTOTEXTUREFLASH)
    {
        const char* movie = GetFlashMaster().S();
        int width = 0;
        int height = 0;
        // Tests the provider first, as it is null while no flash manager exists. A successful
        // acquire fills in the size and must be matched by one release: in the failure branch
        // below or later in DestroyTexture.
        if (!s_flashProvider || !s_flashProvider->m_acquire(movie, this, &width, &height))
        {
            LOG::e("%s> Could not find flash master: %s", "BuildRenderToTexture", movie);
            return true;
        }
        DeletePlatformTexture();
        m_textureBase = TEXTUREBASECreator();
        if (m_textureBase)
            m_textureBase->SetOwner(this);
        if (!m_textureBase || !m_textureBase->PLATFORMCreateRenderToTexture(width, height, RENDERTOTEXTURETYPE_LEA8R8G8B8,
                                                                            1, RTTANTIALISING_NONE))
        {
            LOG::e("%s> Error Creating render to texture: %s", "BuildRenderToTexture", movie);
            DeletePlatformTexture();
            s_flashProvider->m_release(movie);
        }
        return true;
    }
    auto* target =
        g_RENDERTOTEXTUREManager
            ? dynamic_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->FindMaster(GetRTTMaster().S()))
            : nullptr;
    if (!target)
    {
        LOG::e("%s> Could not get render to texture template: %s", "BuildRenderToTexture",
               GetRTTMaster().S());
        return true;
    }
    DeletePlatformTexture();
    m_textureBase = TEXTUREBASECreator();
    if (m_textureBase)
        m_textureBase->SetOwner(this);
    // Size, format and antialiasing come from the template, but the mipmap count is this master's
    // own attribute.
    if (!m_textureBase || !m_textureBase->PLATFORMCreateRenderToTexture(
                              target->GetDesiredWidth(), target->GetDesiredHeight(),
                              static_cast<RENDERTOTEXTURETYPE>(target->GetType()), GetMipmaps(),
                              static_cast<RTTANTIALISING>(target->GetAntialising())))
    {
        LOG::e("%s> Error Creating render to texture: %s", "BuildRenderToTexture", GetRTTMaster().S());
        DeletePlatformTexture();
        return true;
    }
    // Done only after success, so the template never refers to a failed target. The size is read
    // back from the platform texture rather than repeated from the desired one.
    target->SetTextureMasterId(GetSafeId());
    target->SetRealDimension(m_textureBase->GetWidth(), m_textureBase->GetHeight());
    return true;
}

bool TEXTUREMASTER::BuildCodeCreatedTexture(IMAGELOADER* image)
{
    // Set on the record directly, because the public SetTextureType would turn this type into
    // None.
    m_typeRecord.SetTextureType(BITMAPTYPE_CODECREATED);
    // ResizeTextures rebuilds the masters that allow resizing, and BuildTexture could not recreate
    // this one without its image.
    m_flags &= ~FLAG_ALLOWRESIZE;
    DeletePlatformTexture();
    m_textureBase = TEXTUREBASECreator();
    // Creation and image are checked together; the cleanup copes with either being null. Unlike
    // the attribute-driven builders, this one reports failure to its caller.
    if (!m_textureBase || !image)
    {
        LOG::e("%s> Error loading code created texture:%s", "BuildCodeCreatedTexture", GetFullName());
        DeletePlatformTexture();
        return false;
    }
    m_textureBase->SetOwner(this);
    if (!m_textureBase->PLATFORMLoadFromImage(image, m_mipmaps, false))
    {
        LOG::e("%s> Error loading code created texture:%s", "BuildCodeCreatedTexture", GetFullName());
        DeletePlatformTexture();
        return false;
    }
    return true;
}

// The size and format arguments are not read. The result tells only whether a platform texture
// object was created.
bool TEXTUREMASTER::BuildEmptyTexture(int, int, int)
{
    m_typeRecord.SetTextureType(BITMAPTYPE_EMPTY);
    m_flags &= ~FLAG_ALLOWRESIZE;
    DeletePlatformTexture();
    m_textureBase = TEXTUREBASECreator();
    if (m_textureBase)
        m_textureBase->SetOwner(this);
    return m_textureBase != nullptr;
}

// Makes a target without any template: the caller gives the size, and no master is looked up or
// told about the result.
bool TEXTUREMASTER::BuildRenderToTexturePrivate(int width, int height)
{
    m_typeRecord.SetTextureType(BITMAPTYPE_RENDERTOTEXTUREPRIVATE);
    DeletePlatformTexture();
    m_textureBase = TEXTUREBASECreator();
    if (m_textureBase)
    {
        m_textureBase->SetOwner(this);
        if (m_textureBase->PLATFORMCreateRenderToTexture(width, height, RENDERTOTEXTURETYPE_COLOR, 0,
                                                         RTTANTIALISING_NONE))
            return true;
    }
    // Reached both when no platform texture could be created and when its render target failed;
    // success has returned above.
    LOG::e("%s> Error Creating private render to texture", "BuildRenderToTexturePrivate");
    DeletePlatformTexture();
    return false;
}
