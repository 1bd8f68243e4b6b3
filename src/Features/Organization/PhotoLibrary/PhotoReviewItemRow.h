#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

class PhotoLibraryThumbnail;
class QLabel;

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
