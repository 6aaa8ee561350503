// The track record: its dictionary form, stage or circuit, sector and finish points, and the
// closest-track search.
#include "racecalc/track/track_map.h"

#include "core/errors.h"
#include "core/timeutil.h"

#include <QDateTime>
#include <QRegularExpression>
#include "support/test_main.h"
#include <cmath>
#include <numbers>

using namespace velmor;

namespace {

// The origin lies well away from latitude 0, longitude 0, which the finish and sector tests use as
// a point that is present but no position. Points built around it are therefore real positions,
// including map_local(0, 0).
const GeoPoint MAP_ORIGIN(45.0, -122.0);

// The point x metres east and y metres north of MAP_ORIGIN.
GeoPoint map_local(double x, double y) {
    // Degrees per metre along a meridian. The radius comes from GeoPoint, so the metres asked for
    // here follow its constant rather than a second copy of it.
    const double k = 180 / std::numbers::pi / GeoPoint::EARTH_RADIUS_M;
    // A degree of longitude shrinks with the cosine of the latitude. At 45 degrees the cosine is
    // about 0.707, so one metre east takes about 1.414 times as many degrees as one metre north;
    // without the division, east-west distances would come out short.
    return GeoPoint(MAP_ORIGIN.latitude + y * k,
                    MAP_ORIGIN.longitude + x * k / std::cos(MAP_ORIGIN.latitude * std::numbers::pi / 180));
}

// A straight outline along y from x0 to x1, one point every 50 m.
std::vector<GeoPoint> line_outline(double y, double x0 = -1000, double x1 = 1000) {
    std::vector<GeoPoint> out;
    // Both ends are included: the defaults give 41 points, from -1000 to 1000. Steps of 50 are
    // exact in a double, so the last point is not lost to rounding.
    for (double x = x0; x <= x1; x += 50) out.push_back(map_local(x, y));
    return out;
}

// The finish argument goes into start_finish_point, and finish_point stays empty. These records
// therefore rely on get_finish_point falling back to the start, as
// finish_point_falls_back_to_start checks.
TrackMap track(const char* id, std::vector<GeoPoint> outline, std::optional<GeoPoint> finish) {
    TrackMap t;
    t.track_id = id;
    t.map_points = std::move(outline);
    t.start_finish_point = finish;
    return t;
}

// A track file as the service and the catalogue hold it, in the writer's key order.
Json real_shaped_dict() {
    // The insertion order matters, because the round-trip tests compare dump() text and not just
    // values. A key added here has to stand where to_dict writes it.
    Json d = Json::object();
    // Nine decimals in the first latitude make any rounding of coordinates on the way in or out
    // show up in the text comparison.
    d["sector_points"] = Json::array({Json::array({45.123456789, -122.5}), Json::array({45.2, -122.25})});
    d["track_map_array"] = Json::array(
        {Json::array({45.1, -122.4}), Json::array({45.15, -122.35}), Json::array({45.2, -122.3})});
    d["start_finish"] = Json::array({45.1, -122.4});
    // About 11 m north and 16 m west of start_finish, so roughly 19 m away: well inside the 50 m
    // that separates a circuit from a stage.
    d["finish"] = Json::array({45.1001, -122.4002});
    d["custom"] = false;
    d["country_code"] = "US";
    // The two times differ on purpose, one with six fraction digits and no zone, the other with a
    // Z. Both must come back as written, so the record cannot normalise the text.
    d["created"] = "2019-05-01T10:00:00.123456";
    d["updated"] = "2021-03-04T05:06:07Z";
    d["name"] = "Lakeside";
    d["configuration"] = "Full Course";
    d["length"] = 2.52;
    d["id"] = "9c1a3b4c5d6e11e9a1b2c3d4e5f60718";
    d["URI"] = "velmor://venues/9c1a3b4c5d6e11e9a1b2c3d4e5f60718";
    return d;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot without that ending, which then runs once per row, so such a pair has to be renamed
// together and the column names must match the QFETCH names.
class TestTrackMap : public QObject {
    Q_OBJECT
private slots:
    void stage_or_circuit_data() {
        QTest::addColumn<bool>("has_start");
        QTest::addColumn<double>("finish_x");  // metres east of the start/finish point
        QTest::addColumn<bool>("has_finish");
        QTest::addColumn<bool>("stage");
        QTest::newRow("finish 30 m away") << true << 30.0 << true << false;
        // This row and the next bracket the limit: 49.9 m from the start is still a circuit and
        // 50.1 m is a stage. Exactly 50 m is left open.
        QTest::newRow("finish 49.9 m away") << true << 49.9 << true << false;
        QTest::newRow("finish 50.1 m away") << true << 50.1 << true << true;
        QTest::newRow("finish 60 m away") << true << 60.0 << true << true;
        QTest::newRow("finish on the start") << true << 0.0 << true << false;
        // With no start there is no distance to measure, and a finish alone makes a stage. Without
        // a finish the track is a circuit, whether or not it has a start.
        QTest::newRow("finish and no start") << false << 60.0 << true << true;
        QTest::newRow("no finish") << true << 0.0 << false << false;
        QTest::newRow("neither") << false << 0.0 << false << false;
    }
    void stage_or_circuit() {
        QFETCH(bool, has_start);
        QFETCH(double, finish_x);
        QFETCH(bool, has_finish);
        QFETCH(bool, stage);
        TrackMap t;
        if (has_start) t.start_finish_point = map_local(0, 0);
        if (has_finish) t.finish_point = map_local(finish_x, 0);
        QCOMPARE(t.is_stage_track(), stage);
        // The two predicates must be exact opposites in every row, including the one where the
        // track has no points.
        QCOMPARE(t.is_circuit_track(), !stage);
    }

    void finish_point_falls_back_to_start() {
        TrackMap t;
        QVERIFY(!t.get_finish_point());
        t.start_finish_point = map_local(0, 0);
        QCOMPARE(*t.get_finish_point(), map_local(0, 0));
        t.finish_point = GeoPoint(0, 0);  // present but not a position
        QCOMPARE(*t.get_finish_point(), map_local(0, 0));
        // Measured as a position, (0, 0) would be thousands of kilometres from the start and make
        // this a stage. It counts as no finish at all, so the track stays a circuit.
        QVERIFY(t.is_circuit_track());
        t.finish_point = map_local(500, 0);
        QCOMPARE(*t.get_finish_point(), map_local(500, 0));
        // The fallback works one way only: a separate finish 500 m off changes get_finish_point
        // and leaves the start/finish point alone.
        QCOMPARE(*t.get_start_finish_point(), map_local(0, 0));
    }

    void sector_point_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");  // index of sector_points, or -1 for the finish
        QTest::newRow("below 0 counts as 0") << -1 << 0;
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("second") << 1 << 1;
        // Index 2 is inside the list but holds (0, 0), so it is answered like an index past the
        // end.
        QTest::newRow("invalid point gives the finish") << 2 << -1;
        QTest::newRow("last") << 3 << 3;
        QTest::newRow("just past the end") << 4 << -1;
        QTest::newRow("far past the end") << 5 << -1;
    }
    void sector_point() {
        QFETCH(int, index);
        QFETCH(int, expected);
        TrackMap t;
        t.start_finish_point = map_local(0, 0);
        // The finish is kept 900 m from the start, so a result that fell back to the start instead
        // of the finish would be noticed.
        t.finish_point = map_local(900, 0);
        t.sector_points = {map_local(100, 0), map_local(200, 0), GeoPoint(0, 0), map_local(400, 0)};
        const auto got = t.get_sector_point(index);
        // Every index gives a point here, since the finish stands in for a missing sector. The
        // check also guards the dereference in the next line.
        QVERIFY(got);
        QCOMPARE(*got, expected < 0 ? map_local(900, 0) : t.sector_points[std::size_t(expected)]);
    }

    void new_record_dictionary() {
        // The text pins the key order, the defaults and which empty values are written. Unset
        // country_code, created, updated and id appear as null, while start_finish and finish are
        // left out altogether. URI is an empty string here, unlike the null left by reading a
        // dictionary without that key.
        QCOMPARE(TrackMap().to_dict().dump(),
                 std::string(R"({"sector_points":[],"track_map_array":[],"custom":false,"country_code":null,)"
                             R"("created":null,"updated":null,"name":"Track","configuration":"","length":0,)"
                             R"("id":null,"URI":""})"));
    }

    void dictionary_round_trip_data() {
        QTest::addColumn<QString>("change");  // a JSON object merged over the real-shaped dictionary
        QTest::newRow("as the service gives it") << "{}";
        // Length must keep the kind of number it was read as: 3 is written back as 3 and 3.0 as
        // 3.0. Null also comes back as null, not as the default 0.
        QTest::newRow("whole length") << R"({"length": 3})";
        QTest::newRow("whole length written as real") << R"({"length": 3.0})";
        QTest::newRow("null length") << R"({"length": null})";
        QTest::newRow("nulls") << R"({"country_code": null, "updated": null, "URI": null})";
        QTest::newRow("custom track") << R"({"custom": true, "sector_points": [], "configuration": ""})";
        QTest::newRow("unicode name") << R"({"name": "Nürburgring – Nordschleife"})";
    }
    void dictionary_round_trip() {
        QFETCH(QString, change);
        Json dict = real_shaped_dict();
        const Json changes = Json::parse(change.toStdString());
        // Each key used in the rows already exists in the dictionary, so assigning replaces the
        // value and leaves the key's place alone. A new key would land at the end and break the
        // comparison of the dumps.
        for (const auto& [key, value] : changes.items()) dict[key] = value;
        QCOMPARE(TrackMap::from_dict(dict).to_dict().dump(), dict.dump());

        // The catalogue's file form (sorted keys) reads back to the same file text.
        const std::string file = to_canonical_json(dict);
        QCOMPARE(to_canonical_json(TrackMap::from_dict(parse_json(file)).to_dict()), file);
    }

    void dictionary_without_points() {
        Json dict = real_shaped_dict();
        dict.erase("start_finish");
        dict.erase("finish");
        const TrackMap t = TrackMap::from_dict(dict);
        QVERIFY(!t.start_finish_point);
        QVERIFY(!t.finish_point);
        // Missing points must stay missing in the output. Writing them as null would add two keys
        // and change the text.
        QCOMPARE(t.to_dict().dump(), dict.dump());
        // Null or empty points read as none, and are then left out.
        dict["start_finish"] = nullptr;
        dict["finish"] = Json::array();
        QVERIFY(!TrackMap::from_dict(dict).start_finish_point);
        QVERIFY(!TrackMap::from_dict(dict).finish_point);
        QVERIFY(!TrackMap::from_dict(dict).to_dict().contains("finish"));
    }

    void reading_fields() {
        Json dict = real_shaped_dict();
        // A stored centerpoint is not taken over: the value expected further down is 45.1, -122.4,
        // which in this dictionary is both the first outline point and the start/finish point. The
        // key is also dropped when the record is written.
        dict["centerpoint"] = Json::array({45.0, -122.0});
        dict["events_uri"] = "velmor://venues/x/events";
        // An integer is accepted for the flag, and 1 reads as true.
        dict["custom"] = 1;
        dict.erase("URI");
        dict.erase("name");
        const TrackMap t = TrackMap::from_dict(dict);
        QVERIFY(!t.URI);  // absent: null, not the empty default
        // A missing name falls back to the default, whereas a missing URI is cleared to null. The
        // two fields treat absence differently.
        QCOMPARE(t.name, std::string("Track"));
        QVERIFY(t.custom);
        QCOMPARE(t.configuration, std::string("Full Course"));
        QCOMPARE(t.length, 2.52);
        QCOMPARE(t.map_points.size(), std::size_t(3));
        QCOMPARE(t.sector_points[0], GeoPoint(45.123456789, -122.5));
        QCOMPARE(*t.centerpoint(), GeoPoint(45.1, -122.4));
        QVERIFY(!t.to_dict().contains("centerpoint"));
        QVERIFY(!TrackMap().centerpoint());
    }

    void short_id_data() {
        QTest::addColumn<QString>("created");  // "-" for a missing key
        QTest::addColumn<long long>("short_id");
        // The short id is the creation time in whole seconds since 1970, in UTC. A text without a
        // zone is read as UTC too, so this row and the one without a zone share the value
        // 1556704800.
        QTest::newRow("zone Z") << "2019-05-01T10:00:00Z" << 1556704800LL;
        QTest::newRow("fraction") << "2019-05-01T10:00:00.123" << 1556704800LL;
        // The fraction is cut off and not rounded: .999999 stays in the same second.
        QTest::newRow("six fraction digits") << "2019-05-01T10:00:00.999999" << 1556704800LL;
        QTest::newRow("no zone") << "2019-05-01T10:00:00" << 1556704800LL;
        QTest::newRow("missing") << "-" << 0LL;
        QTest::newRow("null") << "null" << 0LL;
        QTest::newRow("not a time") << "yesterday" << 0LL;
        QTest::newRow("empty") << "" << 0LL;
        // A valid time, but its value 0 cannot be told from a failed parse, so reading is refused
        // like the rows above. Times before 1970 give a negative id and are refused as well.
        QTest::newRow("epoch 0") << "1970-01-01T00:00:00Z" << 0LL;
        QTest::newRow("before the epoch") << "1969-12-31T23:59:59Z" << -1LL;
    }
    void short_id() {
        QFETCH(QString, created);
        QFETCH(long long, short_id);
        Json dict = real_shaped_dict();
        if (created == "-") {
            dict.erase("created");
        } else if (created == "null") {
            dict["created"] = nullptr;
        } else {
            dict["created"] = created.toStdString();
        }
        // The record is declared outside the try and filled by read_dict, not from_dict, so that
        // its contents can still be looked at after the exception.
        TrackMap t;
        try {
            t.read_dict(dict);
            QVERIFY2(short_id > 0, "no error");
        } catch (const ValueError& e) {
            QVERIFY2(short_id <= 0, e.what());
            QCOMPARE(QString(e.what()), QString("Could not parse trackMap: short_id is invalid"));
        }
        // The record is filled as far as the dictionary goes either way.
        QCOMPARE(t.name, std::string("Lakeside"));
        QCOMPARE(t.map_points.size(), std::size_t(3));
        // short_id() itself does not throw. It returns 0 or the negative value that made read_dict
        // refuse the dictionary.
        QCOMPARE(t.short_id(), short_id);
    }

    void bad_dictionaries_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");  // empty: any text
        QTest::newRow("null latitude in the outline") << "track_map_array" << "[[45.1, -122.4], [null, -122.3]]"
                                                      << "Latitude and Longitude must be provided";
        QTest::newRow("null longitude in the sectors") << "sector_points" << "[[45.1, null]]"
                                                       << "Latitude and Longitude must be provided";
        // A coordinate that is not there is reported with the same message as one that is null.
        QTest::newRow("short sector point") << "sector_points" << "[[45.1]]"
                                            << "Latitude and Longitude must be provided";
        // From here on only the kind of exception is fixed, not its text. A wrong JSON type must
        // still arrive as ValueError, because nothing else is caught below.
        QTest::newRow("outline not a list") << "track_map_array" << "5" << "";
        QTest::newRow("text coordinate") << "track_map_array" << R"([["45.1", 1]])" << "";
        QTest::newRow("numeric name") << "name" << "12" << "";
        QTest::newRow("text length") << "length" << R"("2.5")" << "";
    }
    void bad_dictionaries() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Json dict = real_shaped_dict();
        dict[key.toStdString()] = Json::parse(value.toStdString());
        try {
            TrackMap::from_dict(dict);
            QFAIL("no error");
        } catch (const ValueError& e) {
            if (!message.isEmpty()) QCOMPARE(QString(e.what()), message);
        }
    }

    void reading_appends_to_the_lists() {
        TrackMap t;
        t.read_dict(real_shaped_dict());
        t.read_dict(real_shaped_dict());
        // Each read adds the 3 outline points and 2 sector points again, giving 6 and 4. A caller
        // that reuses a record for another dictionary has to empty both lists first.
        QCOMPARE(t.map_points.size(), std::size_t(6));
        QCOMPARE(t.sector_points.size(), std::size_t(4));
    }

    void full_name_data() {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QString>("full_name");
        QTest::newRow("no configuration") << "" << "Sonoma";
        // Two spaces count as no configuration, so an emptiness test on the raw string would not
        // be enough.
        QTest::newRow("blank configuration") << "  " << "Sonoma";
        QTest::newRow("configuration") << "Long" << "Sonoma (Long)";
    }
    void full_name() {
        QFETCH(QString, configuration);
        QFETCH(QString, full_name);
        TrackMap t;
        t.name = "Sonoma";
        t.configuration = configuration.toStdString();
        QCOMPARE(QString::fromStdString(t.full_name()), full_name);
    }

    void text_form() {
        TrackMap t;
        t.name = "Sonoma";
        t.configuration = "Long";
        // A missing id is spelled None. The configuration follows the name without the parentheses
        // that full_name puts round it.
        QCOMPARE(t.text(), std::string("Sonoma Long: (None)"));
        t.track_id = "abc";
        QCOMPARE(t.text(), std::string("Sonoma Long: (abc)"));
    }

    void equality_is_by_id() {
        TrackMap a = TrackMap::from_dict(real_shaped_dict());
        TrackMap b;
        b.track_id = a.track_id;
        // Only the id is copied, so the names still differ (Lakeside against the default Track)
        // and the records are equal all the same. Two records without an id are equal too.
        QVERIFY(a == b);
        b.track_id = "other";
        QVERIFY(a != b);
        QVERIFY(TrackMap() == TrackMap());
    }

    void create_new() {
        const TrackMap a = TrackMap::create_new();
        const TrackMap b = TrackMap::create_new();
        QVERIFY(a.track_id && b.track_id);
        QVERIFY(*a.track_id != *b.track_id);
        const QString id = QString::fromStdString(*a.track_id);
        // The pattern is a version 1 UUID without hyphens: 12 + 1 + 3 + 1 + 15 = 32 hex digits,
        // with the version digit 1 in thirteenth place and the variant digit, 8 to b, in
        // seventeenth.
        QVERIFY2(QRegularExpression("^[0-9a-f]{12}1[0-9a-f]{3}[89ab][0-9a-f]{15}$").match(id).hasMatch(),
                 qPrintable(id));
        const QString created = QString::fromStdString(*a.created);
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?$)").match(created).hasMatch(),
                 qPrintable(created));
        // A fraction of zero is left out completely, which is why the pattern above makes it
        // optional.
        QVERIFY(!created.endsWith(".000000"));
        // short_id reads the zoneless text as UTC, so created must be written in UTC. Local time
        // would put the two apart by the zone's offset; 60 seconds allow for a slow run.
        QVERIFY(std::abs(a.short_id() - QDateTime::currentSecsSinceEpoch()) < 60);
        // A new record round-trips through its dictionary form.
        QCOMPARE(TrackMap::from_dict(a.to_dict()).to_dict().dump(), a.to_dict().dump());
    }

    void closest_track_data() {
        QTest::addColumn<QString>("tracks");  // per track: outline kind, ':' finish x; ',' between tracks
        QTest::addColumn<double>("max_dist");
        QTest::addColumn<int>("expected");  // index of the winner, -1 for none
        // Outline kinds: "on" along the trace (5 m away), "off" 200 m away, "far" 3 km away,
        // "none" no outline, "dup" along the trace with its nearest points repeated, "same"
        // one point repeated, "twin" a copy of "on".
        QTest::newRow("best fit") << "off:0,on:0" << 10000.0 << 1;
        QTest::newRow("best fit first") << "on:0,off:0" << 10000.0 << 0;
        QTest::newRow("one candidate, not scored") << "far:0" << 10000.0 << 0;
        // A finish 20 km east is at least 19.5 km from every trace point. The track is dropped for
        // that although its outline fits best, and the worse outline wins.
        QTest::newRow("finish too far") << "on:20000,off:0" << 10000.0 << 1;
        QTest::newRow("no outline") << "none:0,off:0" << 10000.0 << 1;
        // The finish test comes before the shortcut for a single candidate: a lone track with a
        // distant finish gives none.
        QTest::newRow("no candidate") << "on:20000" << 10000.0 << -1;
        QTest::newRow("repeated nearest points") << "off:0,dup:0" << 10000.0 << 1;
        QTest::newRow("no two distinct points") << "same:0,off:0" << 10000.0 << 1;
        QTest::newRow("equal scores keep the first") << "on:0,twin:0" << 10000.0 << 0;
        // Two candidates are needed here to get past the single-candidate shortcut. Both outlines
        // lie 2995 m from the trace, beyond the 2000 allowed.
        QTest::newRow("no fit below max_dist") << "far:0,far:100" << 2000.0 << -1;
    }
    void closest_track() {
        QFETCH(QString, tracks);
        QFETCH(double, max_dist);
        QFETCH(int, expected);
        // The trace: 5 m north of the x axis, x from -500 to 500.
        std::vector<GeoPoint> trace;
        // 41 points, 25 m apart, against outline points every 50 m. Every second trace point thus
        // falls midway between two outline points, where the nearest one is about 25.5 m away
        // although the line itself passes at 5 m.
        for (double x = -500; x <= 500; x += 25) trace.push_back(map_local(x, 5));
        std::vector<TrackMap> candidates;
        for (const QString& spec : tracks.split(',')) {
            const QString kind = spec.section(':', 0, 0);
            const GeoPoint finish = map_local(spec.section(':', 1, 1).toDouble(), 0);
            // Stays empty for the kind "none", which matches no branch below.
            std::vector<GeoPoint> outline;
            if (kind == "on" || kind == "twin") outline = line_outline(0);
            if (kind == "off") outline = line_outline(200);
            if (kind == "far") outline = line_outline(3000);
            if (kind == "same") outline = {map_local(0, 0), map_local(0, 0), map_local(0, 0)};
            if (kind == "dup") {
                // Every point three times: the two nearest of any trace point are equal.
                for (const auto& p : line_outline(0)) outline.insert(outline.end(), {p, p, p});
            }
            // The text from qPrintable lives only until the end of this statement, which is enough
            // because track() stores its own copy in track_id.
            candidates.push_back(track(qPrintable(kind), outline, finish));
        }
        const TrackMap* got = TrackMap::get_closest_track(candidates, trace, max_dist);
        // The result points into candidates, so subtracting the start of the vector gives the
        // index. The vector must not change between the search and this line.
        QCOMPARE(got ? int(got - candidates.data()) : -1, expected);
    }

    void closest_track_without_trace() {
        const std::vector<TrackMap> one = {track("on", line_outline(0), map_local(0, 0))};
        // An empty trace gives none even with a single candidate, so the shortcut does not apply
        // without points to go by.
        QVERIFY(!TrackMap::get_closest_track(one, {}));
        QVERIFY(!TrackMap::get_closest_track({}, {map_local(0, 0)}));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output is included after it in the
// same file. Without that include the test would not link.
VELMOR_TEST_GUILESS_MAIN(TestTrackMap)
#include "tst_trackmap.moc"
