#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QStringList>

#include <functional>

class QLabel;
class QMimeData;

// The large coloured card that opens a photo picker: a photo symbol, a title and subtitle in
// white, and a chevron; full width and at least 62 pixels high. Emits clicked() when pressed.
class PhotoPickerCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 62;

    // `title` and `subtitle` are localisation keys; texts without an entry show unchanged.
    PhotoPickerCard(const QString& title, const QString& subtitle, const QColor& tint, QWidget* parent = nullptr);

    QColor tint() const { return m_tint; }
    // The local files of a drag or drop (other URLs are left out).
    static QStringList droppedLocalFiles(const QMimeData* mime);
    // Takes drops of local files on the card and hands them to `dropped`; `accepts`, when
    // given, says whether a drop is welcome now.
    void acceptFileDrops(std::function<void(const QStringList&)> dropped, std::function<bool()> accepts = {});
    // Shows new texts already in the reader's language (filled-in formats), as they are.
    void setTexts(const QString& title, const QString& subtitle);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QColor m_tint;
    std::function<void(const QStringList&)> m_dropped;
    std::function<bool()> m_acceptsDrops;
};
