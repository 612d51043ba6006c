# JUCE's modules are compiled once, into quintara_juce; the app, the tools and the
# tests link it, so touching the system's own sources never recompiles JUCE.
add_library(quintara_juce STATIC)

target_link_libraries(quintara_juce
    PRIVATE
        juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
        juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics juce::juce_audio_devices
        juce::juce_audio_formats juce::juce_audio_utils juce::juce_cryptography juce::juce_opengl
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::JUCE_CODECS
        PkgConfig::JUCE_SYSTEM_LIBS)

target_compile_definitions(quintara_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_APPLICATION_NAME_STRING="Quintara"
        JUCE_APPLICATION_VERSION_STRING="1.1.3"
    INTERFACE
        $<TARGET_PROPERTY:quintara_juce,COMPILE_DEFINITIONS>)

target_include_directories(quintara_juce
    INTERFACE $<TARGET_PROPERTY:quintara_juce,INCLUDE_DIRECTORIES>)

# The module sources are third-party code: keep their warnings out of our builds.
set_target_properties(quintara_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
