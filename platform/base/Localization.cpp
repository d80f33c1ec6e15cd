#include "platform/base/Localization.h"

#include "platform/base/Resources.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <functional>
#include <memory>

namespace platform {

namespace {
const QString kFolder = QStringLiteral(":/translations");
const QString kPrefix = QStringLiteral("pikselora");

bool isEnglish(const QString& language)
{
    return language == QLatin1String("en") || language == QLatin1String("C");
}

QString& forcedLanguage()
{
    static QString language;
    return language;
}

// Translators are loaded once for each language or locale; the resources do not change while the
// application runs. A language without a file keeps an empty translator, which translates nothing.
const QTranslator& translatorFor(const QString& cacheKey, const std::function<void(QTranslator&)>& load)
{
    static QHash<QString, std::shared_ptr<QTranslator>> translators;
    auto it = translators.constFind(cacheKey);
    if (it != translators.constEnd()) return *it.value();
    Resources::ensureRegistered();
    auto translator = std::make_shared<QTranslator>();
    load(*translator);
    translators.insert(cacheKey, translator);
    return *translator;
}

// An explicit language: its file alone ("fi" loads pikselora_fi.qm).
const QTranslator& translatorForLanguage(const QString& language)
{
    return translatorFor(QStringLiteral("language:") + language,
                         [&](QTranslator& t) { t.load(kPrefix + QLatin1Char('_') + language, kFolder); });
}

// The user's locale: its UI languages in the user's order ("fi-FI" finds pikselora_fi.qm). English is
// built in, so the search ends at the first English entry: a user who puts English before Finnish
// gets English.
const QTranslator& translatorForLocale()
{
    const QStringList languages = QLocale().uiLanguages();
    return translatorFor(QStringLiteral("locale:") + languages.join(QLatin1Char(',')), [&](QTranslator& t) {
        for (QString language : languages) {
            language.replace(QLatin1Char('-'), QLatin1Char('_'));
            if (isEnglish(language.section(QLatin1Char('_'), 0, 0))) return;
            // Qt tries "pikselora_fi_FI.qm", then "pikselora_fi.qm", and so on.
            if (t.load(kPrefix + QLatin1Char('_') + language, kFolder)) return;
        }
    });
}

std::unique_ptr<QTranslator>& frameworkTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString Localization::userLanguage()
{
    if (!forcedLanguage().isEmpty()) return forcedLanguage();
    const QString name = QLocale().name(); // "fi_FI"
    return name.section(QLatin1Char('_'), 0, 0);
}

QString Localization::lookup(const QString& key, const QString& englishDefault, const QString& language)
{
    const QString lang = language.isEmpty() ? forcedLanguage() : language;
    if (isEnglish(lang)) return englishDefault;
    const QTranslator& translator = lang.isEmpty() ? translatorForLocale() : translatorForLanguage(lang);
    // The messages carry no context: they are found by their keys alone.
    const QString text = translator.translate(nullptr, key.toUtf8().constData());
    return text.isEmpty() ? englishDefault : text;
}

void Localization::setForcedLanguage(const QString& language)
{
    forcedLanguage() = language;
}

bool Localization::installFrameworkTranslations()
{
    removeFrameworkTranslations();
    if (!QCoreApplication::instance()) return false;
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    const QString prefix = QStringLiteral("qtbase_");
    auto translator = std::make_unique<QTranslator>();
    bool loaded = false;
    const QStringList languages =
        forcedLanguage().isEmpty() ? QLocale().uiLanguages() : QStringList{forcedLanguage()};
    // The user's languages in order, as for our own texts: English, built into the framework,
    // ends the search.
    for (QString language : languages) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (isEnglish(language.section(QLatin1Char('_'), 0, 0))) break;
        // "qtbase_fi_FI.qm", then "qtbase_fi.qm".
        if (translator->load(prefix + language, folder)) {
            loaded = true;
            break;
        }
    }
    if (!loaded) return false;
    QCoreApplication::installTranslator(translator.get());
    frameworkTranslator() = std::move(translator);
    return true;
}

void Localization::removeFrameworkTranslations()
{
    if (!frameworkTranslator()) return;
    if (QCoreApplication::instance()) QCoreApplication::removeTranslator(frameworkTranslator().get());
    frameworkTranslator().reset();
}

} // namespace platform
