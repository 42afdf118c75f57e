// The decoding thread, the file reader and the system timer of the film back-end.
#include "media/VideoCriCallbacks.h"

#include <new>

#include "app/Kernel.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"

// Supplies the helpers that the film back-end hands to the movie kit or runs beside it: a decoding
// thread, a file reader over the engine's loader and a clock on game time. Each is built in a
// block of the kit's heap by Create and given back by Destroy. The thread repeats a body function
// until Stop withdraws the run request, the reader finishes its work within the call and leaves a
// status behind, and the clock moves only through Step.
std::atomic<uint32_t> g_decoding_cnt{0};

namespace
{
constexpr OSTime DECODE_POLL_MICROSECONDS = 100;

// The stack and the thread's control block are members, so the object must outlive its thread.
class CriSmpMvDecodingThreadLoc : public CriSmpMvDecodingThread
{
public:
    explicit CriSmpMvDecodingThreadLoc(CriHeap heap) : m_heap(heap) {}

    // Stop has to come first, because the join waits for a loop that runs on while the request is
    // 1. The heap handle is copied out before the destructor ends the object's life.
    void Destroy() override
    {
        Join();
        CriHeap heap = m_heap;
        this->~CriSmpMvDecodingThreadLoc();
        CriAllocator::Free(heap, this);
    }

    OSThread* Start(CRIDECODINGBODY body, void* argument) override
    {
        // Joined first: the earlier thread clears the body as it ends.
        Join();
        m_body = body;
        m_argument = argument;
        m_runRequest = 1;
        // The stack grows downwards, so its upper end is passed. The thread is created suspended
        // and first runs at OSResumeThread, after the body and the request are set.
        m_created =
            OSCreateThread(&m_thread, &DecodeFunction, this, m_stack + STACK_SIZE, STACK_SIZE, PRIORITY, 0);
        if (!m_created)
            return nullptr;
        OSResumeThread(&m_thread);
        return &m_thread;
    }

    void Stop() override { m_runRequest = 0; }

    int GetStatus() override { return m_created && !OSIsThreadTerminated(&m_thread) ? 1 : 0; }

private:
    void Join()
    {
        if (!m_created)
            return;
        OSJoinThread(&m_thread, nullptr);
        m_created = false;
    }

    static void* DecodeFunction(void* parameter)
    {
        auto* self = static_cast<CriSmpMvDecodingThreadLoc*>(parameter);
        self->m_running = 1;
        int32_t result = 0;
        for (;;)
        {
            // Turns are counted per object; the global shows the count of whichever thread took a
            // turn last.
            g_decoding_cnt = ++self->m_turns;
            if (self->m_body)
                result = self->m_body(self->m_argument);
            // The loop is left only when the request is withdrawn and the last turn returned 0.
            if (self->m_runRequest == 1 || result != 0)
            {
                OSSleepTicks(OSMicrosecondsToTicks(DECODE_POLL_MICROSECONDS));
                continue;
            }
            break;
        }
        self->m_body = nullptr;
        self->m_argument = nullptr;
        self->m_running = 0;
        return nullptr;
    }

    CriHeap m_heap;
    CRIDECODINGBODY m_body = nullptr;
    void* m_argument = nullptr;
    OSThread m_thread;
    bool m_created = false;
    alignas(16) unsigned char m_stack[STACK_SIZE];
    uint32_t m_turns = 0;
    // Written by one thread and read by the other.
    std::atomic<int32_t> m_running{0};
    std::atomic<int32_t> m_runRequest{0};
};
} // namespace

CriSmpMvDecodingThread* CriSmpMvDecodingThread::Create(CriHeap heap)
{
    void* block = CriAllocator::Allocate(heap, sizeof(CriSmpMvDecodingThreadLoc), "CriSmpMvDecodingThread");
    return block ? new (block) CriSmpMvDecodingThreadLoc(heap) : nullptr;
}

KorvanCriFileLoader* KorvanCriFileLoader::Create(CriHeap heap)
{
    void* block = CriAllocator::Allocate(heap, sizeof(KorvanCriFileLoader), "KorvanCriFileLoader");
    return block ? new (block) KorvanCriFileLoader(heap) : nullptr;
}

KorvanCriFileLoader::~KorvanCriFileLoader()
{
    delete m_loader;
}

void KorvanCriFileLoader::Destroy()
{
    CriHeap heap = m_heap;
    this->~KorvanCriFileLoader();
    CriAllocator::Free(heap, this);
}

// The final status is written last, after the file has been opened. A missing file ends as an
// error status, and a loader left from an earlier Open is dropped.
void KorvanCriFileLoader::Open(char* path)
{
    m_openStatus = CRIMV_IO_BUSY;
    delete m_loader;
    m_loader = FILELOADERCreator();
    const bool exists = g_fileSystem && g_fileSystem->Exists(path);
    m_openStatus = exists && m_loader->Open(path, true) ? CRIMV_IO_COMPLETE : CRIMV_IO_ERROR;
}

void KorvanCriFileLoader::Close()
{
    m_closeStatus = CRIMV_IO_BUSY;
    if (m_loader)
    {
        m_loader->Close();
        delete m_loader;
        m_loader = nullptr;
    }
    m_closeStatus = CRIMV_IO_COMPLETE;
}

// The size is narrowed to 32 bits. Only a count of -1, which a closed reader also gives, is an
// error; a short read completes, with its length in m_lastReadSize.
void KorvanCriFileLoader::Read(unsigned char* buffer, long long size)
{
    m_readStatus = CRIMV_IO_BUSY;
    const int count =
        m_loader ? m_loader->ReadBuf(reinterpret_cast<char*>(buffer), static_cast<uint32_t>(size)) : -1;
    m_lastReadSize = count;
    m_readStatus = count == -1 ? CRIMV_IO_ERROR : CRIMV_IO_COMPLETE;
}

// The offset is narrowed to int, so it reaches up to 2147483647 bytes. An origin other than begin
// or end counts from the current position.
long long KorvanCriFileLoader::Seek(long long offset, SeekOrigin origin)
{
    if (!m_loader)
        return -1;
    FILELOADER_SEEK_OP op = FILELOADER_SEEK_CUR;
    if (origin == SEEK_FROM_BEGIN)
        op = FILELOADER_SEEK_SET;
    else if (origin == SEEK_FROM_END)
        op = FILELOADER_SEEK_END;
    return m_loader->Seek(static_cast<int>(offset), op);
}

long long KorvanCriFileLoader::GetFileSize()
{
    // Passing through a signed 32-bit value turns 0xFFFFFFFF into -1 instead of 4294967295.
    return m_loader ? static_cast<long long>(static_cast<int32_t>(m_loader->GetFileSize())) : 0;
}

KorvanCriTimer* KorvanCriTimer::Create(CriHeap heap)
{
    void* block = CriAllocator::Allocate(heap, sizeof(KorvanCriTimer), "KorvanCriTimer");
    return block ? new (block) KorvanCriTimer(heap) : nullptr;
}

void KorvanCriTimer::Destroy()
{
    CriHeap heap = m_heap;
    this->~KorvanCriTimer();
    CriAllocator::Free(heap, this);
}

void KorvanCriTimer::Start()
{
    m_running = true;
    m_elapsed = 0.0f;
}

void KorvanCriTimer::Stop()
{
    m_running = false;
    m_elapsed = 0.0f;
}

// Only 1 halts the clock. The time reached is kept, unlike with Start and Stop, which set it to
// zero.
void KorvanCriTimer::Pause(long pause)
{
    m_running = pause != 1;
}

void KorvanCriTimer::GetTime(unsigned long long& count, unsigned long long& unit)
{
    // 2.5 s gives 2500; fractions of a millisecond are cut off.
    count = static_cast<unsigned long long>(1000.0f * m_elapsed);
    unit = 1000;
}

// A game step of 0.02 s at speed 2 adds 0.04 s. A call adds a whole step, so several calls in one
// frame move the clock several times.
void KorvanCriTimer::Step()
{
    if (m_running && g_kernel)
        m_elapsed += m_speed * g_kernel->m_gameDt;
}
