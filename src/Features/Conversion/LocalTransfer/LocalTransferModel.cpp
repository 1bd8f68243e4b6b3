/*
 * Turns the actions of the transfer screen into calls on a LocalTransferService and a
 * LocalTransferShareBox, and mirrors the results into one State. What the server reports, error
 * texts included, comes in through serviceChanged(); the list of shared files is reread by
 * refreshShareBox(). Adds and imports run through ToolRun with their own copy of the box and end
 * in finishCopies(). The box has to be made before the service, whose options take its path.
 * Without a box start() reports an error and adds do nothing.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/TrashMover.h"
#include "Features/Conversion/LocalTransfer/LocalTransferService.h"
#include "Features/Conversion/QRCode/QRCodeService.h"
#include "Platform/Desktop/PowerInhibitor.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

LocalTransferModel::Environment LocalTransferModel::Environment::live()
{
    Environment environment;
    environment.addresses = std::make_shared<SystemNetworkAddressSource>();
    environment.inhibitor = std::make_shared<DBusPowerInhibitor>(QStringLiteral("Tolvane LAN transfer is running"));
    environment.appDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    environment.trash = [] {
        return TrashMover(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          + QStringLiteral("/Trash"));
    };
    environment.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    return environment;
}

LocalTransferModel::LocalTransferModel(Environment environment, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment))
{
    LocalTransferShareBox::Made made = LocalTransferShareBox::create(m_environment.appDataFolder);
    // A QTemporaryDir removes its folder when it is destroyed unless told otherwise, so the model
    // holds on to it for as long as the share box is in use.
    m_temporaryShareBox = made.temporary;
    if (!made.path.isEmpty())
        m_shareBox.emplace(made.path);
    m_state.shareBoxPath = made.path;

    LocalTransferService::Options options;
    options.shareBoxPath = made.path;
    options.port = m_environment.port;
    options.limits = m_environment.limits;
    options.inhibitor = m_environment.inhibitor;
    m_service = new LocalTransferService(options, this);
    connect(m_service, &LocalTransferService::stateChanged, this, &LocalTransferModel::serviceChanged);
    connect(m_service, &LocalTransferService::fileReceived, this, &LocalTransferModel::refreshShareBox);

    if (m_environment.addresses)
        m_state.addressChoices = NetworkAddresses::reachable(m_environment.addresses->addresses());
    refreshShareBox();
}

LocalTransferModel::~LocalTransferModel()
{
    // Leaving the screen ends the server; the service's worker ends with it.
    m_service->stop();
    // importMedia() hands this one token to every import, so a single cancel covers those under
    // way; their loops look at it before each photo.
    m_importCancel.cancel();
}

void LocalTransferModel::serviceChanged()
{
    m_state.running = m_service->isRunning();
    m_state.starting = m_service->isStarting();
    m_state.keepsAwake = m_service->keepsAwake();
    // Drawing the code is skipped while the address stays the same, since this runs on every state
    // change of the service. The two are set together to keep the picture matching the text.
    if (m_state.address != m_service->serverURLString()) {
        m_state.address = m_service->serverURLString();
        m_state.qrCode = qrCode(m_state.address);
    }
    m_state.receivedFiles = m_service->receivedFiles();
    m_state.errorMessage = m_service->errorMessage();
    changed();
}

void LocalTransferModel::start()
{
    if (!m_shareBox) {
        setError(AppLocalization::string(QStringLiteral("lan.no-share-box")));
        return;
    }
    const QString address = m_state.addressChoices.isEmpty()
                                ? NetworkAddresses::fallbackAddress()
                                : m_state.addressChoices.value(m_state.chosenAddress).address;
    m_service->start(address);
}

void LocalTransferModel::stop()
{
    m_service->stop();
}

void LocalTransferModel::chooseAddress(int index)
{
    if (index < 0 || index >= m_state.addressChoices.size() || index == m_state.chosenAddress)
        return;
    // Set before the restart, because start() reads the chosen index to find its address.
    m_state.chosenAddress = index;
    if (m_service->isRunning() || m_service->isStarting()) {
        m_service->stop();
        start();
    }
    changed();
}

void LocalTransferModel::copyAddress()
{
    if (!m_state.address.isEmpty() && m_environment.copyText)
        m_environment.copyText(m_state.address);
}

void LocalTransferModel::dismissError()
{
    m_service->setErrorMessage(std::nullopt);
}

// The message goes to the service and not into m_state, because serviceChanged() overwrites
// m_state.errorMessage with the service's own; a text written there directly would be lost at the
// next state change.
void LocalTransferModel::setError(const QString& message)
{
    m_service->setErrorMessage(message);
}

void LocalTransferModel::refreshShareBox()
{
    m_state.sharedFiles = m_shareBox ? m_shareBox->list() : QList<LocalTransferShareBox::Entry>{};
    changed();
}

void LocalTransferModel::addFiles(const QStringList& paths)
{
    if (paths.isEmpty() || !m_shareBox)
        return;
    // The worker gets the box and the paths by value, so it touches nothing of the model; only the
    // closure for the result uses it.
    ToolRun::start(
        this, {}, {},
        [box = *m_shareBox, paths](const ToolRun::Context&) {
            QList<LocalTransferShareBox::Added> added;
            for (const QString& path : paths)
                added.append(box.addFile(path));
            return added;
        },
        [this](const ToolRun::Outcome<QList<LocalTransferShareBox::Added>>& outcome) { finishCopies(outcome.result); });
}

void LocalTransferModel::importMedia(const QList<PhotoPickerItemPtr>& items)
{
    if (items.isEmpty() || !m_shareBox)
        return;
    // A count, because a second import may start while one is running: with two under way the
    // first to end leaves 1 and the progress stays, and the last one clears the text.
    ++m_importsRunning;
    m_state.importing = true;
    showImportProgress(1, items.size());
    ToolRun::Options options;
    options.cancel = m_importCancel;
    options.progressInterval = 0; // every photo's number shows
    options.onProgress = [this](qint64 number, qint64 count) { showImportProgress(number, count); };
    ToolRun::start(
        this, {}, std::move(options),
        [box = *m_shareBox, items](const ToolRun::Context& context) {
            QList<LocalTransferShareBox::Added> added;
            // A closed screen takes no further photos.
            for (qsizetype i = 0; i < items.size() && !context.cancel().isCancelled(); ++i) {
                context.progress(i + 1, items.size());
                added.append(box.importItem(*items[i]));
            }
            return added;
        },
        [this](const ToolRun::Outcome<QList<LocalTransferShareBox::Added>>& outcome) {
            --m_importsRunning;
            m_state.importing = m_importsRunning > 0;
            if (!m_state.importing)
                m_state.importProgressText.clear();
            // The refresh inside publishes the flags changed above, so no changed() is needed
            // here.
            finishCopies(outcome.result);
        });
}

void LocalTransferModel::showImportProgress(qint64 number, qint64 count)
{
    m_state.importProgressText = L10N_VERBATIM("正在从相册导出 (%1/%2)…").arg(number).arg(count);
    changed();
}

// A run without a result counts as an empty batch: the list is still reread and copiesFinished()
// still sent, so whoever waits for it is not left hanging.
void LocalTransferModel::finishCopies(const std::optional<QList<LocalTransferShareBox::Added>>& added)
{
    for (const LocalTransferShareBox::Added& one : added.value_or(QList<LocalTransferShareBox::Added>{}))
        if (!one.error.isEmpty())
            setError(one.error);
    refreshShareBox();
    emit copiesFinished();
}

// Callers must have checked that m_shareBox is set. Only the last part of the path counts, so
// "/x/y/a.txt" means the box's own "a.txt". The received list loses the file only after the move
// worked, so a file that could not be moved stays listed.
QString LocalTransferModel::removeEntry(const QString& path)
{
    const QString error = m_shareBox->moveToTrash(QFileInfo(path).fileName(), m_environment.trash());
    if (error.isEmpty())
        m_service->removeReceivedFile(path);
    return error;
}

void LocalTransferModel::deleteSharedFile(const QString& path)
{
    if (!m_shareBox)
        return;
    const QString error = removeEntry(path);
    if (!error.isEmpty())
        setError(error);
    refreshShareBox();
}

void LocalTransferModel::requestClear()
{
    if (m_state.sharedFiles.isEmpty())
        return;
    m_state.confirmingClear = true;
    changed();
}

void LocalTransferModel::cancelClear()
{
    m_state.confirmingClear = false;
    changed();
}

void LocalTransferModel::confirmClear()
{
    m_state.confirmingClear = false;
    if (!m_shareBox)
        return;
    // What the user saw listed when asked, not what came in since.
    for (const LocalTransferShareBox::Entry& entry : m_state.sharedFiles) {
        // One failure does not end the loop; the remaining files are still tried.
        const QString error = removeEntry(entry.path);
        if (!error.isEmpty())
            setError(error);
    }
    // Must come after the loop: it assigns a new list to m_state.sharedFiles, the very list the
    // loop walks.
    refreshShareBox();
}

namespace {
// Pixels per module of the address code: large enough for a phone to read off the screen.
constexpr int kQRModulePixels = 5;
} // namespace

QImage LocalTransferModel::qrCode(const QString& text)
{
    if (text.isEmpty())
        return {};
    try {
        return QRCodeService::render(text.toUtf8(), QRCodePalette::Black, false, kQRModulePixels, 1);
    } catch (const std::exception&) {
        // An exception while drawing ends here as a null picture, so the address can still be
        // shown without its code.
        return {};
    }
}
