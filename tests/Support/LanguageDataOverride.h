/*
 * Redirects Tesseract's data folder through the environment and, over the same span, diverts Qt's
 * message handler to tally two kinds of warning. The constructor zeroes the shared static counters
 * and the destructor restores handler and variable, so only one instance may live at a time: a
 * second would save count() as its own predecessor.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <atomic>

// Points Tesseract at another language data folder and counts the text-recognition warnings, for engines
// that fresh threads set up meanwhile.
class LanguageDataOverride {
public:
    explicit LanguageDataOverride(const QString& folder)
        : m_hadPrefix(qEnvironmentVariableIsSet("TESSDATA_PREFIX")), m_previousPrefix(qgetenv("TESSDATA_PREFIX"))
    {
        qputenv("TESSDATA_PREFIX", QFile::encodeName(folder + QLatin1Char('/')));
        s_unavailable = 0;
        s_partial = 0;
        s_previousHandler = qInstallMessageHandler(count);
    }

    ~LanguageDataOverride()
    {
        qInstallMessageHandler(s_previousHandler);
        // qgetenv() returns an empty array both for an unset variable and for an empty one, so the
        // flag decides between putting back and unsetting.
        if (m_hadPrefix)
            qputenv("TESSDATA_PREFIX", m_previousPrefix);
        else
            qunsetenv("TESSDATA_PREFIX");
    }

    static int unavailableWarnings() { return s_unavailable; }
    static int partialWarnings() { return s_partial; }

private:
    static void count(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Counted warnings stop here; other messages go on to the earlier handler.
        if (type == QtWarningMsg && message.contains(QStringLiteral("Text recognition is unavailable")))
            ++s_unavailable;
        else if (type == QtWarningMsg && message.contains(QStringLiteral("Text recognition runs without")))
            ++s_partial;
        else if (s_previousHandler)
            s_previousHandler(type, context, message);
    }

    bool m_hadPrefix;
    QByteArray m_previousPrefix;
    // Atomic because Qt runs the handler on whichever thread logs.
    static inline std::atomic_int s_unavailable = 0;
    static inline std::atomic_int s_partial = 0;
    static inline QtMessageHandler s_previousHandler = nullptr;
};
