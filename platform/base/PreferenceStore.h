#pragma once

#include <QString>

namespace platform {

// The application's per-user preferences: text values under text keys, kept as an INI file in the
// user's XDG config folder (Pikselora/Pikselora.ini). Every write is synchronised at once.
class PreferenceStore {
public:
    // The text stored under key; "" when the key is missing or holds a value that is not plain text.
    static QString readText(const QString& key);
    // Stores value under key and flushes the store to disk before returning.
    static void writeText(const QString& key, const QString& value);

    // The file behind the store (for tests and diagnostics).
    static QString filePath();
    // Test seam: use this file instead of the one in the config folder ("" restores the default).
    static void setFilePathOverride(const QString& path);
};

} // namespace platform
