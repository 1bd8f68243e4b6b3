#include "Features/Organization/PhotoLibrary/PhotoSceneSignals.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Vision/BarcodeReader.h"

#include <QDebug>
#include <QImage>
#include <QPainter>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <mutex>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace PhotoSceneSignalDetector {

namespace {

constexpr const char* kTextLanguages = "chi_sim+eng";

// Gray copy for both readers; transparent areas count as white paper, not black.
QImage luminance(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    QImage flattened(image.width(), image.height(), QImage::Format_RGB32);
    flattened.fill(Qt::white);
    QPainter painter(&flattened);
    painter.drawImage(flattened.rect(), image);
    painter.end();
    return flattened.convertToFormat(QImage::Format_Grayscale8);
}

// Whether any barcode of any symbology is in the image; absent when reading failed. The
// photo scene and the QR tool share one reader, so faint and inverted codes count here too.
std::optional<bool> readsBarcode(const QImage& gray)
{
    const std::optional<QList<BarcodeReader::Reading>> found =
        BarcodeReader::readGray(gray, BarcodeReader::Symbologies::any);
    if (!found)
        return std::nullopt;
    return !found->isEmpty();
}

// One Tesseract engine per thread: setting one up loads the language models (slow), and an engine
// must never be used by two threads at once.
class TextEngine {
public:
    TextEngine()
    {
        // Tesseract asks OpenMP for a team of threads on every line. Scans already recognise on several
        // worker threads, and teams on top of them oversubscribe the cores and spin, making each
        // thumbnail many times slower on a busy machine. With dynamic teams bounded by a thread count
        // of one, this thread's teams have one member; other threads keep their own settings.
        omp_set_dynamic(1);
        omp_set_num_threads(1);
        // Tesseract's progress notes ("Estimating resolution as …", one per thumbnail) go to one
        // process-wide file; it is set once, before any engine of any thread recognises anything.
        static std::once_flag quiet;
        std::call_once(quiet, [] { tesseract::TessBaseAPI().SetVariable("debug_file", "/dev/null"); });
        // Without the word lists the recogniser reports what it sees, with no dictionary correction.
        const std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg",    "load_punc_dawg",
                                                "load_number_dawg", "load_unambig_dawg", "load_bigram_dawg"};
        const std::vector<std::string> values(names.size(), "0");
        try {
            auto api = std::make_unique<tesseract::TessBaseAPI>();
            // The fast LSTM models of the Debian language packages, found at the library's own data path.
            if (api->Init(nullptr, kTextLanguages, tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                          false) == 0) {
                api->SetPageSegMode(tesseract::PSM_AUTO);
                warnAboutMissingLanguages(*api);
                m_api = std::move(api);
            }
        } catch (const std::exception& error) {
            qWarning() << "Text recognition engine failed:" << error.what();
        }
        if (!m_api && !s_warned.exchange(true))
            qWarning() << "Text recognition is unavailable: Tesseract could not load the languages"
                       << kTextLanguages << "(are tesseract-ocr-eng and tesseract-ocr-chi-sim installed?)";
    }

    ~TextEngine()
    {
        if (m_api)
            m_api->End();
    }

    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    tesseract::TessBaseAPI* api() const { return m_api.get(); }

    static TextEngine& forThisThread()
    {
        thread_local TextEngine engine;
        return engine;
    }

private:
    // Tesseract starts with whichever of the languages it found; the keywords of a missing one are
    // never matched, which should not go unnoticed.
    static void warnAboutMissingLanguages(const tesseract::TessBaseAPI& api)
    {
        std::vector<std::string> loaded;
        api.GetLoadedLanguagesAsVector(&loaded);
        QStringList missing = QString::fromLatin1(kTextLanguages).split(QLatin1Char('+'));
        for (const std::string& language : loaded)
            missing.removeAll(QString::fromStdString(language));
        if (!missing.isEmpty() && !s_warnedPartial.exchange(true))
            qWarning() << "Text recognition runs without the languages" << missing
                       << "(language data missing); their document keywords cannot be found";
    }

    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    static inline std::atomic_bool s_warned = false;
    static inline std::atomic_bool s_warnedPartial = false;
};

enum class TextOutcome { Read, Unavailable, Failed };

struct TextReading {
    TextOutcome outcome = TextOutcome::Failed;
    QString loweredText;
};

TextReading readText(const QImage& gray)
{
    tesseract::TessBaseAPI* api = TextEngine::forThisThread().api();
    if (!api)
        return {TextOutcome::Unavailable, {}};
    TextReading reading;
    try {
        api->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
        if (api->Recognize(nullptr) != 0) {
            qWarning() << "Text recognition failed on a" << gray.width() << "x" << gray.height() << "image";
            api->Clear();
            return reading;
        }
        QStringList lines;
        const std::unique_ptr<tesseract::ResultIterator> line(api->GetIterator());
        if (line && !line->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                const std::unique_ptr<char[]> utf8(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
                const QString text = utf8 ? QString::fromUtf8(utf8.get()).trimmed() : QString();
                if (!text.isEmpty())
                    lines.append(text);
            } while (line->Next(tesseract::RIL_TEXTLINE));
        }
        reading = {TextOutcome::Read, lines.join(QLatin1Char(' ')).toLower()};
    } catch (const std::exception& error) {
        qWarning() << "Text recognition failed:" << error.what();
    }
    // Drops the image and results so the engine keeps no pointer into the caller's pixels.
    api->Clear();
    return reading;
}

} // namespace

PhotoSceneSignals detect(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage gray = luminance(image);
    const std::optional<bool> barcode = readsBarcode(gray);
    if (!barcode)
        return {};
    const TextReading text = readText(gray);
    if (text.outcome == TextOutcome::Failed)
        return {};
    return {*barcode, text.outcome == TextOutcome::Read && containsDocumentKeyword(text.loweredText)};
}

PhotoSceneSignals detect(const QImage& image, Wanted wanted)
{
    if (image.isNull())
        return {};
    const QImage gray = luminance(image);
    if (wanted == Wanted::barcode)
        return {readsBarcode(gray).value_or(false), false};
    const TextReading text = readText(gray);
    return {false, text.outcome == TextOutcome::Read && containsDocumentKeyword(text.loweredText)};
}

QString recognizedText(const QImage& image)
{
    if (image.isNull())
        return {};
    return readText(luminance(image)).loweredText;
}

const QStringList& documentKeywords()
{
    static const QStringList keywords = {
        L10N_VERBATIM("发票"),     L10N_VERBATIM("快递"),     L10N_VERBATIM("运单"),
        L10N_VERBATIM("取件"),     L10N_VERBATIM("身份证"),   L10N_VERBATIM("收据"),
        L10N_VERBATIM("订单"),     QStringLiteral("invoice"),  QStringLiteral("receipt"),
        QStringLiteral("tracking"), QStringLiteral("identity"),
    };
    return keywords;
}

bool containsDocumentKeyword(const QString& loweredText)
{
    for (const QString& keyword : documentKeywords()) {
        if (loweredText.contains(keyword))
            return true;
    }
    return false;
}

} // namespace PhotoSceneSignalDetector
