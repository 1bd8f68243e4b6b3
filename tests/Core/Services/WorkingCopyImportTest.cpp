/*
 * Drives the import of picked files and photos into a working folder, and checks both what reaches
 * the callbacks and what stays in the folder. A pick goes through a copy step, then for most picks
 * a step that reads or judges the copy, and then a landing callback on the receiver. When two
 * picks follow each other quickly, only the newer may land, and the copies of the older must
 * disappear. The tests therefore wait for the landing, let the global thread pool finish and
 * deliver the posted events before they count anything. Small photo types stand in for a picker,
 * with bytes that can be absent, empty or held back.
 */
#include "Core/Services/WorkingCopyImport.h"
#include "Support/RealWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {
// Extends the import's own outcome with a field that the read step fills, which shows that a
// caller's type travels from that step to the landing callback.
struct PickOutcome : WorkingCopyImport::Outcome {
    QByteArray firstBytes;
};

bool writePick(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Names only, without paths, so expected values are built with QFileInfo::fileName().
QStringList copiesIn(const WorkingCopyImport& import)
{
    return QDir(import.folderPath()).entryList(QDir::Files);
}
} // namespace

// Of two quick picks only the second lands; the first one's copy does not stay behind.
TEST(WorkingCopyImport, OnlyTheNewestPickLandsAndAnOvertakenCopyGoes)
{
    QTemporaryDir root;
    QTemporaryDir picks;
    const QString first = picks.filePath(QStringLiteral("first.pdf"));
    const QString second = picks.filePath(QStringLiteral("second.pdf"));
    ASSERT_TRUE(writePick(first, "first"));
    ASSERT_TRUE(writePick(second, "second"));
    QObject receiver;
    WorkingCopyImport import(root.path());
    QList<PickOutcome> landed;
    // Runs on the finished copy before the outcome lands. Six bytes are enough to tell the picks
    // apart, since "second" is exactly six long.
    const auto read = [](const QString& copy, PickOutcome& outcome) {
        QFile file(copy);
        if (file.open(QIODevice::ReadOnly))
            outcome.firstBytes = file.read(6);
    };
    const auto land = [&landed](const PickOutcome& outcome) { landed << outcome; };
    // Both starts must report true: being overtaken later is not a failure to start. No wait
    // stands between the two calls, so the second pick arrives while the first is still pending.
    ASSERT_TRUE(
        import.start<PickOutcome>(&receiver, first, QStringLiteral("source"), QStringLiteral("pdf"), read, land));
    ASSERT_TRUE(
        import.start<PickOutcome>(&receiver, second, QStringLiteral("source"), QStringLiteral("pdf"), read, land));
    ASSERT_TRUE(RealWait::until([&] { return !landed.isEmpty(); }));
    // The first pick's result, if it comes later, is delivered too.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    // Fatal on purpose, because the lines below index the first element.
    ASSERT_EQ(landed.size(), 1);
    EXPECT_EQ(landed[0].firstBytes, QByteArray("second"));
    EXPECT_TRUE(landed[0].copy.startsWith(import.folderPath() + u'/'));
    EXPECT_TRUE(QFileInfo(landed[0].copy).fileName().startsWith(u"source-"));
    // Equality with a list of one name also proves that the overtaken copy is gone.
    EXPECT_EQ(copiesIn(import), QStringList{QFileInfo(landed[0].copy).fileName()});
    EXPECT_TRUE(QFile::exists(first)) << "the picked file itself is never touched";
}

// A pick the screen refuses, or one that cannot be copied, leaves nothing in the folder; a
// folder that cannot be made starts nothing.
TEST(WorkingCopyImport, RefusedAndUnreadablePicksLeaveNothingAndAnUnmakeableFolderStartsNothing)
{
    QTemporaryDir root;
    QTemporaryDir picks;
    const QString pick = picks.filePath(QStringLiteral("broken.pdf"));
    ASSERT_TRUE(writePick(pick, "not a pdf"));
    QObject receiver;
    WorkingCopyImport import(root.path());
    std::optional<PickOutcome> outcome;
    const auto land = [&outcome](const PickOutcome& result) { outcome = result; };
    // The copy itself succeeds here; the read step then refuses it by setting an error, which must
    // both clear the path in the outcome and remove the file.
    ASSERT_TRUE(import.start<PickOutcome>(
        &receiver, pick, QStringLiteral("source"), QStringLiteral("pdf"),
        [](const QString&, PickOutcome& result) { result.error = ProcessingError::invalidPDF(); }, land));
    ASSERT_TRUE(RealWait::until([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->error, ProcessingError::invalidPDF());
    EXPECT_TRUE(outcome->copy.isEmpty());
    EXPECT_TRUE(copiesIn(import).isEmpty());

    // Without the reset the next wait would be satisfied at once by the previous outcome.
    outcome.reset();
    const QString missing = picks.filePath(QStringLiteral("gone.pdf"));
    ASSERT_TRUE(import.start<PickOutcome>(
        &receiver, missing, QStringLiteral("source"), QStringLiteral("pdf"), [](const QString&, PickOutcome&) {},
        land));
    ASSERT_TRUE(RealWait::until([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->error, ProcessingError::unreadableFile(missing));
    EXPECT_TRUE(copiesIn(import).isEmpty());

    // A plain file used as the root makes it impossible to create a folder beneath it.
    const QString notAFolder = picks.filePath(QStringLiteral("plain-file"));
    ASSERT_TRUE(writePick(notAFolder, "x"));
    WorkingCopyImport blocked(notAFolder);
    EXPECT_FALSE(blocked.start<PickOutcome>(
        &receiver, pick, QStringLiteral("source"), QStringLiteral("pdf"), [](const QString&, PickOutcome&) {}, land));
    EXPECT_EQ(blocked.folder(), nullptr);
}

namespace {
// A photo as a picker hands it over: its bytes, or none when it cannot be had.
struct BytesPhoto {
    QString name;
    // No value means the photo cannot be had, while an empty array is a photo of zero bytes; the
    // two take different ways through copyTo().
    std::optional<QByteArray> bytes;
    QString displayName() const { return name; }
    // Returns the number of bytes written. An empty array still creates a file and returns 0
    // rather than nothing, so the import has to drop that copy itself.
    std::optional<qint64> copyTo(const QString& path) const
    {
        if (!bytes || !writePick(path, *bytes))
            return std::nullopt;
        return bytes->size();
    }
};
using BytesPhotoPtr = std::shared_ptr<BytesPhoto>;

// The keep step below fills only the bytes; the copy's path and the photo's name come from the
// import.
struct KeptPhoto {
    QString copy;
    QString name;
    QByteArray bytes;
};
} // namespace

// Several photos land together, in pick order with their own names; photos that cannot be had,
// or that the screen does not keep, leave no copy; an overtaken pick leaves none either.
TEST(WorkingCopyImport, SeveralPhotosLandInOrderWithoutTheUnusableOnesOrAnOvertakenPick)
{
    QTemporaryDir root;
    QObject receiver;
    WorkingCopyImport import(root.path());
    const auto photo = [](const char* name, std::optional<QByteArray> bytes) {
        return std::make_shared<BytesPhoto>(BytesPhoto{QString::fromUtf8(name), std::move(bytes)});
    };
    const QList<BytesPhotoPtr> overtaken{photo("old.jpg", QByteArray("old")), photo("older.jpg", QByteArray("older"))};
    // Five photos, of which three must drop out for different reasons: no bytes at all, zero
    // bytes, and a refusal by the keep step. The usable ones stand first and last, so a gap in the
    // middle must not disturb the order or the pairing of names and bytes.
    const QList<BytesPhotoPtr> newest{photo("a.jpg", QByteArray("aaa")), photo("gone.jpg", std::nullopt),
                                      photo("empty.jpg", QByteArray()), photo("refused.jpg", QByteArray("no")),
                                      photo("b.jpg", QByteArray("bbb"))};
    const auto keep = [](const QString& copy, KeptPhoto& kept) {
        QFile file(copy);
        if (file.open(QIODevice::ReadOnly))
            kept.bytes = file.readAll();
        // False tells the import to discard this copy, which happens only for the photo whose
        // bytes are "no".
        return kept.bytes != "no";
    };
    QList<WorkingCopyImport::PickedPhotos<KeptPhoto>> landed;
    const auto land = [&landed](const WorkingCopyImport::PickedPhotos<KeptPhoto>& picked) { landed << picked; };
    ASSERT_TRUE(import.startPhotos<KeptPhoto>(&receiver, overtaken, QStringLiteral("input"), QStringLiteral("jpg"),
                                              keep, land));
    ASSERT_TRUE(
        import.startPhotos<KeptPhoto>(&receiver, newest, QStringLiteral("input"), QStringLiteral("jpg"), keep, land));
    ASSERT_TRUE(RealWait::until([&] { return !landed.isEmpty(); }));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(landed.size(), 1);
    // Counts the photos asked for, not those that landed, so a screen can tell that 3 of 5 are
    // missing.
    EXPECT_EQ(landed[0].requestedCount, 5);
    ASSERT_EQ(landed[0].copies.size(), 2);
    EXPECT_EQ(landed[0].copies[0].name, QStringLiteral("a.jpg"));
    EXPECT_EQ(landed[0].copies[0].bytes, QByteArray("aaa"));
    EXPECT_EQ(landed[0].copies[1].name, QStringLiteral("b.jpg"));
    EXPECT_EQ(landed[0].copies[1].bytes, QByteArray("bbb"));
    QStringList kept;
    for (const KeptPhoto& copy : landed[0].copies) {
        EXPECT_TRUE(copy.copy.startsWith(import.folderPath() + u'/'));
        EXPECT_TRUE(QFileInfo(copy.copy).fileName().startsWith(u"input-"));
        kept << QFileInfo(copy.copy).fileName();
    }
    // The folder listing is sorted by name while the copies stand in pick order, so the names are
    // sorted before the comparison.
    kept.sort();
    EXPECT_EQ(copiesIn(import), kept);

    // Copies no longer needed go; a path outside the folder is never touched.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("outside.jpg"));
    ASSERT_TRUE(writePick(outside, "x"));
    import.removeCopies({landed[0].copies[0].copy, outside});
    // One call was given both a copy and an outside path: a.jpg's copy is gone, b.jpg's remains,
    // and the outside file must still exist.
    EXPECT_EQ(copiesIn(import), QStringList{QFileInfo(landed[0].copies[1].copy).fileName()});
    EXPECT_TRUE(QFile::exists(outside));
}

namespace {
// A picked photo as the import sees one: its bytes (none: it cannot be had), held back until
// its gate opens.
struct GatedPhoto {
    // The tests fill this struct by position, so bytes, name and gate must keep this order;
    // BytesPhoto begins with the name instead.
    QByteArray bytes;
    QString name;
    // Shared by the photos of one pick and the test that opens it; a null gate means the photo is
    // not held back.
    std::shared_ptr<std::atomic<bool>> gate;
    QString displayName() const { return name; }
    std::optional<qint64> copyTo(const QString& path) const
    {
        // Polls every 2 ms and has no time limit, so the test must open the gate before it waits
        // for the pool to finish.
        while (gate && !gate->load())
            QThread::msleep(2);
        // Empty bytes stop here before anything is written, unlike in BytesPhoto, where they
        // produce an empty file.
        if (bytes.isEmpty() || !writePick(path, bytes))
            return std::nullopt;
        return bytes.size();
    }
};
using GatedPhotoPtr = std::shared_ptr<const GatedPhoto>;
} // namespace

// A pick of several photos, whole or streamed: a photo that cannot be had is left out, and of
// two quick picks only the newer lands; the older one's copies do not stay behind.
TEST(WorkingCopyImport, SeveralPhotosLandForTheNewestPickOnlyWholeOrStreamed)
{
    // Both ways of delivery have to meet the same expectations, each with its own folder, import
    // and gate.
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "whole");
        QTemporaryDir root;
        QObject receiver;
        WorkingCopyImport import(root.path());
        auto gate = std::make_shared<std::atomic<bool>>(false);
        const QList<GatedPhotoPtr> older{std::make_shared<GatedPhoto>(GatedPhoto{"old-1", "a.jpg", gate}),
                                         std::make_shared<GatedPhoto>(GatedPhoto{"old-2", "b.jpg", gate})};
        const QList<GatedPhotoPtr> newer{std::make_shared<GatedPhoto>(GatedPhoto{"new-1", "c.jpg", {}}),
                                         std::make_shared<GatedPhoto>(GatedPhoto{{}, "gone.jpg", {}})};
        QStringList copies;
        QStringList names;
        int finished = 0;
        // Hides the difference between the two ways: streaming calls back for each copy and once
        // more at the end, while the whole pick arrives in a single callback. Either way, finished
        // grows by one for each pick that lands.
        const auto start = [&](const QList<GatedPhotoPtr>& items) {
            if (streamed)
                return import.streamPhotos(
                    &receiver, items, QStringLiteral("input"), QStringLiteral("jpg"),
                    [&](const QString& copy, const QString& name) {
                        copies << copy;
                        names << name;
                    },
                    [&] { ++finished; });
            return import.startPhotos(&receiver, items, QStringLiteral("input"), QStringLiteral("jpg"),
                                      [&](const WorkingCopyImport::Photos& photos) {
                                          copies << photos.copies;
                                          names << photos.names;
                                          // Only "new-1" is copied, and it is 5 bytes long;
                                          // gone.jpg adds nothing.
                                          EXPECT_EQ(photos.totalBytes, 5);
                                          ++finished;
                                      });
        };
        ASSERT_TRUE(start(older));
        ASSERT_TRUE(start(newer));
        // The gate is still closed here, so the newer pick has to land without waiting for the
        // older one's photos.
        ASSERT_TRUE(RealWait::until([&] { return finished > 0; }));
        gate->store(true); // the older pick copies its photos after the newer one landed
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        // Still 1 after the older pick has run to its end, so it neither finished towards the
        // screen nor streamed a copy to it.
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(names, QStringList{QStringLiteral("c.jpg")});
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(QFileInfo(copies[0]).fileName().startsWith(u"input-"));
        // The older pick wrote its files after the newer one had landed, so this also checks that
        // such late copies are cleared away.
        EXPECT_EQ(copiesIn(import), QStringList{QFileInfo(copies[0]).fileName()});
    }
}
