#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tolvane needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build ccache pkg-config git
  # a fast linker: links the libraries and test programs with their debug information in seconds
  mold
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libqt6sql6-sqlite
  qt6-image-formats-plugins qt6-qpa-plugins libgl-dev libxkbcommon-dev
  # Qt's own texts (context menus, dialog buttons, file dialogs) in Chinese
  qt6-translations-l10n
  # results: PDF previews, media, image formats and metadata, desktop integration
  qt6-pdf-dev qt6-multimedia-dev libqt6multimedia6 libqt6multimediawidgets6
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  libheif-dev libexiv2-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  xdg-utils
  # image tools: JPEG encoding and strict decoding through TurboJPEG
  libturbojpeg0-dev
  # file tools: ZIP packing and extraction
  libzip-dev
  # file tools: MD5/SHA digests at the processor's speed (OpenSSL's libcrypto)
  libssl-dev
  # photo analyses: faces, barcodes, document text
  libopencv-dev opencv-data libzxing-dev libtesseract-dev tesseract-ocr-eng tesseract-ocr-chi-sim
  # symbols and fonts
  bootstrap-icons fonts-noto-cjk fonts-noto-color-emoji
  # tests: the Latin font of the drawn documents (the long image's scrolling page, the scanned pages)
  fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # huge PNGs read at reduced size row by row (libpng); the huge-picture benchmark writes
  # interlaced PNGs with it
  libpng-dev
  # JPEGs fitted to a byte budget through libjpeg's own interface (fractional-quality tables,
  # optimised Huffman coding)
  libjpeg62-turbo-dev
  # benchmarks: real photographs for the JPEG budget benchmark (bench/budget-photos.tsv)
  lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 mate-backgrounds
  # benchmarks: the photo compressor beside cjpeg/djpeg and vips on the same files
  libjpeg-turbo-progs libvips-tools
  # benchmarks: the format converter beside heif-enc on the same photos
  libheif-examples
  # benchmarks: the enhancement workbench's per-change render, document straightening and page
  # filters, and the annotation export, beside ImageMagick
  imagemagick
  # benchmarks: the redaction detectors beside the tesseract command on the same pictures
  tesseract-ocr
  # benchmarks: the ID card's reading orientation beside tesseract's orientation detection
  tesseract-ocr-osd
  # benchmarks: the long image, collage, grid tiles and icon package beside ImageMagick, and
  # the icon file checked with icotool
  icoutils
  # benchmarks: erasing beside G'MIC's patch-based inpainting on the same picture and mask
  gmic
  # running the window without a display (tests, screenshots)
  xvfb xauth
  # tests: chattr makes a file that even root cannot remove
  e2fsprogs procps
  # Startup items: autostart entries through GLib's key-file parser; a private session bus
  # (dbus-run-session) for the user-manager client's test.
  libglib2.0-dev dbus-bin dbus-daemon
  # System tweaks: desktop settings through gsettings (tests compile their own schemas)
  libglib2.0-bin
  # tests: the language sweep tells Simplified from Traditional Chinese with OpenCC
  opencc libopencc-dev
  # text tools: encoding converters (ICU), charset detection (uchardet), and an independent
  # diff library that the comparison tests check the engine against
  libicu-dev libuchardet-dev libdtl-dev
  # QR codes: an encoder that writes the payload's bytes as they are (8-bit mode, no ECI header);
  # benchmarks: qrencode and zbarimg beside the program's own generator and reader
  libqrencode-dev qrencode zbar-tools
  # duplicate finder: a fast non-cryptographic hash rules out most same-size files before SHA-256;
  # jdupes is the duplicate benchmark's peer on the same tree
  libxxhash-dev jdupes
  # ZIP benchmark: 7-Zip's extractor (7z x) is the peer of the archive extraction
  p7zip-full
  # PDF engine: merging, splitting and images to PDF in-process (qpdf); the PDF benchmarks run
  # the qpdf and img2pdf programs and pdftoppm beside it on the same files
  libqpdf-dev qpdf img2pdf poppler-utils
  # PDF page pictures for strips, thumbnails and the live stamp preview: poppler draws pages of
  # tens of thousands of vector strokes in about a second, where QtPdf takes minutes
  libpoppler-qt6-dev
  # App uninstaller: Flatpak installations listed and uninstalled through libflatpak; pkexec
  # runs the fixed removal helper for items outside home the user may not change
  libflatpak-dev pkexec
  # video and audio tools: filter graphs (rotation, crop, palettes) for re-encoding and GIFs;
  # giflib lets the tests read written GIFs back; the ffmpeg program is the benchmarks' peer
  libavfilter-dev libgif-dev ffmpeg
  # PDF compression benchmark: Ghostscript's pdfwrite is the peer of the page-picture engine
  ghostscript
  # blurry-photo tests and benchmark: real photographs (and drawn wallpapers with crisp edges)
  # to plant blur in; packages other than the face benchmark's
  mate-backgrounds lomiri-wallpapers-16.04 ukui-wallpapers
  # face-detection benchmark: the labelled real photographs of bench/face-photos.tsv (data only);
  # the cut-out tests lay the plant and its matte (opencv-doc) and the drawings with alpha
  # (ruby-rmagick-doc) over the wallpaper photos above
  opencv-doc plasma-workspace-wallpapers python-matplotlib-data ruby-rmagick-doc
  # LAN transfer: headless Chromium takes the transfer page's screenshots; nginx (WebDAV PUT)
  # is the transfer benchmark's peer server beside python3's http.server
  chromium nginx
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
