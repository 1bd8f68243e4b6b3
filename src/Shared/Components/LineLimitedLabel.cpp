/*
 * Draws wrapped text by hand and reports a height that depends on the width given to it. Sizing
 * and painting both go through visibleLines, so the height a layout reserves matches the lines
 * later drawn. That method answers from a one-entry cache and calls wrappedLines only when its key
 * no longer fits.
 */
#include "Shared/Components/LineLimitedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

// A limit below 1 is raised to 1: wrappedLines stops when it holds m_maximumLines - 1 lines, a
// count that a limit of 0 would never meet.
LineLimitedLabel::LineLimitedLabel(const QString& text, int maximumLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_maximumLines(std::max(1, maximumLines)), m_color(Qt::black)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(m_text); // drawn, not a QLabel: assistive technology reads the name
}

void LineLimitedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The cache key holds width, resolution and font but not the text, so new text has to spoil it
    // by hand.
    m_cachedWidth = -1;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void LineLimitedLabel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QStringList LineLimitedLabel::visibleLines(int width) const
{
    // Layouts ask for the height at the same few widths again and again (every size hint of a
    // page of cards): the last answer is kept until the text, the font, the screen's resolution
    // or the width changes.
    const QFont current = font();
    const int dpi = logicalDpiY();
    if (m_cachedWidth == width && m_cachedDpi == dpi && m_cachedFont == current)
        return m_cachedLines;
    QStringList lines = wrappedLines(width, current);
    m_cachedWidth = width;
    m_cachedDpi = dpi;
    m_cachedFont = current;
    m_cachedLines = lines;
    return lines;
}

QStringList LineLimitedLabel::wrappedLines(int width, const QFont& font) const
{
    QStringList lines;
    // No lines means heightForWidth answers 0 and paintEvent draws nothing.
    if (m_text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(m_text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 3, two lines are wrapped normally and the third takes all that is left;
        // with a limit of 1 the first line does so at once.
        if (lines.size() == m_maximumLines - 1) {
            // The last allowed line takes the rest of the text, elided.
            const QString rest = m_text.mid(line.textStart()).simplified();
            lines << QFontMetrics(font, const_cast<LineLimitedLabel*>(this)).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const int count = int(visibleLines(width).size());
    return count == 0 ? 0 : count * fontMetrics().lineSpacing();
}

QSize LineLimitedLabel::sizeHint() const
{
    // A text 300 pixels wide asks for 301; one of 900 asks for 420 and the height of its wrapped
    // lines.
    const int width = std::min(fontMetrics().horizontalAdvance(m_text) + 1, 420);
    return QSize(width, heightForWidth(width));
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    return QSize(0, m_text.isEmpty() ? 0 : fontMetrics().lineSpacing());
}

void LineLimitedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_color);
    p.setFont(font());
    const QFontMetrics fm = fontMetrics();
    int y = 0;
    for (const QString& line : visibleLines(width())) {
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}

void LineLimitedLabel::changeEvent(QEvent* event)
{
    // The cache needs no clearing here, as visibleLines compares the font itself; only the layout
    // has to ask again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
