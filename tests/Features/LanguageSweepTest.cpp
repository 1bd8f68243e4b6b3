// Builds every page of the window in each interface language and checks what a person would
// see and hear: English pages without Chinese, Traditional Chinese pages without Simplified
// characters, a spoken name for every control, no "&" eaten as a mnemonic, and every key the
// page looked up present in all three string tables (and no lookup logged as missing). Every
// sidebar page and every router id with a screen is swept, so a new screen is covered by its
// router row alone; screens start their work on fakes (history, photo library, monitor probe,
// junk folder) laid out below. The file screens are read again after a file is picked through
// their own dialog, and after their work ran where it can run offscreen.

#include "Core/Localization/AppLanguage.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ToolDefinition.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/JunkCleanerService.h"
#include "Core/Services/JunkFixtureHome.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Conversion/QRCode/QRCodeService.h"
#include "Features/Home/DesktopRootView.h"
#include "Features/ToolDestinationRouter.h"
#include "Platform/SystemMonitor/FakeSystemProbe.h"
#include "Platform/SystemMonitor/SystemMonitorService.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/FileDialogAnswer.h"
#include "Support/KeyboardDriver.h"
#include "Support/PDFTestFiles.h"
#include "Support/ScreenFixtureWorld.h"
#include "Support/ScreenReading.h"
#include "Support/SimplifiedChineseCheck.h"
#include "Support/TestEnvironment.h"
#include "Support/VideoTestFiles.h"

#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/RealWait.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using ScreenReading::hasHan;
using ScreenReading::withoutMnemonics;

// A file name from the user, in Simplified Chinese: data that every language shows as it is.
const QString kChineseFileName = QStringLiteral("会议纪要.pdf");

// Texts the screens show unchanged in every language because they are data the screen did
// not write (the user's file names, the languages' own names). Matched as parts of a text.
// Keep this list short: the screen's own words (colour and preset names too) are never here.
QStringList dataTexts()
{
    QStringList texts{kChineseFileName};
    // The language menu names each language in its own script, whatever the interface reads.
    for (AppLanguage language : AppLanguages::allCases())
        texts << AppLanguages::displayName(language);
    return texts;
}

// Problems the sweep lets pass for now, each with its reason; an entry matches a problem in its
// language and on its page ("*": any) whose description contains its text. Entries that matched
// nothing are printed at the end. None today.
struct KnownIssue {
    const char* language;
    const char* page;
    const char* text;
    const char* reason;
};
const std::vector<KnownIssue> kKnownIssues{};

bool matches(const char* pattern, const QString& value)
{
    return QLatin1String(pattern) == QLatin1String("*") || QString::fromUtf8(pattern) == value;
}

// Pages that cannot be built offscreen, with the reason; each is named in the output when the
// sweep passes it by. None today: every page builds on the fakes below.
struct Unbuildable {
    QString page;
    QString reason;
};
const QList<Unbuildable> kNotBuildableOffscreen{};

QJsonObject stringTable(const QString& code)
{
    QFile f(QStringLiteral(TOLVANE_SOURCE_DIR "/resources/i18n/") + code + QStringLiteral("/Localizable.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The keys looked up while a page is built, laid out and read (any thread; a lookup that
// ends after the recorder holds its own reference to what it records into).
class KeyRecorder {
public:
    KeyRecorder()
    {
        AppLocalization::setLookupObserver([keys = m_keys](const QString& key) {
            std::lock_guard guard(keys->mutex);
            keys->seen.insert(key);
        });
    }
    ~KeyRecorder() { AppLocalization::setLookupObserver({}); }
    QSet<QString> take()
    {
        std::lock_guard guard(m_keys->mutex);
        return std::exchange(m_keys->seen, {});
    }

private:
    struct Keys {
        std::mutex mutex;
        QSet<QString> seen;
    };
    std::shared_ptr<Keys> m_keys = std::make_shared<Keys>();
};

// The lookups AppLocalization logged as missing (category "tolvane.i18n") while it lives: a
// key no table has, or a text the chosen table lacks. Any thread.
class LookupLog {
public:
    LookupLog()
    {
        std::lock_guard guard(mutex());
        s_current = this;
        m_previous = qInstallMessageHandler(&LookupLog::handle);
    }
    ~LookupLog()
    {
        std::lock_guard guard(mutex());
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList take()
    {
        std::lock_guard guard(mutex());
        return std::exchange(m_lines, {});
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        QtMessageHandler previous = nullptr;
        {
            std::lock_guard guard(mutex());
            if (!s_current)
                return;
            if (context.category && std::strcmp(context.category, "tolvane.i18n") == 0)
                s_current->m_lines << message;
            previous = s_current->m_previous;
        }
        if (previous)
            previous(type, context, message);
    }

    static inline LookupLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// The small files the sweep picks on the file screens, made once per sweep.
class PickFixtures {
public:
    enum Kind { Photo, Pdf, Text, Video };

    PickFixtures()
    {
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor(70, 130, 180));
        for (int y = 60; y < 180; ++y)
            for (int x = 80; x < 240; ++x)
                photo.setPixelColor(x, y, QColor::fromHsv((x + y) % 360, 160, 220));
        photo.save(path(Photo), "JPEG", 90);
        PDFTestFiles::writeText(path(Pdf), 2);
        QFile text(path(Text));
        if (text.open(QIODevice::WriteOnly))
            text.write("Minutes of the meeting\nsecond line\n");
        VideoTestFiles::writeVideo(path(Video), VideoTestFiles::MovieOptions{});
    }
    QString path(Kind kind) const
    {
        static const char* const names[] = {"holiday.jpg", nullptr, "notes.txt", "clip.mp4"};
        return m_dir.filePath(kind == Pdf ? kChineseFileName : QString::fromLatin1(names[kind]));
    }

private:
    QTemporaryDir m_dir{TestEnvironment::home() + QStringLiteral("/picks-XXXXXX")};
};

// A pick the sweep makes on a file screen, through the screen's own control and file dialog,
// and the run that follows where it can go offscreen.
struct Pick {
    const char* tool;
    const char* control; // what opens the dialog; empty: the screen's photo picker card
    PickFixtures::Kind file;
    const char* run; // what starts the work; nullptr where the work needs more than a pick
};

const Pick kPicks[] = {
    {"image-to-pdf", "image-to-pdf-pick-files", PickFixtures::Photo, "image-to-pdf-generate"},
    {"scan-ocr", "scan-ocr-pick-photos", PickFixtures::Photo, "scan-ocr-create-pdf"},
    {"pdf-merge-split", "pdf-merge-split-import", PickFixtures::Pdf, "pdf-merge-split-action"},
    {"pdf-compress", "pdf-compression-import", PickFixtures::Pdf, "pdf-compression-action"},
    {"pdf-page-organizer", "pdf-organizer-import", PickFixtures::Pdf, "pdf-organizer-export"},
    {"pdf-signature-watermark", "pdf-signature-watermark-import", PickFixtures::Pdf, nullptr},
    {"pdf-password", "pdf-password-import", PickFixtures::Pdf, nullptr},
    {"image-enhance", "image-enhance-picker", PickFixtures::Photo, "image-enhance-action"},
    {"image-resize", "", PickFixtures::Photo, "image-resize-action"},
    {"image-compress", "", PickFixtures::Photo, "image-compress-action"},
    {"image-format", "", PickFixtures::Photo, "image-format-action"},
    {"qr-code", "qr-scan-file", PickFixtures::Photo, nullptr},
    {"batch-rename", "batch-rename-select-files", PickFixtures::Text, "batch-rename-start"},
    {"zip-tool", "zip-tool-picker", PickFixtures::Text, "zip-tool-action"},
    {"video-slimming", "video-slimming-drop", PickFixtures::Video, nullptr},
    {"file-hash", "file-hash-pick", PickFixtures::Text, nullptr},
    {"text-encoding", "text-encoding-pick-button", PickFixtures::Text, "text-encoding-convert-button"},
    {"video-to-audio", "video-to-audio-file", PickFixtures::Video, "video-to-audio-action"},
    {"file-splitter-merger", "file-splitter-merger-split-pick", PickFixtures::Text,
     "file-splitter-merger-split-action"},
    {"video-to-gif", "video-to-gif-drop", PickFixtures::Video, nullptr},
};

const Pick* pickFor(const QString& tool)
{
    for (const Pick& pick : kPicks)
        if (QLatin1String(pick.tool) == tool)
            return &pick;
    return nullptr;
}

struct SweptPage {
    QString name;
    std::function<void(DesktopRootView&)> open;
    const Pick* pick = nullptr; // the file screens: read again after a pick (and a run)
};

// Every sidebar page, every router id with a screen (opened from its category's gallery, as
// a person opens it), and the shared placeholder of the ids without one, once.
QList<SweptPage> pages()
{
    QList<SweptPage> list;
    for (const SidebarDestination& destination : SidebarDestination::allDestinations()) {
        const auto category = destination.toolCategory();
        list.append(
            {QStringLiteral("sidebar ")
                 + (category ? QStringLiteral("category ") + ToolCategories::id(*category) : destination.rawString()),
             [destination](DesktopRootView& root) { root.selectDestination(destination); }});
    }
    QString placeholderId;
    for (const QString& id : ToolDestinationRouter::knownIds()) {
        if (!ToolDestinationRouter::hasScreen(id)) {
            if (placeholderId.isEmpty())
                placeholderId = id;
            continue;
        }
        list.append({QStringLiteral("tool ") + id,
                     [id](DesktopRootView& root) {
                         const auto entry = ToolDefinition::lookup(id);
                         root.selectDestination(entry ? SidebarDestination::category(entry->category)
                                                      : SidebarDestination::allTools());
                         root.openTool(id);
                     },
                     pickFor(id)});
    }
    if (!placeholderId.isEmpty())
        list.append({QStringLiteral("tool ") + placeholderId + QStringLiteral(" (the coming-soon page)"),
                     [placeholderId](DesktopRootView& root) { root.openTool(placeholderId); }});
    return list;
}

// Lets a page lay out and its first work end: waits until what it shows has stopped
// changing (a bounded wait; nothing is timed).
void settle(QWidget* page)
{
    QStringList last;
    int unchanged = 0;
    for (int round = 0; round < 100 && unchanged < 3; ++round) {
        QTest::qWait(25);
        QStringList now;
        for (const ScreenReading::Text& text : ScreenReading::read(page).texts)
            now << text.shown;
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
    }
}

// Lets a screen's work end: waits (bounded) until no action button shows its busy state, then
// until what the screen shows has stopped changing.
void settleAfterWork(QWidget* page)
{
    for (int round = 0; round < 1200; ++round) {
        const QList<PrimaryToolActionButton*> actions = page->findChildren<PrimaryToolActionButton*>();
        if (std::none_of(actions.begin(), actions.end(), [](const PrimaryToolActionButton* action) {
                return action->isVisible() && action->isLoading();
            }))
            break;
        QTest::qWait(50);
    }
    settle(page);
}

// Presses a control as a person does.
void press(QWidget* control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->click();
    else
        QTest::mouseClick(control, Qt::LeftButton);
}

// Picks `file` through the control of `screen` named `control` (the screen's first photo picker
// card when empty) and the file dialog it opens. False, with the reason in `why`, when there
// is no such control or no dialog took the file.
bool pickThroughDialog(QWidget* screen, const QString& control, const QString& file, QString* why)
{
    QWidget* target = control.isEmpty() ? static_cast<QWidget*>(screen->findChild<PhotoPickerCard*>())
                                        : screen->findChild<QWidget*>(control);
    if (!target) {
        *why = QStringLiteral("no control \"%1\" to pick with")
                   .arg(control.isEmpty() ? QStringLiteral("photo picker") : control);
        return false;
    }
    FileDialogAnswer answer(file);
    press(target);
    if (!RealWait::until([&answer] { return answer.finished(); })) {
        *why = QStringLiteral("no file dialog opened");
        return false;
    }
    if (!answer.answered())
        *why = answer.seen() ? QStringLiteral("the file dialog did not take the file")
                             : QStringLiteral("no file dialog opened");
    return answer.answered();
}

// What a page shows, with the windows it opened of its own (dialogs, sheets, alerts) since
// `before`; those are closed once read.
ScreenReading::Reading readWithWindows(QWidget* page, QWidget* root, const QList<QWidget*>& before)
{
    ScreenReading::Reading reading = ScreenReading::read(page);
    QList<QPointer<QWidget>> opened;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!before.contains(window) && window->isVisible() && window != root) {
            const ScreenReading::Reading more = ScreenReading::read(window);
            reading.texts += more.texts;
            reading.controls += more.controls;
            opened << window;
        }
    }
    for (const QPointer<QWidget>& window : std::as_const(opened))
        if (window)
            window->close();
    return reading;
}

// The sweep's judgement of what pages show in one language; problems are kept, each naming
// the page.
class SweepChecker {
public:
    explicit SweepChecker(QString language) : m_language(std::move(language)) {}

    const QString& language() const { return m_language; }
    bool tablesRead() const
    {
        return std::all_of(m_tables.begin(), m_tables.end(), [](const auto& entry) { return !entry.second.isEmpty(); });
    }
    void useScriptCheck(std::unique_ptr<SimplifiedChineseCheck> check) { m_simplified = std::move(check); }
    const QStringList& problems() const { return m_problems; }
    const QStringList& coverage() const { return m_coverage; }
    const std::map<size_t, QStringList>& knownIssuesSeen() const { return m_knownIssuesSeen; }

    // Checks one reading and the keys and logged lookups of its making.
    void check(const QString& page, const ScreenReading::Reading& reading, const QSet<QString>& keys,
               const QStringList& loggedLookups = {})
    {
        m_coverage << QStringLiteral("%1 (%2 texts, %3 controls, %4 keys)")
                          .arg(page)
                          .arg(reading.texts.size())
                          .arg(reading.controls.size())
                          .arg(keys.size());
        QStringList sortedKeys(keys.begin(), keys.end());
        sortedKeys.sort();
        for (const QString& key : std::as_const(sortedKeys)) {
            QStringList lacking;
            for (const auto& [code, table] : m_tables)
                if (!table.contains(key))
                    lacking << code;
            if (!lacking.isEmpty())
                report(page, QStringLiteral("looked-up key missing from %1: \"%2\"").arg(lacking.join(u','), key));
        }
        for (const QString& line : loggedLookups)
            report(page, QStringLiteral("missing text logged: ") + line);

        // Table texts with an "&", to catch one that lost it on its way to the screen.
        QStringList ampersands;
        const QJsonObject& own = m_tables.at(m_language);
        for (const QString& key : keys)
            if (const QString text = own.value(key).toString(); text.contains(u'&'))
                ampersands << text;
        const auto lostAmpersand = [&ampersands](const QString& shown) {
            for (const QString& text : std::as_const(ampersands))
                if (shown.contains(withoutMnemonics(text)) && !shown.contains(text))
                    return true;
            return false;
        };

        for (const ScreenReading::Text& text : reading.texts) {
            QString words = text.shown;
            for (const QString& data : std::as_const(m_dataTexts))
                words.remove(data);
            if (m_language == u"en" && hasHan(words))
                report(page, QStringLiteral("Chinese in English"), text);
            if (m_language == u"zh-Hant" && m_simplified) {
                if (const QString simplified = m_simplified->simplifiedCharacters(words); !simplified.isEmpty())
                    report(page, QStringLiteral("Simplified characters %1 in Traditional Chinese").arg(simplified),
                           text);
            }
            if ((!text.source.isEmpty() && ScreenReading::hasMnemonicMarker(text.source)) || lostAmpersand(text.shown))
                report(page, QStringLiteral("\"&\" lost to a mnemonic"), text);
        }
        for (const ScreenReading::Control& control : reading.controls) {
            if (control.accessibleName.trimmed().isEmpty())
                report(page, QStringLiteral("control without an accessible name: ") + control.where);
            else if (lostAmpersand(control.accessibleName))
                report(page, QStringLiteral("\"&\" lost to a mnemonic"), {control.accessibleName, {}, control.where});
        }
    }

    // One problem per page and text, however many places show the text.
    void report(const QString& page, const QString& problem, const ScreenReading::Text& text)
    {
        const QString key = page + u'\n' + problem + u'\n' + text.shown;
        if (m_reportedTexts.contains(key))
            return;
        m_reportedTexts.insert(key);
        QString line = QStringLiteral("%1: \"%2\" (%3)").arg(problem, text.shown, text.where);
        if (!text.source.isEmpty() && text.source != text.shown)
            line += QStringLiteral(" from \"%1\"").arg(text.source);
        report(page, line);
    }

    void report(const QString& page, const QString& problem)
    {
        for (size_t i = 0; i < std::size(kKnownIssues); ++i) {
            const KnownIssue& issue = kKnownIssues[i];
            if (!matches(issue.language, m_language) || !matches(issue.page, page)
                || !problem.contains(QString::fromUtf8(issue.text)))
                continue;
            m_knownIssuesSeen[i] << page + QStringLiteral(": ") + problem;
            return;
        }
        const QString line = page + QStringLiteral(": ") + problem;
        if (!m_problems.contains(line))
            m_problems << line;
    }

private:
    QString m_language;
    std::map<QString, QJsonObject> m_tables{{QStringLiteral("en"), stringTable(QStringLiteral("en"))},
                                            {QStringLiteral("zh-Hans"), stringTable(QStringLiteral("zh-Hans"))},
                                            {QStringLiteral("zh-Hant"), stringTable(QStringLiteral("zh-Hant"))}};
    std::unique_ptr<SimplifiedChineseCheck> m_simplified;
    QStringList m_dataTexts = dataTexts();
    QStringList m_problems;
    QSet<QString> m_reportedTexts;
    QStringList m_coverage;
    std::map<size_t, QStringList> m_knownIssuesSeen; // entry → what it let pass
};

// What a keyboard user meets on a page: every Tab stop has a name a screen reader speaks and
// looks different when it holds the focus (the pixels around it change).
void checkKeyboardReach(SweepChecker& checker, const QString& page, QWidget* shown)
{
    for (QWidget* stop : KeyboardDriver::tabStops(shown)) {
        QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(stop);
        if (!reading || reading->text(QAccessible::Name).trimmed().isEmpty())
            checker.report(page, QStringLiteral("Tab stop without a name: ") + KeyboardDriver::describe(stop));
        // Scrolled into view first, as Tab would scroll it.
        for (QWidget* w = stop->parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(w))
                scroll->ensureWidgetVisible(stop, 8, 8);
        QWidget* window = stop->window();
        // A window that is not active takes no focus (a file dialog may have been the last).
        QApplication::setActiveWindow(window);
        const QRect area =
            QRect(stop->mapTo(window, QPoint(0, 0)), stop->size()).adjusted(-4, -4, 4, 4) & window->rect();
        if (area.isEmpty())
            continue;
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        QApplication::processEvents();
        const QImage unfocused = window->grab(area).toImage();
        stop->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (window->grab(area).toImage() == unfocused)
            checker.report(page, QStringLiteral("focusable control without a visible focus style: ")
                                     + KeyboardDriver::describe(stop));
    }
}

// Reads a screen as it stands after a pick through its own dialog, and again after its work
// ran when `run` names the control that starts it.
void sweepPick(SweepChecker& checker, KeyRecorder& keys, LookupLog& log, QWidget* root, QWidget* screen,
               const QString& name, const QString& control, const QString& file, const char* run)
{
    QList<QWidget*> before = QApplication::topLevelWidgets();
    QString why;
    if (!pickThroughDialog(screen, control, file, &why)) {
        checker.report(name, QStringLiteral("cannot pick a file: ") + why);
        return;
    }
    settleAfterWork(screen);
    checker.check(name + QStringLiteral(" after a pick"), readWithWindows(screen, root, before), keys.take(),
                  log.take());
    if (!run)
        return;
    auto* action = screen->findChild<QWidget*>(QString::fromLatin1(run));
    if (!action || !action->isEnabled()) {
        checker.report(name, QStringLiteral("cannot run after the pick: \"%1\" %2")
                                 .arg(QString::fromLatin1(run),
                                      action ? QStringLiteral("is disabled") : QStringLiteral("is missing")));
        return;
    }
    before = QApplication::topLevelWidgets();
    press(action);
    settleAfterWork(screen);
    checker.check(name + QStringLiteral(" after a run"), readWithWindows(screen, root, before), keys.take(),
                  log.take());
}

class LanguageSweep : public ::testing::TestWithParam<const char*> {
protected:
    QString language() const { return QString::fromLatin1(GetParam()); }
};

} // namespace

TEST_P(LanguageSweep, EveryPageSpeaksTheChosenLanguage)
{
    SweepChecker checker(language());
    ASSERT_TRUE(checker.tablesRead()) << "a string table cannot be read";
    std::unique_ptr<SimplifiedChineseCheck> scripts;
    ASSERT_NO_THROW(scripts = std::make_unique<SimplifiedChineseCheck>());
    checker.useScriptCheck(std::move(scripts));
    SettingsStore::shared().setString(AppLanguages::settingsKey, language());

    ScreenFixtureWorld world(kChineseFileName);
    const PickFixtures files;
    KeyRecorder keys;
    LookupLog log;
    auto root = std::make_unique<DesktopRootView>();
    root->resize(1280, 860);
    root->show();
    QApplication::setActiveWindow(root.get());
    KeyboardAccess::install();

    // The window's own parts (sidebar, toolbar, language menu) with its first page.
    settle(root.get());
    checker.check(QStringLiteral("window"), ScreenReading::read(root.get()), keys.take(), log.take());
    if (language() == u"en")
        checkKeyboardReach(checker, QStringLiteral("window"), root.get());

    QStringList swept;
    for (const SweptPage& page : pages()) {
        const auto unbuildable = std::find_if(kNotBuildableOffscreen.begin(), kNotBuildableOffscreen.end(),
                                              [&page](const Unbuildable& entry) { return entry.page == page.name; });
        if (unbuildable != kNotBuildableOffscreen.end()) {
            std::cout << "[ not swept ] " << page.name.toStdString()
                      << ": cannot be built offscreen: " << unbuildable->reason.toStdString() << '\n';
            continue;
        }
        const QList<QWidget*> windowsBefore = QApplication::topLevelWidgets();
        try {
            page.open(*root);
        } catch (const std::exception& error) {
            checker.report(page.name, QStringLiteral("cannot be built offscreen: ") + QString::fromUtf8(error.what()));
            continue;
        }
        QWidget* shown = root->currentPage();
        settle(shown);
        checker.check(page.name, readWithWindows(shown, root.get(), windowsBefore), keys.take(), log.take());
        // Names and focus styles do not change with the language; English reads them once.
        if (language() == u"en")
            checkKeyboardReach(checker, page.name, shown);
        if (page.pick)
            sweepPick(checker, keys, log, root.get(), shown, page.name, QString::fromLatin1(page.pick->control),
                      files.path(page.pick->file), page.pick->run);
        swept << page.name;
    }
    root.reset();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // What the known issues let pass, for the report; and entries that are no longer needed.
    for (size_t i = 0; i < std::size(kKnownIssues); ++i) {
        const KnownIssue& issue = kKnownIssues[i];
        if (!matches(issue.language, language()))
            continue;
        const auto seen = checker.knownIssuesSeen().find(i);
        if (seen == checker.knownIssuesSeen().end()) {
            std::cout << "[ known issue no longer seen, remove it ] " << issue.page << " / " << issue.text << '\n';
            continue;
        }
        std::cout << "[ known issue ] " << issue.reason << ": " << seen->second.size() << " problems, e.g. "
                  << seen->second.first().toStdString() << '\n';
    }
    EXPECT_GE(swept.size(), SidebarDestination::allDestinations().size() + 1);
    EXPECT_TRUE(checker.problems().isEmpty()) << checker.problems().size() << " problems in " << GetParam() << ":\n"
                                              << checker.problems().join(u'\n').toStdString() << "\n\nPages swept:\n"
                                              << checker.coverage().join(u'\n').toStdString();
}

// The sweep itself fails where it must. A colour name left untranslated on an English page is
// found: colour names are the screen's words, never exempted as data.
TEST(LanguageSweepSelfTest, FindsAnUntranslatedColourName)
{
    TestEnvironment::useLanguage(QStringLiteral("en"));
    SweepChecker checker(QStringLiteral("en"));
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    for (QRCodePalette palette : QRCodePalettes::allCases()) {
        auto* swatch = new QPushButton(QRCodePalettes::displayName(palette), &page);
        swatch->setAccessibleName(swatch->text());
        layout->addWidget(swatch);
    }
    auto* planted = new QPushButton(QStringLiteral("海蓝"), &page); // the raw name, not looked up
    planted->setAccessibleName(planted->text());
    layout->addWidget(planted);
    checker.check(QStringLiteral("planted"), ScreenReading::read(&page), {});
    ASSERT_EQ(checker.problems().size(), 1) << checker.problems().join(u'\n').toStdString();
    EXPECT_TRUE(checker.problems().first().contains(u"海蓝"));
}

// A screen that looks up a key no table has only once a file is picked is caught by the
// after-pick reading: the lookup is recorded and its log line is reported.
TEST(LanguageSweepSelfTest, FindsAMissingKeyLookedUpAfterAPick)
{
    TestEnvironment::useLanguage(QStringLiteral("en"));
    SweepChecker checker(QStringLiteral("en"));
    const PickFixtures files;
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    auto* import = new QPushButton(AppLocalization::string(QStringLiteral("从文件选择")), &screen);
    import->setObjectName(QStringLiteral("planted-import"));
    import->setAccessibleName(import->text());
    auto* name = new QLabel(&screen);
    layout->addWidget(import);
    layout->addWidget(name);
    QObject::connect(import, &QPushButton::clicked, &screen, [&screen, name] {
        if (!QFileDialog::getOpenFileName(&screen, QStringLiteral("Pick")).isEmpty())
            name->setText(AppLocalization::string(QStringLiteral("sweep.planted.key-after-pick")));
    });
    screen.show();
    KeyRecorder keys;
    LookupLog log;
    checker.check(QStringLiteral("planted"), ScreenReading::read(&screen), keys.take(), log.take());
    EXPECT_TRUE(checker.problems().isEmpty()) << checker.problems().join(u'\n').toStdString();
    sweepPick(checker, keys, log, nullptr, &screen, QStringLiteral("planted"), QStringLiteral("planted-import"),
              files.path(PickFixtures::Text), nullptr);
    const QString problems = checker.problems().join(u'\n');
    EXPECT_TRUE(problems.contains(
        u"planted after a pick: looked-up key missing from en,zh-Hans,zh-Hant: \"sweep.planted.key-after-pick\""))
        << problems.toStdString();
    EXPECT_TRUE(
        problems.contains(u"planted after a pick: missing text logged: No text for \"sweep.planted.key-after-pick\""))
        << problems.toStdString();
}

// The keyboard reading fails where a keyboard user is lost: a control that claims to draw its
// own focus ring and draws none, and a Tab stop with nothing to speak.
TEST(LanguageSweepSelfTest, FindsAnUnmarkedFocusAndAnUnnamedTabStop)
{
    KeyboardAccess::install();
    SweepChecker checker(QStringLiteral("en"));
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* named = new QPushButton(QStringLiteral("Start"), &page);
    named->setAccessibleName(QStringLiteral("Start"));
    auto* ringless = new QPushButton(QStringLiteral("Quiet"), &page);
    ringless->setObjectName(QStringLiteral("planted-ringless"));
    ringless->setAccessibleName(QStringLiteral("Quiet"));
    ringless->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    ringless->setProperty(KeyboardAccess::kOwnFocusRing, true);
    auto* unnamed = new QPushButton(&page);
    unnamed->setObjectName(QStringLiteral("planted-unnamed"));
    layout->addWidget(named);
    layout->addWidget(ringless);
    layout->addWidget(unnamed);
    page.show();
    QApplication::setActiveWindow(&page);
    checkKeyboardReach(checker, QStringLiteral("planted"), &page);
    const QString problems = checker.problems().join(u'\n');
    EXPECT_EQ(checker.problems().size(), 2) << problems.toStdString();
    EXPECT_TRUE(problems.contains(u"without a visible focus style: planted-ringless")) << problems.toStdString();
    EXPECT_TRUE(problems.contains(u"Tab stop without a name: planted-unnamed")) << problems.toStdString();
}

// The script check itself: Simplified-only characters are found, characters both scripts
// share are not, so correct Traditional text never raises an alarm.
TEST(ChineseScriptCheck, FindsSimplifiedOnlyCharacters)
{
    const SimplifiedChineseCheck check;
    const struct {
        const char* text;
        const char* simplified;
    } cases[] = {
        {"扫描整台电脑", "扫电脑"}, // 台 is Traditional too
        {"這台電腦", ""},
        {"我已了解上述說明", ""}, // 了解, not only 瞭解
        {"前台應用回應", ""},
        {"公里與干擾", ""},    // 里 and 干 are both scripts' characters
        {"记录 记录", "记录"}, // each character once
        {"Back to Cleanup & Maintenance", ""},
        {"照片 · 4.1 kB", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check.simplifiedCharacters(QString::fromUtf8(c.text)), QString::fromUtf8(c.simplified)) << c.text;
}

// Texts the sweep does not reach (other states, other dialogs) are held to the same rules in
// the tables themselves.
TEST(ChineseScriptCheck, TablesKeepToTheirScripts)
{
    const SimplifiedChineseCheck check;
    const QJsonObject english = stringTable(QStringLiteral("en"));
    const QJsonObject traditional = stringTable(QStringLiteral("zh-Hant"));
    ASSERT_FALSE(english.isEmpty());
    ASSERT_FALSE(traditional.isEmpty());
    QStringList faults;
    for (auto it = english.begin(); it != english.end(); ++it)
        if (hasHan(it.value().toString()))
            faults << QStringLiteral("en \"%1\": %2").arg(it.key(), it.value().toString());
    for (auto it = traditional.begin(); it != traditional.end(); ++it)
        if (const QString simplified = check.simplifiedCharacters(it.value().toString()); !simplified.isEmpty())
            faults << QStringLiteral("zh-Hant \"%1\": %2 (%3)").arg(it.key(), it.value().toString(), simplified);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageSweep, ::testing::Values("en", "zh-Hans", "zh-Hant"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString::fromLatin1(info.param).remove(u'-').toStdString();
                         });
