# JUCE's modules are compiled once, into two static libraries:
#   quintara_juce      core, events, data structures, graphics, audio basics, devices and
#                      formats, cryptography: everything the engine, its tests and the
#                      command-line tools need;
#   quintara_juce_gui  GUI basics and extras, audio processors and utilities, OpenGL, on
#                      top of quintara_juce; only the player and its GUI tests link it.
# Touching the system's own sources never recompiles JUCE.
add_library(quintara_juce STATIC)

target_link_libraries(quintara_juce
    PRIVATE
        juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
        juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
        juce::juce_cryptography
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::JUCE_CODECS
        PkgConfig::JUCE_SYSTEM_LIBS)

set(QUINTARA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_JACK=1
    JUCE_APPLICATION_NAME_STRING="Quintara"
    JUCE_APPLICATION_VERSION_STRING="1.1.3")

# A JACK client of the player is named after it in the patchbay (only the device module
# reads the name, so only it is compiled with it).
get_target_property(quintara_device_sources juce::juce_audio_devices INTERFACE_SOURCES)
list(FILTER quintara_device_sources INCLUDE REGEX "/juce_audio_devices\\.cpp$")
set_source_files_properties(${quintara_device_sources}
    PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK_CLIENT_NAME=\"Quintara\"")

target_compile_definitions(quintara_juce
    PUBLIC ${QUINTARA_JUCE_DEFINITIONS}
    INTERFACE $<TARGET_PROPERTY:quintara_juce,COMPILE_DEFINITIONS>)

target_include_directories(quintara_juce
    INTERFACE $<TARGET_PROPERTY:quintara_juce,INCLUDE_DIRECTORIES>)

set_target_properties(quintara_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The GUI modules are taken source by source: linking JUCE's module targets would
# compile their dependencies (core, events, graphics...) a second time.
set(QUINTARA_JUCE_GUI_MODULES
    juce_gui_basics juce_gui_extra juce_audio_processors juce_audio_utils juce_opengl)

add_library(quintara_juce_gui STATIC)
foreach(module IN LISTS QUINTARA_JUCE_GUI_MODULES)
    get_target_property(module_sources ${module} INTERFACE_SOURCES)
    get_target_property(module_definitions ${module} INTERFACE_COMPILE_DEFINITIONS)
    target_sources(quintara_juce_gui PRIVATE ${module_sources})
    target_compile_definitions(quintara_juce_gui PUBLIC ${module_definitions})
endforeach()

target_link_libraries(quintara_juce_gui
    PRIVATE juce::juce_vst3_headers juce::juce_lilv_headers juce::juce_ara_headers
    PUBLIC quintara_juce GL)

set_target_properties(quintara_juce_gui PROPERTIES POSITION_INDEPENDENT_CODE ON)
