/*
 * Checks that symbol names used by the program lead to drawable SVG resources. Names are gathered
 * by scanning the source text with regular expressions and by walking the tool and sidebar tables,
 * then looked up in SymbolImage's mapping. The later tests draw the mapped symbols, and compare
 * repeated and concurrent drawings with one made directly by QSvgRenderer.
 */
#include "Core/Models/ToolDefinition.h"
#include "Features/Home/SidebarDestination.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QDirIterator>
#include <QFuture>
#include <QPainter>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {
// Symbol names written as literal arguments of SymbolImage calls in the sources.
QSet<QString> symbolNamesInSources()
{
    // Captures the text between the quotes when the literal is the first argument, bare, with a u
    // prefix or inside QStringLiteral: SymbolImage::icon(u"gear") would give gear. A name passed
    // through a variable does not match, which is why the test below also walks the tables that
    // hold such names.
    static const QRegularExpression pattern(
        QStringLiteral(R"re(SymbolImage::(?:image|icon|resourcePath)\(\s*(?:QStringLiteral\(|u)?"([^"]+)")re"));
    QSet<QString> names;
    QDirIterator it(QStringLiteral(TOLVANE_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            for (auto m = pattern.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();)
                names.insert(m.next().captured(1));
    }
    return names;
}
} // namespace

TEST(SymbolImage, EveryUsedSymbolHasAMapping)
{
    QSet<QString> used = symbolNamesInSources();
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()})
        for (const ToolDefinition& t : *list)
            used.insert(t.systemImage);
    for (const SidebarDestination& d : SidebarDestination::allDestinations())
        used.insert(d.symbol());
    // Added by hand, so it is checked even if neither the scan nor the tables yield it.
    used.insert(QStringLiteral("wrench.and.screwdriver"));
    QStringList missing;
    for (const QString& name : used)
        if (!SymbolImage::hasMapping(name))
            missing << name;
    // QSet has no stable order; sorting keeps the failure message the same from run to run.
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u", ").toStdString();
}

TEST(SymbolImage, SymbolTablesInDataFilesAreMapped)
{
    // Files whose dotted literals are all symbol names (rows of process and monitor tables).
    static const QRegularExpression dotted(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re"));
    QStringList missing;
    for (const char* file : {"src/Platform/SystemMonitor/KnownProcessTable.cpp", "src/Shared/MonitorDisplay.cpp"}) {
        QFile f(QStringLiteral(TOLVANE_SOURCE_DIR "/") + QString::fromUtf8(file));
        // Stops here if the file moved, because an unread table would otherwise pass with nothing
        // checked.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        for (auto m = dotted.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();) {
            const QString name = m.next().captured(1);
            // Literals that start with com. have the same dotted shape but are not looked up as
            // symbols.
            if (!name.startsWith(u"com.") && !SymbolImage::hasMapping(name))
                missing << name;
        }
    }
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u", ").toStdString();
}

TEST(SymbolImage, EveryMappedSvgIsEmbeddedAndDraws)
{
    for (const QString& name : SymbolImage::mappedNames()) {
        EXPECT_TRUE(QFile::exists(SymbolImage::resourcePath(name))) << name.toStdString();
        const QImage img = SymbolImage::image(name, QSize(24, 24), Qt::red);
        // Counts pixels that are not fully transparent; an SVG that loads but draws nothing would
        // stay at 0.
        int painted = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                painted += qAlpha(img.pixel(x, y)) > 0;
        EXPECT_GT(painted, 10) << name.toStdString();
    }
}

TEST(SymbolImage, UnknownNamesDrawAMarkNotNothing)
{
    EXPECT_FALSE(SymbolImage::hasMapping(QStringLiteral("no.such.symbol")));
    // An unknown name still resolves to an existing resource, so a caller gets a picture even
    // without a mapping.
    EXPECT_TRUE(QFile::exists(SymbolImage::resourcePath(QStringLiteral("no.such.symbol"))));
}

// A symbol drawn again at another size and colour, and from several threads at once, is the
// picture an SVG renderer of its own draws: nothing of an earlier drawing carries over.
TEST(SymbolImage, RedrawnSymbolsMatchAFreshDrawingAtEverySizeAndColour)
{
    const QString name = QStringLiteral("doc.text.magnifyingglass");
    // The reference drawing: a new renderer each time, so it cannot hold anything from an earlier
    // size or colour.
    const auto fresh = [&](int side, const QColor& color) {
        QImage img(QSize(side, side), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QSvgRenderer renderer(SymbolImage::resourcePath(name));
        EXPECT_TRUE(renderer.isValid());
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QSizeF box = renderer.defaultSize();
        // Fits the SVG's box into the square and centres it: a 20 by 10 box at side 64 becomes 64
        // by 32, drawn 16 pixels down.
        box.scale(QSizeF(side, side), Qt::KeepAspectRatio);
        renderer.render(&p, QRectF((side - box.width()) / 2.0, (side - box.height()) / 2.0, box.width(), box.height()));
        // SourceIn keeps the alpha already drawn and replaces its colour, which tints the shape
        // and leaves the background transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), color);
        return img;
    };
    // Side 64 comes twice with different colours and another size between, so a picture kept by
    // size alone would show the wrong colour.
    const QList<std::pair<int, QColor>> cases{
        {64, QColor(Qt::red)}, {17, QColor(Qt::blue)}, {64, QColor(0, 128, 0, 200)}, {33, QColor(Qt::black)}};
    for (const auto& [side, color] : cases) {
        const QImage drawn = SymbolImage::image(name, QSize(side, side), color, 1.0);
        // Both sides need the same pixel format before QImage's comparison is meaningful.
        EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied), fresh(side, color)) << side;
    }
    // Sixteen sides, 40 to 55, none of them drawn above, so the threads start on sizes new to this
    // test.
    QList<QFuture<QImage>> runs;
    for (int side = 40; side < 56; ++side)
        runs << QtConcurrent::run(
            [name, side] { return SymbolImage::image(name, QSize(side, side), Qt::darkCyan, 1.0); });
    for (int i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].result().convertToFormat(QImage::Format_ARGB32_Premultiplied), fresh(40 + i, Qt::darkCyan))
            << 40 + i;
}
