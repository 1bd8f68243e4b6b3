#!/usr/bin/env bash
# Installs the Debian packages that building and running Tolvane need, and nothing more
# (./scripts/install-test-deps.sh adds what the tests and benchmarks need).
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config
  # Qt 6 (Core, Gui, Widgets, Sql, Concurrent, Network, DBus, Svg, Pdf, Multimedia)
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-pdf-dev qt6-multimedia-dev
  # run time: the history store's SQLite driver, image format plugins (WebP, TIFF, ICNS ...),
  # Qt's own texts (context menus, dialog buttons, file dialogs) in Chinese
  libqt6sql6-sqlite qt6-image-formats-plugins qt6-translations-l10n
  # run time: the media player's decoders
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # images and media: HEIF, metadata, FFmpeg's codecs and filter graphs
  libheif-dev libexiv2-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libavfilter-dev
  # JPEG through TurboJPEG and libjpeg's own interface (byte budgets); PNG read row by row
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev
  # file tools: ZIP packing and extraction; MD5/SHA digests (OpenSSL's libcrypto); a fast
  # non-cryptographic hash for the duplicate finder
  libzip-dev libssl-dev libxxhash-dev
  # photo analyses: faces (and the cascades opencv-data ships), barcodes (and photographed Data
  # Matrix codes), document text in English and Simplified Chinese
  libopencv-dev opencv-data libzxing-dev libdmtx-dev libtesseract-dev tesseract-ocr-eng tesseract-ocr-chi-sim
  # which way up a photographed or scanned page stands (Tesseract's orientation detection)
  tesseract-ocr-osd
  # symbols (the SVGs are embedded at build time) and the fonts of Chinese texts and emoji
  bootstrap-icons fonts-noto-cjk fonts-noto-color-emoji
  # text tools: encoding converters (ICU) and charset detection (uchardet)
  libicu-dev libuchardet-dev
  # QR codes: an encoder that writes the payload's bytes as they are
  libqrencode-dev
  # PDF engine (qpdf) and PDF page pictures (poppler), with the CMaps poppler needs to draw Chinese,
  # Japanese and Korean text in fonts a PDF does not embed (a recommendation the install leaves out)
  libqpdf-dev libpoppler-qt6-dev poppler-data
  # Startup items: autostart entries through GLib's key-file parser; System tweaks and the app
  # uninstaller run gsettings and gio
  libglib2.0-dev libglib2.0-bin
  # App uninstaller: Flatpak installations through libflatpak; pkexec runs the removal helper
  libflatpak-dev pkexec
  # opening files, folders and links, and mail drafts, with the desktop's own programs
  xdg-utils
)

source "$(dirname "$0")/lib/install-missing.sh"
