// The source folders are floors: Features above Shared above Platform above Core, with main.cpp
// and TolvaneApp on top. A file may include only from its own floor and the floors below, so
// what several features share has to move down to the floor that serves them.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The floor of a path relative to src/; -1 for files outside the four folders (the top).
int floorOf(const QString& relativePath)
{
    static const QStringList floors{QStringLiteral("Core/"), QStringLiteral("Platform/"), QStringLiteral("Shared/"),
                                    QStringLiteral("Features/")};
    for (int i = 0; i < floors.size(); ++i)
        if (relativePath.startsWith(floors.at(i)))
            return i;
    return int(floors.size());
}

// "file:line: includes target" for every include that reaches a higher floor.
QStringList upwardIncludes(const QString& sourceRoot)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    const QDir root(sourceRoot);
    QStringList found;
    QDirIterator it(sourceRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        const int own = floorOf(relative);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found << relative + QStringLiteral(": unreadable");
            continue;
        }
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            const QRegularExpressionMatch m = include.match(QString::fromUtf8(file.readLine()));
            if (!m.hasMatch())
                continue;
            const QString target = m.captured(1);
            // A bare name is a neighbour in the same folder; only floor-qualified paths can climb.
            if (!target.contains(u'/') && !target.startsWith(QStringLiteral("TolvaneApp")))
                continue;
            if (floorOf(target) > own)
                found << QStringLiteral("%1:%2: includes %3").arg(relative).arg(line).arg(target);
        }
    }
    found.sort();
    return found;
}

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

TEST(LayerOrder, NoSourceIncludesAHigherFloor)
{
    const QStringList found = upwardIncludes(QStringLiteral(TOLVANE_SOURCE_DIR "/src"));
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST(LayerOrder, APlantedUpwardIncludeIsFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.path();
    write(src + QStringLiteral("/Core/Services/A.cpp"), "#include \"Core/Services/B.h\"\n#include <QString>\n");
    write(src + QStringLiteral("/Platform/Media/P.cpp"), "#include \"Core/Services/A.h\"\n\n  #include \"Shared/AppTheme.h\"\n");
    write(src + QStringLiteral("/Shared/S.cpp"), "#include \"Platform/Media/P.h\"\n#include \"Features/Home/X.h\"\n");
    write(src + QStringLiteral("/Features/Home/F.cpp"), "#include \"Features/Documents/D.h\"\n#include \"Shared/S.h\"\n");
    write(src + QStringLiteral("/Core/Models/M.cpp"), "#include \"TolvaneApp.h\"\n");
    write(src + QStringLiteral("/TolvaneApp.cpp"), "#include \"Features/Home/F.h\"\n");

    EXPECT_EQ(upwardIncludes(src), (QStringList{QStringLiteral("Core/Models/M.cpp:1: includes TolvaneApp.h"),
                                                QStringLiteral("Platform/Media/P.cpp:3: includes Shared/AppTheme.h"),
                                                QStringLiteral("Shared/S.cpp:2: includes Features/Home/X.h")}));
}
