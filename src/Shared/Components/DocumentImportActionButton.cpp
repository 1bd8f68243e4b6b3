/*
 * Sets up the primary button with a fixed blue, an object name and the caller's action.
 */
#include "Shared/Components/DocumentImportActionButton.h"

#include "Shared/AppTheme.h"

DocumentImportActionButton::DocumentImportActionButton(const QString& title, const QString& systemImage,
                                                       std::function<void()> action, QWidget* parent)
    : PrimaryToolActionButton(title, systemImage, blue(), parent)
{
    setObjectName(QStringLiteral("document-import-action"));
    setAction(std::move(action));
}

// Static, so the constructor can pass it to the base class; DocumentImportActionLabel paints with
// it too, which keeps the two alike.
QColor DocumentImportActionButton::blue()
{
    return AppTheme::srgb(0.18, 0.48, 0.96);
}
