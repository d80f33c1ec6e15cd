/*
 * Turns coordinate text into placemarks. The text is split into two blank-separated parts, each
 * read as signed decimal degrees with an optional hemisphere letter. The position then goes to the
 * location module's nearest-city search, and the answer is kept only within kMostKilometres. The
 * asynchronous form runs the same path later from the event loop. Every failure gives an empty
 * list: bad text, a position off the globe, no module, no city or a city too far.
 */
#include "platform/location/Geocoder.h"

#include "platform/location/LocationModule.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>

namespace platform {

namespace {

// One coordinate: a decimal number with "." as the point and an optional leading minus, then an
// optional hemisphere letter from letters (the first one is positive, the second negative).
bool parseCoordinate(const QString& text, QChar positive, QChar negative, double limit, double* value)
{
    // Accepts 12, 12., 12.5 and .5, each with an optional minus, then at most one letter. "1e5",
    // "+3", "12,5" and "N12" do not match.
    static const QRegularExpression form(QStringLiteral("^(-?(?:\\d+(?:\\.\\d*)?|\\.\\d+))([A-Za-z]?)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return false;
    bool ok = false;
    // The C locale reads "." as the point whatever the user's locale, matching what the pattern
    // allowed.
    double number = QLocale::c().toDouble(match.captured(1), &ok);
    if (!ok || !std::isfinite(number)) return false;
    const QString letter = match.captured(2).toUpper();
    if (!letter.isEmpty()) {
        // A letter flips or confirms the sign. "33.9S" becomes -33.9, "-33.9S" becomes +33.9, and
        // a letter of the other axis, such as "E" on a latitude, is refused.
        if (letter[0] == negative) number = -number;
        else if (letter[0] != positive) return false;
    }
    // The range is checked after the sign is applied, so 90 and -180 pass but 90.5 does not.
    if (std::fabs(number) > limit) return false;
    *value = number;
    return true;
}

} // namespace

bool Geocoder::available()
{
    const LocationFunctions* module = LocationModule::functions();
    return module && module->gazetteerAvailable();
}

bool Geocoder::parseCoordinates(const QString& address, double* latitude, double* longitude)
{
    // Splits only on spaces, skipping runs of them. A tab or comma between the parts leaves one
    // part, which fails.
    const QStringList parts = address.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2) return false;
    // The outputs are written only when both parts parse, so a failure leaves the caller's values
    // untouched.
    double la = 0, lo = 0;
    if (!parseCoordinate(parts[0], QLatin1Char('N'), QLatin1Char('S'), 90.0, &la)) return false;
    if (!parseCoordinate(parts[1], QLatin1Char('E'), QLatin1Char('W'), 180.0, &lo)) return false;
    *latitude = la;
    *longitude = lo;
    return true;
}

Placemarks Geocoder::placemarksAt(double latitude, double longitude)
{
    // Checked again here because placemarksAt is public and may get numbers that never went
    // through the parser. NaN would pass the range comparisons alone.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 || std::fabs(longitude) > 180)
        return {};
    const LocationFunctions* module = LocationModule::functions();
    Placemark placemark;
    double kilometres = 0;
    if (!module || !module->nearestCity(latitude, longitude, &placemark, &kilometres)) return {};
    // A city 100.1 km away gives an empty list, not a distant name.
    if (kilometres > kMostKilometres) return {};
    return {placemark};
}

Placemarks Geocoder::placemarksFor(const QString& address)
{
    double latitude = 0, longitude = 0;
    if (!parseCoordinates(address, &latitude, &longitude)) return {};
    return placemarksAt(latitude, longitude);
}

void Geocoder::geocodeAddressString(const QString& address, QObject* context, Completion completion)
{
    // The request is dropped without a context to deliver on or a completion to call.
    if (!context || !completion) return;
    // Answered from the event loop like a platform geocoder's reply; the context object's
    // destruction cancels the delivery.
    QTimer::singleShot(0, context, [address, completion = std::move(completion)]() {
        // The lookup runs here, on context's thread, including the module's first load and the
        // index build.
        completion(placemarksFor(address));
    });
}

void Geocoder::prepareIndex()
{
    if (const LocationFunctions* module = LocationModule::functions()) module->prepareIndex();
}

} // namespace platform
