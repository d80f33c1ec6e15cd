#pragma once

#include <QString>

// The only way into the preferences: text values under text keys, each write flushed at once.
class AsetusModuuli {
public:
    // The text stored under key; "" when missing or not a text.
    static QString LueAsetus(const QString& key);
    // Stores value under key and synchronises the store before returning.
    static void KirjoitaAsetus(const QString& key, const QString& value);
};
