/*
 * Builds a row of three buttons whose texts and visibility are all derived in render() from the
 * stored inputs. The title setters and showSelection store their values first and then render, so
 * the widgets can be brought up to date from any state. Clicks are passed to the stored callbacks.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryBulkSelectionControls.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewButtons.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {
constexpr int kBulkSpacing = 8;
constexpr int kBulkLabelSpacing = 4;
} // namespace

PhotoLibraryBulkSelectionControls::PhotoLibraryBulkSelectionControls(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("photo-bulk-selection"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The layout belongs to this widget; the buttons are added to it further down, once they all
    // exist.
    auto* row = WidgetStyle::rowLayout(this, kBulkSpacing);

    using PhotoReviewButtons::makeSmallButton;
    const QFont font = AppFont::font(AppFont::kSubheadline);
    m_selectAllButton = makeSmallButton(QStringLiteral("select-all-button"), false, AppTheme::teal(), font, this);
    m_clearButton = makeSmallButton(QStringLiteral("clear-selection-button"), false, AppTheme::teal(), font, this);
    const QFont deleteFont = AppFont::font(AppFont::kCaption, QFont::DemiBold);
    m_deleteButton =
        makeSmallButton(QStringLiteral("bulk-delete-button"), true, AppTheme::systemRed(), deleteFont, this);
    // As tall as its neighbours, though its label is smaller.
    m_deleteButton->setFixedHeight(PhotoReviewButtons::smallButtonHeight(font));
    // The icon is a little smaller than the text line: a font height of 16 gives a side of 14. The
    // gap to the label is part of the pixmap, so the icon size must be 14 + 4 = 18 wide, or the
    // symbol would be scaled down.
    const int side = QFontMetrics(deleteFont).height() - 2;
    m_deleteButton->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("trash.fill"), side, kBulkLabelSpacing, Qt::white,
                                                       devicePixelRatioF()));
    m_deleteButton->setIconSize(QSize(side + kBulkLabelSpacing, side));

    // The callback is looked up at click time, so it can be set or replaced after construction
    // without reconnecting. The test matters because calling an empty std::function throws.
    connect(m_selectAllButton, &QPushButton::clicked, this, [this] {
        if (m_selectAll)
            m_selectAll();
    });
    connect(m_clearButton, &QPushButton::clicked, this, [this] {
        if (m_clearSelection)
            m_clearSelection();
    });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        if (m_deleteAction)
            m_deleteAction();
    });

    row->addWidget(m_selectAllButton);
    row->addWidget(m_clearButton);
    // The stretch keeps the delete button at the trailing edge, also while the clear button is
    // hidden.
    row->addStretch(1);
    row->addWidget(m_deleteButton);
    // Must come last, as render() uses all three button pointers.
    render();
}

void PhotoLibraryBulkSelectionControls::setSelectAllTitle(const QString& title)
{
    m_selectAllTitle = title;
    // Arguments left from the other overload would make render() treat this title as a format key.
    m_selectAllArguments.reset();
    render();
}

void PhotoLibraryBulkSelectionControls::setSelectAllTitle(const QString& formatKey, const QVariantList& arguments)
{
    m_selectAllTitle = formatKey;
    m_selectAllArguments = arguments;
    render();
}

void PhotoLibraryBulkSelectionControls::showSelection(const QSet<QString>& selectedIDs)
{
    // Both values are stored before the one render, so the buttons never show a new count with an
    // old empty state.
    m_isSelectionEmpty = selectedIDs.isEmpty();
    m_selectedCount = int(selectedIDs.size());
    render();
}

void PhotoLibraryBulkSelectionControls::render()
{
    // Before a screen gives the title there is nothing to look up.
    const QString selectAll = m_selectAllTitle.isEmpty() ? QString()
                              : m_selectAllArguments ? AppLocalization::format(m_selectAllTitle, *m_selectAllArguments)
                                                     : AppLocalization::string(m_selectAllTitle);
    m_selectAllButton->setText(ButtonText::escaped(selectAll));
    m_clearButton->setText(ButtonText::escaped(AppLocalization::string(QStringLiteral("common.clear"))));
    m_clearButton->setVisible(!m_isSelectionEmpty);
    // The count and the empty flag can be set separately, so a selection that is not empty may
    // still have a count of 0; the label is then the plain one without a number.
    m_deleteButton->setText(ButtonText::escaped(
        m_selectedCount < 1 ? AppLocalization::string(QStringLiteral("common.delete"))
                            : AppLocalization::format(QStringLiteral("common.delete.format"), {m_selectedCount})));
    // Needs both a selection and an action, so this has to be worked out again when either
    // changes.
    m_deleteButton->setVisible(!m_isSelectionEmpty && m_deleteAction != nullptr);
}
