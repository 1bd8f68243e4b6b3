/*
 * Checks the text and the delete button of the floating bar over a table of counts, sizes and
 * measuring states. The labels and the button are looked up once and read again after each change,
 * so the setters must update these same widgets in place. A single delete action is set before the
 * table runs and has to survive all the state changes.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryFloatingDeleteBar.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Support/Screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(PhotoLibraryFloatingDeleteBar, ShowsTheCountTheSizeOrMeasuringAndAlwaysOffersDelete)
{
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, AppTheme::canvas());
    page.setPalette(palette);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 20, 0, 10);
    // The stretch takes the spare height, which keeps the bar at the bottom of the page in the
    // screenshots.
    column->addStretch(1);
    auto* bar = new PhotoLibraryFloatingDeleteBar;
    column->addWidget(bar);
    page.resize(440, 130);
    page.show();
    int deletes = 0;
    bar->setDeleteAction([&] { ++deletes; });
    bar->setToolID(QStringLiteral("similar-photos"));
    EXPECT_EQ(bar->toolID(), u"similar-photos");

    auto* count = bar->findChild<QLabel*>(QStringLiteral("delete-bar-count"));
    auto* size = bar->findChild<QLabel*>(QStringLiteral("delete-bar-size"));
    auto* button = bar->findChild<QPushButton*>(QStringLiteral("delete-bar-button"));
    ASSERT_TRUE(count && size && button);

    struct Case {
        const char* name;
        int count;
        qint64 bytes;
        bool measuring;
        QString sizeText;
    };
    const QString estimate = QStringLiteral("photo.estimated-free.format");
    // The first two rows carry the same 48,000,000 bytes and differ only in the measuring flag:
    // while it is set, the measuring text replaces the size. Zero bytes still gets the estimate
    // text, with a formatted 0.
    const QList<Case> cases = {
        {"measuring", 12, 48'000'000, true, AppLocalization::string(QStringLiteral("正在计算释放空间…"))},
        {"measured", 12, 48'000'000, false,
         AppLocalization::format(estimate, {ByteCountFormatter::fileString(48'000'000)})},
        {"zero-bytes", 2, 0, false, AppLocalization::format(estimate, {ByteCountFormatter::fileString(0)})},
        {"zero-count", 0, 0, false, AppLocalization::format(estimate, {ByteCountFormatter::fileString(0)})},
    };
    for (const Case& c : cases) {
        bar->setSelectedCount(c.count);
        bar->setSelectedBytes(c.bytes);
        bar->setMeasuring(c.measuring);
        saveScreenshot(&page, QStringLiteral("photo-delete-bar-") + QLatin1String(c.name));
        EXPECT_EQ(count->text(), AppLocalization::format(QStringLiteral("photo.selected-count.format"), {c.count}))
            << c.name;
        EXPECT_EQ(size->text(), c.sizeText) << c.name;
        EXPECT_EQ(button->text(), AppLocalization::format(QStringLiteral("photo.delete-selected.format"), {c.count}))
            << c.name;
        // This holds while measuring and at a count of 0 as well; the bar itself does not block
        // the press.
        EXPECT_TRUE(button->isVisible() && button->isEnabled()) << c.name;
        // Reset for each row, so the 1 below means that this click ran the action exactly once.
        deletes = 0;
        button->click();
        EXPECT_EQ(deletes, 1) << c.name;
    }
}
