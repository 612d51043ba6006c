#include <gtest/gtest.h>

#include "core/CrashReport.h"

#include <csignal>
#include <cstdlib>
#include <sys/mman.h>

namespace
{
// A page that may not be touched: a real fault, without undefined behaviour for the
// sanitizers to stop at first.
void writeToAForbiddenPage()
{
    auto* page = (volatile int*) mmap (nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *page = 1;
}

void abortNow() { std::abort(); }

volatile bool deeper = true;

// Not a tail call, and too much stack to be folded away: the stack runs out.
int recurse (int depth)
{
    volatile char room[4096];
    room[depth % 4096] = (char) depth;
    return (deeper ? recurse (depth + 1) : 0) + room[0];
}

void overflowTheStack() { recurse (0); }

void busError() { std::raise (SIGBUS); }
} // namespace

// Each fault is named, the faulting stack follows, and the process still dies of the same
// signal (its exit status and a core, where the system keeps one, stay as they were).
TEST (CrashReportDeathTest, AFatalSignalIsNamedWithTheStackAndStillEndsTheProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const struct
    {
        void (*crash)();
        int signal;
        const char* named;
    } cases[] = {
        { writeToAForbiddenPage, SIGSEGV, "segmentation fault \\(SIGSEGV\\)" },
        { abortNow, SIGABRT, "abort \\(SIGABRT\\)" },
        { busError, SIGBUS, "bus error \\(SIGBUS\\)" },
        { overflowTheStack, SIGSEGV, "segmentation fault \\(SIGSEGV\\)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.named);
        const std::string expected = std::string ("Test tool crashed: ") + c.named + "\\. The stack:\n.*\\[0x[0-9a-f]+\\]";
        EXPECT_EXIT (
            {
                CrashReport::install ("Test tool");
                c.crash();
            },
            testing::KilledBySignal (c.signal), expected);
    }
}
