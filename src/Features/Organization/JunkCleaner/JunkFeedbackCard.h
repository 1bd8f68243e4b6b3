#pragma once

#include <QWidget>

class JunkPressableArea;
class QLabel;

// The closable message at the end of the junk cleaner screen: green with a tick for a
// cleaning's result, red with a warning for an error.
class JunkFeedbackCard : public QWidget {
    Q_OBJECT
public:
    enum class Kind { success, error };

    explicit JunkFeedbackCard(Kind kind, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    JunkPressableArea* closeButton() const { return m_close; }

signals:
    void closeRequested();

private:
    QLabel* m_message;
    JunkPressableArea* m_close;
};
