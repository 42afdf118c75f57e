// The disc Home Button Menu: its factory and the loading and freeing of the menu's files.
#include "app/HomeMenuWiiDisc.h"

#include "foundation/Log.h"
#include "foundation/ShortString.h"
#include "gx/GX.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"
#include "sc/SC.h"
#include "vi/VI.h"

namespace
{
// Used both to allocate the block and to tell HBMCreateSound its length, so the two cannot differ.
constexpr uint32_t SOUND_WORK_SIZE = 0x18700;
constexpr uint32_t MENU_MEMORY_SIZE = 0x80000;
// Menu time per frame relative to 60 Hz: 60 / 50 = 1.2, so animations last equally long at either
// rate.
constexpr float FRAME_DELTA_50HZ = 1.2f;
constexpr float FRAME_DELTA_60HZ = 1.0f;
// This is 416 / 304, the ratio of the half widths the base class uses for its 16:9 and 4:3
// projections.
constexpr float ADJUST_16_9 = 1.3684211f;
constexpr uint32_t TV_FORMAT_50HZ = 1;
constexpr uint8_t ASPECT_4_3 = 0;

// The layout archive of each console language; other languages take the first.
constexpr const char* LAYOUT_ARCHIVES[] = {"/homeBtn.arc",     "/homeBtn_ENG.arc", "/homeBtn_GER.arc",
                                           "/homeBtn_FRA.arc", "/homeBtn_SPA.arc", "/homeBtn_ITA.arc",
                                           "/homeBtn_NED.arc", "/homeBtn_CHN.arc", nullptr,
                                           "/homeBtn_KOR.arc"};
constexpr unsigned LAYOUT_LANGUAGES = sizeof(LAYOUT_ARCHIVES) / sizeof(LAYOUT_ARCHIVES[0]);
} // namespace

HOMEMENUWIIBASE* HOMEMENUWIIDISCCreate()
{
    return new HOMEMENUWIIDISC();
}

HOMEMENUWIIDISC::~HOMEMENUWIIDISC()
{
    // The icon's texels are read when the GPU runs the draws issued with them.
    if (m_banIcon)
        GXDrawDone();
    // The palette was bound to the file's block, so it is unbound before that block is freed.
    TPLUnbind(m_banIcon);
    m_banIcon = nullptr;
    FreeBlock(m_banIconFile);
}

void* HOMEMENUWIIDISC::LoadFile(const char* name, uint32_t* size)
{
    // Set first, so each early return and failure below leaves a size of 0.
    if (size)
        *size = 0;
    FIXEDSTRING<512, char> path;
    path.Print("%s%s", m_dataPath, name);
    // A missing file gives no block: the loader is not asked, since it takes the fatal path for it.
    if (!g_fileSystem || !g_fileSystem->Exists(path.S()))
        return nullptr;
    FILELOADER* loader = FILELOADERCreator();
    if (!loader)
        return nullptr;
    void* block = nullptr;
    if (loader->Open(path.S(), false))
    {
        uint32_t length = loader->GetFileSize();
        // An empty file has length 0, for which AllocateBlock gives null, so nothing is copied.
        block = AllocateBlock(length);
        // A failed read gives the block back; FreeBlock also nulls it, so the caller sees the same
        // null as for a missing file.
        if (block && !loader->CopyFileToBuffer(static_cast<char*>(block), static_cast<int>(length)))
            FreeBlock(block);
        if (block && size)
            *size = length;
        loader->Close();
    }
    delete loader;
    return block;
}

void HOMEMENUWIIDISC::Init()
{
    uint32_t size = 0;
    m_banIconFile = LoadFile("/homeBtnIcon.tpl", &size);
    if (m_banIconFile)
        m_banIcon = TPLBind(m_banIconFile, size);
    // Covers both a missing file and one that TPLBind did not accept; in the second case the block
    // is still held and is freed here.
    if (!m_banIcon)
    {
        FreeBlock(m_banIconFile);
        m_disabled = true;
        LOG::e("%s> Ban icon not found", "Init");
    }
}

void HOMEMENUWIIDISC::InitHBM()
{
    unsigned language = SCGetLanguage();
    // Language 9 picks the Korean archive, while 8 has a null entry and 10 or more lies outside
    // the table; both fall back to the first archive.
    const char* layoutName = language < LAYOUT_LANGUAGES ? LAYOUT_ARCHIVES[language] : nullptr;
    if (!layoutName)
    {
        layoutName = LAYOUT_ARCHIVES[0];
        // The language is also passed on as the region below, so it has to match the archive that
        // is loaded.
        language = 0;
    }
    m_dataInfo.layoutBuf = LoadFile(layoutName, nullptr);
    m_dataInfo.spkSeBuf = LoadFile("/SpeakerSe.arc", nullptr);
    m_dataInfo.msgBuf = LoadFile("/home_nosave.csv", nullptr);
    m_dataInfo.configBuf = LoadFile("/config.txt", nullptr);
    m_dataInfo.backFlag = 0;
    m_dataInfo.region = static_cast<int32_t>(language);
    m_dataInfo.cursor = 0;
    m_dataInfo.messageFlag = 1;
    m_dataInfo.configBufSize = 0;
    m_dataInfo.frameDelta = VIGetTvFormat() == TV_FORMAT_50HZ ? FRAME_DELTA_50HZ : FRAME_DELTA_60HZ;
    m_dataInfo.adjust = SCGetAspectRatio() == ASPECT_4_3 ? HBMVec2{1.0f, 1.0f} : HBMVec2{ADJUST_16_9, 1.0f};
    m_dataInfo.allocator = nullptr;
    m_soundData = LoadFile("/HomeButtonSe.arc", nullptr);
    m_soundWork = AllocateBlock(SOUND_WORK_SIZE);
    LOG::i("START HBM");
    // Held from here until the end of CleanupHBM, for as long as the menu is open, so every
    // opening has to reach that method on the same thread.
    OSLockMutex(&g_HBMReadErrorExcluder);
    m_dataInfo.mem = AllocateBlock(MENU_MEMORY_SIZE);
    m_dataInfo.memSize = MENU_MEMORY_SIZE;
    // Needs the record complete, with its files and working memory, so everything above comes
    // first.
    HBMCreate(&m_dataInfo);
    HBMInit();
    HBMSetAdjustFlag(1);
    HBMCreateSound(m_soundData, m_soundWork, SOUND_WORK_SIZE);
}

void HOMEMENUWIIDISC::CleanupHBM()
{
    // The menu and its sound are deleted before their buffers are freed, since they work on those
    // blocks until then.
    HBMDelete();
    HBMDeleteSound();
    FreeBlock(m_dataInfo.configBuf);
    FreeBlock(m_dataInfo.layoutBuf);
    FreeBlock(m_dataInfo.msgBuf);
    FreeBlock(m_dataInfo.spkSeBuf);
    FreeBlock(m_dataInfo.mem);
    FreeBlock(m_soundData);
    FreeBlock(m_soundWork);
    LOG::i("RESUME FROM HBM");
    // Released last, once the menu is gone and its blocks are back in the heap.
    OSUnlockMutex(&g_HBMReadErrorExcluder);
}
