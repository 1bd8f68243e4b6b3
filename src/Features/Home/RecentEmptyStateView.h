#pragma once

#include <QWidget>

// What the history screen shows when no file is listed: a badge, a short explanation and
// four quick tools that open a tool directly.
class RecentEmptyStateView : public QWidget {
    Q_OBJECT
public:
    struct QuickTool {
        QString id;
        QString fallbackTitleKey;
        QString symbol;
        QColor color;
    };
    // Scan and OCR, background removal, PDF compression, collage.
    static QList<QuickTool> quickTools();

    explicit RecentEmptyStateView(QWidget* parent = nullptr);

Q_SIGNALS:
    void toolRequested(const QString& toolID);
};
