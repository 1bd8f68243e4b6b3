#pragma once

#include <QAbstractButton>
#include <QColor>

class QLabel;

// The large coloured card that opens a photo picker: a photo symbol, a title and subtitle in
// white, and a chevron; full width and at least 62 pixels high. Emits clicked() when pressed.
class PhotoPickerCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 62;

    // `title` and `subtitle` are localisation keys; texts without an entry show unchanged.
    PhotoPickerCard(const QString& title, const QString& subtitle, const QColor& tint,
                    QWidget* parent = nullptr);

    QColor tint() const { return m_tint; }
    // Shows new texts already in the reader's language (filled-in formats), as they are.
    void setTexts(const QString& title, const QString& subtitle);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
};
