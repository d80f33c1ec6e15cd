/*
 * Turns a column-width text into entries, turns entries into point widths for a given list width,
 * and turns widths back into text.
 */
#include "info/ColumnWidths.h"

#include <QStringList>

#include <algorithm>

QVector<int> ColumnWidths::parse(const QString& text, int columns)
{
    const QStringList parts = text.split(QLatin1Char(','));
    QVector<int> entries(columns, kStar);
    for (int i = 0; i < columns && i < parts.size(); ++i) {
        bool ok = false;
        const int width = parts.at(i).trimmed().toInt(&ok);
        if (ok && width >= 0) entries[i] = width;
    }
    return entries;
}

QVector<int> ColumnWidths::resolve(const QVector<int>& entries, int totalWidth)
{
    int fixed = 0;
    int stars = 0;
    for (int e : entries) {
        if (e == kStar) ++stars;
        else fixed += e;
    }
    const int left = std::max(0, totalWidth - fixed);
    QVector<int> widths;
    int starIndex = 0;
    for (int e : entries) {
        if (e != kStar) {
            widths << e;
            continue;
        }
        // Example: entries 90,180,*,* in 401 points leave 131, so the two stars get 66 and 65.
        // When the fixed widths exceed the total, each star gets 0.
        widths << left / stars + (starIndex < left % stars ? 1 : 0);
        ++starIndex;
    }
    return widths;
}

QString ColumnWidths::text(const QVector<int>& widths, bool lastIsStar)
{
    QStringList parts;
    for (int i = 0; i < widths.size(); ++i) {
        if (lastIsStar && i == widths.size() - 1) parts << QStringLiteral("*");
        else parts << QString::number(widths.at(i));
    }
    return parts.join(QLatin1Char(','));
}
