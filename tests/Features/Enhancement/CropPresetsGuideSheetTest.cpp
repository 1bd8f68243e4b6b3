/*
 * Checks the guide that lists the social crop presets, first on its own and then inside the resize
 * screen. The standalone test hands the sheet a callback and finds its cards and buttons by object
 * names built from each preset's raw value. The fixture test clicks a real entry button, lets the
 * event loop run so the sheet appears, acts on it, and waits for the view to drop it before
 * reading the crop model's state.
 */
#include "Features/Enhancement/CropPresetsGuideSheet.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/ImageResizeViewFixture.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QLabel>
#include <QPushButton>

namespace {

class CropPresetsGuideSheetTest : public ImageResizeViewFixture {
protected:
    // Clicks the button with the given object name and returns the guide the view then holds,
    // which is null if none opened. The event pass lets anything the click queued run first.
    CropPresetsGuideSheet* openGuide(const QString& entry)
    {
        m_view->findChild<QPushButton*>(entry)->click();
        QCoreApplication::processEvents();
        return m_view->guide();
    }
    bool guideClosed() const
    {
        // Polls rather than checking once, because the view may still hold the guide just after a
        // click or key press.
        return RealWait::until([&] { return !m_view->guide(); });
    }
};

TEST(CropPresetsGuideSheetCards, SevenCardsInOrderWithTheirSizes)
{
    QList<SocialCropPreset> chosen;
    CropPresetsGuideSheet sheet([&](SocialCropPreset preset) { chosen.append(preset); });
    sheet.resize(560, 4000);
    sheet.show();
    QCoreApplication::processEvents();
    // Starts below zero so that a first card at y 0 still passes.
    int lastTop = -1;
    for (const SocialCropPreset preset : SocialCropPresets::allCases()) {
        const QString raw = SocialCropPresets::rawValue(preset);
        auto* card = sheet.findChild<QWidget*>(QStringLiteral("image-resize-guide-card-") + raw);
        ASSERT_NE(card, nullptr) << raw.toStdString();
        EXPECT_GT(card->y(), lastTop) << raw.toStdString();
        lastTop = card->y();
        const QString resolution =
            sheet.findChild<QLabel*>(QStringLiteral("image-resize-guide-resolution-") + raw)->text();
        // The 4:3 card is quoted at 1440 wide and the others at 1080; the height is derived from
        // that width.
        const qint64 width = preset == SocialCropPreset::FourByThree ? 1440 : 1080;
        EXPECT_EQ(resolution, AppLocalization::format(
                                  QStringLiteral("推荐分辨率：%lld × %lld 像素"),
                                  {qlonglong(width), qlonglong(SocialCropPresets::outputHeight(preset, width))}));
    }
    // 1080 × 9 / 16 is 607.5, which the sheet shows rounded up.
    EXPECT_TRUE(CropPresetsGuideSheet::resolutionLine(SocialCropPreset::SixteenByNine).contains(u"608"));

    // The card's button hands its preset over before the sheet closes.
    sheet.findChild<QPushButton*>(QStringLiteral("image-resize-guide-apply-threeByFour"))->click();
    EXPECT_EQ(chosen, QList<SocialCropPreset>{SocialCropPreset::ThreeByFour});
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(CropPresetsGuideSheetTest, BothEntriesOpenItAndOnlyApplyingChangesTheScreen)
{
    model()->applySocialPreset(SocialCropPreset::ThreeByFour);
    QCoreApplication::processEvents();
    // A copy taken before the guide opens; the comparisons below go back to it.
    const CropModel::EditorFields before = model()->editorFields();

    // "完成" and Escape close and change nothing.
    CropPresetsGuideSheet* guide = openGuide(QStringLiteral("image-resize-guide-entry"));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isModal());
    EXPECT_TRUE(model()->state().isGuideSheetPresented);
    guide->resize(560, 900);
    saveScreenshot(guide, QStringLiteral("image-resize-guide"));
    guide->findChild<QPushButton*>(QStringLiteral("image-resize-guide-done"))->click();
    ASSERT_TRUE(guideClosed());
    EXPECT_FALSE(model()->state().isGuideSheetPresented);
    guide = openGuide(QStringLiteral("image-resize-guide-more"));
    ASSERT_NE(guide, nullptr);
    QTest::keyClick(guide, Qt::Key_Escape);
    ASSERT_TRUE(guideClosed());
    // A live reference, unlike the copy above, so the checks further down see later changes
    // without fetching the state again.
    const CropModel::State& s = model()->state();
    EXPECT_EQ(s.box, before.box);
    EXPECT_EQ(s.width, before.width);
    EXPECT_EQ(s.height, before.height);
    EXPECT_EQ(s.socialPreset, before.socialPreset);

    // Applying the preset already chosen still re-centres a moved box and closes.
    model()->moveChanged(QSizeF(-40, 0), QSizeF(400, 300));
    model()->moveEnded();
    // Without a moved box the re-centring check below would pass even if applying did nothing.
    ASSERT_NE(s.box, before.box);
    guide = openGuide(QStringLiteral("image-resize-guide-entry"));
    ASSERT_NE(guide, nullptr);
    guide->findChild<QPushButton*>(QStringLiteral("image-resize-guide-apply-threeByFour"))->click();
    ASSERT_TRUE(guideClosed());
    QCoreApplication::processEvents();
    EXPECT_EQ(s.box, before.box);
    EXPECT_TRUE(model()->isPresetCardSelected(SocialCropPreset::ThreeByFour));
    EXPECT_FALSE(s.isGuideSheetPresented);

    guide = openGuide(QStringLiteral("image-resize-guide-entry"));
    guide->findChild<QPushButton*>(QStringLiteral("image-resize-guide-apply-sixteenByNine"))->click();
    ASSERT_TRUE(guideClosed());
    QCoreApplication::processEvents();
    EXPECT_EQ(s.width, u"1080");
    EXPECT_EQ(s.height, u"608");
    EXPECT_TRUE(model()->isPresetCardSelected(SocialCropPreset::SixteenByNine));
}

} // namespace
