#pragma once

#include "browser/encoding/Encoding.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace kestrova::encoding {

struct MetaCharset
{
    QByteArray label;  // as the <meta> wrote it, lowered
    Encoding encoding; // what the page is decoded as: a UTF-16 label means UTF-8, x-user-defined windows-1252
};

// HTML's prescan of a page's first 1024 bytes for a <meta charset> or <meta http-equiv="content-type"
// content="...charset=...">, skipping comments and the attributes of other tags; a label no encoding has
// is passed over. nullopt when none is found.
std::optional<MetaCharset> prescanMetaCharset(QByteArrayView page);

} // namespace kestrova::encoding
