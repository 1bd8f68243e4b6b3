#!/usr/bin/env bash
# Precision and recall of the photo face detector on real photographs that Debian packages
# ship, labelled by hand in bench/face-photos.tsv (a face: a real human face, both eyes in view,
# of about a hundredth of the picture or more; no face: none at all, including animals,
# paintings and people seen from behind; pictures in between are left out). The packages are
# the ones scripts/install-deps.sh installs; the photos are read where they are installed.
#   usage: bench/face-detection-vs-labels.sh [build folder (default build)] [--list]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
bench="$build/bench/tolvane_face_detection_bench"
labels="bench/face-photos.tsv"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

if [[ ! -x "$bench" ]]; then
  echo "missing $bench: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_face_detection_bench" >&2
  exit 1
fi
for package in $(grep -v '^#' "$labels" | cut -f1 | sort -u); do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    { echo "missing $package (scripts/install-deps.sh)" >&2; exit 1; }
done

"$bench" --labels="$labels" "$@"
