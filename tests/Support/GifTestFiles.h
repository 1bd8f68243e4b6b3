/*
 * Decodes a whole GIF into memory, copies out a few plain values and frees the giflib data before
 * returning; a file that cannot be opened or decoded gives nullopt.
 */
#pragma once

// Animated GIFs read back with giflib: the screen size, each frame's delay and the loop block.

#include <QFile>
#include <QList>
#include <QString>

#include <gif_lib.h>

#include <cstring>
#include <optional>

namespace GifTestFiles {

struct GifFacts {
    int imageCount = 0;
    int width = 0;
    int height = 0;
    // In hundredths of a second. A frame without a graphics control block adds no entry, so the
    // list can be shorter than imageCount.
    QList<int> delays;
    std::optional<int> loop; // none: no loop block
};

inline std::optional<GifFacts> readGif(const QString& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        return std::nullopt;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return std::nullopt;
    }
    GifFacts facts;
    facts.width = gif->SWidth;
    facts.height = gif->SHeight;
    facts.imageCount = gif->ImageCount;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock block;
        if (DGifSavedExtensionToGCB(gif, i, &block) == GIF_OK)
            facts.delays << block.DelayTime;
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& app = image.ExtensionBlocks[e];
            const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
            // The application block names the extension and the block after it holds the count,
            // low byte first: bytes 1, 44, 1 give 44 + 256 = 300. Zero means loop for ever.
            if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11
                && memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount >= 3)
                facts.loop = data.Bytes[1] | (data.Bytes[2] << 8);
        }
    }
    DGifCloseFile(gif, &error);
    return facts;
}

} // namespace GifTestFiles
