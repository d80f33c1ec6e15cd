#pragma once

#include <QString>

namespace platform {

// Localised-string lookup through Qt's translation system. Each language's texts are a Qt Linguist
// file (resources/translations/pikselora_<language>.ts) whose messages are identified by their keys
// ("Kielimoduli.kMenuAvaa"); lrelease compiles it at build time into :/translations, and a QTranslator
// loads it here. The English default is used for a key that the language does not translate, or when
// there is no translation for the language.
class Localization {
public:
    // language "" means the user's own language: the forced one below, else the one the user's
    // locale asks for (QLocale's UI languages, in their order).
    static QString lookup(const QString& key, const QString& englishDefault, const QString& language = QString());

    // The two-letter language that "" stands for ("fi", "en", ...).
    static QString userLanguage();

    // Test seam: force the user's language ("" returns to the locale's).
    static void setForcedLanguage(const QString& language);

    // Installs the framework's own translations for the user's language (qtbase_<language>.qm from
    // Qt's translations folder) in the application, so that the framework's standard buttons and
    // dialogs speak the same language as ours. Replaces what an earlier call installed; nothing is
    // installed for English. Returns whether a translation was installed.
    static bool installFrameworkTranslations();
    static void removeFrameworkTranslations();
};

} // namespace platform
