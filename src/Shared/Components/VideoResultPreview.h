#pragma once

#include <QWidget>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QStackedLayout;
class QVideoWidget;

// The player for a single video result, 220 high: the video with a play/pause button under
// it. It never starts by itself. The player is made after the widget is first shown; a
// machine without a media backend, a file that cannot be played, or a missing file leaves
// a still placeholder (the video symbol and the file name) in its place.
class VideoResultPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 220;

    explicit VideoResultPreview(const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // The player is usable (the media has loaded); otherwise the placeholder shows.
    bool isPlayable() const { return m_playable; }
    // The player was tried and gave up (no backend, unreadable file).
    bool isUnavailable() const { return m_unavailable; }
    QMediaPlayer* player() const { return m_player; }

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createPlayer();
    void setUnavailable();
    void updatePlayButton();

    QString m_path;
    QStackedLayout* m_stack;
    QWidget* m_placeholder;
    QVideoWidget* m_videoWidget = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audioOutput = nullptr;
    QPushButton* m_playButton;
    bool m_playerRequested = false;
    bool m_playable = false;
    bool m_unavailable = false;
};
