// The texture manager: lookups that build or add masters, the walks over all masters, the texture index and
// the palette-file cache.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "foundation/Log.h"
#include "materials/ImageLoader.h"
#include "materials/Texture.h"
#include "materials/TextureBaseWii.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"

// Finds or adds texture masters by name, walks the master list for rebuilds and renderer resets,
// and ties masters to shared palette files. OnLoad passes the index bytes to ReadTextureIndex,
// which numbers each distinct palette name and stores the number on the master through
// SetTplBinding. GetTPL and DestroyTextureFromTPL take such a number as a slot in m_palettes: the
// file is loaded on demand, counted per share and freed with the last one. Loading, counting and
// freeing happen under m_paletteLock.
KORVAN_RESOURCEMANAGER_DEFINE(TEXTURE)

namespace
{

// Bounded little-endian reads over the index bytes.
class INDEXREADER
{
public:
    INDEXREADER(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

    bool U32(uint32_t* value)
    {
        // m_position never passes m_size, so the subtraction cannot wrap; adding 4 to the position
        // instead could overflow near the top of the range.
        if (m_size - m_position < 4)
            return false;
        // The top byte is widened to unsigned before its shift, so a value of 128 or more does not
        // reach the sign bit of an int. Bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
        const uint8_t* p = m_data + m_position;
        *value = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        m_position += 4;
        return true;
    }
    bool I16(int* value)
    {
        if (m_size - m_position < 2)
            return false;
        // The cast to 16 bits restores the sign: two bytes of 255 make 65535, which becomes -1.
        const uint8_t* p = m_data + m_position;
        *value = static_cast<int16_t>(p[0] | p[1] << 8);
        m_position += 2;
        return true;
    }
    // A length-prefixed string.
    bool Text(std::string* text)
    {
        uint32_t length = 0;
        // The length is checked against the bytes left before anything is copied. On failure the
        // four length bytes may already be consumed, so a caller has to stop rather than retry.
        if (!U32(&length) || m_size - m_position < length)
            return false;
        text->assign(reinterpret_cast<const char*>(m_data + m_position), length);
        m_position += length;
        return true;
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_position = 0;
};
} // namespace

TEXTUREMANAGER::TEXTUREMANAGER()
{
    SetTemplateName("TEXTURE");
}

TEXTUREMANAGER::~TEXTUREMANAGER()
{
    ReleaseResources();
    // The masters give their palette shares back before the table goes.
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        static_cast<TEXTUREMASTER*>(master)->DestroyTexture();
    // Share counts are ignored here, so no palette pointer obtained from GetTPL may be used after
    // this. Each palette is unbound before the file bytes it was bound to are freed.
    for (TPLDATA& palette : m_palettes)
    {
        TPLUnbind(palette.data);
        delete[] palette.file;
    }
    m_palettes.clear();
}

void TEXTUREMANAGER::Init()
{
    // GetTPL uses a palette number as a position in m_palettes, so counting has to start at 0
    // while that vector is still empty.
    m_nextPaletteNumber = 0;
}

RESOURCEMASTER* TEXTUREMANAGER::NewMaster(const char* name)
{
    return new TEXTUREMASTER(this, name);
}

const char* TEXTUREMANAGER::GetResourceTypeCode()
{
    return "ZRTT";
}

void TEXTUREMANAGER::Step()
{
    RESOURCEMANAGER::Step();
}

int TEXTUREMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_TEXTUREMASTERId;
}

void TEXTUREMANAGER::OnRendererResetRelease()
{
    ReleaseResources();
}

void TEXTUREMANAGER::OnRendererResetRecover()
{
    RecoverResources();
}

// --- lookups ---

TEXTUREMASTER* TEXTUREMANAGER::AcquireTexture(const char* name)
{
    // The caller gets a counted reference and has to release it, whereas GetBitmap hands out the
    // master without counting.
    auto* master = static_cast<TEXTUREMASTER*>(GetMaster(name));
    if (master)
        master->AcquireRef();
    return master;
}

TEXTUREMASTER* TEXTUREMANAGER::GetBitmap(const char* diffuse, const char* opacity)
{
    if (!diffuse)
    {
        LOG::e("%s> null diffuse", "GetBitmap");
        return nullptr;
    }
    // The value only triggers the warning; the lookup below uses diffuse alone.
    if (opacity)
        LOG::w("%s> Opacity is an obsolete parameter. You have improperly converted textures or shaders",
               "GetBitmap");
    return static_cast<TEXTUREMASTER*>(GetMaster(diffuse));
}

TEXTUREMASTER* TEXTUREMANAGER::GetRTTBitmap(const char* name)
{
    if (!name)
    {
        LOG::e("%s> null renderToTextureName", "GetRTTBitmap");
        return nullptr;
    }
    char fullName[600];
    std::snprintf(fullName, sizeof(fullName), "rtt/%s", name);
    // The master is set up once, when it is first added; later calls return it unchanged. For the
    // name "mirror" the master is "rtt/mirror", while InitRenderToTexture receives plain "mirror".
    auto* master = static_cast<TEXTUREMASTER*>(FindMaster(fullName));
    if (!master)
    {
        master = static_cast<TEXTUREMASTER*>(AddMaster(fullName));
        if (master)
            master->InitRenderToTexture(name);
    }
    return master;
}

TEXTUREMASTER* TEXTUREMANAGER::GetCodeCreatedTexture(const char* name, IMAGELOADER* image)
{
    // No FindMaster comes first, unlike in GetRTTBitmap, so the image is built into the master on
    // every call that yields one.
    auto* master = static_cast<TEXTUREMASTER*>(AddMaster(name));
    if (master)
        master->BuildCodeCreatedTexture(image);
    return master;
}

// --- walks ---

void TEXTUREMANAGER::ResizeTextures()
{
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
    {
        auto* texture = static_cast<TEXTUREMASTER*>(master);
        if (texture->GetAllowResize())
            texture->RebuildTexture();
    }
}

void TEXTUREMANAGER::ReloadTextures()
{
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        static_cast<TEXTUREMASTER*>(master)->RebuildTexture();
}

// Masters stay in the list, so RecoverResources can later visit the same ones. The destructor uses
// this walk too, before it destroys the textures.
void TEXTUREMANAGER::ReleaseResources()
{
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        static_cast<TEXTUREMASTER*>(master)->ReleaseResources();
}

void TEXTUREMANAGER::RecoverResources()
{
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        static_cast<TEXTUREMASTER*>(master)->RecoverResources();
}

// Returns a byte estimate for the masters themselves, without pixel data. A 9-character name adds
// the object size plus 10, and 4 more if a texture base exists. Verbose only adds a log line per
// referenced master.
int TEXTUREMANAGER::RenderDump(bool verbose)
{
    int masters = 0;
    int referenced = 0;
    int bytes = 0;
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
    {
        auto* texture = static_cast<TEXTUREMASTER*>(master);
        ++masters;
        if (texture->GetRefCount() > 0)
        {
            ++referenced;
            if (verbose)
                LOG::i("%s> %s has %d copies", "RenderDump", texture->GetFullName(), texture->GetRefCount());
        }
        bytes += static_cast<int>(sizeof(TEXTUREMASTER) + std::strlen(texture->GetName().S()) + 1);
        if (texture->GetTextureBase())
            bytes += 4;
    }
    LOG::i("%s> Detected %d masters from which %d have textures created", "RenderDump", masters, referenced);
    return bytes;
}

// --- the texture index ---

void TEXTUREMANAGER::OnLoad()
{
    RESOURCEMANAGER::OnLoad();
    // A missing index is the index's own failure, not the fatal path of a missing content file.
    if (!g_fileSystem || !g_fileSystem->Exists(INDEX_PATH))
    {
        LOG::e("Can't open texture index file, no textures will be visible!!!");
        return;
    }
    FILELOADER* loader = FILELOADERCreator();
    if (!loader)
        return;
    if (!loader->Open(INDEX_PATH, false))
    {
        LOG::e("Can't open texture index file, no textures will be visible!!!");
        delete loader;
        return;
    }
    const char* data = loader->GetFileInBuffer();
    // ReadTextureIndex copies the text it keeps and logs its own failures, so its result is not
    // needed and the loader can be deleted right after.
    if (data)
        ReadTextureIndex(reinterpret_cast<const uint8_t*>(data), loader->GetFileSize());
    else
        LOG::e("Texture index file %s is damaged, no entry could be read", INDEX_PATH);
    delete loader;
}

// The data is a count, then for each entry a master name, a palette name and a signed 16-bit
// index. Starting from number 0, entries using palettes p, q and p get 0, 1 and 0, with two
// records added to m_palettes.
bool TEXTUREMANAGER::ReadTextureIndex(const uint8_t* data, uint32_t size)
{
    INDEXREADER reader(data, size);
    uint32_t count = 0;
    if (!reader.U32(&count))
    {
        LOG::e("Texture index file %s is damaged, no entry could be read", INDEX_PATH);
        return false;
    }
    std::map<std::string, uint32_t> numbers;
    std::string masterName;
    std::string paletteName;
    for (uint32_t entry = 0; entry < count; ++entry)
    {
        int index = 0;
        if (!reader.Text(&masterName) || !reader.Text(&paletteName) || !reader.I16(&index))
        {
            LOG::e("Texture index file %s is damaged, the entries from %u on are ignored", INDEX_PATH, entry);
            return false;
        }
        // The index never creates masters. An unknown name ends the read, but bindings made by
        // earlier entries stay in place.
        auto* master = static_cast<TEXTUREMASTER*>(FindMaster(masterName.c_str()));
        if (!master)
        {
            LOG::e("Texture index file is out of date, you should save texture resources with the editor");
            return false;
        }
        auto known = numbers.find(paletteName);
        uint32_t number;
        if (known == numbers.end())
        {
            TPLDATA record;
            record.number = m_nextPaletteNumber;
            std::snprintf(record.name, sizeof(record.name), "%s", paletteName.c_str());
            // The record is appended in the same step that uses up a number, which keeps number
            // and vector position equal.
            m_palettes.push_back(record);
            number = m_nextPaletteNumber++;
            numbers.emplace(paletteName, number);
        }
        else
        {
            number = known->second;
        }
        master->SetTplBinding(static_cast<int>(number), index);
    }
    return true;
}

// --- the palette cache ---

TPLPalette* TEXTUREMANAGER::GetTPL(long number)
{
    // A negative number turns into a huge unsigned one, so this single comparison rejects both
    // ends of the range.
    if (static_cast<unsigned long>(number) >= m_palettes.size())
        return nullptr;
    // The lock is held across the whole load, so two threads asking for the same palette cannot
    // both load it.
    OSLockMutex(&m_paletteLock);
    TPLDATA& record = m_palettes[static_cast<size_t>(number)];
    if (!record.data)
    {
        char path[600];
        std::snprintf(path, sizeof(path), "%s%s.tpl", "data/art/", record.name);
        if (g_fileSystem && g_fileSystem->Exists(path))
        {
            FILELOADER* loader = FILELOADERCreator();
            if (loader && loader->Open(path, false))
            {
                const uint32_t size = loader->GetFileSize();
                const char* bytes = size ? loader->GetFileInBuffer() : nullptr;
                if (bytes)
                {
                    // The bytes are copied because the bound palette has to outlive the loader.
                    // The nothrow form gives null on exhaustion instead of throwing past the
                    // unlock. The extra zero byte is not counted in the size given to TPLBind.
                    record.file = new (std::nothrow) uint8_t[size + 1ul];
                    if (record.file)
                    {
                        std::memcpy(record.file, bytes, size);
                        record.file[size] = 0;
                        record.data = TPLBind(record.file, size);
                        if (!record.data)
                        {
                            // With data left null, the next GetTPL for this number tries the load
                            // again.
                            delete[] record.file;
                            record.file = nullptr;
                        }
                    }
                }
                loader->Close();
            }
            delete loader;
        }
    }
    // A share is counted even when the load failed and null is returned, so each call with a
    // number in range needs its own DestroyTextureFromTPL.
    ++record.shares;
    TPLPalette* palette = record.data;
    OSUnlockMutex(&m_paletteLock);
    return palette;
}

void TEXTUREMANAGER::DestroyTextureFromTPL(long number)
{
    if (static_cast<unsigned long>(number) >= m_palettes.size())
        return;
    OSLockMutex(&m_paletteLock);
    TPLDATA& record = m_palettes[static_cast<size_t>(number)];
    // After two GetTPL calls the first release leaves 1 and keeps the file; the second reaches 0
    // and frees it. The pointers are reset so that a later GetTPL loads the file afresh.
    if (--record.shares <= 0)
    {
        TPLUnbind(record.data);
        record.data = nullptr;
        delete[] record.file;
        record.file = nullptr;
    }
    OSUnlockMutex(&m_paletteLock);
}
