/*
 * Uses the barcode screen as a person would: types a character the code cannot carry, removes it,
 * picks a sample and a colour, and generates. The checks follow the change from the text field to
 * the warning and the button, and from the finished run to the result card, whose path must match
 * the one in the model's state.
 */
#include "Features/Conversion/QRCode/BarcodeGeneratorView.h"

#include "Core/Services/HistoryContainer.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST(BarcodeGeneratorViewTest, AsciiGateChipsAndARun)
{
    QTemporaryDir dir;
    HistoryContainer history(dir.filePath(QStringLiteral("history.sqlite")));
    BarcodeGeneratorModel::Environment environment;
    // The callbacks refer to `dir` and `history`, which are declared before the view and so
    // outlive it.
    environment.exporter = [&dir] { return FileExportService(dir.filePath(QStringLiteral("out"))); };
    environment.history = [&history] { return &history.mainContext(); };
    BarcodeGeneratorView view(nullptr, environment);
    ProcessingResultCard::Services services;
    // Replacements that do nothing keep the result card from reaching the desktop or a photo
    // library during the test.
    services.reveal = [](const QString&) {};
    services.share = [](QWidget*, const QStringList&) {};
    services.save = [](const QStringList&) { return PhotoLibrarySaveResult{}; };
    view.setResultCardServices(services);
    view.resize(760, 1300);
    view.show();

    auto* field = view.findChild<QLineEdit*>(QStringLiteral("barcode-text-field"));
    auto* button = view.findChild<PrimaryToolActionButton*>(QStringLiteral("barcode-generate-button"));
    auto* warning = view.findChild<QWidget*>(QStringLiteral("barcode-ascii-warning"));
    auto* hint = view.findChild<QWidget*>(QStringLiteral("barcode-ascii-hint"));
    EXPECT_EQ(field->text(), QStringLiteral("SF1083928172"));
    EXPECT_TRUE(view.findChild<QCheckBox*>(QStringLiteral("barcode-include-text"))->isChecked());
    EXPECT_TRUE(view.findChild<QPushButton*>(QStringLiteral("barcode-palette-0"))->isChecked());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(warning->isVisible());
    EXPECT_FALSE(button->isActionDisabled());

    field->setFocus();
    // Moves the cursor to the end and drops any selection, so the typed character is added instead
    // of replacing the sample, and one Backspace restores it.
    field->end(false);
    // No key stands for this character, so the event is built by hand with key 0; the field
    // inserts the event's text.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("中"));
    QApplication::sendEvent(field, &typed);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(button->isActionDisabled());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(warning->isVisible());
    EXPECT_FALSE(button->isActionDisabled());

    view.findChild<QPushButton*>(QStringLiteral("barcode-sample-1"))->click();
    EXPECT_EQ(field->text(), BarcodeGeneratorModel::samples().at(1).code);
    view.findChild<QPushButton*>(QStringLiteral("barcode-palette-3"))->click();

    QSignalSpy finished(view.model(), &BarcodeGeneratorModel::generationFinished);
    button->click();
    EXPECT_TRUE(button->isActionDisabled()); // busy
    ASSERT_TRUE(RealWait::forSignal(finished));
    ASSERT_TRUE(view.resultCard());
    EXPECT_EQ(view.resultCard()->paths(), QStringList{*view.model()->state().resultPath});
    // Lets pending layout and painting happen before the picture is taken.
    QApplication::processEvents();
    saveScreenshot(&view, QStringLiteral("barcode-generator"));
}

} // namespace
