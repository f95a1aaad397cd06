#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

struct UConverter;

namespace kestrova {

// A legacy text encoding by name ("GB18030", "windows-1252", "Shift_JIS", ...), through ICU's converters.
// Qt's own QStringConverter knows these only where Qt was built with ICU, which its Windows builds are
// not; the pages Kestrova reads are often GBK, so it asks ICU itself, the same on every platform.
class LegacyCodec
{
public:
    explicit LegacyCodec(const char* name);

    bool isValid() const { return m_converter != nullptr; }
    // Whole texts, each on its own: what one call leaves unfinished does not carry into the next.
    // A byte sequence the encoding does not hold becomes U+FFFD; a character it cannot write becomes
    // the encoding's substitute (callers that care compare a round trip).
    QString decode(QByteArrayView bytes) const;
    QByteArray encode(QStringView text) const;

private:
    struct Close
    {
        void operator()(UConverter* converter) const;
    };
    std::unique_ptr<UConverter, Close> m_converter;
};

} // namespace kestrova
