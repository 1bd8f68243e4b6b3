// Builds every page of the window in each interface language and checks what a person would
// see and hear: English pages without Chinese, Traditional Chinese pages without Simplified
// characters, a spoken name for every control, no "&" eaten as a mnemonic, and every key the
// page looked up present in all three string tables. Every sidebar page and every router id
// with a screen is swept, so a new screen is covered by its router row alone; screens start
// their work on fakes (history, photo library, monitor probe, junk folder) laid out below.

#include "Core/Localization/AppLanguage.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ToolDefinition.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Features/Conversion/QRCode/BarcodeService.h"
#include "Features/Conversion/QRCode/QRCodeService.h"
#include "Features/Documents/PDFSignatureWatermarkModel.h"
#include "Features/Home/DesktopRootView.h"
#include "Features/Organization/JunkCleaner/JunkFixtureHome.h"
#include "Features/Organization/JunkCleaner/JunkCleanerService.h"
#include "Features/Organization/SystemMonitor/FakeSystemProbe.h"
#include "Features/Organization/SystemMonitor/SystemMonitorService.h"
#include "Features/ToolDestinationRouter.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/ScreenReading.h"
#include "Support/SimplifiedChineseCheck.h"
#include "Support/TestEnvironment.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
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

// Texts the screens show unchanged in every language because they are data, not the
// screen's words. Matched as parts of a text. Keep this list short.
QStringList dataTexts()
{
    QStringList texts{kChineseFileName};
    // The language menu names each language in its own script, whatever the interface reads.
    for (AppLanguage language : AppLanguages::allCases())
        texts << AppLanguages::displayName(language);
    // The colour names of the QR and barcode palettes read the same in every language.
    for (QRCodePalette palette : QRCodePalettes::allCases())
        texts << QRCodePalettes::displayName(palette);
    for (BarcodePalette palette : BarcodePalettes::allCases())
        texts << BarcodePalettes::rawValue(palette);
    // The preset watermarks are the very texts stamped onto the pages, offered as written.
    texts << PDFSignatureWatermarkModel::watermarkPresets();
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

// The machine the screens see: a history with a few results, a photo library, a monitor
// probe with processes, and a home folder with some junk.
class FixtureWorld {
public:
    FixtureWorld()
    {
        m_output = FileExportService::live().directoryPath();
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        HistoryContainer::setShared(m_history.get());
        const struct {
            QString name;
            QString tool;
        } results[] = {{QStringLiteral("report.pdf"), QStringLiteral("pdf-compress")},
                       {kChineseFileName, QStringLiteral("no-such-tool")},
                       {QStringLiteral("holiday.jpg"), QStringLiteral("image-format")},
                       {QStringLiteral("clip.mov"), QStringLiteral("video-slimming")},
                       {QStringLiteral("notes.txt"), QStringLiteral("no-such-tool")}};
        for (const auto& result : results) {
            const QString path = QDir(m_output).filePath(result.name);
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(4096, 'x'));
            m_files << path;
            ProcessingHistoryStore(m_history->mainContext()).record({path}, result.tool);
        }

        qputenv("TOLVANE_PHOTO_LIBRARY", QFile::encodeName(m_dir.filePath(QStringLiteral("Pictures"))));
        auto photos = std::make_shared<FakePhotoLibrary>();
        const QDateTime day(QDate(2024, 5, 1), QTime(10, 0));
        photos->addPhoto(QStringLiteral("p1"), day);
        photos->addPhoto(QStringLiteral("p2"), day.addDays(1));
        photos->addVideo(QStringLiteral("v1"), day.addDays(2), 12.0);
        PhotoLibrary::setShared(photos);

        auto probe = std::make_shared<FakeSystemProbe>();
        probe->memoryReadings = {SystemProbe::MemoryReading{.total = 16ull << 30,
                                                            .free = 2ull << 30,
                                                            .available = 8ull << 30,
                                                            .buffers = 1ull << 29,
                                                            .cached = 3ull << 30,
                                                            .reclaimableSlab = 1ull << 28,
                                                            .unreclaimableSlab = 1ull << 27,
                                                            .kernelStack = 1ull << 24,
                                                            .pageTables = 1ull << 25,
                                                            .compressed = 1ull << 28,
                                                            .inactive = 2ull << 30}};
        probe->ticks = SystemProbe::CpuTicks{1000, 500, 8000, 10};
        probe->counters = QList<SystemProbe::InterfaceCounters>{{QStringLiteral("eth0"), 1000000, 200000}};
        probe->routeInterface = QStringLiteral("eth0");
        probe->addresses = QList<SystemProbe::InterfaceAddress>{{QStringLiteral("eth0"), QStringLiteral("192.168.1.20"), false}};
        probe->uptime = 2700.0;
        probe->thermal = SystemProbe::ThermalState::Nominal;
        probe->power = SystemProbe::PowerReading{.capacity = 80,
                                                 .status = QStringLiteral("Discharging"),
                                                 .health = QStringLiteral("Good"),
                                                 .wearRatio = 0.92,
                                                 .externalPowerOnline = false};
        probe->disk = SystemProbe::DiskSpace{512ll << 30, 200ll << 30, QStringLiteral("ext4")};
        probe->hardwareReading = {.vendor = QStringLiteral("Framework"),
                                  .productName = QStringLiteral("Laptop 13"),
                                  .cpuBrand = QStringLiteral("AMD Ryzen 7 7840U"),
                                  .logicalProcessors = 16,
                                  .physicalCores = 8,
                                  .osPrettyName = QStringLiteral("Debian GNU/Linux 12"),
                                  .kernelRelease = QStringLiteral("6.1.0-18-amd64")};
        probe->processList = {{101, QStringLiteral("firefox"), 900ll << 20, 5'000'000'000ull, QString()},
                              {102, QStringLiteral("code"), 700ll << 20, 3'000'000'000ull, QString()},
                              {103, QStringLiteral("tolvane"), 200ll << 20, 1'000'000'000ull, QString()},
                              {104, QStringLiteral("gimp"), 300ll << 20, 800'000'000ull, QStringLiteral("org.gimp.GIMP")},
                              {105, QStringLiteral("backup-daemon"), 50ll << 20, 100'000'000ull, QString()}};
        probe->desktopFiles.insert(QStringLiteral("org.gimp.GIMP"), {QStringLiteral("GNU Image Manipulation Program"), true});
        m_monitor = std::make_unique<SystemMonitorService>(probe, m_dir.path());
        SystemMonitorService::setShared(m_monitor.get());

        m_junk.file(QStringLiteral(".cache/thumbnails/large/a1.png"), 420000);
        m_junk.file(QStringLiteral(".cache/editor/swap.tmp"), 2000);
        m_junk.file(QStringLiteral(".local/state/app/app.log"), 64000);
        m_junk.file(QStringLiteral("Downloads/installer.iso"), 300000);
        m_junk.file(QStringLiteral(".local/share/Trash/files/old.txt"), 1200);
        m_junk.file(QStringLiteral(".local/share/Trash/info/old.txt.trashinfo"), 60);
        JunkCleanerService::setDefaultEnvironment([env = m_junk.environment()] { return env; });
    }

    ~FixtureWorld()
    {
        JunkCleanerService::setDefaultEnvironment([] { return JunkEnvironment::forHome(TestEnvironment::home()); });
        SystemMonitorService::setShared(nullptr);
        m_monitor.reset();
        PhotoLibrary::setShared(nullptr);
        qunsetenv("TOLVANE_PHOTO_LIBRARY");
        HistoryContainer::setShared(nullptr);
        m_history.reset();
        for (const QString& file : std::as_const(m_files))
            QFile::remove(file);
    }

private:
    QTemporaryDir m_dir{TestEnvironment::home() + QStringLiteral("/sweep-XXXXXX")};
    QString m_output;
    QStringList m_files;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<SystemMonitorService> m_monitor;
    JunkFixtureHome m_junk;
};

struct Page {
    QString name;
    std::function<void(DesktopRootView&)> open;
};

// Every sidebar page, every router id with a screen (opened from its category's gallery, as
// a person opens it), and the shared placeholder of the ids without one, once.
QList<Page> pages()
{
    QList<Page> list;
    for (const SidebarDestination& destination : SidebarDestination::allDestinations()) {
        const auto category = destination.toolCategory();
        list.append({QStringLiteral("sidebar ") + (category ? QStringLiteral("category ") + ToolCategories::id(*category)
                                                            : destination.rawString()),
                     [destination](DesktopRootView& root) { root.selectDestination(destination); }});
    }
    QString placeholderId;
    for (const QString& id : ToolDestinationRouter::knownIds()) {
        if (!ToolDestinationRouter::hasScreen(id)) {
            if (placeholderId.isEmpty())
                placeholderId = id;
            continue;
        }
        list.append({QStringLiteral("tool ") + id, [id](DesktopRootView& root) {
                         const auto entry = ToolDefinition::lookup(id);
                         root.selectDestination(entry ? SidebarDestination::category(entry->category)
                                                      : SidebarDestination::allTools());
                         root.openTool(id);
                     }});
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

class LanguageSweep : public ::testing::TestWithParam<const char*> {
protected:
    QString language() const { return QString::fromLatin1(GetParam()); }

    // Checks one reading; problems go to m_problems, each naming the page.
    void check(const QString& page, const ScreenReading::Reading& reading, const QSet<QString>& keys)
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

        // Table texts with an "&", to catch one that lost it on its way to the screen.
        QStringList ampersands;
        const QJsonObject& own = m_tables.at(language());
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
            if (language() == u"en" && hasHan(words))
                report(page, QStringLiteral("Chinese in English"), text);
            if (language() == u"zh-Hant") {
                if (const QString simplified = m_simplified->simplifiedCharacters(words); !simplified.isEmpty())
                    report(page, QStringLiteral("Simplified characters %1 in Traditional Chinese").arg(simplified), text);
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
            if (!matches(issue.language, language()) || !matches(issue.page, page)
                || !problem.contains(QString::fromUtf8(issue.text)))
                continue;
            m_knownIssuesSeen[i] << page + QStringLiteral(": ") + problem;
            return;
        }
        const QString line = page + QStringLiteral(": ") + problem;
        if (!m_problems.contains(line))
            m_problems << line;
    }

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

} // namespace

TEST_P(LanguageSweep, EveryPageSpeaksTheChosenLanguage)
{
    for (const auto& [code, table] : m_tables)
        ASSERT_FALSE(table.isEmpty()) << "the string table of " << code.toStdString() << " cannot be read";
    ASSERT_NO_THROW(m_simplified = std::make_unique<SimplifiedChineseCheck>());
    SettingsStore::shared().setString(AppLanguages::settingsKey, language());

    FixtureWorld world;
    KeyRecorder keys;
    auto root = std::make_unique<DesktopRootView>();
    root->resize(1280, 860);
    root->show();
    QApplication::setActiveWindow(root.get());

    // The window's own parts (sidebar, toolbar, language menu) with its first page.
    settle(root.get());
    check(QStringLiteral("window"), ScreenReading::read(root.get()), keys.take());

    QStringList swept;
    for (const Page& page : pages()) {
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
            report(page.name, QStringLiteral("cannot be built offscreen: ") + QString::fromUtf8(error.what()));
            continue;
        }
        QWidget* shown = root->currentPage();
        settle(shown);
        ScreenReading::Reading reading = ScreenReading::read(shown);
        // Windows the page opened of its own (dialogs, sheets) are part of it.
        QList<QPointer<QWidget>> opened;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!windowsBefore.contains(window) && window->isVisible() && window != root.get()) {
                const ScreenReading::Reading more = ScreenReading::read(window);
                reading.texts += more.texts;
                reading.controls += more.controls;
                opened << window;
            }
        }
        check(page.name, reading, keys.take());
        for (const QPointer<QWidget>& window : std::as_const(opened))
            if (window)
                window->close();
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
        const auto seen = m_knownIssuesSeen.find(i);
        if (seen == m_knownIssuesSeen.end()) {
            std::cout << "[ known issue no longer seen, remove it ] " << issue.page << " / " << issue.text << '\n';
            continue;
        }
        std::cout << "[ known issue ] " << issue.reason << ": " << seen->second.size() << " problems, e.g. "
                  << seen->second.first().toStdString() << '\n';
    }
    EXPECT_GE(swept.size(), SidebarDestination::allDestinations().size() + 1);
    EXPECT_TRUE(m_problems.isEmpty()) << m_problems.size() << " problems in " << GetParam() << ":\n"
                                      << m_problems.join(u'\n').toStdString() << "\n\nPages swept:\n"
                                      << m_coverage.join(u'\n').toStdString();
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
        {"扫描整台电脑", "扫电脑"},         // 台 is Traditional too
        {"這台電腦", ""},
        {"我已了解上述說明", ""},          // 了解, not only 瞭解
        {"前台應用回應", ""},
        {"公里與干擾", ""},                // 里 and 干 are both scripts' characters
        {"记录 记录", "记录"},              // each character once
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
