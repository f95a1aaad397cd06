// Saving the result list: each format byte for byte against a file written by hand, and a save that fails
// leaves no file (and no temporary one) and says why, a full disk too: a real one where the test may mount
// one, else the system's writes made to fail.
#include "FullDisk.h"
#include "search/ResultList.h"
#include "search/ResultSaving.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#endif

using namespace Qt::StringLiterals;
using namespace kestrova;

// Makes RowLayout known to Qt's meta-type system, through which addColumn and QFETCH pass the
// layout column. The macro has to stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(kestrova::RowLayout)

namespace {

// Rows that test every rule of the formats: Chinese, a tab and a line break in a text, quotes and a
// backslash, an empty text, an address with a query.
void fill(ResultList& results)
{
    results.append({u"Kestrova 下载 - 软件园"_s, u"https://soft.example.cn/soft/1201.htm"_s, 1, false, u"bing"_s});
    results.append({u"Tab\there  and\nline break"_s, u"https://down.example.com/soft/88.htm?a=1&b=%22q%22"_s, 1, false,
                    u"bing"_s});
    results.append({QString(), u"https://x.example/soft/empty.htm"_s, 2, false, u"so"_s});
    results.append(
        {u"引号 \"quoted\" \\ 反斜杠"_s, u"https://soft.example.cn/soft/%E4%B8%AD.htm"_s, 3, false, u"sogou"_s});
}

// Row indexes 0 to count() - 1 in list order, the order in which the golden files expect the rows.
QList<int> allRows(const ResultList& results)
{
    QList<int> rows;
    for (int row = 0; row < results.count(); ++row)
        rows.append(row);
    return rows;
}

QByteArray golden(const QString& name)
{
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/search/saved/") + name);
    // A missing golden file aborts the whole program. Returning an empty array instead would show
    // up only as a puzzling mismatch in a later comparison.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no golden file %s", qPrintable(name));
    return file.readAll();
}

// An empty file and one that is missing or can't be opened both give an empty array, so a test
// that cares about the difference has to check QFile::exists as well.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& folder)
{
    // Hidden and system entries are listed too, so a leftover temporary file can't slip past the
    // checks that only the saved file is there.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The system's words for a full disk.
QString diskFullWords()
{
#ifdef Q_OS_WIN
    return qt_error_string(ERROR_DISK_FULL);
#else
    return qt_error_string(ENOSPC);
#endif
}

// A disk that fills up: writes fail once `room` bytes are taken, as a full file system fails them.
class FullDiskFile : public QSaveFile
{
public:
    FullDiskFile(const QString& path, qint64 room) : QSaveFile(path), m_room(room) {}

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_written + size > m_room) {
            setErrorString(diskFullWords());
            return -1;
        }
        m_written += size;
        return QSaveFile::writeData(data, size);
    }

private:
    qint64 m_room;
    qint64 m_written = 0;
};

} // namespace

class TestResultSaving : public QObject
{
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void onlyTheRowsAsked();
    void replacesAWholeFile();
    void failures_data();
    void failures();
    void fullDisk_data();
    void fullDisk();
    void reallyFullDisk_data();
    void reallyFullDisk();
};

void TestResultSaving::formats_data()
{
    QTest::addColumn<RowLayout>("layout");
    QTest::addColumn<QString>("golden");
    // Each row pairs a layout with the golden file that holds its expected bytes.
    QTest::newRow("text, as the list shows it") << RowLayout::Shown << u"list.txt"_s;
    QTest::newRow("tab-separated") << RowLayout::Tsv << u"list.tsv"_s;
    QTest::newRow("JSON lines") << RowLayout::Json << u"list.jsonl"_s;
}

void TestResultSaving::formats()
{
    QFETCH(RowLayout, layout);
    QFETCH(QString, golden);

    ResultList results;
    fill(results);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The Chinese file name puts a path outside ASCII to the test along with the format.
    const QString path = folder.filePath(u"列表"_s);
    // SaveRows reports success as an empty string and failure as the reason.
    QCOMPARE(SaveRows(path, layout, results, allRows(results)), QString());
    // The local variable made by QFETCH hides the function of the same name, hence the leading ::.
    QCOMPARE(contents(path), ::golden(golden));
    QCOMPARE(entries(folder.path()), QStringList{u"列表"_s});
}

void TestResultSaving::onlyTheRowsAsked()
{
    ResultList results;
    fill(results);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"shown.txt"_s);
    // The numbers are indexes into the list, so {0, 3} picks the first and the fourth row that
    // fill() appended.
    QCOMPARE(SaveRows(path, RowLayout::Shown, results, {0, 3}), QString());
    QCOMPARE(contents(path), "Kestrova 下载 - 软件园<|>https://soft.example.cn/soft/1201.htm\n"
                             "引号 \"quoted\" \\ 反斜杠<|>https://soft.example.cn/soft/%E4%B8%AD.htm\n"_ba);
    // No row at all is an empty file, not a missing one.
    QCOMPARE(SaveRows(path, RowLayout::Shown, results, {}), QString());
    // Needed beside the next check, because contents() is empty for a missing file too. The path
    // held two lines from the save before, so this also shows that they were replaced.
    QVERIFY(QFile::exists(path));
    QCOMPARE(contents(path), QByteArray());
}

void TestResultSaving::replacesAWholeFile()
{
    ResultList results;
    fill(results);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"list.tsv"_s);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Far longer than the four rows to be saved, so if the old file were merely written over
        // from its start, a tail of x would remain and the comparison would fail.
        old.write(QByteArray(100'000, 'x'));
    }
    QCOMPARE(SaveRows(path, RowLayout::Tsv, results, allRows(results)), QString());
    QCOMPARE(contents(path), golden(u"list.tsv"_s));
    QCOMPARE(entries(folder.path()), QStringList{u"list.tsv"_s});
}

void TestResultSaving::failures_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << u"read-only"_s << u"没有写入权限"_s;
    QTest::newRow("folder gone") << u"gone"_s << u"文件夹不存在"_s;
    QTest::newRow("folder is a file") << u"file"_s << u"路径中有一段不是文件夹"_s;
    QTest::newRow("the name is a folder's") << u"name"_s << u"这是一个文件夹"_s;
}

void TestResultSaving::failures()
{
    QFETCH(QString, where);
    QFETCH(QString, reason);

    ResultList results;
    fill(results);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString folder = top.filePath(u"folder"_s);
    if (where == u"read-only") {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        if (QFile probe(folder + u"/probe"_s); probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user writes into a folder without write permission (root, or Windows, where a folder's "
                  "read-only flag does not stop it): the injected full disk below covers the rest");
        }
    } else if (where == u"file") {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (where == u"name") {
        QVERIFY(QDir().mkpath(folder + u"/list.txt"_s));
    }
    const QString path = folder + u"/list.txt"_s;
    const QString why = SaveRows(path, RowLayout::Shown, results, allRows(results));
    QVERIFY2(!why.isEmpty(), "a failed save says why");
#ifndef Q_OS_WIN
    // In the window's words.
    QCOMPARE(why, reason);
#endif
    if (where == u"name") {
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(entries(folder), QStringList{u"list.txt"_s});
        QVERIFY(entries(path).isEmpty());
    } else {
        QVERIFY(!QFile::exists(path));
    }
    if (where == u"read-only") {
        QVERIFY(entries(folder).isEmpty());
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

void TestResultSaving::fullDisk_data()
{
    QTest::addColumn<qint64>("room");
    QTest::addColumn<int>("rows");
    QTest::newRow("nothing fits") << qint64(0) << 4;
    // The text and address of a row take at least 49 bytes in UTF-8, so 20,000 rows need 980,000
    // or more and must run past the 600,000 allowed.
    QTest::newRow("the first blocks fit, a later one does not") << qint64(600'000) << 20'000;
}

void TestResultSaving::fullDisk()
{
    QFETCH(qint64, room);
    QFETCH(int, rows);

    ResultList results;
    for (int row = 0; row < rows; ++row)
        results.append({u"软件 %1 下载"_s.arg(row), u"https://soft.example.cn/soft/%1.htm"_s.arg(row), 1});
    QTemporaryDir folder;
    const QString path = folder.filePath(u"list.jsonl"_s);
    // A list saved there before stays exactly as it was.
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the list saved before\n");
    }
    FullDiskFile file(path, room);
    QCOMPARE(SaveRows(file, RowLayout::Json, results, allRows(results)), u"磁盘已满"_s);
    QCOMPARE(contents(path), "the list saved before\n"_ba);
    QCOMPARE(entries(folder.path()), QStringList{u"list.jsonl"_s});

    // Where no list was, none is left.
    const QString fresh = folder.filePath(u"fresh.jsonl"_s);
    FullDiskFile freshFile(fresh, room);
    QVERIFY(!SaveRows(freshFile, RowLayout::Json, results, allRows(results)).isEmpty());
    QVERIFY(!QFile::exists(fresh));
    QCOMPARE(entries(folder.path()), QStringList{u"list.jsonl"_s});
}

void TestResultSaving::reallyFullDisk_data()
{
    QTest::addColumn<bool>("mount");  // a real tmpfs, else the system's writes fail
    QTest::addColumn<qint64>("room"); // the tmpfs's size, or the bytes the writes may still take
    QTest::addColumn<bool>("fill");   // the tmpfs filled up before saving
    QTest::addColumn<int>("rows");
    // A list this small stays in the file's buffer until commit() flushes it: where Qt ignores the failure.
    QTest::newRow("full tmpfs, a short list") << true << qint64(256 * 1024) << true << 30;
    QTest::newRow("tmpfs fills up on a later block") << true << qint64(512 * 1024) << false << 20'000;
    QTest::newRow("flush fails, a short list") << false << qint64(0) << false << 30;
    QTest::newRow("a later block fails") << false << qint64(300'000) << false << 20'000;
}

// A full file system leaves the list saved before as it was, says so, and leaves no temporary file.
void TestResultSaving::reallyFullDisk()
{
    QFETCH(bool, mount);
    QFETCH(qint64, room);
    QFETCH(bool, fill);
    QFETCH(int, rows);

    ResultList results;
    for (int row = 0; row < rows; ++row)
        results.append({u"软件 %1 下载"_s.arg(row), u"https://soft.example.cn/soft/%1.htm"_s.arg(row), 1});
    std::unique_ptr<test::SmallDisk> disk;
    QTemporaryDir plain;
    QString folder = plain.path();
    if (mount) {
        disk = std::make_unique<test::SmallDisk>(room);
        if (!disk->mounted())
            QSKIP(qPrintable(u"no real full disk here (%1): the rows with failing writes stand in"_s.arg(disk->why())));
        folder = disk->path();
    } else if (!test::FailingWrites::available()) {
        QSKIP("the system's writes cannot be made to fail here: the injected full disk above stands in");
    }
    const QString path = QDir(folder).filePath(u"list.txt"_s);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QVERIFY(old.write("the list saved before\n") > 0);
    }
    if (fill)
        QVERIFY(disk->fill());
    const QStringList before = entries(folder);

    std::unique_ptr<test::FailingWrites> failing;
    if (!mount)
        failing = std::make_unique<test::FailingWrites>(folder, room);
    QCOMPARE(SaveRows(path, RowLayout::Shown, results, allRows(results)), u"磁盘已满"_s);
    failing.reset();
    QCOMPARE(contents(path), "the list saved before\n"_ba);
    QCOMPARE(entries(folder), before);

    // Where no list was, none is left.
    const QString fresh = QDir(folder).filePath(u"fresh.txt"_s);
    if (!mount)
        failing = std::make_unique<test::FailingWrites>(folder, room);
    QCOMPARE(SaveRows(fresh, RowLayout::Shown, results, allRows(results)), u"磁盘已满"_s);
    QCOMPARE(entries(folder), before);
}

QTEST_MAIN(TestResultSaving)
#include "tst_resultsaving.moc"
