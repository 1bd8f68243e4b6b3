#pragma once

#include <QString>

// Where tools write: the persistent output folder "Processed Files" in the application's
// data folder, or a throw-away scratch folder. The folder exists once the value is made.
class FileExportService {
public:
    // Creates the folder with its parents; an existing folder is accepted as it is.
    // Throws FileSystemError when it cannot be created.
    explicit FileExportService(const QString& directoryPath);

    // The persistent output folder. Throws ProcessingError::unableToWrite when the system
    // has no application-data location, FileSystemError when the folder cannot be made.
    static FileExportService live();
    // The path `live()` uses, without creating it (empty when there is none).
    static QString livePath();
    // The private temporary folder of the user (mode 0700, in the cache folder).
    static QString temporaryRoot();
    // A new, empty folder "TolvaneTests-<UUID>" in the temporary root.
    static FileExportService makeTemporary();
    // Like makeTemporary, but never fails: falls back to the temporary root, then to the system temporary folder.
    static FileExportService temporary();
    // Generated icon packages are folders of the temporary root named "AppIcons-" and an
    // upper-case UUID: a new such name, and whether a name is one.
    static QString newIconPackageName();
    static bool isIconPackageName(const QString& name);

    const QString& directoryPath() const { return m_directoryPath; }
    // `directoryPath()` joined with a file name.
    QString filePath(const QString& fileName) const;
    // A fresh output name: base word, "-", a new UUID and the extension ("collage-…jpg").
    QString uniqueFilePath(const QString& baseWord, const QString& extension) const;

private:
    QString m_directoryPath;
};
