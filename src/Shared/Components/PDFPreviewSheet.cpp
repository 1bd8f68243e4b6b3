#include "Shared/Components/PDFPreviewSheet.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/PDFPreview.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PDFPreviewSheet::PDFPreviewSheet(const PDFPreviewSheetItem& item, QWidget* parent)
    : QDialog(parent), m_item(item), m_preview(new PDFPreview(item.path, QPdfView::PageMode::MultiPage, this))
{
    setObjectName(QStringLiteral("pdf-preview-sheet"));
    const QString name = QFileInfo(item.path).fileName();
    setWindowTitle(name);
    setModal(true);
    resize(640, 760);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 10, 12, 10);
    auto* title = new QLabel(name, bar);
    title->setObjectName(QStringLiteral("pdf-preview-sheet-title"));
    title->setFont(AppFont::font(15, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    auto* done =
        new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("recent.done"))), bar);
    done->setObjectName(QStringLiteral("pdf-preview-sheet-done"));
    done->setFont(AppFont::font(15, QFont::DemiBold));
    done->setFlat(true);
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::teal().name()));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // The title stays centred between equal margins.
    auto* balance = new QWidget(bar);
    balance->setFixedWidth(done->sizeHint().width());
    barLayout->addWidget(balance);
    barLayout->addWidget(title, 1);
    barLayout->addWidget(done);

    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
}
