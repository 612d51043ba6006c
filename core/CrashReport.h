#pragma once

/** The last words of a program that crashes: on a fatal signal (segmentation fault, bus
    error, illegal instruction, arithmetic fault, abort) one line naming the program and the
    signal, then the stack of the thread that faulted, go to standard error (the log the
    player's launcher keeps). The signal is then raised again with its default action, so
    the exit status still says how the program ended and a core is dumped where the system
    dumps one.

    The handler writes with write(2) and glibc's backtrace_symbols_fd, which allocate
    nothing; backtrace() is primed by install() so that its first call, which loads the
    unwinder, does not happen inside the handler. A stack overflow is reported from an
    alternate stack on the installing thread. */
class CrashReport
{
public:
    /** Installs the handler for the whole process. programName is kept (not copied) and
        must outlive the process: a string literal. Call from the main thread, early. */
    static void install (const char* programName);
};
