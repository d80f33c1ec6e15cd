#pragma once

#include <QList>
#include <QString>

namespace platform {

// One answer of the geocoder: the place's name (a city), its locality (the region or state that
// holds the city) and its country. Any part may be empty.
struct Placemark {
    QString name;
    QString locality;
    QString country;
};

using Placemarks = QList<Placemark>;

} // namespace platform
