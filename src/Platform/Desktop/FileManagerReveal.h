#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Shows a file in the desktop's file manager with the file selected; falls back to opening
// its folder (or the folder itself) when the file manager does not answer.
class FileManagerReveal {
public:
    static void reveal(const QString& path);

    // Asks the file manager to show an item, given as an encoded file URI; calls
    // `finished(true)` once it has, `finished(false)` when it refused or is not there. May
    // finish later.
    using ShowItems = std::function<void(const QString& itemUri, std::function<void(bool shown)> finished)>;
    using OpenUrl = std::function<void(const QUrl& url)>;
    // Replace the desktop steps (tests); an empty function restores the real one:
    // org.freedesktop.FileManager1.ShowItems on the session bus, and QDesktopServices.
    static void setShowItems(ShowItems showItems);
    static void setOpenUrl(OpenUrl openUrl);
};
