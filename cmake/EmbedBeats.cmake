# Embeds the library's beat files (beats/*.beat) into the shared code as a table of texts, for
# processor/BuiltInBeats.cpp. Done while configuring: cmake runs again by itself when a beat file
# is added, removed or changed, and the table's file is rewritten only when its text changes.

file(GLOB greel_beat_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/beats/*.beat)
list(SORT greel_beat_files)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${greel_beat_files})

set(greel_beat_arrays "")
set(greel_beat_entries "")
set(greel_beat_count 0)
foreach(beat_file ${greel_beat_files})
    get_filename_component(stem ${beat_file} NAME_WLE)
    # The file name is the beat's lasting identity (its preset URIs): plain words and hyphens.
    if(NOT stem MATCHES "^[a-z0-9]+(-[a-z0-9]+)*$")
        message(FATAL_ERROR "${beat_file}: a beat file is named in lower-case words joined by hyphens")
    endif()
    file(READ ${beat_file} bytes HEX)
    string(REGEX REPLACE "(..)" "0x\\1," bytes "${bytes}")
    string(APPEND greel_beat_arrays "const char beat${greel_beat_count}[] = { ${bytes}0 };\n")
    string(APPEND greel_beat_entries "    { \"${stem}\", beat${greel_beat_count} },\n")
    math(EXPR greel_beat_count "${greel_beat_count} + 1")
endforeach()

file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/EmbeddedBeats.cpp CONTENT "\
// Made by cmake/EmbedBeats.cmake from beats/*.beat: edit the beat files, not this.
namespace greel
{
struct EmbeddedBeat
{
    const char* file;
    const char* text;
};
namespace
{
${greel_beat_arrays}} // namespace
extern const EmbeddedBeat embeddedBeats[] = {
${greel_beat_entries}    { nullptr, nullptr }
};
extern const int numEmbeddedBeats = ${greel_beat_count};
} // namespace greel
" @ONLY)
target_sources(QVGreel PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/EmbeddedBeats.cpp)
