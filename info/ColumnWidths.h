#pragma once

#include <QString>
#include <QVector>

// The information list's column-width text: comma-separated widths in points, a "*" standing for an
// equal share of the width that the numbered columns leave ("90,180,*"). Pure arithmetic.
class ColumnWidths {
public:
    static constexpr int kStar = -1;

    // The entries of text, kStar for a star; an entry that is neither a whole number nor a star, and
    // a missing entry, is a star. Always columns entries.
    static QVector<int> parse(const QString& text, int columns);
    // The widths of the columns in a list totalWidth points wide: stars share what is left (at
    // least 0 each, the first ones taking the odd points).
    static QVector<int> resolve(const QVector<int>& entries, int totalWidth);
    // The text of widths, with a star for the last column when lastIsStar.
    static QString text(const QVector<int>& widths, bool lastIsStar);
};
