/*
 * Looks the label up once, at construction; with a label that named no encoding, both directions
 * return an empty result.
 */
#include "browser/LegacyCodec.h"

#include "browser/encoding/TextCodec.h"

#include <QtEndian>

namespace kestrova {

using encoding::Encoding;

LegacyCodec::LegacyCodec(const char* label) : m_encoding(encoding::encodingForLabel(label)) {}

QString LegacyCodec::decode(QByteArrayView bytes) const
{
    if (!m_encoding)
        return {};
    return QString::fromUtf8(encoding::decodeToUtf8(*m_encoding, bytes));
}

QByteArray LegacyCodec::encode(QStringView text) const
{
    if (!m_encoding)
        return {};
    // Code units are copied one by one as two bytes, lone surrogates included: U+20AC becomes AC
    // 20 in little endian and 20 AC in big endian.
    if (*m_encoding == Encoding::Utf16Le || *m_encoding == Encoding::Utf16Be) {
        QByteArray out(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            if (*m_encoding == Encoding::Utf16Le)
                qToLittleEndian(unit, out.data() + 2 * i);
            else
                qToBigEndian(unit, out.data() + 2 * i);
        }
        return out;
    }
    return encoding::encodeWithCharacterReferences(*m_encoding, text);
}

} // namespace kestrova
