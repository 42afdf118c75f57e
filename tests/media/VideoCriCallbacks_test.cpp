// The film back-end's callback objects: the decoding thread's turns and its stop once the body has no work,
// the file reader over the file loader (statuses, failed reads, seek origins), and the timer on game time.
#include "MediaFixture.h"

#include <atomic>

#include "media/VideoCriCallbacks.h"

// Each test gets its own 1 MiB heap, creates its callback object from it and must call Destroy on
// that object before TearDown, which expects the heap to be empty. The thread test steers a work
// callback through two shared atomics and polls the status until the thread has ended. The reader
// test writes a ten-byte file and reads it back through one reader, reused after a failed open.
// The timer test sets the kernel's game time step, calls Step and then reads the clock.
class CallbacksTest : public MediaTest
{
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        m_heap = criHeap_Create(nullptr, 1 << 20);
    }
    void TearDown() override
    {
        EXPECT_EQ(criHeap_GetUsedSize(m_heap), 0u);
        criHeap_Destroy(m_heap);
        MediaTest::TearDown();
    }
    CriHeap m_heap = nullptr;
};

namespace
{
// Reports work for the first `m_work` calls.
std::atomic<int> s_calls{0};
// Atomic because the test changes it while the decoding thread is calling Body.
std::atomic<int> s_work{0};
int32_t Body(void*)
{
    // The call is counted before the comparison, so with s_work at 0 even the first call reports
    // no work.
    return ++s_calls <= s_work ? 1 : 0;
}
} // namespace

TEST_F(CallbacksTest, TheDecodingThreadRunsUntilStoppedAndOutOfWorkAndStartsAgain)
{
    CriSmpMvDecodingThread* thread = CriSmpMvDecodingThread::Create(m_heap);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetStatus(), 0);
    s_calls = 0;
    s_work = 1000000;
    ASSERT_NE(thread->Start(&Body, nullptr), nullptr);
    EXPECT_EQ(thread->GetStatus(), 1);
    while (s_calls < 5)
        OSSleepTicks(OSMicrosecondsToTicks(100));
    thread->Stop();
    // Still work to do: it keeps going.
    OSSleepTicks(OSMicrosecondsToTicks(2000));
    EXPECT_EQ(thread->GetStatus(), 1);
    s_work = 0;
    while (thread->GetStatus() != 0)
        OSSleepTicks(OSMicrosecondsToTicks(100));
    // Read only after the status is back to 0, when no further turn can change the count.
    const uint32_t turns = g_decoding_cnt;
    EXPECT_GE(turns, 5u);
    // s_work is still 0 and Stop follows at once, yet the counter must rise: a started thread
    // takes at least one turn.
    ASSERT_NE(thread->Start(&Body, nullptr), nullptr);
    thread->Stop();
    while (thread->GetStatus() != 0)
        OSSleepTicks(OSMicrosecondsToTicks(100));
    EXPECT_GT(g_decoding_cnt.load(), turns) << "the turn counter is not reset by a new start";
    thread->Destroy();
}

TEST_F(CallbacksTest, TheFileReaderReadsThroughTheLoaderAndReportsFailures)
{
    Write("data/art/clip.usm", std::string("abcdefghij"));
    KorvanCriFileLoader* reader = KorvanCriFileLoader::Create(m_heap);
    unsigned char buffer[16] = {};
    // Nothing is open yet, so this read has to fail with size -1.
    reader->Read(buffer, 4);
    EXPECT_EQ(reader->GetReadStatus(), CRIMV_IO_ERROR);
    EXPECT_EQ(reader->GetReadSize(), -1);
    EXPECT_EQ(reader->GetFileSize(), 0);

    char missing[] = "data/art/none.usm";
    reader->Open(missing);
    EXPECT_EQ(reader->GetOpenStatus(), CRIMV_IO_ERROR);
    reader->Close();

    char path[] = "data/art/clip.usm";
    reader->Open(path);
    ASSERT_EQ(reader->GetOpenStatus(), CRIMV_IO_COMPLETE);
    EXPECT_EQ(reader->GetFileSize(), 10);
    reader->Read(buffer, 4);
    EXPECT_EQ(reader->GetReadStatus(), CRIMV_IO_COMPLETE);
    EXPECT_EQ(reader->GetReadSize(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "abcd");
    // The engine's loader places the position at the offset whatever the origin.
    reader->Seek(2, static_cast<CriMvFileReaderInterface::SeekOrigin>(7));
    reader->Read(buffer, 2);
    // The first read left the position at 4; a seek relative to it would give "gh" instead.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "cd");
    reader->Seek(7, CriMvFileReaderInterface::SEEK_FROM_BEGIN);
    reader->Read(buffer, 8);
    EXPECT_EQ(reader->GetReadSize(), 3) << "a read is cut at the end of the file";
    reader->Seek(1, CriMvFileReaderInterface::SEEK_FROM_BEGIN);
    reader->Read(buffer, 1);
    EXPECT_EQ(buffer[0], 'b');
    reader->Close();
    EXPECT_EQ(reader->GetCloseStatus(), CRIMV_IO_COMPLETE);
    reader->Destroy();
}

TEST_F(CallbacksTest, TheTimerRunsOnGameTimeAtItsSpeedInWholeMilliseconds)
{
    KorvanCriTimer* timer = KorvanCriTimer::Create(m_heap);
    // Both start at values GetTime must overwrite, so a call that wrote nothing would fail.
    unsigned long long count = 9;
    unsigned long long unit = 0;
    m_kernel.m_gameDt = 0.25f;
    timer->Step();
    timer->GetTime(count, unit);
    EXPECT_EQ(count, 0u) << "not running before Start";
    EXPECT_EQ(unit, 1000u);
    timer->Start();
    timer->m_speed = 2.0f;
    timer->Step();
    timer->GetTime(count, unit);
    // 0.25 s at speed 2 is 500 ms.
    EXPECT_EQ(count, 500u);
    m_kernel.m_gameDt = 0.0f;
    timer->Step();
    timer->GetTime(count, unit);
    EXPECT_EQ(count, 500u) << "a paused match stops the clock";
    m_kernel.m_gameDt = 0.0015f;
    timer->m_speed = 1.0f;
    timer->Step();
    timer->GetTime(count, unit);
    // 500 ms plus 1.5 ms is 501.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(count, 501u);
    timer->Pause(1);
    m_kernel.m_gameDt = 1.0f;
    timer->Step();
    timer->GetTime(count, unit);
    EXPECT_EQ(count, 501u);
    timer->Pause(0);
    timer->Step();
    timer->GetTime(count, unit);
    // Only the step after resuming counts: 501.5 + 1000 reads as 1501, without the paused second.
    EXPECT_EQ(count, 1501u);
    timer->Stop();
    timer->GetTime(count, unit);
    EXPECT_EQ(count, 0u);
    timer->Destroy();
}
