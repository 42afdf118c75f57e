// The callback objects the film back-end gives the movie kit, made from the kit heap at each open: the
// decoding thread that runs the kit's decoding steps, the file reader over the engine's file loader, and the
// system timer on the kernel's game time (the clock of clips without sound).
#pragma once

#include <atomic>
#include <cstdint>

#include "moviekit/MovieKit.h"
#include "os/OS.h"

class FILELOADER;

extern std::atomic<uint32_t> g_decoding_cnt;

typedef int32_t (*CRIDECODINGBODY)(void* argument);

class CriSmpMvDecodingThread
{
public:
    static constexpr int STACK_SIZE = 10240;
    static constexpr int PRIORITY = 13;

    // Null when the heap is full.
    static CriSmpMvDecodingThread* Create(CriHeap heap);
    // Joins a thread still made and frees the object.
    virtual void Destroy() = 0;
    // Runs the body on a new thread (after joining an earlier one) until asked to stop and the body has no
    // work.
    virtual OSThread* Start(CRIDECODINGBODY body, void* argument) = 0;
    // Asks the thread to stop once the body has no work; returns at once.
    virtual void Stop() = 0;
    // 1 while a made thread has not ended.
    virtual int GetStatus() = 0;
    virtual ~CriSmpMvDecodingThread() = default;
};

class KorvanCriFileLoader : public CriMvFileReaderInterface
{
public:
    static KorvanCriFileLoader* Create(CriHeap heap);

    // Synchronous: each status is final when the call returns. A missing file is an open error, not the file
    // loader's fatal screen.
    void Open(char* path) override;
    void Close() override;
    void Read(unsigned char* buffer, long long size) override;
    int GetOpenStatus() override { return m_openStatus; }
    int GetCloseStatus() override { return m_closeStatus; }
    int GetReadStatus() override { return m_readStatus; }
    long long GetReadSize() override { return m_lastReadSize; }
    long long Seek(long long offset, SeekOrigin origin) override;
    long long GetFileSize() override;
    ~KorvanCriFileLoader() override;
    // Frees the object; the kit has closed the file first.
    void Destroy();

private:
    explicit KorvanCriFileLoader(CriHeap heap) : m_heap(heap) {}

    CriHeap m_heap;
    int m_openStatus = CRIMV_IO_NONE;
    int m_closeStatus = CRIMV_IO_NONE;
    int m_readStatus = CRIMV_IO_NONE;
    FILELOADER* m_loader = nullptr;
    long long m_lastReadSize = 0;
};

class KorvanCriTimer : public CriMvSystemTimerInterface
{
public:
    static KorvanCriTimer* Create(CriHeap heap);

    void Start() override;
    void Stop() override;
    // 1 stops the clock, anything else runs it.
    void Pause(long pause) override;
    // Whole milliseconds of the elapsed time.
    void GetTime(unsigned long long& count, unsigned long long& unit) override;
    void Destroy();
    // Adds the frame's game time step times the speed while running.
    void Step();

    float m_elapsed = 0.0f;
    bool m_running = false;
    float m_speed = 1.0f;

private:
    explicit KorvanCriTimer(CriHeap heap) : m_heap(heap) {}
    CriHeap m_heap;
};
