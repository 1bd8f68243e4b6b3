#pragma once

#include <QWidget>

class QLabel;

// The floating note of the history screen ("File name copied", "Renamed"…): a green check
// mark and the message in white on a dark capsule with a soft shadow. The widget is larger
// than the capsule by the shadow's reach; place it with capsuleRect() in mind.
class RecentToast : public QWidget {
    Q_OBJECT
public:
    explicit RecentToast(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    // The capsule inside the widget.
    QRect capsuleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_check;
    QLabel* m_text;
};
