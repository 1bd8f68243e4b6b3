/*
 * Turns file lists and text into clipboard data and xdg-email arguments, without launching a
 * program itself. Paths go through absolutePath first, so relative ones are resolved against the
 * current directory at the time of the call.
 */
#include "Platform/Desktop/ShareActions.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString absolutePath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}
} // namespace

QList<QUrl> ShareActions::fileUrls(const QStringList& paths)
{
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(absolutePath(path));
    return urls;
}

std::unique_ptr<QMimeData> ShareActions::clipboardData(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    const QList<QUrl> urls = fileUrls(paths);
    data->setUrls(urls);
    QStringList absolute;
    for (const QString& path : paths)
        absolute << absolutePath(path);
    data->setText(absolute.join(u'\n'));
    QByteArray gnome = QByteArrayLiteral("copy");
    for (const QUrl& url : urls)
        gnome += '\n' + url.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return data;
}

QString ShareActions::mailProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

QStringList ShareActions::mailDraftArguments(const QStringList& paths)
{
    QStringList arguments;
    for (const QString& path : paths)
        arguments << QStringLiteral("--attach") << absolutePath(path);
    return arguments;
}

QStringList ShareActions::mailTextDraftArguments(const QString& text)
{
    return {QStringLiteral("--utf8"), QStringLiteral("--body"), text};
}
