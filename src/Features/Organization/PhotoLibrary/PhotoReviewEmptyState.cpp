/*
 * Builds a centred column of icon, title and description, and can change its two texts afterwards.
 * No class holds the labels: they are found again by object name, so the names set while building
 * and those looked up later must stay the same.
 */
#include "Features/Organization/PhotoLibrary/PhotoReviewEmptyState.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace PhotoReviewEmptyState {

QWidget* create(const QString& title, const QString& description, QWidget* parent)
{
    auto* view = WidgetStyle::namedWidget(QStringLiteral("photo-review-empty"), parent);
    auto* column = WidgetStyle::columnLayout(view, 8, {0, 24, 0, 24});
    auto* icon = new QLabel(view);
    // The icon grows with the app's font scale, like the texts under it.
    const int side = int(AppFont::scaled(40));
    icon->setPixmap(QPixmap::fromImage(SymbolImage::image(QStringLiteral("checkmark.circle"), QSize(side, side),
                                                          AppTheme::mutedInk(), view->devicePixelRatioF())));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // Both labels start empty and are filled at the end, so first and later texts take the same
    // path.
    auto* titleLabel =
        WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kTitle3, QFont::Bold), AppTheme::ink(), view);
    titleLabel->setObjectName(QStringLiteral("photo-review-empty-title"));
    titleLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(titleLabel);
    auto* descriptionLabel =
        WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kSubheadline), AppTheme::mutedInk(), view);
    descriptionLabel->setObjectName(QStringLiteral("photo-review-empty-description"));
    descriptionLabel->setAlignment(Qt::AlignHCenter);
    descriptionLabel->setWordWrap(true);
    column->addWidget(descriptionLabel);
    // Comes last because setTexts needs both labels to exist and to be named.
    setTexts(view, title, description);
    return view;
}

void setTexts(QWidget* emptyState, const QString& title, const QString& description)
{
    // An empty key gives an empty text and is not looked up.
    const auto shown = [](const QString& key) { return key.isEmpty() ? QString() : AppLocalization::string(key); };
    emptyState->findChild<QLabel*>(QStringLiteral("photo-review-empty-title"))->setText(shown(title));
    emptyState->findChild<QLabel*>(QStringLiteral("photo-review-empty-description"))->setText(shown(description));
}

} // namespace PhotoReviewEmptyState
