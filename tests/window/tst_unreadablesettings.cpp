// A settings file QSettings cannot read back as written (a format error, a user's notes between our keys,
// binary content) is moved aside before anything is written, once, and the window says so once; a file
// that reads back, a read-only one or none at all is left as it is. The files live in temporary folders.
#include "WindowTestKit.h"

#include "window/Unit1.h"
#include "window/UnreadableSettings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using test::control;

namespace {

// Passed to each direct call, so the expected file names can be spelled out with 2027-01-02. The
// windows below are given no date, so the tests that go through them look for the file by pattern.
const QDate today(2027, 1, 2);

// Replaces whatever the file held, and a short write counts as failure. The file is closed on
// return, so the code under test can open it at once.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both come back as empty bytes, so tests that care whether a file
// exists check entries() as well.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden entries are listed too, so a leftover lock or temporary file would break a comparison.
// Sorting by name makes two listings comparable.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A window on the settings file at `path`, shown, its desktop recording the boxes.
struct Window
{
    // The form owns the desktop through the unique_ptr; this pointer is only for looking at it and
    // is good while the form lives. It must be declared before form, whose initializer uses it.
    test::RecordingDesktop* desktop = new test::RecordingDesktop;
    TForm1 form{std::make_unique<test::FakeBrowser>(), std::unique_ptr<Desktop>(desktop)};

    explicit Window(const QString& path)
    {
        form.rememberChoicesIn(std::make_unique<QSettings>(path, QSettings::IniFormat));
        form.show();
        // A failed QVERIFY would only return from the constructor and let the test go on with an
        // unshown window; qFatal ends the program.
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("the window is never shown");
    }
};

} // namespace

// The first tests call SettingsReadBack and SetAsideUnreadableSettings directly with chosen bytes;
// from leftAlone on, the same cases also pass through a real TForm1. Each slot ending in _data
// supplies the rows for the slot it is named after.
class TestUnreadableSettings : public QObject
{
    Q_OBJECT
private slots:
    void readBack_data();
    void readBack();
    void whatQSettingsWritesReadsBack();
    void setAsideOnce_data();
    void setAsideOnce();
    void nameTaken();
    void leftAlone_data();
    void leftAlone();
    void windowSaysSoOnce();
    void theUsersOwnStore();
    void cannotBeMoved();
};

void TestUnreadableSettings::readBack_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("readBack");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ours") << "[search]\nengine=sogou\nspeed=\\x5f88\\x6162\n"_ba << true;
    QTest::newRow("ours, Windows line ends") << "[search]\r\nengine=sogou\r\n"_ba << true;
    QTest::newRow("blank lines and a comment") << "\n; mine\n[search]\n\n  engine = so  \n"_ba << true;
    QTest::newRow("a value going on in the next line") << "[search]\nengine=so\\\ngou\n"_ba << true;
    QTest::newRow("keys of others") << "[browser]\nkind=chromium\n[other]\na=1\n"_ba << true;
    QTest::newRow("UTF-8 text") << "[search]\nhistory=下载, 软件\n"_ba << true;
    // The note has no equals sign, so it is no key, and writing the settings again would lose it.
    QTest::newRow("a note between our keys") << "[search]\nengine=sogou\nmy notes: keep sogou\n"_ba << false;
    QTest::newRow("a note at the end, no line break") << "[search]\nengine=sogou\nkeep it"_ba << false;
    // The backslash joins only the empty line after it, which leaves notes on a line of its own
    // without an equals sign.
    QTest::newRow("a line going on into a note") << "[search]\nengine=so\\\n\nnotes\n"_ba << false;
    QTest::newRow("binary") << "\x89PNG\r\n\x1a\n\x00\x00binary\x01\x02"_ba << false;
    QTest::newRow("not UTF-8") << "[search]\nengine=\xff\xfe\n"_ba << false;
    // The length is given because a plain C string would end at the NUL. It counts 9 bytes for the
    // section line, 9 for engine=so, 1 for the NUL and 4 for gou with its line break: 23.
    QTest::newRow("a NUL inside a value") << QByteArray("[search]\nengine=so\0gou\n", 23) << false;
}

void TestUnreadableSettings::readBack()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, readBack);
    QCOMPARE(SettingsReadBack(contents), readBack);
}

// Whatever the program stores, written by QSettings itself, is never taken for unreadable.
void TestUnreadableSettings::whatQSettingsWritesReadsBack()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Kestrova.conf"_s);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(u"search/engine"_s, u"sogou"_s);
        // Each entry holds something that means more than text in an INI file: a backslash at the
        // end, the comma between list items, quotes, an equals sign, a line break, a comment sign,
        // section brackets, a tab.
        settings.setValue(u"search/history"_s, QStringList{u"C:\\"_s, u"a, b"_s, u"\"quoted\" = x"_s, u"两行\n文字"_s,
                                                           u"; not a comment"_s, u"[not a section]"_s, u"tab\there"_s});
        settings.setValue(u"save/shownOnly"_s, true);
        // The array has a zero byte in the middle, so its size must come from sizeof: 11 with the
        // closing zero, less 1, stores all ten bytes. A length found by strlen would stop after
        // four.
        static const char geometry[] = "\x01\xd9\xd0\xcb\x00\x03\\\n=[";
        settings.setValue(u"window/geometry"_s, QByteArray(geometry, sizeof geometry - 1));
        // The slash splits group from key, so both names carry spaces that must be escaped. The
        // value ends in a backslash, which would join the next line if written bare.
        settings.setValue(u"other program/key with spaces"_s, u"末尾\\"_s);
        // Forces the write now, so that status() reports on the file and not just on the values in
        // memory.
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QVERIFY2(SettingsReadBack(contents(path)), contents(path).constData());
    QVERIFY(!SetAsideUnreadableSettings(path, today));
}

void TestUnreadableSettings::setAsideOnce_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("a section never closed (format error)") << "[search\nengine=sogou\n"_ba;
    QTest::newRow("a format error and a note") << "[search\nengine=sogou\nremember: sogou is faster\n"_ba;
    QTest::newRow("a note between our keys") << "[search]\nengine=sogou\nmy notes: keep sogou\n"_ba;
    QTest::newRow("binary") << "\xff\xfe\x00[[[=\n\x01"_ba;
}

void TestUnreadableSettings::setAsideOnce()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"Kestrova.conf"_s);
    QVERIFY(writeFile(path, contents));

    // The result is empty when there was nothing to move; otherwise movedTo or failure tells how
    // the move went.
    const auto setAside = SetAsideUnreadableSettings(path, today);
    QVERIFY(setAside);
    QCOMPARE(setAside->movedTo, path + u".unreadable-2027-01-02"_s);
    QCOMPARE(setAside->failure, QString());
    // Only the new name is left: the file was moved, not copied, and no fresh settings file was
    // put in its place.
    QCOMPARE(entries(folder.path()), QStringList{u"Kestrova.conf.unreadable-2027-01-02"_s});
    // The fetched column hides the helper of the same name, hence the leading colons.
    QCOMPARE(::contents(setAside->movedTo), contents);
    // Once: now there is nothing to move.
    QVERIFY(!SetAsideUnreadableSettings(path, today));
    QCOMPARE(entries(folder.path()), QStringList{u"Kestrova.conf.unreadable-2027-01-02"_s});
}

// A file set aside earlier the same day is never written over.
void TestUnreadableSettings::nameTaken()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Kestrova.conf"_s);
    QVERIFY(writeFile(path + u".unreadable-2027-01-02"_s, "first"));
    QVERIFY(writeFile(path + u".unreadable-2027-01-02-2"_s, "second"));
    QVERIFY(writeFile(path, "third, unreadable"));
    const auto setAside = SetAsideUnreadableSettings(path, today);
    QVERIFY(setAside);
    // The plain dated name is taken and so is the one ending in -2, so the count goes on to -3.
    QCOMPARE(setAside->movedTo, path + u".unreadable-2027-01-02-3"_s);
    QCOMPARE(contents(path + u".unreadable-2027-01-02"_s), "first"_ba);
    QCOMPARE(contents(path + u".unreadable-2027-01-02-2"_s), "second"_ba);
    QCOMPARE(contents(setAside->movedTo), "third, unreadable"_ba);
}

void TestUnreadableSettings::leftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("missing") << u"missing"_s << QByteArray();
    QTest::newRow("ours") << u"file"_s << "[search]\nengine=sogou\n"_ba;
    QTest::newRow("with others' keys") << u"file"_s << "[browser]\nkind=chromium\n[search]\nengine=so\n"_ba;
    QTest::newRow("read-only") << u"read-only"_s << "[search]\nengine=sogou\n"_ba;
    QTest::newRow("a folder by that name") << u"folder"_s << QByteArray();
}

// Nothing moved, nothing written, nothing said: the window reads what there is, or starts from the defaults.
void TestUnreadableSettings::leftAlone()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, contents);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Kestrova.conf"_s);
    if (kind == u"file" || kind == u"read-only")
        QVERIFY(writeFile(path, contents));
    // Permissions change only after the bytes are in, since a read-only file could not be opened
    // for writing.
    if (kind == u"read-only")
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    if (kind == u"folder")
        QVERIFY(QDir().mkdir(path));
    const QStringList before = entries(folder.path());

    QVERIFY(!SetAsideUnreadableSettings(path, today));
    {
        Window window(path);
        QCoreApplication::processEvents(); // a message the start posted is delivered by now
        QCOMPARE(window.desktop->messages, QStringList());
        // The order of the tests matters: sogou also contains so, and would be taken for the other
        // engine if the shorter text were tried first. With neither, as for a missing file or a
        // folder, the default Bing is expected.
        QCOMPARE(control<QComboBox>(window.form, "ComboBox_Engine")->currentText(),
                 contents.contains("sogou") ? u"搜狗"_s
                 : contents.contains("so")  ? u"360搜索"_s
                                            : u"Bing"_s);
    }
    // Checked after the window is gone, so anything written while it closes would show too.
    QCOMPARE(entries(folder.path()), before);
    if (kind != u"missing" && kind != u"folder")
        QCOMPARE(::contents(path), contents);
}

// The window says it once, over itself; the user's lines stay in the file set aside, and the choices made
// then go to a new file of their own.
void TestUnreadableSettings::windowSaysSoOnce()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Kestrova.conf"_s);
    // The engine line is readable on its own, so a window that kept what it could parse would show
    // that engine and not the default checked below.
    const QByteArray mine = "[search]\nengine=sogou\nspeed=\\x5f88\\x6162\nmy notes: sogou on Mondays\n"_ba;
    QVERIFY(writeFile(path, mine));
    {
        Window window(path);
        // The message comes through the event loop after the window is up, so the test waits for
        // it.
        QTRY_COMPARE(window.desktop->messages.size(), 1);
        const QStringList aside = QDir(folder.path()).entryList({u"Kestrova.conf.unreadable-*"_s});
        QCOMPARE(aside.size(), 1);
        QVERIFY2(window.desktop->messages.first().contains(QDir::toNativeSeparators(folder.filePath(aside.first()))),
                 qPrintable(window.desktop->messages.first()));
        QCOMPARE(contents(folder.filePath(aside.first())), mine);
        // The defaults, not what could be read of the old file.
        QCOMPARE(control<QComboBox>(window.form, "ComboBox_Engine")->currentText(), u"Bing"_s);
        QCOMPARE(control<QComboBox>(window.form, "ComboBox_WangSu")->currentText(), u"中等"_s);
        control<QComboBox>(window.form, "ComboBox_Engine")->setCurrentIndex(1);
        QCOMPARE(window.desktop->messages.size(), 1);
    }
    const QSettings written(path, QSettings::IniFormat);
    QCOMPARE(written.status(), QSettings::NoError);
    // Only the engine was changed, yet the speed is stored with it. Nothing else from the old file
    // comes across.
    QCOMPARE(written.allKeys(), (QStringList{u"search/engine"_s, u"search/speed"_s}));
    QCOMPARE(written.value(u"search/engine"_s).toString(), u"so"_s);

    Window again(path);
    QCoreApplication::processEvents(); // a message the start posted is delivered by now
    QCOMPARE(again.desktop->messages, QStringList());
    QCOMPARE(control<QComboBox>(again.form, "ComboBox_Engine")->currentText(), u"360搜索"_s);
    QCOMPARE(QDir(folder.path()).entryList({u"Kestrova.conf.unreadable-*"_s}).size(), 1);
}

// The store main hands the window (the native one, a file in the test's own settings folder here), read
// before it is set aside: what was read of it goes with it.
void TestUnreadableSettings::theUsersOwnStore()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps these settings in the registry, which has no file to set aside");
#endif
    const auto store = [] {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, u"Kestrova"_s, u"Kestrova"_s);
    };
    const QString path = store()->fileName();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray mine = "[search\nengine=sogou\n[window]\ngeometry=@ByteArray(x)\n"_ba;
    QVERIFY(writeFile(path, mine));
    // Opened only after the damaged file is in place, so this object has already parsed it when
    // the window receives it.
    auto settings = store();
    QCOMPARE(settings->status(), QSettings::FormatError);
    // The store was opened as NativeFormat, not IniFormat, and must still count as one kept in an
    // INI file.
    QVERIFY(KeptInIniFile(*settings));
    {
        test::RecordingDesktop* desktop = new test::RecordingDesktop;
        TForm1 form(std::make_unique<test::FakeBrowser>(), std::unique_ptr<Desktop>(desktop));
        form.rememberChoicesIn(std::move(settings));
        form.show();
        QTRY_COMPARE(desktop->messages.size(), 1);
        control<QComboBox>(form, "ComboBox_WangSu")->setCurrentIndex(2);
    }
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({u"Kestrova.conf.unreadable-*"_s});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(contents(QFileInfo(path).absolutePath() + u'/' + aside.first()), mine);
    const auto written = store();
    QCOMPARE(written->status(), QSettings::NoError);
    // The file set aside said sogou; bing here shows that values already read from it were not
    // written back.
    QCOMPARE(written->value(u"search/engine"_s).toString(), u"bing"_s);
    QCOMPARE(written->value(u"search/speed"_s).toString(), u"很慢"_s);
    // This folder is not a temporary one, so the test removes its files itself; a leftover would
    // make the count of files set aside wrong in the next run.
    QFile::remove(QFileInfo(path).absolutePath() + u'/' + aside.first());
    QFile::remove(path);
}

// Where the file cannot be moved, the window says that too and writes nothing.
void TestUnreadableSettings::cannotBeMoved()
{
    QTemporaryDir top;
    const QString folder = top.filePath(u"settings"_s);
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + u"/Kestrova.conf"_s;
    const QByteArray mine = "[search\nengine=sogou\n"_ba;
    QVERIFY(writeFile(path, mine));
    // Without write permission on the folder, files in it can be listed and read, but none can be
    // renamed or created.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // Permissions do not bind every user, so a trial file shows whether the folder really refuses
    // writing.
    if (QFile probe(folder + u"/probe"_s); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        // Restored before skipping, so that the temporary folder can be deleted.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSKIP("this user writes into a folder without write permission (root, or Windows)");
    }
    {
        Window window(path);
        QTRY_COMPARE(window.desktop->messages.size(), 1);
        QVERIFY(window.desktop->messages.first().contains(QDir::toNativeSeparators(path)));
        // A changed choice would normally be stored at once; here it must leave the old file as it
        // was.
        control<QComboBox>(window.form, "ComboBox_Engine")->setCurrentIndex(1);
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(contents(path), mine);
    QCOMPARE(entries(folder), QStringList{u"Kestrova.conf"_s});
}

QTEST_MAIN(TestUnreadableSettings)
#include "tst_unreadablesettings.moc"
