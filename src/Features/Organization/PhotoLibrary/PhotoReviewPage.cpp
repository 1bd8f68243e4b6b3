/*
 * Supplies the shared parts of the photo review screens: the scrolling page, cards, notes, action
 * buttons and the question before a deletion. Each function builds widgets under the given parent
 * and returns them without keeping anything, so state stays with the caller. Parts with several
 * children derive their object names from the one passed in, such as "-title" or "-delete", and
 * some style rules select by that name. What a press does comes in as a callback. The deletion
 * question answers through callbacks too, and a caller can track it in a QPointer that is cleared
 * on an answer or by closeQuestion.
 */
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryBulkSelectionControls.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ResultActionButtonStyle.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

namespace PhotoReviewPage {

// One green for the whole set: symbols and surfaces use it by default, the symbol tile's
// background at an opacity of 0.12.
QColor tint(double opacity)
{
    return AppTheme::srgb(0.18, 0.66, 0.57, opacity);
}

// Returns the column inside the scroll area, to which the caller adds its sections. `extraBottom`
// is added to the bottom margin of 20, so 60 leaves 80 free under the last section.
QVBoxLayout* build(QWidget* owner, const QString& name, int extraBottom)
{
    WidgetStyle::fillWithCanvas(owner);

    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(owner);
    scroll->setObjectName(name + QStringLiteral("-scroll"));
    // The page follows the width of the viewport. With the horizontal bar switched off, content
    // wider than that could not be reached by a scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = WidgetStyle::namedWidget(name + QStringLiteral("-page"), scroll);
    // The rule selects the page by name, so its background is not passed on to the widgets inside.
    content->setStyleSheet(
        QStringLiteral("#%1 { background: %2; }").arg(content->objectName(), WidgetStyle::rgba(AppTheme::canvas())));
    scroll->setWidget(content);
    outer->addWidget(scroll);

    auto* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 20 + extraBottom});
    return column;
}

// `title` and `description` are localization keys, `symbol` is a symbol name.
QWidget* unavailableCard(const QString& name, const QString& title, const QString& symbol, const QString& description,
                         QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(name, parent);
    ToolSurface::apply(card, tint());
    auto* column = WidgetStyle::columnLayout(card, 8, {18, 22, 18, 22});
    auto* icon = new QLabel(card);
    const int side = int(AppFont::scaled(34));
    // Without a parent there is no screen to ask, so the picture is drawn at a ratio of 1.
    icon->setPixmap(QPixmap::fromImage(SymbolImage::image(symbol, QSize(side, side), AppTheme::mutedInk(),
                                                          parent ? parent->devicePixelRatioF() : 1.0)));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* heading = WidgetStyle::textLabel(AppLocalization::string(title), AppFont::font(AppFont::kTitle3, QFont::Bold),
                                           AppTheme::ink(), card);
    heading->setObjectName(name + QStringLiteral("-title"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* text = WidgetStyle::textLabel(AppLocalization::string(description), AppFont::font(AppFont::kSubheadline),
                                        AppTheme::mutedInk(), card);
    text->setObjectName(name + QStringLiteral("-description"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    // Often the only thing on the screen: the keyboard and screen readers can reach it.
    card->setFocusPolicy(Qt::TabFocus);
    // Taken from the labels, so what is read aloud is the same localized text that is shown.
    card->setAccessibleName(heading->text());
    card->setAccessibleDescription(text->text());
    return card;
}

QLabel* footnote(const QString& name, const QString& key, QWidget* parent)
{
    auto* label = WidgetStyle::textLabel(AppLocalization::string(key), AppFont::font(AppFont::kFootnote),
                                         AppTheme::mutedInk(), parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// The card needs its object name before this call: the name is written into the style rule, and a
// later change would leave the rule without a match.
void applyFlatSurface(QWidget* card)
{
    // A plain QWidget paints no style sheet background unless this attribute is set.
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: %3px; }")
                            .arg(card->objectName(), WidgetStyle::rgba(QColor(0, 0, 0), 0.06))
                            .arg(int(ToolSurface::kCornerRadius)));
}

// The symbol scales with the app's font while the tile stays 68 by 68, so `points` has to leave
// room for larger text sizes.
QWidget* symbolTile(const QString& symbol, double points, QWidget* parent)
{
    auto* tile = new QLabel(parent);
    tile->setObjectName(QStringLiteral("photo-review-symbol-tile"));
    const int side = int(AppFont::scaled(points));
    tile->setPixmap(QPixmap::fromImage(
        SymbolImage::image(symbol, QSize(side, side), tint(), parent ? parent->devicePixelRatioF() : 1.0)));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(68, 68);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(WidgetStyle::rgba(tint(0.12))));
    return tile;
}

// Puts the symbol tile at the left and hands back an empty column through `lines` for the caller's
// texts. `lines` must not be null; the layout belongs to the card.
QWidget* summaryCard(const QString& name, const QString& symbol, double points, QVBoxLayout** lines, QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(name, parent);
    ToolSurface::apply(card, tint());
    auto* row = WidgetStyle::rowLayout(card, 16, {18, 18, 18, 18});
    row->addWidget(symbolTile(symbol, points, card));
    *lines = new QVBoxLayout;
    (*lines)->setSpacing(4);
    row->addLayout(*lines, 1);
    return card;
}

// Opens the question and returns at once; the answer arrives later through one of the two
// callbacks.
QMessageBox* askBeforeDeleting(QWidget* parent, const QString& name, const QString& title, const QString& message,
                               const QString& deleteTitle, std::function<void()> onDelete,
                               std::function<void()> onCancel)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(name);
    // The box deletes itself once closed, so a plain pointer to it must not be kept beyond the
    // answer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    // The title is set as the main text too, since macOS does not show the window title of a
    // message box.
    box->setText(title);
    box->setInformativeText(message);
    QPushButton* remove = box->addButton(ButtonText::escaped(deleteTitle), QMessageBox::DestructiveRole);
    remove->setObjectName(name + QStringLiteral("-delete"));
    QPushButton* cancel =
        box->addButton(AppLocalization::string(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
    cancel->setObjectName(name + QStringLiteral("-cancel"));
    // Return and Escape both lead to cancel, so a deletion takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(
        box, &QMessageBox::buttonClicked, box,
        [remove, onDelete = std::move(onDelete), onCancel = std::move(onCancel)](QAbstractButton* clicked) {
            // Whatever is not the delete button counts as a refusal.
            if (clicked == remove)
                onDelete();
            else
                onCancel();
        });
    box->open();
    return box;
}

// `button` is optional: pass a pointer to get hold of the button inside, or null when only the
// section matters.
QWidget* accessSection(const QString& name, const QString& buttonTitle, std::function<void()> requestAccess,
                       QWidget* parent, PrimaryToolActionButton** button)
{
    auto* section = WidgetStyle::namedWidget(name, parent);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* access = new PrimaryToolActionButton(buttonTitle, QStringLiteral("photo.on.rectangle"), tint(), section);
    access->setObjectName(name + QStringLiteral("-button"));
    access->setAction(std::move(requestAccess));
    layout->addWidget(access);
    if (button)
        *button = access;
    return section;
}

// The callbacks are moved into the controls, so whatever they capture must live as long as the
// controls can call them.
PhotoLibraryBulkSelectionControls* bulkControls(const QString& selectAllTitle, std::function<void()> selectAll,
                                                std::function<void()> clearSelection, std::function<void()> askToDelete,
                                                QWidget* parent)
{
    auto* bulk = new PhotoLibraryBulkSelectionControls(parent);
    bulk->setSelectAllTitle(selectAllTitle);
    bulk->setDeleteAction(std::move(askToDelete));
    bulk->setSelectAll(std::move(selectAll));
    bulk->setClearSelection(std::move(clearSelection));
    return bulk;
}

// The button comes with icon and style but no label; setting the text is left to the caller.
QPushButton* deleteButton(const QString& name, std::function<void()> askToDelete, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::font(AppFont::kHeadline, QFont::DemiBold));
    ResultActionButtonStyle::apply(button, false, AppTheme::systemRed());
    // Measured after the font is set: a font 20 high gives at least 48, with 14 above and below
    // the text.
    button->setMinimumHeight(QFontMetrics(button->font()).height() + 28);
    button->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("trash"), 16, 6, AppTheme::systemRed(), button->devicePixelRatioF()));
    // The icon is 16 wide plus a gap of 6, hence 22 by 16; a smaller size would shrink the symbol
    // along with its gap.
    button->setIconSize(QSize(22, 16));
    QObject::connect(button, &QPushButton::clicked, button, [askToDelete = std::move(askToDelete)] { askToDelete(); });
    return button;
}

// Wraps the question above so that either answer clears `question` first. It does not fill
// `question`: storing the returned box there is up to the caller. The reference is captured, so it
// must refer to a member that lives as long as the box.
QMessageBox* askBeforeDeleting(QWidget* parent, const QString& name, const QString& title, const QString& message,
                               const QString& deleteTitle, QPointer<QMessageBox>& question,
                               std::function<void()> onDelete, std::function<void()> onCancel)
{
    // The box is the screen's child: `question` outlives every answer.
    return askBeforeDeleting(
        parent, name, title, message, deleteTitle,
        [&question, onDelete = std::move(onDelete)] {
            // The closing box may still exist at this point, so the QPointer would not be null by
            // itself. Clearing it first lets onDelete see that no question is open, or ask a new
            // one.
            question = nullptr;
            onDelete();
        },
        [&question, onCancel = std::move(onCancel)] {
            question = nullptr;
            onCancel();
        });
}

// Does nothing when no question is open, so it can be called at any time.
void closeQuestion(QPointer<QMessageBox>& question)
{
    if (!question)
        return;
    // Keeps the box in a local pointer so that `question` is already null for any code that runs
    // while the box closes. Closing also frees the box, through WA_DeleteOnClose.
    QMessageBox* box = question;
    question = nullptr;
    box->close();
}

} // namespace PhotoReviewPage
