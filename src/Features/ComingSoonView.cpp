/*
 * Builds a static page from two centred labels, a rendered symbol above a localized, word-wrapped
 * title, with equal stretches above and below so the pair stays in the vertical middle.
 */
#include "Features/ComingSoonView.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

ComingSoonView::ComingSoonView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("coming-soon-placeholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch(1);

    const int side = int(AppFont::scaled(44));
    auto* symbol = new QLabel(this);
    // The symbol is rendered once, with the scale, ink colour and pixel ratio at construction; the
    // ratio is passed along so the pixmap suits a high-density screen.
    symbol->setPixmap(QPixmap::fromImage(SymbolImage::image(QStringLiteral("wrench.and.screwdriver"), QSize(side, side),
                                                            AppTheme::mutedInk(), devicePixelRatioF())));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);

    auto* title = new QLabel(AppLocalization::string(QStringLiteral("common.coming-soon")), this);
    title->setObjectName(QStringLiteral("coming-soon-title"));
    title->setFont(AppFont::font(20, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, AppTheme::ink());
    title->setPalette(pal);
    layout->addWidget(title);
    layout->addStretch(1);
}
