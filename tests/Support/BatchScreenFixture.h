#pragma once

#include "Core/Services/HistoryContainer.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Support/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// A batch screen (photos straightened, videos slimmed) open at 900 × 1000 over a history of its
// own in a temporary folder, and its widgets found by object name.
template <typename View>
class BatchScreenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
    }
    void open(View* view)
    {
        m_view.reset(view);
        m_view->resize(900, 1000);
        m_view->show();
    }
    bool shown(const char* name) const
    {
        auto* widget = m_view->template findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(m_view.get());
    }
    template <typename T>
    T* child(const char* name) const
    {
        return m_view->template findChild<T*>(QString::fromLatin1(name));
    }

    // The shared page looks as every tool screen does, at the window's usual and smallest
    // widths: the tool's hero card on top, the screen's cards as wide as the hero, which spans
    // the page but for its margins; the segments are the program's segmented control; the
    // lanes' label names the setting and leaves the count to its box.
    void expectsSharedPageGeometry(const char* prefix, const char* segmentsName, const char* controlsName)
    {
        const QString name = QString::fromLatin1(prefix);
        for (const QSize size : {QSize(1020, 800), QSize(660, 560)}) {
            SCOPED_TRACE(size.width());
            m_view->resize(size);
            QApplication::processEvents();
            auto* hero = m_view->template findChild<ToolScreenHero*>(name + QStringLiteral("-hero"));
            ASSERT_TRUE(hero) << "no hero card";
            auto* controls = child<QWidget>(controlsName);
            ASSERT_TRUE(controls);
            const int page = child<QWidget>((name + QStringLiteral("-scroll")).toLatin1().constData())->width();
            EXPECT_GE(hero->width(), page - 60) << "the page is " << page << " wide";
            EXPECT_EQ(controls->width(), hero->width());
            EXPECT_EQ(controls->mapTo(m_view.get(), QPoint()).x(), hero->mapTo(m_view.get(), QPoint()).x());
            EXPECT_TRUE(m_view->template findChild<SegmentedControl*>(QString::fromLatin1(segmentsName)));
            auto* lanes = child<QSpinBox>((name + QStringLiteral("-lanes")).toLatin1().constData());
            ASSERT_TRUE(lanes);
            for (const QLabel* label : m_view->template findChildren<QLabel*>()) {
                if (label->buddy() != lanes)
                    continue;
                EXPECT_FALSE(label->text().contains(QString::number(lanes->value()))) << label->text().toStdString();
            }
            saveScreenshot(m_view.get(), name + QStringLiteral("-page-%1").arg(size.width()));
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<View> m_view;
};
