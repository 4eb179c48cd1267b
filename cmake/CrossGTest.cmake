# GoogleTest for the Windows build, made from Debian's sources (libgtest-dev ships them), and the
# suites run under Wine.
set(GREEL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
# It names its targets GTest::gtest and GTest::gtest_main, as find_package(GTest) would.
add_subdirectory(${GREEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(GREEL_WINE /usr/lib/wine/wine64 CACHE FILEPATH "Wine's 64-bit loader")
find_program(XVFB_RUN xvfb-run)

# A test that runs a Windows program under Wine, in a Wine prefix of its own in the build folder
# (or the named PREFIX's, which a setup test shares). WITH_DISPLAY runs it under a virtual X display.
function(greel_wine_test name)
    cmake_parse_arguments(ARG "WITH_DISPLAY" "PREFIX" "COMMAND" ${ARGN})
    if(NOT ARG_PREFIX)
        set(ARG_PREFIX ${name})
    endif()
    set(run bash ${PROJECT_SOURCE_DIR}/tests/windows/wine-run.sh ${CMAKE_BINARY_DIR}/wine/${ARG_PREFIX} ${GREEL_WINE})
    if(ARG_WITH_DISPLAY)
        set(run ${XVFB_RUN} -a ${run})
    endif()
    add_test(NAME ${name} COMMAND ${run} ${ARG_COMMAND})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()

# Under Wine every program start costs seconds, so a whole suite is one test instead of one per case.
function(gtest_discover_tests target)
    greel_wine_test(${target} COMMAND $<TARGET_FILE:${target}>)
endfunction()
