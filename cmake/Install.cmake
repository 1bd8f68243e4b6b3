# Installing and packaging. `cmake --install build [--prefix DIR]` puts the program in the
# standard places under the prefix (/usr/local by default; ~/.local works too):
#   bin/tolvane                                   the program
#   lib[/<arch>]/tolvane/libtolvane_*.so          its own libraries, found relative to the program
#                                                 (the tools' libraries by family beside libtolvane_base.so)
#   libexec/tolvane/tolvane-remove-helper         what pkexec runs for the app uninstaller
#   share/applications/<id>.desktop               the menu entry
#   share/icons/hicolor/<size>/apps/<id>.png|svg  the icon, at the usual sizes and scalable
#   share/metainfo/<id>.metainfo.xml              the software centre's description
# String tables, symbols and pictures are compiled into the libraries, so nothing is read from
# the source tree. `cpack -G DEB` in the build folder makes a .deb of the same tree for /usr.
include(GNUInstallDirs)

set(TOLVANE_APP_ID "app.tolvane.Tolvane")
set(_tolvane_desktop "${PROJECT_SOURCE_DIR}/resources/desktop")
# The private libraries go below the architecture's folder where the system has one (Debian's
# lib/x86_64-linux-gnu), whatever the prefix: no folder of the dynamic linker's own, so the
# package needs no ldconfig run.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(_tolvane_libdir "lib/${CMAKE_LIBRARY_ARCHITECTURE}/tolvane")
else()
  set(_tolvane_libdir "${CMAKE_INSTALL_LIBDIR}/tolvane")
endif()
# PrivilegedRemoval::helperPath() looks here, relative to the program's folder.
set(_tolvane_helperdir "libexec/tolvane")

file(RELATIVE_PATH _bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${_tolvane_libdir}")
file(RELATIVE_PATH _helper_to_lib "/${_tolvane_helperdir}" "/${_tolvane_libdir}")
set_target_properties(tolvane PROPERTIES INSTALL_RPATH "$ORIGIN/${_bin_to_lib}")
set_target_properties(tolvane-remove-helper PROPERTIES INSTALL_RPATH "$ORIGIN/${_helper_to_lib}")
set_target_properties(${TOLVANE_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS tolvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS tolvane-remove-helper RUNTIME DESTINATION "${_tolvane_helperdir}")
install(TARGETS ${TOLVANE_LIBRARIES} LIBRARY DESTINATION "${_tolvane_libdir}" NAMELINK_SKIP)

# The menu entry starts the program by its full path under the prefix chosen at install time,
# so a prefix outside PATH (~/.local, a scratch folder) works from the menu too. It is written
# straight into the install tree and listed in install_manifest.txt like the other files.
install(CODE "
  set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  set(entry_path \"\${folder}/${TOLVANE_APP_ID}.desktop\")
  message(STATUS \"Installing: \${entry_path}\")
  file(READ [[${_tolvane_desktop}/${TOLVANE_APP_ID}.desktop]] entry)
  string(REPLACE \"\\nExec=tolvane\\n\" \"\\nExec=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tolvane\\n\" entry \"\${entry}\")
  file(MAKE_DIRECTORY \"\${folder}\")
  file(WRITE \"\${entry_path}\" \"\${entry}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry_path}\")
")

configure_file("${_tolvane_desktop}/${TOLVANE_APP_ID}.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/desktop-entry/${TOLVANE_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/desktop-entry/${TOLVANE_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The icon: the SVG as drawn, and PNGs at the usual sizes drawn from it at build time.
set(TOLVANE_ICON_SIZES 16 22 24 32 48 64 128 256 512)
add_executable(tolvane-render-app-icon "${_tolvane_desktop}/RenderAppIcon.cpp")
target_link_libraries(tolvane-render-app-icon PRIVATE Qt6::Gui Qt6::Svg)
set(_tolvane_icon_dir "${PROJECT_BINARY_DIR}/desktop-entry/icons")
set(_tolvane_icon_pngs)
foreach(size IN LISTS TOLVANE_ICON_SIZES)
  list(APPEND _tolvane_icon_pngs "${_tolvane_icon_dir}/${size}x${size}/apps/${TOLVANE_APP_ID}.png")
endforeach()
add_custom_command(OUTPUT ${_tolvane_icon_pngs}
  COMMAND tolvane-render-app-icon "${_tolvane_desktop}/${TOLVANE_APP_ID}.svg" "${_tolvane_icon_dir}" ${TOLVANE_ICON_SIZES}
  DEPENDS tolvane-render-app-icon "${_tolvane_desktop}/${TOLVANE_APP_ID}.svg"
  COMMENT "Drawing the application icon at ${TOLVANE_ICON_SIZES}"
  VERBATIM)
add_custom_target(tolvane_app_icons ALL DEPENDS ${_tolvane_icon_pngs})
install(DIRECTORY "${_tolvane_icon_dir}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
install(FILES "${_tolvane_desktop}/${TOLVANE_APP_ID}.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

# The manual page, and what Debian asks of a package's documentation: the copyright file and
# the changelog (compressed as Debian's tools compress them, without names or times).
set(_tolvane_debian "${PROJECT_SOURCE_DIR}/resources/debian")
set(_tolvane_docs "${PROJECT_BINARY_DIR}/desktop-entry/doc")
set(TOLVANE_DEBIAN_VERSION "${PROJECT_VERSION}-1")
configure_file("${_tolvane_debian}/tolvane.1" "${_tolvane_docs}/tolvane.1" @ONLY)
configure_file("${_tolvane_debian}/changelog.in" "${_tolvane_docs}/changelog.Debian" @ONLY)
find_program(TOLVANE_GZIP gzip REQUIRED)
add_custom_command(OUTPUT "${_tolvane_docs}/tolvane.1.gz" "${_tolvane_docs}/changelog.Debian.gz"
  COMMAND "${TOLVANE_GZIP}" -9nkf "${_tolvane_docs}/tolvane.1" "${_tolvane_docs}/changelog.Debian"
  DEPENDS "${_tolvane_docs}/tolvane.1" "${_tolvane_docs}/changelog.Debian"
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(tolvane_docs ALL DEPENDS "${_tolvane_docs}/tolvane.1.gz" "${_tolvane_docs}/changelog.Debian.gz")
install(FILES "${_tolvane_docs}/tolvane.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${_tolvane_debian}/copyright" "${_tolvane_docs}/changelog.Debian.gz"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/tolvane")

# The Debian package: its library dependencies come from dpkg-shlibdeps (dpkg-dev); the
# packages below are what the program opens at run time without linking them.
set(CPACK_PACKAGE_NAME "tolvane")
set(CPACK_PACKAGE_VENDOR "Tolvane")
set(CPACK_PACKAGE_CONTACT "Tolvane <${TOLVANE_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Local desktop toolbox")
# Lines of the package's long description, each short enough for a terminal.
set(CPACK_PACKAGE_DESCRIPTION "One window with a sidebar, a home dashboard and a catalogue of local
tools for photos, images, video, PDFs, files, text and system upkeep.
Everything runs on your own computer; every result is written as a new file.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TOLVANE_SUPPORT_SITE}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's first revision of this version (its changelog says the same).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries are found in the package's tree, not among the system's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/src")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  # the SQLite driver of the history store, image format plugins, Qt's own translated texts
  "libqt6sql6-sqlite, qt6-image-formats-plugins, qt6-translations-l10n"
  # the media player's decoders
  ", gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav"
  # document text recognition in English and Chinese, the face finder's cascades
  ", tesseract-ocr-eng, tesseract-ocr-chi-sim, opencv-data"
  # the fonts of Chinese texts and emoji, opening files and links, desktop settings (gsettings, gio)
  ", fonts-noto-cjk, fonts-noto-color-emoji, xdg-utils, libglib2.0-bin")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
# The app uninstaller removes system items through pkexec. Flatpak apps are listed through
# libflatpak (a library dependency); the flatpak program comes with them where they are used.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "flatpak")
include(CPack)

# `cmake --build build --target uninstall` removes what the last install put in place.
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" -D "MANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt"
          -P "${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake"
  COMMENT "Removing the installed files listed in install_manifest.txt"
  VERBATIM)
