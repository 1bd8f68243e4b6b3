/*
 * Gives each test a private temporary folder holding the history database, the exports and the
 * working copies, and wires them into whatever environment type a model asks for. The review
 * counter and the active-window check are shared by the whole process, so SetUp() resets them and
 * TearDown() puts the check back. A subclass that overrides SetUp() must call this one before it
 * builds a model.
 */
#pragma once

// What the composition screens' tests share: a history, an output folder, a working root and
// a scripted picker, plus picture bytes as the picker would deliver them.

#include "Core/Services/FileExportService.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoPicker.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

inline QByteArray pictureBytes(int width, int height, const QColor& colour = Qt::darkCyan, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // The yellow corner marks the top left. The + 1 keeps it at least one pixel in size even for a
    // picture 2 pixels wide, where 2 / 3 is 0.
    QPainter(&image).fillRect(0, 0, width / 3 + 1, height / 3 + 1, Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picker's answer with these items.
inline PhotoPickerResult picked(const QList<PhotoPickerItemPtr>& items)
{
    PhotoPickerResult result;
    result.items = items;
    return result;
}

class CompositionTestFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        m_picker = std::make_shared<FakePhotoPicker>();
        QDir().mkpath(workingRoot());
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    template <typename Environment>
    Environment environment()
    {
        Environment e;
        e.exporter = [out = outputFolder()] { return FileExportService(out); };
        // The callback holds this fixture's pointer, so a model must not call it after the fixture
        // is gone.
        e.history = [this]() -> HistoryContext* { return &m_history->mainContext(); };
        e.workingRoot = workingRoot();
        return e;
    }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    // Hidden files are listed too, so a leftover dot file counts as an output.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden); }
    qint64 reviewCount() const { return SettingsStore::shared().integer(ReviewRequestService::processCountKey); }
    QList<ProcessedItemPtr> records() const { return m_history->mainContext().fetchAll(); }

    // Declared first and therefore destroyed last, after the history whose database file lies in
    // it.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker;
};
