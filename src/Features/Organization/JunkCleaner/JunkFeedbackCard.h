#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class JunkPressableArea;
class QHBoxLayout;
class QLabel;

// The closable message at the end of the junk cleaner screen: green with a tick for a
// cleaning's result, orange with a warning when some items stayed (each listed below the
// message with its reason), red with a warning for an error.
class JunkFeedbackCard : public QWidget {
    Q_OBJECT
public:
    enum class Kind { success, partial, error };

    explicit JunkFeedbackCard(Kind kind, QWidget* parent = nullptr);

    // Between success and partial only: an error card stays an error card.
    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    void setMessage(const QString& message);
    QString message() const;
    // One line each; none hides the list.
    void setDetails(const QStringList& lines);
    QString details() const;
    JunkPressableArea* closeButton() const { return m_close; }

signals:
    void closeRequested();

private:
    void applyKind();

    Kind m_kind;
    QLabel* m_symbol;
    QLabel* m_message;
    QLabel* m_details;
    QLabel* m_closeSymbol;
    JunkPressableArea* m_close;
};
