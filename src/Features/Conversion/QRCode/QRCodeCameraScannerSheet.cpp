/*
 * Lays out a modal dialog from top to bottom: a close button at the right, then an icon, a title
 * and a description. The constructor does all the work, and closing goes through the dialog's own
 * reject(), so whoever opened it sees a rejected result.
 */
#include "Features/Conversion/QRCode/QRCodeCameraScannerSheet.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QRCodeCameraScannerSheet::QRCodeCameraScannerSheet(std::function<void(const QString&)> onScan, QWidget* parent)
    : QDialog(parent), m_onScan(std::move(onScan))
{
    setObjectName(QStringLiteral("qr-camera-sheet"));
    setModal(true);
    setMinimumSize(360, 280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* top = new QHBoxLayout;
    // The stretch takes the free width and pushes the button to the right edge.
    top->addStretch(1);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("qr-camera-close"));
    close->setAccessibleName(AppLocalization::string(QStringLiteral("file-tools.关闭扫码")));
    close->setToolTip(close->accessibleName());
    close->setFixedSize(38, 38);
    close->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("xmark"), 14, 0, Qt::white, devicePixelRatioF()));
    // A radius of 19 is half the fixed side of 38, which makes the button a circle; change both
    // together.
    close->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 19px; background: %1; }")
                             .arg(WidgetStyle::rgba(Qt::black, 0.55)));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    top->addWidget(close);
    layout->addLayout(top);

    // Paired with the equal stretch at the end of the layout, this keeps the message vertically
    // centred in the space below the button.
    layout->addStretch(1);
    layout->addWidget(WidgetStyle::symbolLabel(QStringLiteral("camera.fill"), 44, AppTheme::mutedInk(), this), 0,
                      Qt::AlignHCenter);
    auto* title = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("qr-scanner.unavailable.title")),
                                         AppFont::font(AppFont::kTitle3, QFont::Bold), AppTheme::ink(), this);
    title->setObjectName(QStringLiteral("qr-camera-title"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* description =
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("qr-scanner.unavailable.description")),
                               AppFont::font(AppFont::kSubheadline), AppTheme::mutedInk(), this);
    description->setObjectName(QStringLiteral("qr-camera-description"));
    description->setAlignment(Qt::AlignCenter);
    // Wrapping lets a long translation grow downwards instead of widening the sheet.
    description->setWordWrap(true);
    layout->addWidget(description);
    layout->addStretch(1);
}
