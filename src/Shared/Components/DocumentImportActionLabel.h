#pragma once

#include <QWidget>

// The look of the document import button as a plain label, for use inside a picker that is
// itself the button: presses pass through to the parent.
class DocumentImportActionLabel : public QWidget {
    Q_OBJECT
public:
    // `title` is a localisation key; a text without an entry shows unchanged.
    DocumentImportActionLabel(const QString& title, const QString& systemImage, QWidget* parent = nullptr);

    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int iconSide() const;

    QString m_text;
    QString m_systemImage;
};
