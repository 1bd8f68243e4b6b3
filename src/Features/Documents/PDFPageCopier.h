#pragma once

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class QPDF;
class QPDFAcroFormDocumentHelper;
class QPDFOutlineDocumentHelper;
class QPDFPageObjectHelper;

// One input document of an assembly, opened by the caller and kept open while the output is
// written (its objects are copied lazily).
struct PDFCopySource {
    QPDF* pdf = nullptr;
    const std::vector<QPDFPageObjectHelper>* pages = nullptr;
};

// A bookmark of an input: the source it belongs to and its outline item.
using PDFBookmarkKey = std::pair<size_t, QPDFObjGen>;

// Copies pages of input documents into a new document with what hangs on them, as qpdf's own page
// selection does: widget annotations and their form fields go into the new document's form
// (field names that clash between inputs renamed), every copy of a page gets annotations of its
// own, internal links are pointed at the copied pages once all are in (a link to a page left
// out is removed), and the bookmarks whose pages are kept are rebuilt in the inputs' order.
class PDFPageCopier {
public:
    PDFPageCopier(QPDF& out, std::vector<PDFCopySource> sources);
    ~PDFPageCopier();
    PDFPageCopier(const PDFPageCopier&) = delete;
    PDFPageCopier& operator=(const PDFPageCopier&) = delete;

    // Appends page `pageIndex` of source `sourceIndex` (both checked by the caller).
    void addPage(size_t sourceIndex, size_t pageIndex);
    // Once every page is in: links pointed at their copied targets, bookmarks and the form's
    // document-wide settings written.
    void finish();

    // Links removed because their target page is not in this document.
    qint64 droppedLinks() const { return m_droppedLinks; }
    // Pages whose form fields could not be carried over (damaged annotations): they keep the
    // fields' looks, no longer fillable.
    qint64 unkeptFormPages() const { return m_unkeptFormPages; }
    // The inputs' bookmarks whose page is in this document.
    const std::set<PDFBookmarkKey>& keptBookmarks() const { return m_keptBookmarks; }

    // Every bookmark of `pdf` that leads to one of its pages.
    static std::set<QPDFObjGen> bookmarksWithPage(QPDF& pdf);

private:
    struct Copy {
        size_t source;
        QPDFObjGen sourcePage;
        QPDFObjectHandle page;
        // The targets of the page's internal links, by annotation index: the source page and
        // the view after it in the destination array.
        std::map<size_t, std::pair<QPDFObjGen, std::vector<QPDFObjectHandle>>> linkTargets;
    };
    QPDFObjectHandle copiedPage(size_t source, QPDFObjGen sourcePage) const;
    void pointLinks(Copy& copy);
    void writeOutlines();
    QPDFAcroFormDocumentHelper& sourceForms(size_t source);
    QPDFOutlineDocumentHelper& sourceOutlines(size_t source);

    QPDF& m_out;
    std::vector<PDFCopySource> m_sources;
    std::unique_ptr<QPDFAcroFormDocumentHelper> m_outForms;
    std::vector<std::unique_ptr<QPDFAcroFormDocumentHelper>> m_sourceForms;
    std::vector<std::unique_ptr<QPDFOutlineDocumentHelper>> m_sourceOutlines;
    std::vector<Copy> m_copies;
    // The first copy of each source page.
    std::map<PDFBookmarkKey, QPDFObjectHandle> m_firstCopies;
    std::vector<size_t> m_sourceOrder;
    std::set<PDFBookmarkKey> m_keptBookmarks;
    qint64 m_droppedLinks = 0;
    qint64 m_unkeptFormPages = 0;
};
