#pragma once

#include <QString>

// The tools' library (libtolvane_ui.so and what it links: OpenCV, Tesseract, FFmpeg, QtPdf,
// poppler, qpdf, QtMultimedia, libflatpak …), which the window does not link: it is loaded the
// first time a screen or a start-up task needs it, so the window opens without it.
//
// It is looked for beside the library that holds this code (the build's src folder, or the
// installed lib/tolvane folder). Loading runs its entry point, which registers the tools' screens;
// a program that uses it as the running application (not a test) asks for the program's own
// set-up too (the photo library's dialogs, the PDF maker of image conversion, the Recently
// Deleted expiry). A program or test that links the library gets the same: loading finds it
// already there and runs the entry point once.
namespace ToolLibrary {
// Loads the library and runs its entry point once; later calls return the first answer at
// once. False, with the reason in errorString(), when it cannot be loaded.
bool ensureLoaded();
// Whether ensureLoaded has succeeded.
bool isLoaded();
// The reason the last load failed; empty after a success.
QString errorString();
// Asks, before the first load, for the program's own set-up as well (TolvaneApp::run).
void setProgramSetUp(bool enabled);
bool programSetUp();
// The file looked for.
QString libraryPath();
} // namespace ToolLibrary

// The entry point the library exports: runs once, on the GUI thread, with `programSetUp`.
extern "C" {
using ToolLibraryEntryPoint = void (*)(bool programSetUp);
}
