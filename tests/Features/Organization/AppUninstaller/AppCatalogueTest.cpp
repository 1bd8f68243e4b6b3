/*
 * Checks how the Linux application catalogue turns desktop entries, AppImage files and Flatpak
 * installations into records, and how the two system-facing sources behind it read their input.
 * The catalogue tests write small files under a temporary home, fill the fake package and Flatpak
 * sources, call list() and then look records up by file name. Setup has to come before list(),
 * because that call builds a new catalogue from what exists at that moment. The dpkg test feeds
 * fixed text to the parsers and a recording runner, and the Flatpak test points at folders that do
 * not exist. No test here needs a real package database.
 */
#include "Features/Organization/AppUninstaller/AppUninstallerFixture.h"
#include "Platform/Desktop/AppCatalogue.h"
#include "Platform/Desktop/PackageOwnership.h"

#include <gtest/gtest.h>

namespace {
// Answers package lookups from a table keyed by full file path. A test fills the table with
// whatever paths should count as packaged; a path left out has no owner.
class FolderOwners : public PackageOwnership {
public:
    QHash<QString, Package> owners;
    // Mutable because the lookup is const in the interface but still has to be counted.
    mutable int calls = 0;
    // The folder argument is ignored and the whole table returned, so the same table can hold a
    // desktop file or a program path, and the catalogue has to pick out its own path from the
    // answer.
    QHash<QString, Package> ownersInFolder(const QString&) const override
    {
        ++calls;
        return owners;
    }
};

// Holds the temporary home and both fakes for one test. The fakes are shared with the catalogue
// that list() builds, so a test can fill them beforehand and read the call counter afterwards.
struct CatalogueFixture {
    UninstallerFixtureHome home;
    // Initialised from home, so home must stay declared above it: members are constructed in
    // declaration order.
    QString system = home.path(QStringLiteral("usr/share"));
    std::shared_ptr<FolderOwners> owners = std::make_shared<FolderOwners>();
    std::shared_ptr<FakeFlatpaks> flatpaks = std::make_shared<FakeFlatpaks>();

    // Writes one application entry and returns its full path, which can serve as a key in the
    // owners table. The folder is relative to the home: "usr/share" lands in the system folder,
    // ".local/share" in the user's own.
    QString entry(const QString& folder, const QString& id, const QByteArray& body) const
    {
        return home.text(folder + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"),
                         "[Desktop Entry]\nType=Application\n" + body);
    }
    // Relists from scratch on each call. The languages are part of the catalogue's folders setup,
    // so testing another language means building another catalogue.
    QList<AppCatalogue::Record> list(const QStringList& languages = {QStringLiteral("en")}) const
    {
        LinuxAppCatalogue::Folders folders;
        folders.home = home.root();
        folders.dataHome = home.path(QStringLiteral(".local/share"));
        folders.dataDirs = {system};
        folders.appImageFolders = {home.path(QStringLiteral("Applications"))};
        folders.preferredLanguages = languages;
        return LinuxAppCatalogue(folders, owners, flatpaks).applications();
    }
    // Returns a pointer into the given list, or null when no record matches. Keep the list in a
    // named variable for as long as the pointer is used; passing a temporary would leave it
    // dangling.
    static const AppCatalogue::Record* find(const QList<AppCatalogue::Record>& records, const QString& fileName)
    {
        for (const auto& record : records)
            if (record.fileName == fileName)
                return &record;
        return nullptr;
    }
};
} // namespace

TEST(AppCatalogueTest, NamesFollowTheLanguageAndPassOverBlanks)
{
    CatalogueFixture fixture;
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("notes"),
                  "Name=Notes\nName[zh_CN]=备忘录\nName[de]=Notizen\nExec=notes-app\nStartupWMClass=NotesWin\n");
    // The name for the preferred language consists of spaces, so it counts as missing and the
    // plain Name has to be used.
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("blank"), "Name[en]=   \nName=Blank Tool\n");
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("hant"), "Name=Viewer\nName[zh_TW]=檢視器\n");
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("both"),
                  "Name=Viewer\nName[zh_CN]=查看器\nName[zh_TW]=檢視器\n");

    struct Case {
        QStringList languages;
        QString id;
        QString expected;
    };
    // Tags do not have to match exactly. "zh-Hans-CN" finds Name[zh_CN] although it carries a
    // script part, and "de-DE" falls back to the bare Name[de].
    const QList<Case> cases{
        {{QStringLiteral("zh-Hans-CN")}, QStringLiteral("notes"), QStringLiteral("备忘录")},
        {{QStringLiteral("en")}, QStringLiteral("notes"), QStringLiteral("Notes")},
        {{QStringLiteral("de-DE")}, QStringLiteral("notes"), QStringLiteral("Notizen")},
        {{QStringLiteral("en")}, QStringLiteral("blank"), QStringLiteral("Blank Tool")},
        // Chinese preferred, only a Traditional name: it still wins over the English one.
        {{QStringLiteral("zh-Hans")}, QStringLiteral("hant"), QStringLiteral("檢視器")},
        // A Traditional reader without a table of their own gets the Traditional name first.
        {{QStringLiteral("zh-HK")}, QStringLiteral("both"), QStringLiteral("檢視器")},
        {{QStringLiteral("zh-SG")}, QStringLiteral("both"), QStringLiteral("查看器")},
    };
    for (const Case& test : cases) {
        const auto records = fixture.list(test.languages);
        const auto* record = CatalogueFixture::find(records, test.id);
        ASSERT_NE(record, nullptr) << test.id.toStdString();
        EXPECT_EQ(record->displayName, test.expected) << test.languages.join(',').toStdString();
    }
    const auto chineseRecords = fixture.list({QStringLiteral("zh-Hans-CN")});
    const auto* notes = CatalogueFixture::find(chineseRecords, QStringLiteral("notes"));
    ASSERT_NE(notes, nullptr);
    // Aliases keep more than the shown name: with Chinese preferred, the untranslated name, the
    // window class, the program from Exec and the entry's id must still be there.
    for (const char* alias : {"备忘录", "Notes", "NotesWin", "notes-app", "notes"})
        EXPECT_TRUE(notes->aliases.contains(QString::fromUtf8(alias))) << alias;
    EXPECT_FALSE(notes->isProtected);
}

TEST(AppCatalogueTest, ListsOnlyShownApplicationsAndProtectsSystemEntries)
{
    CatalogueFixture fixture;
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("hidden"), "Name=Hidden\nHidden=true\n");
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("nodisplay"), "Name=Quiet\nNoDisplay=true\n");
    fixture.home.text(QStringLiteral(".local/share/applications/link.desktop"),
                      "[Desktop Entry]\nType=Link\nName=Site\n");
    fixture.home.text(QStringLiteral(".local/share/applications/broken.desktop"), "not a key file \x01\x02");
    // A valid entry apart from its length: the comment alone is 300 * 1024 = 307200 bytes, so size
    // is the one reason for leaving it out.
    fixture.home.text(QStringLiteral(".local/share/applications/huge.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Huge\nComment=" + QByteArray(300 * 1024, 'x') + "\n");
    // The user's entry hides the system one of the same id.
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("editor"), "Name=My Editor\n");
    fixture.entry(QStringLiteral("usr/share"), QStringLiteral("editor"), "Name=System Editor\n");
    // The path is kept because the owners table is keyed by it.
    const QString packaged = fixture.entry(QStringLiteral("usr/share"), QStringLiteral("calc"), "Name=Calculator\n");
    // Gets no owner in the table, yet must be protected all the same: lying in the system folder
    // is enough, and the package name stays empty.
    fixture.entry(QStringLiteral("usr/share"), QStringLiteral("stray"), "Name=Stray\n");
    fixture.entry(QStringLiteral("usr/share"), QStringLiteral("third"), "Name=Third\n");
    fixture.owners->owners.insert(packaged,
                                  {QStringLiteral("gnome-calculator"), QStringLiteral("43.0-1"), 4096 * 1024});

    const auto records = fixture.list();
    QStringList names;
    for (const auto& record : records)
        names.append(record.displayName);
    // Sorted so that the check does not depend on the order in which folders are read. Of ten
    // files written, five are not shown and one is overridden by the user's entry, which leaves
    // four names.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Calculator"), QStringLiteral("My Editor"), QStringLiteral("Stray"),
                                  QStringLiteral("Third")}));
    const auto* calc = CatalogueFixture::find(records, QStringLiteral("calc"));
    ASSERT_NE(calc, nullptr);
    EXPECT_TRUE(calc->isProtected);
    EXPECT_EQ(calc->packageName, QStringLiteral("gnome-calculator"));
    // 4096 * 1024 = 4194304 bytes, taken from the owning package and not from the small desktop
    // file.
    EXPECT_EQ(calc->size, 4096 * 1024);
    const auto* stray = CatalogueFixture::find(records, QStringLiteral("stray"));
    ASSERT_NE(stray, nullptr);
    EXPECT_TRUE(stray->isProtected);
    EXPECT_TRUE(stray->packageName.isEmpty());
    // One package lookup for the whole system folder, not one per entry.
    EXPECT_EQ(fixture.owners->calls, 1);
}

TEST(AppCatalogueTest, FindsAppImagesWithTheirLaunchersAndFlatpaks)
{
    CatalogueFixture fixture;
    const QString image = fixture.home.appImage(QStringLiteral("Applications/Painter-2.1.AppImage"), 4000);
    // The path is quoted and followed by a field code. Both have to be stripped before the
    // launcher can be matched to the image file.
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("appimagekit-painter"),
                  "Name=Painter\nName[zh_CN]=画家\nExec=\"" + image.toUtf8() + "\" %U\n");
    // Not AppImages: a folder, a text file and an ELF without the magic, each named like one.
    QDir().mkpath(fixture.home.path(QStringLiteral("Applications/Folder.AppImage")));
    fixture.home.text(QStringLiteral("Applications/Text.AppImage"), "#!/bin/sh\necho hi\n");
    // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read
    // as part of the escape.
    fixture.home.text(QStringLiteral("Applications/Plain.AppImage"), QByteArray("\x7f"
                                                                                "ELF")
                                                                         + QByteArray(60, '\0'));
    // Filled by position, so the values must follow the field order of the struct. The true here
    // is what the test later reads back as systemInstallation.
    fixture.flatpaks->apps.append({QStringLiteral("org.example.Chat"),
                                   QStringLiteral("Chat"),
                                   QStringLiteral("3.2"),
                                   QStringLiteral("app/org.example.Chat/x86_64/stable"),
                                   fixture.home.path(QStringLiteral("flatpak/app/org.example.Chat")),
                                   5000,
                                   true,
                                   {}});
    // X-Flatpak ties this entry to the installed app above. It must lend its translated name to
    // that record and not appear as a second one.
    fixture.entry(QStringLiteral("usr/share"), QStringLiteral("org.example.Chat"),
                  "Name=Chat\nName[zh_CN]=聊天\nX-Flatpak=org.example.Chat\n");

    const auto records = fixture.list({QStringLiteral("zh-Hans")});
    // Two records from six candidates: the image absorbs its launcher, the app absorbs its desktop
    // entry, and the three lookalikes are dropped.
    ASSERT_EQ(records.size(), 2);
    // The file name loses just the .AppImage suffix; the dot inside the version 2.1 stays.
    const auto* painter = CatalogueFixture::find(records, QStringLiteral("Painter-2.1"));
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->kind, AppCatalogue::Kind::appImage);
    EXPECT_EQ(painter->displayName, QStringLiteral("画家"));
    EXPECT_EQ(painter->size, 4000);
    EXPECT_EQ(painter->launchers,
              QStringList{fixture.home.path(QStringLiteral(".local/share/applications/appimagekit-painter.desktop"))});
    const auto* chat = CatalogueFixture::find(records, QStringLiteral("org.example.Chat"));
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->kind, AppCatalogue::Kind::flatpak);
    EXPECT_EQ(chat->displayName, QStringLiteral("聊天"));
    EXPECT_TRUE(chat->systemInstallation);
    // Its desktop entry lies in the system folder, where a plain entry would be protected, but
    // being a Flatpak takes precedence.
    EXPECT_FALSE(chat->isProtected);
    EXPECT_EQ(chat->flatpakRef, QStringLiteral("app/org.example.Chat/x86_64/stable"));
}

TEST(AppCatalogueTest, ReadsPackageSearchAndStatusOutput)
{
    // Covers a single owner, several owners with an architecture suffix, a diversion notice and a
    // line without a path. For foo.desktop the first owner counts and ":amd64" is cut off, giving
    // "libfoo"; the last two lines yield nothing.
    const QByteArray search = "vim-common: /usr/share/applications/vim.desktop\n"
                              "libfoo:amd64, libfoo-extra: /usr/share/applications/foo.desktop\n"
                              "diversion by dash from: /bin/sh\n"
                              "garbage line\n";
    const auto owners = DpkgPackageOwnership::parseSearchOutput(search);
    EXPECT_EQ(owners.size(), 2);
    EXPECT_EQ(owners.value(QStringLiteral("/usr/share/applications/vim.desktop")), QStringLiteral("vim-common"));
    EXPECT_EQ(owners.value(QStringLiteral("/usr/share/applications/foo.desktop")), QStringLiteral("libfoo"));
    // Fields are separated by tabs, since a version such as 2:9.0 may itself contain a colon. The
    // size is in KiB, so 380 becomes 389120 bytes. The twenty-digit size does not fit in 64 bits
    // and must read as 0, not as a wrapped number.
    const auto packages =
        DpkgPackageOwnership::parseStatusOutput("vim-common\t2:9.0\t380\nhuge\t1\t99999999999999999999\nbad\n");
    EXPECT_EQ(packages.value(QStringLiteral("vim-common")).installedBytes, 380 * 1024);
    EXPECT_EQ(packages.value(QStringLiteral("huge")).installedBytes, 0);

    // One search for the folder and one status query, whatever the number of files.
    auto runner = std::make_shared<RecordingRunner>();
    runner->output = search;
    const auto found = DpkgPackageOwnership(runner).ownersInFolder(QStringLiteral("/usr/share/applications"));
    EXPECT_EQ(found.size(), 2);
    ASSERT_EQ(runner->calls.size(), 2);
    // The pattern is passed as one plain argument with its asterisk intact, because dpkg-query
    // does the wildcard matching itself.
    EXPECT_EQ(runner->calls.at(0), (QStringList{QStringLiteral("dpkg-query"), QStringLiteral("--search"),
                                                QStringLiteral("/usr/share/applications/*")}));
}

TEST(AppCatalogueTest, LaunchersOverPackagedProgramsAndProgramsInTheirOwnFolders)
{
    CatalogueFixture fixture;
    // The user's own launcher of a packaged pager, once by path, once through the merged /bin.
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("less"), "Name=Pager\nExec=/usr/bin/less %f\n");
    // The owners table knows just /usr/bin/less, so this entry gets its package only if /bin/less
    // is recognised as the same program.
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("old-less"), "Name=Old Pager\nExec=/bin/less\n");
    // Keyed by the program, not by a desktop file. This is how a launcher can be unprotected while
    // its program still belongs to a package.
    fixture.owners->owners.insert(QStringLiteral("/usr/bin/less"),
                                  {QStringLiteral("less"), QStringLiteral("590-2"), 300 * 1024});
    // A program unpacked into the user's home, in a folder named after it.
    const QString editor = fixture.home.file(QStringLiteral("opt/PhotoEditor-2.1/bin/photoeditor"), 5000);
    fixture.home.file(QStringLiteral("opt/PhotoEditor-2.1/lib/libcore.so"), 7000);
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("photoeditor"),
                  "Name=Photo Editor\nExec=" + editor.toUtf8() + "\n");
    // Two programs of one folder: the folder is nobody's alone.
    const QString studio = fixture.home.file(QStringLiteral("apps/studio/studio"), 10);
    const QString helper = fixture.home.file(QStringLiteral("apps/studio/helper"), 10);
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("studio"),
                  "Name=Studio\nExec=" + studio.toUtf8() + "\n");
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("helper"),
                  "Name=Helper\nExec=" + helper.toUtf8() + "\n");
    // A folder not named after the program, and a program in the shared ~/.local/bin.
    const QString tool = fixture.home.file(QStringLiteral("kit/bin/sharpen"), 10);
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("sharpen"),
                  "Name=Sharpen\nExec=" + tool.toUtf8() + "\n");
    // Stepping up from bin here would give .local, which holds far more than this program. The
    // expected folder is therefore empty.
    const QString local = fixture.home.file(QStringLiteral(".local/bin/notes"), 10);
    fixture.entry(QStringLiteral(".local/share"), QStringLiteral("notes"), "Name=Notes\nExec=" + local.toUtf8() + "\n");

    const auto records = fixture.list();
    // Empty package and folder values mean that nothing was found. QString compares null and empty
    // strings as equal, so it does not matter which of them a record holds.
    const struct {
        const char* id;
        bool fromPackage;
        const char* package;
        QString folder;
    } cases[] = {
        {"less", true, "less", {}},
        {"old-less", true, "less", {}},
        {"photoeditor", false, "", fixture.home.path(QStringLiteral("opt/PhotoEditor-2.1"))},
        {"studio", false, "", {}},
        {"helper", false, "", {}},
        {"sharpen", false, "", {}},
        {"notes", false, "", {}},
    };
    for (const auto& c : cases) {
        // Adds the entry's id to failure messages, since the same expectations run for all rows.
        SCOPED_TRACE(c.id);
        const auto* record = CatalogueFixture::find(records, QString::fromLatin1(c.id));
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->isProtected); // the launcher is the user's own
        EXPECT_EQ(record->programFromPackage, c.fromPackage);
        EXPECT_EQ(record->packageName, QString::fromLatin1(c.package));
        EXPECT_EQ(record->programFolder, c.folder);
    }
}

TEST(AppCatalogueTest, FlatpakIsReadWithoutWritingAndItsAbsenceIsKnown)
{
    UninstallerFixtureHome home;
    // All the paths lie under a home with nothing in it, and the program is left unset, so neither
    // a folder nor a command points to Flatpak.
    LibflatpakInstallations::Locations locations;
    locations.user = home.path(QStringLiteral(".local/share/flatpak"));
    locations.system = {home.path(QStringLiteral("var/lib/flatpak")), home.path(QStringLiteral("extra/flatpak"))};
    const LibflatpakInstallations absent(locations);
    EXPECT_TRUE(absent.installedApps().isEmpty());
    EXPECT_FALSE(absent.isPresent());
    // Opening an installation makes its folders: a listing must not.
    EXPECT_TRUE(QDir(home.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // Knowing the program is enough for Flatpak to count as present, even though none of the
    // installation folders exists.
    locations.program = QStringLiteral("/usr/bin/flatpak");
    EXPECT_TRUE(LibflatpakInstallations(locations).isPresent());

    // Only sections headed Installation count, the trailing slash is trimmed from the path, and a
    // relative path is dropped. One of the three Path lines remains.
    EXPECT_EQ(
        LibflatpakInstallations::installationPaths("[Installation \"extra\"]\nPath=/srv/flatpak/\nDisplayName=Extra\n"
                                                   "[Other]\nPath=/not/this\n[Installation \"rel\"]\nPath=relative\n"),
        QStringList{QStringLiteral("/srv/flatpak")});
}
