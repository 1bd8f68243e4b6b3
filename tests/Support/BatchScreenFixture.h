#pragma once

#include "Core/Services/HistoryContainer.h"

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

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<View> m_view;
};
