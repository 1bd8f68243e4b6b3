/*
 * Turns the form into a saved QR picture, and pictures into decoded payloads with the buttons that
 * suit them. Generation runs straight through, from payload to file to history record, and its
 * exceptions end as an error in the state. Centre pictures and scans go to ToolRun instead: a
 * worker lambda reads and decodes without touching the model, and a second lambda stores the
 * outcome. Each of these two flows has a generation counter that is raised at the start and
 * compared at the end, so a late result cannot replace a newer one.
 */
#include "Features/Conversion/QRCode/QRCodeModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

#include "Core/Services/ImageBytesReader.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/RunNotices.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/WorkingCopyFolder.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace {

// What a decode ends with: the payloads, or none when the bytes were no readable picture.
using QRDecodeOutcome = std::optional<QStringList>;

// An empty list and no value mean different things to startDecode: the picture was read but held
// no code, or the bytes gave no picture at all.
QRDecodeOutcome decodeQRPictureBytes(const QByteArray& bytes)
{
    const std::optional<QImage> image =
        ImageBytesReader::read(bytes, QRCodeModel::kScanMaxSide, SharedImageProcessingContext::maxDecodedPixels);
    if (!image)
        return std::nullopt;
    return QRCodeService::decode(*image);
}

// The bytes of a picked photo, through a private working copy that goes at once.
std::optional<QByteArray> qrPickedPhotoBytes(const PhotoPickerItemPtr& item,
                                             const std::shared_ptr<WorkingCopyFolder>& folder)
{
    if (!item || !folder)
        return std::nullopt;
    const QString copy = folder->newFilePath(QStringLiteral("qr-pick"), QStringLiteral("img"));
    const std::optional<qint64> count = item->copyTo(copy);
    std::optional<QByteArray> bytes;
    // The reported size is checked before reading, so an empty or oversized copy is never loaded
    // into memory; a copy of exactly the maximum size still passes.
    if (count && *count > 0 && *count <= QRCodeModel::kScanFileMaxBytes) {
        QFile file(copy);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    // Failures above only leave `bytes` unset instead of returning, so the copy is removed on
    // those paths too. The QFile has gone out of scope by now, which matters on systems that
    // refuse to delete an open file.
    QFile::remove(copy);
    if (bytes && bytes->isEmpty())
        return std::nullopt;
    return bytes;
}

// The whole of a regular file, or none when it cannot be read or is too large to scan.
std::optional<QByteArray> qrScanFileBytes(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > QRCodeModel::kScanFileMaxBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own, so the error state is what tells a broken read
    // from a complete one; partial bytes are dropped.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// These three builders fill the struct by position, so reordering the fields of
// QRCodeDecodedAction means changing each of them.
QRCodeDecodedAction qrCopyAction(const QString& captionKey, bool prominent, const QString& value,
                                 const QString& confirmation)
{
    return {QRCodeDecodedAction::Kind::Copy, captionKey, prominent, value, {}, confirmation};
}

QRCodeDecodedAction qrShareAction(const QString& captionKey, const QString& value)
{
    return {QRCodeDecodedAction::Kind::Share, captionKey, false, value, {}, {}};
}

QRCodeDecodedAction qrOpenAction(const QString& captionKey, const QUrl& url)
{
    return {QRCodeDecodedAction::Kind::Open, captionKey, true, {}, url, {}};
}

// A number or an address: opened when it makes a link, copied, shared.
QList<QRCodeDecodedAction> qrContactActions(const std::optional<QUrl>& link, const QString& openKey,
                                            const QString& copyKey, const QString& confirmation, const QString& value)
{
    QList<QRCodeDecodedAction> list;
    // Without a link the list starts with the copy button and has no prominent entry, since only
    // the open action is prominent here.
    if (link)
        list << qrOpenAction(openKey, *link);
    list << qrCopyAction(copyKey, false, value, confirmation) << qrShareAction(QStringLiteral("分享"), value);
    return list;
}

} // namespace

// fromRawValue() hands this list to its lookup, so a new enum case has to be added here as well as
// in the switches.
const QList<QRCodeContentType>& QRCodeContentTypes::allCases()

{
    static const QList<QRCodeContentType> cases{QRCodeContentType::Url, QRCodeContentType::Text,
                                                QRCodeContentType::Phone, QRCodeContentType::Email,
                                                QRCodeContentType::WiFi};
    return cases;
}

// These texts are also the tail of the title keys, so changing one changes the key that titleKey()
// builds, for example "qr.content-type.Wi-Fi".
QString QRCodeContentTypes::rawValue(QRCodeContentType type)
{
    switch (type) {
    case QRCodeContentType::Url:
        return L10N_VERBATIM("网址");
    case QRCodeContentType::Text:
        return L10N_VERBATIM("文本");
    case QRCodeContentType::Phone:
        return L10N_VERBATIM("电话");
    case QRCodeContentType::Email:
        return L10N_VERBATIM("邮件");
    case QRCodeContentType::WiFi:
        return QStringLiteral("Wi-Fi");
    }
    return {};
}

std::optional<QRCodeContentType> QRCodeContentTypes::fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), rawValue, raw);
}

QString QRCodeContentTypes::titleKey(QRCodeContentType type)
{
    return QStringLiteral("qr.content-type.") + rawValue(type);
}

QString QRCodeContentTypes::hintKey(QRCodeContentType type)
{
    // Wi-Fi has its own fields and no hint.
    static constexpr EnumText<QRCodeContentType> hintKeys[] = {
        {QRCodeContentType::Url, u"qr.hint.url"},
        {QRCodeContentType::Text, u"qr.hint.text"},
        {QRCodeContentType::Phone, u"qr.hint.phone"},
        {QRCodeContentType::Email, u"qr.hint.email"},
    };
    return EnumTexts::text(hintKeys, type);
}

QRCodeModel::Environment QRCodeModel::Environment::live()
{
    Environment environment;
    // Assigning through a base reference fills only the inherited part; the members declared in
    // this Environment keep their defaults until set below.
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    environment.recordSuccessfulProcessing = [] { ReviewRequestService::shared().recordSuccessfulProcessing(); };
    environment.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    environment.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return environment;
}

QRCodeModel::QRCodeModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
    : ToolStateModel(parent), m_picker(std::move(picker)), m_environment(std::move(environment))
{
}

QRCodeModel::~QRCodeModel() = default;

// Wi-Fi reads its own two fields and ignores `content`, while the other four types share
// `content`. The final throw is reached only by a value outside the enum.
QString QRCodeModel::encodedContent() const
{
    switch (m_state.type) {
    case QRCodeContentType::Url:
        return QRCodePayload::url(m_state.content);
    case QRCodeContentType::Text:
        return QRCodePayload::text(m_state.content);
    case QRCodeContentType::Phone:
        return QRCodePayload::phone(m_state.content);
    case QRCodeContentType::Email:
        return QRCodePayload::email(m_state.content);
    case QRCodeContentType::WiFi:
        return QRCodePayload::wifi(m_state.wifiSSID, m_state.wifiPassword);
    }
    throw ProcessingError::invalidQRCodeContent();
}

void QRCodeModel::generate()
{
    try {
        // The output folder comes first, so a folder that cannot be made is reported even
        // when the form is invalid.
        const FileExportService exporter =
            m_environment.exporter ? m_environment.exporter() : FileExportService::live();
        const QString payload = encodedContent();
        const QString path =
            QRCodeService(exporter, m_devicePixelRatio).generate(payload, m_state.palette, m_state.logoImage);
        // Set only once the service has returned, so a generation that throws leaves the previous
        // result path in place.
        m_state.resultPath = path;
        // Recorded off the GUI thread; a refused record is told ("saved to … but not added to
        // Recent Items"), by the window once the screen has gone.
        QPointer<QRCodeModel> self(this);
        // The callback may outlive the model, so it holds a QPointer and its own copy of the
        // success counter. A successful record is therefore counted even after the screen has
        // gone, and only a refusal needs to know whether the model still exists.
        ToolRun::recordOutputs(
            {path}, m_environment.history, toolID, ToolRun::RecordFailure::Shown,
            [self, counted = m_environment.recordSuccessfulProcessing](const std::optional<ProcessingError>& refused) {
                if (!refused) {
                    if (counted)
                        counted();
                } else if (self) {
                    self->m_state.error = *refused;
                    self->changed();
                } else {
                    RunNotices::shared().postRecordNotSaved(refused->errorDescription());
                }
            },
            false);
    } catch (const ProcessingError& error) {
        // Caught ahead of the general handler so that the specific reason reaches the state
        // instead of being flattened to unableToWrite.
        m_state.error = error;
    } catch (const std::exception&) {
        // The file system's own error: the code could not be saved.
        m_state.error = ProcessingError::unableToWrite();
    }
    // Reached after success and after a caught error alike, so the view refreshes either way.
    changed();
}

// Creates the folder on first use and shares it between later picks. If the constructor throws,
// the pointer stays empty, so the next pick tries again.
bool QRCodeModel::ensureWorkingFolder()
{
    if (m_workingFolder)
        return true;
    try {
        m_workingFolder = std::make_shared<WorkingCopyFolder>(m_environment.workingRoot);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void QRCodeModel::pickOnePhoto(void (QRCodeModel::*use)(const PhotoPickerItemPtr&))
{
    if (!m_picker)
        return;
    QPointer<QRCodeModel> self(this);
    m_picker->pick(1, [self, use](const PhotoPickerResult& result) {
        // An empty result changes nothing: no load starts and no generation is used up.
        if (self && !result.items.isEmpty())
            (self.data()->*use)(result.items.first());
    });
}

void QRCodeModel::pickLogo()
{
    pickOnePhoto(&QRCodeModel::loadLogo);
}

void QRCodeModel::loadLogo(const PhotoPickerItemPtr& item)
{
    // Returning before the counter is raised leaves an earlier load valid, and no
    // logoLoadFinished() follows from this call.
    if (!item || !ensureWorkingFolder())
        return;
    // If pick A takes generation 1 and pick B takes 2, A's result arriving last compares 1 with 2
    // and is dropped.
    const quint64 generation = ++m_logoGeneration;
    // The worker captures the item and a shared pointer to the folder, not the model, so the
    // folder object stays alive for as long as the worker needs it.
    ToolRun::start(
        this, {}, {},
        [item, folder = m_workingFolder](const ToolRun::Context&) -> std::optional<QImage> {
            const std::optional<QByteArray> bytes = qrPickedPhotoBytes(item, folder);
            if (!bytes)
                return std::nullopt;
            return ImageBytesReader::read(*bytes, kLogoMaxSide, SharedImageProcessingContext::maxDecodedPixels);
        },
        [this, generation](const ToolRun::Outcome<std::optional<QImage>>& outcome) {
            // A newer pick, or the remove action, replaced this one.
            if (generation == m_logoGeneration && outcome.result && *outcome.result) {
                // Both optionals were checked: the outer one says the run gave a result, the inner
                // one that the photo was readable. An unreadable photo therefore leaves the
                // current centre picture alone.
                m_state.logoImage = *outcome.result;
                changed();
            }
            // Sent for stale and unreadable loads too, so it means that a load ended, not that the
            // picture changed.
            emit logoLoadFinished();
        });
}

void QRCodeModel::removeLogo()
{
    // Raising the counter makes a load still in progress stale; otherwise it would bring a picture
    // back after the removal.
    ++m_logoGeneration;
    clear(m_state.logoImage);
}

void QRCodeModel::pickScanPhoto()
{
    pickOnePhoto(&QRCodeModel::scanPhoto);
}

void QRCodeModel::scanPhoto(const PhotoPickerItemPtr& item)
{
    if (!item || !ensureWorkingFolder())
        return;
    // The lambda only describes how to get the bytes; copying and reading the photo happen when
    // the worker calls it.
    startDecode([item, folder = m_workingFolder] { return qrPickedPhotoBytes(item, folder); });
}

void QRCodeModel::scanFile(const QString& path)
{
    if (path.isEmpty())
        return;
    startDecode([path] { return qrScanFileBytes(path); });
}

void QRCodeModel::decodeData(const QByteArray& bytes)
{
    startDecode([bytes]() -> std::optional<QByteArray> { return bytes; });
}

// Common path of photos, files and raw bytes, which differ only in `readBytes`. They share one
// counter, so a newer scan of one sort also overrides an older scan of another.
void QRCodeModel::startDecode(std::function<std::optional<QByteArray>()> readBytes)
{
    const quint64 generation = ++m_decodeGeneration;
    // Two fields keep the outcomes apart: bytesRead false leaves the screen as it is, true without
    // payloads reports a failed decode, and true with an empty list reports that no code was
    // found.
    struct Outcome {
        bool bytesRead = false;
        QRDecodeOutcome payloads;
    };
    ToolRun::start(
        this, {}, {},
        [readBytes = std::move(readBytes)](const ToolRun::Context&) {
            Outcome outcome;
            const std::optional<QByteArray> bytes = readBytes();
            if (!bytes)
                return outcome; // unreadable: nothing on the screen changes
            outcome.bytesRead = true;
            outcome.payloads = decodeQRPictureBytes(*bytes);
            return outcome;
        },
        [this, generation](const ToolRun::Outcome<Outcome>& run) {
            if (generation == m_decodeGeneration && run.result && run.result->bytesRead) {
                const QRDecodeOutcome& payloads = run.result->payloads;
                // A picture that could not be decoded also empties the list, so codes from an
                // earlier scan do not stay beside the failure message.
                m_state.decodedContents = payloads.value_or(QStringList());
                if (!payloads)
                    m_state.scanMessage = AppLocalization::string(QStringLiteral("qr.decode-failed"));
                else if (payloads->isEmpty())
                    m_state.scanMessage = AppLocalization::string(QStringLiteral("qr.none-found"));
                else
                    m_state.scanMessage = AppLocalization::formatCount(
                        qlonglong(payloads->size()), L10N_KEY("qr.detected-count.one.format"),
                        L10N_KEY("qr.detected-count.format"), {qlonglong(payloads->size())});
                changed();
            }
            // Sent even when the result was stale or unreadable, so a listener has to look at the
            // state to learn what changed.
            emit decodeFinished();
        });
}

void QRCodeModel::receiveScannedPayload(const QString& payload)
{
    // A picture decode still running becomes stale here and cannot overwrite the payload just
    // received.
    ++m_decodeGeneration;
    m_state.decodedContents = {payload};
    m_state.scanMessage = AppLocalization::formatCount(qlonglong(1), L10N_KEY("qr.detected-count.one.format"),
                                                       L10N_KEY("qr.detected-count.format"), {qlonglong(1)});
    m_state.showingCameraScanner = false;
    changed();
}

QList<QRCodeDecodedAction> QRCodeModel::actions(const QString& payload)
{
    const QRCodeParsedContent content = QRCodeParsedContent::parse(payload);
    QList<QRCodeDecodedAction> list;
    switch (content.kind) {
    case QRCodeParsedContent::Kind::WiFi:
        // A network without a password gets no password button, and its list then has no prominent
        // action.
        if (!content.password.isEmpty())
            list << qrCopyAction(QStringLiteral("复制密码"), true, content.password,
                                 L10N_VERBATIM("已复制 Wi-Fi 密码"));
        // The network name is copied alone, but sharing passes on the whole original payload so
        // that the configuration stays complete.
        list << qrCopyAction(QStringLiteral("复制网络名"), false, content.ssid, L10N_VERBATIM("已复制网络名"))
             << qrShareAction(QStringLiteral("分享配置"), payload);
        break;
    case QRCodeParsedContent::Kind::Phone:
        list << qrContactActions(QRCodeParsedContent::callUrl(content.value), QStringLiteral("拨打电话"),
                                 QStringLiteral("复制号码"), L10N_VERBATIM("已复制电话号码"), content.value);
        break;
    case QRCodeParsedContent::Kind::Email:
        list << qrContactActions(QRCodeParsedContent::mailUrl(content.value), QStringLiteral("发送邮件"),
                                 QStringLiteral("复制邮箱"), L10N_VERBATIM("已复制邮箱"), content.value);
        break;
    case QRCodeParsedContent::Kind::Url:
        // Copying and sharing use the percent-encoded form, in which a space in the path is
        // written as %20, so the link stays in one piece when pasted as plain text.
        list << qrOpenAction(QStringLiteral("打开链接"), content.url)
             << qrCopyAction(QStringLiteral("复制链接"), false, content.url.toString(QUrl::FullyEncoded),
                             L10N_VERBATIM("已复制链接"))
             << qrShareAction(QStringLiteral("分享"), content.url.toString(QUrl::FullyEncoded));
        break;
    case QRCodeParsedContent::Kind::Text:
        list << qrCopyAction(QStringLiteral("复制内容"), false, content.value, L10N_VERBATIM("已复制内容"))
             << qrShareAction(QStringLiteral("分享"), content.value);
        break;
    }
    return list;
}

// Only copying confirms itself on the screen; opening hands the URL over and leaves the state
// untouched.
void QRCodeModel::perform(const QRCodeDecodedAction& action)
{
    switch (action.kind) {
    case QRCodeDecodedAction::Kind::Copy:
        if (m_environment.copyText)
            m_environment.copyText(action.value);
        notifyAction(action.confirmation);
        break;
    case QRCodeDecodedAction::Kind::Open:
        if (m_environment.openUrl)
            m_environment.openUrl(action.url);
        break;
    case QRCodeDecodedAction::Kind::Share:
        break;
    }
}

void QRCodeModel::notifyAction(const QString& text)
{
    m_state.actionMessage = text;
    changed();
    // The timer clears only the text it was started for. With the default 2000 ms, if A is shown
    // at 0 and B at 1500, A's timer finds B at 2000 and leaves it, and B goes at 3500. Passing
    // `this` as context cancels the call if the model is destroyed first.
    QTimer::singleShot(m_environment.confirmationMilliseconds, this, [this, text] {
        if (m_state.actionMessage == text) {
            m_state.actionMessage.reset();
            changed();
        }
    });
}
