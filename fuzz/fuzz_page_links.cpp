// Page bytes -> link list, the path every downloaded page takes. The first byte picks a Content-Type so
// the charset decoders are fuzzed too.
#include "browser/HtmlLinks.h"

#include <QByteArray>
#include <QUrl>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QUrl pageAddress(QStringLiteral("https://cn.bing.com/search?q=%E4%B8%AD&first=11"));
    static const std::array<QByteArray, 14> contentTypes = {
        QByteArray(),
        QByteArray("text/html; charset=utf-8"),
        QByteArray("text/html; charset=gbk"),
        QByteArray("text/html; charset=gb18030"),
        QByteArray("text/html; charset=windows-1252"),
        QByteArray("text/html; charset=big5"),
        QByteArray("text/html; charset=euc-kr"),
        QByteArray("text/html; charset=euc-jp"),
        QByteArray("text/html; charset=shift_jis"),
        QByteArray("text/html; charset=iso-2022-jp"),
        QByteArray("text/html; charset=utf-16le"),
        QByteArray("text/html; charset=utf-16be"),
        QByteArray("text/html; charset=x-user-defined"),
        QByteArray("text/html; charset=iso-2022-kr"),
    };
    if (size == 0)
        return 0;
    const QByteArray& contentType = contentTypes[data[0] % contentTypes.size()];
    const QByteArrayView page(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const kestrova::LinkList links = kestrova::extractLinks(page, pageAddress, contentType);
    qsizetype textBytes = 0;
    for (const kestrova::Link& link : links) {
        // Touch every character so a bad string shows up under the sanitizers here, not later.
        volatile qsizetype total = link.href.size() + link.innerText.size();
        (void)total;
        (void)link.href.toUtf8();
        // Texts keep to their budget, however the links nest: each alone, and all of them together.
        const qsizetype bytes = link.innerText.toUtf8().size();
        if (bytes > kestrova::maximumLinkTextBytes)
            std::abort();
        textBytes += bytes;
    }
    if (textBytes > kestrova::linkTextBudget(page.size()))
        std::abort();
    return 0;
}
