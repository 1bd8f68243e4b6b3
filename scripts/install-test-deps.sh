#!/usr/bin/env bash
# Installs the Debian packages that the tests and benchmarks need on top of
# ./scripts/install-deps.sh's (test frameworks, peer programs, real photographs kept as
# fixtures, a browser and a server, validators of the installed tree).
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # the layout check of every C++ file (scripts/check-format.sh)
  clang-format
  # faster rebuilds: the compiler cache and a fast linker for the test programs' debug information
  ccache mold
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # the installed tree's test: the menu entry and the metainfo checked with the desktop's tools;
  # `cpack -G DEB` reads the library dependencies with dpkg-shlibdeps
  desktop-file-utils appstream dpkg-dev
  # running the window without a display (screenshots)
  xvfb xauth
  # tests: chattr makes a file that even root cannot remove; ps and top
  e2fsprogs procps
  # tests: a private session bus (dbus-run-session) for the bus clients' tests; desktop settings
  # schemas compiled by the tests themselves
  dbus-bin dbus-daemon libglib2.0-dev-bin
  # tests: the language sweep tells Simplified from Traditional Chinese with OpenCC
  opencc libopencc-dev
  # tests: an independent diff library that the comparison tests check the engine against;
  # giflib reads written GIFs back
  libdtl-dev libgif-dev
  # tests: ZIP listings read back with unzip; PDFs read back with pdfinfo, pdftotext, pdffonts;
  # videos with ffprobe; the transfer server's peer is python3's http.server
  unzip poppler-utils ffmpeg python3
  # benchmarks: real photographs for the JPEG budget benchmark (bench/budget-photos.tsv) and the
  # blurry-photo tests and benchmark (and drawn wallpapers with crisp edges)
  lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 mate-backgrounds ukui-wallpapers
  # face-detection benchmark: the labelled real photographs of bench/face-photos.tsv (data only);
  # the document and ID-card tests lay pages and cards on mate-backgrounds and these wallpapers;
  # the cut-out tests lay opencv-doc's plant (with its matte) and ruby-rmagick-doc's pictures
  # with alpha over these photographs
  opencv-doc plasma-workspace-wallpapers python-matplotlib-data ruby-rmagick-doc
  # the held-back cut-out set lays these icons (and the colour emoji) over every packaged photograph
  adwaita-icon-theme
  # tests: the Latin font of the drawn documents (the long image's scrolling page, the scanned pages)
  fonts-dejavu-core
  # benchmarks: the photo compressor beside cjpeg/djpeg and vips on the same files
  libjpeg-turbo-progs libvips-tools
  # benchmarks: the format converter beside heif-enc on the same photos
  libheif-examples
  # benchmarks: the enhancement workbench's per-change render, document straightening and page
  # filters, and the annotation export, beside ImageMagick
  imagemagick
  # benchmarks: the redaction detectors beside the tesseract command; the ID card's reading
  # orientation beside tesseract's orientation detection
  tesseract-ocr tesseract-ocr-osd
  # benchmarks: the long image, collage, grid tiles and icon package beside ImageMagick, and
  # the icon file checked with icotool
  icoutils
  # benchmarks: erasing beside G'MIC's patch-based inpainting on the same picture and mask
  gmic
  # QR benchmarks: qrencode and zbarimg beside the program's own generator and reader
  qrencode zbar-tools
  # duplicate benchmark: jdupes on the same tree
  jdupes
  # ZIP benchmark: 7-Zip's extractor (7z x) is the peer of the archive extraction
  p7zip-full
  # PDF benchmarks: the qpdf and img2pdf programs and pdftoppm beside the engine; Ghostscript's
  # pdfwrite is the peer of the page-picture compression
  qpdf img2pdf ghostscript
  # LAN transfer: headless Chromium takes the transfer page's screenshots; nginx (WebDAV PUT)
  # is the transfer benchmark's peer server beside python3's http.server
  chromium nginx
)

source "$(dirname "$0")/lib/install-missing.sh"
