#pragma once

#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QFrame>

#include <optional>

class FigureLabel;
class QLabel;
class QPushButton;
class QWidget;

// One row of the process ranking: symbol, names, insight, memory and processor figures; when
// expanded, a panel with the full insight and, for applications with a known cache folder,
// the folder, its measured size and the way to the junk cleaner.
class ProcessRowView : public QFrame {
    Q_OBJECT
public:
    explicit ProcessRowView(QWidget* parent = nullptr);

    void setProcess(const ProcessMemoryInfo& process, bool expanded, std::optional<qint64> cacheSize);
    qint32 processId() const { return m_process.id; }
    bool isExpanded() const { return m_expanded; }

Q_SIGNALS:
    void toggleRequested(qint32 id);
    void junkCleanRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProcessMemoryInfo m_process;
    bool m_expanded = false;
    bool m_hasContent = false;
    QString m_iconName;
    QColor m_iconColor;

    QWidget* m_header;
    QLabel* m_icon;
    QLabel* m_name;
    QLabel* m_category;
    QLabel* m_insight;
    FigureLabel* m_memory;
    QLabel* m_cpuCaption;
    FigureLabel* m_cpu;
    QLabel* m_chevron;
    QWidget* m_divider;
    QWidget* m_detail;
    QLabel* m_fullInsight;
    QWidget* m_cacheBlock;
    QLabel* m_cachePath;
    QLabel* m_cacheSize;
    QPushButton* m_cleanButton;
};
