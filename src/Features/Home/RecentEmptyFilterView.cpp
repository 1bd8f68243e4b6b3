/*
 * Shows a centred symbol, a message and a link-like button for a file category that has nothing to
 * list. The constructor builds the fixed parts and leaves symbol and message blank; setCategory()
 * fills both and can be called again for another category. The button changes nothing here: its
 * click is passed on as viewAllRequested, and the receiver decides what follows.
 */
#include "Features/Home/RecentEmptyFilterView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Home/RecentFileDescription.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RecentEmptyFilterView::RecentEmptyFilterView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recent-empty-filter"));
    auto* column = WidgetStyle::columnLayout(this, 12, {0, 30 + 40, 0, 30});
    m_symbol = new QLabel(this);
    m_symbol->setAlignment(Qt::AlignCenter);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("recent-empty-filter-message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(AppFont::font(13));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::mutedInk().name()));
    // Escaped because a push button treats an ampersand as a mnemonic mark; the message label has
    // no buddy and shows one as it is.
    auto* viewAll =
        new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("recent.view-all-files"))), this);
    viewAll->setObjectName(QStringLiteral("recent-view-all-files"));
    viewAll->setCursor(Qt::PointingHandCursor);
    viewAll->setFont(AppFont::font(12, QFont::DemiBold));
    viewAll->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                               .arg(AppTheme::accent(ToolCategory::Organization).name()));
    connect(viewAll, &QPushButton::clicked, this, &RecentEmptyFilterView::viewAllRequested);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    column->addWidget(viewAll, 0, Qt::AlignHCenter);
    // Takes up the spare height, so the three items stay together at the top.
    column->addStretch(1);
}

void RecentEmptyFilterView::setCategory(ProcessedFileCategory category)
{
    // The symbol is drawn for the pixel ratio in force at this call, to stay sharp on high-density
    // screens.
    m_symbol->setPixmap(QPixmap::fromImage(SymbolImage::image(
        RecentFileDescription::categorySymbol(category), QSize(32, 32), AppTheme::mutedInk(), devicePixelRatioF())));
    m_message->setText(AppLocalization::format(QStringLiteral("recent.empty-filter.format"),
                                               {ProcessedFileCategories::title(category)}));
}

// Reads the label itself, so the result is empty until setCategory() has run.
QString RecentEmptyFilterView::message() const
{
    return m_message->text();
}
