#pragma once

#include <QByteArray>

namespace kestrova::bench {

// A search-result-like page of about targetBytes bytes (UTF-8, Chinese and ASCII text, inline
// scripts and styles, about 3,000 links per MiB), the same bytes on every call.
QByteArray makeResultPage(qsizetype targetBytes = 1 << 20);

// The address the page is read as coming from.
inline constexpr char resultPageAddress[] = "https://cn.bing.com/search?q=%E4%B8%8B%E8%BD%BD&first=1";

} // namespace kestrova::bench
