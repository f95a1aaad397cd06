#include "window/StoredFaces.h"

#include <QFont>
#include <QString>
#include <QStringList>

#if defined(KESTROVA_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace kestrova {

namespace {

#if defined(KESTROVA_HAVE_FONTCONFIG)
// The face fontconfig chooses for a generic family in Simplified Chinese, when it covers Chinese at all.
QString chineseFaceFor(const char* generic)
{
    QString family;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(generic));
    if (!pattern)
        return family;
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* name = nullptr;
        FcCharSet* chars = nullptr;
        // "宋" and "黑": a face without them would only hand the Chinese text on to another one.
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
            FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, 0x5B8B) &&
            FcCharSetHasChar(chars, 0x9ED1))
            family = QString::fromUtf8(reinterpret_cast<const char*>(name));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return family;
}
#endif

} // namespace

void SubstituteStoredFamilies()
{
    static const bool done = [] {
        // Windows' own faces first; then common CJK faces, for a platform whose configuration picks none.
        QStringList serif{QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                          QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")};
        QStringList sans{QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                         QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("AR PL UMing CN")};
#if defined(KESTROVA_HAVE_FONTCONFIG)
        if (FcInit()) {
            if (const QString face = chineseFaceFor("serif"); !face.isEmpty())
                serif.prepend(face);
            if (const QString face = chineseFaceFor("sans-serif"); !face.isEmpty())
                sans.prepend(face);
        }
#endif
        serif.removeDuplicates();
        sans.removeDuplicates();
        QFont::insertSubstitutions(QStringLiteral("宋体"), serif);
        QFont::insertSubstitutions(QStringLiteral("微软雅黑"), sans);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace kestrova
