/*
 * Checks and rebuilds the page tree of a PDF held by qpdf. One depth-first walk serves both jobs
 * and reports pages and finished nodes through callbacks: inspection only compares what it meets
 * with what the nodes claim, while flattening collects the pages and copies inherited attributes
 * into them. The old nodes keep their /Kids until the walk is over, and only then is the root
 * rewritten to list the pages directly.
 */
#include "Core/Services/PDFPageTree.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const std::array<const char*, 4> kInheritable = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

using Inherited = std::map<std::string, QPDFObjectHandle>;

QPDFObjectHandle rootNode(QPDF& pdf)
{
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!root.isDictionary())
        throw PDFPageTreeDamaged("the document has no page tree");
    return root;
}

// Goes by /Kids alone, not /Type, so a dictionary without a /Kids array counts as a page.
bool isNode(QPDFObjectHandle& object)
{
    return object.getKey("/Kids").isArray();
}

// One node on the walk: the kids still to visit, and what its pages inherit.
struct Frame {
    QPDFObjectHandle node;
    int nextKid = 0;
    int kidCount = 0;
    std::size_t pagesBefore = 0; // pages found before the node was entered
    Inherited inherited;
};

// Starts from a copy of the outer attributes and lets the node's own replace them, so the nearest
// value wins: under a root with /Rotate 90, a node with /Rotate 0 gives its pages 0.
Frame enter(QPDFObjectHandle node, const Inherited& outer, std::size_t pagesBefore)
{
    Frame frame{node, 0, node.getKey("/Kids").getArrayNItems(), pagesBefore, outer};
    for (const char* key : kInheritable)
        if (node.hasKey(key))
            frame.inherited[key] = node.getKey(key);
    return frame;
}

// Walks the tree in page order, calling `page` with each leaf and what it inherits, and
// `leave` with each node and the number of pages below it.
void walk(QPDF& pdf, const std::function<void(QPDFObjectHandle, Inherited&)>& page,
          const std::function<void(QPDFObjectHandle&, std::size_t pages, std::size_t depth)>& leave,
          std::size_t& pageCount, bool& clean)
{
    QPDFObjectHandle root = rootNode(pdf);
    // Nodes stay in this set after they are left, so one reached a second time is refused even
    // when it is a sibling and not an ancestor.
    std::set<QPDFObjGen> nodes;
    if (root.isIndirect())
        nodes.insert(root.getObjGen());
    std::vector<Frame> stack;
    stack.push_back(enter(root, {}, 0));
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.nextKid >= frame.kidCount) {
            // A node entered after 3 pages and left after 8 has 5 below it. The stack still holds
            // the node here, so its size is the node's depth, 1 for the root.
            leave(frame.node, pageCount - frame.pagesBefore, stack.size());
            stack.pop_back();
            continue;
        }
        QPDFObjectHandle kid = frame.node.getKey("/Kids").getArrayItem(frame.nextKid++);
        if (!kid.isDictionary()) {
            clean = false;
            continue;
        }
        if (isNode(kid)) {
            if (kid.isIndirect() && !nodes.insert(kid.getObjGen()).second)
                throw PDFPageTreeDamaged("the page tree contains itself");
            // Built before the push, which may move the stack's storage and leave `frame`
            // dangling.
            Frame inner = enter(kid, frame.inherited, pageCount);
            stack.push_back(std::move(inner));
            continue;
        }
        page(kid, frame.inherited);
        ++pageCount;
    }
}

} // namespace

PDFPageTree::Shape PDFPageTree::inspect(QPDF& pdf)
{
    Shape shape;
    std::set<QPDFObjGen> pages;
    walk(
        pdf,
        [&](QPDFObjectHandle page, Inherited&) {
            // A page that is a direct object has no number to tell it apart by, so it counts as
            // unclean too.
            if (!page.isIndirect() || !pages.insert(page.getObjGen()).second)
                shape.clean = false;
        },
        [&](QPDFObjectHandle& node, std::size_t below, std::size_t depth) {
            shape.depth = std::max(shape.depth, depth);
            QPDFObjectHandle count = node.getKey("/Count");
            // The sign is tested before the cast, which would turn a negative count into a huge
            // one.
            if (!count.isInteger() || count.getIntValue() < 0 || std::size_t(count.getIntValue()) != below)
                shape.honest = false;
        },
        shape.pages, shape.clean);
    return shape;
}

bool PDFPageTree::isSound(const Shape& shape)
{
    return shape.honest && shape.clean && shape.depth <= kMaxRenderDepth;
}

std::size_t PDFPageTree::flatten(QPDF& pdf)
{
    std::vector<QPDFObjectHandle> pages;
    std::set<QPDFObjGen> seen;
    std::size_t count = 0;
    bool clean = true;
    walk(
        pdf,
        [&](QPDFObjectHandle page, Inherited& inherited) {
            if (!page.isIndirect())
                page = pdf.makeIndirectObject(page);
            else if (!seen.insert(page.getObjGen()).second)
                page = pdf.makeIndirectObject(page.shallowCopy()); // the same page listed again
            // Also records the number of a page just made indirect; for a page met the first time
            // this changes nothing.
            seen.insert(page.getObjGen());
            for (auto& [key, value] : inherited) {
                if (page.hasKey(key))
                    continue;
                // Shared by reference from now on, so each page does not get a copy of its own.
                if (!value.isIndirect() && (value.isDictionary() || value.isArray()))
                    value = pdf.makeIndirectObject(value);
                // `value` refers into the walk's frame, so later pages of the same node reuse the
                // object made above.
                page.replaceKey(key, value);
            }
            page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            pages.push_back(page);
        },
        [](QPDFObjectHandle&, std::size_t, std::size_t) {}, count, clean);

    QPDFObjectHandle root = rootNode(pdf);
    // Nothing is lost here, as each page already carries these values itself.
    for (const char* key : kInheritable)
        root.removeKey(key);
    root.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    root.replaceKey("/Kids", QPDFObjectHandle::newArray(pages));
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
    for (QPDFObjectHandle& page : pages)
        page.replaceKey("/Parent", root);
    // qpdf keeps its own page list, which direct edits to /Kids do not update.
    pdf.updateAllPagesCache();
    return pages.size();
}
