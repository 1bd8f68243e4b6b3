/*
 * Picks a viewer by the kind of the file and opens it without blocking the caller. Images and PDFs
 * go to their own previews, and every other kind falls through to TextQuickLookDialog. That dialog
 * reads the start of the file in its constructor and settles there whether it holds a text view or
 * a notice, so later changes to the file don't show.
 */
#include "Shared/Components/QuickLookPreview.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ImageZoomPreviewScreen.h"
#include "Shared/Components/PDFPreviewSheet.h"
#include "Shared/Components/WidgetStyle.h"
#include "Core/Models/ProcessingResultKind.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>

QWidget* QuickLookPreview::present(QWidget* anchor, const QString& path)
{
    switch (ProcessingResultKinds::forPath(path)) {
    case ProcessingResultKind::Image:
        return ImageZoomPreviewScreen::present(anchor, path);
    case ProcessingResultKind::PDF: {
        auto* sheet = new PDFPreviewSheet({path}, anchor ? anchor->window() : nullptr);
        // The sheet deletes itself on closing, so a caller that keeps the returned pointer needs a
        // guarded one such as QPointer.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        return sheet;
    }
    default:
        break;
    }
    auto* dialog = new TextQuickLookDialog(path, anchor ? anchor->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

TextQuickLookDialog::TextQuickLookDialog(const QString& path, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("quick-look-text"));
    setWindowTitle(QFileInfo(path).fileName());
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    QByteArray bytes;
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (opened)
        bytes = file.read(maxBytes);
    // A decoder keeps a character cut at the size limit pending rather than calling it an error.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Naming QString here matters: decode() returns a lazy object, and the conversion is what runs
    // the decoder. With auto, hasError() below would be asked before any byte was decoded.
    const QString text = decoder.decode(bytes);
    // NUL is valid UTF-8, so the decoder alone would let many binary files through. An empty file
    // that opens passes all three tests and gives an empty view, while textView() stays null
    // whenever this is false.
    m_showsText = opened && !bytes.contains('\0') && !decoder.hasError();
    if (m_showsText) {
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(QStringLiteral("quick-look-text-view"));
        m_text->setReadOnly(true);
        m_text->setAccessibleName(QFileInfo(path).fileName());
        m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        m_text->setPlainText(text);
        layout->addWidget(m_text, 1);
    } else {
        auto* notice = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("quick-look.unavailable")),
                                              AppFont::font(AppFont::kSubheadline), AppTheme::mutedInk(), this);
        notice->setObjectName(QStringLiteral("quick-look-unavailable"));
        notice->setAlignment(Qt::AlignCenter);
        layout->addWidget(notice, 1);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* done =
        buttons->addButton(AppLocalization::string(QStringLiteral("common.done")), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("quick-look-done"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
