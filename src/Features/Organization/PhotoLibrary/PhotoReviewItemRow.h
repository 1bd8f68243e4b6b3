#pragma once

#include <QHash>
#include <QPushButton>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

class PhotoLibraryThumbnail;
class QLabel;
class QVBoxLayout;

// One photo or video of a review list: its thumbnail, a first line (led by the red "delete"
// tag while selected) and an optional second line, and the selection mark at the end. With a
// separate preview the thumbnail is a button of its own that opens the preview; otherwise the
// whole row toggles the selection. The row only reports presses; the screen owns the selection.
class PhotoReviewItemRow : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int thumbnailSide = 58;      // points
        bool separatePreview = true; // the thumbnail opens the preview
        bool showLivePhotoBadge = false;
    };

    PhotoReviewItemRow(const QString& identifier, const Look& look, QWidget* parent = nullptr);

    QString identifier() const { return m_identifier; }
    void setLines(const QString& primary, const QString& secondary);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QPushButton* previewButton() const { return m_preview; }
    QPushButton* selectionButton() const { return m_select; }
    PhotoLibraryThumbnail* thumbnail() const { return m_thumbnail; }

signals:
    void previewRequested(const QString& identifier);
    void toggleRequested(const QString& identifier);

private:
    QString m_identifier;
    bool m_selected = false;
    QPushButton* m_preview = nullptr;
    QPushButton* m_select;
    PhotoLibraryThumbnail* m_thumbnail;
    QLabel* m_tag;
    QLabel* m_primary;
    QLabel* m_secondary;
    QLabel* m_mark;
};

// The rows of a review list in the list's order. Rows of photos still listed are kept, so
// their thumbnails are not loaded again; rows of photos that left go.
class PhotoReviewItemList {
public:
    PhotoReviewItemList(QVBoxLayout* rows, QWidget* owner, PhotoReviewItemRow::Look look);

    // Shows `ids`; when they differ from the rows shown, `lines(i)` gives the two lines of the
    // photo at `i` and `made` wires each new row. Then marks the `selected` rows.
    void show(const QStringList& ids, const std::function<std::pair<QString, QString>(qsizetype)>& lines,
              const std::function<void(PhotoReviewItemRow*)>& made, const QSet<QString>& selected);

private:
    QVBoxLayout* m_rows;
    QWidget* m_owner;
    PhotoReviewItemRow::Look m_look;
    QStringList m_ids;
    QHash<QString, PhotoReviewItemRow*> m_byID;
};
