/*
 * Keeps at most one Qt translator installed through a single process-wide State. apply() sets the
 * default locale, compares the wanted language with the one remembered, removes the old translator
 * and loads the new one. setDirectory() only stores the folder, which is read at the next load.
 */
#include "Core/Localization/QtTranslations.h"

#include "Core/Localization/AppLocalization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QtDebug>

namespace {

struct State {
    // The translator is a child of the application object and dies with it; QPointer then turns
    // null instead of dangling.
    QPointer<QTranslator> translator;
    QString installedLanguage;
    QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
};

State& state()
{
    static State s;
    return s;
}

} // namespace

QString QtTranslations::catalogueName(const QString& languageCode)
{
    if (languageCode == u"zh-Hans")
        return QStringLiteral("zh_CN");
    if (languageCode == u"zh-Hant")
        return QStringLiteral("zh_TW");
    return {};
}

QString QtTranslations::installedLanguage()
{
    return state().installedLanguage;
}

QString QtTranslations::directory()
{
    return state().directory;
}

void QtTranslations::setDirectory(const QString& directory)
{
    state().directory = directory;
}

bool QtTranslations::apply()
{
    State& s = state();
    QLocale::setDefault(AppLocalization::selectedLocale());

    const QString language = AppLocalization::currentLanguageCode();
    // English and a failed load leave the translator null, so neither ends here and a failed load
    // is tried again at the next call.
    if (s.translator && language == s.installedLanguage)
        return true;
    if (s.translator) {
        QCoreApplication::removeTranslator(s.translator);
        delete s.translator;
    }
    // Cleared before loading, so that no early return below leaves the old language reported as
    // installed.
    s.installedLanguage.clear();

    const QString catalogue = catalogueName(language);
    if (catalogue.isEmpty())
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qt_<name>" names Qt's base, multimedia and other module catalogues and loads them.
    if (!translator->load(QStringLiteral("qt_") + catalogue, s.directory)) {
        qWarning("Qt's own texts stay English: no catalogue qt_%s in %s", qPrintable(catalogue),
                 qPrintable(s.directory));
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    s.translator = translator;
    s.installedLanguage = language;
    return true;
}
