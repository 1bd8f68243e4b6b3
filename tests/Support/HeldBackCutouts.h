#pragma once

// A wide evaluation set for the background cut-out: real subjects whose alpha is exact, laid over
// every packaged photograph (HeldBackScenes::photos), with the truth known to the pixel. The
// subjects are everything the machine's packages ship with a true outline: the potted plant with
// its hand-made matte (opencv-doc), the drawings shipped with their alpha (ruby-rmagick-doc), the
// 512-pixel device, place and file icons (adwaita-icon-theme) and objects, food, plants and animals
// of the colour emoji font (fonts-noto-color-emoji). Subjects and photographs are each split in
// two halves: limits are fitted on one (`fit`) and the figures reported on the other
// (`heldBack`), which nothing is tuned to. A scene varies the frame (landscape and portrait, 4:3
// and 16:9), the subject's size (its box 20 to 60 % of the frame), its place (anywhere, or standing
// on the foot of the frame), and the light on the subject and on the whole; then it is
// photographed (slight blur, noise, JPEG). The same half and index always give the same scene.

#include "Support/HeldBackScenes.h"
#include "Support/SubjectScenes.h"

#include <QImage>
#include <QList>
#include <QString>

namespace HeldBackCutouts {

using HeldBackScenes::Half;

struct Subject {
    QString name;
    QImage cutout; // ARGB32 cut to its alpha's bounds; the alpha is the truth
    bool standsOnBottom = false;
};

// The subjects of one half (alternate entries of the whole sorted list). Subjects whose package
// is missing are left out.
QList<Subject> subjects(Half half);

// Scene `index` of a half: a subject of that half on a photograph of that half. The scene's truth
// is Grayscale8 (the subject's alpha where it lies). Without `withSubject` the same photograph, frame
// and light with nothing laid on it (no subject to find; a landscape, a wall, a desk).
SubjectScene scene(Half half, int index, bool withSubject = true);

} // namespace HeldBackCutouts
