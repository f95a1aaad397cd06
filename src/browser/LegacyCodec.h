#pragma once

#include "browser/encoding/Encoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace kestrova {

// A text encoding by any label of the Encoding Standard ("GB18030", "gbk", "Big5", "windows-1252",
// "Shift_JIS", ...), with the standard's decoder and encoder, the same on every platform.
class LegacyCodec
{
public:
    explicit LegacyCodec(const char* label);

    bool isValid() const { return m_encoding.has_value(); }
    // Whole texts, each on its own: what one call leaves unfinished does not carry into the next.
    // A byte sequence the encoding does not hold becomes U+FFFD; a character it cannot write becomes an
    // HTML character reference "&#N;" (callers that care compare a round trip). UTF-16 labels write
    // UTF-16 without a byte-order mark; replacement writes UTF-8, as the standard does.
    QString decode(QByteArrayView bytes) const;
    QByteArray encode(QStringView text) const;

private:
    std::optional<encoding::Encoding> m_encoding;
};

} // namespace kestrova
