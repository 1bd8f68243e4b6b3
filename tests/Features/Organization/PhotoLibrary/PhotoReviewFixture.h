#pragma once

// A small generated photo library for the review screens' models: sharp, blurry and dark
// pictures, camera bursts, shots a second apart and near-duplicate scenes, in the fake
// library; each test starts with no saved scan and waits for the model's work to end.

#include "Features/Organization/PhotoLibrary/PhotoLibraryReviewModel.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/RealWait.h"

#include <QDateTime>

#include <algorithm>
#include <QPainter>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace PhotoReviewFixture {

// Blocks of 8 pixels in mid tones with crisp edges, their levels set by `seed`: sharp every
// way, not clipped, and quick for the face detector to pass over (noise would keep it busy).
inline QImage sharpPicture(int seed)
{
    QImage image(192, 144, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int v = 70 + ((x / 8) * (7 + seed % 3) + (y / 8) * 13 + seed) % 5 * 28;
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

// Out of focus around the gray level `gray` (soft blobs of ±40 levels), in `tint` when given;
// a level of 8 or less is a nearly black, featureless frame.
inline QImage blurryPicture(int gray, const QColor& tint = QColor())
{
    QImage image(192, 144, QImage::Format_RGB32);
    if (gray <= 8) {
        image.fill(QColor(gray, gray, gray));
        return image;
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int v = std::clamp(gray + ((x / 48 + y / 48) % 2 ? 40 : -40), 0, 255);
            image.setPixel(
                x, y, tint.isValid() ? QColor::fromHsv(tint.hsvHue(), tint.hsvSaturation(), v).rgb() : qRgb(v, v, v));
        }
    return image.scaled(12, 9, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(192, 144, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A landscape whose layout depends on `n`: the same `n` gives a near-duplicate; `blurred`
// softens it without changing its layout.
inline QImage scenePicture(int n, bool blurred = false)
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromHsv((n * 37) % 360, 90, 200));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor::fromHsv((n * 61 + i * 50) % 360, 160, 60 + i * 25));
        p.drawRect(QRect(((n * 53 + i * 97) % 560), ((n * 29 + i * 71) % 400), 80 + i * 10, 60 + i * 8));
    }
    for (int x = 0; x < 640; x += 8)
        p.fillRect(QRect(x, 440, 4, 40), QColor(30, 30, 30));
    p.end();
    if (blurred)
        return image.scaled(40, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

inline QDateTime at(int seconds)
{
    return QDateTime(QDate(2025, 5, 1), QTime(12, 0), QTimeZone::utc()).addSecs(seconds);
}

class Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_library = std::make_shared<FakePhotoLibrary>();
        m_library->setDeliveryThread(FakePhotoLibrary::Thread::background);
        PhotoLibrary::setShared(m_library);
        PhotoLibraryScanProgressStore store;
        for (int i = 0; i < PhotoLibraryScanTasks::count; ++i)
            store.reset(PhotoLibraryScanTask(i));
    }
    void TearDown() override
    {
        for (int i = 0; i < PhotoLibraryScanTasks::count; ++i) {
            PhotoLibraryReviewScan::shared(PhotoLibraryScanTask(i)).cancel();
            PhotoLibraryReviewScan::shared(PhotoLibraryScanTask(i)).waitForWorker();
        }
        m_library->waitForDeliveries();
        QCoreApplication::processEvents();
        PhotoLibrary::setShared(nullptr);
    }

    // A photo with a picture, a recorded size and a capture date.
    FakePhotoLibrary::Entry& photo(const QString& id, const QImage& picture, int seconds, qint64 bytes = 1000)
    {
        FakePhotoLibrary::Entry& entry = m_library->addPhoto(id, at(seconds));
        entry.image = picture;
        entry.resources = {PhotoAssetResource{PhotoAssetResourceType::photo, id + QStringLiteral(".jpg"), bytes}};
        return entry;
    }

    // Lets queued results arrive until `done` holds (bounded, so a fault fails instead of hanging).
    static bool settle(PhotoLibraryReviewModel& model, const std::function<bool()>& done)
    {
        const bool reached = RealWait::until(done);
        drain(model);
        return reached;
    }
    // Waits for the model's library work and applies its results (which may start more work).
    static void drain(PhotoLibraryReviewModel& model)
    {
        for (int i = 0; i < 4; ++i) {
            model.waitForWork();
            QCoreApplication::processEvents();
        }
    }
    static bool scanToEnd(PhotoLibraryReviewModel& model)
    {
        if (!model.review().isScanning)
            model.startOrResume();
        const bool ended = RealWait::until([&] { return !model.review().isScanning; });
        for (int i = 0; i < PhotoLibraryScanTasks::count; ++i)
            PhotoLibraryReviewScan::shared(PhotoLibraryScanTask(i)).waitForWorker();
        drain(model);
        return ended;
    }
    static bool restore(PhotoLibraryReviewModel& model)
    {
        model.appear();
        drain(model);
        return true;
    }

    std::shared_ptr<FakePhotoLibrary> m_library;
};

} // namespace PhotoReviewFixture
