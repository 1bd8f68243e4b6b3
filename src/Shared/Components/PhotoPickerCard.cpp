/*
 * A button painted as a rounded, tinted card, with its symbol, title, subtitle and chevron as
 * child labels in a layout. The labels ignore the mouse, so a press anywhere reaches the button,
 * and the size methods ask the layout so that the card grows with wrapped text. Once
 * acceptFileDrops has supplied a callback, local files dropped on the card are passed to it as
 * paths.
 */
#include "Shared/Components/PhotoPickerCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/Components/SurfaceDecoration.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace {
constexpr qreal kPickerCorner = 20;

QLabel* whiteLabel(const QString& text, const QFont& font, double opacity, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    // Characters that look like markup are shown as typed.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, float(opacity)));
    label->setPalette(palette);
    // Inside a button a label takes the button's text role (black) unless told otherwise.
    label->setForegroundRole(QPalette::WindowText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// `frame` is the fixed square the label takes in the row, `side` the size of the symbol centred in
// it.
QLabel* symbolLabel(const QString& name, int frame, int side, double opacity, qreal dpr, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(frame, frame);
    label->setAlignment(Qt::AlignCenter);
    QImage image = SymbolImage::image(name, QSize(side, side), QColor::fromRgbF(1, 1, 1, float(opacity)), dpr);
    label->setPixmap(QPixmap::fromImage(image));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

PhotoPickerCard::PhotoPickerCard(const QString& title, const QString& subtitle, const QColor& tint, QWidget* parent)
    : QAbstractButton(parent), m_tint(tint)
{
    setObjectName(QStringLiteral("media-picker-action"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
    // paintEvent never draws this text; the title label below reads it back. Titles and subtitles
    // given here go through AppLocalization, while setTexts shows its strings as they come.
    setText(AppLocalization::string(title));
    setMinimumHeight(kMinimumHeight);

    const qreal dpr = 2.0; // sharp on high-density screens; scaled down elsewhere
    auto* row = WidgetStyle::rowLayout(this, 14, {18, 14, 18, 14});
    // Larger text enlarges the symbol only up to its frame: a scaled size of 33.6 rounds to 34 and
    // is held at 30.
    row->addWidget(symbolLabel(QStringLiteral("photo.on.rectangle.angled"), 30,
                               std::min(30, int(std::lround(AppFont::scaled(24)))), 1.0, dpr, this));
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleLabel = whiteLabel(text(), AppFont::font(17, QFont::DemiBold), 1.0, this);
    titleLabel->setObjectName(QStringLiteral("media-picker-action-title"));
    auto* subtitleLabel =
        whiteLabel(subtitle.isEmpty() ? QString() : AppLocalization::string(subtitle), AppFont::font(13), 0.82, this);
    subtitleLabel->setObjectName(QStringLiteral("media-picker-action-subtitle"));
    // A hidden label drops out of the layout along with its spacing, so a title alone stays
    // vertically centred.
    subtitleLabel->setVisible(!subtitleLabel->text().isEmpty());
    column->addWidget(titleLabel);
    column->addWidget(subtitleLabel);
    row->addLayout(column, 1);
    row->addWidget(symbolLabel(QStringLiteral("chevron.right"), int(std::lround(AppFont::scaled(17))),
                               int(std::lround(AppFont::scaled(15))), 0.92, dpr, this));

    SurfaceDecoration::Style style;
    // The same radius as in paintEvent, so that decoration and painted card share one outline.
    style.cornerRadius = kPickerCorner;
    QColor shadow = tint;
    shadow.setAlphaF(0.22f);
    style.shadow = shadow;
    style.shadowRadius = 10;
    style.shadowOffset = QPointF(0, 5);
    SurfaceDecoration::apply(this, style);
}

void PhotoPickerCard::setTexts(const QString& title, const QString& subtitle)
{
    setText(title);
    // Found by the object names set in the constructor; if a name changes in one place only, the
    // label silently keeps its old text.
    if (auto* titleLabel = findChild<QLabel*>(QStringLiteral("media-picker-action-title")))
        titleLabel->setText(title);
    if (auto* subtitleLabel = findChild<QLabel*>(QStringLiteral("media-picker-action-subtitle"))) {
        subtitleLabel->setText(subtitle);
        subtitleLabel->setVisible(!subtitleLabel->text().isEmpty());
    }
    // Tells the parent layout to ask for the size again, as the new texts may wrap to another
    // height.
    updateGeometry();
}

QSize PhotoPickerCard::sizeHint() const
{
    const QSize hint = layout()->sizeHint();
    return QSize(hint.width(), std::max(kMinimumHeight, hint.height()));
}

QSize PhotoPickerCard::minimumSizeHint() const
{
    // The width comes from the layout, but the height is the fixed minimum; the room for wrapped
    // lines is asked for through heightForWidth.
    return QSize(layout()->minimumSize().width(), kMinimumHeight);
}

bool PhotoPickerCard::hasHeightForWidth() const
{
    // The labels wrap, so a narrower card needs more height.
    return true;
}

int PhotoPickerCard::heightForWidth(int width) const
{
    // Two short lines still give a card of kMinimumHeight; longer texts raise it to what the
    // layout needs at this width.
    return std::max(kMinimumHeight,
                    layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : layout()->sizeHint().height());
}

void PhotoPickerCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // While pressed, darker(108) divides the colour's brightness by 1.08, so a value of 216
    // becomes 200.
    p.setBrush(isDown() ? m_tint.darker(108) : m_tint);
    p.drawRoundedRect(QRectF(rect()), kPickerCorner, kPickerCorner);
}

// Keeps the local files in their order and skips other URLs: two files and a web link give two
// paths. Null or URL-free data gives an empty list.
QStringList PhotoPickerCard::droppedLocalFiles(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

// An empty `dropped` turns drops off again. An empty `accepts` sets no condition, otherwise it is
// asked both on entry and at the drop.
void PhotoPickerCard::acceptFileDrops(std::function<void(const QStringList&)> dropped, std::function<bool()> accepts)
{
    m_dropped = std::move(dropped);
    m_acceptsDrops = std::move(accepts);
    setAcceptDrops(bool(m_dropped));
}

void PhotoPickerCard::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag not accepted here gets no drop event, and the cursor shows that the card refuses it.
    if (m_dropped && (!m_acceptsDrops || m_acceptsDrops()) && !droppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PhotoPickerCard::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedLocalFiles(event->mimeData());
    // Asked again because the answer of m_acceptsDrops may have changed while the drag was over
    // the card.
    if (!m_dropped || paths.isEmpty() || (m_acceptsDrops && !m_acceptsDrops()))
        return;
    // Accepted before the callback, so the event is no longer touched once the callback has run.
    event->acceptProposedAction();
    m_dropped(paths);
}
