#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityCandidate.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class PhotoLibraryThumbnail;
class QAbstractButton;
class QHBoxLayout;
class QLabel;

// One photo of a review list: a thumbnail that opens the preview (with a magnifier badge and,
// for videos, the length), and beside it a selection area with the status (marked for
// deletion, kept and why, or to check), the capture date, kind and size, and the mark. It
// holds no state of its own: the screen rebuilds its content and hears the two taps.
//
// The quality screens (blurry photos, bursts) and the similar-photo screen fill it from their
// own records through `quality` and `selectable`.
class PhotoReviewRow : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString id;
        std::optional<QDateTime> creationDate;
        int thumbnailSide = 58;
        bool isSelected = false;
        // The keep pill's texts as shown; empty: no keep pill.
        QStringList keepTexts;
        // Without a pill, the plain "建议检查".
        bool showsCheckText = false;
        qint64 byteCount = 0;
        std::optional<PhotoMediaKind> mediaKind;
        double duration = 0;

        bool operator==(const Content&) const = default;
    };

    // A scored photo: marked, the recommended keeper of its burst, or one to check.
    static Content quality(const PhotoQualityCandidate& candidate, bool isSelected, bool isRecommended);
    // A near-duplicate: marked, or kept (with a reason) once something of its group is marked.
    static Content selectable(const PhotoLibraryCandidate& candidate, bool isSelected, bool isRetained,
                              const std::optional<QString>& retentionReason);

    // "mm:ss" of whole seconds; minutes are not wrapped into hours; not positive: "00:00".
    static QString formatDuration(double seconds);
    // The date in the system's short style, or "日期未知".
    static QString dateText(const std::optional<QDateTime>& date);

    explicit PhotoReviewRow(const Content& content, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    void setContent(const Content& content);

    QAbstractButton* previewButton() const { return m_previewButton; }
    QAbstractButton* selectionButton() const { return m_selectionButton; }

signals:
    void previewRequested();
    void toggled();

private:
    void render();

    Content m_content;
    QAbstractButton* m_previewButton;
    QAbstractButton* m_selectionButton;
    PhotoLibraryThumbnail* m_thumbnail;
    QLabel* m_durationBadge;
    QWidget* m_statusPill;
    QLabel* m_statusText;
    QLabel* m_checkText;
    QLabel* m_kindLabel;
    QLabel* m_dateLabel;
    QLabel* m_sizeLabel;
    QLabel* m_mark;
};
