#pragma once

#include <QString>

// The tools' screens libraries, which the window does not link: each is loaded the first time one
// of its screens (or a start-up task) needs it, so the window opens without them, and a tool maps
// only its own family's libraries:
//   Common  libtolvane_ui.so         the tools that need no more than the image readers and the
//                                     PDF engine (QtPdf, poppler, qpdf), and the shared screen parts;
//   Media   libtolvane_media_ui.so   audio and video (FFmpeg, QtMultimedia) and the photo library;
//   Vision  libtolvane_vision_ui.so  OpenCV, Tesseract, ZXing, libdmtx and the camera;
//   Photos  libtolvane_photos_ui.so  the photo library's reviews (media and vision both);
//   System  libtolvane_system_ui.so  installed applications and autostart (libflatpak, GLib).
// Loading a family loads the families it builds on first (Common under every other one).
//
// They are looked for beside the library that holds this code (the build's src folder, or the
// installed lib/tolvane folder). Loading runs the library's entry point, which registers its
// screens; a program that uses it as the running application (not a test) asks for the program's
// own set-up too (the photo library's dialogs, the PDF maker of image conversion, the Recently
// Deleted expiry). A program or test that links a library gets the same: loading finds it
// already there and runs the entry point once.
namespace ToolLibrary {
enum class Family { Common, Media, Vision, Photos, System };
inline constexpr Family kFamilies[] = {Family::Common, Family::Media, Family::Vision, Family::Photos, Family::System};

// Loads the family's library (and those below it) and runs its entry point once; later calls
// return the first answer at once. False, with the reason in errorString(), when it cannot be
// loaded.
bool ensureLoaded(Family family);
// Every family.
bool ensureLoaded();
// Loads only the family's logic library (libtolvane_media.so, …), whose own start registers what
// it supplies to the libraries below it (the folder-backed photo library); any thread.
bool ensureLogicLoaded(Family family);
// Whether ensureLoaded(family) has succeeded.
bool isLoaded(Family family);
// Whether the common tools' library is loaded.
bool isLoaded();
// The reason the last load failed; empty after a success.
QString errorString();
// Asks, before the first load, for the program's own set-up as well (TolvaneApp::run).
void setProgramSetUp(bool enabled);
bool programSetUp();
// The file looked for.
QString libraryPath(Family family);
QString libraryPath();
} // namespace ToolLibrary

// The entry point each library exports (tolvane_tool_library_install, tolvane_media_screens_install,
// …): runs once, on the GUI thread, with `programSetUp`.
extern "C" {
using ToolLibraryEntryPoint = void (*)(bool programSetUp);
}
