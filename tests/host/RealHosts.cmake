# Tests through real hosts: lilv (the library Linux LV2 hosts read bundles with).
find_package(PkgConfig REQUIRED)
pkg_check_modules(GREEL_LILV IMPORTED_TARGET lilv-0)
if(GREEL_LILV_FOUND)
    add_executable(lilv_host_tests LilvHostTests.cpp LilvBeatPresetTests.cpp LilvPatchTests.cpp)
    target_link_libraries(lilv_host_tests PRIVATE greel_juce_test_main greel_shared GTest::gtest PkgConfig::GREEL_LILV)
    target_compile_definitions(lilv_host_tests PRIVATE GREEL_LV2_BUNDLE="$<TARGET_FILE_DIR:QVGreel_LV2>"
        GREEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_dependencies(lilv_host_tests QVGreel_LV2 QVGreel_Beats)
    gtest_discover_tests(lilv_host_tests DISCOVERY_TIMEOUT 60)
else()
    # Fails: liblilv-dev is missing (scripts/install-deps.sh installs it).
    add_test(NAME LilvHost.LibraryInstalled COMMAND ${CMAKE_COMMAND} -E false)
endif()

# LV2's own tools (lilv-utils, lv2-dev, sordi) on the bundle.
add_test(NAME Lv2Tools.ListDescribeAndValidateTheBundle
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/lv2-tools-test.sh $<TARGET_FILE_DIR:QVGreel_LV2>)

# Ardour 7 headless (package ardour): ardour7-lua runs ardour-session.lua. Fails when Ardour
# is missing.
add_executable(ardour_host_tests ArdourSession.cpp ArdourHostTests.cpp ArdourBeatPresetTests.cpp)
target_link_libraries(ardour_host_tests PRIVATE greel_juce_test_main greel_shared GTest::gtest)
target_compile_definitions(ardour_host_tests PRIVATE
    ${GREEL_VST3_BUNDLE_DEFINITION}
    GREEL_LV2_BUNDLE="$<TARGET_FILE_DIR:QVGreel_LV2>"
    GREEL_ARDOUR_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/ardour-session.lua"
    GREEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(ardour_host_tests QVGreel_VST3 QVGreel_LV2 QVGreel_Beats)
gtest_discover_tests(ardour_host_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# jalv 1.6.6 (package jalv) and its generic UI on a private JACK server driven by a client of the
# tests' own. Fails when jalv or JACK is missing.
add_executable(jalv_host_tests JalvSession.cpp JalvHostTests.cpp)
target_link_libraries(jalv_host_tests PRIVATE greel_juce_test_main greel_shared GTest::gtest PkgConfig::GREEL_JACK)
target_compile_definitions(jalv_host_tests PRIVATE GREEL_LV2_BUNDLE="$<TARGET_FILE_DIR:QVGreel_LV2>")
add_dependencies(jalv_host_tests QVGreel_LV2 QVGreel_Beats)
gtest_discover_tests(jalv_host_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 RESOURCE_LOCK jack_servers)

# The tests' own helpers for the Linux hosts: a logging LV2 that records what a host sends a
# plug-in (how tests/host/recordings were made), a JACK client that is the transport's timebase
# master and records what it hears, and a stand-in for the ALSA sequencer that lets Qtractor's
# engine start on a machine without one.
add_subdirectory(recorder)
add_subdirectory(jack)
add_subdirectory(qtractor)

# jalv (package jalv) and Qtractor (package qtractor, under xvfb-run) on a private JACK server
# (the JACK tests here take turns: a machine holds at most eight JACK servers at once)
# (jackd2's dummy driver) whose transport jack-timeline plays and records.
add_executable(jack_transport_host_tests JackTransportSession.cpp JalvTransportTests.cpp QtractorTransportTests.cpp)
target_link_libraries(jack_transport_host_tests PRIVATE greel_juce_test_main greel_shared GTest::gtest)
target_compile_definitions(jack_transport_host_tests PRIVATE
    GREEL_LV2_BUNDLE="$<TARGET_FILE_DIR:QVGreel_LV2>"
    GREEL_TRANSPORT_SESSION="${CMAKE_CURRENT_SOURCE_DIR}/transport-session.sh"
    GREEL_JACK_TIMELINE="$<TARGET_FILE:jack-timeline>"
    GREEL_SEQUENCER_STANDIN="$<TARGET_FILE:greel_alsa_seq_standin>"
    GREEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(jack_transport_host_tests QVGreel_LV2 jack-timeline greel_alsa_seq_standin)
gtest_discover_tests(jack_transport_host_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 RESOURCE_LOCK jack_servers)
