#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryRenderedInput.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

// The notice a review screen shows after a deletion: how many items went to the library's
// Recently Deleted folder (and the space they took, when measured), that they stay
// restorable, a link to the Recently Deleted page ("photos-redirect://"), and a close
// button. It slides in from the top while fading in each time it is shown.
class PhotoLibrarySafeDeleteBanner : public QWidget {
    Q_OBJECT
public:
    explicit PhotoLibrarySafeDeleteBanner(QWidget* parent = nullptr);

    void setDeletedCount(int count) { PhotoLibraryRenderedInput::set(*this, m_deletedCount, count); }
    // 0 or less when not measured: no size pill.
    void setDeletedBytes(qint64 bytes) { PhotoLibraryRenderedInput::set(*this, m_deletedBytes, bytes); }
    void setOnDismiss(std::function<void()> action) { m_onDismiss = std::move(action); }
    // Shows the banner for a deletion of `count` items and `bytes`, or hides it.
    void showDeletion(bool shown, int count, qint64 bytes);

    // What the link opens.
    static QUrl photosRedirectUrl();

    // Applies the inputs to the widgets (every setter does).
    void render();

    bool isAppearing() const;
    // Ends the appearance at once (a screen that shows the banner without motion).
    void finishAppearance();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int m_deletedCount = 0;
    qint64 m_deletedBytes = 0;
    std::function<void()> m_onDismiss;

    QLabel* m_titleLabel;
    QLabel* m_sizePill;
    QLabel* m_noteLabel;
    QToolButton* m_closeButton;
    QPushButton* m_linkButton;
    QVariantAnimation* m_appearance;
};
