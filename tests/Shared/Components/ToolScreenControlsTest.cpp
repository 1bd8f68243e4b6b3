/*
 * Exercises the tool screens' buttons, import controls and photo card as real widgets, by pressing
 * them, reading their texts and sizes, and looking at the pixels they draw. Colours are judged on
 * a white background, where a dimmed tint has a value that can be worked out beforehand. Most
 * tests lay the widgets out in a shown host, because their final sizes come from the layout. One
 * test also saves a screenshot of the whole page.
 */
#include "Shared/AppTheme.h"
#include "Shared/Components/DocumentImportActionButton.h"
#include "Shared/Components/DocumentImportActionLabel.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/Screenshot.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
const QColor kTint(20, 160, 150);

// The widget painted on white, without any window background.
QImage onWhite(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Gives the colour that a tint of the given opacity shows over white. The tint (20, 160, 150) at
// 0.6 becomes (114, 198, 192), for instance 20 * 0.6 + 255 * 0.4 = 114.
QColor blendOnWhite(const QColor& c, double opacity)
{
    const auto mix = [&](int v) { return int(std::lround(v * opacity + 255 * (1 - opacity))); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// Two steps per channel absorb the rounding of the blend. Alpha is left out, since the pictures
// start from opaque white.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
           && std::abs(a.blue() - b.blue()) <= 2;
}
} // namespace

TEST(PrimaryToolActionButton, DisabledOrLoadingIsDimmedAndIgnoresPressesElseRunsOnce)
{
    // The runs field counts how often one activation gets through, 1 or 0; the test activates the
    // button twice and doubles it.
    struct Case {
        const char* name;
        bool disabled;
        bool loading;
        int runs;
        double opacity;
    };
    const Case cases[] = {
        {"enabled", false, false, 1, 1.0},
        {"disabled", true, false, 0, 0.6},
        {"loading", false, true, 0, 0.6},
        {"disabled and loading", true, true, 0, 0.6},
    };
    for (const Case& c : cases) {
        // A new host for each case keeps state from one case out of the next.
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* button = new PrimaryToolActionButton(QStringLiteral("common.done"), QStringLiteral("checkmark"), kTint);
        layout->addWidget(button);
        host.resize(300, 80);
        host.show();
        int runs = 0;
        int signals_ = 0;
        // The callback and the clicked signal are counted apart, because a blocked press must
        // reach neither of them.
        button->setAction([&] { ++runs; });
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++signals_; });
        button->setActionDisabled(c.disabled);
        button->setLoading(c.loading);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(runs, c.runs * 2) << c.name; // one press and one key press
        EXPECT_EQ(signals_, c.runs * 2) << c.name;
        // Samples 3 pixels in from the left edge at half height, where the plain tint is expected.
        // With both flags set the opacity is still 0.6, so the dimming must not be applied twice.
        EXPECT_TRUE(near(onWhite(button).pixelColor(3, button->height() / 2), blendOnWhite(kTint, c.opacity)))
            << c.name;
    }
}

TEST(PrimaryToolActionButton, LoadingShowsASpinnerInPlaceOfTheSymbol)
{
    PrimaryToolActionButton button(QStringLiteral("Run"), QStringLiteral("checkmark"), kTint);
    button.resize(240, button.sizeHint().height());
    // The first picture is taken disabled so that both are dimmed alike. Compared with an enabled
    // button, the pictures would differ by the dimming alone, and the spinner would prove nothing.
    button.setActionDisabled(true);
    const QImage withSymbol = onWhite(&button);
    button.setActionDisabled(false);
    button.setLoading(true);
    const QImage withSpinner = onWhite(&button);
    EXPECT_NE(withSymbol, withSpinner);
    button.setLoading(false);
    button.setActionDisabled(true);
    // Back in the first state, the button must draw exactly the first picture, so nothing of the
    // spinner may remain.
    EXPECT_EQ(onWhite(&button), withSymbol);
}

TEST(ToolScreenControls, ShowTextsUnchangedWhenNotKeysAndFillTheWidth)
{
    QWidget page;
    // Without this the page would not fill itself with the palette's window colour, which is set
    // just below.
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, AppTheme::canvas());
    page.setPalette(palette);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    const QString counted = QStringLiteral("Compress 3 photos");
    auto* primary = new PrimaryToolActionButton(counted, QStringLiteral("arrow.down.right.and.arrow.up.left"), kTint);
    // This title is a text key and must come out as its translation, while the other titles are no
    // keys and must appear as given.
    auto* shortTitle = new PrimaryToolActionButton(QStringLiteral("common.done"), QStringLiteral("checkmark"), kTint);
    auto* loading = new PrimaryToolActionButton(QStringLiteral("Working"), QStringLiteral("checkmark"), kTint);
    loading->setLoading(true);
    auto* disabled = new PrimaryToolActionButton(QStringLiteral("No input yet"), QStringLiteral("checkmark"), kTint);
    disabled->setActionDisabled(true);
    auto* import = new DocumentImportActionButton(QStringLiteral("Choose PDF"), QStringLiteral("doc.on.doc"));
    auto* label =
        new DocumentImportActionLabel(QStringLiteral("Choose Images"), QStringLiteral("photo.on.rectangle.angled"));
    auto* picker =
        new PhotoPickerCard(QStringLiteral("Choose Photos"), QStringLiteral("From your photo library"), kTint);
    auto* bare = new PhotoPickerCard(QStringLiteral("Choose Photos"), QString(), AppTheme::srgb(0.3, 0.46, 0.88));
    for (QWidget* w :
         std::initializer_list<QWidget*>{primary, shortTitle, loading, disabled, import, label, picker, bare})
        layout->addWidget(w);
    layout->addStretch();
    page.resize(520, 560);
    // Showing the page runs the layout, so the widths and heights checked below are the final
    // ones.
    page.show();
    saveScreenshot(&page, QStringLiteral("tool-screen-controls"));

    EXPECT_EQ(primary->text(), counted);
    EXPECT_EQ(shortTitle->text(), u"Done");
    EXPECT_EQ(label->text(), u"Choose Images");
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("media-picker-action-title"))->text(), u"Choose Photos");
    // The title is drawn white on the tint, not in the button's black text colour.
    {
        QLabel* title = picker->findChild<QLabel*>(QStringLiteral("media-picker-action-title"));
        const QImage drawn = title->grab().toImage();
        int white = 0, dark = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                // The tint has a grey value of 110, which lies between the two limits and counts
                // as neither. Smoothed edges of white letters on the tint fall between 110 and
                // 255, so they do not count as dark either.
                const int grey = qGray(drawn.pixel(x, y));
                white += grey > 235;
                dark += grey < 60;
            }
        EXPECT_GT(white, 20);
        EXPECT_EQ(dark, 0);
    }
    // The page is 520 wide with margins of 24 on both sides, which leaves 472 for a widget that
    // fills the width.
    for (QWidget* w : std::initializer_list<QWidget*>{primary, shortTitle, import, label, picker, bare})
        EXPECT_EQ(w->width(), 472) << w->metaObject()->className();
    EXPECT_EQ(import->objectName(), u"document-import-action");
    EXPECT_EQ(label->objectName(), u"document-import-action");
    EXPECT_EQ(picker->objectName(), u"media-picker-action");
    EXPECT_GE(bare->height(), 62);
    // The card with a subtitle may be taller than the bare one but not shorter.
    EXPECT_GE(picker->height(), bare->height());
}

TEST(PhotoPickerCard, IsNeverShorterThan62AndReportsPresses)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // With both texts empty, the content gives the card little height of its own, so the minimum
    // has to come from the card itself.
    auto* card = new PhotoPickerCard(QString(), QString(), kTint);
    layout->addWidget(card);
    // The stretch can take up the spare height of the 300-pixel host; otherwise the card could
    // pass the height check just by being pulled taller.
    layout->addStretch();
    host.resize(200, 300);
    host.show();
    EXPECT_GE(card->height(), PhotoPickerCard::kMinimumHeight);
    EXPECT_GE(card->sizeHint().height(), PhotoPickerCard::kMinimumHeight);
    int presses = 0;
    QObject::connect(card, &QAbstractButton::clicked, [&] { ++presses; });
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}
