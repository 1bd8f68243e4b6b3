#include "Platform/Vision/TesseractTextRecognizer.h"

#include "Platform/Vision/VisionImage.h"

#include <QDebug>
#include <QTransform>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::atomic_bool warnedUnavailable = false;
std::atomic_bool warnedPartial = false;
std::atomic_bool warnedNoOrientation = false;

// Tesseract's progress notes ("Estimating resolution as …", one per picture) go to one
// process-wide file; it is set once, before any engine of any thread reads anything.
void quietTesseract()
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { tesseract::TessBaseAPI().SetVariable("debug_file", "/dev/null"); });
}

// Tesseract asks OpenMP for a team of threads on every line. Callers already recognise on
// several worker threads, and teams on top of them oversubscribe the cores and spin, making
// each page many times slower on a busy machine. With dynamic teams bounded by a thread
// count of one, this thread's teams have one member; other threads keep their own settings.
void oneThreadTeams()
{
    omp_set_dynamic(1);
    omp_set_num_threads(1);
}

// One Tesseract engine for one thread, level and language set: setting one up loads the language
// models (slow), and an engine must never be used by two threads at once.
class TextEngine {
public:
    TextEngine(const std::string& languages, TextRecognitionRequest::Level level) : m_languages(languages)
    {
        oneThreadTeams();
        quietTesseract();
        // Without the word lists the recogniser reports what it sees, with no dictionary correction.
        std::vector<std::string> names, values;
        if (level == TextRecognitionRequest::Level::fast) {
            names = {"load_system_dawg", "load_freq_dawg",    "load_punc_dawg",
                     "load_number_dawg", "load_unambig_dawg", "load_bigram_dawg"};
            values.assign(names.size(), "0");
        }
        try {
            auto api = std::make_unique<tesseract::TessBaseAPI>();
            // The LSTM models of the Debian language packages, found at the library's own data path.
            if (api->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false)
                == 0) {
                api->SetPageSegMode(tesseract::PSM_AUTO);
                warnAboutMissingLanguages(*api);
                m_api = std::move(api);
            }
        } catch (const std::exception& error) {
            qWarning() << "Text recognition engine failed:" << error.what();
        }
        if (!m_api && !warnedUnavailable.exchange(true))
            qWarning() << "Text recognition is unavailable: Tesseract could not load the languages" << languages.c_str()
                       << "(is their tesseract-ocr language package installed?)";
    }

    ~TextEngine()
    {
        if (m_api)
            m_api->End();
    }

    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    // The engine; throws TextRecognitionUnavailable when it could not be set up.
    tesseract::TessBaseAPI& api() const
    {
        if (!m_api)
            throw TextRecognitionUnavailable("Tesseract could not load the languages " + m_languages);
        return *m_api;
    }

    static TextEngine& forThisThread(const std::string& languages, TextRecognitionRequest::Level level)
    {
        thread_local std::map<std::pair<std::string, TextRecognitionRequest::Level>, std::unique_ptr<TextEngine>>
            engines;
        std::unique_ptr<TextEngine>& engine = engines[{languages, level}];
        if (!engine)
            engine = std::make_unique<TextEngine>(languages, level);
        return *engine;
    }

private:
    // Tesseract starts with whichever of the languages it found; what a missing one holds is never
    // read, which should not go unnoticed.
    void warnAboutMissingLanguages(const tesseract::TessBaseAPI& api) const
    {
        std::vector<std::string> loaded;
        api.GetLoadedLanguagesAsVector(&loaded);
        QStringList missing = QString::fromStdString(m_languages).split(QLatin1Char('+'));
        for (const std::string& language : loaded)
            missing.removeAll(QString::fromStdString(language));
        if (!missing.isEmpty() && !warnedPartial.exchange(true))
            qWarning() << "Text recognition runs without the languages" << missing
                       << "(language data missing); text in them is not read";
    }

    std::string m_languages;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
};

// Tesseract's orientation detection for one thread: the legacy classifier with the "osd" data,
// which finds which of the four quarter turns the text of a page stands in, whatever its script.
class OrientationEngine {
public:
    OrientationEngine()
    {
        oneThreadTeams();
        quietTesseract();
        try {
            auto api = std::make_unique<tesseract::TessBaseAPI>();
            if (api->Init(nullptr, "osd", tesseract::OEM_TESSERACT_ONLY) == 0) {
                api->SetPageSegMode(tesseract::PSM_OSD_ONLY);
                m_api = std::move(api);
            }
        } catch (const std::exception& error) {
            qWarning() << "Orientation detection failed:" << error.what();
        }
        if (!m_api && !warnedNoOrientation.exchange(true))
            qWarning() << "Page orientation cannot be detected: Tesseract could not load its osd data"
                       << "(is tesseract-ocr-osd installed?); turned pages are read as they stand";
    }

    ~OrientationEngine()
    {
        if (m_api)
            m_api->End();
    }

    OrientationEngine(const OrientationEngine&) = delete;
    OrientationEngine& operator=(const OrientationEngine&) = delete;

    // The clockwise quarter turns that stand the text of `gray` upright; none when the page has too
    // little text to tell, the margin over the next likeliest turn is too thin, or there is no data.
    std::optional<int> uprightTurns(const QImage& gray)
    {
        if (!m_api)
            return std::nullopt;
        m_api->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
        int degrees = 0;
        float confidence = 0;
        const bool found = m_api->DetectOrientationScript(&degrees, &confidence, nullptr, nullptr);
        m_api->Clear();
        if (!found || confidence < TesseractTextRecognizer::minimumOrientationConfidence || degrees % 90 != 0)
            return std::nullopt;
        // `degrees` is how far the text stands turned clockwise; turning it back stands it upright.
        return (4 - (degrees / 90) % 4) % 4;
    }

    static OrientationEngine& forThisThread()
    {
        thread_local OrientationEngine engine;
        return engine;
    }

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
};

// "chi_sim+eng" for the request's languages, in its order, each once.
std::string tesseractLanguages(const QStringList& tags)
{
    QStringList names;
    for (const QString& tag : tags) {
        const std::optional<QString> name = TesseractTextRecognizer::tesseractLanguage(tag);
        if (!name)
            throw TextRecognitionUnavailable("no text recognition for the language " + tag.toStdString());
        if (!names.contains(*name))
            names.append(*name);
    }
    if (names.isEmpty())
        throw TextRecognitionUnavailable("no language was asked for");
    return names.join(QLatin1Char('+')).toStdString();
}

// Asked by Tesseract between words.
bool cancelRequested(void* token, int /*words*/)
{
    return static_cast<const CancellationToken*>(token)->isCancelled();
}

// Drops the picture and results when a recognition ends, however it ends, so the engine keeps no
// pointer into the caller's pixels.
struct ClearOnExit {
    tesseract::TessBaseAPI& api;
    ~ClearOnExit() { api.Clear(); }
};

bool isHan(char32_t c)
{
    return QChar::script(c) == QChar::Script_Han;
}

} // namespace

namespace {

// The lines of a grey picture (paperGray), boxes normalised to it.
QList<RecognizedTextLine> readLines(tesseract::TessBaseAPI& api, const QImage& gray,
                                    const CancellationToken& cancellation)
{
    const ClearOnExit clear{api};
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = const_cast<CancellationToken*>(&cancellation);
    const int status = api.Recognize(&monitor);
    cancellation.throwIfCancelled();
    if (status != 0)
        throw TextRecognitionFailed("Tesseract could not recognise a " + std::to_string(gray.width()) + " x "
                                    + std::to_string(gray.height()) + " picture");

    QList<RecognizedTextLine> lines;
    const std::unique_ptr<tesseract::ResultIterator> line(api.GetIterator());
    if (!line || line->Empty(tesseract::RIL_TEXTLINE))
        return lines;
    const double width = gray.width(), height = gray.height();
    do {
        const std::unique_ptr<char[]> utf8(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
        const QString text =
            utf8 ? TesseractTextRecognizer::joiningHanCharacters(QString::fromUtf8(utf8.get()).trimmed()) : QString();
        if (text.isEmpty())
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
        RecognizedTextLine found;
        found.text = text;
        found.boundingBox = QRectF(left / width, top / height, (right - left) / width, (bottom - top) / height);
        found.confidence = std::clamp(double(line->Confidence(tesseract::RIL_TEXTLINE)) / 100.0, 0.0, 1.0);
        // The words, walked to the line's last one; the next step of the line loop goes on from there.
        do {
            const std::unique_ptr<char[]> word(line->GetUTF8Text(tesseract::RIL_WORD));
            const QString wordText = word ? QString::fromUtf8(word.get()).trimmed() : QString();
            if (!wordText.isEmpty() && line->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
                found.words.append(
                    {wordText, QRectF(left / width, top / height, (right - left) / width, (bottom - top) / height)});
        } while (!line->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD)
                 && line->Next(tesseract::RIL_WORD));
        lines.append(found);
    } while (line->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

// The transform of normalised coordinates (0…1, top-left origin) of a picture to those of the
// same picture turned `turns` quarter turns clockwise.
QTransform quarterTurnsOfUnitSquare(int turns)
{
    return QTransform().translate(0.5, 0.5).rotate(90.0 * turns).translate(-0.5, -0.5);
}

} // namespace

QList<RecognizedTextLine> TesseractTextRecognizer::recognize(const QImage& image, const TextRecognitionRequest& request,
                                                             const CancellationToken& cancellation) const
{
    const std::string languages = tesseractLanguages(request.languages);
    if (image.isNull())
        return {};
    cancellation.throwIfCancelled();
    tesseract::TessBaseAPI& api = TextEngine::forThisThread(languages, request.level).api();
    const QImage gray = VisionImage::paperGray(image);
    if (gray.isNull())
        throw TextRecognitionFailed("the picture could not be read");
    return readLines(api, gray, cancellation);
}

RecognizedPage TesseractTextRecognizer::recognizePage(const QImage& image, const TextRecognitionRequest& request,
                                                      const CancellationToken& cancellation) const
{
    const std::string languages = tesseractLanguages(request.languages);
    if (image.isNull())
        return {{}, 0};
    cancellation.throwIfCancelled();
    tesseract::TessBaseAPI& api = TextEngine::forThisThread(languages, request.level).api();
    const QImage gray = VisionImage::paperGray(image);
    if (gray.isNull())
        throw TextRecognitionFailed("the picture could not be read");

    RecognizedPage page;
    page.quarterTurns = OrientationEngine::forThisThread().uprightTurns(gray);
    cancellation.throwIfCancelled();
    const int turns = page.quarterTurns.value_or(0);
    if (turns == 0) {
        page.lines = readLines(api, gray, cancellation);
        return page;
    }
    // Read upright; the boxes go back to the picture as it was given.
    const QImage upright =
        gray.transformed(QTransform().rotate(90.0 * turns)).convertToFormat(QImage::Format_Grayscale8);
    page.lines = readLines(api, upright, cancellation);
    const QTransform back = quarterTurnsOfUnitSquare(turns).inverted();
    for (RecognizedTextLine& line : page.lines) {
        line.boundingBox = back.mapRect(line.boundingBox);
        for (RecognizedWord& word : line.words)
            word.boundingBox = back.mapRect(word.boundingBox);
    }
    return page;
}

const TesseractTextRecognizer& TesseractTextRecognizer::shared()
{
    static const TesseractTextRecognizer recognizer;
    return recognizer;
}

std::optional<QString> TesseractTextRecognizer::tesseractLanguage(const QString& tag)
{
    const QString lowered = tag.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (lowered == QLatin1String("en") || lowered.startsWith(QLatin1String("en-")))
        return QStringLiteral("eng");
    if (lowered == QLatin1String("zh-hans") || lowered.startsWith(QLatin1String("zh-hans-"))
        || lowered == QLatin1String("zh-cn") || lowered == QLatin1String("zh-sg"))
        return QStringLiteral("chi_sim");
    if (lowered == QLatin1String("zh-hant") || lowered.startsWith(QLatin1String("zh-hant-"))
        || lowered == QLatin1String("zh-tw") || lowered == QLatin1String("zh-hk") || lowered == QLatin1String("zh-mo"))
        return QStringLiteral("chi_tra");
    return std::nullopt;
}

QString TesseractTextRecognizer::joiningHanCharacters(const QString& text)
{
    const QList<uint> codes = text.toUcs4();
    QList<uint> kept;
    kept.reserve(codes.size());
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (QChar::isSpace(codes[i]) && !kept.isEmpty() && isHan(char32_t(kept.last()))) {
            qsizetype next = i;
            while (next < codes.size() && QChar::isSpace(codes[next]))
                ++next;
            if (next < codes.size() && isHan(char32_t(codes[next]))) {
                i = next - 1;
                continue;
            }
        }
        kept.append(codes[i]);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}
