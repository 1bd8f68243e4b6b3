#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

// Word-wrapped text shown on at most a given number of lines; the last shown line ends in
// an ellipsis when the text goes on. (QLabel wraps but cannot stop after n lines.)
class LineLimitedLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit LineLimitedLabel(const QString& text, int maximumLines, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    // The lines drawn at a width, after wrapping and the line limit.
    QStringList visibleLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList wrappedLines(int width, const QFont& font) const;

    QString m_text;
    int m_maximumLines;
    QColor m_color;
    // The last visibleLines answer and what it was for.
    mutable int m_cachedWidth = -1;
    mutable int m_cachedDpi = 0;
    mutable QFont m_cachedFont;
    mutable QStringList m_cachedLines;
};
