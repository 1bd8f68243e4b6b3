#!/usr/bin/env bash
# Precision and recall of the photo face detector on real photographs that Debian packages
# ship, labelled by hand in bench/face-photos.tsv (a face: a real human face, both eyes in view,
# of about a hundredth of the picture or more; no face: none at all, including animals,
# paintings and people seen from behind; pictures in between are left out). The packages are
# fetched with apt-get download and unpacked into a temporary folder; nothing is installed.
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

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debs" "$work/root"
packages=$(grep -v '^#' "$labels" | cut -f1 | sort -u)
echo "== fetching $(echo $packages)"
(cd "$work/debs" && apt-get download $packages >/dev/null)
for deb in "$work"/debs/*.deb; do
  dpkg-deb -x "$deb" "$work/root"
done

"$bench" --labels="$labels" --root="$work/root" "$@"
