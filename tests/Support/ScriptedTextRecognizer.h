#pragma once

// A text recogniser for screen and flow tests: pages are plain colours, and each page reads as
// the script given for its red channel (text, a failure, or a wait until the test opens a gate).

#include "Platform/Vision/TextRecognizer.h"
#include "Support/FakePhotoPicker.h"

#include <QColor>
#include <QHash>
#include <QImage>

#include <memory>
#include <mutex>

// Pages are plain colours; the recogniser reads a page by its red channel, as scripted.
inline QImage colourPage(int red, QSize size = QSize(40, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(red, 0, 0));
    return image;
}

class ScriptedRecognizer : public TextRecognizer {
public:
    struct Script {
        QString text;
        bool fails = false;
        std::shared_ptr<PhotoPickerGate> gate; // held until opened, deaf to cancellation
        bool unoriented = false;               // its way up is not found
    };
    void script(int red, const QString& text, bool fails = false, std::shared_ptr<PhotoPickerGate> gate = {})
    {
        std::lock_guard lock(m_mutex);
        m_scripts[red] = Script{text, fails, std::move(gate)};
    }
    // The page reads as `text`, but which way up it stands is not found.
    void scriptUnoriented(int red, const QString& text)
    {
        std::lock_guard lock(m_mutex);
        m_scripts[red] = Script{text, false, {}, true};
    }
    int calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    QList<RecognizedTextLine> recognize(const QImage& image, const TextRecognitionRequest&,
                                        const CancellationToken&) const override
    {
        Script script;
        {
            std::lock_guard lock(m_mutex);
            ++m_calls;
            script = m_scripts.value(qRed(image.pixel(0, 0)));
        }
        if (script.gate)
            script.gate->wait();
        if (script.fails)
            throw TextRecognitionFailed("scripted failure");
        QList<RecognizedTextLine> lines;
        for (const QString& line : script.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << RecognizedTextLine{line, {}, 1};
        return lines;
    }

    RecognizedPage recognizePage(const QImage& image, const TextRecognitionRequest& request,
                                 const CancellationToken& cancellation) const override
    {
        bool unoriented = false;
        {
            std::lock_guard lock(m_mutex);
            unoriented = m_scripts.value(qRed(image.pixel(0, 0))).unoriented;
        }
        RecognizedPage page{recognize(image, request, cancellation), 0};
        if (unoriented)
            page.quarterTurns.reset();
        return page;
    }

private:
    mutable std::mutex m_mutex;
    QHash<int, Script> m_scripts;
    mutable int m_calls = 0;
};
