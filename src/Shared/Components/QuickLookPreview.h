#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// A look at one file without leaving the screen: images zoomable over the window, PDFs in
// the PDF sheet, anything else as read-only text (its beginning) in a small dialog.
namespace QuickLookPreview {
// Shows `path` over the window of `anchor`; returns what was opened (it closes itself).
QWidget* present(QWidget* anchor, const QString& path);
} // namespace QuickLookPreview

// The text viewer of QuickLookPreview: the first 256 KiB of the file as UTF-8, or a notice
// when the bytes are not text. Escape or Done closes it.
class TextQuickLookDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr qint64 maxBytes = 256 * 1024;

    explicit TextQuickLookDialog(const QString& path, QWidget* parent = nullptr);

    bool showsText() const { return m_showsText; }
    QPlainTextEdit* textView() const { return m_text; }

private:
    QPlainTextEdit* m_text = nullptr;
    bool m_showsText = false;
};
