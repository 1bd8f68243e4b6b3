/*
 * Builds the crop screen over a real model, with a fake picker and temporary folders, and loads a
 * JPEG through the model before a test body starts. Tests then act on the view or send drags to a
 * canvas and read the model's state.
 */
#pragma once

#include "Features/Enhancement/CropCanvas.h"
#include "Features/Enhancement/ImageResizeView.h"

#include "Core/Services/ImageTestFiles.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

// The crop screen shown with an 800 x 600 photo loaded, springs off so every change shows at once.
class ImageResizeViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CropCanvas::setSpringsEnabled(false);
        CropModel::Environment environment;
        // The path is copied into the lambda, so the factory does not reach back into the fixture.
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.workingRoot = m_dir.filePath(QStringLiteral("work"));
        QDir().mkpath(environment.workingRoot);
        m_view = std::make_unique<ImageResizeView>(new CropModel(std::make_shared<FakePhotoPicker>(), environment));
        m_view->resize(520, 1400);
        m_view->show();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ImageTestFiles::markedImage(800, 600).save(&buffer, "JPEG", 90);
        model()->load(scriptedItem(bytes));
        // Loading ends later than load() returns. A failed assertion here also keeps the test body
        // from running on an empty screen.
        ASSERT_TRUE(RealWait::until([&] { return !model()->state().isLoading; }));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The view goes first, then pool work still running gets time to end before m_dir deletes
        // its folder. The springs setting is static and would otherwise carry over into later
        // tests.
        m_view.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
        CropCanvas::setSpringsEnabled(true);
    }
    CropModel* model() const { return m_view->model(); }

    // A left-button drag through `canvas`, as the window system would send it.
    static void drag(QWidget* canvas, const QPointF& from, const QPointF& to)
    {
        QMouseEvent press(QEvent::MouseButtonPress, from, canvas->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &press);
        // Two moves make a drag that adds up totals show itself: 40 points would end at 60.
        const QPointF middle = (from + to) / 2;
        // A move names no button but reports the left one as held; the release does the reverse.
        QMouseEvent step(QEvent::MouseMove, middle, canvas->mapToGlobal(middle), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &step);
        QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, canvas->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &release);
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ImageResizeView> m_view;
};
