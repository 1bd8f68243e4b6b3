#pragma once

#include <QWidget>

#include <optional>

class QLabel;

// The row shown for a single sound result: a waveform symbol and the file's duration, read
// away from the GUI thread. It plays nothing.
class AudioResultPreview : public QWidget {
    Q_OBJECT
public:
    explicit AudioResultPreview(const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    bool isLoaded() const { return m_loaded; }
    QString summaryText() const;

    // The duration as shown: the formatted seconds, or the "unknown" text for none or a
    // value that is not finite.
    static QString durationText(std::optional<double> seconds);

signals:
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QLabel* m_text;
    bool m_loaded = false;
};
