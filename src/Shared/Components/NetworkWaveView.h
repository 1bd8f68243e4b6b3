#pragma once

#include <QList>
#include <QWidget>

// The chart of recent download and upload speeds: a dashed middle line, the download speeds
// as a green area and line, the upload speeds as a cyan line, each list on its own scale.
class NetworkWaveView : public QWidget {
    Q_OBJECT
public:
    explicit NetworkWaveView(QWidget* parent = nullptr);

    void setHistories(const QList<double>& downloadHistory, const QList<double>& uploadHistory);
    const QList<double>& downloadHistory() const { return m_downloadHistory; }
    const QList<double>& uploadHistory() const { return m_uploadHistory; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> m_downloadHistory;
    QList<double> m_uploadHistory;
};
