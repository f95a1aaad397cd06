/*
 * Checks a Qt list model of text lines that refuses a line it already holds, comparing whole lines
 * without regard to letter case. A data table drives the comparison rule with one held line and
 * one candidate per row, while the other tests cover order, removal, clearing, joined text, index
 * checks and model signals. Each test builds its own list, so they share no state and need no
 * order.
 */
#include "search/UniqueLineList.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;

class TestUniqueLineList : public QObject
{
    Q_OBJECT
private slots:
    void duplicateRule_data();
    void duplicateRule();
    void firstSpellingStaysInOrder();
    void removeFirstFreesTheLine();
    void clearEmptiesBoth();
    void textAndLines();
    void lineOutOfRangeThrows();
    void modelSignals();
};

void TestUniqueLineList::duplicateRule_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("equal");

    QTest::newRow("same line") << u"abc<|>http://a/soft/1.htm"_s << u"abc<|>http://a/soft/1.htm"_s << true;
    QTest::newRow("ASCII case") << u"ABC<|>HTTP://A/SOFT/1.HTM"_s << u"abc<|>http://a/soft/1.htm"_s << true;
    QTest::newRow("Latin-1 umlaut") << u"Ä"_s << u"ä"_s << true;
    // Folding takes both small sigmas to σ. Lower-casing letter by letter would turn the last Σ
    // into σ and leave it unequal to ς.
    QTest::newRow("Greek, final sigma") << u"ΟΔΥΣΣΕΥΣ"_s << u"οδυσσευς"_s << true;
    QTest::newRow("Cyrillic") << u"Привет"_s << u"ПРИВЕТ"_s << true;
    // Equal lines may differ in length, here 6 characters against 7, so a length check cannot
    // stand in for the comparison.
    QTest::newRow("sharp s folds to ss") << u"Straße"_s << u"STRASSE"_s << true;
    QTest::newRow("ligature folds to letters") << u"ﬁle"_s << u"FILE"_s << true;
    QTest::newRow("Kelvin sign is a k") << u"\u212A"_s << u"k"_s << true;
    QTest::newRow("Chinese identical") << u"下载中文版"_s << u"下载中文版"_s << true;
    QTest::newRow("Chinese differs") << u"下载"_s << u"下栽"_s << false;
    // Full-width Ａ folds to full-width ａ, so matching ASCII would take a compatibility
    // normalization that the list must not apply.
    QTest::newRow("full-width letters fold only to themselves") << u"ＡＢ"_s << u"ab"_s << false;
    QTest::newRow("whole line, not a prefix") << u"abc"_s << u"abcd"_s << false;
    QTest::newRow("blanks count") << u"abc"_s << u"abc "_s << false;
    QTest::newRow("accent is not case") << u"e"_s << u"é"_s << false;
    // One code point against two: the list compares without normalizing first.
    QTest::newRow("composed vs decomposed stay apart") << u"é"_s << u"e\u0301"_s << false;
    QTest::newRow("empty line equals empty line") << QString() << QString() << true;
}

void TestUniqueLineList::duplicateRule()
{
    QFETCH(QString, held);
    QFETCH(QString, candidate);
    QFETCH(bool, equal);

    UniqueLineList list;
    QVERIFY(list.append(held));
    // Must come before the second append, which would itself put the candidate in the list.
    QCOMPARE(list.contains(candidate), equal);
    QCOMPARE(list.append(candidate), !equal);
    QCOMPARE(list.count(), equal ? 1 : 2);
    // Holds for duplicates too: the refused candidate must not replace the spelling already there.
    QCOMPARE(list.line(0), held);
}

void TestUniqueLineList::firstSpellingStaysInOrder()
{
    UniqueLineList list;
    const QStringList input{u"b"_s, u"A"_s, u"B"_s, u"c"_s, u"a"_s, u"C"_s, u"d"_s};
    for (const QString& line : input)
        list.append(line);
    // B, a and C are refused because b, A and c came first; a refused line neither moves nor
    // respells the one held.
    QCOMPARE(list.lines(), (QStringList{u"b"_s, u"A"_s, u"c"_s, u"d"_s}));
}

void TestUniqueLineList::removeFirstFreesTheLine()
{
    UniqueLineList list;
    list.append(u"Page2"_s);
    list.append(u"page3"_s);
    list.removeFirst();
    QCOMPARE(list.lines(), QStringList{u"page3"_s});
    // Removing a line must also free its folded form, or the line could not be added again.
    QVERIFY(!list.contains(u"PAGE2"_s));
    QVERIFY(list.contains(u"PAGE3"_s));
    QVERIFY(list.append(u"page2"_s));
    list.removeFirst();
    list.removeFirst();
    QCOMPARE(list.count(), 0);
    list.removeFirst(); // empty: nothing happens
    QCOMPARE(list.count(), 0);
}

void TestUniqueLineList::clearEmptiesBoth()
{
    UniqueLineList list;
    list.append(u"x"_s);
    list.clear();
    QCOMPARE(list.count(), 0);
    QVERIFY(!list.contains(u"X"_s));
    QVERIFY(list.append(u"X"_s));
}

void TestUniqueLineList::textAndLines()
{
    UniqueLineList list;
    QCOMPARE(list.text(), QString());
    list.append(QString());
    QCOMPARE(list.text(), u"\n"_s); // one empty line still makes the text non-empty
    list.append(u"a<|>b"_s);
    // Every line ends with a newline, the last one included, so the empty first line gives the
    // leading one.
    QCOMPARE(list.text(), u"\na<|>b\n"_s);
}

void TestUniqueLineList::lineOutOfRangeThrows()
{
    UniqueLineList list;
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.line(0));
    list.append(u"a"_s);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.line(-1));
    // With one line held, index 1 equals the count and is the first one past the end.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.line(1));
}

void TestUniqueLineList::modelSignals()
{
    UniqueLineList list;
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    list.append(u"a"_s);
    list.append(u"A"_s);
    list.append(u"b"_s);
    // Three appends but two insertions: the refused A must not signal.
    QCOMPARE(inserted.count(), 2);
    // Argument 1 of rowsInserted is the first new row, so b went in at row 1.
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.data(list.index(1)).toString(), u"b"_s);
    list.removeFirst();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(list.data(list.index(0)).toString(), u"b"_s);
    list.clear();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(list.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestUniqueLineList)
#include "tst_uniquelinelist.moc"
