/*
 * Gives both disk tool screens their Trash, folder resolution and short texts, worked out at each
 * call.
 */
#include "Features/Organization/DiskTools/DiskToolSupport.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/JunkEnvironment.h"

#include <QDir>
#include <QFileInfo>

TrashMover DiskToolSupport::userTrash()
{
    const JunkEnvironment environment = JunkEnvironment::fromProcess();
    return TrashMover(environment.dataHome + QStringLiteral("/Trash"), environment.trashTopdirs);
}

QString DiskToolSupport::resolvedFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // canonicalFilePath() is empty for a path that does not exist, which selects the fallback
    // below.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString DiskToolSupport::namedFiles(const QStringList& names)
{
    // Five names give the first three and a count of 2; three or fewer get no suffix.
    QString text = names.mid(0, 3).join(AppLocalization::string(QStringLiteral("list.separator")));
    if (names.size() > 3)
        text += AppLocalization::format(QStringLiteral("large-file.etc-suffix"), {qint64(names.size() - 3)});
    return text;
}

QString DiskToolSupport::interruptedText()
{
    return AppLocalization::string(QStringLiteral("junk.error.interrupted"));
}
