#include "audio/JackMessages.h"

#include <dlfcn.h>

namespace
{
void drop (const char*) {}

using MessageFunctionSetter = void (*) (void (*) (const char*));
} // namespace

bool JackMessages::quieten()
{
    // The handle stays open for the process: the message function lives on in libjack.
    static void* const library = [] {
        auto* handle = dlopen ("libjack.so.0", RTLD_LAZY);
        return handle != nullptr ? handle : dlopen ("libjack.so", RTLD_LAZY);
    }();
    if (library == nullptr)
        return false;

    const auto setError = (MessageFunctionSetter) dlsym (library, "jack_set_error_function");
    const auto setInfo = (MessageFunctionSetter) dlsym (library, "jack_set_info_function");
    if (setError == nullptr || setInfo == nullptr)
        return false;
    setError (drop);
    setInfo (drop);
    return true;
}
