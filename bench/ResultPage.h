#pragma once

#include <QByteArray>

namespace kestrova::bench {

// A search-result-like page of about targetBytes bytes (UTF-8, Chinese and ASCII text, inline
// scripts and styles, about 3,000 links per MiB), the same bytes on every call.
QByteArray makeResultPage(qsizetype targetBytes = 1 << 20);

// A result page of `items` results in one engine's shape ("bing": li.b_algo, "so": 360 Search's li.res-list,
// "sogou": div.vrwrap and div.rb in turn), as the tests' fixtures imitate them: each result behind the engine's
// redirect where the engine uses one, its true address in the attribute the engine keeps it in, a snippet and
// the address as text. The same bytes on every call.
QByteArray makeEnginePage(const QByteArray& engine, int items);
// The address such a page is read as coming from.
QString enginePageAddress(const QByteArray& engine);

// A page of `count` plain links, each one a download article with a title of a result's length.
QByteArray makePlainLinksPage(int count);

// The address the page is read as coming from.
inline constexpr char resultPageAddress[] = "https://cn.bing.com/search?q=%E4%B8%8B%E8%BD%BD&first=1";

} // namespace kestrova::bench
