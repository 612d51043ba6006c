/*
 * Reports a fatal signal on standard error and then lets that signal end the process. Installing
 * stores the program's name, makes a first backtrace call, sets up the alternate stack and only
 * then registers the handler, so everything the handler relies on is in place before it can run.
 * The handler prints through a small write loop and finishes by raising the signal again.
 */
#include "core/CrashReport.h"

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

namespace
{
const char* program = "program";

void say (const char* text)
{
    // One write may take only part of the text, so the rest goes out in further rounds; a failure
    // ends the attempt.
    auto length = std::strlen (text);
    while (length > 0)
    {
        const auto written = ::write (STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= (size_t) written;
    }
}

const char* describe (int signalNumber)
{
    switch (signalNumber)
    {
        case SIGSEGV: return "segmentation fault (SIGSEGV)";
        case SIGBUS:  return "bus error (SIGBUS)";
        case SIGILL:  return "illegal instruction (SIGILL)";
        case SIGFPE:  return "arithmetic fault (SIGFPE)";
        case SIGABRT: return "abort (SIGABRT)";
        default:      return "fatal signal";
    }
}

extern "C" void onFatalSignal (int signalNumber)
{
    say ("\n");
    say (program);
    say (" crashed: ");
    say (describe (signalNumber));
    say (". The stack:\n");

    void* frames[64];
    const auto count = ::backtrace (frames, 64);
    ::backtrace_symbols_fd (frames, count, STDERR_FILENO);

    // SA_RESETHAND has put the default action back: the signal ends the process as it
    // would have without this report.
    ::raise (signalNumber);
}

constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };

// Room for the handler when the fault is the stack itself running out.
alignas (16) char alternateStack[64 * 1024];
} // namespace

void CrashReport::install (const char* programName)
{
    program = programName;

    void* primer[1];
    ::backtrace (primer, 1);

    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof (alternateStack);
    ::sigaltstack (&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset (&action.sa_mask);
    // SA_NODEFER leaves the signal unblocked inside the handler, so the final raise acts at once.
    // SA_ONSTACK selects the alternate stack.
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (auto signalNumber : fatalSignals)
        ::sigaction (signalNumber, &action, nullptr);
}
