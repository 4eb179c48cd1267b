# JUCE for a build whose target is not the machine building it (the Windows VST3).
#
# Debian's JUCE package is made for Debian: its config file is not found for a foreign target, it
# names its own module folder, links the system's zlib and has had JUCE's bundled codecs, image
# libraries and zlib removed. So this file loads Debian's CMake helpers and runs its native
# juceaide, but takes the modules from an overlay in the build folder: a copy of Debian's modules
# with the bundled libraries (third_party/juce-7.0.5-bundled) and upstream's juce_core.h laid over.

set(GREEL_JUCE_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH
    "Debian's JUCE CMake helpers")
set(GREEL_JUCE_MODULES_SOURCE /usr/share/juce/modules CACHE PATH "Debian's JUCE modules")
set(GREEL_JUCEAIDE /usr/lib/x86_64-linux-gnu/juce/juceaide CACHE FILEPATH "Debian's native juceaide")
foreach(needed GREEL_JUCE_CMAKE_DIR GREEL_JUCE_MODULES_SOURCE GREEL_JUCEAIDE)
    if(NOT EXISTS "${${needed}}")
        message(FATAL_ERROR "${needed}: ${${needed}} is missing (install juce-modules-source)")
    endif()
endforeach()

# file(COPY) keeps the files' times and skips those already there, so a reconfigure is quick
# and touches nothing; Debian's juce_core.h is left out since upstream's replaces it.
set(overlay ${CMAKE_BINARY_DIR}/juce-modules)
set(bundled ${CMAKE_SOURCE_DIR}/third_party/juce-7.0.5-bundled)
file(COPY ${GREEL_JUCE_MODULES_SOURCE}/ DESTINATION ${overlay}
    REGEX "/juce_core/juce_core\\.h$" EXCLUDE)
foreach(module juce_audio_formats juce_core juce_graphics)
    file(COPY ${bundled}/${module} DESTINATION ${overlay})
endforeach()
# An edited or added vendored file makes the next build lay the overlay again.
file(GLOB_RECURSE bundled_files CONFIGURE_DEPENDS ${bundled}/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${bundled_files})

if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION ${GREEL_JUCEAIDE})
endif()
set(JUCE_MODULES_DIR ${overlay} CACHE INTERNAL "The path to JUCE modules")
include(${GREEL_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake)
include(${GREEL_JUCE_CMAKE_DIR}/JUCEUtils.cmake)

file(GLOB juce_modules LIST_DIRECTORIES TRUE RELATIVE ${overlay} ${overlay}/juce_*)
foreach(module IN LISTS juce_modules)
    juce_add_module(${overlay}/${module} ALIAS_NAMESPACE juce)
endforeach()

# zlib now comes with juce_core itself.
get_target_property(core_links juce_core INTERFACE_LINK_LIBRARIES)
list(REMOVE_ITEM core_links z)
set_target_properties(juce_core PROPERTIES INTERFACE_LINK_LIBRARIES "${core_links}")
