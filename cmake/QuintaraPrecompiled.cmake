# JUCE's module headers are most of what every source file of the system compiles: they
# are precompiled once per library and per test program, and the tools and the fuzz
# replays reuse the engine's. A header that cannot be used (other flags) falls back to
# being read as text, so the build stays correct either way.
option(QUINTARA_PCH "Precompile JUCE's headers for the system's own code" ON)

set(QUINTARA_PCH_ENGINE_HEADERS
    <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_data_structures/juce_data_structures.h>
    <juce_graphics/juce_graphics.h> <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h> <juce_audio_devices/juce_audio_devices.h>
    <juce_cryptography/juce_cryptography.h>)
set(QUINTARA_PCH_GUI_HEADERS ${QUINTARA_PCH_ENGINE_HEADERS}
    <juce_gui_basics/juce_gui_basics.h> <juce_gui_extra/juce_gui_extra.h>)

# quintara_precompile (TARGET ENGINE|GUI [TESTS]): TARGET's own precompiled header, with
# the engine's or the GUI's JUCE modules, and GoogleTest's header for a test program.
function(quintara_precompile target kind)
    if(NOT QUINTARA_PCH)
        return()
    endif()
    set(headers ${QUINTARA_PCH_${kind}_HEADERS})
    if("TESTS" IN_LIST ARGN)
        list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# quintara_reuse_precompiled (TARGET FROM): TARGET, compiled with FROM's flags, reads
# FROM's precompiled header instead of making its own.
function(quintara_reuse_precompiled target from)
    if(QUINTARA_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()
