// The game's save data: the record GAMETRACKDATA (one file "trivia.bin" in the save content "TriviaData" on
// the internal storage), the save context MOONVALESAVECONTENT whose completion callbacks walk one request
// from listing the contents to unmounting, the save holder SAVECONTENTDATA that runs the requests one after
// the other, and TRIVIASAVE, what the game GUI keeps of it: the record in memory, the flags of the flow and
// the storage messages ("NotEnoughMemoryBlock", "NotEnoughMemoryInode", "FileIsCorrupt"), shown through the
// GUI message system once the screens allow messages. Also the save banner's data.
#pragma once

#include <cstdint>
#include <deque>

#include "game/AskedQuestions.h"
#include "nand/NAND.h"
#include "resources/SaveGameContext.h"

class TRIVIASAVE;

// The record as the game keeps it in memory; Write and Read give and take its 5,648-byte big-endian form.
struct GAMETRACKDATA
{
    static constexpr uint32_t SIZE = 5648;
    // The size of a file written into an existing content: the record padded to a multiple of 32.
    static constexpr uint32_t PADDED_SIZE = (SIZE + 31) & ~31u;
    static constexpr uint8_t VERSION = 21;
    static constexpr int CONTENT_FLAG_COUNT = 128;

    // Offsets in the stored form.
    static constexpr uint32_t OFFSET_CHECKSUM = 4;
    static constexpr uint32_t OFFSET_TRACKING = 8;
    static constexpr uint32_t OFFSET_ASKED = 32;
    static constexpr uint32_t OFFSET_SKIP_INTRO = 5496;
    static constexpr uint32_t OFFSET_VOLUME = 5500;
    static constexpr uint32_t OFFSET_MUSIC_ON_OFF = 5504;
    static constexpr uint32_t OFFSET_ACCUMULATED_SCORE = 5508;
    static constexpr uint32_t OFFSET_CONTENT_VIEWED = 5512;
    static constexpr uint32_t OFFSET_MEDIA_INDEX = 5640;
    static constexpr uint32_t OFFSET_RICH_INDEX = 5644;
    static constexpr uint32_t ENTRY_SIZE = 8;

    uint8_t version = VERSION;
    uint32_t checksum = 0;
    // The ten counts and asked lists.
    ASKEDQUESTIONS m_askedQuestions;
    uint8_t skipIntro = 0;
    float volume = 1.0f;
    uint8_t musicOnOff = 1;
    int32_t accumulatedScore = 0;
    uint8_t contentViewed[CONTENT_FLAG_COUNT] = {};
    int32_t mediaIndex = 0;
    int32_t richIndex = 0;

    // The stored form into `bytes` (SIZE bytes).
    void Write(uint8_t* bytes) const;
    // The stored form with the checksum of these very bytes, which `checksum` keeps too: what a write step
    // stores, whatever changed in the record since the save was asked.
    void WriteWithChecksum(uint8_t* bytes);
    // Takes the record from a stored form that passed CheckCRC. False, and the record left as it was, when a
    // count lies outside 0 to its list's capacity - 1 or a rotation position outside its rotation.
    bool Read(const uint8_t* bytes, uint32_t size);
    // The checksum of the stored form over bytes 8 to SIZE - 1.
    static uint32_t Checksum(const uint8_t* bytes);
    void UpdateCRC();
    // Whether `size` bytes of file data hold a whole record (SIZE bytes, or more, as PADDED_SIZE when written
    // into an existing content) whose checksum matches; a shorter file is refused before anything is read.
    static bool CheckCRC(const void* data, uint32_t size);
};

// One save or load, passed as the user pointer through every storage call of its sequence.
struct SAVEREQUEST
{
    GAMETRACKDATA* m_record = nullptr;
    uint32_t m_size = GAMETRACKDATA::SIZE;
    int m_save = 0;
    int m_contentId = -1;
    // Unmounts answered with corrupt data and asked again.
    int m_unmountRetries = 0;
};

class MOONVALESAVECONTENT : public SAVEGAMECONTEXT
{
    KORVAN_HEAP_CHILD(MOONVALESAVECONTENT, SAVEGAMECONTEXT)

public:
    // An unmount that keeps answering corrupt data is asked again at most this many times.
    static constexpr int MAX_UNMOUNT_RETRIES = 3;

    explicit MOONVALESAVECONTENT(TRIVIASAVE* owner);

    void OnLoadContentsCompleted(SGC_ERROR error, SAVEGAMECONTEXTDATA data, void* user) override;
    void OnNewContentCompleted(SGC_ERROR error, int contentId, void* user) override;
    void OnMountContentCompleted(SGC_ERROR error, SAVEGAMECONTENTDATA data, void* user) override;
    void OnWriteToFileCompleted(SGC_ERROR error, SAVEGAMEFILEDATA data, void* user) override;
    void OnReadFromFileCompleted(SGC_ERROR error, SAVEGAMEFILEDATA data, void* user) override;
    void OnUnmountContentCompleted(SGC_ERROR error, void* user) override;

    // For the result 14: "FileIsCorrupt" at once or pending; true. Any other result: false.
    bool ManageCorruptError(SGC_ERROR error);

private:
    // Writes the record into the content: the file created or written, padded from a zeroed buffer.
    void WriteRecord(SAVEREQUEST* request, int fileId);
    void EndRequest(SAVEREQUEST* request);

    TRIVIASAVE* m_owner;
};

// The save holder: the game's save context (no player profile) and its requests, run one at a time so that
// two of them never both create the content.
class SAVECONTENTDATA
{
public:
    explicit SAVECONTENTDATA(TRIVIASAVE* owner);
    virtual ~SAVECONTENTDATA();
    SAVECONTENTDATA(const SAVECONTENTDATA&) = delete;
    SAVECONTENTDATA& operator=(const SAVECONTENTDATA&) = delete;

    // False when there is no context; else the request starts, or waits for the one in flight, and true.
    bool SaveData(GAMETRACKDATA* record, unsigned long size);
    bool LoadData(GAMETRACKDATA* record, unsigned long size);
    // From the context: the request is over; it is freed and the next one starts.
    void EndRequest(SAVEREQUEST* request);

    bool IsBusy() const { return m_inFlight != nullptr; }
    MOONVALESAVECONTENT* GetContext() const { return m_context; }

private:
    bool Start(GAMETRACKDATA* record, unsigned long size, int save);

    MOONVALESAVECONTENT* m_context = nullptr;
    SAVEREQUEST* m_inFlight = nullptr;
    std::deque<SAVEREQUEST*> m_waiting;
};

// What the game GUI keeps of the save: the record, the holder and the flow's flags.
class TRIVIASAVE
{
public:
    static constexpr const char* MESSAGE_NO_BLOCKS = "NotEnoughMemoryBlock";
    static constexpr const char* MESSAGE_NO_INODES = "NotEnoughMemoryInode";
    static constexpr const char* MESSAGE_CORRUPT = "FileIsCorrupt";

    TRIVIASAVE();

    GAMETRACKDATA& Record() { return m_savedData; }
    const GAMETRACKDATA& Record() const { return m_savedData; }
    SAVECONTENTDATA& Holder() { return m_holder; }

    // The save step of the match's recap and final screens: refresh, then, when saving is enabled, the
    // checksum and a save request.
    void SaveData();
    // SaveData once, when no save was found at load.
    void SaveFirstTime();
    // The localized storage texts, the reset record, the space check and, when there is room or a save, a
    // load.
    void LoadTriviaData();
    // The record just read (or the reset one) put to use.
    void ReloadData();
    void ContinueWOsave() { m_savingEnabled = false; }
    // Messages allowed from now on; the pending ones are shown.
    void CanDisplayMsg();
    bool CanSkipIntro() const { return m_savedData.skipIntro != 0; }

    // Bonus packs: the winner's match total added to the accumulated score; the flag of new content.
    void AddScoreToProfile();
    // Whether some pack is unlocked by the accumulated score and not yet viewed.
    bool NewContentUnlocked() const;
    // The viewed flag of a pack position: positions outside 0 to 127 count as viewed.
    bool IsContentViewed(int pack) const;
    // Marks a pack viewed and saves; nothing for a viewed pack or a position outside 0 to 127.
    void SetContentAsViewd(int pack);
    // The bonus screens take note of the accumulated score.
    void SetContentScore();

    // For the save context.
    // A load found no content or no file: the corrupt message when the banner had to be rewritten, else the
    // first-time flag.
    void OnNothingToLoad();
    bool ManageCorruptError(SGC_ERROR error);
    // The result 34 of an unmount or a new content: the space message at once or pending.
    void OnNoSpace();
    // A read failed for a cause other than corrupt data: "FileIsCorrupt" as for an unreadable file, and the
    // file is kept (no save writes) until the player has answered the message; without a message system to
    // answer it, for the rest of the run.
    void OnReadFailed(SGC_ERROR error);

    bool IsSavingEnabled() const { return m_savingEnabled; }
    bool DoesSaveWaitForChoice() const { return m_saveWaitsForChoice; }
    bool IsFirstTime() const { return m_firstTime; }
    bool AreMessagesAllowed() const { return m_messagesAllowed; }
    int GetPendingSpaceMessage() const { return m_pendingSpaceMessage; }
    bool IsCorruptMessagePending() const { return m_pendingCorruptMessage; }
    uint32_t GetNandCheckAnswer() const { return m_nandCheckAnswer; }
    bool HasNewContent() const { return m_newContent; }
    void ClearNewContent() { m_newContent = false; }

private:
    void Refresh();
    void ResetRecord();
    void LocalizeTexts();
    // 1 when the last space check lacked blocks (home or system), else 2.
    int SpaceMessageKind() const;
    static void ShowMessage(const char* name);
    void LogRecord() const;

    // The record is made before the holder, which the flags follow.
    GAMETRACKDATA m_savedData;
    SAVECONTENTDATA m_holder;
    uint32_t m_nandCheckAnswer = 0;
    bool m_savingEnabled = true;
    bool m_firstTime = false;
    int m_pendingSpaceMessage = 0;
    bool m_pendingCorruptMessage = false;
    // A read failed: saves wait until the player has answered "FileIsCorrupt".
    bool m_saveWaitsForChoice = false;
    bool m_messagesAllowed = false;
    bool m_newContent = false;
};

// The save banner: speed 3 for each of the game's icons, the end of the animation after the last, flag 0x10.
void BANNER_SetIconSpeed(NANDBanner* banner);
// Sets the banner title, comment, texture files, icon count and the icon-speed step.
void MoonvaleSaveBannerInit();

extern const wchar_t* const _GAME_DATA_WII_TITLE_SPANISH;
extern const char* const _GAME_DATA_WII_BANNERTEXTURE_SPANISH_PATH_;
extern const char* const _GAME_DATA_WII_ICONS_SPANISH_PATH_;
