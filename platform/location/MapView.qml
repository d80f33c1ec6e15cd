// The map of a map view: the "osm" plugin reading its provider files from the local repository
// that the view wrote, a map that fills the view, and the pins.
import QtQuick 2.12
import QtLocation 5.12
import QtPositioning 5.12

Item {
    id: root

    // The plugin slot whose tiles are wanted ("street", "satellite" or "terrain"); kept here so
    // that it is chosen again when the plugin's list of map types changes.
    property string wantedSlot: "street"
    readonly property bool animating: flight.running
    readonly property bool ready: map.supportedMapTypes.length > 0
    readonly property alias map: map

    signal regionChanged()

    Plugin {
        id: mapPlugin
        name: "osm"
        PluginParameter { name: "osm.mapping.providersrepository.address"; value: pikseloraProviderRepository }
        PluginParameter { name: "osm.mapping.providersrepository.disabled"; value: false }
        PluginParameter { name: "osm.mapping.highdpi_tiles"; value: false }
        PluginParameter { name: "osm.mapping.cache.directory"; value: pikseloraTileCache }
        PluginParameter { name: "osm.mapping.prefetching_style"; value: "NoPrefetching" }
        PluginParameter { name: "osm.useragent"; value: pikseloraUserAgent }
    }

    function styleOfSlot(slot) {
        if (slot === "satellite") return MapType.SatelliteMapDay;
        if (slot === "terrain") return MapType.TerrainMap;
        return MapType.StreetMap;
    }

    function applyWantedSlot() {
        var style = styleOfSlot(wantedSlot);
        for (var i = 0; i < map.supportedMapTypes.length; ++i) {
            if (map.supportedMapTypes[i].style === style) {
                if (map.activeMapType !== map.supportedMapTypes[i]) map.activeMapType = map.supportedMapTypes[i];
                return true;
            }
        }
        return false;
    }

    function showSlot(slot) {
        wantedSlot = slot;
        return applyWantedSlot();
    }

    function activeSlot() {
        var style = map.activeMapType ? map.activeMapType.style : MapType.StreetMap;
        if (style === MapType.SatelliteMapDay) return "satellite";
        if (style === MapType.TerrainMap) return "terrain";
        return "street";
    }

    // Centre and zoom level, at once or as one animated move.
    function showView(latitude, longitude, zoom, animated) {
        flight.stop();
        var target = QtPositioning.coordinate(latitude, longitude);
        if (!animated) {
            map.zoomLevel = zoom;
            map.center = target;
            // The map bounds its centre by the latitudes that the previous zoom level could
            // show; once the new level is in force the centre is given again.
            if (map.center.latitude !== target.latitude) map.center = target;
            return;
        }
        centreFlight.fromLatitude = map.center.latitude;
        centreFlight.fromLongitude = map.center.longitude;
        centreFlight.toLatitude = latitude;
        // The shorter way round, across the date line where that is shorter.
        var toLongitude = longitude;
        if (toLongitude - map.center.longitude > 180) toLongitude -= 360;
        if (toLongitude - map.center.longitude < -180) toLongitude += 360;
        centreFlight.toLongitude = toLongitude;
        zoomAnimation.from = map.zoomLevel;
        zoomAnimation.to = zoom;
        flight.start();
    }

    function setCentre(latitude, longitude) {
        flight.stop();
        map.center = QtPositioning.coordinate(latitude, longitude);
    }

    // [centre latitude, centre longitude, latitude span, longitude span] of what the map shows.
    function shownRegion() {
        var topLeft = map.toCoordinate(Qt.point(0, 0), false);
        var bottomRight = map.toCoordinate(Qt.point(map.width, map.height), false);
        var lonSpan = bottomRight.longitude - topLeft.longitude;
        if (lonSpan < 0) lonSpan += 360;
        return [map.center.latitude, map.center.longitude, topLeft.latitude - bottomRight.latitude, lonSpan];
    }

    function addPin(latitude, longitude) {
        pins.append({ "latitude": latitude, "longitude": longitude });
    }

    ListModel { id: pins }

    Map {
        id: map
        anchors.fill: parent
        plugin: mapPlugin
        copyrightsVisible: true
        // The attribution's links open in the user's browser.
        onCopyrightLinkActivated: Qt.openUrlExternally(link)
        onSupportedMapTypesChanged: root.applyWantedSlot()
        onCenterChanged: root.regionChanged()
        onZoomLevelChanged: root.regionChanged()

        MapItemView {
            model: pins
            delegate: MapQuickItem {
                coordinate: QtPositioning.coordinate(model.latitude, model.longitude)
                anchorPoint.x: pinHead.width / 2
                anchorPoint.y: pinHead.height - 2 + pinStem.height
                sourceItem: Item {
                    width: pinHead.width
                    height: pinHead.height - 2 + pinStem.height
                    Rectangle {
                        id: pinStem
                        x: (pinHead.width - width) / 2
                        y: pinHead.height - 2
                        width: 2
                        height: 10
                        color: "#202020"
                    }
                    Rectangle {
                        id: pinHead
                        objectName: "pinHead"
                        width: 16
                        height: 16
                        radius: 8
                        color: "#e02020"
                        border.color: "#ffffff"
                        border.width: 2
                    }
                }
            }
        }
    }

    // The centre moves by a plain number from 0 to 1 between the two positions. (Qt Positioning's own
    // coordinate animation deletes its start value through the wrong type.)
    QtObject {
        id: centreFlight
        property real fromLatitude: 0
        property real fromLongitude: 0
        property real toLatitude: 0
        property real toLongitude: 0
        property real progress: 0
        onProgressChanged: {
            var longitude = fromLongitude + (toLongitude - fromLongitude) * progress;
            if (longitude > 180) longitude -= 360;
            if (longitude < -180) longitude += 360;
            map.center = QtPositioning.coordinate(fromLatitude + (toLatitude - fromLatitude) * progress, longitude);
        }
    }

    ParallelAnimation {
        id: flight
        NumberAnimation { id: centreAnimation; target: centreFlight; property: "progress"; from: 0; to: 1; duration: 300; easing.type: Easing.InOutQuad }
        NumberAnimation { id: zoomAnimation; target: map; property: "zoomLevel"; duration: 300; easing.type: Easing.InOutQuad }
    }
}
