/*
 * Builds a feedback banner with a tinted background, a status symbol, a message, optional detail
 * lines and a close button. The constructor creates the child widgets once and then calls
 * applyKind(), which does the colouring and is run again when setKind() accepts a change. Text
 * arrives separately through setMessage() and setDetails(), and the labels themselves hold it, so
 * the getters read it back from them. A click on the close button is only passed on as
 * closeRequested; the card does not hide itself.
 */
#include "Features/Organization/JunkCleaner/JunkFeedbackCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/JunkCleanerStyle.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QColor>
#include <QLabel>

namespace {
QColor toneOf(JunkFeedbackCard::Kind kind)
{
    switch (kind) {
    case JunkFeedbackCard::Kind::success:
        return JunkCleanerStyle::green();
    case JunkFeedbackCard::Kind::partial:
        return JunkCleanerStyle::orange();
    case JunkFeedbackCard::Kind::error:
        return JunkCleanerStyle::red();
    }
    // Reached only if the value matches no enumerator; the switch has no default.
    return JunkCleanerStyle::green();
}

// A wrapping plain-text label the user may select from, to copy a path or a reason.
QLabel* messageLabel(const QString& name, const QFont& font, const QColor& color, QWidget* parent)
{
    QLabel* label = JunkCleanerStyle::label(QString(), font, color, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Selecting with the mouse works only if the label receives mouse events, so they are
    // explicitly let through.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return label;
}
} // namespace

JunkFeedbackCard::JunkFeedbackCard(Kind kind, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_close(new JunkPressableArea(this))
{
    // The name is chosen once and must be set before applyKind(), whose style sheet selects the
    // card by it. Success and partial share one name.
    setObjectName(kind == Kind::error ? QStringLiteral("junk-error-card") : QStringLiteral("junk-success-card"));
    // A plain QWidget subclass needs this attribute to paint a style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    auto* row = WidgetStyle::rowLayout(this, 10, {14, 14, 14, 14});
    m_symbol = JunkCleanerStyle::symbol(QStringLiteral("checkmark.circle.fill"), 18, JunkCleanerStyle::green(), this);
    row->addWidget(m_symbol, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_message =
        messageLabel(QStringLiteral("junk-feedback-message"), AppFont::font(AppFont::kFootnote), AppTheme::ink(), this);
    texts->addWidget(m_message);
    // Paths and reasons are data: shown as plain text, selectable for copying.
    m_details = messageLabel(QStringLiteral("junk-feedback-details"), AppFont::font(AppFont::kCaption),
                             AppTheme::mutedInk(), this);
    // Stays hidden until setDetails() receives at least one line.
    m_details->hide();
    texts->addWidget(m_details);
    row->addLayout(texts, 1);

    m_close->setObjectName(QStringLiteral("junk-feedback-close"));
    m_close->setAccessibleName(AppLocalization::string(QStringLiteral("common.close")));
    auto* closeRow = new QHBoxLayout(m_close);
    closeRow->setContentsMargins(4, 4, 4, 4);
    m_closeSymbol = JunkCleanerStyle::symbol(QStringLiteral("xmark"), 10, AppTheme::mutedInk(), m_close);
    closeRow->addWidget(m_closeSymbol);
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QAbstractButton::clicked, this, &JunkFeedbackCard::closeRequested);
    applyKind();
}

void JunkFeedbackCard::setKind(Kind kind)
{
    // A card can switch between success and partial only. Changes to or from error are ignored,
    // because the object name given at construction would no longer match the kind.
    if (m_kind == kind || m_kind == Kind::error || kind == Kind::error)
        return;
    m_kind = kind;
    applyKind();
}

void JunkFeedbackCard::applyKind()
{
    const QColor tone = toneOf(m_kind);
    // The id selector keeps the 12% tint and rounded corners on the card itself, so child widgets
    // don't inherit them.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }")
                      .arg(objectName(), JunkCleanerStyle::rgba(tone, 0.12)));
    JunkCleanerStyle::setSymbol(m_symbol,
                                m_kind == Kind::success ? QStringLiteral("checkmark.circle.fill")
                                                        : QStringLiteral("exclamationmark.triangle.fill"),
                                18, tone);
    // Only an error colours the message and close symbol too; a partial result keeps the normal
    // text colours beside its orange triangle.
    const bool error = m_kind == Kind::error;
    m_message->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(JunkCleanerStyle::rgba(error ? tone : AppTheme::ink())));
    JunkCleanerStyle::setSymbol(m_closeSymbol, QStringLiteral("xmark"), 10, error ? tone : AppTheme::mutedInk());
}

void JunkFeedbackCard::setMessage(const QString& message)
{
    if (m_message->text() != message)
        m_message->setText(message);
}

QString JunkFeedbackCard::message() const
{
    return m_message->text();
}

void JunkFeedbackCard::setDetails(const QStringList& lines)
{
    const QString text = lines.join(QLatin1Char('\n'));
    if (m_details->text() != text)
        m_details->setText(text);
    // Visibility follows the number of lines, not the text: an empty list clears and hides the
    // label, while a list holding one empty string shows it blank.
    m_details->setVisible(!lines.isEmpty());
}

QString JunkFeedbackCard::details() const
{
    return m_details->text();
}
