// The game's save data: the record, its request sequence on the save system and the storage messages.
#include "game/MoonvaleSaveContent.h"

#include <cstring>
#include <cwchar>

#include "app/App.h"
#include "app/Game.h"
#include "foundation/Log.h"
#include "game/GameQV.h"
#include "game/LockedContent.h"
#include "game/PuzzleType.h"
#include "gui/GuiMessageSystem.h"
#include "gui/widgets/GuiPicture.h"
#include "resources/Resources.h"
#include "text/UniStringsManager.h"

namespace
{
// Must fit in two bits, since BANNER_SetIconSpeed packs one such value per icon; 3 is the largest
// that does.
constexpr uint16_t ICON_SPEED = 3;
constexpr uint32_t BANNER_ICON_ANIMATION_FLAG = 0x10;

// Both names serve for finding and for creating: the callbacks compare listed names with them and
// pass them on when making the content and file. Changing either leaves existing saves unfound.
constexpr const wchar_t* CONTENT_NAME = L"TriviaData";
constexpr const wchar_t* FILE_NAME = L"trivia.bin";
constexpr const char* HOME_BANNER_FILE = "banner.bin";
// The space a new save needs: file-system blocks and inodes.
constexpr uint32_t SAVE_BLOCKS = 4;
constexpr uint32_t SAVE_INODES = 3;

// Console language codes.
constexpr int LANGUAGE_ENGLISH = 1;
constexpr int LANGUAGE_FRENCH = 3;
constexpr int LANGUAGE_SPANISH = 4;
constexpr int LANGUAGE_DUTCH = 6;

// The named strings of the storage messages, replaced by their regional variants.
constexpr const char* STORAGE_TEXTS[] = {"messages/notenoughmemoryinode", "messages/notenoughmemoryblock",
                                         "buttons/gotodatamanagement", "messages/fileiscorrupt"};

// Stores the high byte first whatever the machine's own order: 0x0102 becomes the bytes 01 02.
// Get16 undoes it.
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
uint16_t Get16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
uint32_t Get32(const uint8_t* p)
{
    // The bytes are widened to unsigned before the shift, because a byte of 0x80 or more shifted
    // by 24 as a signed int would run into the sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The offset of a type's asked list in the stored form.
uint32_t ListOffset(int type)
{
    // Each list before this one takes its full capacity, not its current count, so a list's place
    // never moves as entries are added. Type 0 starts at byte 32; a preceding list with room for
    // 10 entries would push the next one 80 bytes further.
    uint32_t offset = GAMETRACKDATA::OFFSET_ASKED;
    for (int t = 0; t < type; ++t)
        offset += uint32_t(ASKEDQUESTIONS::CAPACITY[t]) * GAMETRACKDATA::ENTRY_SIZE;
    return offset;
}

// Copies the text of the variant named name plus suffix over the text of name, so screens go on
// using the plain name. With "_UK", "messages/fileiscorrupt" takes the text of
// "messages/fileiscorrupt_UK". Does nothing without a string manager or when the plain name is
// unknown.
void ReplaceText(const char* name, const char* suffix)
{
    if (!g_UNISTRINGSManager || !g_UNISTRINGSManager->FindMaster(name))
        return;
    // The longest name in STORAGE_TEXTS with "_FRENCH" needs 36 characters and a terminator;
    // snprintf would cut off a longer one.
    char variant[96];
    std::snprintf(variant, sizeof variant, "%s%s", name, suffix);
    g_UNISTRINGSManager->SetText(name, g_UNISTRINGSManager->GetText(variant, L""));
}
} // namespace

// The record.

void GAMETRACKDATA::Write(uint8_t* bytes) const
{
    // Clears the gaps between fields and the unused list places, so that the checksum depends on
    // the record alone and not on what the buffer held before.
    std::memset(bytes, 0, SIZE);
    bytes[0] = version;
    // This is the field as it stands, possibly from an earlier state of the record.
    // WriteWithChecksum replaces it in the buffer once the other bytes are in place.
    Put32(bytes + OFFSET_CHECKSUM, checksum);
    for (int type = 0; type < PUZZLE_TYPE_COUNT; ++type)
    {
        const int count = m_askedQuestions.Count(type);
        // The ten counts lie side by side, two bytes each, from byte 8: type 3 has its count at
        // byte 14. They end at byte 28, and the lists begin at 32.
        Put16(bytes + OFFSET_TRACKING + 2 * type, uint16_t(count));
        uint8_t* entry = bytes + ListOffset(type);
        for (int i = 0; i < count; ++i, entry += ENTRY_SIZE)
        {
            const SAFEID& id = m_askedQuestions.Entry(type, i);
            // An entry takes 8 bytes: four for the serial, two for the index and two for the type.
            // Read rebuilds a SAFEID from the same places, so both must change together.
            Put32(entry, uint32_t(id.GetSerial()));
            Put16(entry + 4, uint16_t(id.GetIndex()));
            Put16(entry + 6, uint16_t(id.GetType()));
        }
    }
    bytes[OFFSET_SKIP_INTRO] = skipIntro;
    uint32_t volumeBits;
    // The float's bit pattern goes through an integer to get the fixed byte order; memcpy does
    // this without breaking the aliasing rules. A volume of 1.0 is stored as 3F 80 00 00.
    std::memcpy(&volumeBits, &volume, sizeof volumeBits);
    Put32(bytes + OFFSET_VOLUME, volumeBits);
    bytes[OFFSET_MUSIC_ON_OFF] = musicOnOff;
    Put32(bytes + OFFSET_ACCUMULATED_SCORE, uint32_t(accumulatedScore));
    std::memcpy(bytes + OFFSET_CONTENT_VIEWED, contentViewed, CONTENT_FLAG_COUNT);
    Put32(bytes + OFFSET_MEDIA_INDEX, uint32_t(mediaIndex));
    Put32(bytes + OFFSET_RICH_INDEX, uint32_t(richIndex));
}

// Everything that can be refused is checked before the first member is assigned, so a failure
// halfway leaves the record whole. It does not test the checksum or the version: the caller does
// that first.
bool GAMETRACKDATA::Read(const uint8_t* bytes, uint32_t size)
{
    if (!bytes || size < SIZE)
        return false;
    const int32_t media = int32_t(Get32(bytes + OFFSET_MEDIA_INDEX));
    const int32_t rich = int32_t(Get32(bytes + OFFSET_RICH_INDEX));
    // The positions must lie inside their rotations, because ReloadData hands them straight to
    // PUZZLETYPEMANAGER.
    if (media < 0 || media >= MEDIA_LIST_LENGTH || rich < 0 || rich >= RICH_MEDIA_LIST_LENGTH)
    {
        LOG::w("GAMETRACKDATA::Read> rotation position out of range (media %d, rich %d)", media, rich);
        return false;
    }
    // The lists are collected here and copied to the member only after all of them pass; restoring
    // into the member directly would leave a mix of old and new lists on failure.
    ASKEDQUESTIONS asked;
    // Reused for each type. The loop below fills it up to that type's capacity, so it must be at
    // least as long as the largest list.
    SAFEID entries[480];
    for (int type = 0; type < PUZZLE_TYPE_COUNT; ++type)
    {
        // The count is read as signed: stored bytes FF FF give -1, for which the loop copies
        // nothing and Restore gets the -1 to judge. A count above the capacity stops the copying
        // at the capacity but still reaches Restore unchanged.
        const int count = int16_t(Get16(bytes + OFFSET_TRACKING + 2 * type));
        const uint8_t* entry = bytes + ListOffset(type);
        for (int i = 0; i < count && i < ASKEDQUESTIONS::CAPACITY[type]; ++i, entry += ENTRY_SIZE)
            entries[i] = SAFEID(int32_t(Get32(entry)), int16_t(Get16(entry + 4)),
                                SAFEIDTYPE(int16_t(Get16(entry + 6))));
        if (!asked.Restore(type, count, entries))
        {
            LOG::w("GAMETRACKDATA::Read> asked list %d holds %d entries of %d", type, count,
                   ASKEDQUESTIONS::CAPACITY[type]);
            return false;
        }
    }
    version = bytes[0];
    checksum = Get32(bytes + OFFSET_CHECKSUM);
    m_askedQuestions = asked;
    skipIntro = bytes[OFFSET_SKIP_INTRO];
    const uint32_t volumeBits = Get32(bytes + OFFSET_VOLUME);
    std::memcpy(&volume, &volumeBits, sizeof volume);
    musicOnOff = bytes[OFFSET_MUSIC_ON_OFF];
    accumulatedScore = int32_t(Get32(bytes + OFFSET_ACCUMULATED_SCORE));
    std::memcpy(contentViewed, bytes + OFFSET_CONTENT_VIEWED, CONTENT_FLAG_COUNT);
    mediaIndex = media;
    richIndex = rich;
    return true;
}

// The checksum covers bytes from 8 on and is itself stored at 4, so it can be computed after Write
// and then put in without changing its own result.
void GAMETRACKDATA::WriteWithChecksum(uint8_t* bytes)
{
    Write(bytes);
    checksum = Checksum(bytes);
    Put32(bytes + OFFSET_CHECKSUM, checksum);
}

// Runs over the 1,410 big-endian words from byte 8 to the end of the record. Each word is added to
// its index and the high half of the word before, then multiplied by its index, so order counts as
// well as content. Words 0x00020000 and 0x00000005 give 0 and then 1 * (5 + 1 + 2) = 8. The sum
// wraps at 32 bits; any change to the formula makes stored saves fail CheckCRC.
uint32_t GAMETRACKDATA::Checksum(const uint8_t* bytes)
{
    uint32_t sum = 0;
    uint32_t previousHigh = 0;
    for (uint32_t i = 0; i < (SIZE - OFFSET_TRACKING) / 4; ++i)
    {
        const uint32_t word = Get32(bytes + OFFSET_TRACKING + 4 * i);
        sum += i * (word + i + previousHigh);
        previousHigh = word >> 16;
    }
    return sum;
}

// Sets only the field in memory, through a temporary stored form. The write steps compute the
// checksum again from the bytes they store.
void GAMETRACKDATA::UpdateCRC()
{
    uint8_t bytes[SIZE];
    Write(bytes);
    checksum = Checksum(bytes);
}

bool GAMETRACKDATA::CheckCRC(const void* data, uint32_t size)
{
    // A longer file is checked on its record: storage never shortens a file that is written over, so a long
    // file could never be repaired by a rewrite.
    if (!data || size < SIZE)
    {
        LOG::w("GAMETRACKDATA::CheckCRC> a record of %u bytes", size);
        return false;
    }
    // Only the first SIZE bytes are copied and checked, so the 16 bytes of padding in a 5,664-byte
    // file play no part.
    uint8_t scratch[SIZE];
    std::memcpy(scratch, data, SIZE);
    return Checksum(scratch) == Get32(scratch + OFFSET_CHECKSUM);
}

// The request sequence.

MOONVALESAVECONTENT::MOONVALESAVECONTENT(TRIVIASAVE* owner) : SAVEGAMECONTEXT(nullptr), m_owner(owner) {}

bool MOONVALESAVECONTENT::ManageCorruptError(SGC_ERROR error)
{
    return m_owner->ManageCorruptError(error);
}

void MOONVALESAVECONTENT::EndRequest(SAVEREQUEST* request)
{
    m_owner->Holder().EndRequest(request);
}

// First step of each request. The user pointer is the SAVEREQUEST, and every way out must either
// start another storage call with it or end it through EndRequest; otherwise the requests waiting
// behind it would never start.
void MOONVALESAVECONTENT::OnLoadContentsCompleted(SGC_ERROR error, SAVEGAMECONTEXTDATA data, void* user)
{
    SAVEREQUEST* request = static_cast<SAVEREQUEST*>(user);
    if (ManageCorruptError(error))
    {
        EndRequest(request);
        return;
    }
    for (uint32_t i = 0; i < data.m_count; ++i)
    {
        if (data.m_leafNames[i] && std::wcscmp(data.m_leafNames[i], CONTENT_NAME) == 0)
        {
            MountContent(data.m_ids[i], request);
            return;
        }
    }
    // The content is not there: a save makes it and goes on in OnNewContentCompleted, while a load
    // has nothing to read and ends here. No unmount is needed, as nothing was mounted.
    if (request->m_save)
    {
        NewContent(CONTENT_NAME, CONTENT_NAME, request, 0);
        return;
    }
    LOG::l("%s> file not found", "OnLoadContentsCompleted");
    m_owner->OnNothingToLoad();
    EndRequest(request);
}

void MOONVALESAVECONTENT::OnNewContentCompleted(SGC_ERROR error, int contentId, void* user)
{
    SAVEREQUEST* request = static_cast<SAVEREQUEST*>(user);
    if (error != SGC_ERROR_NONE)
    {
        // A refused content has no id of its own (the 0 it comes with names another content): the request
        // ends with the storage message of its result.
        LOG::e("%s> the content was not made (%d)", "OnNewContentCompleted", error);
        // Corrupt data is handled first, with its own message; the space message is for a refusal
        // due to lack of space. Other errors are only logged.
        if (!ManageCorruptError(error) && error == SGC_ERROR_NO_SPACE)
        {
            LOG::l("Not enough memory");
            m_owner->OnNoSpace();
        }
        EndRequest(request);
        return;
    }
    request->m_contentId = contentId;
    uint8_t bytes[GAMETRACKDATA::SIZE];
    // The record is turned into bytes now, not when the save was asked for, so the file gets the
    // record's current state together with a matching checksum.
    request->m_record->WriteWithChecksum(bytes);
    CreateNewFile(contentId, SAVEGAMEFILEDATA{FILE_NAME, bytes, GAMETRACKDATA::SIZE, 0}, request);
}

void MOONVALESAVECONTENT::WriteRecord(SAVEREQUEST* request, int fileId)
{
    // The padding after the record is zero.
    uint8_t bytes[GAMETRACKDATA::PADDED_SIZE] = {};
    request->m_record->WriteWithChecksum(bytes);
    SAVEGAMEFILEDATA file{FILE_NAME, bytes, GAMETRACKDATA::PADDED_SIZE, fileId};
    // A file id of -1 means the mounted content has no such file, as can happen when an earlier
    // save stopped after making the content; the file is then created.
    if (fileId >= 0)
        WriteToFile(request->m_contentId, file, request);
    else
        CreateNewFile(request->m_contentId, file, request);
}

void MOONVALESAVECONTENT::OnMountContentCompleted(SGC_ERROR error, SAVEGAMECONTENTDATA data, void* user)
{
    SAVEREQUEST* request = static_cast<SAVEREQUEST*>(user);
    // A negative id keeps the one the request already has, which the unmount steps below need.
    if (data.m_contentId >= 0)
        request->m_contentId = data.m_contentId;
    // After corrupt data the content may or may not have been mounted. Only a mounted one is
    // unmounted, which ends the request later; otherwise the request has to be ended here.
    if (ManageCorruptError(error))
    {
        const SAVEGAMECONTENT* content = GetContentById(request->m_contentId);
        if (content && content->m_mounted)
            UnmountContent(request->m_contentId, request);
        else
            EndRequest(request);
        return;
    }
    // Stays -1 when no name matches. If several matched, the last one would count.
    int fileId = -1;
    for (uint32_t i = 0; i < data.m_fileCount; ++i)
    {
        if (data.m_fileNames[i] && std::wcscmp(data.m_fileNames[i], FILE_NAME) == 0)
            fileId = data.m_fileIds[i];
    }
    if (request->m_save)
    {
        WriteRecord(request, fileId);
        return;
    }
    if (fileId >= 0)
    {
        ReadFromFile(request->m_contentId, fileId, request);
        return;
    }
    LOG::l("%s> file not found", "OnMountContentCompleted");
    m_owner->OnNothingToLoad();
    // From here on the content is mounted, so the request is not ended directly but through
    // OnUnmountContentCompleted.
    UnmountContent(request->m_contentId, request);
}

// The request ends in OnUnmountContentCompleted, so the content must be unmounted from here.
void MOONVALESAVECONTENT::OnWriteToFileCompleted(SGC_ERROR, SAVEGAMEFILEDATA, void* user)
{
    SAVEREQUEST* request = static_cast<SAVEREQUEST*>(user);
    UnmountContent(request->m_contentId, request);
}

// Sorts the outcome into four cases: a read error other than corruption, which holds back later
// saves; no usable data or another version, which raises the corrupt message only; a right version
// that fails its checks; and a good record. Each of them leads to the unmount at the end.
void MOONVALESAVECONTENT::OnReadFromFileCompleted(SGC_ERROR error, SAVEGAMEFILEDATA data, void* user)
{
    SAVEREQUEST* request = static_cast<SAVEREQUEST*>(user);
    // Also guards the look at byte 0 in the version test below, which needs a non-null buffer with
    // at least one byte.
    const bool readWhole = error == SGC_ERROR_NONE && data.m_data && data.m_size > 0;
    if (error != SGC_ERROR_NONE && error != SGC_ERROR_CORRUPT)
    {
        // Not read, for a cause other than its bytes: the file may be sound.
        m_owner->OnReadFailed(error);
    }
    else if (!readWhole || data.m_data[0] != GAMETRACKDATA::VERSION)
    {
        ManageCorruptError(SGC_ERROR_CORRUPT);
    }
    else if (!GAMETRACKDATA::CheckCRC(data.m_data, data.m_size) ||
             !request->m_record->Read(data.m_data, data.m_size))
    {
        // A record of the right version that fails its checks: the reset record is written over it.
        ManageCorruptError(SGC_ERROR_CORRUPT);
        // Read has not touched the record, so after LoadTriviaData its version is still 0 unless a
        // save has refreshed it meanwhile. With version 0, ReloadData asks for a rewrite, which
        // waits in the queue until this request has been unmounted.
        m_owner->ReloadData();
    }
    else
    {
        m_owner->ReloadData();
    }
    UnmountContent(request->m_contentId, request);
}

void MOONVALESAVECONTENT::OnUnmountContentCompleted(SGC_ERROR error, void* user)
{
    SAVEREQUEST* request = static_cast<SAVEREQUEST*>(user);
    if (ManageCorruptError(error))
    {
        // The counter is compared before it grows: values 0, 1 and 2 ask again and 3 gives up,
        // making four unmounts in all. Without the limit, a content that stays corrupt would hold
        // up the queue for good.
        if (request->m_unmountRetries++ < MAX_UNMOUNT_RETRIES)
        {
            UnmountContent(request->m_contentId, request);
            return;
        }
        LOG::e("OnUnmountContentCompleted> content %d still answers corrupt data after %d unmounts: given up",
               request->m_contentId, MAX_UNMOUNT_RETRIES + 1);
    }
    else if (error == SGC_ERROR_NO_SPACE)
    {
        LOG::l("Not enough memory");
        m_owner->OnNoSpace();
    }
    else if (error == SGC_ERROR_NONE && request->m_save)
    {
        LOG::l("SAVED");
    }
    // Frees the request and may start the next one, so request must not be used after this.
    EndRequest(request);
}

// The save holder.

SAVECONTENTDATA::SAVECONTENTDATA(TRIVIASAVE* owner) : m_context(new MOONVALESAVECONTENT(owner)) {}

// The context goes first, so that no callback can reach a request that has already been freed.
SAVECONTENTDATA::~SAVECONTENTDATA()
{
    // Requests still in flight end with the context: the save system forgets their actions.
    delete m_context;
    delete m_inFlight;
    for (SAVEREQUEST* request : m_waiting)
        delete request;
}

// The record is kept as a pointer and not copied, so it must outlive the request. TRIVIASAVE
// ensures this by declaring its record before the holder, which is therefore destroyed first.
bool SAVECONTENTDATA::SaveData(GAMETRACKDATA* record, unsigned long size)
{
    return Start(record, size, 1);
}

bool SAVECONTENTDATA::LoadData(GAMETRACKDATA* record, unsigned long size)
{
    return Start(record, size, 0);
}

bool SAVECONTENTDATA::Start(GAMETRACKDATA* record, unsigned long size, int save)
{
    if (!m_context)
        return false;
    SAVEREQUEST* request = new SAVEREQUEST;
    request->m_record = record;
    request->m_size = uint32_t(size);
    request->m_save = save;
    // One request at a time: a later one waits its turn and still counts as accepted, so true does
    // not mean that anything has been written.
    if (m_inFlight)
    {
        m_waiting.push_back(request);
        return true;
    }
    // Set before the call, so that a completion arriving during LoadContents would already find
    // its request in flight.
    m_inFlight = request;
    m_context->LoadContents(request);
    return true;
}

void SAVECONTENTDATA::EndRequest(SAVEREQUEST* request)
{
    if (request != m_inFlight)
        LOG::e("SAVECONTENTDATA::EndRequest> a request that is not in flight ended");
    delete request;
    m_inFlight = nullptr;
    if (m_waiting.empty())
        return;
    // Requests run in the order they were asked. The next one is marked in flight and taken off
    // the queue before its first storage call, so a request added meanwhile goes behind the
    // others.
    m_inFlight = m_waiting.front();
    m_waiting.pop_front();
    m_context->LoadContents(m_inFlight);
}

// The flow.

TRIVIASAVE::TRIVIASAVE() : m_holder(this) {}

void TRIVIASAVE::ShowMessage(const char* name)
{
    LOG::l("TRIVIASAVE> message %s", name);
    if (g_msgSystem)
        g_msgSystem->DisplayMessage(name);
}

// Judges by the answer LoadTriviaData stored, not by a fresh check. An answer of 0, as after a
// failed check, gives 2.
int TRIVIASAVE::SpaceMessageKind() const
{
    return (m_nandCheckAnswer & (NAND_CHECK_HOME_NOSPACE | NAND_CHECK_SYS_NOSPACE)) ? 1 : 2;
}

// Collects the values that live elsewhere while the game runs. The score, the viewed flags and the
// asked lists are not fetched, as the record itself holds them.
void TRIVIASAVE::Refresh()
{
    if (g_resources)
        m_savedData.volume = g_resources->GetSoundMasterVolume();
    // Makes a record that ResetRecord set to version 0 valid again, so that the file written from
    // it is accepted by the next load.
    m_savedData.version = GAMETRACKDATA::VERSION;
    m_savedData.skipIntro = 1;
    m_savedData.richIndex = PUZZLETYPEMANAGER::m_richMediaIndex;
    m_savedData.mediaIndex = PUZZLETYPEMANAGER::m_mediaIndex;
    // Only on or off is kept: a music volume of 0.4 is stored as 1, and 0.0 or missing resources
    // as 0.
    m_savedData.musicOnOff = g_resources && g_resources->GetMusicMasterVolume() > 0.0f ? 1 : 0;
}

void TRIVIASAVE::SaveData()
{
    // Runs before the tests below, so the record in memory is up to date even when nothing will be
    // written.
    Refresh();
    if (!m_savingEnabled)
        return;
    if (m_saveWaitsForChoice)
    {
        // The player answers "FileIsCorrupt": "continue without saving" clears savingEnabled, closing it
        // lets the saves write again.
        const bool unanswered =
            m_pendingCorruptMessage || !g_msgSystem || g_msgSystem->IsMessageDisplayed(MESSAGE_CORRUPT);
        // The message counts as unanswered while it is pending or on screen. Without a message
        // system nobody can answer it, so the saves stay held back and the file is kept.
        if (unanswered)
        {
            LOG::l("TRIVIASAVE> the save waits for the player's answer to %s", MESSAGE_CORRUPT);
            return;
        }
        m_saveWaitsForChoice = false;
    }
    m_savedData.UpdateCRC();
    // Queues only a pointer to the record. Two saves waiting in a row both store what the record
    // holds when their write step comes.
    m_holder.SaveData(&m_savedData, GAMETRACKDATA::SIZE);
}

void TRIVIASAVE::SaveFirstTime()
{
    if (!m_firstTime)
        return;
    // Cleared before the save, so later calls do nothing, even if this save is held back or saving
    // is disabled.
    m_firstTime = false;
    SaveData();
}

void TRIVIASAVE::LocalizeTexts()
{
    if (!g_resources)
        return;
    const int language = g_resources->GetDefaultLanguageNumber();
    const bool region1 = APP::m_wiiSkuRegion == 1;
    if (language == LANGUAGE_SPANISH && g_GUIPICTUREManager)
    {
        // The cast gives null for a missing picture or one of another kind, and the logo is then
        // left as it is.
        if (auto* logo = dynamic_cast<GUIPICTUREMASTER*>(g_GUIPICTUREManager->FindMaster("common/logo")))
        {
            TEXTUREDESC texture;
            texture.m_name = region1 ? "SHDR:hud/hud_cinequa_title_cas" : "SHDR:hud/hud_cinequa_title_spa";
            texture.m_frame = 0;
            logo->SetTexture(texture);
        }
    }
    // Only region 1 has variants: French takes "_FRENCH", English and Dutch take "_UK". In any
    // other case the suffix stays null and the texts are kept.
    const char* suffix = nullptr;
    if (region1 && language == LANGUAGE_FRENCH)
        suffix = "_FRENCH";
    else if (region1 && (language == LANGUAGE_ENGLISH || language == LANGUAGE_DUTCH))
        suffix = "_UK";
    if (!suffix)
        return;
    for (const char* name : STORAGE_TEXTS)
        ReplaceText(name, suffix);
}

// The accumulated score and the viewed flags are left as they are.
void TRIVIASAVE::ResetRecord()
{
    // The reset takes the sound volume, the one the field holds. The reset record counts as invalid (version 0):
    // a load replaces it, and every save refreshes the field with the sound volume first.
    m_savedData.volume = g_resources ? g_resources->GetSoundMasterVolume() : 1.0f;
    m_savedData.version = 0;
    m_savedData.skipIntro = 0;
    m_savedData.musicOnOff = 1;
    m_savedData.richIndex = 0;
    m_savedData.mediaIndex = 0;
    m_savedData.m_askedQuestions.ClearAll();
}

void TRIVIASAVE::LoadTriviaData()
{
    LocalizeTexts();
    ResetRecord();
    m_nandCheckAnswer = 0;
    // A check that itself fails is treated as if there were room, so the load is still tried.
    if (NANDCheck(SAVE_BLOCKS, SAVE_INODES, &m_nandCheckAnswer) != NAND_RESULT_OK)
        m_nandCheckAnswer = 0;
    uint8_t type = 0;
    // Only the result matters here, not the type. An existing banner file stands for an existing
    // save, which can be loaded even when there is no room for a new one.
    const bool bannerExists = NANDGetType(HOME_BANNER_FILE, &type) == NAND_RESULT_OK;
    if (m_nandCheckAnswer == 0 || bannerExists)
    {
        m_holder.LoadData(&m_savedData, GAMETRACKDATA::SIZE);
        return;
    }
    // Nothing is loaded in this case: the record stays reset, and the message waits for
    // CanDisplayMsg.
    m_pendingSpaceMessage = SpaceMessageKind();
}

void TRIVIASAVE::LogRecord() const
{
    // Indexed by puzzle type, so the names must stay in the order of the types and number as many.
    static const char* const TRACKING[PUZZLE_TYPE_COUNT] = {
        "m_textIndex", "m_silIndex", "m_uponIndex",    "m_whoamiIndex", "m_myplayIndex",
        "m_seqIndex",  "m_whoIndex", "m_missingIndex", "m_mavrisIndex", "m_finishIndex"};
    LOG::l("m_savedData->version %d", m_savedData.version);
    LOG::l("m_savedData->skipIntro %d", m_savedData.skipIntro);
    LOG::l("m_savedData->volume %f", double(m_savedData.volume));
    LOG::l("m_savedData->musicOnOff %d", m_savedData.musicOnOff);
    LOG::l("m_savedData->richIndex %d", m_savedData.richIndex);
    LOG::l("m_savedData->mediaIndex %d", m_savedData.mediaIndex);
    for (int type = 0; type < PUZZLE_TYPE_COUNT; ++type)
        LOG::l("m_savedData->tracking.%s %d", TRACKING[type], m_savedData.m_askedQuestions.Count(type));
}

// Has two uses: a record of the current version is handed to the sound, bonus and puzzle systems,
// while any other is treated as an old format, reset in part and saved again.
void TRIVIASAVE::ReloadData()
{
    LogRecord();
    if (m_savedData.version == GAMETRACKDATA::VERSION)
    {
        if (g_resources)
        {
            // Since only on or off was stored, music returns at full volume or silent: a level of
            // 0.4 before the save comes back as 1.0.
            g_resources->SetMusicMasterVolume(m_savedData.musicOnOff == 1 ? 1.0f : 0.0f);
            g_resources->SetSoundMasterVolume(m_savedData.volume);
        }
        if (g_LOCKEDCONTENTManager)
            g_LOCKEDCONTENTManager->SetAcknowledgedScore(m_savedData.accumulatedScore);
        // Refresh copies these two back into the record at every save, so without this step the
        // next save would overwrite the loaded positions.
        PUZZLETYPEMANAGER::m_richMediaIndex = m_savedData.richIndex;
        PUZZLETYPEMANAGER::m_mediaIndex = m_savedData.mediaIndex;
        return;
    }
    LOG::l("Old data format, rewriting a the new one");
    m_savedData.richIndex = 0;
    m_savedData.mediaIndex = 0;
    m_savedData.skipIntro = 0;
    // When no save was found, the first write is left to SaveFirstTime.
    if (!m_firstTime)
        SaveData();
}

void TRIVIASAVE::CanDisplayMsg()
{
    m_messagesAllowed = true;
    if (m_pendingSpaceMessage == 1)
        ShowMessage(MESSAGE_NO_BLOCKS);
    else if (m_pendingSpaceMessage == 2)
        ShowMessage(MESSAGE_NO_INODES);
    if (m_pendingCorruptMessage)
        ShowMessage(MESSAGE_CORRUPT);
    // Cleared once shown, so a second call does not repeat them. For a held-back save, the corrupt
    // message then counts as answered as soon as it is no longer on screen.
    m_pendingSpaceMessage = 0;
    m_pendingCorruptMessage = false;
}

void TRIVIASAVE::OnNothingToLoad()
{
    // A rewritten banner means something was there before, so the missing save is reported as
    // corrupt rather than taken for a first run.
    if (SGC_ACTIONDATA::s_BannerFileHasBeenReWritten)
        m_pendingCorruptMessage = true;
    else
        m_firstTime = true;
}

// The return value tells the callers whether the result was corrupt data, not whether a message
// appeared. Callers with another cause pass SGC_ERROR_CORRUPT themselves to raise the message.
bool TRIVIASAVE::ManageCorruptError(SGC_ERROR error)
{
    if (error != SGC_ERROR_CORRUPT)
        return false;
    LOG::l("File is corrupt");
    if (m_messagesAllowed)
        ShowMessage(MESSAGE_CORRUPT);
    else
        m_pendingCorruptMessage = true;
    return true;
}

void TRIVIASAVE::OnReadFailed(SGC_ERROR error)
{
    LOG::e("TRIVIASAVE> trivia.bin could not be read (%d): kept until the player answers", error);
    // Passes the corrupt result in place of the real error, for which ManageCorruptError would
    // return false and show nothing.
    ManageCorruptError(SGC_ERROR_CORRUPT);
    m_saveWaitsForChoice = true;
}

void TRIVIASAVE::OnNoSpace()
{
    if (m_messagesAllowed)
        ShowMessage(SpaceMessageKind() == 1 ? MESSAGE_NO_BLOCKS : MESSAGE_NO_INODES);
    else
        m_pendingSpaceMessage = SpaceMessageKind();
}

// Bonus packs.

void TRIVIASAVE::AddScoreToProfile()
{
    // The cast gives null both when there is no game and when it is of another kind; no score is
    // added then.
    const GAMEQV* match = dynamic_cast<GAMEQV*>(g_game);
    if (!match)
        return;
    m_savedData.accumulatedScore += match->m_winningScore;
    if (g_LOCKEDCONTENTManager && g_LOCKEDCONTENTManager->CheckContentUnlocked(m_savedData.accumulatedScore))
        m_newContent = true;
}

bool TRIVIASAVE::NewContentUnlocked() const
{
    if (!g_LOCKEDCONTENTManager)
        return false;
    const int count = g_LOCKEDCONTENTManager->GetPackCount();
    for (int pack = 0; pack < count; ++pack)
    {
        // With a score of 500, an unviewed pack that unlocks at 400 gives true. Packs at position
        // 128 or above count as viewed and are never reported.
        if (m_savedData.accumulatedScore >= g_LOCKEDCONTENTManager->GetPack(pack)->GetUnlockScore() &&
            !IsContentViewed(pack))
            return true;
    }
    return false;
}

bool TRIVIASAVE::IsContentViewed(int pack) const
{
    // Answering true here also protects SetContentAsViewd, which returns on true before it writes
    // to the array.
    if (pack < 0 || pack >= GAMETRACKDATA::CONTENT_FLAG_COUNT)
        return true;
    return m_savedData.contentViewed[pack] != 0;
}

void TRIVIASAVE::SetContentAsViewd(int pack)
{
    if (IsContentViewed(pack))
        return;
    m_savedData.contentViewed[pack] = 1;
    SaveData();
}

void TRIVIASAVE::SetContentScore()
{
    if (g_LOCKEDCONTENTManager)
        g_LOCKEDCONTENTManager->SetAcknowledgedScore(m_savedData.accumulatedScore);
}

// The save banner.

const wchar_t* const _GAME_DATA_WII_TITLE_SPANISH = L"Cine Qua? Umbralinda";
const char* const _GAME_DATA_WII_BANNERTEXTURE_SPANISH_PATH_ = "Wii_SaveContent_banner_spanish.tpl";
const char* const _GAME_DATA_WII_ICONS_SPANISH_PATH_ = "Wii_SaveContent_icon_spanish.tpl";

// The speed word holds two bits for each of up to eight icons, the first icon in the lowest pair.
// With one icon, 0x0000 becomes 0x0003 and 0xFFFF becomes 0xFFF3: the first pair is set to 3 and
// the second cleared. With eight icons no pair is left for the end mark.
void BANNER_SetIconSpeed(NANDBanner* banner)
{
    uint16_t speed = NANDBannerGetIconSpeed(banner);
    uint32_t icons = _GAME_DATA_WII_NUM_ICONS_;
    for (uint32_t i = 0; i < icons && i < 8; ++i)
        speed = uint16_t((speed & ~(3u << (2 * i))) | (ICON_SPEED << (2 * i)));
    // The two bits after the last icon end the animation.
    if (icons < 8)
        speed = uint16_t(speed & ~(3u << (2 * icons)));
    NANDBannerSetIconSpeed(banner, speed);
    // The flag is added to those already set, so the banner's other flags survive.
    NANDBannerSetFlag(banner, NANDBannerGetFlag(banner) | BANNER_ICON_ANIMATION_FLAG);
}

// BANNER_SetIconSpeed reads the icon count when the hook runs, so a change of the count here is
// picked up without touching that function.
void MoonvaleSaveBannerInit()
{
    _GAME_DATA_WII_TITLE_ = L"Cine Qua? Moonvale";
    _GAME_DATA_WII_COMMENT_ = L"";
    _GAME_DATA_WII_BANNERTEXTURE_PATH_ = "Wii_SaveContent_banner.tpl";
    _GAME_DATA_WII_ICONS_PATH_ = "Wii_SaveContent_icon.tpl";
    _GAME_DATA_WII_NUM_ICONS_ = 1;
    BANNER_SetIconSpeedHook = BANNER_SetIconSpeed;
}
