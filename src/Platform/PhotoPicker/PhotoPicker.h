#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// One picked photo. Its bytes are copied on demand, away from the GUI thread, and the copy may
// fail (the file went, cannot be read, is empty).
class PhotoPickerItem {
public:
    virtual ~PhotoPickerItem() = default;
    // What the user picked (a file name), for messages.
    virtual QString displayName() const = 0;
    // Writes the photo's bytes unchanged to the new file `destination` and returns their count;
    // none when the photo could not be had or written, in which case nothing is left there.
    // Called on a worker thread.
    virtual std::optional<qint64> copyTo(const QString& destination) const = 0;
    // The photo library's identifier of a picked asset; none for a file chosen or dropped.
    virtual std::optional<QString> assetIdentifier() const { return std::nullopt; }
};
using PhotoPickerItemPtr = std::shared_ptr<const PhotoPickerItem>;

// What a pick gave: items in the order picked, or a refusal to show (too many photos). An
// empty answer without a refusal means the user picked nothing.
struct PhotoPickerResult {
    QList<PhotoPickerItemPtr> items;
    std::optional<QString> refusal;
};

// What a screen does with an answer: load the items, or show the refusal. An answer without
// items or refusal (the user picked nothing) reaches neither.
struct PhotoPickerHandlers {
    std::function<void(const QList<PhotoPickerItemPtr>&)> load;
    std::function<void(const QString&)> refuse;
};

class QObject;
class ProcessingError;

// Lets the user choose photos from the photo library. The answer arrives on the GUI thread.
class PhotoPicker {
public:
    virtual ~PhotoPicker() = default;
    // Asks for up to `maximum` images and calls `done` once with the answer.
    virtual void pick(int maximum, std::function<void(const PhotoPickerResult&)> done) = 0;

    // Items for files chosen or dropped: a list longer than `maximum` is refused as a whole
    // with the "photo-picker.too-many" message.
    static PhotoPickerResult itemsFromPaths(const QStringList& paths, int maximum);
    // Asks `picker` (none: nothing happens) for up to `maximum` images; the answer reaches
    // `handlers` only while `receiver` exists.
    static void pickFor(PhotoPicker* picker, QObject* receiver, int maximum, PhotoPickerHandlers handlers);
    // pickFor one photo: `load` gets it, and a refusal reaches `fail` as "media not available"
    // with the refusal as its reason.
    static void pickOneFor(PhotoPicker* picker, QObject* receiver, std::function<void(const PhotoPickerItemPtr&)> load,
                           std::function<void(const ProcessingError&)> fail);
    // The title of a button that picks one photo: choose, or replace once a photo is there.
    static QString singlePhotoTitle(bool replacing);
    // Files dropped, under the same rules as picked ones (itemsFromPaths).
    static void dropFor(const QStringList& paths, int maximum, const PhotoPickerHandlers& handlers);
    // The file-name filters of the dialog: every image format the program reads.
    static QStringList imageNameFilters();
    // The file-name filters of a dialog for videos: the movie containers the media tools read.
    static QStringList videoNameFilters();
};

class PhotoLibrary;

// An asset picked in the photo library: its photo is written out by the library on demand.
class LibraryAssetPickerItem : public PhotoPickerItem {
public:
    LibraryAssetPickerItem(std::shared_ptr<PhotoLibrary> library, QString assetIdentifier, QString displayName);
    QString displayName() const override { return m_displayName; }
    std::optional<qint64> copyTo(const QString& destination) const override;
    std::optional<QString> assetIdentifier() const override { return m_assetIdentifier; }

private:
    std::shared_ptr<PhotoLibrary> m_library;
    QString m_assetIdentifier;
    QString m_displayName;
};

// A picked file on disk.
class FilePhotoPickerItem : public PhotoPickerItem {
public:
    explicit FilePhotoPickerItem(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }
    QString displayName() const override;
    std::optional<qint64> copyTo(const QString& destination) const override;

private:
    QString m_path;
};
