#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QVariantAnimation;

// The wide button that starts a tool's work: symbol and title centred in white on the tint.
// While disabled or loading (a spinner replaces the symbol) it is drawn at 60% opacity and
// ignores presses. A press emits clicked() and runs the action, if one is set.
class PrimaryToolActionButton : public QAbstractButton {
    Q_OBJECT
public:
    // `title` is a localisation key; a text without an entry shows unchanged.
    PrimaryToolActionButton(const QString& title, const QString& systemImage, const QColor& tint,
                            QWidget* parent = nullptr);
    // A screen's button that starts its work: named `name`, `title` beside `systemImage` in `tint`,
    // running `action` when pressed.
    static PrimaryToolActionButton* named(const QString& name, const QString& title, const QString& systemImage,
                                          const QColor& tint, std::function<void()> action, QWidget* parent);

    QString titleKey() const { return m_titleKey; }
    void setTitle(const QString& title);
    // A title already in the reader's language (a filled-in format), shown as it is.
    void setTitleText(const QString& text);
    QString systemImage() const { return m_systemImage; }
    void setSystemImage(const QString& systemImage);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);

    bool isActionDisabled() const { return m_actionDisabled; }
    void setActionDisabled(bool disabled);
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    void setAction(std::function<void()> action) { m_action = std::move(action); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyState();
    int iconSide() const;
    // Stores a look setting and repaints.
    template <typename T>
    void repaintWith(T& field, const T& value)
    {
        field = value;
        update();
    }
    // Stores a state setting and restyles the button for it (cursor, spinner, dimming).
    void restyleWith(bool& field, bool value)
    {
        field = value;
        applyState();
    }

    QString m_titleKey;
    QString m_systemImage;
    QColor m_tint;
    bool m_actionDisabled = false;
    bool m_loading = false;
    std::function<void()> m_action;
    QVariantAnimation* m_spinner;
};
