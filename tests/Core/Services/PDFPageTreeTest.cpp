/*
 * Checks how page trees are measured by inspect(), rewritten by flatten() and handed to QtPdf by
 * the loader. Before each test the fixture writes a plain file of three pages and derives a very
 * deep tree and one with a false page count from it. The first two tests work on documents opened
 * with qpdf; since flatten() changes the open document itself, the original shape has to be
 * inspected before it. The last test goes through the loader and sees only what QtPdf reports.
 */
#include "Core/Services/PDFDocumentLoader.h"
#include "Core/Services/PDFPageTree.h"

#include "Support/PDFTestFiles.h"

#include <QFile>
#include <QPdfDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

class PDFPageTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first, because the other two files are made from this one.
        PDFTestFiles::write(path(QStringLiteral("plain.pdf")), 3, QStringLiteral("T"));
        PDFTestFiles::writeDeepTree(path(QStringLiteral("plain.pdf")), path(QStringLiteral("deep.pdf")), 5000);
        PDFTestFiles::writeLyingCount(path(QStringLiteral("plain.pdf")), path(QStringLiteral("lying.pdf")), 50);
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    static std::unique_ptr<QPDF> open(const QString& file)
    {
        auto pdf = std::make_unique<QPDF>();
        // Set before the file is read, so that warnings raised while parsing are held back too.
        pdf->setSuppressWarnings(true);
        pdf->processFile(QFile::encodeName(file).constData());
        return pdf;
    }

    // As a member of the fixture the folder outlives the documents opened in a test body, which
    // qpdf reads from the file on demand.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PDFPageTreeTest, DeepAndLyingTreesAreSeenAndMadeFlat)
{
    const struct {
        const char* name;
        // Pages directly below the root count as depth 1, so the 5000 levels asked for in SetUp
        // give 5001.
        std::size_t depth;
        bool honest;
        // Takes both depth and count into account: the deep tree is honest yet not sound, and the
        // lying one is shallow yet not sound.
        bool sound;
    } cases[] = {
        {"plain.pdf", 1, true, true},
        {"deep.pdf", 5001, true, false},
        {"lying.pdf", 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pdf = open(path(QString::fromLatin1(c.name)));
        const PDFPageTree::Shape shape = PDFPageTree::inspect(*pdf);
        // The pages really found, so 3 also for the file that was written with a count of 50.
        EXPECT_EQ(shape.pages, 3u);
        EXPECT_EQ(shape.depth, c.depth);
        EXPECT_EQ(shape.honest, c.honest);
        EXPECT_EQ(PDFPageTree::isSound(shape), c.sound);

        EXPECT_EQ(PDFPageTree::flatten(*pdf), 3u);
        // Inspects the same document again, which shows that the flattening took place in it.
        const PDFPageTree::Shape flat = PDFPageTree::inspect(*pdf);
        EXPECT_EQ(flat.depth, 1u);
        EXPECT_TRUE(PDFPageTree::isSound(flat));
        // The pages keep their order and content.
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
        ASSERT_EQ(pages.size(), 3u);
        for (int n = 0; n < 3; ++n) {
            const auto data = pages[size_t(n)].getObjectHandle().getKey("/Contents").getStreamData();
            const QByteArray content(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
            // The T is the label given in SetUp; for n = 0 the stream must read "% T page 1" and a
            // line break.
            EXPECT_EQ(content, QByteArray("% T page ") + QByteArray::number(n + 1) + '\n');
        }
    }
}

TEST_F(PDFPageTreeTest, InheritedAttributesRepeatedPagesAndLoops)
{
    auto pdf = open(path(QStringLiteral("plain.pdf")));
    QPDFObjectHandle root = pdf->getRoot().getKey("/Pages");
    QPDFObjectHandle kids = root.getKey("/Kids");
    // The media box and turn from the root; the first page listed twice.
    for (int i = 0; i < kids.getArrayNItems(); ++i) {
        // Without values of their own, the pages can only get the box and the turn from the root.
        kids.getArrayItem(i).removeKey("/MediaBox");
        kids.getArrayItem(i).removeKey("/Rotate");
    }
    root.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 500 400]"));
    root.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
    kids.appendItem(kids.getArrayItem(0));
    // Raised to match the fourth entry, so that the count is not false as well.
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(4));
    EXPECT_FALSE(PDFPageTree::inspect(*pdf).clean);
    ASSERT_EQ(PDFPageTree::flatten(*pdf), 4u);
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
    ASSERT_EQ(pages.size(), 4u);
    // One page object listed twice must become two, so the first and last page may not share an
    // object number.
    EXPECT_NE(pages[0].getObjectHandle().getObjGen(), pages[3].getObjectHandle().getObjGen()) << "a copy of its own";
    for (QPDFPageObjectHelper& page : pages) {
        QPDFObjectHandle dict = page.getObjectHandle();
        // The values must now stand in the page's own dictionary, as getKey() on it does not look
        // at parents.
        EXPECT_EQ(dict.getKey("/MediaBox").unparseResolved(), "[ 0 0 500 400 ]");
        EXPECT_EQ(dict.getKey("/Rotate").getIntValue(), 90);
    }
    // The attributes have moved down: once the pages carry them, the root no longer does.
    EXPECT_FALSE(root.hasKey("/MediaBox"));

    // A node that holds itself cannot be walked.
    auto looped = open(path(QStringLiteral("plain.pdf")));
    QPDFObjectHandle loopRoot = looped->getRoot().getKey("/Pages");
    // Made an indirect object so that its kids can refer back to it by reference, which closes the
    // loop.
    QPDFObjectHandle node = looped->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Count 1 >>"));
    node.replaceKey("/Kids", QPDFObjectHandle::newArray({node}));
    // The loop follows three good pages, and those must not be enough for a result.
    loopRoot.getKey("/Kids").appendItem(node);
    EXPECT_THROW(PDFPageTree::inspect(*looped), PDFPageTreeDamaged);
    EXPECT_THROW(PDFPageTree::flatten(*looped), PDFPageTreeDamaged);
}

TEST_F(PDFPageTreeTest, QtPdfIsHandedFlatTrees)
{
    // QtPdf hangs on the deep tree and believes the lying count; through the loader it opens
    // both with their three real pages, and a plain file as it is.
    for (const char* name : {"plain.pdf", "deep.pdf", "lying.pdf"}) {
        SCOPED_TRACE(name);
        QPdfDocument document;
        ASSERT_EQ(PDFDocumentLoader::load(document, path(QString::fromLatin1(name))), QPdfDocument::Error::None);
        EXPECT_EQ(document.pageCount(), 3);
        // Page 2 is the last of the three, counted from zero, so the final page must really draw
        // and not just be counted.
        EXPECT_FALSE(document.render(2, QSize(40, 60)).isNull());
    }
    // A locked file goes to QtPdf as it is, which says it needs the password.
    PDFTestFiles::writeEncrypted(path(QStringLiteral("plain.pdf")), path(QStringLiteral("locked.pdf")), "user",
                                 "owner");
    QPdfDocument locked;
    EXPECT_EQ(PDFDocumentLoader::load(locked, path(QStringLiteral("locked.pdf"))),
              QPdfDocument::Error::IncorrectPassword);
}
