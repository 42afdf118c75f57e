// The movie kit: plays film clips (any container and codec the host's libavformat and libavcodec read, found
// by content) inside a fixed heap, through callback objects the program supplies: a file reader (all file
// access happens in Update, on the calling thread), a system timer, a sound output fed with 16-bit PCM, and a
// decoding thread that calls ExecuteDecode. Frames are handed on as the three 8-bit planes Y, Cb and Cr (Cb
// and Cr at half width and height). A clip's subtitle streams are its subtitle channels (text cues).
#pragma once

#include <cstddef>
#include <cstdint>

// Heaps: a fixed budget of bytes; blocks come from the host allocator and count against it.
struct CriHeapObj;
typedef CriHeapObj* CriHeap;
void criHeap_Initialize();
void criHeap_Finalize();
CriHeap criHeap_Create(void* workArea, size_t size);
void criHeap_Destroy(CriHeap heap);
// Null when the heap's budget would be exceeded.
void* criHeap_AllocFix(CriHeap heap, size_t size, const char* name, size_t alignment);
void criHeap_Free(CriHeap heap, void* block);
size_t criHeap_GetUsedSize(CriHeap heap);

// The kit's error text goes to the function set here.
typedef void (*CriErrCbFunc)(const char* message, ...);
void criErr_SetCallback(CriErrCbFunc function);

// Objects allocated from a kit heap.
class CriAllocator
{
public:
    static void* Allocate(CriHeap heap, size_t size, const char* name);
    static void Free(CriHeap heap, void* block);
};

namespace CriMv
{
enum ErrorCode
{
    ERR_OK = 0,
    ERR_NG = -1
};
void Initialize(ErrorCode& error);
void Finalize(ErrorCode& error);
} // namespace CriMv

// Statuses of the callback objects' operations.
enum CriMvIoStatus
{
    CRIMV_IO_NONE = 0,
    CRIMV_IO_BUSY = 1,
    CRIMV_IO_COMPLETE = 2,
    CRIMV_IO_ERROR = 3
};

class CriMvFileReaderInterface
{
public:
    enum SeekOrigin
    {
        SEEK_FROM_BEGIN = 0,
        SEEK_FROM_CURRENT = 1,
        SEEK_FROM_END = 2
    };
    virtual void Open(char* path) = 0;
    virtual void Close() = 0;
    virtual void Read(unsigned char* buffer, long long size) = 0;
    virtual int GetOpenStatus() = 0;
    virtual int GetCloseStatus() = 0;
    virtual int GetReadStatus() = 0;
    virtual long long GetReadSize() = 0;
    virtual long long Seek(long long offset, SeekOrigin origin) = 0;
    virtual long long GetFileSize() = 0;
    virtual ~CriMvFileReaderInterface() = default;
};

class CriMvSystemTimerInterface
{
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Pause(long pause) = 0;
    virtual void GetTime(unsigned long long& count, unsigned long long& unit) = 0;
    virtual ~CriMvSystemTimerInterface() = default;
};

// Writes up to `samples` samples per channel into the channel buffers; returns the samples written.
typedef uint32_t (*CriMvPcmSint16Callback)(void* argument, uint32_t channels, int16_t* buffers[],
                                           uint32_t samples);

class CriMvSoundInterface
{
public:
    enum Status
    {
        STATUS_STOP = 0,
        STATUS_EXEC = 1,
        STATUS_ERROR = 2
    };
    virtual bool CreateOutput(CriHeap heap, uint32_t channels, uint32_t samplingRate) = 0;
    virtual void DestroyOutput() = 0;
    virtual int GetPcmFormat() = 0;
    virtual void SetCallbackGetFloat32PcmData(void* callback, void* argument) = 0;
    virtual void SetCallbackGetSint16PcmData(CriMvPcmSint16Callback callback, void* argument) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual int GetStatus() = 0;
    virtual void Pause(long pause) = 0;
    virtual void GetTime(unsigned long long& count, unsigned long long& unit) = 0;
    virtual ~CriMvSoundInterface() = default;
};

struct CriMvMovieInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t framerate = 0; // frames per second x 1000
    uint32_t total_frames = 0;
    uint32_t num_audio = 0;
    uint32_t num_subtitle_channels = 0;
};

struct CriMvPlane
{
    unsigned char* imagebuf = nullptr;
    uint32_t bufsize = 0;
    uint32_t pitch = 0;
};

struct CriMvYuvBuffers
{
    CriMvPlane y;
    CriMvPlane u;
    CriMvPlane v;
};

struct CriMvFrameInfo
{
    int32_t frame_id = -1;
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned long long time = 0;
    unsigned long long tunit = 1;
};

class CriMvEasyPlayerImpl;

class CriMvEasyPlayer
{
public:
    enum Status
    {
        MVEASY_STATUS_STOP = 0,
        MVEASY_STATUS_DECHDR = 1,
        MVEASY_STATUS_WAIT_PREP = 2,
        MVEASY_STATUS_PREP = 3,
        MVEASY_STATUS_READY = 4,
        MVEASY_STATUS_PLAYING = 5,
        MVEASY_STATUS_PLAYEND = 6,
        MVEASY_STATUS_ERROR = 7
    };
    enum TimerType
    {
        MVEASY_TIMER_SYSTEM = 1,
        MVEASY_TIMER_AUDIO = 2
    };
    static constexpr int AUDIO_TRACK_AUTO = 100;
    // The sampling rate the kit resamples every clip's sound to.
    static constexpr uint32_t OUTPUT_RATE = 32000;

    static CriMvEasyPlayer* Create(CriHeap heap, CriMvFileReaderInterface* reader,
                                   CriMvSystemTimerInterface* timer, CriMvSoundInterface* sound,
                                   CriMv::ErrorCode& error);
    void Destroy(CriMv::ErrorCode& error);

    void SetNumberOfFramePools(int count, CriMv::ErrorCode& error);
    void SetBufferingTime(float seconds, CriMv::ErrorCode& error);
    void SetFile(const char* path, CriMv::ErrorCode& error);
    void SetMasterTimer(int type, CriMv::ErrorCode& error);
    // The subtitle channel shown: 0 to the channel count less one; -1 (as before any is chosen) for none.
    void SetSubtitleChannel(int channel, CriMv::ErrorCode& error);
    void SetAudioTrack(int track, CriMv::ErrorCode& error);
    void SetSeekPosition(int frame, CriMv::ErrorCode& error);

    void DecodeHeader(CriMv::ErrorCode& error);
    void Prepare(CriMv::ErrorCode& error);
    void Start(CriMv::ErrorCode& error);
    void Stop(CriMv::ErrorCode& error);
    void Pause(int pause, CriMv::ErrorCode& error);

    void Update(CriMv::ErrorCode& error);
    void SyncMasterTimer(CriMv::ErrorCode& error);
    int GetStatus(CriMv::ErrorCode& error);
    // 1 once the header is decoded.
    int GetMovieInfo(CriMvMovieInfo& info, CriMv::ErrorCode& error);
    void GetTime(unsigned long long& time, unsigned long long& unit, CriMv::ErrorCode& error);
    int IsNextFrameOnTime(CriMv::ErrorCode& error);
    // 1 when a frame due was locked.
    int LockFrameOnTimeAsYUVBuffers(CriMvYuvBuffers& buffers, CriMvFrameInfo& info, CriMv::ErrorCode& error);
    void UnlockFrame(CriMvFrameInfo& info, CriMv::ErrorCode& error);
    // Copies the text of the chosen channel's cue due now (its start <= the time < its end; cues due together
    // a line each) into `buffer`: one byte a character (Latin-1, '?' for what it lacks), at most size - 1 of
    // them, then a zero. Returns the characters copied: 0 between cues, with no channel chosen or none such.
    uint32_t GetSubtitleOnTime(unsigned char* buffer, uint32_t size, CriMv::ErrorCode& error);
    // One decoding step on the decoding thread; nonzero while work remains.
    int ExecuteDecode(CriMv::ErrorCode& error);

private:
    CriMvEasyPlayer() = default;
    CriMvEasyPlayerImpl* m_impl = nullptr;
};
