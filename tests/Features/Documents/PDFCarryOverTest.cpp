// Merge, split and the page organiser keep a document's form, its internal links and the
// bookmarks of the pages they keep, read back with qpdf; what they cannot keep is reported.

#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/PDFPageOrganizerService.h"
#include "Features/Documents/PDFService.h"
#include "Support/PDFTestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFOutlineObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>

namespace PDFCarryOverTestCases {

// Takes the edges in PDF order, with the origin at the lower left of the page.
QPDFObjectHandle rect(double left, double bottom, double right, double top)
{
    return QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(left, bottom, right, top));
}

// Four pages; page 1 holds a filled text field "name" = "Ada", a link to page 3 and a link to
// page 4 through a named destination. Bookmarks: "Chapter 1" (page 1), "Chapter 2" (page 2) with
// "Section 2.1" (page 3) under it, and "Chapter 4" (page 4).
void writeFormWithLinksAndBookmarks(const QString& path)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    // Keeps the page objects by zero-based position, so page[2] is the page the bookmarks and
    // links call page 3.
    std::vector<QPDFObjectHandle> page;
    for (int n = 1; n <= 4; ++n) {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        dict.replaceKey("/MediaBox", rect(0, 0, 300, 400));
        // The content is a PDF comment, which draws nothing but travels with the page and
        // identifies it after merging or reordering.
        dict.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "% page " + std::to_string(n) + "\n"));
        dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        // Links, bookmarks and the widget refer to a page by its object number, so each page has
        // to be an indirect object and not a copied dictionary.
        QPDFObjectHandle added = pdf.makeIndirectObject(dict);
        pages.addPage(QPDFPageObjectHelper(added), false);
        page.push_back(added);
    }

    // The drawn look of the filled field. Its box of 120 by 20 equals the size of the widget's
    // rectangle, 20 to 140 by 340 to 360.
    QPDFObjectHandle appearance = QPDFObjectHandle::newStream(&pdf, "/Tx BMC BT /Helv 12 Tf 2 6 Td (Ada) Tj ET EMC\n");
    QPDFObjectHandle apDict = appearance.getDict();
    apDict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    apDict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    apDict.replaceKey("/BBox", rect(0, 0, 120, 20));
    // Field and widget in one dictionary, as PDF allows for a field with a single widget. It is
    // indirect because both the page's annotations and the form's field list must point at the
    // same object.
    QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /FT /Tx /T (name) /V (Ada) /Type /Annot /Subtype /Widget /Rect [20 340 140 360] /F 4 >>"));
    // Names the page the widget is on; readBack checks this entry against the page's own
    // annotation list.
    field.replaceKey("/P", page[0]);
    field.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
    // getKey returns a handle to the dictionary just stored, so this adds the appearance inside
    // the field itself.
    field.getKey("/AP").replaceKey("/N", appearance);

    QPDFObjectHandle toPage3 = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [20 300 120 320] /Border [0 0 0] >>"));
    // A direct destination: the target page object followed by how to fit it in the window.
    QPDFObjectHandle dest3 = QPDFObjectHandle::newArray();
    dest3.appendItem(page[2]);
    dest3.appendItem(QPDFObjectHandle::newName("/Fit"));
    toPage3.replaceKey("/Dest", dest3);
    // This link carries a name and not a page. It leads somewhere only as long as "chapter4" can
    // be looked up in the name tree set up below, so carrying the link over takes more than
    // copying the annotation.
    QPDFObjectHandle toPage4 = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Link /Rect [20 260 120 280] /A << /S /GoTo /D (chapter4) >> >>"));
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    annots.appendItem(field);
    annots.appendItem(toPage3);
    annots.appendItem(toPage4);
    page[0].replaceKey("/Annots", annots);

    QPDFObjectHandle root = pdf.getRoot();
    // The field has no default appearance of its own and inherits this one. The font it names must
    // be present in the form's resources, which are added next.
    QPDFObjectHandle form = QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) >>");
    QPDFObjectHandle fields = QPDFObjectHandle::newArray();
    fields.appendItem(field);
    form.replaceKey("/Fields", fields);
    form.replaceKey("/DR", QPDFObjectHandle::parse("<< /Font << /Helv << /Type /Font /Subtype /Type1 "
                                                   "/BaseFont /Helvetica >> >> >>"));
    root.replaceKey("/AcroForm", pdf.makeIndirectObject(form));

    QPDFObjectHandle dest4 = QPDFObjectHandle::newArray();
    dest4.appendItem(page[3]);
    dest4.appendItem(QPDFObjectHandle::parse("/XYZ"));
    // Left 0 and top 400 give the upper left corner of a page 400 high; the null that follows
    // leaves the zoom as it is.
    dest4.appendItem(QPDFObjectHandle::newInteger(0));
    dest4.appendItem(QPDFObjectHandle::newInteger(400));
    dest4.appendItem(QPDFObjectHandle::newNull());
    // A name tree leaf lists names and values in turn, so the name must come directly before its
    // destination.
    QPDFObjectHandle names = QPDFObjectHandle::newArray();
    names.appendItem(QPDFObjectHandle::newString("chapter4"));
    names.appendItem(dest4);
    QPDFObjectHandle destsTree = QPDFObjectHandle::newDictionary();
    destsTree.replaceKey("/Names", names);
    QPDFObjectHandle nameDict = QPDFObjectHandle::newDictionary();
    nameDict.replaceKey("/Dests", pdf.makeIndirectObject(destsTree));
    root.replaceKey("/Names", nameDict);

    // The outline: three top-level items, one child.
    const auto item = [&](const char* title, int pageIndex) {
        // Builds one bookmark with a title and a direct destination. The links to parent and
        // neighbours are added afterwards, once the other bookmarks exist.
        QPDFObjectHandle outline = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        outline.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
        QPDFObjectHandle d = QPDFObjectHandle::newArray();
        d.appendItem(page[size_t(pageIndex)]);
        d.appendItem(QPDFObjectHandle::newName("/Fit"));
        outline.replaceKey("/Dest", d);
        return outline;
    };
    QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    QPDFObjectHandle c1 = item("Chapter 1", 0), c2 = item("Chapter 2", 1), s21 = item("Section 2.1", 2),
                     c4 = item("Chapter 4", 3);
    // Handles are copied here, but the copies refer to the same indirect objects, so the change
    // reaches the bookmarks themselves.
    for (QPDFObjectHandle top : {c1, c2, c4})
        top.replaceKey("/Parent", outlines);
    // Neighbours must point at each other in both directions, and a parent at its first and last
    // child. A reader walks the outline along these entries.
    c1.replaceKey("/Next", c2);
    c2.replaceKey("/Prev", c1);
    c2.replaceKey("/Next", c4);
    c4.replaceKey("/Prev", c2);
    c2.replaceKey("/First", s21);
    c2.replaceKey("/Last", s21);
    // A positive count marks the bookmark as open with one visible descendant. The root's count of
    // 4 is the three top-level bookmarks plus this one.
    c2.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
    s21.replaceKey("/Parent", c2);
    outlines.replaceKey("/First", c1);
    outlines.replaceKey("/Last", c4);
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(4));
    root.replaceKey("/Outlines", outlines);
    PDFTestFiles::save(pdf, path);
}

// What a written document holds, read back with qpdf.
struct ReadBack {
    int pages = 0;
    // Each page's marker ("% page n" of the source) in output order.
    QStringList pageMarks;
    // Fields by name: value and the output page (0-based) of each widget.
    std::map<std::string, std::pair<std::string, std::vector<int>>> fields;
    // Internal links per output page: the output page each leads to (-1 for none).
    std::map<int, std::vector<int>> links;
    // Bookmarks in reading order: "  " per level, title, "→ page" (0-based, -1 for none).
    QStringList bookmarks;
};

// Reduces a written PDF to plain values that can be compared. Pages are numbered by their position
// in the output, and fields, links and bookmarks are all expressed in those positions, so a
// reference to a page that was left out shows up as -1.
ReadBack readBack(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    ReadBack read;
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    read.pages = int(pages.size());
    // Maps each page's object number to its output position. A reference to a page object missing
    // from the page tree finds nothing here.
    std::map<QPDFObjGen, int> index;
    for (size_t i = 0; i < pages.size(); ++i) {
        index[pages[i].getObjectHandle().getObjGen()] = int(i);
        const auto data = pages[i].getObjectHandle().getKey("/Contents").getStreamData();
        read.pageMarks << QString::fromLatin1(reinterpret_cast<const char*>(data->getBuffer()),
                                              qsizetype(data->getSize()))
                              .trimmed();
    }
    // Gives -1 for a null destination as well as for a page object that is not among the
    // document's pages.
    const auto pageOf = [&](QPDFObjectHandle page) {
        const auto found = index.find(page.getObjGen());
        return page.isDictionary() && found != index.end() ? found->second : -1;
    };
    QPDFAcroFormDocumentHelper forms(pdf);
    for (QPDFFormFieldObjectHelper field : forms.getFormFields()) {
        auto& entry = read.fields[field.getFullyQualifiedName()];
        entry.first = field.getValueAsString();
        for (QPDFAnnotationObjectHelper widget : forms.getAnnotationsForField(field)) {
            // The widget is on the page it names, and that page lists it.
            const int on = pageOf(widget.getObjectHandle().getKey("/P"));
            // The widget's /P entry and the page's /Annots must agree. A widget that names a page
            // which does not list it is recorded as -1.
            bool listed = false;
            if (on >= 0)
                for (QPDFObjectHandle a : pages[size_t(on)].getObjectHandle().getKey("/Annots").aitems())
                    listed |= a.getObjGen() == widget.getObjectHandle().getObjGen();
            entry.second.push_back(listed ? on : -1);
        }
    }
    QPDFOutlineDocumentHelper outlines(pdf);
    for (size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle annots = pages[i].getObjectHandle().getKey("/Annots");
        // Most pages here have no annotations; the key then reads as null and there is nothing to
        // collect.
        if (!annots.isArray())
            continue;
        for (QPDFObjectHandle a : annots.aitems()) {
            // The form's widget is in the same array and is skipped, since it has already been
            // read as a field.
            if (!a.getKey("/Subtype").isNameAndEquals("/Link"))
                continue;
            // A link may hold its destination directly or inside an action. The first link of the
            // test document uses one way and the second the other, and a name found either way is
            // then resolved to its array.
            QPDFObjectHandle dest = a.getKey("/Dest");
            if (dest.isNull() && a.getKey("/A").isDictionary())
                dest = a.getKey("/A").getKey("/D");
            if (dest.isString() || dest.isName())
                dest = outlines.resolveNamedDest(dest);
            // A link that leads nowhere still gets an entry, -1, so a dead link left on a page
            // differs from a link that was removed.
            read.links[int(i)].push_back(dest.isArray() ? pageOf(dest.getArrayItem(0)) : -1);
        }
    }
    // Walks the tree depth first, each bookmark before its children. A lambda cannot name itself,
    // so it is passed in as its own first argument.
    const auto walk = [&](const auto& self, std::vector<QPDFOutlineObjectHelper> items, const QString& indent) -> void {
        for (QPDFOutlineObjectHelper& item : items) {
            read.bookmarks << QStringLiteral("%1%2 → %3")
                                  .arg(indent, QString::fromStdString(item.getTitle()))
                                  .arg(pageOf(item.getDestPage()));
            self(self, item.getKids(), indent + QStringLiteral("  "));
        }
    };
    walk(walk, outlines.getTopLevelOutlines(), {});
    return read;
}

class PDFCarryOverTest : public ::testing::Test {
protected:
    // The folders are declared before the members built from their paths, and members are
    // initialised in that order.
    QTemporaryDir inputs;
    QTemporaryDir outputs;
    PDFService service{FileExportService(outputs.path())};
    QString form = inputs.filePath(QStringLiteral("form.pdf"));
    QString plain = inputs.filePath(QStringLiteral("plain.pdf"));

    void SetUp() override
    {
        // Both inputs are written anew for each test, so a test cannot see what another one did to
        // them.
        writeFormWithLinksAndBookmarks(form);
        PDFTestFiles::write(plain, 2, QStringLiteral("plain"));
    }
};

using Field = std::pair<std::string, std::vector<int>>;

TEST_F(PDFCarryOverTest, MergeSplitAndArrangeKeepTheFormLinksAndBookmarksOfTheirPages)
{
    // Each entry gives the input document, the page in it, counted from 0, and the turn. The
    // output order is source pages 3, 1, 2, 4, with page 2 turned.
    const QList<PDFPageSource> reordered = {{0, 2, 0}, {0, 0, 0}, {0, 1, 1}, {0, 3, 0}};
    const struct {
        const char* name;
        std::function<QStringList(PDFService::Control&)> run;
        QList<ReadBack> expected;
        PDFCarryOverLoss loss;
    } cases[] = {
        {"merged with another PDF",
         [&](PDFService::Control& c) {
             // The form comes first, so its pages keep positions 0 to 3 and the two plain pages
             // follow as 4 and 5. Links and bookmarks keep their numbers.
             return QStringList{service.merge({form, plain}, c)};
         },
         {ReadBack{6,
                   {"% page 1", "% page 2", "% page 3", "% page 4", "% plain page 1", "% plain page 2"},
                   {{"name", Field{"Ada", {0}}}},
                   {{0, {2, 3}}},
                   {"Chapter 1 → 0", "Chapter 2 → 1", "  Section 2.1 → 2", "Chapter 4 → 3"}}},
         {}},
        {"reordered, one page turned",
         [&](PDFService::Control& c) {
             // Page 1 lands at position 1, and with it the field and both links. Its target page 3
             // is now at 0 and page 4 still at 3, hence the links {0, 3}.
             return QStringList{service.arrange(form, reordered, QStringLiteral("organized"), c)};
         },
         {ReadBack{4,
                   {"% page 3", "% page 1", "% page 2", "% page 4"},
                   {{"name", Field{"Ada", {1}}}},
                   {{1, {0, 3}}},
                   {"Chapter 1 → 1", "Chapter 2 → 2", "  Section 2.1 → 0", "Chapter 4 → 3"}}},
         {}},
        {"split in halves",
         [&](PDFService::Control& c) {
             // The ranges count pages from 1 and include both ends, unlike the page sources, which
             // count from 0.
             return service.split(form, {{1, 2}, {3, 4}}, c);
         },
         {ReadBack{2, {"% page 1", "% page 2"}, {{"name", Field{"Ada", {0}}}}, {}, {"Chapter 1 → 0", "Chapter 2 → 1"}},
          // A bookmark whose page is in another part stays as a heading over the ones kept.
          ReadBack{2, {"% page 3", "% page 4"}, {}, {}, {"Chapter 2 → -1", "  Section 2.1 → 0", "Chapter 4 → 1"}}},
         // Every bookmark is in one part; both links lead out of the first.
         PDFCarryOverLoss{0, 2, 0, {}}},
        {"the first two pages only",
         [&](PDFService::Control& c) {
             // The first number picks the document, so 1 means the form, the second input here.
             // Section 2.1 and Chapter 4 lose their pages, and both links lose their targets: two
             // of each.
             return QStringList{service.assemble({plain, form}, {{1, 0, 0}, {1, 1, 0}}, QStringLiteral("part"), c)};
         },
         {ReadBack{2, {"% page 1", "% page 2"}, {{"name", Field{"Ada", {0}}}}, {}, {"Chapter 1 → 0", "Chapter 2 → 1"}}},
         PDFCarryOverLoss{2, 2, 0, {}}},
        {"page 1 twice",
         [&](PDFService::Control& c) {
             // Both copies of page 1 keep the link to page 3, now at position 2, and lose the one
             // to page 4. Chapter 2 has no page left but stays as a heading over Section 2.1, and
             // Chapter 4 is gone. The field is left out of the expected values because this case
             // is checked separately below.
             return QStringList{service.arrange(form, {{0, 0, 0}, {0, 0, 0}, {0, 2, 0}}, QStringLiteral("twice"), c)};
         },
         {ReadBack{3,
                   {"% page 1", "% page 1", "% page 3"},
                   {},
                   {{0, {2}}, {1, {2}}},
                   {"Chapter 1 → 0", "Chapter 2 → -1", "  Section 2.1 → 2"}}},
         PDFCarryOverLoss{2, 2, 0, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PDFService::Control control;
        control.loss = std::make_shared<PDFCarryOverLoss>();
        // Starts from an impossible count, so the operation has to set the number itself. One that
        // left it alone or added to it would not match the expected 0 or 2.
        control.loss->bookmarks = -1;
        const QStringList written = c.run(control);
        const PDFCarryOverLoss& loss = *control.loss;
        // Stops the case on a wrong number of files, because the loop below uses the same index
        // for the expected list.
        ASSERT_EQ(written.size(), c.expected.size());
        for (qsizetype i = 0; i < written.size(); ++i) {
            const ReadBack read = readBack(written[i]);
            const ReadBack& expected = c.expected[i];
            EXPECT_EQ(read.pages, expected.pages);
            EXPECT_EQ(read.pageMarks, expected.pageMarks);
            if (std::string(c.name) == "page 1 twice") {
                // Each copy has a widget of its own, on its own page, both in the form.
                int widgets = 0;
                std::set<int> on;
                // Sums over the fields whatever they are called, so the check does not depend on
                // how the second copy's field is named. Each must still hold the value "Ada".
                for (const auto& [name, field] : read.fields) {
                    EXPECT_EQ(field.first, "Ada") << name;
                    widgets += int(field.second.size());
                    on.insert(field.second.begin(), field.second.end());
                }
                EXPECT_EQ(widgets, 2);
                // One widget per output page. A widget not listed by the page it names would bring
                // -1 into this set.
                EXPECT_EQ(on, (std::set<int>{0, 1}));
            } else {
                EXPECT_EQ(read.fields, expected.fields);
            }
            EXPECT_EQ(read.links, expected.links);
            EXPECT_EQ(read.bookmarks, expected.bookmarks) << read.bookmarks.join(u'|').toStdString();
            // Opens the file with Poppler as well, so the check does not rest on qpdf reading its
            // own output.
            EXPECT_GT(PDFTestFiles::popplerPageCount(written[i]), 0);
        }
        EXPECT_EQ(loss, c.loss);
        // The report must have text exactly when something was lost, so a run without loss gives
        // the user no message.
        EXPECT_EQ(loss.description({QStringLiteral("form.pdf")}).isEmpty(), c.loss.isEmpty());
    }
}

TEST_F(PDFCarryOverTest, WhatCannotBeKeptIsSaidWithTheUsersFileName)
{
    // An owner password's restrictions are not written into the merged file.
    const QString restricted = inputs.filePath(QStringLiteral("restricted.pdf"));
    // The empty user password lets the file be opened without asking, while the owner password
    // carries the restrictions that the merge cannot keep.
    PDFTestFiles::writeEncrypted(plain, restricted, "", "owner", false);
    PDFService::Control control;
    control.loss = std::make_shared<PDFCarryOverLoss>();
    service.merge({form, restricted}, control);
    const PDFCarryOverLoss& loss = *control.loss;
    // The list holds positions among the merged inputs: 1 is the restricted file, the second one
    // given.
    EXPECT_EQ(loss, (PDFCarryOverLoss{0, 0, 0, {1}}));
    // Names are passed in the order of the inputs, so position 1 picks the second. The message
    // uses the name handed in, not the one the file has on disk.
    const QString said = loss.description({QStringLiteral("Contract.pdf"), QStringLiteral("Lease (signed).pdf")});
    EXPECT_EQ(said, AppLocalization::format(QStringLiteral("pdf.carry-over.restrictions.format"),
                                            {QStringLiteral("Lease (signed).pdf")}));

    // Counts are said in the program's words, one line each.
    const QString counted = PDFCarryOverLoss{3, 1, 2, {}}.description({});
    // Three counts above zero give three lines; the empty loss below gives no text at all.
    EXPECT_EQ(counted.split(u'\n').size(), 3);
    EXPECT_TRUE(counted.contains(u'3'));
    EXPECT_TRUE(PDFCarryOverLoss{}.description({}).isEmpty());

    // The organiser's export carries the same report.
    PDFService::Control organiserControl;
    organiserControl.loss = std::make_shared<PDFCarryOverLoss>();
    // Here a page is given by its index and an angle in degrees. Keeping the first two pages loses
    // the same bookmarks and links as the first-two-pages case above, and the turn of the second
    // page adds no loss.
    PDFPageOrganizerService::exportPages(form, {{0, 0}, {1, 90}}, FileExportService(outputs.path()), organiserControl);
    EXPECT_EQ(*organiserControl.loss, (PDFCarryOverLoss{2, 2, 0, {}}));
}

} // namespace PDFCarryOverTestCases
