// The drive's asynchronous requests: priorities, pause and resume, cancel, and injected drive faults.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "dvd/DVD.h"
#include "host/HostDisc.h"
#include "host/HostFaults.h"
#include "platform/TempDisc.h"

namespace
{
// Runs asynchronous reads and seeks against a temporary disc of three 64-byte files, each filled
// with its own letter. A test opens files, queues requests into one shared buffer and polls a
// request's command block until it reaches the expected state. Callbacks log to s_order under
// s_orderMutex, which is how the order of service is checked. Pausing the drive before queueing
// keeps requests waiting together, and faults are set at once, scheduled, or given through the
// host option. Teardown puts the shared drive state back for the next test.
std::mutex s_orderMutex;
std::vector<int32_t> s_order;

// Logs the entry number on success and the negative result itself otherwise, so one list shows
// both the order of service and the cancels, which appear as -3.
void RecordOffset(int32_t result, DVDFileInfo* info)
{
    std::lock_guard<std::mutex> lock(s_orderMutex);
    s_order.push_back(result < 0 ? result : int32_t(info->entryNum));
}

// Gives up after 2000 polls a millisecond apart, so a stuck request fails the test after some two
// seconds instead of hanging it. A state that comes and goes between two polls is missed, so wait
// only for one that lasts.
bool WaitForState(const DVDFileInfo& info, int32_t state)
{
    for (int i = 0; i < 2000; ++i)
    {
        if (DVDGetCommandBlockStatus(&info.cb) == state)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class DVDAsync : public TempDiscTest
{
protected:
    void SetUp() override
    {
        TempDiscTest::SetUp();
        Write("a.bin", std::string(64, 'a'));
        Write("b.bin", std::string(64, 'b'));
        Write("c.bin", std::string(64, 'c'));
        // One 64-byte slice for each file, at 0, 64 and 128; each start is a multiple of 32, as a
        // read's destination must be.
        m_buffer = static_cast<char*>(std::aligned_alloc(32, 3 * 64));
        // The list is global and outlives the fixture, so an earlier test's results must be
        // dropped.
        s_order.clear();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early, perhaps with the drive paused or at fault,
        // so both are undone here. Cancelling comes before the free because a queued read would
        // still point into the buffer.
        HostDiscSetDriveStatus(DVD_STATE_END);
        HostDiscInjectFault(DVD_STATE_END, 0, 0);
        DVDResume();
        DVDCancelAll();
        std::free(m_buffer);
        TempDiscTest::TearDown();
    }
    char* m_buffer = nullptr;
};
} // namespace

TEST_F(DVDAsync, RequestsAreServedByPriorityThenInOrder)
{
    DVDFileInfo a, b, c;
    ASSERT_TRUE(DVDOpen("a.bin", &a));
    ASSERT_TRUE(DVDOpen("b.bin", &b));
    ASSERT_TRUE(DVDOpen("c.bin", &c));
    // Without the pause, a could be served before b and c are queued, and priority would not show.
    DVDPause();
    // A lower number is served sooner: a is queued first at 3 but comes last, while b and c, both
    // at 0, keep their queue order.
    ASSERT_TRUE(DVDReadAsyncPrio(&a, m_buffer, 64, 0, RecordOffset, 3));
    ASSERT_TRUE(DVDReadAsyncPrio(&b, m_buffer + 64, 64, 0, RecordOffset, 0));
    ASSERT_TRUE(DVDReadAsyncPrio(&c, m_buffer + 128, 64, 0, RecordOffset, 0));
    EXPECT_EQ(DVDGetCommandBlockStatus(&a.cb), DVD_STATE_WAITING);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    DVDResume();
    ASSERT_TRUE(WaitForState(a, DVD_STATE_END));
    ASSERT_TRUE(WaitForState(c, DVD_STATE_END));
    {
        std::lock_guard<std::mutex> lock(s_orderMutex);
        // The comparison needs each callback to have run by the time its request reads as ended. b
        // needs no wait of its own, since it is served before c.
        EXPECT_EQ(s_order, (std::vector<int32_t>{b.entryNum, c.entryNum, a.entryNum}));
    }
    EXPECT_EQ(std::string(m_buffer, 64), std::string(64, 'a'));
    EXPECT_EQ(std::string(m_buffer + 64, 64), std::string(64, 'b'));

    // A read against the rules is not started.
    EXPECT_FALSE(DVDReadAsyncPrio(&a, m_buffer + 1, 64, 0, nullptr, 2));
    EXPECT_FALSE(DVDReadAsyncPrio(&a, m_buffer, 48, 0, nullptr, 2));
    // 4096 lies far past the end of the 64-byte file; 32 lies within it.
    EXPECT_FALSE(DVDSeekAsyncPrio(&a, 4096, nullptr, 2));
    EXPECT_TRUE(DVDSeekAsyncPrio(&a, 32, nullptr, 2));
    EXPECT_TRUE(WaitForState(a, DVD_STATE_END));
    DVDClose(&a);
    DVDClose(&b);
    DVDClose(&c);
}

TEST_F(DVDAsync, CancelledRequestsEndCancelled)
{
    DVDFileInfo a;
    ASSERT_TRUE(DVDOpen("a.bin", &a));
    // With no request outstanding there is nothing to cancel, which gives -1; cancelling a queued
    // request gives 0.
    EXPECT_EQ(DVDCancel(&a), -1);
    DVDPause();
    ASSERT_TRUE(DVDReadAsyncPrio(&a, m_buffer, 64, 0, RecordOffset, 2));
    EXPECT_EQ(DVDCancel(&a), 0);
    EXPECT_EQ(DVDGetCommandBlockStatus(&a.cb), DVD_STATE_CANCELED);
    ASSERT_TRUE(DVDReadAsyncPrio(&a, m_buffer, 64, 0, RecordOffset, 2));
    EXPECT_EQ(DVDCancelAll(), 0);
    EXPECT_EQ(DVDGetCommandBlockStatus(&a.cb), DVD_STATE_CANCELED);
    DVDResume();
    std::lock_guard<std::mutex> lock(s_orderMutex);
    // Both callbacks have to have run with -3 by now, as nothing here waits for them. A read
    // served after the resume would have logged an entry number.
    EXPECT_EQ(s_order, (std::vector<int32_t>{-3, -3}));
    DVDClose(&a);
}

TEST_F(DVDAsync, ADriveFaultHoldsRequestsUntilItIsOver)
{
    DVDFileInfo a;
    ASSERT_TRUE(DVDOpen("a.bin", &a));
    HostDiscSetDriveStatus(DVD_STATE_WRONG_DISK);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_WRONG_DISK);
    ASSERT_TRUE(DVDReadAsyncPrio(&a, m_buffer, 64, 0, nullptr, 2));
    // Gives the drive time to serve the read wrongly, so that a state of waiting afterwards means
    // it was really held.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(DVDGetCommandBlockStatus(&a.cb), DVD_STATE_WAITING);
    HostDiscSetDriveStatus(DVD_STATE_END);
    EXPECT_TRUE(WaitForState(a, DVD_STATE_END));

    // A fault to come strikes as the drive is about to serve the second request, for three status queries.
    HostDiscInjectFault(DVD_STATE_RETRY, 2, 3);
    ASSERT_TRUE(DVDReadAsyncPrio(&a, m_buffer, 64, 0, nullptr, 2));
    EXPECT_TRUE(WaitForState(a, DVD_STATE_END));
    ASSERT_TRUE(DVDReadAsyncPrio(&a, m_buffer, 64, 0, nullptr, 2));
    int32_t seen = DVD_STATE_END;
    // Each drive status query that sees the fault uses up one of its three: the one ending this
    // loop, then the two checks below it. The read can then finish, and a fourth query no longer
    // sees the fault. An extra query here would upset the count; WaitForState asks for the command
    // block's status instead.
    for (int i = 0; i < 2000 && seen != DVD_STATE_RETRY; ++i)
    {
        seen = DVDGetDriveStatus();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(seen, DVD_STATE_RETRY);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
    EXPECT_TRUE(WaitForState(a, DVD_STATE_END));
    EXPECT_NE(DVDGetDriveStatus(), DVD_STATE_RETRY);

    int32_t status = 0;
    EXPECT_TRUE(HostDiscParseFault("cover-open", &status));
    EXPECT_EQ(status, DVD_STATE_NO_DISK);
    EXPECT_TRUE(HostDiscParseFault("fatal", &status));
    EXPECT_EQ(status, DVD_STATE_FATAL_ERROR);
    EXPECT_FALSE(HostDiscParseFault("scratched", &status));
    DVDClose(&a);
}

TEST_F(DVDAsync, TheHostOptionInjectsAFault)
{
    FILE* err = fopen("/dev/null", "w");
    // The value is a fault name, '@' and a request number counted from 1, then optionally ':' and
    // a number of status queries. An unknown name, request 0 and a missing '@' are errors.
    EXPECT_EQ(HostFaultParseOption("moonvale", "--disc-fault", "scratched@1", err), HOSTFAULT_OPTION_ERROR);
    EXPECT_EQ(HostFaultParseOption("moonvale", "--disc-fault", "cover-open@0", err), HOSTFAULT_OPTION_ERROR);
    EXPECT_EQ(HostFaultParseOption("moonvale", "--disc-fault", "cover-open", err), HOSTFAULT_OPTION_ERROR);
    // Parsing a good value also arms the fault: the read below meets it with no other call. Of its
    // two queries, the loop uses one and the check after it the other.
    EXPECT_EQ(HostFaultParseOption("moonvale", "--disc-fault", "cover-open@1:2", err),
              HOSTFAULT_OPTION_VALUE);
    fclose(err);
    DVDFileInfo a;
    ASSERT_TRUE(DVDOpen("a.bin", &a));
    ASSERT_TRUE(DVDReadAsyncPrio(&a, m_buffer, 64, 0, nullptr, 2));
    int32_t seen = DVD_STATE_END;
    for (int i = 0; i < 2000 && seen == DVD_STATE_END; ++i)
    {
        seen = DVDGetDriveStatus();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(seen, DVD_STATE_NO_DISK);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
    EXPECT_TRUE(WaitForState(a, DVD_STATE_END));
    DVDClose(&a);
}
