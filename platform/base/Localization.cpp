#include "platform/base/Localization.h"

#include "platform/base/Resources.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTextStream>

namespace platform {

namespace {
QString& forcedLanguage()
{
    static QString language;
    return language;
}

// Tables are read once per language; the resources do not change while the application runs.
const QHash<QString, QString>& tableFor(const QString& language)
{
    static QHash<QString, QHash<QString, QString>> tables;
    auto it = tables.find(language);
    if (it != tables.end()) return it.value();
    QHash<QString, QString> table;
    Resources::ensureRegistered();
    QFile file(QStringLiteral(":/translations/%1.tsv").arg(language));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        in.setCodec("UTF-8");
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const int tab = line.indexOf(QLatin1Char('\t'));
            if (tab <= 0) continue;
            table.insert(line.left(tab), line.mid(tab + 1));
        }
    }
    return tables.insert(language, table).value();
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
    const QString lang = language.isEmpty() ? userLanguage() : language;
    if (lang.isEmpty() || lang == QLatin1String("en") || lang == QLatin1String("C")) return englishDefault;
    const auto& table = tableFor(lang);
    const auto it = table.constFind(key);
    return it == table.constEnd() ? englishDefault : it.value();
}

void Localization::setForcedLanguage(const QString& language)
{
    forcedLanguage() = language;
}

} // namespace platform
