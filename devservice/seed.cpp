// The data sets of the devservice. Venues, users and devices are invented; the events are placed
// around the moment of seeding, so that some run now, some ended recently and some are to come.
#include "devservice/devservice.h"
#include "devservice/store.h"
#include "devservice/rest_members.h"
#include "devservice/lap_timing.h"
#include "devservice/vehicle_channels.h"

#include <QTime>
#include <cctype>
#include <cmath>

namespace velmor::dev {

namespace {

// add_login stores this as the login's id and ignores what insert returns for the demo user's row.
// That row therefore has to be the one that gets id 1 in a fresh users table, which means
// inserting it before any other user.
constexpr qint64 DEMO_USER_ID = 1;
// Account ids are separate from the row ids of the users table. This one is written both to the
// login's account and to the demo user's row, and the two must agree; the other demo users carry
// 102 to 104.
constexpr qint64 DEMO_ACCOUNT_ID = 101;


// Keeps six decimals, about 0.11 m of latitude per last digit. It also removes the tiny residue
// that sin() leaves at multiples of pi.
double round6(double v) { return std::round(v * 1e6) / 1e6; }

// A closed outline around a centre: an ellipse with a few bends, as [lat, lon] points.
Json loop_outline(double lat, double lon, double radius_deg, double squash, double wobble, int points) {
    // The first point is not repeated at the end, so a reader has to join the last point to the
    // first. With the Grand Prix values (radius 0.0072, wobble 0.12) point 0 has r = 0.0072 * 1.06
    // = 0.007632 and becomes [52.4187, -1.626568]. squash scales the latitude axis only.
    Json out = Json::array();
    for (int i = 0; i < points; ++i) {
        // Dividing by points, not points - 1, leaves the last point one step short of the full
        // turn, so the start does not appear twice.
        const double a = 2.0 * M_PI * i / points;
        // The factors 3 and 5 are whole numbers, so the radius after a full turn equals the one at
        // the start and the loop closes without a jump. The radius strays from radius_deg by at
        // most 1.5 * wobble of its size, so a wobble below 2/3 keeps it positive.
        const double r = radius_deg * (1.0 + wobble * std::sin(3.0 * a) + 0.5 * wobble * std::cos(5.0 * a));
        out.push_back(Json::array({round6(lat + r * squash * std::sin(a)), round6(lon + r * std::cos(a))}));
    }
    return out;
}

// An open road climbing from the start to the finish, as [lat, lon] points.
Json stage_outline(double lat0, double lon0, double lat1, double lon1, int points) {
    // points must be at least 2, because the fraction below divides by points - 1.
    Json out = Json::array();
    for (int i = 0; i < points; ++i) {
        // Runs from 0 to 1 with both ends included, unlike the loop, so the first and last points
        // are the given start and finish.
        const double f = static_cast<double>(i) / (points - 1);
        // Three full waves along the road. The sine is zero at f = 0 and, after rounding, at f =
        // 1, so the bends never shift the two ends. Latitude gets the bend added and longitude
        // gets it subtracted.
        const double bend = 0.0025 * std::sin(f * 6.0 * M_PI);
        out.push_back(Json::array({round6(lat0 + (lat1 - lat0) * f + bend), round6(lon0 + (lon1 - lon0) * f - bend)}));
    }
    return out;
}

// Builds a venue row without an id; insert returns that. The outline must hold at least one point,
// since the start, the finish and the sector points are copied out of it. Later changes to
// track_map_array do not reach those copies.
Json venue(const char* name, const char* country, const char* configuration, double lat, double lon,
           Json outline, double length_km, const char* created, const char* updated, bool stage = false) {
    Json v = Json::object();
    v["name"] = name;
    v["centerpoint"] = Json::array({lat, lon});
    v["country_code"] = country;
    v["configuration"] = configuration;
    v["track_map_array"] = outline;
    v["start_finish"] = outline.front();
    // A circuit has a null finish because its lap ends at start_finish. A stage ends at the last
    // outline point.
    v["finish"] = stage ? outline.back() : Json(nullptr);
    const size_t n = outline.size();
    // Splits the outline into three parts by point count, not by distance. For 36 points these are
    // indexes 12 and 24; for 32 points integer division gives 10 and 21.
    v["sector_points"] = Json::array({outline[n / 3], outline[2 * n / 3]});
    v["length"] = length_km;
    v["created"] = created;
    v["updated"] = updated;
    return v;
}

// avatar and profile_image are Json rather than strings so that a caller can pass nullptr and get
// a JSON null for a user without a picture. The permalink is the username again, so it is as
// unique as the usernames are.
Json user(qint64 account_id, const char* username, const char* name, const char* description,
          Json avatar, Json profile_image, Json links) {
    return Json{{"account_id", account_id}, {"username", username}, {"name", name},
                {"description", description}, {"permalink", username}, {"time_zone", "UTC"},
                {"links", links}, {"avatar_name", avatar}, {"profile_image_name", profile_image}};
}

// number becomes the serial, padded with zeros to six digits: 1 gives "VLM-000001". Each device
// needs its own number for the serials to differ.
Json device(qint64 user_id, const char* name, bool is_private, Json avatar, qint64 number) {
    return Json{{"user_id", user_id},
                {"serial", QStringLiteral("VLM-%1").arg(number, 6, 10, QLatin1Char('0')).toStdString()},
                {"name", name},
                {"private", is_private},
                {"avatar_name", avatar}};
}

// venue_id is Json so that an event can have no venue: the karting final passes nullptr. The end
// is computed from the start, so hours must be positive for the event to have any duration.
Json event(qint64 user_id, const char* title, Json venue_id, const QDateTime& start, int hours, bool is_private) {
    return Json{{"title", title}, {"start_time", iso(start)}, {"end_time", iso(start.addSecs(hours * 3600))},
                {"venue_id", venue_id}, {"private", is_private}, {"user_id", user_id}};
}

// The part that every data set shares, and all there is in "empty". It has to run before add_demo,
// which reads store.user_id as the owner of the login's devices and events.
void add_login(Store& store) {
    store.user_id = DEMO_USER_ID;
    store.email = QString::fromLatin1(DEMO_EMAIL);
    store.password = QString::fromLatin1(DEMO_PASSWORD);
    // features is a string that itself contains JSON text, not a nested object, so a reader has to
    // parse it a second time.
    store.account = Json{{"id", DEMO_ACCOUNT_ID},
                         {"account_type", "pro"},
                         {"features", "{\"private_events\": true, \"private_data\": true}"}};
    store.table("users").insert(user(DEMO_ACCOUNT_ID, DEMO_USERNAME, "Demo Driver",
                                     "Club racer trying out the Velmor dashboard.", "avatar.png",
                                     "cover.jpg", Json::array({"https://garage.velmor.test/demo"})));
    // The returned tables are dropped; the calls are made for their effect on the store alone. In
    // the "empty" data set nothing else touches these tables during seeding.
    for (const char* name : {"events", "eventdevices", "devices", "venues", "mappings"})
        store.table(name);
}

// A system preset's picture's file name, from its name ("Pit Board": "pit-board.png").
std::string picture_name(const char* name) {
    // Each run of characters that are not letters or digits becomes a single dash, and none is
    // written at the start because out is still empty there.
    std::string out;
    for (const char* c = name; *c; ++c) {
        // The cast is needed because std::isalnum and std::tolower are undefined for negative
        // values, which a plain char can hold for bytes above 127.
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (std::isalnum(ch))
            out += char(std::tolower(ch));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    // A name without a single letter or digit, such as "--", leaves nothing and gets
    // "preview.png".
    return (out.empty() ? std::string("preview") : out) + ".png";
}

// type and type_id name the same kind twice and must be passed as a matching pair: velmor_dash 10,
// analog_gauge 11, digital_gauge 12, linear_gauge 13. The picture's file name follows from name,
// so renaming a preset also changes the picture it refers to.
Json mapping_row(const char* name, const char* notes, const char* type, qint64 type_id, Json payload,
                 const char* created, const char* updated) {
    return Json{{"name", name},       {"notes", notes},
                {"created", created}, {"updated", updated},
                {"more_info_url", nullptr}, {"image_name", picture_name(name)},
                {"mapping", std::move(payload)}, {"mapping_type_id", type_id},
                {"mapping_type", type}};
}

// A digital style of large digits of one colour on a plain face, without an outline.
Json pit_board_digits(Json digits, Json face, double value_size) {
    // The colour list and the font size list each have three entries and have to stay equally
    // long. Only the first size varies with value_size; the other two are fixed at 0.12.
    return Json{{"background_color", std::move(face)}, {"corner_radius_pct", 0.05}, {"show_outline", false},
                {"channel_labels_colors", Json::array({digits, digits, digits})},
                {"channel_labels_font_size_pct", Json::array({value_size, 0.12, 0.12})},
                {"show_channel_name", true}, {"show_channel_unit", false}, {"channel_name_position", "top"}};
}

// Position is given by the centre, not a corner. Centre 0.25 with width 0.45 spans 0.025 to 0.475,
// and centre 0.75 spans 0.525 to 0.975, so the two lower gauges of the "Stint" page sit side by
// side without overlapping.
Json freeform_gauge(const char* gauge, const char* channel, double cx, double cy, double w, double h) {
    return Json{{"center_x", cx}, {"center_y", cy}, {"size_hint_x", w}, {"size_hint_y", h},
                {"config", Json{{"Gauge Type", Json{{"gauge", gauge}}}, {"Channel", Json{{"channel", channel}}}}}};
}

// The system presets of the demo (the service's "mappings").
void add_mappings(Store& store) {
    // The order of these inserts matters: advance_catalogues picks mappings by position in rows,
    // not by name. The notes it writes to the first row are meant for "Endurance Stint", and it
    // later removes the second row.
    auto& mappings = store.table("mappings");
    mappings.insert(mapping_row(
        "Endurance Stint", "Fuel, lap times and tyre temperatures for a long stint.", "velmor_dash", 10,
        Json{{"locked", false}, {"dash_type", "freeform"}, {"dash_name", "Stint"}, {"snap_grid_percent", 5},
             {"gauges", Json::array({freeform_gauge("Lap Time", "LapTime", 0.5, 0.8, 1.0, 0.3),
                                     freeform_gauge("Digital", "Speed", 0.25, 0.35, 0.45, 0.5),
                                     freeform_gauge("Analog", "RPM", 0.75, 0.35, 0.45, 0.5)})}},
        "2023-02-14T10:00:00Z", "2024-03-01T09:30:00Z"));
    // The gauge styles are written in their styles' own keys (those of the style editors).
    mappings.insert(mapping_row("Classic Chrome", "A chrome-ringed dial with white markings.", "analog_gauge", 11,
                                Json{{"angle_start", -135}, {"angle_end", 135}, {"extra_angle", 20.0},
                                     {"background_color", Json::array({0.1, 0.1, 0.12, 1.0})},
                                     {"label_markers_color", Json::array({1.0, 1.0, 1.0, 1.0})},
                                     {"major_ticks_color", Json::array({1.0, 1.0, 1.0, 1.0})},
                                     {"minor_ticks_color", Json::array({0.8, 0.8, 0.8, 1.0})},
                                     {"needle_color", Json::array({1.0, 0.55, 0.0, 1.0})},
                                     {"central_markers_color", Json::array({Json::array({1.0, 1.0, 1.0, 1.0}),
                                                                            Json::array({0.8, 0.8, 0.8, 1.0})})},
                                     {"show_label_markers", true}, {"show_major_ticks", true},
                                     {"show_minor_ticks", true}, {"show_needle", true},
                                     // The chrome ring: the sweep's track and its active part alike
                                     // ([track, active, glow, width, inset]).
                                     {"show_sweep_line_drawing", true},
                                     {"sweep_line_properties", Json::array({Json::array({0.78, 0.79, 0.82, 1.0}),
                                                                            Json::array({0.78, 0.79, 0.82, 1.0}),
                                                                            false, 0.04, 0.0})},
                                     {"major_ticks_offset_pct", 0.05}, {"minor_ticks_offset_pct", 0.05},
                                     {"label_markers_offset_pct", 0.2}},
                                "2023-02-14T10:10:00Z", "2023-02-14T10:10:00Z"));
    mappings.insert(mapping_row("Pit Board", "Yellow digits on black, as the pit wall shows them.", "digital_gauge",
                                12, pit_board_digits(Json::array({1.0, 0.85, 0.0, 1.0}), Json::array({0.0, 0.0, 0.0, 1.0}), 0.7),
                                "2023-05-02T08:00:00Z", "2023-11-20T16:45:00Z"));
    // Needle, ticks and markers are all off, so the sweep alone shows the level. Its list has the
    // same order as in the chrome dial, but here the track is grey and the active part green,
    // which makes the filled length visible.
    mappings.insert(mapping_row("Throttle Strip", "A thin vertical bar for pedal traces.", "linear_gauge", 13,
                                Json{{"orientation", "vertical"}, {"movement_direction", "bottom-to-top"},
                                     {"background_color", Json::array({0.1, 0.1, 0.11, 1.0})},
                                     {"show_sweep_line_drawing", true},
                                     {"sweep_line_properties", Json::array({Json::array({0.25, 0.25, 0.27, 1.0}),
                                                                            Json::array({0.2, 0.8, 0.3, 1.0}),
                                                                            false, 0.2, 0.4})},
                                     {"show_needle", false}, {"show_major_ticks", false}, {"show_minor_ticks", false},
                                     {"show_label_markers", false}, {"show_central_value_label", true},
                                     {"show_central_channel_name", true},
                                     {"central_markers_color", Json::array({Json::array({1.0, 1.0, 1.0, 1.0}),
                                                                            Json::array({0.8, 0.8, 0.8, 1.0})})}},
                                "2023-05-02T08:05:00Z", "2023-05-02T08:05:00Z"));
}

// The venue row whose name and configuration are these, or null.
Json* venue_named(Store& store, const char* name, const char* configuration) {
    // Both fields have to match because a name alone is ambiguous: Harrowmere Circuit exists as
    // "Grand Prix" and as "Club". The result points into the table, so it must not be used once
    // that row is erased.
    for (auto& [id, row] : store.table("venues").rows) {
        if (text_of(row, "name") == QLatin1String(name) && text_of(row, "configuration") == QLatin1String(configuration))
            return &row;
    }
    // Callers test for null and skip their change, so a venue that was renamed or removed does no
    // harm.
    return nullptr;
}

// Tables are filled in the order of their references: users, venues, devices, events, then the
// entries that join events and devices. Each step uses ids returned by an earlier one.
// seed_members comes after all of these because it builds on them.
void add_demo(Store& store, const QDateTime& now) {
    auto& users = store.table("users");
    const qint64 kit = users.insert(user(102, "kfarrow", "Kit Farrow", "Endurance racing: two seats, one car.",
                                         "avatar.png", nullptr, Json::array({"https://falcon-racing.test"})));
    // The escapes are the two UTF-8 bytes of a capital O with diaeresis. A hex escape runs on
    // while hex digits follow; the "s" after it is not one, so the literal needs no split here.
    const qint64 lina = users.insert(user(103, "lostberg", "Lina \xc3\x96stberg",
                                          "Hillclimb and sprint. Team Nordkap.", "avatar.png", "cover.jpg",
                                          Json::array()));
    const qint64 rory = users.insert(user(104, "rmacallan", "Rory MacAllan", "Karting coach, data nerd.",
                                          nullptr, nullptr, Json::array()));
    const qint64 me = store.user_id;

    auto& venues = store.table("venues");
    const qint64 harrowmere_gp = venues.insert(live_replay_venue());
    // Same name and centre as the Grand Prix venue, with a smaller outline. Only the configuration
    // tells the two rows apart.
    const qint64 harrowmere_club = venues.insert(
        venue("Harrowmere Circuit", "GB", "Club", 52.4187, -1.6342,
              loop_outline(52.4187, -1.6342, 0.0041, 0.62, 0.08, 28), 2.214, "2019-04-02T09:20:00Z",
              "2023-09-30T08:05:00Z"));
    const qint64 kestrel = venues.insert(
        venue("Kestrel Ridge Raceway", "US", "Full Course", 38.7214, -121.0832,
              loop_outline(38.7214, -121.0832, 0.0095, 0.78, 0.15, 40), 4.602, "2020-06-18T21:00:00Z",
              "2024-05-03T17:30:00Z"));
    const qint64 valdemora = venues.insert(
        venue("Circuito de Valdemora", "ES", "Nacional", 40.1372, -3.9125,
              loop_outline(40.1372, -3.9125, 0.0068, 0.70, 0.10, 36), 3.380, "2021-01-09T11:45:00Z",
              "2021-01-09T11:45:00Z"));
    const qint64 lakeside = venues.insert(
        venue("Lakeside Motorpark", "AU", "Club Circuit", -27.6531, 152.8218,
              loop_outline(-27.6531, 152.8218, 0.0049, 0.85, 0.09, 30), 2.410, "2020-11-23T01:10:00Z",
              "2022-07-14T04:55:00Z"));
    // The one venue here built as a stage, so it gets a finish of its own. Its centre is the
    // midpoint of the two ends: (45.1751 + 45.1975) / 2 = 45.1863.
    const qint64 vaux = venues.insert(
        venue("Col de Vaux Hillclimb", "FR", "Hillclimb", 45.1863, 6.2741,
              stage_outline(45.1751, 6.2603, 45.1975, 6.2879, 32), 5.870, "2022-03-05T07:30:00Z",
              "2023-06-21T12:00:00Z", true));
    // The tracks of the catalogue the application ships, under their own ids.
    for (const Json& shipped : shipped_catalogue_venues()) venues.insert(shipped);

    auto& devices = store.table("devices");
    // The last argument is the serial's number, counted through all owners, so a new device takes
    // the next free one.
    const qint64 caterham = devices.insert(device(me, "Caterham #17", false, "caterham.png", 1));
    const qint64 garage = devices.insert(device(me, "Garage logger", true, nullptr, 2));
    const qint64 falcon = devices.insert(device(kit, "Blue Falcon GT4", false, "falcon.png", 3));
    const qint64 falcon_spare = devices.insert(device(kit, "Falcon spare logger", true, nullptr, 4));
    const qint64 nordkap = devices.insert(device(lina, "Nordkap Evo", false, "evo.png", 5));
    const qint64 kart = devices.insert(device(rory, "Kart #22", false, nullptr, 6));

    // Whole hours and fixed times of day, so that the data set reads like a calendar.
    const QDateTime hour = QDateTime(now.date(), QTime(now.time().hour(), 0), Qt::UTC);
    // Takes the date from now and labels the result UTC without converting, as hour does. now must
    // therefore already be in UTC, or the events shift by the local offset.
    auto day_at = [&](int days, int h) { return QDateTime(now.date().addDays(days), QTime(h, 0), Qt::UTC); };

    auto& events = store.table("events");
    // Starts two hours before the current whole hour and lasts nine. Seeded at 14:37 it runs from
    // 12:00 to 21:00, and the six hour race below from 13:00 to 19:00, so both are running
    // whatever the minute.
    const qint64 track_day = events.insert(event(me, "Harrowmere Club Track Day", harrowmere_gp, hour.addSecs(-2 * 3600), 9, false));
    const qint64 six_hours = events.insert(event(kit, "Kestrel Ridge 6 Hours", kestrel, hour.addSecs(-3600), 6, false));
    const qint64 sprint = events.insert(event(lina, "Valdemora Spring Sprint Round 2", valdemora, day_at(-3, 9), 8, false));
    const qint64 test_day = events.insert(event(me, "Harrowmere Private Test", harrowmere_club, day_at(-6, 10), 6, true));
    const qint64 twilight = events.insert(event(rory, "Lakeside Twilight Enduro", lakeside, day_at(-13, 16), 5, false));
    // The id is not kept because nothing is entered in this event; the night practice below is
    // likewise left without devices.
    events.insert(event(lina, "Col de Vaux Hillclimb Open", vaux, day_at(4, 8), 10, false));
    const qint64 trophy = events.insert(event(me, "Harrowmere Summer Trophy", harrowmere_gp, day_at(11, 9), 8, false));
    events.insert(event(kit, "Kestrel Ridge Night Practice", kestrel, day_at(18, 19), 4, false));
    const qint64 shakedown = events.insert(event(kit, "Falcon Shakedown", kestrel, day_at(-1, 13), 3, true));
    // The event without a venue, for readers that have to cope with a null venue_id.
    const qint64 karting = events.insert(event(rory, "Winter Karting Cup Final", nullptr, day_at(-40, 9), 7, false));

    auto& entries = store.table("eventdevices");
    // The entry's user_id is read from the device, so it belongs to the device's owner even in
    // someone else's event: Blue Falcon in the track day is Kit's entry, though the event is the
    // login's. device_id must be a row already in devices, as the result of find is dereferenced
    // directly. The name is the entry's own and may differ from the device's.
    auto enter = [&](qint64 event_id, qint64 device_id, const char* name, const char* number) {
        entries.insert(Json{{"event_id", event_id}, {"device_id", device_id}, {"name", name},
                            {"comp_number", number}, {"user_id", (*devices.find(device_id))["user_id"]},
                            {"channels", standard_channels()}, {"processor_instance_host", nullptr}});
    };
    enter(track_day, caterham, "Caterham #17", "17");
    enter(track_day, falcon, "Blue Falcon GT4", "42");
    enter(six_hours, falcon, "Blue Falcon GT4 (Kit / Sam)", "42");
    enter(six_hours, nordkap, "Nordkap Evo", "8");
    enter(sprint, nordkap, "Nordkap Evo", "8");
    enter(sprint, caterham, "Caterham #17", "17");
    enter(test_day, caterham, "Caterham #17 (new dampers)", "17");
    enter(test_day, garage, "Garage logger", "");
    enter(twilight, kart, "Kart #22", "22");
    // The only entry in an event that is still to come.
    enter(trophy, caterham, "Caterham #17", "17");
    enter(shakedown, falcon_spare, "Falcon spare logger", "");
    enter(karting, kart, "Kart #22", "22");

    seed_members(store, now);
    add_mappings(store);
}

}  // namespace

// Built from constants alone, so each call yields an equal row. The demo inserts this same row as
// its Grand Prix venue, which keeps the two in step when a value here changes.
Json live_replay_venue() {
    return venue("Harrowmere Circuit", "GB", "Grand Prix", 52.4187, -1.6342,
                 loop_outline(52.4187, -1.6342, 0.0072, 0.62, 0.12, 36), 3.921, "2019-04-02T09:15:00Z",
                 "2024-02-11T16:40:00Z");
}

// Limits and precision are Json so that they can be null, as for positions and times that have no
// fixed range to scale by.
Json standard_channels() {
    auto channel = [](const char* name, const char* units, Json min, Json max, Json precision) {
        return Json{{"name", name}, {"units", units}, {"min", min}, {"max", max}, {"precision", precision}};
    };
    Json channels = Json::array({
        channel("Speed", "km/h", 0, 320, 1),
        channel("RPM", "rpm", 0, 9500, 0),
        channel("Throttle", "%", 0, 100, 0),
        channel("Brake", "bar", 0, 120, 1),
        channel("LateralAcc", "G", -3, 3, 2),
        channel("AccelX", "G", -3, 3, 2),
        channel("AccelY", "G", -3, 3, 2),
        channel("AccelZ", "G", -3, 3, 2),
        channel("Yaw", "deg/s", -120, 120, 1),
        channel("Pitch", "deg/s", -120, 120, 1),
        channel("Roll", "deg/s", -120, 120, 1),
        channel("Latitude", "deg", nullptr, nullptr, 6),
        channel("Longitude", "deg", nullptr, nullptr, 6),
        channel("Interval", "ms", nullptr, nullptr, nullptr),
        channel("ElapsedTime", "min", nullptr, nullptr, 6),
        channel("Distance", "km", nullptr, nullptr, 3),
        channel("LapTime", "min", nullptr, nullptr, 6),
        channel("PredTime", "min", nullptr, nullptr, 6),
        channel("LapDelta", "s", -3, 3, 2),
        channel("CurrentLap", "", nullptr, nullptr, 0),
        channel("LapCount", "", nullptr, nullptr, 0),
        channel("Sector", "", nullptr, nullptr, 0),
        channel("SectorTime", "min", nullptr, nullptr, 6),
        channel("SessionTime", "min", nullptr, nullptr, 6),
    });
    // The vehicle's sensors after the inertial unit's.
    Json vehicle = Json::array();
    // Collected in an array of their own first: inserting them one by one at a fixed index would
    // reverse their order.
    for (const VehicleChannel& c : vehicle_channels())
        vehicle.push_back(channel(c.name.c_str(), c.unit.c_str(), c.min, c.max, c.precision));
    // Index 11 is the place right after "Roll" (index 10) and before "Latitude". The number is
    // tied to the list above, so adding or removing a channel ahead of "Latitude" means changing
    // it too.
    channels.insert(channels.begin() + 11, vehicle.begin(), vehicle.end());
    return channels;
}

// Moves the catalogues on by one step per call, chosen by catalogue_revision: the first call
// changes and adds rows, the second removes and changes some. It returns true when a step was
// taken. A store with neither venues nor mappings gets false and keeps its revision.
bool advance_catalogues(Store& store, const QDateTime& now) {
    Table& venues = store.table("venues");
    Table& mappings = store.table("mappings");
    if (mappings.rows.empty() && venues.rows.empty()) return false;
    // One stamp for the whole step, so all rows touched by a call carry the same time. It is held
    // in a variable because its c_str() is passed on below.
    const std::string stamp = iso(now);
    if (store.catalogue_revision == 0) {
        // A chicane on the back straight: the outline gains two points.
        if (Json* kestrel = venue_named(store, "Kestrel Ridge Raceway", "Full Course")) {
            Json& outline = (*kestrel)["track_map_array"];
            // For the 40 points of the seeded outline this is index 20, half a turn from the
            // start. The first point stays in place, so start_finish still matches it.
            const size_t at = outline.size() / 2;
            // Copied as numbers, since the inserts below can move the array's elements and would
            // leave references dangling.
            const double lat = outline[at][0].get<double>(), lon = outline[at][1].get<double>();
            outline.insert(outline.begin() + static_cast<std::ptrdiff_t>(at) + 1, Json::array({round6(lat + 0.0004), round6(lon + 0.0003)}));
            // Goes in at + 2 so that it follows the point just inserted; at + 1 would swap the
            // two. begin() is called anew because the first insert can invalidate earlier
            // iterators.
            outline.insert(outline.begin() + static_cast<std::ptrdiff_t>(at) + 2, Json::array({round6(lat + 0.0001), round6(lon + 0.0007)}));
            (*kestrel)["configuration"] = "Full Course (chicane)";
            (*kestrel)["updated"] = stamp;
        }
        Json added = venue("Brackwater Kart Circuit", "NZ", "International", -43.5012, 172.4631,
                           loop_outline(-43.5012, 172.4631, 0.0021, 0.74, 0.14, 26), 0.742, stamp.c_str(),
                           stamp.c_str());
        // Marks the row so that the second step can find it again without knowing its id.
        added["added_by_revision"] = 1;
        venues.insert(std::move(added));
        if (Json* first = mappings.find(mappings.rows.begin()->first)) {
            (*first)["notes"] = "Fuel, lap times and tyre temperatures for a long stint; now with a bigger lap timer.";
            (*first)["updated"] = stamp;
        }
        mappings.insert(mapping_row("Wet Race", "High-contrast digits for grey days.", "digital_gauge", 12,
                                    pit_board_digits(Json::array({0.3, 0.9, 1.0, 1.0}),
                                                     Json::array({0.04, 0.06, 0.1, 1.0}), 0.75),
                                    stamp.c_str(), stamp.c_str()));
        store.catalogue_revision = 1;
        return true;
    }
    if (store.catalogue_revision == 1) {
        for (auto it = venues.rows.begin(); it != venues.rows.end(); ++it) {
            // Seeded rows lack this key, and the default 0 makes them pass without a match.
            if (it->second.value("added_by_revision", 0) == 1) {
                venues.rows.erase(it);
                // Leaving the loop at once is required: it is invalid after the erase and must not
                // be incremented.
                break;
            }
        }
        // Removes the second row in the order of rows. The size check ensures that there is one,
        // because erasing end() is undefined.
        if (mappings.rows.size() > 1) mappings.rows.erase(std::next(mappings.rows.begin()));
        if (Json* lakeside = venue_named(store, "Lakeside Motorpark", "Club Circuit")) {
            (*lakeside)["length"] = 2.452;
            (*lakeside)["updated"] = stamp;
        }
        store.catalogue_revision = 2;
        return true;
    }
    // Both steps are done; further calls change nothing.
    return false;
}

// An unknown name is refused before anything is touched. Otherwise the old content is replaced as
// a whole, not merged, so pointers to rows obtained earlier must not be used afterwards.
bool seed_store(Store& store, const QString& name, const QDateTime& now) {
    if (name != QLatin1String("demo") && name != QLatin1String("empty") && name != QLatin1String("presets"))
        return false;
    // The new data is built aside and moved over only when complete, so an exception during
    // seeding leaves the caller's store as it was.
    Store fresh;
    add_login(fresh);
    if (name == QLatin1String("demo") || name == QLatin1String("presets"))
        add_demo(fresh, now);
    // "presets" is the demo plus these pages, so add_demo must have run first.
    if (name == QLatin1String("presets"))
        seed_shared_pages(fresh);
    store = std::move(fresh);
    return true;
}

}  // namespace velmor::dev
