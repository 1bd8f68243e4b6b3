#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ProcessingResultCard;
class QVBoxLayout;

// The place where a screen shows the card of its last run: the card is made anew only when the
// outputs or its title change, and goes when there are none. The slot keeps its place in the
// column while empty, or hides so that the column closes up.
class ProcessingResultSlot : public QWidget {
    Q_OBJECT
public:
    enum class WhenEmpty { Stays, Hides };

    ProcessingResultSlot(const QString& objectName, WhenEmpty whenEmpty, QWidget* parent = nullptr);

    // Shows the card of `paths` (none: no card); `title`, `inputPath` and `onRetry` as the card
    // takes them; the card is named `cardName`.
    void present(const QStringList& paths, const QString& title, const std::optional<QString>& inputPath,
                 std::function<void()> onRetry, const QString& cardName = {});
    // The same for one output (empty: none).
    void present(const QString& path, const QString& title, const std::optional<QString>& inputPath,
                 std::function<void()> onRetry, const QString& cardName = {})
    {
        present(path.isEmpty() ? QStringList() : QStringList{path}, title, inputPath, std::move(onRetry), cardName);
    }
    ProcessingResultCard* card() const { return m_card; }

private:
    WhenEmpty m_whenEmpty;
    QVBoxLayout* m_layout;
    ProcessingResultCard* m_card = nullptr;
    QStringList m_shownPaths;
    QString m_shownTitle;
};
