#!/usr/bin/env bash
# Builds the release plug-ins for Linux and, cross-built with MinGW-w64, for Windows, and packs each
# for a musician into dist/:
#   QV-Greel-<version>-linux-x64.tar.gz   VST3, LV2, the standalone program, the greel tool, the beats
#   QV-Greel-<version>-windows-x64.zip    the VST3 and the beats as .vstpreset files
# each with an install note and the licences. The version is project()'s in CMakeLists.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
linux="$root/build-release"
windows="$root/build-windows-release"
dist="$root/dist"
jobs=${GREEL_JOBS:-$(nproc)}

cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGREEL_TESTS=OFF -DGREEL_BENCHMARKS=OFF
cmake --build "$linux" -j "$jobs" --target QVGreel_All greel
cmake -S "$root" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    -DGREEL_TESTS=OFF -DGREEL_BENCHMARKS=OFF
cmake --build "$windows" -j "$jobs" --target QVGreel_VST3

version=$(cat "$linux/version.txt")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$dist"
beats="$linux/presets/beats/vst3"
bundled="$root/third_party/juce-7.0.5-bundled"

# --- Linux ---
name="QV-Greel-$version-linux-x64"
out="$stage/$name"
mkdir -p "$out/VST3 presets" "$out/licences"
artefacts="$linux/QVGreel_artefacts/Release"
cp -r "$artefacts/VST3/QV Greel.vst3" "$artefacts/LV2/QV Greel.lv2" "$out/"
cp "$artefacts/Standalone/QV Greel" "$out/qv-greel"
cp "$linux/tools/greel" "$out/greel"
cp "$beats/"*.vstpreset "$out/VST3 presets/"
cp "$root/LICENSE" "$out/licences/LICENSE"
cp "$bundled/JUCE-LICENSE.md" "$out/licences/"
cat > "$out/INSTALL.txt" <<NOTE
QV Greel $version by Pellmore Audio, for Linux on x86-64

  QV Greel.vst3    copy into ~/.vst3/ (or /usr/lib/vst3/ for every user)
  QV Greel.lv2     copy into ~/.lv2/ (or /usr/lib/lv2/); the library's beats are presets in it
  VST3 presets/    copy the .vstpreset files into ~/.vst3/presets/Pellmore Audio/QV Greel/
                   (your host's preset browser lists them under QV Greel)
  qv-greel         the standalone program (JACK or ALSA); run it from anywhere
  greel            the command-line tool: greel --help

Then let your host scan its plug-ins again. QV Greel is free software under the GPL version 3
(licences/LICENSE); JUCE is used under its GPL licence (licences/JUCE-LICENSE.md).
NOTE
tar -C "$stage" -czf "$dist/$name.tar.gz" "$name"

# --- Windows ---
name="QV-Greel-$version-windows-x64"
out="$stage/$name"
presets="$out/VST3 Presets/Pellmore Audio/QV Greel"
mkdir -p "$presets" "$out/licences"
cp -r "$windows/QVGreel_artefacts/Release/VST3/QV Greel.vst3" "$out/"
# Debugging symbols are no use to a musician and are most of the file.
find "$out/QV Greel.vst3" -name "*.vst3" -type f -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
cp "$beats/"*.vstpreset "$presets/"
cp "$root/LICENSE" "$out/licences/LICENSE.txt"
cp "$bundled/JUCE-LICENSE.md" "$bundled/README.md" "$out/licences/"
mv "$out/licences/README.md" "$out/licences/bundled-libraries.md"
codecs="$bundled/juce_audio_formats/codecs"
images="$bundled/juce_graphics/image_formats"
cp "$codecs/flac/Flac Licence.txt" "$out/licences/FLAC.txt"
cp "$codecs/oggvorbis/Ogg Vorbis Licence.txt" "$out/licences/Ogg Vorbis.txt"
cp "$codecs/oggvorbis/libvorbis-1.3.7/COPYING" "$out/licences/libvorbis.txt"
cp "$bundled/juce_core/zip/zlib/README" "$out/licences/zlib.txt"
cp "$images/jpglib/README" "$out/licences/libjpeg.txt"
cp "$images/pnglib/LICENSE" "$out/licences/libpng.txt"
# Windows' Notepad wants CRLF line ends.
sed 's/$/\r/' > "$out/INSTALL.txt" <<NOTE
QV Greel $version by Pellmore Audio, for Windows 10 and 11 (64-bit)

1. Copy the folder "QV Greel.vst3" into
       C:\\Program Files\\Common Files\\VST3
   (the folder where every VST3 host looks; Windows asks for an administrator's permission).

2. Copy the folder "VST3 Presets\\Pellmore Audio" into your Documents folder's "VST3 Presets"
   folder, so that the beats end up in
       Documents\\VST3 Presets\\Pellmore Audio\\QV Greel
   (make "VST3 Presets" if it is not there). Your host's preset browser lists them under QV Greel.

3. Let your host scan its plug-ins again: QV Greel is an instrument by Pellmore Audio.

The window's size and other settings are kept in %APPDATA%\\Tollbrook\\Plugins.settings.

QV Greel is free software under the GPL version 3 (licences\\LICENSE.txt). JUCE is used under its
GPL licence; the libraries it carries (FLAC, Ogg Vorbis, zlib, libjpeg, libpng) are under their
own licences, all in the licences folder.
NOTE
rm -f "$dist/$name.zip"
(cd "$stage" && zip -qr "$dist/$name.zip" "$name")

echo "Made:"
ls -l "$dist/QV-Greel-$version-linux-x64.tar.gz" "$dist/QV-Greel-$version-windows-x64.zip" | sed 's/^/  /'
