// The log: callable without its object, and its object lives on the heap "LOG".
#include "foundation/Log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LogRecorder.h"
#include "mem/MEM.h"

TEST(Log, CallsWithoutTheLogObjectAreHarmless)
{
    ASSERT_EQ(g_log, nullptr);
    LOGRECORDER log(HOSTLOG_TRACE);
    LOG::e("%s> error %d", "Probe", 1);
    LOG::w("%s> warning", "Probe");
    LOG::i("info");
    LOG::l("log");
    LOG::d("debug");
    LOG::t("trace %s", "end");
    // Only the host routing sees them; nothing else happens.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Probe> error 1", "Probe> warning", "info", "log",
                                                     "debug", "trace end"}));
}

TEST(Log, ObjectLivesOnItsHeap)
{
    g_log = new LOG;
    HEAP* heap = HEAPFACTORY::FindHeap("LOG");
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->GetParent(), HEAPFACTORY::GetMEM2Heap());
    EXPECT_TRUE(MEMIsBlockOfExpHeap(static_cast<MEMHeapHandle>(heap->GetBank()), g_log));
    LOG::e("with the object");
    delete g_log;
    g_log = nullptr;
    LOG::e("after it is gone");
}
