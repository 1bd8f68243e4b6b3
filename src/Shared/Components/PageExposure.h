#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Whether a page can be seen now, for the pages that sample the machine on a timer: it is
// shown (a minimised window hides its pages), its window is exposed (not minimised, not on
// another workspace, not unmapped) and some of it lies inside its window (not moved or
// scrolled out of view). Window systems report the first two by events, which `changed` passes
// on; nothing reports a page moved out of view, so a sampler asks `isExposed()` at every tick
// as well.
class PageExposure : public QObject {
    Q_OBJECT
public:
    // Lives as long as `page` (its child).
    explicit PageExposure(QWidget* page);

    bool isExposed() const;

Q_SIGNALS:
    // The page was shown or hidden, or its window exposed, covered or minimised.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the page's current top-level widget and window (the page may be moved to another).
    void followWindow();

    QWidget* m_page;
    bool m_shown = false;
    QPointer<QWidget> m_topLevel;
    QPointer<QWindow> m_window;
};
