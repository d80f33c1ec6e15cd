#pragma once

#include <QString>

// The text layer of the preferences: text values under text keys. Code reads and writes preferences
// through the typed table in Settings, which stores its texts here. A write reaches the disk on the
// store's idle timer or at quit, not before this call returns.
class AsetusModuuli {
public:
    // The text stored under key; "" when missing or not a text.
    static QString LueAsetus(const QString& key);
    // Stores value under key.
    static void KirjoitaAsetus(const QString& key, const QString& value);
};
