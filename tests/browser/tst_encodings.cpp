/*
 * Checks the character decoding and encoding against bytes computed here from published index
 * files. Each index line ties a pointer, a position in an encoding's table, to a code point; a
 * small function per encoding turns the pointer into bytes, which are decoded through DecodedPage
 * or compared with what LegacyCodec writes. Steps that the tables don't cover, such as escapes,
 * broken sequences and user-defined areas, are listed by hand as rows of bytes and text. Label
 * rows come from encodings.json, each label tried both in a header and in a <meta>. Expected
 * values must keep coming from the index files and literals, because taking them from the codec
 * would make the comparison prove nothing.
 */
#include "browser/Charset.h"
#include "browser/LegacyCodec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

// Every label, pointer and code point of the Encoding Standard's tables (third_party/encoding-standard),
// through the page decoding and the codec the rest of the program uses. The expected bytes are worked out
// here from the index files by the standard's arithmetic, apart from the code under test.
class EncodingsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data: that one runs first and
    // fills a table, then the test runs once per row. Renaming one of a pair without the other
    // breaks the link, and QFETCH then finds no data.
    void everyPointerDecodes_data();
    void everyPointerDecodes();
    void encoderWritesTheStandardsBytes_data();
    void encoderWritesTheStandardsBytes();
    void specialCases_data();
    void specialCases();
    void everyLabelNamesItsEncoding_data();
    void everyLabelNamesItsEncoding();
    void katakanaIndexIsTheFullWidthForms();
    void inputOfErrorsOnly_data();
    void inputOfErrorsOnly();
};

namespace {

// One index line. Pointers are distinct positions, but a code point may stand at several of them,
// which is why the encoder test has to choose one.
struct Entry
{
    int pointer;
    char32_t codePoint;
};

// Reads one index file in file order. The path is fixed at build time, and a file that can't be
// opened aborts the whole run, so no test passes on an empty table.
QList<Entry> readIndex(const QString& name)
{
    QFile file(QStringLiteral(KESTROVA_ENCODING_DATA "/index-") + name + u".txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    QList<Entry> entries;
    while (!file.atEnd()) {
        // Trimming drops the line ending and any padding before the pointer, so a blank line
        // becomes empty and a comment starts with its # sign.
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Only the first two tab-separated fields are used: a decimal pointer and a hexadecimal
        // code point, whose 0x prefix toUInt accepts in base 16. Every line that gets this far
        // must have both fields, since they are indexed without a check.
        const QList<QByteArray> fields = line.split('\t');
        entries.append({fields[0].toInt(), char32_t(fields[1].toUInt(nullptr, 16))});
    }
    return entries;
}

// The explicit length of 1 matters, because c is a single value with no terminator after it. A
// code point above U+FFFF becomes a surrogate pair, so the result can be two QChars long.
QString text(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Takes ints so that callers can pass sums without narrowing errors in the braces. The cast keeps
// the low eight bits, so each value has to lie in 0 to 255.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int value : values)
        out.append(char(value));
    return out;
}

// The bytes of a pointer, as each decoder computes its pointer from them.
using PointerBytes = std::function<QByteArray(int pointer)>;

// 190 trails follow each lead: 63 from 0x40 to 0x7E, then 127 from 0x80 to 0xFE, the larger offset
// stepping over 0x7F. Pointer 7182 is 37 * 190 + 152, so the lead is 37 + 0x81 = 0xA6 and the
// trail 152 + 0x41 = 0xD9.
QByteArray gb18030Bytes(int p)
{
    const int trail = p % 190;
    return bytes({p / 190 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x41)});
}

// 157 trails a lead, in two runs: 63 from 0x40 to 0x7E and 94 from 0xA1 to 0xFE. Trail 62 gives
// 0x7E and trail 63 jumps to 0x3F + 0x62 = 0xA1.
QByteArray big5Bytes(int p)
{
    const int trail = p % 157;
    return bytes({p / 157 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x62)});
}

// The trails run from 0x41 to 0xFE without a gap, so one offset is enough. Pointer 2124 is 11 *
// 190 + 34, which gives 8C 63.
QByteArray eucKrBytes(int p)
{
    return bytes({p / 190 + 0x81, p % 190 + 0x41});
}

// A plain 94 by 94 grid with both bytes from 0xA1 to 0xFE. Pointer 3265 is 34 * 94 + 69, giving C3
// E6. From pointer 8836 on, the lead would reach 0xFF, outside the grid.
QByteArray eucJpBytes(int p)
{
    return bytes({p / 94 + 0xA1, p % 94 + 0xA1});
}

// The same grid for the second table, JIS X 0212, which the prefix byte 0x8F selects. Pointer 108
// becomes 8F A2 AF.
QByteArray eucJp0212Bytes(int p)
{
    return '\x8F' + eucJpBytes(p);
}

// One lead covers two rows of the 94-wide table, hence 188. Leads run from 0x81 to 0x9F and go on
// at 0xE0, leaving out the bytes between, which include the half-width katakana; trails step over
// 0x7F. Pointer 3265 is 17 * 188 + 69, giving 92 86.
QByteArray shiftJisBytes(int p)
{
    const int lead = p / 188;
    const int trail = p % 188;
    return bytes({lead + (lead < 0x1F ? 0x81 : 0xC1), trail + (trail < 0x3F ? 0x40 : 0x41)});
}

// Wraps each character in its own escapes: ESC $ B enters JIS X 0208 and ESC ( B goes back to
// ASCII. Without the way back, the newline that everyPointerDecodes adds would be read while still
// in the two-byte state. Pointer 3265 gives 43 66 between the escapes.
QByteArray iso2022JpBytes(int p)
{
    return "\x1B$B" + bytes({p / 94 + 0x21, p % 94 + 0x21}) + "\x1B(B";
}

// The index covers the upper half alone: pointer 0 is byte 0x80 and pointer 127 is 0xFF. Bytes
// below 0x80 are ASCII and have no entry.
QByteArray singleByteBytes(int p)
{
    return bytes({p + 0x80});
}

// Passes the label as a Content-Type header would, so the label lookup is exercised together with
// the decoder. The page comes back as UTF-8 and is turned into a QString for comparison.
QString decodedAs(const QByteArray& label, const QByteArray& page)
{
    const kestrova::DecodedPage decoded(page, "text/html; charset=" + label);
    return QString::fromUtf8(decoded.utf8());
}

// The single-byte encodings: their names, and the index each reads.
const std::pair<const char*, const char*> singleByte[] = {
    {"IBM866", "ibm866"},
    {"ISO-8859-2", "iso-8859-2"},
    {"ISO-8859-3", "iso-8859-3"},
    {"ISO-8859-4", "iso-8859-4"},
    {"ISO-8859-5", "iso-8859-5"},
    {"ISO-8859-6", "iso-8859-6"},
    {"ISO-8859-7", "iso-8859-7"},
    {"ISO-8859-8", "iso-8859-8"},
    {"ISO-8859-8-I", "iso-8859-8"},
    {"ISO-8859-10", "iso-8859-10"},
    {"ISO-8859-13", "iso-8859-13"},
    {"ISO-8859-14", "iso-8859-14"},
    {"ISO-8859-15", "iso-8859-15"},
    {"ISO-8859-16", "iso-8859-16"},
    {"KOI8-R", "koi8-r"},
    {"KOI8-U", "koi8-u"},
    {"macintosh", "macintosh"},
    {"windows-874", "windows-874"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
};

} // namespace

// Lets the function type travel through test table columns and QFETCH. The macro specialises a Qt
// template, so it stands at global scope, after the anonymous namespace has closed.
Q_DECLARE_METATYPE(PointerBytes)

void EncodingsTest::everyPointerDecodes_data()
{
    // The column names here must match the names in QFETCH exactly, and their types too, because
    // the lookup happens by name at run time.
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("index");
    QTest::addColumn<PointerBytes>("bytesOf");
    QTest::addColumn<int>("pointerLimit"); // pointers the encoding's bytes can reach

    // The limits are leads times trails: 126 * 190 = 23940 here, 126 * 157 = 19782 for Big5, and
    // 125 * 190 = 23750 for EUC-KR, whose last lead is 0xFD.
    QTest::newRow("gb18030") << "gb18030"_ba << u"gb18030"_s << PointerBytes(gb18030Bytes) << 23940;
    QTest::newRow("gbk") << "gbk"_ba << u"gb18030"_s << PointerBytes(gb18030Bytes) << 23940;
    QTest::newRow("Big5, Hong Kong extensions too") << "big5"_ba << u"big5"_s << PointerBytes(big5Bytes) << 19782;
    QTest::newRow("EUC-KR, extended Hangul too") << "euc-kr"_ba << u"euc-kr"_s << PointerBytes(eucKrBytes) << 23750;
    QTest::newRow("EUC-JP, JIS X 0208") << "euc-jp"_ba << u"jis0208"_s << PointerBytes(eucJpBytes) << 94 * 94;
    QTest::newRow("EUC-JP, JIS X 0212") << "euc-jp"_ba << u"jis0212"_s << PointerBytes(eucJp0212Bytes) << 94 * 94;
    // Shift_JIS reaches further into the jis0208 index than the 94 by 94 encodings do. The last
    // pointer admitted, 11103, is 59 * 188 + 11 and gives FC 4B.
    QTest::newRow("Shift_JIS") << "shift_jis"_ba << u"jis0208"_s << PointerBytes(shiftJisBytes) << 11104;
    QTest::newRow("ISO-2022-JP") << "iso-2022-jp"_ba << u"jis0208"_s << PointerBytes(iso2022JpBytes) << 94 * 94;
    for (const auto& [name, index] : singleByte)
        QTest::newRow(name) << QByteArray(name) << QString::fromLatin1(index) << PointerBytes(singleByteBytes) << 128;
}

// Builds one page holding every reachable pointer of the index, decodes it in a single call and
// compares line by line. pointers runs in step with expected, so a mismatch can be reported with
// the bytes that caused it.
void EncodingsTest::everyPointerDecodes()
{
    QFETCH(QByteArray, label);
    QFETCH(QString, index);
    QFETCH(PointerBytes, bytesOf);
    QFETCH(int, pointerLimit);

    // One line a pointer, so that a misread pointer cannot hide the others.
    QByteArray page;
    QStringList expected;
    QList<int> pointers;
    for (const Entry& entry : readIndex(index)) {
        // The jis0208 index is shared by encodings of different reach. A pointer past the limit
        // would produce bytes outside the encoding, so it is left out rather than expected to
        // fail.
        if (entry.pointer >= pointerLimit)
            continue;
        page += bytesOf(entry.pointer) + '\n';
        pointers.append(entry.pointer);
        // Shift_JIS reads its user-defined area as private use, whatever index jis0208 holds there.
        const bool userDefined = label == "shift_jis" && entry.pointer >= 8836 && entry.pointer <= 10715;
        // The private-use area starts at U+E000 for pointer 8836, bytes F0 40, and rises by one a
        // pointer. The last, 10715, is F9 FC and reads as U+E757.
        expected.append(text(userDefined ? 0xE000 - 8836 + entry.pointer : entry.codePoint));
    }
    // Without this, an index that yields no entries would let the loop below pass with nothing
    // compared.
    QVERIFY(!expected.isEmpty());
    const QStringList decoded = decodedAs(label, page).split(u'\n');
    // The page ends in a newline, so splitting leaves one empty piece after the last line.
    // Checking the size first also keeps decoded[i] within bounds if the decoder lost or added a
    // line.
    QCOMPARE(decoded.size(), expected.size() + 1);
    int wrong = 0;
    QString examples;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (decoded[i] == expected[i])
            continue;
        // Every mismatch is counted, but only the first five are spelled out, which keeps a broken
        // table from flooding the report.
        if (++wrong <= 5)
            examples += u" %1 gave %2, not U+%3;"_s.arg(QString::fromLatin1(bytesOf(pointers[i]).toHex(' ')),
                                                        QString::fromLatin1(decoded[i].toUtf8().toHex(' ')),
                                                        QString::number(expected[i].toUcs4().value(0), 16).toUpper());
    }
    QVERIFY2(wrong == 0,
             qPrintable(u"%1 of %2 pointers decode otherwise:"_s.arg(wrong).arg(expected.size()) + examples));
}

void EncodingsTest::encoderWritesTheStandardsBytes_data()
{
    // An excluded range of -1 to -1 excludes nothing, because pointers start at 0.
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("index");
    QTest::addColumn<PointerBytes>("bytesOf");
    QTest::addColumn<int>("lowestPointer"); // the encoder writes no pointer below it (Big5's extensions)
    QTest::addColumn<int>("excludedFrom");  // nor those in [excludedFrom, excludedTo] (Shift_JIS)
    QTest::addColumn<int>("excludedTo");

    QTest::newRow("gb18030") << "gb18030"_ba << u"gb18030"_s << PointerBytes(gb18030Bytes) << 0 << -1 << -1;
    QTest::newRow("gbk") << "gbk"_ba << u"gb18030"_s << PointerBytes(gb18030Bytes) << 0 << -1 << -1;
    // The lowest pointer is 32 * 157 = 5024, the first with lead 0xA1. Lower ones, the Hong Kong
    // extensions, can be read but are not written.
    QTest::newRow("Big5") << "big5"_ba << u"big5"_s << PointerBytes(big5Bytes) << (0xA1 - 0x81) * 157 << -1 << -1;
    QTest::newRow("EUC-KR") << "euc-kr"_ba << u"euc-kr"_s << PointerBytes(eucKrBytes) << 0 << -1 << -1;
    QTest::newRow("EUC-JP") << "euc-jp"_ba << u"jis0208"_s << PointerBytes(eucJpBytes) << 0 << -1 << -1;
    // The excluded range is the leads 0xED to 0xEF: 8272 gives ED 40 and 8835 gives EF FC. A code
    // point found there has to be written from another pointer.
    QTest::newRow("Shift_JIS") << "shift_jis"_ba << u"jis0208"_s << PointerBytes(shiftJisBytes) << 0 << 8272 << 8835;
    QTest::newRow("ISO-2022-JP") << "iso-2022-jp"_ba << u"jis0208"_s << PointerBytes(iso2022JpBytes) << 0 << -1 << -1;
    for (const auto& [name, index] : singleByte)
        QTest::newRow(name) << QByteArray(name) << QString::fromLatin1(index) << PointerBytes(singleByteBytes) << 0
                            << -1 << -1;
}

// Inverts the index into a map from code point to the one pointer the encoder should choose, then
// checks each code point once. No upper limit is applied here as in everyPointerDecodes, so for
// EUC-JP and ISO-2022-JP the test relies on code points at 8836 and above also having a lower
// pointer.
void EncodingsTest::encoderWritesTheStandardsBytes()
{
    QFETCH(QByteArray, label);
    QFETCH(QString, index);
    QFETCH(PointerBytes, bytesOf);
    QFETCH(int, lowestPointer);
    QFETCH(int, excludedFrom);
    QFETCH(int, excludedTo);

    // The pointer the standard's encoder takes: the first one, but Big5's last for six code points.
    std::map<char32_t, int> pointers;
    // For these six the later entry overwrites the earlier one in the loop below. U+2550, for
    // example, ends at pointer 18991, which is 120 * 157 + 151 and gives F9 F9.
    const auto big5Last = [&](char32_t c) {
        return label == "big5" &&
               (c == 0x2550 || c == 0x255E || c == 0x2561 || c == 0x256A || c == 0x5341 || c == 0x5345);
    };
    const QList<Entry> entries = readIndex(index);
    for (const Entry& entry : entries) {
        if (entry.pointer < lowestPointer || (entry.pointer >= excludedFrom && entry.pointer <= excludedTo))
            continue;
        // Entries are met in file order, so keeping the first one found means the lowest pointer,
        // as the index files are sorted by pointer.
        if (!pointers.count(entry.codePoint) || big5Last(entry.codePoint))
            pointers[entry.codePoint] = entry.pointer;
    }
    // Code points the gb18030 encoder writes otherwise: see specialCases.
    const auto special = [&](char32_t c) {
        // U+E5E5 is left out for both gb labels since it has no bytes. The euro sign is left out
        // for gbk alone: gb18030 writes the two bytes from its index, A2 E3, while gbk writes the
        // single byte 0x80.
        return label.startsWith("gb") && (c == 0xE5E5 || (label == "gbk" && c == 0x20AC));
    };
    const kestrova::LegacyCodec codec(label.constData());
    QVERIFY(codec.isValid());
    int wrong = 0;
    QString examples;
    // The order inside the condition matters: wrong goes up only when the bytes differ, and the
    // limit of five then applies to the examples, not to the count.
    const auto check = [&](char32_t c, const QByteArray& want) {
        const QByteArray got = codec.encode(text(c));
        if (got != want && ++wrong <= 5)
            examples +=
                u" U+%1 gave %2, not %3;"_s.arg(QString::number(c, 16).toUpper(), QString::fromLatin1(got.toHex(' ')),
                                                QString::fromLatin1(want.toHex(' ')));
    };
    for (const auto& [c, pointer] : pointers)
        if (!special(c))
            check(c, bytesOf(pointer));
    // What only the pointers the encoder leaves out hold cannot be written: it becomes a character reference.
    int unwritable = 0;
    // A Big5 example: U+43F0 is read from 87 40, pointer 942, which is below 5024. With no higher
    // pointer for it, the expected output is its decimal reference, &#17392;.
    for (const Entry& entry : entries) {
        if (!pointers.count(entry.codePoint) && !special(entry.codePoint)) {
            check(entry.codePoint, "&#" + QByteArray::number(uint(entry.codePoint)) + ';');
            ++unwritable;
        }
    }
    // Shows that the reference branch really ran for Big5, where low pointers were skipped. Other
    // labels may have nothing unwritable, so they are not held to it.
    if (label == "big5")
        QVERIFY(unwritable > 0);
    QVERIFY2(wrong == 0, qPrintable(u"%1 code points written otherwise:"_s.arg(wrong) + examples));
}

void EncodingsTest::specialCases_data()
{
    // A null bytes column means the row only encodes, and a null written column means that
    // encoding must give back the bytes that were decoded. Rows with both columns set are those
    // where reading and writing differ.
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written"); // what encoding the text gives; empty: bytes again

    // GB18030-2022 gave 18 two-byte codes their own code points; their old private-use code points still
    // write those bytes, and the four-byte codes of the new ones still read as them.
    QTest::newRow("gb18030 A6 D9, U+FE10") << "gb18030"_ba
                                           << "\xA6\xD9"_ba << u"\uFE10"_s << QByteArray();
    QTest::newRow("gb18030 A6 F3, U+FE19") << "gb18030"_ba
                                           << "\xA6\xF3"_ba << u"\uFE19"_s << QByteArray();
    QTest::newRow("gb18030 FE 59, U+9FB4") << "gb18030"_ba
                                           << "\xFE\x59"_ba << u"\u9FB4"_s << QByteArray();
    QTest::newRow("gb18030 FE A0, U+9FBB") << "gb18030"_ba
                                           << "\xFE\xA0"_ba << u"\u9FBB"_s << QByteArray();
    QTest::newRow("gbk FE 90, U+9FBA") << "gbk"_ba
                                       << "\xFE\x90"_ba << u"\u9FBA"_s << QByteArray();
    QTest::newRow("gb18030 four bytes of U+FE10") << "gb18030"_ba
                                                  << "\x84\x31\x82\x36"_ba << u"\uFE10"_s << "\xA6\xD9"_ba;
    QTest::newRow("gb18030 four bytes of U+9FB4") << "gb18030"_ba
                                                  << "\x82\x35\x90\x37"_ba << u"\u9FB4"_s << "\xFE\x59"_ba;
    QTest::newRow("gb18030 U+E78D") << "gb18030"_ba << QByteArray() << u"\uE78D"_s << "\xA6\xD9"_ba;
    QTest::newRow("gb18030 U+E796") << "gb18030"_ba << QByteArray() << u"\uE796"_s << "\xA6\xF3"_ba;
    QTest::newRow("gb18030 U+E81E") << "gb18030"_ba << QByteArray() << u"\uE81E"_s << "\xFE\x59"_ba;
    QTest::newRow("gbk U+E864") << "gbk"_ba << QByteArray() << u"\uE864"_s << "\xFE\xA0"_ba;
    // The rest of gb18030's own steps.
    QTest::newRow("gb18030 0x80 is the euro sign") << "gb18030"_ba
                                                   << "\x80"_ba << u"€"_s << "\xA2\xE3"_ba;
    QTest::newRow("gbk writes the euro sign as 0x80") << "gbk"_ba
                                                      << "\x80"_ba << u"€"_s << QByteArray();
    // A3 A0 is pointer 6555 and A1 A1 is 6176. Both read as U+3000, and the encoder takes the
    // lower one, so the bytes do not survive a round trip.
    QTest::newRow("gb18030 A3 A0 is U+3000") << "gb18030"_ba
                                             << "\xA3\xA0"_ba << u"\u3000"_s << "\xA1\xA1"_ba;
    QTest::newRow("gb18030 U+E5E5 has no bytes") << "gb18030"_ba << QByteArray() << u"\uE5E5"_s << "&#58853;"_ba;
    QTest::newRow("gb18030 81 35 F4 37 is U+E7C7") << "gb18030"_ba
                                                   << "\x81\x35\xF4\x37"_ba << u"\uE7C7"_s << QByteArray();
    QTest::newRow("gb18030 A8 BC is U+1E3F") << "gb18030"_ba
                                             << "\xA8\xBC"_ba << u"\u1E3F"_s << QByteArray();
    // Four bytes form a linear number with weights 12600, 1260, 10 and 1, counted from 81 30 81
    // 30. That sequence is therefore 0, and it stands for the first code point after ASCII.
    QTest::newRow("gb18030 four bytes, U+0080") << "gb18030"_ba
                                                << "\x81\x30\x81\x30"_ba << u"\u0080"_s << QByteArray();
    // 3 * 12600 + 1 * 1260 + 35 * 10 + 9 = 39419, the last number in use below the supplementary
    // planes. The row two below it tries 39420, which belongs to no code point and reads as
    // U+FFFD.
    QTest::newRow("gb18030 four bytes, U+FFFF") << "gb18030"_ba
                                                << "\x84\x31\xA4\x39"_ba << u"\uFFFF"_s << QByteArray();
    // Supplementary code points start at 15 * 12600 = 189000 and follow in order. The next row, E3
    // 32 9A 35, is 1237575; less 189000 that is 0xFFFFF, which added to 0x10000 gives U+10FFFF.
    QTest::newRow("gb18030 four bytes, U+10000") << "gb18030"_ba
                                                 << "\x90\x30\x81\x30"_ba << u"\U00010000"_s << QByteArray();
    QTest::newRow("gb18030 four bytes, U+10FFFF") << "gb18030"_ba
                                                  << "\xE3\x32\x9A\x35"_ba << u"\U0010FFFF"_s << QByteArray();
    QTest::newRow("gb18030 four bytes past U+FFFF's") << "gb18030"_ba
                                                      << "\x84\x31\xA5\x30"_ba << u"\uFFFD"_s << "\x84\x31\xA4\x37"_ba;
    QTest::newRow("gbk writes no four bytes") << "gbk"_ba
                                              << "\x81\x30\x81\x30"_ba << u"\u0080"_s << "&#128;"_ba;
    // An ASCII byte after a bad lead is kept, not swallowed, so markup following a stray byte
    // still shows. U+FFFD itself has a four-byte code in gb18030, so it is written as bytes and
    // not as a reference.
    QTest::newRow("gb18030 lead and ASCII") << "gb18030"_ba
                                            << "\x81<"_ba << u"\uFFFD<"_s << "\x84\x31\xA4\x37<"_ba;
    // Only the first byte of the failed sequence is given up. The 0 is then read as ASCII, and the
    // second 0x81 starts anew and fails on the < sign. The last literal is split so that the digit
    // 0 is not taken into the hex escape before it.
    QTest::newRow("gb18030 broken four bytes") << "gb18030"_ba
                                               << "\x81\x30\x81<"_ba << u"\uFFFD0\uFFFD<"_s
                                               << "\x84\x31\xA4\x37"
                                                  "0\x84\x31\xA4\x37<"_ba;
    // Input that ends within a sequence gives one U+FFFD for the whole unfinished part, not one
    // per byte.
    QTest::newRow("gb18030 cut at the end") << "gb18030"_ba
                                            << "a\x81\x30\x81"_ba << u"a\uFFFD"_s << "a\x84\x31\xA4\x37"_ba;
    // Big5: the four pointers of two code points each, and the Hong Kong extensions.
    QTest::newRow("Big5 88 62") << "big5"_ba
                                << "\x88\x62"_ba << u"\u00CA\u0304"_s << "&#202;&#772;"_ba;
    QTest::newRow("Big5 88 64") << "big5"_ba
                                << "\x88\x64"_ba << u"\u00CA\u030C"_s << "&#202;&#780;"_ba;
    QTest::newRow("Big5 88 A3") << "big5"_ba
                                << "\x88\xA3"_ba << u"\u00EA\u0304"_s << "&#234;&#772;"_ba;
    QTest::newRow("Big5 88 A5") << "big5"_ba
                                << "\x88\xA5"_ba << u"\u00EA\u030C"_s << "&#234;&#780;"_ba;
    QTest::newRow("Big5 U+2550 takes its last pointer") << "big5"_ba
                                                        << "\xF9\xF9"_ba << u"\u2550"_s << QByteArray();
    QTest::newRow("Big5 U+5341 takes its last pointer") << "big5"_ba
                                                        << "\xA4\x51"_ba << u"\u5341"_s << QByteArray();
    // Shift_JIS: the user-defined area, and the code points the encoder writes from outside 8272-8835.
    QTest::newRow("Shift_JIS F0 40 is private use") << "shift_jis"_ba
                                                    << "\xF0\x40"_ba << u"\uE000"_s << "&#57344;"_ba;
    QTest::newRow("Shift_JIS 0x80") << "shift_jis"_ba
                                    << "\x80"_ba << u"\u0080"_s << QByteArray();
    QTest::newRow("Shift_JIS A1 is katakana") << "shift_jis"_ba
                                              << "\xA1"_ba << u"\uFF61"_s << QByteArray();
    // U+2212 is absent from the index and is written as the full-width hyphen-minus U+FF0D,
    // pointer 60: 81 7C here, A1 DD in EUC-JP.
    QTest::newRow("Shift_JIS U+2212") << "shift_jis"_ba << QByteArray() << u"\u2212"_s << "\x81\x7C"_ba;
    QTest::newRow("Shift_JIS U+00A5") << "shift_jis"_ba << QByteArray() << u"\u00A5"_s << "\x5C"_ba;
    // ISO-2022-JP: its escapes, and what its encoder must not let through.
    QTest::newRow("ISO-2022-JP Roman") << "iso-2022-jp"_ba
                                       << "\x1B(J\\~"_ba << u"\u00A5\u203E"_s << "\x1B(J\\~\x1B(B"_ba;
    // The encoder has no half-width katakana state. It writes the full-width form from JIS X 0208
    // instead, here U+3002 at pointer 2, which is 21 23.
    QTest::newRow("ISO-2022-JP katakana") << "iso-2022-jp"_ba
                                          << "\x1B(I!\x1B(B"_ba << u"\uFF61"_s << "\x1B$B!#\x1B(B"_ba;
    // An escape that follows another with no character between them counts as an error, though the
    // state it selects still applies.
    QTest::newRow("ISO-2022-JP two escapes in a row") << "iso-2022-jp"_ba
                                                      << "\x1B(B\x1B(Ba"_ba << u"\uFFFDa"_s << "&#65533;a"_ba;
    QTest::newRow("ISO-2022-JP broken escape") << "iso-2022-jp"_ba
                                               << "\x1B(Xa"_ba << u"\uFFFD(Xa"_s << "&#65533;(Xa"_ba;
    QTest::newRow("ISO-2022-JP escape at the end") << "iso-2022-jp"_ba
                                                   << "a\x1B$"_ba << u"a\uFFFD$"_s << "a&#65533;$"_ba;
    // A raw ESC in the text would switch the reader's state, so the encoder puts a reference to
    // U+FFFD, 65533, in its place and leaves the rest as plain text.
    QTest::newRow("ISO-2022-JP text's own escape")
        << "iso-2022-jp"_ba << QByteArray() << u"a\u001B(Jb"_s << "a&#65533;(Jb"_ba;
    // The reference is ASCII, so the encoder has to leave JIS X 0208 before it and enter again for
    // the next character. Written without the switch, its bytes would be read in pairs as kanji.
    QTest::newRow("ISO-2022-JP error inside JIS X 0208")
        << "iso-2022-jp"_ba << QByteArray() << u"中€文"_s << "\x1B$BCf\x1B(B&#8364;\x1B$BJ8\x1B(B"_ba;
    QTest::newRow("EUC-JP 8E katakana") << "euc-jp"_ba
                                        << "\x8E\xA1"_ba << u"\uFF61"_s << QByteArray();
    QTest::newRow("EUC-JP JIS X 0212 is read, not written") << "euc-jp"_ba
                                                            << "\x8F\xA2\xAF"_ba << u"\u02D8"_s << "&#728;"_ba;
    QTest::newRow("EUC-JP U+2212") << "euc-jp"_ba << QByteArray() << u"\u2212"_s << "\xA1\xDD"_ba;
    // EUC-KR is windows-949: the extended Hangul syllables.
    QTest::newRow("EUC-KR 81 41") << "euc-kr"_ba
                                  << "\x81\x41"_ba << u"\uAC02"_s << QByteArray();
    QTest::newRow("EUC-KR 8C 63, U+B620") << "euc-kr"_ba
                                          << "\x8C\x63"_ba << u"\uB620"_s << QByteArray();
    QTest::newRow("EUC-KR lead and ASCII") << "euc-kr"_ba
                                           << "\x81!"_ba << u"\uFFFD!"_s << "&#65533;!"_ba;
    // x-user-defined, replacement and UTF-16.
    QTest::newRow("x-user-defined") << "x-user-defined"_ba
                                    << "a\x80\xFF"_ba << u"a\uF780\uF7FF"_s << QByteArray();
    // The whole input collapses to a single U+FFFD whatever its length, and encoding for this
    // label writes UTF-8.
    QTest::newRow("iso-2022-kr is replacement") << "iso-2022-kr"_ba
                                                << "abc\x1B$)C"_ba << u"\uFFFD"_s << "\xEF\xBF\xBD"_ba;
    QTest::newRow("replacement of nothing") << "hz-gb-2312"_ba
                                            << ""_ba << QString() << QByteArray();
    // D83D and DE00 join as 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600. The codec writes the same
    // byte order as it read.
    QTest::newRow("utf-16be in the header") << "utf-16be"_ba
                                            << "\0a\xD8\x3D\xDE\x00"_ba << u"a😀"_s << QByteArray();
    // The first unit is a lead surrogate with no trail after it, the last a trail with no lead;
    // each becomes one U+FFFD and the letter between survives. The literals are split because a
    // would otherwise be read as another digit of \xD8.
    QTest::newRow("utf-16le, lone surrogates") << "utf-16le"_ba
                                               << "\x3D\xD8"
                                                  "a\0"
                                                  "\x00\xDE"_ba
                                               << u"\uFFFDa\uFFFD"_s
                                               << "\xFD\xFF"
                                                  "a\0"
                                                  "\xFD\xFF"_ba;
    // Labels where a browser reads another table than the label's name says.
    QTest::newRow("iso-8859-9 is windows-1254") << "iso-8859-9"_ba
                                                << "\x80\x9F\xD0"_ba << u"€ŸĞ"_s << QByteArray();
    QTest::newRow("iso-8859-11 is windows-874") << "iso-8859-11"_ba
                                                << "\x80\xA1"_ba << u"€ก"_s << QByteArray();
    QTest::newRow("iso-8859-1 is windows-1252") << "latin1"_ba
                                                << "\x80\x81"_ba << u"€\u0081"_s << QByteArray();
}

void EncodingsTest::specialCases()
{
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    // The test is for null rather than empty, so a row can still ask for an empty input to be
    // decoded. The same distinction picks the expected bytes in the last line.
    if (!bytes.isNull())
        QCOMPARE(decodedAs(label, bytes), text);
    const kestrova::LegacyCodec codec(label.constData());
    QVERIFY(codec.isValid());
    QCOMPARE(codec.encode(text), written.isNull() ? bytes : written);
}

void EncodingsTest::everyLabelNamesItsEncoding_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");

    // A few bytes each encoding reads its own way, and what it reads them as.
    std::map<QString, std::pair<QByteArray, QString>> probes = {
        {u"UTF-8"_s, {"\xE4\xB8\xAD\xE6\x96\x87"_ba, u"中文"_s}},
        {u"UTF-16LE"_s, {"\x2D\x4E\x87\x65"_ba, u"中文"_s}},
        {u"UTF-16BE"_s, {"\x4E\x2D\x65\x87"_ba, u"中文"_s}},
        {u"GBK"_s, {"\xD6\xD0\x80\xFE\x59"_ba, u"中€\u9FB4"_s}},
        {u"gb18030"_s, {"\xD6\xD0\x80\x81\x30\x81\x30"_ba, u"中€\u0080"_s}},
        {u"Big5"_s, {"\xA4\xA4\x87\x40\x88\x62"_ba, u"中\u43F0\u00CA\u0304"_s}},
        {u"EUC-JP"_s, {"\xC3\xE6\x8E\xB1\x8F\xA2\xAF"_ba, u"中ｱ\u02D8"_s}},
        {u"ISO-2022-JP"_s, {"\x1B$BCf\x1B(Ja\\"_ba, u"中a¥"_s}},
        {u"Shift_JIS"_s, {"\x92\x86\xB1\xF0\x40"_ba, u"中ｱ\uE000"_s}},
        {u"EUC-KR"_s, {"\xC1\xDF\x8C\x63"_ba, u"중똠"_s}},
        {u"replacement"_s, {"\xC1\xDF"_ba, u"\uFFFD"_s}},
        {u"x-user-defined"_s, {"\x80\xFF"_ba, u"\uF780\uF7FF"_s}},
    };
    // The single-byte encodings read every byte above ASCII from their index.
    for (const auto& [name, index] : singleByte) {
        // Builds one probe of all 128 upper bytes. A byte whose pointer is missing from the index
        // is expected to read as U+FFFD, so gaps in a table are checked as well as its entries.
        QByteArray page;
        QString expected;
        std::map<int, char32_t> table;
        for (const Entry& entry : readIndex(QString::fromLatin1(index)))
            table[entry.pointer] = entry.codePoint;
        // The counter is an int because a char could not hold 0x100, the value that ends the loop.
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            page += char(byte);
            expected += table.count(byte - 0x80) ? ::text(table[byte - 0x80]) : u"\uFFFD"_s;
        }
        probes[QString::fromLatin1(name)] = {page, expected};
    }

    QFile file(QStringLiteral(KESTROVA_ENCODING_DATA "/encodings.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray headings = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue heading : headings) {
        for (const QJsonValue encoding : heading[u"encodings"_s].toArray()) {
            const QString name = encoding[u"name"_s].toString();
            // Has to come before the lookups below: operator[] on a map would quietly add an empty
            // probe for an unknown name, and its rows would compare nothing useful.
            QVERIFY2(probes.count(name), qPrintable(name));
            for (const QJsonValue labelValue : encoding[u"labels"_s].toArray()) {
                const QByteArray label = labelValue.toString().toLatin1();
                const auto& [bytes, expected] = probes[name];
                // A header is taken as it says, in any case and with spaces around.
                QTest::addRow("%s, header", label.constData())
                    << bytes << "text/html; charset= " + label.toUpper() << expected;
                // In a <meta>, a UTF-16 label means UTF-8 and x-user-defined windows-1252; replacement reads the
                // whole page, the <meta> too, as one U+FFFD.
                const QByteArray meta = "<meta charset=\"" + label + "\">";
                // From here on the probe must match the encoding the <meta> really selects, so
                // both the bytes and the text are taken from the substitute name. A utf-16le
                // label, for instance, is tested with the UTF-8 bytes of the same two characters.
                QString metaName = name;
                if (name.startsWith(u"UTF-16"_s))
                    metaName = u"UTF-8"_s;
                else if (name == u"x-user-defined"_s)
                    metaName = u"windows-1252"_s;
                const auto& [metaBytes, metaExpected] = probes[metaName];
                // The tag stays in the decoded text, because it is part of the page and its ASCII
                // bytes read as themselves, so it is added in front of the expected text.
                QTest::addRow("%s, meta", label.constData())
                    << meta + metaBytes << "text/html"_ba
                    << (name == u"replacement"_s ? u"\uFFFD"_s : QString::fromLatin1(meta) + metaExpected);
            }
        }
    }
}

void EncodingsTest::everyLabelNamesItsEncoding()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);
    const kestrova::DecodedPage decoded(page, contentType);
    QCOMPARE(QString::fromUtf8(decoded.utf8()), text);
}

void EncodingsTest::katakanaIndexIsTheFullWidthForms()
{
    // The ISO-2022-JP encoder writes half-width katakana as their full-width forms: the index holds Unicode's
    // compatibility forms, but the spacing sound marks for the last two.
    const QList<Entry> entries = readIndex(u"iso-2022-jp-katakana"_s);
    // Pointers 0 to 62 stand for U+FF61 to U+FF9F, one for each half-width form.
    QCOMPARE(entries.size(), 63);
    for (const Entry& entry : entries) {
        const QChar halfWidth(char16_t(0xFF61 + entry.pointer));
        // Pointers 61 and 62 are U+FF9E and U+FF9F. Unicode decomposes them to the combining marks
        // U+3099 and U+309A, so the spacing marks U+309B and U+309C are given by hand. Elsewhere
        // the decomposition is used, as with U+FF61, which gives U+3002.
        const char32_t expected = entry.pointer == 61   ? 0x309B
                                  : entry.pointer == 62 ? 0x309C
                                                        : halfWidth.decomposition()[0].unicode();
        QCOMPARE(uint(entry.codePoint), uint(expected));
        // This compares the codec with itself, so it proves only that both forms give the same
        // bytes. The bytes themselves are pinned down in specialCases and by the jis0208 rows of
        // the encoder test.
        const QByteArray written = kestrova::LegacyCodec("iso-2022-jp").encode(QString(halfWidth));
        QCOMPARE(written, kestrova::LegacyCodec("iso-2022-jp").encode(::text(entry.codePoint)));
    }
}

void EncodingsTest::inputOfErrorsOnly_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("unit"); // repeated; each repeat reads as one U+FFFD (or the code point below)
    QTest::addColumn<QString>("each");

    // The most a decoder writes for what it reads: three bytes of UTF-8 a byte.
    QTest::newRow("ISO-2022-JP escapes") << "iso-2022-jp"_ba
                                         << "\x1B"_ba << u"\uFFFD"_s;
    QTest::newRow("gb18030 0xFF") << "gb18030"_ba
                                  << "\xFF"_ba << u"\uFFFD"_s;
    QTest::newRow("Big5 0x80") << "big5"_ba
                               << "\x80"_ba << u"\uFFFD"_s;
    QTest::newRow("Shift_JIS 0xFD") << "shift_jis"_ba
                                    << "\xFD"_ba << u"\uFFFD"_s;
    QTest::newRow("EUC-JP 0xFF") << "euc-jp"_ba
                                 << "\xFF"_ba << u"\uFFFD"_s;
    // Two bytes a unit here, DC00 in little-endian order. A trail surrogate with no lead before it
    // is an error each time, so a run of them never joins into pairs.
    QTest::newRow("UTF-16LE lone trail surrogates") << "utf-16le"_ba
                                                    << "\x00\xDC"_ba << u"\uFFFD"_s;
    QTest::newRow("windows-874 0xDB") << "windows-874"_ba
                                      << "\xDB"_ba << u"\uFFFD"_s;
    // Not an error, but the same growth: U+F780 also takes three bytes in UTF-8 for the one byte
    // read.
    QTest::newRow("x-user-defined 0x80") << "x-user-defined"_ba
                                         << "\x80"_ba << u"\uF780"_s;
}

void EncodingsTest::inputOfErrorsOnly()
{
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, unit);
    QFETCH(QString, each);
    // Each length must give exactly as many characters as units, with none merged, dropped or
    // added at the end. At 4099 repeats of a one-byte unit the UTF-8 result is 12297 bytes, three
    // times the input, so output space sized by the input length alone would be too small.
    for (const int repeats : {1, 2, 3, 7, 64, 4099})
        QCOMPARE(decodedAs(label, unit.repeated(repeats)), each.repeated(repeats));
}

// Supplies main() with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(EncodingsTest)
#include "tst_encodings.moc"
