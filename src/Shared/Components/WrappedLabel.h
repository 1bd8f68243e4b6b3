#pragma once

#include <QLabel>

// A word-wrapped label that tells its layout a plain height (the one its text takes at its
// present width) instead of a height for every width. A height-for-width item makes the
// layouts above it, and a scroll area holding them, work out the page's height in passes that
// may disagree: the page then squeezes and stretches its other items whenever anything in it
// changes size. The label's height follows its width only when the width changes.
class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int textHeight() const;
};
