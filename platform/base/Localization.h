#pragma once

#include <QString>

namespace platform {

// Localised-string lookup from the application's resources. Translations are tables of
// "key<TAB>text" lines in :/translations/<language>.tsv; the English default is used for a key
// that the language's table does not hold, or when there is no table for the language.
class Localization {
public:
    // language "" means the user's own language (from the locale, or the forced one below).
    static QString lookup(const QString& key, const QString& englishDefault, const QString& language = QString());

    // The two-letter language that "" stands for ("fi", "en", ...).
    static QString userLanguage();

    // Test seam: force the user's language ("" returns to the locale's).
    static void setForcedLanguage(const QString& language);
};

} // namespace platform
