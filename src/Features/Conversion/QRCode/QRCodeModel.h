#pragma once

#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Conversion/QRCode/QRCodePayload.h"
#include "Features/Conversion/QRCode/QRCodeService.h"
#include "Core/Models/ToolStateModel.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class WorkingCopyFolder;

// What the generator encodes; the raw value is also the last part of its title key.
enum class QRCodeContentType { Url, Text, Phone, Email, WiFi };

namespace QRCodeContentTypes {
const QList<QRCodeContentType>& allCases();
QString rawValue(QRCodeContentType type);
std::optional<QRCodeContentType> fromRawValue(QStringView raw);
// "qr.content-type." followed by the raw value.
QString titleKey(QRCodeContentType type);
// The key of the hint under the editor; empty for Wi-Fi, which shows none.
QString hintKey(QRCodeContentType type);
} // namespace QRCodeContentTypes

// One button under a decoded payload.
struct QRCodeDecodedAction {
    enum class Kind { Copy, Open, Share };
    Kind kind = Kind::Copy;
    QString captionKey;
    bool prominent = false;
    QString value;        // Copy: what the clipboard receives; Share: the shared text
    QUrl url;             // Open
    QString confirmation; // Copy: shown for two seconds, the same in every language
    friend bool operator==(const QRCodeDecodedAction&, const QRCodeDecodedAction&) = default;
};

// The QR toolbox without its widgets: the generator form and its last file, the centre
// picture, the scanner's codes, status line and copy confirmation. Generation runs on the GUI
// thread; loading a centre picture and decoding a picture run on workers under a pixel cap,
// and only the latest pick of each reaches the state. Every change ends with stateChanged().
class QRCodeModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("qr-code");
    // Pictures are searched, and centre pictures kept, at most this large on the long side.
    static constexpr int kScanMaxSide = 4096;
    static constexpr int kLogoMaxSide = 1024;
    // Files larger than this are not read for scanning.
    static constexpr qint64 kScanFileMaxBytes = 256LL * 1024 * 1024;

    struct State {
        QRCodeContentType type = QRCodeContentType::Url;
        QString content;
        QString wifiSSID;
        QString wifiPassword;
        QRCodePalette palette = QRCodePalette::Black;
        std::optional<QImage> logoImage;
        std::optional<QString> resultPath;
        std::optional<ProcessingError> error;

        QStringList decodedContents;
        std::optional<QString> scanMessage;
        std::optional<QString> actionMessage;
        bool showingCameraScanner = false;
    };

    // What the model writes to, records in and hands to the desktop; tests hand in their own.
    struct Environment : ToolEnvironment {
        std::function<void()> recordSuccessfulProcessing;
        std::function<void(const QString&)> copyText;
        std::function<void(const QUrl&)> openUrl;
        int confirmationMilliseconds = 2000; // how long a copy's confirmation stays
        static Environment live();
    };

    QRCodeModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    ~QRCodeModel() override;

    const State& state() const { return m_state; }

    void setType(QRCodeContentType type) { assign(m_state.type, type); }
    void setContent(const QString& content) { assign(m_state.content, content); }
    void setWifiSSID(const QString& ssid) { assign(m_state.wifiSSID, ssid); }
    void setWifiPassword(const QString& password) { assign(m_state.wifiPassword, password); }
    void setPalette(QRCodePalette palette) { assign(m_state.palette, palette); }
    // Pixels per point of the screen the code is made on (centre pictures are drawn at it).
    void setDevicePixelRatio(qreal ratio) { m_devicePixelRatio = ratio; }

    // The payload of the form as it stands. Throws what the builders throw.
    QString encodedContent() const;
    // One generation from the form as it stands: file, history record, result.
    void generate();
    void dismissError() { clear(m_state.error); }

    // Centre picture: asks the picker for one photo and loads it at reduced size.
    void pickLogo();
    void loadLogo(const PhotoPickerItemPtr& item);
    void removeLogo();

    // Scanner: a photo from the picker, or an image file; the latest pick wins.
    void pickScanPhoto();
    void scanPhoto(const PhotoPickerItemPtr& item);
    void scanFile(const QString& path);
    void decodeData(const QByteArray& bytes);
    // A payload the camera sheet read.
    void receiveScannedPayload(const QString& payload);
    void setShowingCameraScanner(bool showing) { assign(m_state.showingCameraScanner, showing); }

    // The buttons of one decoded row, in the order shown.
    static QList<QRCodeDecodedAction> actions(const QString& payload);
    // Runs a Copy or Open action (a Share is the view's menu).
    void perform(const QRCodeDecodedAction& action);
    // Shows `text` as the confirmation; it goes after the confirmation time unless replaced.
    void notifyAction(const QString& text);

signals:
    void logoLoadFinished();
    void decodeFinished();

private:
    bool ensureWorkingFolder();
    // Asks the picker for one photo and hands it to `use`, unless the model is gone by then.
    void pickOnePhoto(void (QRCodeModel::*use)(const PhotoPickerItemPtr&));

    void startDecode(std::function<std::optional<QByteArray>()> readBytes);

    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    State m_state;
    qreal m_devicePixelRatio = 1.0;
    std::shared_ptr<WorkingCopyFolder> m_workingFolder;
    quint64 m_logoGeneration = 0;
    quint64 m_decodeGeneration = 0;
};
