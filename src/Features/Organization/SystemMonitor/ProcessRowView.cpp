/*
 * Shows one process as a row with a clickable header and a detail area that can unfold below it.
 * The constructor builds every widget once, and setProcess() then refreshes the same widgets for
 * each sample, redoing the costly styling and symbols only when they change. The row does not
 * unfold itself: a click on the header emits toggleRequested() with the process id, and the new
 * state takes effect when setProcess() is next called with it. The clean button likewise only
 * emits a request.
 */
#include "Features/Organization/SystemMonitor/ProcessRowView.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/FigureLabel.h"
#include "Shared/Components/WidgetStyle.h"
#include "Shared/MonitorDisplay.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using WidgetStyle::rgba;

// The label class is a parameter so that the changing figures can use FigureLabel with the same
// styling. A class used here needs a constructor that takes just the parent.
template <typename Label = QLabel>
Label* makeLabel(const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new Label(parent);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(color)));
    return label;
}

// Replaces the label's whole style sheet, so anything beyond the colour, such as the capsule
// around the category, must be passed again in extra or it is lost.
void setColor(QLabel* label, const QColor& color, const QString& extra = {})
{
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;%2").arg(rgba(color), extra));
}

// The ratio is used for rendering and then set on the pixmap. Without the second step, Qt would
// draw a high-resolution symbol larger than the requested side.
QPixmap rowSymbol(const QString& name, int side, const QColor& color, qreal dpr)
{
    QPixmap pixmap = QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, dpr));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

ProcessRowView::ProcessRowView(QWidget* parent) : QFrame(parent)
{
    // The selector in the style sheet below relies on this name, which keeps the grey background
    // and the rounded corners away from the child widgets.
    setObjectName(QStringLiteral("monitor-process-row"));
    // The system's secondary background, corner radius 10.
    setStyleSheet(QStringLiteral("#monitor-process-row { background: rgb(242,242,247); border-radius: 10px; }"));
    // Always its own height: a page squeezed or stretched by a list that changed length would
    // otherwise resize, lay out and repaint every row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = WidgetStyle::columnLayout(this, 0);

    m_header = WidgetStyle::namedWidget(QStringLiteral("monitor-process-row-header"), this);
    m_header->setCursor(Qt::PointingHandCursor);
    // The row watches the header's events instead of subclassing it; eventFilter() turns a mouse
    // release into a toggle. Only the header is watched, so clicks in the detail area do not fold
    // the row.
    m_header->installEventFilter(this);
    auto* header = WidgetStyle::rowLayout(m_header, 12, {12, 10, 12, 10});

    m_icon = new QLabel(m_header);
    m_icon->setFixedSize(34, 34);
    m_icon->setAlignment(Qt::AlignCenter);
    header->addWidget(m_icon);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    m_name = makeLabel(AppFont::font(15, QFont::DemiBold), AppTheme::ink(), m_header);
    m_category = makeLabel(AppFont::font(10, QFont::Medium), MonitorDisplay::cyan(), m_header);
    // Long names and kinds wrap, so the figures on the right stay in view on a narrow page.
    m_name->setWordWrap(true);
    // The category is drawn as a small capsule whose colours depend on the process, so its final
    // style is set in setProcess() and the cyan given above is only a starting value.
    m_category->setWordWrap(true);
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_category);
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    m_insight = makeLabel(AppFont::font(11), AppTheme::mutedInk(), m_header);
    m_insight->setMinimumWidth(40);
    // The header's insight stays on one line. Ignoring its size hint lets a long sentence be cut
    // off rather than widen the row; the detail area repeats it in full with wrapping.
    m_insight->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(m_insight);
    // The stretch gives the names the spare width, which pushes the figures and the chevron to the
    // right edge.
    header->addLayout(names, 1);

    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    // The two figures change every sample: they keep their box so the list is not laid out again.
    m_memory = makeLabel<FigureLabel>(AppFont::font(15, QFont::Bold), AppTheme::ink(), m_header);
    m_memory->setObjectName(QStringLiteral("monitor-process-memory"));
    m_memory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figures->addWidget(m_memory, 0, Qt::AlignRight);
    auto* cpuRow = new QHBoxLayout;
    cpuRow->setSpacing(3);
    m_cpuCaption = makeLabel(AppFont::font(9, QFont::DemiBold), AppTheme::mutedInk(), m_header);
    m_cpuCaption->setText(QStringLiteral("CPU"));
    m_cpu = makeLabel<FigureLabel>(AppFont::font(11, QFont::Bold), AppTheme::mutedInk(), m_header);
    m_cpu->setObjectName(QStringLiteral("monitor-process-cpu"));
    m_cpu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cpuRow->addStretch(1);
    cpuRow->addWidget(m_cpuCaption);
    cpuRow->addWidget(m_cpu);
    figures->addLayout(cpuRow);
    header->addLayout(figures);

    m_chevron = new QLabel(m_header);
    m_chevron->setFixedSize(12, 12);
    header->addWidget(m_chevron);
    column->addWidget(m_header);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.06);"));
    column->addWidget(m_divider);

    m_detail = WidgetStyle::namedWidget(QStringLiteral("monitor-process-detail"), this);
    // Makes Qt paint the style sheet's tint for this container. The lower corners repeat the row's
    // radius of 10, so the tint does not stick out of the rounded frame.
    m_detail->setAttribute(Qt::WA_StyledBackground);
    m_detail->setStyleSheet(QStringLiteral("#monitor-process-detail { background: rgba(0,0,0,0.02);"
                                           " border-bottom-left-radius: 10px; border-bottom-right-radius: 10px; }"));
    auto* detail = WidgetStyle::columnLayout(m_detail, 10, {12, 12, 12, 12});
    auto* adviser = new QHBoxLayout;
    adviser->setSpacing(6);
    auto* sparkles = new QLabel(m_detail);
    sparkles->setPixmap(rowSymbol(QStringLiteral("sparkles"), 13, MonitorDisplay::purple(), devicePixelRatioF()));
    auto* adviserTitle = makeLabel(AppFont::font(12, QFont::Bold), MonitorDisplay::purple(), m_detail);
    // The insight comes from a fixed table of known programs, so the heading claims no AI.
    adviserTitle->setText(AppLocalization::string(QStringLiteral("【资源占用与本地缓存透视】")));
    adviser->addWidget(sparkles);
    adviser->addWidget(adviserTitle);
    adviser->addStretch(1);
    detail->addLayout(adviser);
    m_fullInsight = makeLabel(AppFont::font(12), AppTheme::ink(), m_detail);
    m_fullInsight->setWordWrap(true);
    detail->addWidget(m_fullInsight);

    // Groups the caption, path, size and clean button, so setProcess() can hide all of them with
    // one call for a process without a cache folder.
    m_cacheBlock = new QWidget(m_detail);
    auto* cache = WidgetStyle::columnLayout(m_cacheBlock, 10);
    auto* cacheRow = new QHBoxLayout;
    auto* pathColumn = new QVBoxLayout;
    pathColumn->setSpacing(2);
    auto* pathCaption = makeLabel(AppFont::font(10), AppTheme::mutedInk(), m_cacheBlock);
    pathCaption->setText(AppLocalization::string(QStringLiteral("关联本地磁盘缓存目录：")));
    QFont mono = AppFont::font(10);
    mono.setFamily(QStringLiteral("monospace"));
    // The style hint lets Qt choose another fixed-width font where no family of that name is
    // installed.
    mono.setStyleHint(QFont::Monospace);
    m_cachePath = makeLabel(mono, AppTheme::ink(), m_cacheBlock);
    m_cachePath->setObjectName(QStringLiteral("monitor-process-cache-path"));
    // As with the insight above, a long path must not set the row's width.
    m_cachePath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pathColumn->addWidget(pathCaption);
    pathColumn->addWidget(m_cachePath);
    cacheRow->addLayout(pathColumn, 1);
    m_cacheSize = makeLabel(AppFont::font(12, QFont::Medium), MonitorDisplay::orange(), m_cacheBlock);
    m_cacheSize->setObjectName(QStringLiteral("monitor-process-cache-size"));
    cacheRow->addWidget(m_cacheSize);
    cache->addLayout(cacheRow);
    m_cleanButton = new QPushButton(m_cacheBlock);
    m_cleanButton->setObjectName(QStringLiteral("monitor-process-cache-clean"));
    m_cleanButton->setCursor(Qt::PointingHandCursor);
    m_cleanButton->setFont(AppFont::font(12, QFont::Bold));
    m_cleanButton->setIcon(SymbolImage::icon(QStringLiteral("trash.circle"), Qt::white));
    m_cleanButton->setText(
        ButtonText::escaped(AppLocalization::string(QStringLiteral("前往系统垃圾清理器彻底清除该缓存"))));
    m_cleanButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                                " border-radius: 8px; padding: 6px 12px; }")
                                     .arg(rgba(MonitorDisplay::orange())));
    // Signal to signal: the row deletes nothing itself and leaves the request to whoever is
    // connected.
    connect(m_cleanButton, &QPushButton::clicked, this, &ProcessRowView::junkCleanRequested);
    cache->addWidget(m_cleanButton, 0, Qt::AlignLeft);
    detail->addWidget(m_cacheBlock);
    column->addWidget(m_detail);

    // The row starts folded, matching the state of a process that has not been expanded yet.
    m_divider->hide();
    m_detail->hide();
}

// Call this for every sample and whenever the expansion changes. It compares the new values with
// those stored from the last call, so the comparisons must run before the stored copies are
// overwritten. m_hasContent is false until the first call and forces every part to be set once,
// because the initial members describe no real process.
void ProcessRowView::setProcess(const ProcessMemoryInfo& process, bool expanded, std::optional<qint64> cacheSize)
{
    const QColor color = MonitorDisplay::categoryColor(process.category);
    // The category capsule is restyled in the same block because its colour comes from the same
    // category colour as the icon.
    if (!m_hasContent || process.iconSystemImage != m_iconName || color != m_iconColor) {
        QColor tile = color;
        // The tile and the capsule use a copy at 12 percent opacity, so the symbol and the text in
        // full colour stand out against them.
        tile.setAlphaF(0.12f);
        m_icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(rgba(tile)));
        m_icon->setPixmap(rowSymbol(process.iconSystemImage, 17, color, devicePixelRatioF()));
        m_iconName = process.iconSystemImage;
        m_iconColor = color;
        QColor capsule = color;
        capsule.setAlphaF(0.12f);
        setColor(m_category, color,
                 QStringLiteral(" background: %1; border-radius: 7px; padding: 1px 6px;").arg(rgba(capsule)));
    }
    // Compares the two sides of the threshold rather than the percentages, so a load that varies
    // without crossing it causes no restyling. If m_process were assigned first, the new value
    // would be compared with itself and the colour would stay as it was after the first call.
    const bool heavyChanged = !m_hasContent
                              || MonitorDisplay::isProcessorHeavy(process.cpuPercent)
                                     != MonitorDisplay::isProcessorHeavy(m_process.cpuPercent);
    const bool expansionChanged = !m_hasContent || expanded != m_expanded;
    m_hasContent = true;
    m_process = process;
    m_expanded = expanded;

    if (m_name->text() != process.displayName)
        m_name->setText(process.displayName);
    // The process carries its category untranslated. The colour is looked up by that text, and the
    // translation is used only for display.
    const QString category = AppLocalization::string(process.category);
    if (m_category->text() != category)
        m_category->setText(category);
    if (m_insight->text() != process.aiInsight)
        m_insight->setText(process.aiInsight);
    // An empty insight hides its line, so no blank gap is left under the name.
    m_insight->setVisible(!process.aiInsight.isEmpty());
    m_memory->setFigure(ByteCountFormatter::memoryString(process.residentBytes));
    const QColor cpuColor =
        MonitorDisplay::isProcessorHeavy(process.cpuPercent) ? MonitorDisplay::orange() : AppTheme::mutedInk();
    // Style sheets and rowSymbol renders are costly at one update per sample: redo them only on change.
    if (heavyChanged) {
        setColor(m_cpuCaption, cpuColor);
        setColor(m_cpu, cpuColor);
    }
    m_cpu->setFigure(MonitorDisplay::cpuPercentText(process.cpuPercent));
    if (expansionChanged)
        m_chevron->setPixmap(rowSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 11,
                                       AppTheme::mutedInk(), devicePixelRatioF()));

    m_divider->setVisible(expanded);
    m_detail->setVisible(expanded);
    // A folded row leaves the detail widgets untouched. They may hold old text while hidden, but
    // unfolding goes through this method too and refreshes them below.
    if (!expanded)
        return;
    m_fullInsight->setText(process.aiInsight);
    // Without a cache path the whole block disappears, and value_or() also clears the path shown
    // earlier.
    m_cacheBlock->setVisible(process.associatedCachePath.has_value());
    m_cachePath->setText(process.associatedCachePath.value_or(QString()));
    // Tests whether a size was given, not whether it is above zero: a folder of 0 bytes still
    // shows its size, and only nullopt hides the label.
    m_cacheSize->setVisible(cacheSize.has_value());
    if (cacheSize)
        m_cacheSize->setText(
            AppLocalization::format(QStringLiteral("缓存体积：%@"), {ByteCountFormatter::fileString(*cacheSize)}));
}

// Toggles on release rather than on press, and only if the pointer is still inside the header, so
// dragging away before letting go cancels the click. Other buttons and all other events go on to
// the base class.
bool ProcessRowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_header->rect().contains(mouse->position().toPoint())) {
            // Sends the id from the latest setProcess() call. The chevron and the detail area are
            // not changed here; they follow when the row is next updated.
            Q_EMIT toggleRequested(m_process.id);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
