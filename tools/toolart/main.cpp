// Writes the tool illustration sheets: tolvane_toolart <output folder>.
#include "ToolArtPainter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

// Renders each sheet to a PNG named after it, stopping at the first failure and leaving earlier
// files in place; exits with 2 for wrong arguments, 1 for folder or write errors.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    // Qt has already removed its own options, such as -platform, leaving program name and folder.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tolvane_toolart <output folder>\n");
        return 2;
    }
    const QDir out(args.at(1));
    // Creates missing parent folders too, and succeeds if the folder already exists.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (const ToolArtwork& sheet : ToolArtPainter::sheets()) {
        const QString path = out.filePath(sheet.imageName + QStringLiteral(".png"));
        if (!ToolArtPainter::renderSheet(sheet).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s (%d x %d)\n", qPrintable(path), sheet.columns, sheet.rows);
    }
    return 0;
}
