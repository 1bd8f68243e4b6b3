/*
 * Checks the scan header as a widget: which buttons, progress parts and summary texts each scan
 * state shows, and which callback a press reaches. A test sets the scanning flag, the stored
 * progress and the current library size through one helper, then reads the child widgets by object
 * name. The callbacks append their names to a list on the page, and comparing that whole list
 * shows both that the right one ran and that it ran once. Screenshots of the states are saved on
 * the way.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanControlHeader.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/Screenshot.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
using Kind = PhotoLibraryScanHeaderState::Kind;

// The header on a page of the screen's width, as a review screen places it.
struct HeaderPage {
    QWidget page;
    PhotoLibraryScanControlHeader* header = new PhotoLibraryScanControlHeader;
    // Names of the callbacks run since the list was last cleared, in order.
    QStringList calls;

    HeaderPage()
    {
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, AppTheme::canvas());
        page.setPalette(palette);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(20, 20, 20, 20);
        column->addWidget(header);
        column->addStretch(1);
        header->setStartTitle(QStringLiteral("开始分析"));
        header->setStartIcon(QStringLiteral("sparkles"));
        header->setCompletedSummary(QStringLiteral("共找到 12 张模糊照片"));
        // The callbacks hold `this`, so the page object must stay where it was built for as long
        // as the header lives.
        header->setOnStartOrResume([this] { calls.append(QStringLiteral("startOrResume")); });
        header->setOnPause([this] { calls.append(QStringLiteral("pause")); });
        header->setOnRescan([this] { calls.append(QStringLiteral("rescan")); });
        page.resize(440, 160);
        page.show();
    }

    // Hands over the three inputs that pick the state. Between the calls the header sees a mix of
    // old and new values, so only the result after the last one counts. No render() follows, and
    // the tests read the widgets at once, so the setters themselves have to bring them up to date.
    void set(bool scanning, qint64 total, qint64 processed, qint64 current)
    {
        PhotoLibraryScanProgress progress;
        progress.totalCount = total;
        progress.processedCount = processed;
        header->setScanning(scanning);
        header->setScanProgress(progress);
        header->setCurrentTotalCount(current);
    }

    QList<QAbstractButton*> visibleButtons() const
    {
        QList<QAbstractButton*> buttons;
        // Visibility is taken relative to the header, so the answer depends on what the header
        // hides and not on whether the window is on screen.
        for (QAbstractButton* button : header->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(header))
                buttons.append(button);
        return buttons;
    }

    template <typename T>
    T* find(const char* name) const
    {
        // T must be the child's class or a base of it; a wrong name or type gives null.
        return header->findChild<T*>(QString::fromLatin1(name));
    }
};
} // namespace

TEST(PhotoLibraryScanControlHeader, EachStateOffersItsButtonsAndReportsPresses)
{
    struct Button {
        const char* name;
        const char* call;
    };
    struct Case {
        const char* name;
        bool scanning;
        qint64 total;
        qint64 processed;
        qint64 current;
        Kind kind;
        QList<Button> buttons;
    };
    // Only the paused state offers two actions. Start, resume and the incremental scan all report
    // through the same callback; only a rescan has its own.
    const QList<Case> cases = {
        {"scanning", true, 500, 120, 500, Kind::scanning, {{"scan-pause-button", "pause"}}},
        {"paused",
         false,
         500,
         120,
         500,
         Kind::paused,
         {{"scan-resume-button", "startOrResume"}, {"scan-rescan-icon-button", "rescan"}}},
        {"not-started", false, 500, 0, 500, Kind::notStarted, {{"scan-start-button", "startOrResume"}}},
        {"new-photos", false, 500, 500, 530, Kind::newPhotos, {{"scan-incremental-button", "startOrResume"}}},
        {"done", false, 500, 500, 500, Kind::done, {{"scan-rescan-button", "rescan"}}},
    };
    // One page serves all the rows, so each change of state must also hide the buttons of the
    // state before.
    HeaderPage page;
    for (const Case& c : cases) {
        page.set(c.scanning, c.total, c.processed, c.current);
        EXPECT_EQ(page.header->state().kind, c.kind) << c.name;
        saveScreenshot(&page.page, QStringLiteral("photo-scan-header-") + QLatin1String(c.name));

        QStringList expected;
        for (const Button& b : c.buttons)
            expected.append(QLatin1String(b.name));
        QStringList shown;
        for (QAbstractButton* button : page.visibleButtons())
            shown.append(button->objectName());
        // Children come in widget order and the table in its own, so both lists are sorted before
        // they are compared.
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected) << c.name;

        // The bar belongs to a scan under way or paused and the card to a finished one; a scan not
        // yet started shows neither.
        const bool inProgress = c.kind == Kind::scanning || c.kind == Kind::paused;
        EXPECT_EQ(page.find<QProgressBar>("scan-progress-bar")->isVisibleTo(page.header), inProgress) << c.name;
        EXPECT_EQ(page.find<QWidget>("scan-summary-card")->isVisibleTo(page.header),
                  c.kind == Kind::newPhotos || c.kind == Kind::done)
            << c.name;

        // The callbacks only record, so the inputs stay as they were and the second button of the
        // paused state can be pressed after the first.
        for (const Button& b : c.buttons) {
            page.calls.clear();
            page.find<QAbstractButton>(b.name)->click();
            EXPECT_EQ(page.calls, QStringList{QLatin1String(b.call)}) << c.name << " " << b.name;
        }
    }
}

TEST(PhotoLibraryScanControlHeader, ShowsTheCountsOfEachState)
{
    HeaderPage page;

    // An empty scan keeps a maximum of 1, since a QProgressBar with the range 0 to 0 turns into a
    // busy indicator. The label still gives the true counts.
    page.set(true, 0, 0, 0);
    auto* bar = page.find<QProgressBar>("scan-progress-bar");
    EXPECT_EQ(bar->maximum(), 1);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(page.find<QLabel>("scan-progress-counts")->text(), u"0 / 0");
    EXPECT_EQ(page.find<QLabel>("scan-progress-status")->text(),
              AppLocalization::string(QStringLiteral("正在分析相册…")));
    EXPECT_EQ(page.find<PrimaryToolActionButton>("scan-pause-button")->titleKey(), u"暂停分析");

    // What remains is counted against the scan's own total, 500 - 120 = 380; the 30 photos added
    // since do not enter into it.
    page.set(false, 500, 120, 530);
    EXPECT_EQ(bar->maximum(), 500);
    EXPECT_EQ(bar->value(), 120);
    EXPECT_EQ(page.find<QLabel>("scan-progress-counts")->text(), u"120 / 500");
    EXPECT_EQ(page.find<QLabel>("scan-progress-status")->text(), AppLocalization::string(QStringLiteral("分析已暂停")));
    EXPECT_EQ(page.find<PrimaryToolActionButton>("scan-resume-button")->text(),
              AppLocalization::format(QStringLiteral("photo.continue-analysis.format"), {380}));
    EXPECT_EQ(page.find<QAbstractButton>("scan-rescan-icon-button")->accessibleName(),
              AppLocalization::string(QStringLiteral("photo.rescan")));

    page.set(false, 500, 0, 500);
    auto* start = page.find<PrimaryToolActionButton>("scan-start-button");
    EXPECT_EQ(start->titleKey(), u"开始分析");
    EXPECT_EQ(start->systemImage(), u"sparkles");

    // All 500 are processed and the library now has 530, so 30 are new.
    page.set(false, 500, 500, 530);
    EXPECT_EQ(page.find<QLabel>("scan-summary-title")->text(),
              AppLocalization::format(QStringLiteral("photo.found-new.format"), {30}));
    EXPECT_EQ(page.find<QLabel>("scan-summary-detail")->text(),
              AppLocalization::string(QStringLiteral("点击增量分析，快速补充最新结果")));

    // With nothing new, the detail line is the completed summary given in the constructor of the
    // page.
    page.set(false, 500, 500, 500);
    EXPECT_EQ(page.find<QLabel>("scan-summary-title")->text(),
              AppLocalization::string(QStringLiteral("相册分析已完成")));
    EXPECT_EQ(page.find<QLabel>("scan-summary-detail")->text(), u"共找到 12 张模糊照片");
    EXPECT_EQ(page.find<QAbstractButton>("scan-rescan-button")->text(),
              AppLocalization::string(QStringLiteral("photo.rescan")));

    // A library that shrank below a finished scan is done (or has new photos), never paused.
    page.set(false, 400, 450, 400);
    EXPECT_EQ(page.header->state().kind, Kind::done);
    EXPECT_FALSE(page.find<QWidget>("scan-resume-button")->isVisibleTo(page.header));
    // New photos are counted from the scan's total and not from the processed count: 410 - 400 =
    // 10, although 450 were processed.
    page.set(false, 400, 450, 410);
    EXPECT_EQ(page.header->state().kind, Kind::newPhotos);
    EXPECT_EQ(page.find<QLabel>("scan-summary-title")->text(),
              AppLocalization::format(QStringLiteral("photo.found-new.format"), {10}));
}

TEST(PhotoLibraryScanControlHeader, ChineseScreenshots)
{
    // The language is set before the page is built, so the header's texts are made in Chinese.
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans"));
    HeaderPage page;
    page.set(false, 500, 120, 500);
    saveScreenshot(&page.page, QStringLiteral("photo-scan-header-paused-zh"));
    page.set(false, 500, 500, 530);
    saveScreenshot(&page.page, QStringLiteral("photo-scan-header-new-photos-zh"));
    // In Chinese the text equals the key that the previous test looks up, so it can be written out
    // here.
    EXPECT_EQ(page.find<QLabel>("scan-summary-detail")->text(), u"点击增量分析，快速补充最新结果");
}
