/*
 * Shows one of two faces in the same place: a clean button, or a progress strip. The constructor
 * builds both and hides the strip; showButton() and showProgress() then swap them and fill in the
 * texts. A click leaves through cleanRequested(), so nothing is removed here. The bar keeps no
 * state besides its widgets, which is why the two text getters read the labels back.
 */
#include "Features/Organization/JunkCleaner/JunkActionBar.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Shared/AppFont.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/JunkActivitySpinner.h"
#include "Shared/Components/JunkCleanerStyle.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>

// The order of the members matters: m_button and m_strip must exist before the labels and the
// spinner that take them as parents.
JunkActionBar::JunkActionBar(QWidget* parent)
    : QWidget(parent), m_button(new JunkPressableArea(this)),
      m_buttonText(JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kSubheadline, QFont::Bold),
                                           JunkCleanerStyle::white(), m_button)),
      m_strip(new QWidget(this)), m_spinner(new JunkActivitySpinner(20, JunkCleanerStyle::white(), m_strip)),
      m_stripCount(JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kSubheadline, QFont::Bold),
                                           JunkCleanerStyle::white(), m_strip)),
      m_stripItem(
          JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kCaption), JunkCleanerStyle::white(), m_strip)),
      m_stripFreed(JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kHeadline, QFont::Bold),
                                           JunkCleanerStyle::white(), m_strip))
{
    setObjectName(QStringLiteral("junk-action-bar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    m_button->setObjectName(QStringLiteral("junk-clean-button"));
    // The disabled state is shown by the grey fill set in showButton(), so the usual fading is
    // turned off.
    m_button->setFadesWhenDisabled(false);
    auto* buttonRow = WidgetStyle::rowLayout(m_button, 8, {16, 14, 16, 14});
    buttonRow->addStretch();
    buttonRow->addWidget(
        JunkCleanerStyle::symbol(QStringLiteral("trash.fill"), 16, JunkCleanerStyle::white(), m_button));
    // A long count wraps inside the button rather than widening the page.
    m_buttonText->setWordWrap(true);
    m_buttonText->setAlignment(Qt::AlignCenter);
    buttonRow->addWidget(m_buttonText, 1);
    buttonRow->addStretch();
    column->addWidget(m_button);
    // Signal to signal: the checked flag of clicked() is dropped on the way.
    connect(m_button, &QAbstractButton::clicked, this, &JunkActionBar::cleanRequested);

    m_strip->setObjectName(QStringLiteral("junk-clean-progress-strip"));
    m_strip->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background off the strip's child labels.
    m_strip->setStyleSheet(QStringLiteral("#junk-clean-progress-strip { background: %1; border-radius: 14px; }")
                               .arg(JunkCleanerStyle::rgba(JunkCleanerStyle::accent())));
    auto* stripRow = WidgetStyle::rowLayout(m_strip, 12, {20, 14, 20, 14});
    stripRow->addWidget(m_spinner);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_stripCount);
    texts->addWidget(m_stripItem);
    stripRow->addLayout(texts, 1);
    stripRow->addWidget(m_stripFreed);
    m_stripItem->setMinimumWidth(10);
    // With the Ignored policy the label's text does not count towards the width, so a long item
    // name cannot widen the page.
    m_stripItem->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_strip);
    m_strip->hide();
}

void JunkActionBar::showButton(int selectedCount, qint64 selectedBytes)
{
    // One face is hidden before the other is shown, so the column never has to fit both.
    m_strip->hide();
    m_button->show();
    m_buttonText->setText(AppLocalization::formatCount(selectedCount, L10N_KEY("junk.action.clean-btn.one.format"),
                                                       L10N_KEY("junk.action.clean-btn.format"),
                                                       {selectedCount, ByteCountFormatter::fileString(selectedBytes)}));
    // With nothing selected the button stays visible but grey and dead, so an empty selection
    // cannot send cleanRequested().
    m_button->setEnabled(selectedCount > 0);
    m_button->setFill(selectedCount > 0 ? JunkCleanerStyle::red() : JunkCleanerStyle::grey(), 14);
}

void JunkActionBar::showProgress(int index, int total, const QString& itemName, qint64 freedBytes)
{
    m_button->hide();
    m_strip->show();
    m_stripCount->setText(AppLocalization::format(QStringLiteral("正在清理第 %lld / %lld 项"), {index, total}));
    // An empty name, as before the first progress report, falls back to a general "deleting" text
    // so the line does not collapse.
    m_stripItem->setText(itemName.isEmpty() ? AppLocalization::string(QStringLiteral("正在删除…")) : itemName);
    m_stripFreed->setText(ByteCountFormatter::fileString(freedBytes));
}

QString JunkActionBar::buttonText() const
{
    return m_buttonText->text();
}

QString JunkActionBar::progressText() const
{
    // Three lines in fixed order: count, item, freed size.
    return m_stripCount->text() + QLatin1Char('\n') + m_stripItem->text() + QLatin1Char('\n') + m_stripFreed->text();
}
