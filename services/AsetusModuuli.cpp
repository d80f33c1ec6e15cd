/*
 * Hands each text read and write straight to the platform preference store under the unchanged
 * key.
 */
#include "services/AsetusModuuli.h"

#include "platform/base/PreferenceStore.h"

QString AsetusModuuli::LueAsetus(const QString& key)
{
    return platform::PreferenceStore::readText(key);
}

void AsetusModuuli::KirjoitaAsetus(const QString& key, const QString& value)
{
    platform::PreferenceStore::writeText(key, value);
}
