/*
 * Holds the state of the icon screen and moves its two slow jobs, decoding a picture and writing a
 * package, to workers. Each job hands back a plain outcome struct, and the model's state is
 * changed only in the callbacks and methods here, followed by a change signal. Loads are told
 * apart by a generation number, while package runs are kept to one at a time by the processing
 * flag.
 */
#include "Features/Enhancement/Composition/AppIconGeneratorModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ProcessedItem.h"
#include "Core/Services/DirectorySize.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/ToolRun.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A null image marks a file that could not be decoded; the name is filled in either way.
struct IconLoadOutcome {
    QImage image;
    QString name;
};

// An empty folder marks a failed run, and then the failure text says why if there is one.
struct IconPackageOutcome {
    QString folder;
    qint64 bytes = 0;
    QString failure; // the system's message
};

} // namespace

AppIconGeneratorModel::Environment AppIconGeneratorModel::Environment::live()
{
    Environment environment;
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    return environment;
}

AppIconGeneratorModel::AppIconGeneratorModel(Environment environment, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment))
{
}

bool AppIconGeneratorModel::showsResolutionWarning() const
{
    // One short side is enough: 2048 × 1000 warns, 1024 × 1024 does not, and without a picture
    // there is no warning.
    return !m_state.sourceImage.isNull()
           && (m_state.imageWidth < recommendedSide || m_state.imageHeight < recommendedSide);
}

void AppIconGeneratorModel::loadImage(const QString& path)
{
    if (path.isEmpty())
        return;
    // Each pick takes the next number. If A gets 1 and B gets 2, A's result arrives with 1 against
    // a counter of 2 and is dropped, whichever decode ends first.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    changed();
    deliverResult(QtConcurrent::run([path] {
                      IconLoadOutcome outcome;
                      outcome.name = QFileInfo(path).fileName();
                      try {
                          // A throw is swallowed so that it ends as a null image, which the
                          // callback below turns into the error card.
                          outcome.image = ImageFileRenderer::normalizedImage(path);
                      } catch (const std::exception&) {
                      }
                      return outcome;
                  }),
                  this, [this, generation](const IconLoadOutcome& outcome) {
                      if (generation != m_loadGeneration)
                          return; // a newer pick replaced this one
                      // Cleared only by the newest load; a replaced one returns above with the
                      // flag still set, because the newer decode is still to land.
                      m_loading = false;
                      if (outcome.image.isNull()) {
                          m_state.errorMessage =
                              AppLocalization::string(QStringLiteral("无法解析该图片，请提供 PNG 或 JPG 文件"));
                          changed();
                          return;
                      }
                      m_state.sourceImage = outcome.image;
                      m_state.imageName = outcome.name;
                      m_state.imageWidth = outcome.image.width();
                      m_state.imageHeight = outcome.image.height();
                      m_state.errorMessage.reset();
                      // The earlier package was made from the picture just replaced, so its result
                      // card goes too.
                      m_state.generatedPath.reset();
                      changed();
                  });
}

void AppIconGeneratorModel::showImporterError(const QString& message)
{
    m_state.errorMessage = message;
    changed();
}

void AppIconGeneratorModel::setOptions(const IconGenerationOptions& options)
{
    assign(m_state.options, options);
}

void AppIconGeneratorModel::generateIcons()
{
    // The flag is tested and set on the GUI thread before the run starts, so a second click cannot
    // start a second package.
    if (m_state.sourceImage.isNull() || m_state.isProcessing)
        return;
    m_state.isProcessing = true;
    m_state.errorMessage.reset();
    changed();
    const QString parent =
        m_environment.packageFolder.isEmpty() ? FileExportService::temporaryRoot() : m_environment.packageFolder;
    // The package records itself below (a folder, with its size); the failure keeps the
    // system's own message.
    ToolRun::start(
        this, m_environment, {},
        [image = m_state.sourceImage, options = m_state.options, parent](const ToolRun::Context&) {
            // The worker uses its own copies of picture, options and parent folder, so changes on
            // the screen meanwhile do not reach the package being written.
            IconPackageOutcome outcome;
            try {
                outcome.folder = AppIconGeneratorService::generateIconPackage(image, options, parent);
                // Measured here on the worker, since walking the folder would hold up the GUI
                // thread.
                outcome.bytes = DirectorySize::calculateDirectorySize(outcome.folder);
            } catch (const std::exception& e) {
                // Caught here so that the text travels back in the outcome and can follow the
                // localized prefix on the error card.
                outcome.failure = QString::fromLocal8Bit(e.what());
            }
            return outcome;
        },
        [this](const ToolRun::Outcome<IconPackageOutcome>& run) {
            // A run that ended without a result becomes an empty outcome and takes the failure
            // branch, with no detail after the prefix.
            const IconPackageOutcome outcome = run.result.value_or(IconPackageOutcome{});
            m_state.isProcessing = false;
            if (outcome.folder.isEmpty()) {
                m_state.errorMessage = AppLocalization::string(QStringLiteral("生成失败：")) + outcome.failure;
                changed();
                return;
            }
            // The folder's record carries the package's size; a history that refuses
            // it leaves the result on screen, uncounted.
            try {
                // Without a history function, or when it returns null, recording is skipped and
                // the package still shows as made.
                if (HistoryContext* context = m_environment.history ? m_environment.history() : nullptr) {
                    context->insert(std::make_shared<ProcessedItem>(outcome.folder, toolID,
                                                                    QDateTime::currentDateTime(), outcome.bytes));
                    context->save();
                    // Reached only once the save has returned, so a record that throws on insert
                    // or save is not counted.
                    ReviewRequestService::shared().recordSuccessfulProcessing();
                }
            } catch (const std::exception&) {
            }
            m_state.generatedPath = outcome.folder;
            changed();
        });
}

QString AppIconGeneratorModel::resolutionText() const
{
    // The casts match the 64-bit %lld placeholders; the state keeps plain ints.
    return AppLocalization::format(QStringLiteral("分辨率: %lld × %lld 像素"),
                                   {qlonglong(m_state.imageWidth), qlonglong(m_state.imageHeight)});
}

QString AppIconGeneratorModel::actionTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在生成各尺寸图标…")
                                                        : QStringLiteral("一键生成全套图标包"));
}
