#!/usr/bin/env bash
# Precision and recall of the blurry-photo rule before and after it measured sharpness on the
# 1024-pixel rendering, on real photographs that Debian packages ship (mate-backgrounds,
# lomiri-wallpapers-16.04, ukui-wallpapers; scripts/install-deps.sh installs them) with planted
# Gaussian (sigma 2, 3, 5, 8 at 1600 pixels) and motion blur (15 pixels across, 25 diagonally),
# their untouched copies and flat sharp pictures.
#   usage: bench/blur-photos-vs-labels.sh [build folder (default build)] [--list]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
bench="$build/bench/tolvane_blur_photo_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [[ ! -x "$bench" ]]; then
  echo "missing $bench: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_blur_photo_bench" >&2
  exit 1
fi
for package in mate-backgrounds lomiri-wallpapers-16.04 ukui-wallpapers; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    { echo "missing $package (scripts/install-deps.sh)" >&2; exit 1; }
done
"$bench" --all "$@"
