#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// One converted file below the conversion result card: a preview 104 pixels high (the PDF's
// pages, the picture, or a "photo" symbol when the file no longer reads as an image) with the
// format badge over its top-right corner, and the file's size under it. Everything it shows is
// read from the file when the tile is made.
class ConversionOutputTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewHeight = 104;
    enum class PreviewKind { Pdf, Image, Placeholder };

    explicit ConversionOutputTile(const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    PreviewKind previewKind() const { return m_kind; }
    QString badgeText() const;
    QString sizeText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPlaceholder();
    void placeBadge();

    QString m_path;
    PreviewKind m_kind = PreviewKind::Placeholder;
    QWidget* m_frame;
    QWidget* m_preview = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_size = nullptr;
};
