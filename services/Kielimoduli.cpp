/*
 * Defines every text method from the shared list; each does one lookup by its name, with its
 * English default.
 */
#include "services/Kielimoduli.h"

#include "platform/base/Localization.h"

namespace {
QString text(const char* name, const char* englishDefault, const QString& language)
{
    // The key is the prefix plus the constant's name, e.g. "Kielimoduli.kMenuSulje", with "Close"
    // as the default.
    return platform::Localization::lookup(QStringLiteral("Kielimoduli.") + QLatin1String(name),
                                          QString::fromUtf8(englishDefault), language);
}
} // namespace

#define KIELIMODULI_DEFINE(name, english) \
    QString Kielimoduli::name(const QString& language) { return text(#name, english, language); }
KIELIMODULI_TEXTS(KIELIMODULI_DEFINE)
#undef KIELIMODULI_DEFINE

const std::vector<std::pair<QString, QString>>& Kielimoduli::all()
{
#define KIELIMODULI_ENTRY(name, english) {QStringLiteral(#name), QString::fromUtf8(english)},
    static const std::vector<std::pair<QString, QString>> table = {KIELIMODULI_TEXTS(KIELIMODULI_ENTRY)};
#undef KIELIMODULI_ENTRY
    return table;
}

QString Kielimoduli::byName(const QString& name, const QString& language)
{
    for (const auto& entry : all()) {
        // Linear search over the table; the match is turned back into C strings to reuse text(),
        // so it looks up the same key and default as the named method.
        if (entry.first == name) return text(entry.first.toLatin1().constData(), entry.second.toUtf8().constData(), language);
    }
    return QString();
}
