# Puts the beats' LV2 presets into the bundle JUCE's helper wrote: they are appended to
# BUNDLE/manifest.ttl, replacing what an earlier run appended (the helper writes the manifest
# afresh only when the plug-in is linked again).
#   cmake -DBUNDLE=<bundle folder> -DPRESETS=<greel_beat_presets' lv2 folder> -P <this>

set(marker "# The library's beats, made from beats/*.beat by greel_beat_presets.\n")
file(READ "${BUNDLE}/manifest.ttl" manifest)
string(FIND "${manifest}" "${marker}" at)
if(at GREATER -1)
    string(SUBSTRING "${manifest}" 0 ${at} manifest)
endif()
file(READ "${PRESETS}/manifest.ttl" entries)
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}${marker}${entries}")

# Bundles built before the presets moved into the manifest had a file per preset there.
file(REMOVE_RECURSE "${BUNDLE}/beats")
