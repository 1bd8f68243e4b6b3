/*
 * Copies chosen pages of several PDFs into one output and mends what ties pages together: form
 * fields, internal links and bookmarks. addPage() is called for one page at a time, in output
 * order; it appends the page, brings its annotations into the output's form and records where its
 * links led. finish() comes after the last page, because links and bookmarks can only be pointed
 * once the full set of copied pages is known. Both steps find a copy through one shared map, keyed
 * by source index and object number, since object numbers repeat between inputs.
 */
#include "Features/Documents/PDFPageCopier.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFOutlineObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <exception>

namespace {

// The explicit destination array of a link annotation that leads inside its own document (a
// named destination resolved); null for any other annotation or action.
QPDFObjectHandle internalLinkDestination(QPDFObjectHandle annotation, QPDFOutlineDocumentHelper& names)
{
    if (!annotation.isDictionary() || !annotation.getKey("/Subtype").isNameAndEquals("/Link"))
        return QPDFObjectHandle::newNull();
    // A link names its target either in /Dest or in the /D of a /GoTo action. The action is
    // consulted only when /Dest is absent, and any other kind of action leaves the destination
    // null.
    QPDFObjectHandle destination = annotation.getKey("/Dest");
    if (destination.isNull()) {
        QPDFObjectHandle action = annotation.getKey("/A");
        if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"))
            destination = action.getKey("/D");
    }
    // A name or a string is a key into the document's named destinations, not a destination
    // itself.
    if (destination.isName() || destination.isString())
        destination = names.resolveNamedDest(destination);
    // A named destination may be a dictionary that wraps the array in its own /D.
    if (destination.isDictionary())
        destination = destination.getKey("/D");
    // The first item must be a page object. A bare page number or a name that did not resolve
    // gives null here, and addPage() then records no target for the annotation.
    if (!destination.isArray() || destination.getArrayNItems() < 1 || !destination.getArrayItem(0).isDictionary())
        return QPDFObjectHandle::newNull();
    return destination;
}

// The view part of a destination array: everything after its page.
std::vector<QPDFObjectHandle> destinationView(QPDFObjectHandle destination)
{
    // For [page /XYZ 0 792 null] the view is [/XYZ 0 792 null]. An unexpected item becomes null
    // instead of being skipped, so the items after it keep their places.
    std::vector<QPDFObjectHandle> view;
    for (int i = 1; i < destination.getArrayNItems(); ++i) {
        QPDFObjectHandle item = destination.getArrayItem(i);
        // Names and numbers only: a view holds nothing else.
        view.push_back(item.isName() || item.isNumber() || item.isNull() ? item : QPDFObjectHandle::newNull());
    }
    return view;
}

// Joins a page of the output with a view read from an input. The view items are made anew as
// direct values, so the array holds no object of the input.
QPDFObjectHandle destinationArray(QPDFObjectHandle page, const std::vector<QPDFObjectHandle>& view)
{
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    array.appendItem(page);
    // Integers are tested before numbers because isNumber() is true for both; other numbers are
    // written with at most four decimals.
    for (QPDFObjectHandle item : view)
        array.appendItem(item.isName()      ? QPDFObjectHandle::newName(item.getName())
                         : item.isInteger() ? QPDFObjectHandle::newInteger(item.getIntValue())
                         : item.isNumber()  ? QPDFObjectHandle::newReal(item.getNumericValue(), 4)
                                            : QPDFObjectHandle::newNull());
    return array;
}

// Lets addPage() count a page as having lost its form fields only when it had some.
bool hasWidgets(QPDFObjectHandle annotations)
{
    if (!annotations.isArray())
        return false;
    for (QPDFObjectHandle annotation : annotations.aitems())
        if (annotation.isDictionary() && annotation.getKey("/Subtype").isNameAndEquals("/Widget"))
            return true;
    return false;
}

// A bookmark kept for the output, with the children kept under it.
struct OutlineNode {
    // Still an object of the input: writeOutlines() reads title, colour and style from it when it
    // makes the output's item.
    QPDFObjectHandle source;
    QPDFObjectHandle destination; // null when its own page is left out
    bool open = false;
    std::vector<OutlineNode> kids;
};

// The items shown under a node when it is open.
int visibleUnder(const OutlineNode& node)
{
    // A closed child counts as one and hides what is under it. Two children, one of them open with
    // three leaves, give 2 + 3 = 5, or 2 when that child is closed.
    int count = 0;
    for (const OutlineNode& kid : node.kids)
        count += 1 + (kid.open ? visibleUnder(kid) : 0);
    return count;
}

// Goes through the whole subtree, since a heading without a page can still have children that lead
// to one.
void collectBookmarksWithPage(QPDFOutlineObjectHelper item, std::set<QPDFObjGen>& into)
{
    if (item.getDestPage().isDictionary())
        into.insert(item.getObjectHandle().getObjGen());
    for (QPDFOutlineObjectHelper kid : item.getKids())
        collectBookmarksWithPage(kid, into);
}

} // namespace

// The helper lists are sized from m_sources, not from the parameter, which has been moved from by
// then; this relies on m_sources being declared before them. Their entries start null and are
// filled on first use.
PDFPageCopier::PDFPageCopier(QPDF& out, std::vector<PDFCopySource> sources)
    : m_out(out), m_sources(std::move(sources)), m_outForms(std::make_unique<QPDFAcroFormDocumentHelper>(out)),
      m_sourceForms(m_sources.size()), m_sourceOutlines(m_sources.size())
{
}

// Defined here because the unique_ptr members need the complete helper types, which the header
// only forward-declares.
PDFPageCopier::~PDFPageCopier() = default;

// Made when a page with annotations first needs it, then reused for later pages and by finish(),
// so an input's form is analysed once.
QPDFAcroFormDocumentHelper& PDFPageCopier::sourceForms(size_t source)
{
    std::unique_ptr<QPDFAcroFormDocumentHelper>& forms = m_sourceForms[source];
    if (!forms)
        forms = std::make_unique<QPDFAcroFormDocumentHelper>(*m_sources[source].pdf);
    return *forms;
}

// Serves two ends: resolving named destinations while pages are added, and reading the bookmarks
// in writeOutlines().
QPDFOutlineDocumentHelper& PDFPageCopier::sourceOutlines(size_t source)
{
    std::unique_ptr<QPDFOutlineDocumentHelper>& outlines = m_sourceOutlines[source];
    if (!outlines)
        outlines = std::make_unique<QPDFOutlineDocumentHelper>(*m_sources[source].pdf);
    return *outlines;
}

// Reads the link targets from the source page, appends the page, then repairs the annotations of
// the copy. Link targets are only recorded here; pointLinks() applies them later.
void PDFPageCopier::addPage(size_t sourceIndex, size_t pageIndex)
{
    const QPDFPageObjectHelper& from = (*m_sources[sourceIndex].pages)[pageIndex];
    QPDFObjectHandle fromPage = from.getObjectHandle();
    Copy copy{sourceIndex, fromPage.getObjGen(), {}, {}};

    // Where the page's links lead, read before the copy: a link to a page not yet copied is
    // copied with a null page.
    QPDFObjectHandle annotations = fromPage.getKey("/Annots");
    if (annotations.isArray()) {
        QPDFOutlineDocumentHelper& names = sourceOutlines(sourceIndex);
        const int count = annotations.getArrayNItems();
        for (int i = 0; i < count; ++i) {
            QPDFObjectHandle destination = internalLinkDestination(annotations.getArrayItem(i), names);
            if (!destination.isNull())
                copy.linkTargets[size_t(i)] = {destination.getArrayItem(0).getObjGen(), destinationView(destination)};
        }
    }

    // False appends after the existing pages, which is why the copy is the last page on the next
    // line.
    QPDFPageDocumentHelper(m_out).addPage(from, false);
    QPDFObjectHandle added = m_out.getAllPages().back();
    copy.page = added;
    if (annotations.isArray() && annotations.getArrayNItems() > 0) {
        // The annotations as the page copy brought them: shared with an earlier copy of the same
        // page, their fields outside the new document's form.
        QPDFObjectHandle plain = added.getKey("/Annots");
        // Gives this copy its own annotations and registers their fields in the output's form. It
        // replaces /Annots, so the array is read again below.
        try {
            m_outForms->fixCopiedAnnotations(added, fromPage, sourceForms(sourceIndex));
        } catch (const std::exception&) {
            // Damaged annotations: the page keeps what the copy brought, its fields no longer fillable.
            added.replaceKey("/Annots", plain);
            if (hasWidgets(annotations))
                ++m_unkeptFormPages;
        }
        // Each copy's annotations name the page they stand on (qpdf leaves the first copy's).
        QPDFObjectHandle own = added.getKey("/Annots");
        if (own.isArray())
            for (QPDFObjectHandle annotation : own.aitems())
                if (annotation.isDictionary() && annotation.hasKey("/P"))
                    annotation.replaceKey("/P", added);
    }
    // emplace() leaves an existing entry alone: when a page is copied twice, links and bookmarks
    // lead to its first copy.
    m_firstCopies.emplace(PDFBookmarkKey{sourceIndex, copy.sourcePage}, added);
    // Order of first use: pages taken from sources 2, 0, 2 give the order 2, 0, which is also the
    // order of their bookmarks.
    if (std::find(m_sourceOrder.begin(), m_sourceOrder.end(), sourceIndex) == m_sourceOrder.end())
        m_sourceOrder.push_back(sourceIndex);
    m_copies.push_back(std::move(copy));
}

// Null means that the source page was not added, which callers take as a link to drop or a
// bookmark without a destination.
QPDFObjectHandle PDFPageCopier::copiedPage(size_t source, QPDFObjGen sourcePage) const
{
    const auto found = m_firstCopies.find({source, sourcePage});
    return found == m_firstCopies.end() ? QPDFObjectHandle::newNull() : found->second;
}

// Matches the recorded targets to the copied annotations by index, so it must see /Annots before
// anything is removed from it.
void PDFPageCopier::pointLinks(Copy& copy)
{
    if (copy.linkTargets.empty())
        return;
    QPDFObjectHandle annotations = copy.page.getKey("/Annots");
    if (!annotations.isArray())
        return;
    // The copy keeps the annotations in their order, so an index names the same link.
    std::vector<QPDFObjectHandle> kept;
    bool removed = false;
    const int count = annotations.getArrayNItems();
    for (int i = 0; i < count; ++i) {
        QPDFObjectHandle annotation = annotations.getArrayItem(i);
        const auto target = copy.linkTargets.find(size_t(i));
        // Annotations without a recorded target, such as web links, notes and form fields, pass
        // through as they are.
        if (target == copy.linkTargets.end() || !annotation.isDictionary()) {
            kept.push_back(annotation);
            continue;
        }
        QPDFObjectHandle page = copiedPage(copy.source, target->second.first);
        if (page.isNull()) {
            // Its page is not in this document: a link that leads nowhere goes.
            ++m_droppedLinks;
            removed = true;
            continue;
        }
        QPDFObjectHandle destination = destinationArray(page, target->second.second);
        // The target goes back where the link had it. A new action holds just /S and /D, so other
        // entries of the copied action are left behind.
        if (annotation.hasKey("/Dest")) {
            annotation.replaceKey("/Dest", destination);
        } else {
            QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
            action.replaceKey("/S", QPDFObjectHandle::newName("/GoTo"));
            action.replaceKey("/D", destination);
            annotation.replaceKey("/A", action);
        }
        kept.push_back(annotation);
    }
    if (removed)
        copy.page.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
}

// Links wait until now because a link on the first page may lead to the last. Run it once: a
// second run would match old indexes against an /Annots that may have become shorter.
void PDFPageCopier::finish()
{
    for (Copy& copy : m_copies)
        pointLinks(copy);
    writeOutlines();
    if (m_outForms->hasAcroForm()) {
        // A form whose fields were filled without their looks asks readers to draw them.
        for (size_t source : m_sourceOrder)
            if (sourceForms(source).getNeedAppearances())
                m_outForms->setNeedAppearances(true);
    }
}

// Works in two passes: the first picks the bookmarks to keep into a tree in memory, the second
// writes that tree. Open and closed counts need the pruned tree, so the inputs' own counts cannot
// be reused.
void PDFPageCopier::writeOutlines()
{
    std::vector<OutlineNode> top;
    const auto keep = [&](const auto& self, size_t source, QPDFOutlineObjectHelper item,
                          std::vector<OutlineNode>& into) -> void {
        OutlineNode node;
        node.source = item.getObjectHandle();
        // A positive count marks an item shown open; a negative one, or zero for an item without
        // children, counts as closed.
        node.open = item.getCount() > 0;
        QPDFObjectHandle destination = item.getDest();
        if (destination.isArray() && destination.getArrayNItems() >= 1 && destination.getArrayItem(0).isDictionary()) {
            QPDFObjectHandle page = copiedPage(source, destination.getArrayItem(0).getObjGen());
            if (!page.isNull()) {
                node.destination = destinationArray(page, destinationView(destination));
                // Headings kept merely for their children are not recorded, as their own page is
                // absent.
                m_keptBookmarks.insert({source, node.source.getObjGen()});
            }
        }
        for (QPDFOutlineObjectHelper kid : item.getKids())
            self(self, source, kid, node.kids);
        // A bookmark whose page is left out stays as a heading while bookmarks under it are kept.
        if (node.destination.isInitialized() || !node.kids.empty())
            into.push_back(std::move(node));
    };
    for (size_t source : m_sourceOrder) {
        QPDFOutlineDocumentHelper& outlines = sourceOutlines(source);
        if (!outlines.hasOutlines())
            continue;
        for (QPDFOutlineObjectHelper item : outlines.getTopLevelOutlines())
            keep(keep, source, item, top);
    }
    if (top.empty())
        return;

    // Writes one level of siblings, chaining them with /Prev and /Next. /First is set once, while
    // /Last is overwritten by each item and so ends on the last.
    const auto link = [&](const auto& self, QPDFObjectHandle parent, std::vector<OutlineNode>& nodes) -> void {
        QPDFObjectHandle previous;
        for (OutlineNode& node : nodes) {
            // Indirect, because parent, neighbours and children refer to one another in cycles.
            QPDFObjectHandle item = m_out.makeIndirectObject(QPDFObjectHandle::newDictionary());
            QPDFObjectHandle title = node.source.getKey("/Title");
            item.replaceKey("/Title", QPDFObjectHandle::newString(title.isString() ? title.getStringValue() : ""));
            item.replaceKey("/Parent", parent);
            if (node.destination.isInitialized())
                item.replaceKey("/Dest", node.destination);
            // Its colour and style, as the reader showed them.
            QPDFObjectHandle colour = node.source.getKey("/C");
            if (colour.isArray() && colour.getArrayNItems() == 3) {
                QPDFObjectHandle copied = QPDFObjectHandle::newArray();
                for (int i = 0; i < 3; ++i) {
                    QPDFObjectHandle c = colour.getArrayItem(i);
                    copied.appendItem(QPDFObjectHandle::newReal(c.isNumber() ? c.getNumericValue() : 0, 4));
                }
                item.replaceKey("/C", copied);
            }
            if (QPDFObjectHandle style = node.source.getKey("/F"); style.isInteger())
                item.replaceKey("/F", QPDFObjectHandle::newInteger(style.getIntValue()));
            if (previous.isInitialized()) {
                previous.replaceKey("/Next", item);
                item.replaceKey("/Prev", previous);
            } else {
                parent.replaceKey("/First", item);
            }
            parent.replaceKey("/Last", item);
            if (!node.kids.empty()) {
                self(self, item, node.kids);
                // The sign carries the state: a closed heading with two leaves gets -2, an open
                // one 2.
                const int shown = visibleUnder(node);
                item.replaceKey("/Count", QPDFObjectHandle::newInteger(node.open ? shown : -shown));
            }
            previous = item;
        }
    };
    QPDFObjectHandle root = m_out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    root.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    link(link, root, top);
    // Counts the rows visible at first: two top items, one open with three leaves, give 2 + 3 = 5.
    int shown = 0;
    for (const OutlineNode& node : top)
        shown += 1 + (node.open ? visibleUnder(node) : 0);
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(shown));
    m_out.getRoot().replaceKey("/Outlines", root);
}

// Keys carry no source index, unlike those of keptBookmarks(), so a caller comparing the two must
// add it.
std::set<QPDFObjGen> PDFPageCopier::bookmarksWithPage(QPDF& pdf)
{
    std::set<QPDFObjGen> bookmarks;
    QPDFOutlineDocumentHelper outlines(pdf);
    if (outlines.hasOutlines())
        for (QPDFOutlineObjectHelper item : outlines.getTopLevelOutlines())
            collectBookmarksWithPage(item, bookmarks);
    return bookmarks;
}
