/*
 * Asks the user whether a photo library folder may be read and passes the reply to a callback. The
 * constructor builds the widgets, and each button leads to one of three methods that reply and
 * then close the dialog. Closing by other means goes through done(), and destruction through the
 * destructor; both send a refusal if nothing was answered yet. The m_answered flag ties these
 * paths together: reply() sets it and drops later calls, so the callback runs at most once. An
 * answer therefore has to be sent before the dialog is closed.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryAccessDialog.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

using WidgetStyle::rgba;

QLabel* accessLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    WidgetStyle::setTextColor(label, color);
    return label;
}

// On Unix-like systems a folder needs the execute permission before its entries can be opened, so
// the read permission alone is not enough. An empty, missing or non-folder path gives false.
bool isReadableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isReadable() && info.isExecutable();
}

} // namespace

PhotoLibraryAccessDialog::PhotoLibraryAccessDialog(const QString& proposedFolder, Answer answer, QWidget* parent)
    : QDialog(parent), m_proposedFolder(proposedFolder), m_answer(std::move(answer))
{
    setObjectName(QStringLiteral("photo-library-access-dialog"));
    setWindowTitle(AppLocalization::string(QStringLiteral("photo-library.access.window-title")));
    // Returns an empty text when the user cancels, which chooseAnotherFolder() relies on.
    m_picker = [](QWidget* owner, const QString& start) {
        return QFileDialog::getExistingDirectory(
            owner, AppLocalization::string(QStringLiteral("photo-library.access.choose-folder.title")), start);
    };
    build();
}

PhotoLibraryAccessDialog::~PhotoLibraryAccessDialog()
{
    // A question that goes away unanswered (its window closed with the program) is a refusal,
    // so the library never waits forever.
    if (!m_answered)
        reply({});
}

void PhotoLibraryAccessDialog::present(const QString& proposedFolder, Answer answer)
{
    // Allocated on the heap because open() returns at once, before the answer. With
    // WA_DeleteOnClose the dialog frees itself when it closes; if the active window is destroyed
    // first, the dialog goes with it as its child and the destructor answers.
    auto* dialog = new PhotoLibraryAccessDialog(proposedFolder, std::move(answer), QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void PhotoLibraryAccessDialog::build()
{
    setMinimumWidth(460);
    auto* column = WidgetStyle::columnLayout(this, 14, {24, 24, 24, 20});

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    const int side = 40;
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap::fromImage(SymbolImage::image(QStringLiteral("photo.on.rectangle"), QSize(side, side),
                                                          PhotoReviewPage::tint(), devicePixelRatioF())));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* title = accessLabel(AppLocalization::string(QStringLiteral("photo-library.access.title")),
                              AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), this);
    title->setObjectName(QStringLiteral("photo-library-access-title"));
    top->addWidget(title, 1);
    column->addLayout(top);

    auto* folderBox = WidgetStyle::namedWidget(QStringLiteral("photo-library-access-folder-box"), this);
    // A plain widget needs this attribute to paint a style sheet background. The rule selects by
    // object name, so the name above and the one in the style sheet must stay equal; the labels
    // inside are not matched.
    folderBox->setAttribute(Qt::WA_StyledBackground);
    folderBox->setStyleSheet(QStringLiteral("#photo-library-access-folder-box { background: %1; border-radius: 10px; }")
                                 .arg(rgba(PhotoReviewPage::tint(0.09))));
    auto* folderColumn = WidgetStyle::columnLayout(folderBox, 4, {12, 10, 12, 10});
    folderColumn->addWidget(accessLabel(AppLocalization::string(QStringLiteral("photo-library.access.folder-caption")),
                                        AppFont::font(AppFont::kCaption, QFont::Medium), AppTheme::mutedInk(),
                                        folderBox));
    // Only the shown text gets native separators; the answer keeps m_proposedFolder as it was
    // given.
    auto* folder = accessLabel(QDir::toNativeSeparators(m_proposedFolder),
                               AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), folderBox);
    folder->setObjectName(QStringLiteral("photo-library-access-folder"));
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderColumn->addWidget(folder);
    column->addWidget(folderBox);

    // Tested once, when the dialog is built: the result decides on both the warning and the state
    // of the allow button.
    const bool usable = isReadableFolder(m_proposedFolder);
    if (!usable) {
        // Allowing a folder that cannot be read would only end as a refusal: say so instead.
        auto* missing = accessLabel(AppLocalization::string(QStringLiteral("photo-library.access.folder-unavailable")),
                                    AppFont::font(AppFont::kFootnote), AppTheme::systemOrange(), this);
        missing->setObjectName(QStringLiteral("photo-library-access-folder-unavailable"));
        column->addWidget(missing);
    }

    auto* message = accessLabel(AppLocalization::string(QStringLiteral("photo-library.access.message")),
                                AppFont::font(AppFont::kSubheadline), AppTheme::mutedInk(), this);
    message->setObjectName(QStringLiteral("photo-library-access-message"));
    column->addWidget(message);
    column->addSpacing(6);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* refuseButton = new QPushButton(
        ButtonText::escaped(AppLocalization::string(QStringLiteral("photo-library.access.deny"))), this);
    refuseButton->setObjectName(QStringLiteral("photo-library-access-deny"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and would then take over
    // Enter when focused. Switching this off here and on the choose button leaves Enter to the
    // allow button.
    refuseButton->setAutoDefault(false);
    auto* chooseButton = new QPushButton(
        ButtonText::escaped(AppLocalization::string(QStringLiteral("photo-library.access.choose-folder"))), this);
    chooseButton->setObjectName(QStringLiteral("photo-library-access-choose-folder"));
    chooseButton->setAutoDefault(false);
    auto* allowButton = new QPushButton(
        ButtonText::escaped(AppLocalization::string(QStringLiteral("photo-library.access.allow"))), this);
    allowButton->setObjectName(QStringLiteral("photo-library-access-allow"));
    allowButton->setEnabled(usable);
    allowButton->setDefault(usable);
    allowButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 6px;"
                       " padding: 6px 16px; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(rgba(PhotoReviewPage::tint()), rgba(PhotoReviewPage::tint(0.4))));
    for (QPushButton* button : {refuseButton, chooseButton})
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %2;"
                           " border-radius: 6px; padding: 5px 14px; }"
                           "QPushButton:hover { background: %3; }")
                .arg(AppTheme::ink().name(), rgba(QColor(0, 0, 0, 30)), rgba(PhotoReviewPage::tint(0.08))));
    for (QPushButton* button : {refuseButton, chooseButton, allowButton}) {
        button->setFont(AppFont::font(AppFont::kFootnote, QFont::Medium));
        button->setCursor(Qt::PointingHandCursor);
    }
    buttons->addWidget(refuseButton);
    buttons->addStretch(1);
    buttons->addWidget(chooseButton);
    buttons->addWidget(allowButton);
    column->addLayout(buttons);

    connect(refuseButton, &QPushButton::clicked, this, &PhotoLibraryAccessDialog::refuse);
    connect(chooseButton, &QPushButton::clicked, this, &PhotoLibraryAccessDialog::chooseAnotherFolder);
    connect(allowButton, &QPushButton::clicked, this, &PhotoLibraryAccessDialog::allow);
}

void PhotoLibraryAccessDialog::allow()
{
    // The order matters: accept() ends in done(), which would send a refusal if the answer had not
    // been given yet.
    reply({true, m_proposedFolder});
    accept();
}

void PhotoLibraryAccessDialog::chooseAnotherFolder()
{
    const QString start = isReadableFolder(m_proposedFolder) ? m_proposedFolder : QDir::homePath();
    // A missing picker counts as a cancelled choice. Cancelling returns without a reply, so the
    // dialog stays open and the question can still be answered.
    const QString chosen = m_picker ? m_picker(this, start) : QString();
    if (chosen.isEmpty())
        return;
    // cleanPath() removes redundant parts, so /home/a/../b/ is answered as /home/b.
    reply({true, QDir::cleanPath(chosen)});
    accept();
}

void PhotoLibraryAccessDialog::refuse()
{
    reply({});
    reject();
}

void PhotoLibraryAccessDialog::done(int result)
{
    // Escape, the window's close button and reject() all end here: unanswered means refused.
    if (!m_answered)
        reply({});
    // The base class closes the dialog and, with WA_DeleteOnClose, has it deleted, so the answer
    // goes out before this call.
    QDialog::done(result);
}

void PhotoLibraryAccessDialog::reply(const PhotoLibraryAccessAnswer& answer)
{
    if (m_answered)
        return;
    // Set before the callback runs, so that a callback which closes the dialog does not cause a
    // second reply.
    m_answered = true;
    if (m_answer)
        m_answer(answer);
}
