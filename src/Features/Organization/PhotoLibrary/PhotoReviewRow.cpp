/*
 * Turns photo records into the content of a list row and draws that content as a thumbnail beside
 * a text area. Two static factories translate the quality and near-duplicate records into one
 * shared struct, so drawing doesn't depend on which screen supplied it. The constructor creates
 * the child widgets once, and a single drawing pass then sets their texts, colours and visibility,
 * both at first and after a content change. Taps are only passed on as signals; the mark changes
 * when the owner hands back new content.
 */
#include "Features/Organization/PhotoLibrary/PhotoReviewRow.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnail.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The edge of the picture asked of the thumbnail, the same for the 56 and 58 sides the factories
// set. It is larger than either, which leaves detail for high-density displays.
constexpr int kReviewRowThumbnailPixels = 160;

// A plain button whose look is its children: the row's two tap targets.
class ReviewRowButton : public QAbstractButton {
public:
    // Strong focus lets the button be reached by Tab as well as by a click, so both targets of a
    // row work from the keyboard.
    explicit ReviewRowButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // QAbstractButton leaves painting to its subclasses. The only thing drawn here is the focus
    // ring; the child widgets paint themselves on top. The 1-pixel inset holds the outer half of
    // the 1.5-wide pen (0.75) inside the widget, where it would otherwise be cut off.
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(PhotoReviewPage::tint(), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    // The size comes from the layout of the children, since the button has no text or icon to
    // measure. Without a layout the invalid QSize gives the parent layout no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
};

// A rounded clip around the thumbnail, so its picture shows with soft corners.
class RoundedClip : public QWidget {
public:
    RoundedClip(int side, QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // A widget mask also clips child widgets, so the thumbnail and both badges are cut to the
        // same shape. It is rebuilt from the current rectangle on a resize, because a mask doesn't
        // scale with its widget.
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

// Draws a square symbol whose side follows the app's font scaling, cut to whole units. The device
// pixel ratio is handed on separately, so callers must measure the result in device-independent
// units.
QPixmap reviewRowSymbol(const QString& name, double points, const QColor& color, qreal ratio)
{
    const int side = int(AppFont::scaled(points));
    return QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, ratio));
}

} // namespace

// Leaves byte count, media kind and duration at their defaults, which makes render() hide the size
// line, the kind label and the duration badge. The keep texts are filled in even for a marked
// photo; render() lets the mark win.
PhotoReviewRow::Content PhotoReviewRow::quality(const PhotoQualityCandidate& candidate, bool isSelected,
                                                bool isRecommended)
{
    Content content;
    content.id = candidate.assetID;
    content.creationDate = candidate.creationDate;
    content.thumbnailSide = 58;
    content.isSelected = isSelected;
    if (isRecommended)
        content.keepTexts = {AppLocalization::string(QStringLiteral("photo-review.status.keep-recommended")),
                             AppLocalization::string(QStringLiteral("· 清晰度最优"))};
    content.showsCheckText = !isRecommended;
    return content;
}

// showsCheckText stays false here, so a photo that is neither marked nor retained shows no status
// at all.
PhotoReviewRow::Content PhotoReviewRow::selectable(const PhotoLibraryCandidate& candidate, bool isSelected,
                                                   bool isRetained, const std::optional<QString>& retentionReason)
{
    Content content;
    content.id = candidate.id;
    content.creationDate = candidate.creationDate;
    content.thumbnailSide = 56;
    content.isSelected = isSelected;
    if (isRetained) {
        content.keepTexts = {AppLocalization::string(QStringLiteral("photo-review.status.keep"))};
        // The reason is a localization key and counts only for a retained photo. With a reason
        // that reads "X", the list becomes the keep text and "· X", which render() joins with a
        // space into one pill.
        if (retentionReason)
            content.keepTexts.append(
                AppLocalization::format(QStringLiteral("· %@"), {AppLocalization::string(*retentionReason)}));
    }
    content.byteCount = candidate.byteCount;
    content.mediaKind = candidate.mediaKind;
    content.duration = candidate.duration;
    return content;
}

QString PhotoReviewRow::formatDuration(double seconds)
{
    // Not positive, not a number, or too large to count in whole seconds.
    if (!(seconds > 0) || !std::isfinite(seconds) || seconds >= 9.0e15)
        return QStringLiteral("00:00");
    // The fraction is dropped, not rounded: 125.9 becomes 125, then 125 / 60 = 2 and 125 % 60 = 5,
    // giving "02:05". Minutes may pass two digits or 59, so 3725 gives "62:05". The upper limit
    // above keeps this cast within the range of qint64.
    const qint64 whole = qint64(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Serves both the date line and the spoken name of the selection button, so the two agree. The
// time is converted to the local zone before it is split into date and time; splitting first could
// show the wrong day.
QString PhotoReviewRow::dateText(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return AppLocalization::string(QStringLiteral("日期未知"));
    const QLocale locale = QLocale::system();
    const QDateTime local = date->toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(local.time(), QLocale::ShortFormat);
}

PhotoReviewRow::PhotoReviewRow(const Content& content, QWidget* parent) : QWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("photo-review-row"));
    setProperty("assetID", content.id);
    auto* row = WidgetStyle::rowLayout(this, 12);

    // The two buttons are siblings and not nested, so a tap on the picture raises previewRequested
    // without also raising toggled.
    auto* preview = new ReviewRowButton(this);
    m_previewButton = preview;
    preview->setObjectName(QStringLiteral("photo-review-row-preview"));
    preview->setAccessibleName(AppLocalization::string(QStringLiteral("查看照片")));
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto* clip = new RoundedClip(content.thumbnailSide, preview);
    previewLayout->addWidget(clip);
    m_thumbnail = new PhotoLibraryThumbnail(content.id, QSize(kReviewRowThumbnailPixels, kReviewRowThumbnailPixels),
                                            PhotoImageContentMode::aspectFill, true, clip);
    // The clip has no layout, so its children are placed by hand. The clip and the picture get
    // their side only here, which means content given later through setContent must keep the same
    // thumbnailSide.
    m_thumbnail->setGeometry(0, 0, content.thumbnailSide, content.thumbnailSide);
    // Created after the thumbnail, as is the magnifier, because later siblings are stacked above
    // earlier ones.
    m_durationBadge = WidgetStyle::textLabel(QString(), QFont(), Qt::white, clip);
    QFont mono = QFont(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(int(AppFont::scaled(8)));
    mono.setBold(true);
    m_durationBadge->setFont(mono);
    m_durationBadge->setObjectName(QStringLiteral("photo-review-row-duration"));
    m_durationBadge->setStyleSheet(
        QStringLiteral("background: rgba(0,0,0,0.7); border-radius: 4px; padding: 1px 4px; color: white;"));
    auto* magnifier = new QLabel(clip);
    const QPixmap glass =
        reviewRowSymbol(QStringLiteral("magnifyingglass"), AppFont::kCaption, Qt::white, devicePixelRatioF());
    magnifier->setPixmap(glass);
    magnifier->setAlignment(Qt::AlignCenter);
    // Six units of room on each side of the glyph. A glyph 12 wide gives a badge of 24 with a
    // radius of 12, a full circle, and in a 58 tile it is moved to 58 - 24 - 4 = 30 on both axes.
    const int badge = int(glass.deviceIndependentSize().width()) + 12;
    magnifier->setFixedSize(badge, badge);
    magnifier->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.55); border-radius: %1px;").arg(badge / 2));
    magnifier->move(content.thumbnailSide - badge - 4, content.thumbnailSide - badge - 4);
    row->addWidget(preview, 0, Qt::AlignVCenter);

    auto* selection = new ReviewRowButton(this);
    m_selectionButton = selection;
    selection->setObjectName(QStringLiteral("photo-review-row-select"));
    // Together with the stretch of 1 in the row, this gives the selection area all the width left
    // of the preview, so a tap on the empty space beside the text also counts.
    selection->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* selectionRow = WidgetStyle::rowLayout(selection, 12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto* statusLine = new QHBoxLayout;
    statusLine->setSpacing(6);
    m_statusPill = WidgetStyle::namedWidget(QStringLiteral("photo-review-row-pill"), selection);
    auto* pillLayout = new QHBoxLayout(m_statusPill);
    pillLayout->setContentsMargins(6, 2, 6, 2);
    m_statusText = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kCaption2, QFont::DemiBold),
                                          AppTheme::systemRed(), m_statusPill);
    m_statusText->setObjectName(QStringLiteral("photo-review-row-status"));
    pillLayout->addWidget(m_statusText);
    statusLine->addWidget(m_statusPill);
    m_checkText =
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("建议检查")),
                               AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), selection);
    m_checkText->setObjectName(QStringLiteral("photo-review-row-check"));
    statusLine->addWidget(m_checkText);
    m_kindLabel = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kCaption, QFont::DemiBold),
                                         PhotoReviewPage::tint(), selection);
    m_kindLabel->setObjectName(QStringLiteral("photo-review-row-kind"));
    statusLine->addWidget(m_kindLabel);
    m_dateLabel = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), selection);
    m_dateLabel->setObjectName(QStringLiteral("photo-review-row-date"));
    // Takes up the rest of the line, so whichever of the pill, check text and kind label are
    // visible stay together at the left.
    statusLine->addStretch(1);
    lines->addLayout(statusLine);
    lines->addWidget(m_dateLabel);
    m_sizeLabel = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), selection);
    m_sizeLabel->setObjectName(QStringLiteral("photo-review-row-size"));
    lines->addWidget(m_sizeLabel);
    selectionRow->addLayout(lines, 1);
    m_mark = new QLabel(selection);
    m_mark->setObjectName(QStringLiteral("photo-review-row-mark"));
    selectionRow->addWidget(m_mark, 0, Qt::AlignVCenter);
    row->addWidget(selection, 1);

    connect(preview, &QAbstractButton::clicked, this, &PhotoReviewRow::previewRequested);
    connect(selection, &QAbstractButton::clicked, this, &PhotoReviewRow::toggled);
    // Must come last: render() uses the label, pill, badge and button pointers assigned above, and
    // they have no initial values.
    render();
}

// Equal content returns early, which spares a list that is redrawn often the work of new style
// sheets and symbol images. The comparison covers every field of Content, so a field added there
// is picked up automatically.
void PhotoReviewRow::setContent(const Content& content)
{
    if (content == m_content)
        return;
    m_content = content;
    setProperty("assetID", content.id);
    m_thumbnail->setIdentifier(content.id);
    render();
}

void PhotoReviewRow::render()
{
    const Content& c = m_content;
    // The status has a fixed precedence: marked for deletion, then kept, then to check, then
    // nothing. A recommended photo that the user marks therefore shows the red delete pill, and
    // its keep texts return once it is unmarked.
    const bool showsKeep = !c.isSelected && !c.keepTexts.isEmpty();
    m_statusPill->setVisible(c.isSelected || showsKeep);
    const QColor pillColor = c.isSelected ? AppTheme::systemRed() : AppTheme::systemGreen();
    // With neither state the old text stays in the label, unseen because the pill is hidden.
    if (c.isSelected) {
        m_statusText->setText(AppLocalization::string(QStringLiteral("photo-review.status.delete")));
    } else if (showsKeep) {
        m_statusText->setText(c.keepTexts.join(QLatin1Char(' ')));
    }
    m_statusPill->setProperty("status", c.isSelected ? QStringLiteral("delete")
                                        : showsKeep  ? QStringLiteral("keep")
                                                     : QString());
    // The pill's style sheet would override a palette colour of its text, so both are set there.
    m_statusPill->setStyleSheet(QStringLiteral("#photo-review-row-pill { background: %1; border-radius: 8px; }"
                                               "#photo-review-row-status { color: %2; }")
                                    .arg(WidgetStyle::rgba(pillColor, 0.12), WidgetStyle::rgba(pillColor)));
    m_checkText->setVisible(!c.isSelected && !showsKeep && c.showsCheckText);

    m_kindLabel->setVisible(c.mediaKind.has_value());
    if (c.mediaKind)
        m_kindLabel->setText(AppLocalization::string(*c.mediaKind == PhotoMediaKind::video ? QStringLiteral("视频")
                                                                                           : QStringLiteral("照片")));
    m_dateLabel->setText(dateText(c.creationDate));
    // A count of zero or less stands for an unknown size and hides the line instead of showing a
    // zero.
    m_sizeLabel->setVisible(c.byteCount > 0);
    if (c.byteCount > 0)
        m_sizeLabel->setText(ByteCountFormatter::fileString(c.byteCount));

    // A video shows the badge even when its length is unknown, then as "00:00". Any other content
    // needs a positive duration; an absent media kind compares unequal to video.
    const bool showsDuration = c.mediaKind == PhotoMediaKind::video || c.duration > 0;
    m_durationBadge->setVisible(showsDuration);
    if (showsDuration) {
        m_durationBadge->setText(formatDuration(c.duration));
        // The badge must take the size of its new text before it is moved, since its position
        // depends on its height. In a 58 tile a badge 14 high lands at 58 - 14 - 3 = 41, three
        // units above the bottom edge.
        m_durationBadge->adjustSize();
        m_durationBadge->move(3, c.thumbnailSide - m_durationBadge->height() - 3);
    }

    m_mark->setPixmap(
        c.isSelected
            ? reviewRowSymbol(QStringLiteral("trash.circle.fill"), 22, AppTheme::systemRed(), devicePixelRatioF())
            : reviewRowSymbol(QStringLiteral("circle"), 22, AppTheme::mutedInk(), devicePixelRatioF()));
    m_mark->setProperty("marked", c.isSelected);
    // The button has no text of its own, so the name for assistive technology is put together from
    // the status and the date. It is set on each render to follow the mark.
    m_selectionButton->setAccessibleName(AppLocalization::string(c.isSelected
                                                                     ? QStringLiteral("photo-review.status.delete")
                                                                     : QStringLiteral("建议检查"))
                                         + QLatin1Char(' ') + dateText(c.creationDate));
}
