/*
 * Shows the files queued for a batch run and takes new ones by press or by drop. It holds no queue
 * of its own: presses and drops leave as signals, and the owner answers by calling setDropZone()
 * and setRows() with the new state. setRows() builds widgets only when the list of ids changes and
 * otherwise just updates progress and status, so it can be called often during a run. The hover
 * highlight takes the same round trip, through dropTargetedChanged() and back in as `targeted`.
 */
#include "Shared/Components/BatchQueueCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/DropZoneButton.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

#include <algorithm>

namespace {

// A dashed outline around a symbol and a line of text; a press asks for files.
class BatchDropZone : public DropZoneButton {
public:
    BatchDropZone(const QString& symbol, QWidget* parent) : DropZoneButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        auto* column = WidgetStyle::columnLayout(this, 8, {12, 26, 12, 26});
        column->addWidget(WidgetStyle::symbolLabel(symbol, 26, AppTheme::teal(), this), 0, Qt::AlignHCenter);
        m_text = WidgetStyle::textLabel({}, AppFont::font(16, QFont::Medium), AppTheme::ink(), this);
        m_text->setAlignment(Qt::AlignCenter);
        m_text->setWordWrap(true);
        column->addWidget(m_text);
    }

    // The accessible name follows the text, so a screen reader hears the same prompt that is
    // drawn.
    void setState(const QString& text, bool targeted)
    {
        m_text->setText(text);
        setAccessibleName(text);
        setTargeted(targeted);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor stroke = isTargeted() ? AppTheme::teal() : AppTheme::mutedInk();
        // Only the resting outline is faded; while a drag hovers it is drawn in full teal.
        if (!isTargeted())
            stroke.setAlphaF(0.35);
        painter.setPen(dashedPen(stroke, 1.5));
        QPainterPath outline;
        // The inset of 0.75 is half the pen's width of 1.5; without it the outer half of the
        // stroke would be clipped at the widget's edge.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        painter.drawPath(outline);
    }

private:
    QLabel* m_text = nullptr;
};

} // namespace

BatchQueueCard::BatchQueueCard(const QString& prefix, const QString& dropSymbol, const QString& detailName,
                               int statusWidth, QWidget* parent)
    : ToolSurfaceCard(AppTheme::teal(), nullptr, parent), m_prefix(prefix), m_detailName(detailName),
      m_statusWidth(statusWidth)
{
    setObjectName(prefix + QStringLiteral("-queue"));
    setAcceptDrops(true);
    // The card filters its own events, so eventFilter() sees drags before the normal drag handlers
    // do. Without setAcceptDrops() Qt would not offer it any.
    installEventFilter(this);
    QVBoxLayout* column = contentLayout();
    column->setSpacing(12);

    m_dropZone = new BatchDropZone(dropSymbol, this);
    m_dropZone->setObjectName(prefix + QStringLiteral("-drop"));
    connect(m_dropZone, &QAbstractButton::clicked, this, &BatchQueueCard::importRequested);
    column->addWidget(m_dropZone);

    m_emptyQueue = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("mac-batch.queue.empty")),
                                          AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), this);
    m_emptyQueue->setObjectName(prefix + QStringLiteral("-queue-empty"));
    column->addWidget(m_emptyQueue);
    // Stays empty until setRows() fills it; nested in the card's column so that rows can be
    // replaced without touching the drop zone.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    column->addLayout(m_rowsLayout);
}

void BatchQueueCard::setDropZone(const QString& text, bool targeted, bool enabled)
{
    // The cast holds because the constructor is the one place that sets m_dropZone, and it makes a
    // BatchDropZone.
    static_cast<BatchDropZone*>(m_dropZone)->setState(text, targeted);
    // Disabling stops presses only; drops are handled by the card itself and still come through.
    m_dropZone->setEnabled(enabled);
}

void BatchQueueCard::setRows(const QList<Row>& rows)
{
    m_emptyQueue->setVisible(rows.isEmpty());
    QList<QUuid> ids;
    for (const auto& row : rows)
        ids << row.id;
    // Compares ids and their order, so adding, removing or moving a file rebuilds all rows, while
    // a progress change does not. The name, size and tooltip are written only during a rebuild, so
    // a row that keeps its id keeps those as well.
    if (ids != m_shownRows) {
        m_shownRows = ids;
        // The map holds bare pointers to the old rows' widgets, so it has to be emptied together
        // with the layout.
        m_rowWidgets.clear();
        WidgetStyle::clearLayout(m_rowsLayout);
        for (int i = 0; i < rows.size(); ++i) {
            const Row& item = rows[i];
            const QString fileName = QFileInfo(item.path).fileName();
            // Object names carry the position in the list, not the id: the first row is always 0,
            // and the names are given out anew on each rebuild.
            auto* rowWidget = WidgetStyle::namedWidget(m_prefix + QStringLiteral("-row-%1").arg(i), this);
            auto* row = WidgetStyle::rowLayout(rowWidget, 12, {0, 2, 0, 2});
            auto* name = new QWidget(rowWidget);
            // A fixed name column, like the fixed status column, makes the progress bars of all
            // rows start and end at the same place.
            name->setFixedWidth(240);
            auto* nameColumn = WidgetStyle::columnLayout(name, 3);
            auto* nameLabel = WidgetStyle::textLabel(fileName, AppFont::font(16, QFont::Medium), AppTheme::ink(), name);
            // Plain text keeps a file name that contains markup, such as "<b>a</b>.pdf", from
            // being rendered as rich text.
            nameLabel->setTextFormat(Qt::PlainText);
            // With the Ignored policy a long name does not push for more width; it is cut off, and
            // the tooltip gives the full path.
            nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            nameLabel->setToolTip(item.path);
            nameColumn->addWidget(nameLabel);
            nameColumn->addWidget(WidgetStyle::textLabel(ByteCountFormatter::fileString(item.size),
                                                         AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), name));
            row->addWidget(name);
            RowWidgets widgets;
            widgets.bar = new QProgressBar(rowWidget);
            widgets.bar->setObjectName(m_prefix + QStringLiteral("-row-progress-%1").arg(i));
            // A thousand steps let the bar move by tenths of a percent.
            widgets.bar->setRange(0, 1000);
            widgets.bar->setTextVisible(false);
            // The bar shows no text, so the file name tells a screen reader which file the
            // progress belongs to.
            widgets.bar->setAccessibleName(fileName);
            row->addWidget(widgets.bar, 1);
            auto* statusColumn = new QVBoxLayout;
            statusColumn->setSpacing(3);
            widgets.status =
                WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), rowWidget);
            widgets.status->setObjectName(m_prefix + QStringLiteral("-row-status-%1").arg(i));
            widgets.status->setTextFormat(Qt::PlainText);
            widgets.status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            widgets.status->setFixedWidth(m_statusWidth);
            widgets.status->setWordWrap(true);
            statusColumn->addWidget(widgets.status);
            widgets.detail = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption, QFont::DemiBold),
                                                    AppTheme::teal(), rowWidget);
            widgets.detail->setObjectName(m_prefix + QStringLiteral("-row-%1-%2").arg(m_detailName).arg(i));
            widgets.detail->setTextFormat(Qt::PlainText);
            widgets.detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            widgets.detail->setFixedWidth(m_statusWidth);
            widgets.detail->setWordWrap(true);
            statusColumn->addWidget(widgets.detail);
            row->addLayout(statusColumn);
            m_rowsLayout->addWidget(rowWidget);
            // Each row is followed by a divider, the last one included, so the layout holds two
            // widgets per file.
            auto* divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(AppTheme::mutedInk(), 0.25)));
            m_rowsLayout->addWidget(divider);
            // The second loop finds the widgets by id, so ids must be unique: a repeated one would
            // replace the earlier entry and leave that row without updates.
            m_rowWidgets.insert(item.id, widgets);
        }
    }
    // Runs after a rebuild too, since new rows are created with empty status and detail texts.
    for (const auto& item : rows) {
        const RowWidgets widgets = m_rowWidgets.value(item.id);
        // value() gives null pointers for an id that is not in the map, and such a row is skipped.
        if (!widgets.bar)
            continue;
        // Progress is a fraction; clamping keeps the bar in range, so 0.4567 becomes 456 and 1.2
        // becomes 1000.
        widgets.bar->setValue(int(std::clamp(item.progress, 0.0, 1.0) * 1000));
        widgets.status->setText(item.status);
        WidgetStyle::setTextColor(widgets.status, item.detail ? AppTheme::teal() : AppTheme::mutedInk());
        // The detail label is hidden, not just emptied, when there is no result, so it takes no
        // space under the status.
        widgets.detail->setVisible(item.detail.has_value());
        widgets.detail->setText(item.detail.value_or(QString()));
    }
}

bool BatchQueueCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // A drag without local files is left unaccepted and does not light up the drop zone.
            if (!PhotoPickerCard::droppedLocalFiles(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                emit dropTargetedChanged(true);
            }
            // Returning true ends the handling here, so the base class and the card's own drag
            // handlers do not see the event.
            return true;
        }
        case QEvent::DragLeave:
            emit dropTargetedChanged(false);
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // No DragLeave follows a drop, so the highlight is cleared here. It goes out before
            // the files, so slots of filesDropped() run with the hover already ended.
            emit dropTargetedChanged(false);
            emit filesDropped(PhotoPickerCard::droppedLocalFiles(drop->mimeData()));
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    // Events of other watched objects, and the card's other events, go on to the base class's
    // filter.
    return ToolSurfaceCard::eventFilter(watched, event);
}
