#!/usr/bin/env bash
# The installed program as a desktop sees it: installs the build into a scratch prefix, checks
# the tree (program, private libraries, helper, menu entry, icons, metainfo), validates the menu
# entry and the metainfo, and starts the installed program offscreen with a fresh home until it
# has opened its history store and sits idle in its event loop, running on the installed
# libraries and not the build folder's, without the tools' libraries and the libraries only tools
# need; checks that the common tools' library (the PDF tools' and the file tools') brings none of
# the other families' libraries (FFmpeg, OpenCV, Tesseract, ZXing, libflatpak); starts it again
# with an item waiting in Recently Deleted, which loads the installed media library for the
# expiry; then uninstalls and checks that nothing is left.
#   InstallTreeTest.sh <cmake> <build-folder> <app-id>
# Exits 77 (skipped) when desktop-file-validate or appstreamcli is missing, after every other check.
set -euo pipefail
cmake="$1"
build="$(cd "$2" && pwd)"
id="$3"
scratch="$build/install-test"
prefix="$scratch/prefix"
ceiling=60 # seconds: waits end as soon as their condition holds

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
# cmake --install writes its list of files to the build folder's install_manifest.txt: the
# list of a real install made from this build is put back, so `uninstall` still removes that one.
manifest="$build/install_manifest.txt"
[ ! -f "$manifest" ] || cp -p "$manifest" "$scratch/manifest-before"
installed=0
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" && installed=1
[ ! -f "$manifest" ] || mv "$manifest" "$scratch/install_manifest.txt"
[ ! -f "$scratch/manifest-before" ] || mv "$scratch/manifest-before" "$manifest"
[ $installed = 1 ] || fail "cmake --install (see $scratch/install.log)"

# The tree.
[ -x "$prefix/bin/tolvane" ] || fail "no bin/tolvane"
[ -x "$prefix/libexec/tolvane/tolvane-remove-helper" ] || fail "no libexec/tolvane/tolvane-remove-helper"
for lib in libtolvane_base.so libtolvane_shell.so libtolvane_core.so libtolvane_ui.so libtolvane_media.so \
  libtolvane_media_ui.so libtolvane_vision.so libtolvane_vision_ui.so libtolvane_photos.so libtolvane_photos_ui.so \
  libtolvane_system.so libtolvane_system_ui.so; do
  [ -n "$(find "$prefix" -path "*/tolvane/$lib" -type f)" ] || fail "no private $lib"
done
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$desktop" ] || fail "no menu entry $desktop"
[ -f "$metainfo" ] || fail "no metainfo $metainfo"
grep -qx "Exec=$prefix/bin/tolvane" "$desktop" || fail "the menu entry does not start $prefix/bin/tolvane"
grep -qx "Icon=$id" "$desktop" || fail "the menu entry names another icon"
grep -qx "StartupWMClass=Tolvane" "$desktop" || fail "the menu entry's window class is not the window's"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "no ${size}px icon"
  # The PNG header's width and height (big-endian, bytes 16 to 23).
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}px icon is ${w}x${h}"
done
# The manual page and the package documentation (compressed as Debian's tools do).
gzip -t "$prefix/share/man/man1/tolvane.1.gz" || fail "no manual page"
[ -f "$prefix/share/doc/tolvane/copyright" ] || fail "no copyright file"
gzip -t "$prefix/share/doc/tolvane/changelog.Debian.gz" || fail "no changelog"
# Nothing installed points back into the build folder.
for elf in "$prefix/bin/tolvane" "$prefix/libexec/tolvane/tolvane-remove-helper"; do
  if readelf -d "$elf" | grep -E "RPATH|RUNPATH" | grep -qF "$build"; then
    fail "$elf looks for libraries in the build folder"
  fi
done

# The installed program starts, with a home of its own and without a display.
home="$scratch/home"
library="$scratch/photos"
mkdir -p "$home" "$scratch/runtime" "$library"
chmod 700 "$scratch/runtime"
pid=""
start() {
  env -i HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$scratch/runtime" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen TOLVANE_PHOTO_LIBRARY="$library" "$prefix/bin/tolvane" >"$scratch/run.log" 2>&1 &
  pid=$!
}
stop() { [ -z "$pid" ] || { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }; }
trap stop EXIT

alive() { kill -0 "$pid" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != Z ]; }
# CPU ticks the process has used so far (user + system).
ticks() { awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$pid/stat"; }

history="$home/.local/share/Tolvane/Tolvane/history.sqlite"
# Waits until the program has opened its history and then stops using the processor (idle in its
# event loop, its window up).
wait_until_idle() {
  local deadline=$((SECONDS + ceiling)) last now
  until [ -f "$history" ]; do
    alive || fail "the installed program ended before it opened its history: $(cat "$scratch/run.log")"
    [ $SECONDS -lt $deadline ] || fail "no history store after ${ceiling}s"
    sleep 0.2
  done
  deadline=$((SECONDS + ceiling))
  last=$(ticks)
  while :; do
    sleep 0.5
    alive || fail "the installed program ended while starting: $(cat "$scratch/run.log")"
    now=$(ticks)
    [ "$now" = "$last" ] && break
    last=$now
    [ $SECONDS -lt $deadline ] || fail "the installed program kept busy for ${ceiling}s"
  done
}
# The libraries the program maps, by file name.
mapped() { awk '$6 ~ /\.so/ { n = split($6, p, "/"); print p[n] }' "/proc/$pid/maps" | sort -u; }

# --version and --help answer on the terminal at once, without a display or a window.
answer() {
  env -i HOME="$home" XDG_RUNTIME_DIR="$scratch/runtime" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    timeout "$ceiling" "$prefix/bin/tolvane" "$@" 2>&1
}
version=$(answer --version) || fail "tolvane --version failed: $version"
[ "$version" = "Tolvane $(sed -n 's/^project(Tolvane VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")" ] ||
  fail "tolvane --version answered: $version"
help=$(answer --help) || fail "tolvane --help failed: $help"
grep -q -- "--version" <<<"$help" || fail "tolvane --help answered: $help"
# An option neither the program's nor Qt's is refused, naming it (read once Qt has taken its own).
bad=0
refusal=$(answer -platform offscreen --no-such-option) || bad=$?
[ $bad = 1 ] && grep -q "no-such-option" <<<"$refusal" || fail "an unknown option was not refused: $refusal"

start
wait_until_idle
grep -q "$prefix/.*/libtolvane_base.so" "/proc/$pid/maps" || fail "the installed program did not load the installed libraries"
grep -q "$prefix/.*/libtolvane_shell.so" "/proc/$pid/maps" || fail "the installed program did not load the installed libraries"
if grep -qF "$build/src/" "/proc/$pid/maps"; then fail "the installed program loaded libraries of the build folder"; fi
# The window alone: the tools' library and what only tools need wait until a tool does.
tools_only='^(libtolvane_(core|ui|media|vision|photos|system)|libopencv_|libtesseract|libZXing|libavcodec|libavformat|libavfilter|libQt6Pdf|libQt6Multimedia|libpoppler|libqpdf|libflatpak|libexiv2|libheif|libuchardet)'
early=$(mapped | grep -E "$tools_only" || true)
[ -z "$early" ] || fail "the installed program loaded libraries only tools need at start:" $early
alive || fail "the installed program ended"
stop

# A PDF tool (or any tool of the common library) maps that library and what it needs, and nothing
# only another family's tools need.
common_ui=$(find "$prefix" -path "*/tolvane/libtolvane_ui.so" -type f)
other_families='^(libtolvane_(media|vision|photos|system)|libopencv_|libtesseract|libZXing|libdmtx|libavcodec|libavformat|libavfilter|libQt6Multimedia|libflatpak)'
brought=$(ldd "$common_ui" | awk '{ print $1 }' | grep -E "$other_families" || true)
[ -z "$brought" ] || fail "the common tools' library brings other families' libraries:" $brought

# An item waiting in Recently Deleted: the program loads the installed media library once its
# window is up, to expire what is due.
mkdir -p "$library/Recently Deleted"
touch "$library/Recently Deleted/waiting.jpg"
start
deadline=$((SECONDS + ceiling))
until grep -q "$prefix/.*/libtolvane_media_ui.so" "/proc/$pid/maps" 2>/dev/null; do
  alive || fail "the installed program ended while loading its tools: $(cat "$scratch/run.log")"
  [ $SECONDS -lt $deadline ] || fail "the installed program did not load its tools' library: $(cat "$scratch/run.log")"
  sleep 0.2
done
wait_until_idle
if grep -qF "$build/src/" "/proc/$pid/maps"; then fail "the installed program loaded libraries of the build folder"; fi
alive || fail "the installed program ended after loading its tools"
stop
trap - EXIT

# The menu entry and the metainfo as the desktop's own tools read them.
skipped=""
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
else
  skipped+=" desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
else
  skipped+=" appstreamcli"
fi
# Uninstalling leaves nothing of the program under the prefix.
"$cmake" -D "MANIFEST=$scratch/install_manifest.txt" -P "$(dirname "$0")/../../cmake/Uninstall.cmake" >"$scratch/uninstall.log" ||
  fail "uninstall (see $scratch/uninstall.log)"
left=$(find "$prefix" -type f -o -type l -o -type d -name tolvane)
[ -z "$left" ] || fail "left after uninstalling: $left"

if [ -n "$skipped" ]; then
  echo "skipped: not installed:$skipped (./scripts/install-test-deps.sh installs them)"
  exit 77
fi
echo "installed tree at $prefix: complete, valid, and it starts"
