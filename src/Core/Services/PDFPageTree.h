#pragma once

#include <cstddef>
#include <stdexcept>

class QPDF;

// A page tree that cannot be read: a node that contains itself, or no page tree at all.
class PDFPageTreeDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The page tree of a PDF read with qpdf, walked with an explicit stack rather than recursion, so
// a tree nested thousands of levels deep costs no more than a flat one and never exhausts a
// thread's stack. Renderers and writers are handed flat trees only: some readers hang on deep
// trees, and some trust a /Count that does not match the pages below it.
namespace PDFPageTree {
// How the tree stands.
struct Shape {
    std::size_t pages = 0;
    std::size_t depth = 0; // levels of page-tree nodes above the pages (1: flat)
    bool honest = true;    // every node's /Count is the number of pages below it
    bool clean = true;     // no page appears twice, every kid is a dictionary
};
// Throws PDFPageTreeDamaged.
Shape inspect(QPDF& pdf);
// Whether renderers may be handed the tree as it stands: honest, clean and at most
// `kMaxRenderDepth` levels deep.
constexpr std::size_t kMaxRenderDepth = 16;
bool isSound(const Shape& shape);

// Makes the tree flat: the root node's /Kids lists every page in order, its /Count is their
// number and each page's /Parent is the root. Attributes the pages inherited (/Resources,
// /MediaBox, /CropBox, /Rotate) become their own first; a page listed twice gets a copy of its
// own; kids that are no dictionaries are left out. qpdf's page cache is refreshed. Returns the
// page count. Throws PDFPageTreeDamaged.
std::size_t flatten(QPDF& pdf);
} // namespace PDFPageTree
