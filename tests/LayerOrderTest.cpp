// The source folders are floors: Features above Shared above Platform above Core, with main.cpp
// and TolvaneApp on top. A file may include only from its own floor and the floors below, so
// what several features share has to move down to the floor that serves them. Within the top
// floor, a feature folder (Home, Organization, …) includes no other feature folder: only the
// router and the screen table at the Features root reach every feature.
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

struct Include {
    QString file; // relative to the source root
    int line = 0; // 0: the file could not be read
    QString target;
};

// Every quoted include of the headers and sources below `sourceRoot`, with the files that could
// not be read.
QList<Include> includesBelow(const QString& sourceRoot)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    const QDir root(sourceRoot);
    QList<Include> found;
    QDirIterator it(sourceRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found.append({relative, 0, {}});
            continue;
        }
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            const QRegularExpressionMatch m = include.match(QString::fromUtf8(file.readLine()));
            if (m.hasMatch())
                found.append({relative, line, m.captured(1)});
        }
    }
    return found;
}

// The include rules as a list of "file:line: includes target", sorted, of the includes `breaks`
// picks out; unreadable files are listed too.
template <typename Rule>
QStringList offending(const QString& sourceRoot, Rule breaks)
{
    QStringList found;
    for (const Include& include : includesBelow(sourceRoot)) {
        if (include.line == 0)
            found << include.file + QStringLiteral(": unreadable");
        else if (breaks(include.file, include.target))
            found << QStringLiteral("%1:%2: includes %3").arg(include.file).arg(include.line).arg(include.target);
    }
    found.sort();
    return found;
}

// Every include that reaches a higher floor.
QStringList upwardIncludes(const QString& sourceRoot)
{
    return offending(sourceRoot, [](const QString& file, const QString& target) {
        // A bare name is a neighbour in the same folder; only floor-qualified paths can climb.
        if (!target.contains(u'/') && !target.startsWith(QStringLiteral("TolvaneApp")))
            return false;
        return floorOf(target) > floorOf(file);
    });
}

// The feature folder a path relative to src/ lies in ("Home" for "Features/Home/…"); empty at
// the Features root and outside Features.
QString featureOf(const QString& relativePath)
{
    static const QString features = QStringLiteral("Features/");
    if (!relativePath.startsWith(features))
        return {};
    const qsizetype slash = relativePath.indexOf(u'/', features.size());
    return slash < 0 ? QString() : relativePath.mid(features.size(), slash - features.size());
}

// Every include from inside one feature folder into another.
QStringList crossFeatureIncludes(const QString& sourceRoot)
{
    return offending(sourceRoot, [](const QString& file, const QString& target) {
        const QString own = featureOf(file);
        const QString reached = featureOf(target);
        return !own.isEmpty() && !reached.isEmpty() && reached != own;
    });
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
    write(src + QStringLiteral("/Platform/Media/P.cpp"),
          "#include \"Core/Services/A.h\"\n\n  #include \"Shared/AppTheme.h\"\n");
    write(src + QStringLiteral("/Shared/S.cpp"), "#include \"Platform/Media/P.h\"\n#include \"Features/Home/X.h\"\n");
    write(src + QStringLiteral("/Features/Home/F.cpp"),
          "#include \"Features/Documents/D.h\"\n#include \"Shared/S.h\"\n");
    write(src + QStringLiteral("/Core/Models/M.cpp"), "#include \"TolvaneApp.h\"\n");
    write(src + QStringLiteral("/TolvaneApp.cpp"), "#include \"Features/Home/F.h\"\n");

    EXPECT_EQ(upwardIncludes(src), (QStringList{QStringLiteral("Core/Models/M.cpp:1: includes TolvaneApp.h"),
                                                QStringLiteral("Platform/Media/P.cpp:3: includes Shared/AppTheme.h"),
                                                QStringLiteral("Shared/S.cpp:2: includes Features/Home/X.h")}));
}

TEST(LayerOrder, NoFeatureFolderIncludesAnother)
{
    const QStringList found = crossFeatureIncludes(QStringLiteral(TOLVANE_SOURCE_DIR "/src"));
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST(LayerOrder, APlantedIncludeOfASiblingFeatureIsFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.path();
    // Flagged: a sibling feature, also from a header and from a subfolder into one.
    write(src + QStringLiteral("/Features/Home/F.cpp"),
          "#include \"Features/Home/F.h\"\n#include \"Features/Documents/D.h\"\n");
    write(src + QStringLiteral("/Features/Conversion/C.h"), "#include \"Features/Documents/Scanner/Z.h\"\n");
    write(src + QStringLiteral("/Features/Organization/JunkCleaner/J.cpp"),
          "#include \"Features/Organization/SystemMonitor/M.h\"\n\n #include \"Features/Home/H.h\"\n");
    // Allowed: the own folder and its subfolders, the Features root, the floors below, neighbours.
    write(src + QStringLiteral("/Features/Documents/Scanner/Z.cpp"),
          "#include \"Features/Documents/D.h\"\n#include \"Features/ToolDestinationRouter.h\"\n"
          "#include \"Shared/AppTheme.h\"\n#include \"Z.h\"\n");
    // The router and the screen table reach every feature.
    write(src + QStringLiteral("/Features/ToolScreens.cpp"),
          "#include \"Features/Home/F.h\"\n#include \"Features/Documents/D.h\"\n");
    // A lower floor reaching a feature is the floor rule's to report, not this one's.
    write(src + QStringLiteral("/Shared/S.cpp"), "#include \"Features/Home/X.h\"\n");

    EXPECT_EQ(crossFeatureIncludes(src),
              (QStringList{QStringLiteral("Features/Conversion/C.h:1: includes Features/Documents/Scanner/Z.h"),
                           QStringLiteral("Features/Home/F.cpp:2: includes Features/Documents/D.h"),
                           QStringLiteral("Features/Organization/JunkCleaner/J.cpp:3: includes Features/Home/H.h")}));
}
