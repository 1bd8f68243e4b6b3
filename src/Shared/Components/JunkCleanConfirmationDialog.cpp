/*
 * Builds a modal confirmation with a message, a collapsible list of paths and two buttons. One
 * constructor words the texts for a count and a size and delegates to the other, which creates and
 * connects all the widgets. The dialog removes nothing itself: it ends accepted or rejected, and
 * the caller acts on that. setDetailsShown() is the one place that changes the list's visibility,
 * and it updates the toggle's text and arrow with it.
 */
#include "Shared/Components/JunkCleanConfirmationDialog.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/JunkCleanerStyle.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// The count and the paths come in separately and are not compared here: the confirm button shows
// `count`, while the details toggle shows the length of `paths`. The caller has to keep the two in
// agreement.
JunkCleanConfirmationDialog::JunkCleanConfirmationDialog(int count, qint64 bytes, const QStringList& paths,
                                                         QWidget* parent)
    : JunkCleanConfirmationDialog(AppLocalization::string(QStringLiteral("junk.confirm.title")),
                                  AppLocalization::string(QStringLiteral("junk.confirm.message")),
                                  AppLocalization::formatCount(count, L10N_KEY("junk.confirm.action.one.format"),
                                                               L10N_KEY("junk.confirm.action.format"),
                                                               {count, ByteCountFormatter::fileString(bytes)}),
                                  paths, parent)
{
}

// Takes ready-made texts. The button text goes through ButtonText::escaped because a push button
// reads "&" as the mark of a shortcut letter.
JunkCleanConfirmationDialog::JunkCleanConfirmationDialog(const QString& titleText, const QString& messageText,
                                                         const QString& confirmText, const QStringList& paths,
                                                         QWidget* parent)
    : QDialog(parent), m_paths(paths), m_details(new QPushButton(this)), m_pathList(new QPlainTextEdit(this)),
      m_confirm(new QPushButton(ButtonText::escaped(confirmText), this)),
      m_cancel(new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("common.cancel"))), this))
{
    setObjectName(QStringLiteral("junk-confirm-dialog"));
    setWindowTitle(titleText);
    setModal(true);
    setMinimumWidth(460);
    // The selector names this dialog, so the white background does not spread to the child
    // widgets. It matches only while the object name set above stays the same.
    setStyleSheet(QStringLiteral("#junk-confirm-dialog { background: white; }"));

    auto* column = WidgetStyle::columnLayout(this, 12, {22, 20, 22, 18});
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(JunkCleanerStyle::symbol(QStringLiteral("trash.circle.fill"), 32, JunkCleanerStyle::red(), this), 0,
                    Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* title =
        JunkCleanerStyle::label(titleText, AppFont::font(AppFont::kHeadline, QFont::Bold), AppTheme::ink(), this);
    title->setWordWrap(true);
    texts->addWidget(title);
    auto* message = JunkCleanerStyle::label(messageText, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), this);
    message->setObjectName(QStringLiteral("junk-confirm-message"));
    message->setWordWrap(true);
    texts->addWidget(message);
    // The stretch gives the texts all the width left beside the symbol, which the word wrap then
    // uses.
    head->addLayout(texts, 1);
    column->addLayout(head);

    m_details->setObjectName(QStringLiteral("junk-confirm-details-toggle"));
    m_details->setFlat(true);
    m_details->setCursor(Qt::PointingHandCursor);
    m_details->setFont(AppFont::font(AppFont::kFootnote, QFont::Medium));
    m_details->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 2px 0; }")
            .arg(JunkCleanerStyle::rgba(JunkCleanerStyle::accent())));
    column->addWidget(m_details, 0, Qt::AlignLeft);

    m_pathList->setObjectName(QStringLiteral("junk-confirm-paths"));
    m_pathList->setReadOnly(true);
    // Keeps one path on one line; a long path scrolls sideways instead of breaking into what could
    // look like two entries.
    m_pathList->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pathList->setFont(AppFont::font(AppFont::kCaption));
    m_pathList->setPlainText(paths.join(QLatin1Char('\n')));
    m_pathList->setMinimumHeight(150);
    // Arguments fill the placeholders by number, not by their place in the string: the ink is %1,
    // the text colour, although %2 appears first.
    m_pathList->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %2; border: 1px solid %3; border-radius: 8px;"
                       " color: %1; padding: 4px; }")
            .arg(JunkCleanerStyle::rgba(AppTheme::ink()), JunkCleanerStyle::rgba(Qt::black, 0.03),
                 JunkCleanerStyle::rgba(Qt::black, 0.08)));
    // The list has the column's stretch, so extra height goes to it when the dialog is enlarged.
    column->addWidget(m_pathList, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    m_cancel->setObjectName(QStringLiteral("junk-confirm-cancel"));
    // Enter chooses Cancel unless another button has the focus, so a stray key press does not
    // confirm the removal.
    m_cancel->setDefault(true);
    buttons->addWidget(m_cancel);
    m_confirm->setObjectName(QStringLiteral("junk-confirm-clean"));
    m_confirm->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 7px;"
                       " padding: 7px 16px; font-weight: bold; }")
            .arg(JunkCleanerStyle::rgba(JunkCleanerStyle::red())));
    m_confirm->setIcon(SymbolImage::icon(QStringLiteral("trash.fill"), JunkCleanerStyle::white()));
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_details, &QPushButton::clicked, this, [this] { setDetailsShown(!detailsShown()); });
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Gives the toggle its first text and arrow, which it lacks until now, so this has to come
    // after both it and the list exist.
    setDetailsShown(false);
}

// Asks for the list's own hidden flag. isVisible() would also be false while the dialog itself is
// not on screen, and the toggle would then misjudge its state.
bool JunkCleanConfirmationDialog::detailsShown() const
{
    return !m_pathList->isHidden();
}

void JunkCleanConfirmationDialog::setDetailsShown(bool shown)
{
    m_pathList->setVisible(shown);
    const qsizetype paths = m_paths.size();
    m_details->setText(ButtonText::escaped(
        shown ? AppLocalization::formatCount(paths, L10N_KEY("junk.confirm.hide-details.one.format"),
                                             L10N_KEY("junk.confirm.hide-details.format"), {paths})
              : AppLocalization::formatCount(paths, L10N_KEY("junk.confirm.show-details.one.format"),
                                             L10N_KEY("junk.confirm.show-details.format"), {paths})));
    m_details->setIcon(SymbolImage::icon(shown ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                         JunkCleanerStyle::accent()));
    // Runs after the visibility and text changes so that the new size hint counts them: the dialog
    // grows for the list and shrinks back without it.
    adjustSize();
}
