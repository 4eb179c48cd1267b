# The plug-in (VST3, LV2, Standalone) and its shared code, which the command-line tool,
# the tests and the benchmarks link too, so JUCE's modules are compiled once.

if(WIN32)
    # Windows, cross-built: JUCE with its own bundled libraries; the VST3 is the one format.
    include(${CMAKE_CURRENT_LIST_DIR}/CrossJuce.cmake)
    set(greel_formats VST3)
    set(greel_system_libs)
else()
    # Debian's JUCE package: its version file refuses a requested "7", so ask for none.
    find_package(JUCE CONFIG REQUIRED)
    find_package(PkgConfig REQUIRED)
    # Debian's JUCE leaves these codecs and image libraries to the system.
    pkg_check_modules(GREEL_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
        flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
    set(greel_formats VST3 LV2 Standalone)
    set(greel_system_libs PkgConfig::GREEL_SYSTEM_LIBS)
endif()

# Manufacturer code, plug-in code and LV2 URI never change: hosts key saved projects on them.
juce_add_plugin(QVGreel
    PRODUCT_NAME "QV Greel"
    PLUGIN_NAME "QV Greel"
    COMPANY_NAME "Pellmore Audio"
    COMPANY_WEBSITE "https://pellmore.audio"
    BUNDLE_ID "audio.pellmore.qvgreel"
    PLUGIN_MANUFACTURER_CODE Pelm
    PLUGIN_CODE Qvgr
    LV2URI "https://pellmore.audio/plugins/qv-greel"
    FORMATS ${greel_formats}
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Instrument Synth
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Debian's JUCE falls back to the plug-in's name as the LV2 URI unless the URI is compiled in.
target_compile_definitions(QVGreel PUBLIC
    JucePlugin_LV2URI="https://pellmore.audio/plugins/qv-greel"
    JUCER_ENABLE_GPL_MODE=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=0
    JUCE_MODAL_LOOPS_PERMITTED=1)

target_link_libraries(QVGreel
    PUBLIC
        greel_core
        ${greel_system_libs}
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Anything else that links the shared code (tool, tests, benchmarks) gets JUCE's headers
# with exactly the plug-in's configuration.
add_library(greel_shared INTERFACE)
target_include_directories(greel_shared INTERFACE
    $<TARGET_PROPERTY:QVGreel,INCLUDE_DIRECTORIES>)
target_link_libraries(greel_shared INTERFACE QVGreel)

# After JUCE's helper writes the LV2 Turtle, mend what LV2's checker refuses in it.
if(TARGET QVGreel_LV2)
    add_custom_command(TARGET QVGreel_LV2 POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DBUNDLE=$<TARGET_FILE_DIR:QVGreel_LV2> -P ${CMAKE_CURRENT_LIST_DIR}/Lv2Turtle.cmake
        VERBATIM)
endif()

# The version, for scripts/package.sh to name the archives by; project() is its one source.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/version.txt CONTENT "${PROJECT_VERSION}\n")
