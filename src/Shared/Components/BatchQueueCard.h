#pragma once

#include "Shared/Components/ToolSurfaceCard.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// The queue card of the batch tools: a dashed drop zone (a press asks for files), the empty-queue
// line or one row per queued file (name and size, a progress bar, the status and an optional
// result line), and drops of local files. Object names start with the tool's `prefix`
// ("<prefix>-drop", "<prefix>-row-3", "<prefix>-row-progress-3", "<prefix>-row-status-3",
// "<prefix>-row-<detailName>-3").
class BatchQueueCard : public ToolSurfaceCard {
    Q_OBJECT
public:
    struct Row {
        QUuid id;
        QString path;
        qint64 size = 0;
        double progress = 0;
        QString status;
        std::optional<QString> detail; // shown in teal under the status; the status turns teal too
    };

    // `statusWidth`: the width of the status column.
    BatchQueueCard(const QString& prefix, const QString& dropSymbol, const QString& detailName, int statusWidth,
                   QWidget* parent);

    // The drop zone's text, whether a drag hovers and whether the drop zone takes presses.
    void setDropZone(const QString& text, bool targeted, bool enabled);
    void setRows(const QList<Row>& rows);

signals:
    void importRequested();
    // Local files dropped on the card (also while a run goes).
    void filesDropped(const QStringList& paths);
    void dropTargetedChanged(bool targeted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowWidgets {
        QProgressBar* bar = nullptr;
        QLabel* status = nullptr;
        QLabel* detail = nullptr;
    };

    QString m_prefix;
    QString m_detailName;
    int m_statusWidth;
    QAbstractButton* m_dropZone = nullptr;
    QLabel* m_emptyQueue = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<QUuid> m_shownRows;
    QHash<QUuid, RowWidgets> m_rowWidgets;
};
