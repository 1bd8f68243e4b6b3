#include "Features/Organization/JunkCleaner/JunkFeedbackCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/JunkCleaner/JunkCleanerStyle.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"

#include <QBoxLayout>
#include <QLabel>

using namespace JunkCleanerStyle;

JunkFeedbackCard::JunkFeedbackCard(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_close(new JunkPressableArea(this))
{
    const bool success = kind == Kind::success;
    const QColor tone = success ? green() : red();
    const QString name = success ? QStringLiteral("junk-success-card") : QStringLiteral("junk-error-card");
    setObjectName(name);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }").arg(name, rgba(tone, 0.12)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    row->addWidget(symbol(success ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"),
                          18, tone, this));
    m_message = label(QString(), AppFont::font(kFootnote), success ? AppTheme::ink() : tone, this);
    m_message->setObjectName(QStringLiteral("junk-feedback-message"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    row->addWidget(m_message, 1);
    m_close->setObjectName(QStringLiteral("junk-feedback-close"));
    m_close->setAccessibleName(AppLocalization::string(QStringLiteral("common.close")));
    auto* closeRow = new QHBoxLayout(m_close);
    closeRow->setContentsMargins(4, 4, 4, 4);
    closeRow->addWidget(symbol(QStringLiteral("xmark"), 10, success ? AppTheme::mutedInk() : tone, m_close));
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    connect(m_close, &QAbstractButton::clicked, this, &JunkFeedbackCard::closeRequested);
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
