#pragma once

#include <QDialog>
#include <QString>

#include <functional>

// The sheet where codes would be scanned with a camera. This system scans pictures only, so
// the sheet shows that camera scanning is unavailable and a close button; it starts no
// camera and never calls `onScan`.
class QRCodeCameraScannerSheet : public QDialog {
    Q_OBJECT
public:
    explicit QRCodeCameraScannerSheet(std::function<void(const QString&)> onScan, QWidget* parent = nullptr);

private:
    std::function<void(const QString&)> m_onScan;
};
