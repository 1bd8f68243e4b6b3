/*
 * Keeps the state behind redacting one picture: the full picture, a smaller display copy, the
 * candidate boxes and the covered preview. A picked file is loaded, shown and searched by the
 * detectors at once, while a handed-in one is searched only after appear() has been called.
 * Changes to the picture, the boxes or the style go through boxesChanged(), which renders the
 * preview again from the confirmed boxes, and changed() then announces the new state. Results that
 * arrive late are checked against m_detectGeneration or pictureID, so those of an earlier picture
 * are not shown.
 */
#include "Features/Enhancement/Privacy/PrivacyRedactionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ToolRun.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The file upright at full size and a copy for the canvas; none when it is no readable picture.
std::optional<PrivacyRedactionModel::Pictures> redactionPicturesOf(const QString& path)
{
    PrivacyRedactionModel::Pictures pictures;
    try {
        pictures.picture = ImageFileRenderer::normalizedImage(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (pictures.picture.isNull())
        return std::nullopt;
    const QSize size = pictures.picture.size();
    // Only a longer side above previewMaxSide is scaled down. Otherwise both members are the same
    // QImage, which shares its pixels and costs no second copy.
    if (std::max(size.width(), size.height()) > PrivacyRedactionModel::previewMaxSide)
        pictures.display =
            pictures.picture.scaled(QSize(PrivacyRedactionModel::previewMaxSide, PrivacyRedactionModel::previewMaxSide),
                                    Qt::KeepAspectRatio, Qt::SmoothTransformation);
    else
        pictures.display = pictures.picture;
    return pictures;
}

} // namespace

PrivacyRedactionModel::Environment PrivacyRedactionModel::Environment::live()
{
    Environment environment;
    // Assigns just the base part of the environment; the detectors are this type's own and are
    // filled in separately.
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    environment.detectors = RedactionDetectors::standard();
    return environment;
}

// Members are initialised in the order they are declared, so m_detectors has to stay declared
// ahead of m_edit: it takes the detectors out of the environment before the rest is handed on.
PrivacyRedactionModel::PrivacyRedactionModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                             const QString& inputPath, QObject* parent)
    : ToolStateModel(parent), m_detectors(std::move(environment.detectors))
      // The photo's bytes as they are; the copy's name always ends in ".jpg".
      ,
      m_edit(
          this, m_state, [this] { changed(); }, std::move(picker), std::move(environment),
          {toolID, QStringLiteral("redaction-input"), QStringLiteral("jpg"), true}, &redactionPicturesOf,
          [this](Pictures pictures) {
              // The picture has to be in place first, because startDetection() captures
              // m_state.picture and showPicture() clears the candidate list.
              showPicture(std::move(pictures.picture), std::move(pictures.display));
              startDetection();
          })
{
    if (inputPath.isEmpty())
        return;
    m_edit.openHandedIn(inputPath, [this](std::optional<Pictures> pictures) {
        // A file that is no picture shows no canvas and says nothing until export.
        if (pictures)
            showPicture(std::move(pictures->picture), std::move(pictures->display));
        // The screen may have appeared while the file was still loading; that call found no
        // picture and started nothing, so it is made again here.
        if (m_appeared)
            appear();
    });
}

// Running jobs hold the working folder; it goes with the last of them.
PrivacyRedactionModel::~PrivacyRedactionModel() = default;

int PrivacyRedactionModel::confirmedCount() const
{
    return int(std::count_if(m_state.candidates.cbegin(), m_state.candidates.cend(),
                             [](const RedactionCandidate& c) { return c.isConfirmed; }));
}

// Starts the search for a picture that has no boxes yet. Repeated calls do nothing while a search
// runs or once there are boxes, but a search that found nothing leaves the list empty, so the next
// call searches again.
void PrivacyRedactionModel::appear()
{
    m_appeared = true;
    if (m_state.inputPath.isEmpty() || !m_state.candidates.isEmpty() || m_state.picture.isNull() || m_state.isDetecting)
        return;
    startDetection();
    changed();
}

void PrivacyRedactionModel::showPicture(QImage picture, QImage display)
{
    m_state.picture = std::move(picture);
    m_state.display = std::move(display);
    // A preview still being rendered for the earlier picture captured the old number and is
    // ignored when it arrives.
    ++m_state.pictureID;
    // The boxes of the earlier picture mean nothing on this one, whatever detection says.
    m_state.candidates.clear();
    m_state.textSearched = true;
    // With the list now empty this renders nothing; it drops the pending preview and clears the
    // covered picture.
    boxesChanged();
}

void PrivacyRedactionModel::startDetection()
{
    // Each search takes a new number, so of several overlapping ones only the latest may report.
    // An outdated outcome returns before touching isDetecting, which by then belongs to the newer
    // search.
    const quint64 generation = ++m_detectGeneration;
    m_state.isDetecting = true;
    // The job gets its own copies of what it needs, since m_state can change while it runs.
    ToolRun::start(
        this, ToolEnvironment{}, {},
        [picture = m_state.picture, input = m_state.inputPath, detectors = m_detectors](const ToolRun::Context&) {
            try {
                // A ProcessingError passes through with its case intact; other standard exceptions
                // are reported as an unreadable file.
                return PrivacyRedactionService::detect(picture, detectors);
            } catch (const ProcessingError&) {
                throw;
            } catch (const std::exception&) {
                throw ProcessingError::unreadableFile(input); // a detector that could not read the picture
            }
        },
        [this, generation](const ToolRun::Outcome<RedactionDetection>& outcome) {
            if (generation != m_detectGeneration)
                return; // found in a picture no longer shown
            m_state.isDetecting = false;
            if (outcome.error) {
                m_state.error = outcome.error;
                // The job only knows the path it read, so the message is given the input's name
                // here.
                if (m_state.error->errorCase() == ProcessingError::Case::UnreadableFile)
                    m_state.error->setShownFileName(m_state.inputName);
            } else if (outcome.result) {
                m_state.candidates = outcome.result->candidates;
                m_state.textSearched = outcome.result->textSearched;
                boxesChanged();
            }
            changed();
        });
}

void PrivacyRedactionModel::setStyle(RedactionStyle style)
{
    if (m_state.style == style)
        return;
    m_state.style = style;
    boxesChanged();
    changed();
}

// An unknown id or an unchanged value does nothing, so no preview is rendered for it.
void PrivacyRedactionModel::setConfirmed(const QUuid& id, bool confirmed)
{
    for (RedactionCandidate& candidate : m_state.candidates) {
        if (candidate.id == id && candidate.isConfirmed != confirmed) {
            candidate.isConfirmed = confirmed;
            boxesChanged();
            changed();
            return;
        }
    }
}

void PrivacyRedactionModel::addManualArea()
{
    // The new box starts out confirmed and so shows in the preview and counts as selected at once.
    // Its fresh id tells it apart from others added at the same place.
    m_state.candidates.append({QUuid::createUuid(), manualArea, RedactionKind::manual, true});
    boxesChanged();
    changed();
}

void PrivacyRedactionModel::confirmAll()
{
    for (RedactionCandidate& candidate : m_state.candidates)
        candidate.isConfirmed = true;
    boxesChanged();
    changed();
}

void PrivacyRedactionModel::clearSelection()
{
    for (RedactionCandidate& candidate : m_state.candidates)
        candidate.isConfirmed = false;
    boxesChanged();
    changed();
}

// Centres the box on the pointer, in fractions of the picture, and keeps it wholly inside. A box
// 0.2 wide with the pointer at x = 0.95 would start at 0.85, but is held at 1 - 0.2 = 0.8.
QRectF PrivacyRedactionModel::movedRect(const QRectF& rect, const QPointF& pointer)
{
    const double w = std::min(1.0, rect.width());
    const double h = std::min(1.0, rect.height());
    const double x = std::min(1 - w, std::max(0.0, pointer.x() - w / 2));
    const double y = std::min(1 - h, std::max(0.0, pointer.y() - h / 2));
    return {x, y, w, h};
}

// The top-left corner stays put and the pointer sets the opposite one. The picture's edge wins
// over minimumSide: with the left side at 0.9 and the pointer at 1.2, the width is 0.1. Taking the
// smaller of the two edges also handles a rectangle of negative width or height.
QRectF PrivacyRedactionModel::resizedRect(const QRectF& rect, const QPointF& pointer)
{
    const double x0 = std::min(rect.left(), rect.right());
    const double y0 = std::min(rect.top(), rect.bottom());
    const double w = std::min(1 - x0, std::max(minimumSide, pointer.x() - x0));
    const double h = std::min(1 - y0, std::max(minimumSide, pointer.y() - y0));
    return {x0, y0, w, h};
}

// Applies the change to the one box with this id; move() and resize() differ only in the function
// they pass.
void PrivacyRedactionModel::replaceRect(const QUuid& id, const std::function<QRectF(const QRectF&)>& change)
{
    for (RedactionCandidate& candidate : m_state.candidates) {
        if (candidate.id != id)
            continue;
        const QRectF rect = change(candidate.rect);
        // A pointer event that leaves the box where it was, or gives no finite corner, must not
        // start another render.
        if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || rect == candidate.rect)
            return;
        candidate.rect = rect;
        boxesChanged();
        changed();
        return;
    }
}

// The pointer comes in canvas units and becomes a fraction of the picture, so x = 300 on a canvas
// 400 wide is 0.75. An empty canvas is turned away first, as it would mean dividing by zero.
void PrivacyRedactionModel::move(const QUuid& id, const QPointF& pointer, const QSizeF& canvasSize)
{
    if (canvasSize.isEmpty())
        return;
    const QPointF at(pointer.x() / canvasSize.width(), pointer.y() / canvasSize.height());
    replaceRect(id, [at](const QRectF& rect) { return movedRect(rect, at); });
}

void PrivacyRedactionModel::resize(const QUuid& id, const QPointF& pointer, const QSizeF& canvasSize)
{
    if (canvasSize.isEmpty())
        return;
    const QPointF at(pointer.x() / canvasSize.width(), pointer.y() / canvasSize.height());
    replaceRect(id, [at](const QRectF& rect) { return resizedRect(rect, at); });
}

// Called before changed(), so that a preview that no longer applies is gone by the time the state
// is announced.
void PrivacyRedactionModel::boxesChanged()
{
    startPreview();
}

void PrivacyRedactionModel::startPreview()
{
    QList<RedactionCandidate> confirmed;
    for (const RedactionCandidate& candidate : std::as_const(m_state.candidates))
        if (candidate.isConfirmed)
            confirmed.append(candidate);
    // Nothing is to be covered: a pending render is dropped too, or its result could bring back
    // boxes that were just cleared.
    if (confirmed.isEmpty() || m_state.picture.isNull()) {
        m_preview.drop();
        m_state.covered = QImage();
        return;
    }
    m_preview.request(
        this,
        [display = m_state.display, picture = m_state.picture, confirmed, style = m_state.style] {
            return PrivacyRedactionService::renderPreview(display, picture, confirmed, style);
        },
        [this, pictureID = m_state.pictureID](const QImage& covered) {
            // Boxes of a moment ago are nearer than what shows, unless the picture changed.
            if (pictureID == m_state.pictureID)
                m_state.covered = covered;
        },
        [this](bool waiting) {
            // Starting over collects the boxes and the style as they are now, not as they were
            // when this render began.
            if (waiting)
                startPreview();
            changed();
        });
}

// Boxes and style are copied when the export starts, so later edits do not reach it. The whole
// candidate list is passed, unconfirmed boxes included, whereas the preview filters them out
// beforehand.
void PrivacyRedactionModel::exportImage()
{
    m_edit.exportPicture([candidates = m_state.candidates, style = m_state.style](const FileExportService& exporter,
                                                                                  const QString& input) {
        return PrivacyRedactionService(exporter).exportFile(input, candidates, style);
    });
}

QString PrivacyRedactionModel::pickerTitle() const
{
    // The Chinese text is itself the lookup key, so rewording it here means changing the key as
    // well.
    return AppLocalization::string(m_state.inputPath.isEmpty() ? QStringLiteral("选择截图")
                                                               : QStringLiteral("更换截图"));
}

QString PrivacyRedactionModel::listTitle() const
{
    return AppLocalization::string(m_state.candidates.isEmpty()
                                       ? QStringLiteral("未自动识别到候选信息，可点击下方手动添加。")
                                       : QStringLiteral("识别到的敏感区域"));
}

QString PrivacyRedactionModel::selectedCountText() const
{
    // The count is widened because %lld expects a 64-bit integer.
    return AppLocalization::format(QStringLiteral("已选 %lld 项"), {qlonglong(confirmedCount())});
}

QString PrivacyRedactionModel::exportTitle() const
{
    return AppLocalization::string(m_state.isExporting ? QStringLiteral("正在导出…") : QStringLiteral("导出打码图片"));
}
