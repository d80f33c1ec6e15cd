/*
 * Answers the Gazetteer's questions from libgeonames. On the first question the cities are read
 * once into a k-d tree of points on the unit sphere, held in a function-local static. Each
 * nearest-city question then descends that tree and reads the winning city's name, state and
 * country back from the library. The tree compares squared straight-line chords between unit
 * vectors, which rank points the same way as great-circle distance, so only the final answer is
 * turned into kilometres. Cities whose coordinates are not finite are left out of the index.
 */
#include "platform/location/Gazetteer.h"

// glib's headers name struct members "signals", which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <geonames.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace platform {

namespace {

// The earth's radius in kilometres, which turns the angle of an arc on the unit sphere into a
// ground distance.
constexpr double kEarthRadiusKm = 6371.0088;
constexpr double kDegree = M_PI / 180.0;

using Point = std::array<double, 3>;

// Converts degrees to a point on the unit sphere, with x toward longitude 0 on the equator and z
// toward the north pole. For example, latitude 0 and longitude 90 give (0, 1, 0).
Point unitVector(double latitude, double longitude)
{
    const double la = latitude * kDegree;
    const double lo = longitude * kDegree;
    return {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
}

// The squared straight-line distance between two points. For unit vectors it grows with the angle
// between them, so comparing it ranks cities as the great circle does without a square root or
// trigonometry.
double squaredChord(const Point& a, const Point& b)
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The cities as points on the unit sphere in a k-d tree kept in one array: the median of each
// range is its node, split on the axis of the node's depth.
class CityIndex {
public:
    // Reads every city the library reports and frees each handle once its coordinates are copied.
    // points_ and cities_ grow together, so a point number still maps to the gazetteer index it
    // came from when cities are skipped.
    CityIndex()
    {
        const int count = geonames_get_n_cities();
        // A negative count from the library is taken as zero here, and the loop below then runs no
        // times.
        points_.reserve(static_cast<size_t>(std::max(count, 0)));
        cities_.reserve(static_cast<size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i) {
            GeonamesCity* city = geonames_get_city(i);
            if (!city) continue;
            const double latitude = geonames_city_get_latitude(city);
            const double longitude = geonames_city_get_longitude(city);
            geonames_city_free(city);
            if (!std::isfinite(latitude) || !std::isfinite(longitude)) continue;
            points_.push_back(unitVector(latitude, longitude));
            cities_.push_back(i);
        }
        // order_ starts as 0..n-1, and build rearranges it in place into tree order.
        order_.resize(points_.size());
        std::iota(order_.begin(), order_.end(), 0);
        build(0, order_.size(), 0);
    }

    bool empty() const { return order_.empty(); }

    // The gazetteer index of the nearest city and its squared chord distance; -1 when empty.
    int nearest(const Point& target, double* squared) const
    {
        // best holds a point number during the search and is mapped to a gazetteer index only at
        // the end. An empty tree leaves it at -1 and the distance at infinity.
        int best = -1;
        double bestSquared = INFINITY;
        search(0, order_.size(), 0, target, best, bestSquared);
        *squared = bestSquared;
        return best < 0 ? -1 : cities_[static_cast<size_t>(best)];
    }

private:
    // In each range [begin, end), the median on the current axis goes to the middle index, smaller
    // coordinates before it and larger ones after. Both halves are then built on the next axis (x,
    // y, z, x, ...). Ranges of 0 or 1 points are already trees.
    void build(size_t begin, size_t end, int depth)
    {
        if (end - begin < 2) return;
        // search uses the same middle formula, which is what lets it find every node without
        // stored links.
        const size_t middle = begin + (end - begin) / 2;
        const int axis = depth % 3;
        std::nth_element(order_.begin() + static_cast<long>(begin), order_.begin() + static_cast<long>(middle),
                         order_.begin() + static_cast<long>(end), [&](int a, int b) {
                             return points_[static_cast<size_t>(a)][axis] < points_[static_cast<size_t>(b)][axis];
                         });
        build(begin, middle, depth + 1);
        build(middle + 1, end, depth + 1);
    }

    // Visits the node at the range's middle and keeps it if it is nearer. It searches the half on
    // the target's side of the split first. The other half is entered only when the squared
    // distance to the splitting plane is below the best so far, since no point beyond the plane
    // can then be nearer.
    void search(size_t begin, size_t end, int depth, const Point& target, int& best, double& bestSquared) const
    {
        if (begin >= end) return;
        const size_t middle = begin + (end - begin) / 2;
        const int node = order_[middle];
        const Point& p = points_[static_cast<size_t>(node)];
        const double d = squaredChord(p, target);
        if (d < bestSquared) {
            bestSquared = d;
            best = node;
        }
        const int axis = depth % 3;
        const double delta = target[axis] - p[axis];
        if (delta < 0) {
            search(begin, middle, depth + 1, target, best, bestSquared);
            if (delta * delta < bestSquared) search(middle + 1, end, depth + 1, target, best, bestSquared);
        } else {
            search(middle + 1, end, depth + 1, target, best, bestSquared);
            if (delta * delta < bestSquared) search(begin, middle, depth + 1, target, best, bestSquared);
        }
    }

    std::vector<Point> points_;
    std::vector<int> cities_;  // gazetteer index of each point
    std::vector<int> order_;   // the tree: point numbers in node order
};

const CityIndex& cityIndex()
{
    static const CityIndex index;  // built on first use; thread-safe initialisation
    return index;
}

// A null text becomes a null QString.
QString utf8(const gchar* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

// Asks the library directly, so the index is not built.
bool Gazetteer::available()
{
    return geonames_get_n_cities() > 0;
}

bool Gazetteer::nearest(double latitude, double longitude, Placemark* place, double* kilometres)
{
    const CityIndex& index = cityIndex();
    if (index.empty()) return false;
    double squared = 0;
    const int found = index.nearest(unitVector(latitude, longitude), &squared);
    if (found < 0) return false;
    GeonamesCity* city = geonames_get_city(found);
    // A chord c between unit vectors spans an angle of 2·asin(c/2), so the distance below is
    // 2·R·asin(c/2). For example, c = 0.1 gives about 637.4 km. The min with 1 keeps rounding from
    // pushing asin's argument past 1.
    if (!city) return false;
    *kilometres = 2.0 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(squared) / 2.0));
    place->name = utf8(geonames_city_get_name(city));
    place->locality = utf8(geonames_city_get_state(city));
    place->country = utf8(geonames_city_get_country(city));
    geonames_city_free(city);
    return true;
}

// The build happens in the static's initialisation; this call only forces it.
void Gazetteer::prepareIndex()
{
    cityIndex();
}

} // namespace platform
