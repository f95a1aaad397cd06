#include "browser/Charset.h"
#include "browser/LegacyCodec.h"

#include <QTest>

using namespace Qt::StringLiterals;

class CharsetTest : public QObject
{
    Q_OBJECT
private slots:
    void declaredCharset_data();
    void declaredCharset();
    void decodesDeclaredEncoding_data();
    void decodesDeclaredEncoding();
    void gbBytesAsABrowserReadsThem_data();
    void gbBytesAsABrowserReadsThem();
    void byteOrderMarkIsDropped_data();
    void byteOrderMarkIsDropped();
};

void CharsetTest::declaredCharset_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("charset");

    QTest::newRow("none") << QByteArray("<p>x") << QByteArray("text/html") << QByteArray();
    QTest::newRow("header") << QByteArray("<p>x") << QByteArray("text/html; charset=GBK") << QByteArray("gbk");
    QTest::newRow("header, quoted") << QByteArray("<p>x") << QByteArray("text/html;Charset=\"gb2312\"")
                                    << QByteArray("gb2312");
    QTest::newRow("header wins over meta")
        << QByteArray("<meta charset=big5>") << QByteArray("text/html; charset=utf-8") << QByteArray("utf-8");
    QTest::newRow("meta charset") << QByteArray("<html><head><META CHARSET='GB18030'>") << QByteArray()
                                  << QByteArray("gb18030");
    QTest::newRow("meta http-equiv") << QByteArray(
                                            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">")
                                     << QByteArray() << QByteArray("gbk");
    QTest::newRow("meta inside a comment is no declaration")
        << QByteArray("<!-- <meta charset=gbk> --><meta charset=big5>") << QByteArray() << QByteArray("big5");
    QTest::newRow("meta past the first 1024 bytes")
        << QByteArray(1100, ' ') + "<meta charset=gbk>" << QByteArray() << QByteArray();
    QTest::newRow("a <metadata> tag is no meta")
        << QByteArray("<metadata charset=gbk>") << QByteArray() << QByteArray();
    // HTML's prescan: only a <meta> it reaches as a tag counts, and content="" only with http-equiv.
    QTest::newRow("content without http-equiv is no declaration")
        << QByteArray("<meta content=\"text/html; charset=gbk\"><p>x") << QByteArray() << QByteArray();
    QTest::newRow("http-equiv of another kind")
        << QByteArray("<meta http-equiv=refresh content=\"0; charset=gbk\">") << QByteArray() << QByteArray();
    QTest::newRow("http-equiv after content")
        << QByteArray("<meta content='text/html;charset = \"big5\"' HTTP-EQUIV=\"Content-Type\">") << QByteArray()
        << QByteArray("big5");
    QTest::newRow("charset wins over content")
        << QByteArray("<meta content=\"text/html; charset=gbk\" http-equiv=content-type charset=big5>") << QByteArray()
        << QByteArray("big5");
    QTest::newRow("a <meta> inside another tag's attribute")
        << QByteArray("<a title=\"<meta charset=gbk>\">x</a>") << QByteArray() << QByteArray();
    QTest::newRow("<!--> is a whole comment")
        << QByteArray("<!--><meta charset=gbk>") << QByteArray() << QByteArray("gbk");
    QTest::newRow("a label no encoding has is passed over")
        << QByteArray("<meta charset=x-nothing><meta charset=big5>") << QByteArray() << QByteArray("big5");
    QTest::newRow("so is the header's") << QByteArray("<meta charset=gbk>")
                                        << QByteArray("text/html; charset=x-nothing") << QByteArray("gbk");
    QTest::newRow("byte-order mark wins over header")
        << QByteArray("\xEF\xBB\xBF<p>x") << QByteArray("text/html; charset=gbk") << QByteArray("utf-8");
    QTest::newRow("UTF-16 byte-order mark")
        << QByteArray("\xFF\xFE<\0p\0", 6) << QByteArray() << QByteArray("utf-16le");
}

void CharsetTest::declaredCharset()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, charset);
    QCOMPARE(kestrova::declaredCharset(page, contentType), charset);
}

void CharsetTest::decodesDeclaredEncoding_data()
{
    QTest::addColumn<QByteArray>("encoder");     // how the test writes the page
    QTest::addColumn<QByteArray>("contentType"); // what the server says
    QTest::addColumn<QString>("meta");           // what the page says
    QTest::addColumn<QString>("text");           // the link text it must read back

    QTest::newRow("GBK in header") << QByteArray("GB18030") << QByteArray("text/html; charset=gbk") << QString()
                                   << u"迅雷下载 绿色版"_s;
    QTest::newRow("gb2312 label, GBK-only characters")
        << QByteArray("GB18030") << QByteArray() << u"<meta charset=gb2312>"_s << u"腾讯電腦管家 €"_s;
    QTest::newRow("GB18030 four-byte characters")
        << QByteArray("GB18030") << QByteArray() << u"<meta charset=gb18030>"_s << u"𠀀𪚥 下载"_s;
    QTest::newRow("Big5") << QByteArray("Big5") << QByteArray("text/html; charset=big5") << QString() << u"軟體下載"_s;
    QTest::newRow("latin1 label is windows-1252")
        << QByteArray("windows-1252") << QByteArray("text/html; charset=iso-8859-1") << QString() << u"Café €"_s;
    QTest::newRow("UTF-8 declared") << QByteArray("UTF-8") << QByteArray() << u"<meta charset=utf-8>"_s
                                    << u"软件 下载"_s;
    QTest::newRow("nothing declared is UTF-8") << QByteArray("UTF-8") << QByteArray() << QString() << u"软件 下载"_s;
    // A page cannot claim UTF-16 from inside itself: bytes that parse at all are ASCII-compatible.
    QTest::newRow("meta utf-16 means UTF-8")
        << QByteArray("UTF-8") << QByteArray() << u"<meta charset=utf-16>"_s << u"软件"_s;
    QTest::newRow("meta utf-16le means UTF-8")
        << QByteArray("UTF-8") << QByteArray() << u"<meta charset=\"utf-16le\">"_s << u"软件"_s;
    QTest::newRow("meta x-user-defined means windows-1252")
        << QByteArray("windows-1252") << QByteArray() << u"<meta charset=x-user-defined>"_s << u"Café €"_s;
    QTest::newRow("UTF-16LE in the header")
        << QByteArray("UTF-16LE") << QByteArray("text/html; charset=utf-16le") << QString() << u"软件"_s;
    QTest::newRow("EUC-KR") << QByteArray("EUC-KR") << QByteArray("text/html; charset=euc-kr") << QString()
                            << u"똠방각하 소프트웨어"_s;
    QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << QByteArray() << u"<meta charset=sjis>"_s
                               << u"ソフトウェア ﾀﾞｳﾝﾛｰﾄﾞ"_s;
    QTest::newRow("unknown label falls back to UTF-8")
        << QByteArray("UTF-8") << QByteArray("text/html; charset=x-no-such-thing") << QString() << u"软件"_s;
}

void CharsetTest::decodesDeclaredEncoding()
{
    QFETCH(QByteArray, encoder);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, meta);
    QFETCH(QString, text);
    const kestrova::LegacyCodec codec(encoder.constData());
    // An encoder name the codec does not know fails here, not later as a puzzling text mismatch.
    QVERIFY(codec.isValid());
    // The meta tag comes first, well inside the searched bytes, and is plain ASCII, so it reads
    // the same in each encoder the rows use.
    const QString source = meta + u"<a href=\"/soft/1.htm\">"_s + text + u"</a>"_s;
    const QByteArray page = codec.encode(source);
    QCOMPARE(codec.decode(page), source); // the encoding holds every character of the row

    const kestrova::DecodedPage decoded(page, contentType);
    // The whole page comes back, its meta tag included: decoding changes the bytes but leaves the
    // old declaration in the markup.
    QCOMPARE(QString::fromUtf8(decoded.utf8()), meta + u"<a href=\"/soft/1.htm\">"_s + text + u"</a>"_s);
}

// Rows give raw bytes instead of encoded text, since the encoder would not produce a lone 0x80.
// The first row splits its literal before the b because \x80b would be read as a single hex
// escape.
void CharsetTest::gbBytesAsABrowserReadsThem_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // A browser's GB decoder reads a lone byte 0x80 as the euro sign; ICU's GB18030 has no character there.
    QTest::newRow("gbk 0x80") << QByteArray("gbk")
                              << QByteArray("a\x80"
                                            "b")
                              << u"a€b"_s;
    QTest::newRow("gb2312 0x80") << QByteArray("gb2312") << QByteArray("\x80") << u"€"_s;
    // Two in a row are two euro signs: 0x80 does not start a pair, as lead bytes begin at 0x81.
    QTest::newRow("gb18030 0x80") << QByteArray("gb18030") << QByteArray("\x80\x80") << u"€€"_s;
    QTest::newRow("the two-byte euro sign") << QByteArray("gbk") << QByteArray("\xA2\xE3") << u"€"_s;
    // 0x80 is also the second byte of two-byte characters: there it is no euro sign.
    QTest::newRow("0x80 second of two bytes") << QByteArray("gbk") << QByteArray("\x81\x80\x80")
                                              << kestrova::LegacyCodec("GB18030").decode("\x81\x80") + u"€"_s;
    // The four bytes 81 30 81 30 stand for U+0080, and the 0x80 after them for the euro sign.
    // Replacing U+0080 in the decoded text would therefore turn both into €; the lone byte has to
    // be told apart while still in byte form.
    QTest::newRow("after a four-byte character")
        << QByteArray("gbk") << QByteArray("\x81\x30\x81\x30\x80") << u"\u0080€"_s;
}

void CharsetTest::gbBytesAsABrowserReadsThem()
{
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const kestrova::DecodedPage decoded(bytes, "text/html; charset=" + label);
    QCOMPARE(QString::fromUtf8(decoded.utf8()), text);
    // The gbk labels encode a query as gbk, which writes the euro sign as 0x80 and has no four-byte forms.
    QCOMPARE(decoded.queryEncoding(), label == "gb18030" ? QByteArray("gb18030") : QByteArray("GBK"));
}

void CharsetTest::byteOrderMarkIsDropped_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF<p>x") << u"<p>x"_s;
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE<\0p\0", 6) << u"<p"_s;
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF\0<\0p", 6) << u"<p"_s;
    // Half a code unit at the end is an error, as in any other place.
    QTest::newRow("UTF-16 mark and half a character") << QByteArray("\xFE\xFF\xD5") << u"\uFFFD"_s;
}

void CharsetTest::byteOrderMarkIsDropped()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, text);
    // The header claims gbk in every row, so a decoder that let it outrank the mark would garble
    // the UTF-16 rows.
    const kestrova::DecodedPage decoded(page, "text/html; charset=gbk");
    QCOMPARE(QString::fromUtf8(decoded.utf8()), text);
    // The gbk label must not leak into link queries either; without a mark, the same header gives
    // GBK in the test above.
    QVERIFY(decoded.queryEncoding().isEmpty());
}

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CharsetTest)
#include "tst_charset.moc"
