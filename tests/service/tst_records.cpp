// Service records built from real-shaped answers: field mapping, required and optional keys,
// wrong kinds, the derived fields (features, device privacy, preset owner), redirects, tokens,
// pages and the registered application.
#include "service/api/api_errors.h"
#include "service/api/types/paged.h"
#include "service/api/types/records.h"

#include "core/errors.h"
#include "core/fileio.h"
#include "core/json.h"
#include "support/testkit.h"

#include "support/test_main.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace velmor;

namespace {

// The name is relative to the service folder of the fixtures. Nothing is cached: each call reads
// and parses the file again, so a test may change its copy freely.
Json load_fixture(const QString& name) {
    return parse_json(read_file(velmor::testing::fixture_path("service/" + name)).toStdString());
}

// An absent optional becomes JSON null instead of leaving the key out. A dumped record therefore
// has the same keys whatever its content, and a fixture can state "not set" as null. The overloads
// cover the three optional types that the records use.
Json opt(const std::optional<std::string>& v) { return v ? Json(*v) : Json(); }
Json opt(const std::optional<double>& v) { return v ? Json(*v) : Json(); }
Json opt(const std::optional<long long>& v) { return v ? Json(*v) : Json(); }

// Each record as {field name: value}, so that whole records compare against the fixtures.
Json dump(const VelmorAccount& a) {
    // The keys are the record's field names, not those of the answer: the answer's "id" appears as
    // "account_id". builds_fixture_cases also compares the number of keys, so a field added here
    // needs its value in the expected part of each fixture case of that kind. The same holds for
    // the dumps below.
    return {{"account_id", a.account_id},   {"username", opt(a.username)},
            {"email", opt(a.email)},         {"account_type", a.account_type},
            {"features", a.features},        {"devices_uri", opt(a.devices_uri)},
            {"exports_uri", opt(a.exports_uri)}, {"streams_uri", opt(a.streams_uri)},
            {"user_uri", opt(a.user_uri)},   {"events_uri", opt(a.events_uri)},
            {"parsed_features", a.parsed_features}};
}
Json dump(const VelmorUser& u) {
    // account_id is the one id here that the answer may lack; the table in kinds() lists it as
    // optional, while "id" is required.
    return {{"user_id", u.user_id},
            {"account_id", u.account_id},
            {"uri", opt(u.uri)},
            {"username", opt(u.username)},
            {"name", opt(u.name)},
            {"description", opt(u.description)},
            {"avatar_url", opt(u.avatar_url)},
            {"profile_image_url", opt(u.profile_image_url)},
            {"permalink", opt(u.permalink)},
            {"links", u.links},
            {"friendships_uri", opt(u.friendships_uri)},
            {"followers_uri", opt(u.followers_uri)},
            {"friendship_uri", opt(u.friendship_uri)},
            {"events_uri", opt(u.events_uri)},
            {"venues_uri", opt(u.venues_uri)}};
}
Json dump(const VelmorEvent& e) {
    // The field is called private_ because `private` is a C++ keyword; the dump uses the plain
    // word. For an event it holds the JSON value as the answer gave it.
    return {{"event_id", e.event_id},         {"uri", opt(e.uri)},
            {"devices_uri", opt(e.devices_uri)}, {"title", opt(e.title)},
            {"start_time", opt(e.start_time)}, {"end_time", opt(e.end_time)},
            {"venue_uri", opt(e.venue_uri)},   {"venue_id", e.venue_id},
            {"private", e.private_},           {"user_uri", opt(e.user_uri)},
            {"user_avatar_url", opt(e.user_avatar_url)}};
}
Json dump(const VelmorDevice& d) {
    // Unlike in events and presets, private_ is a plain bool here, already reduced from whatever
    // the answer held; device_private shows the rules.
    return {{"device_id", d.device_id}, {"uri", opt(d.uri)},     {"serial", opt(d.serial)},
            {"name", opt(d.name)},      {"private", d.private_}, {"avatar_url", opt(d.avatar_url)}};
}
Json dump(const VelmorEventDevice& d) {
    return {{"eventdevice_id", d.eventdevice_id},
            {"uri", opt(d.uri)},
            {"channels", d.channels},
            {"name", opt(d.name)},
            {"comp_number", d.comp_number},
            {"device_uri", opt(d.device_uri)},
            {"laps_uri", opt(d.laps_uri)},
            {"user_uri", opt(d.user_uri)},
            {"event_uri", opt(d.event_uri)},
            {"avatar_url", opt(d.avatar_url)},
            {"user_avatar_url", opt(d.user_avatar_url)},
            {"event_title", opt(d.event_title)},
            {"device_id", d.device_id},
            {"event_id", d.event_id},
            {"processor_instance_host", opt(d.processor_instance_host)}};
}
Json dump(const VelmorVenue& v) {
    return {{"venue_id", v.venue_id},
            {"uri", opt(v.uri)},
            {"events_uri", opt(v.events_uri)},
            {"updated", opt(v.updated)},
            {"created", opt(v.created)},
            {"name", opt(v.name)},
            {"centerpoint", v.centerpoint},
            {"country_code", opt(v.country_code)},
            {"configuration", opt(v.configuration)},
            {"track_map_array", v.track_map_array},
            {"start_finish", v.start_finish},
            {"finish", v.finish},
            {"sector_points", v.sector_points},
            {"length", v.length}};
}
Json dump(const VelmorLap& l) {
    // A lap carries no id field, only its addresses and its number. lap_number is a whole number
    // and so passes through the long long form of opt.
    return {{"uri", opt(l.uri)},           {"raw_data_uri", opt(l.raw_data_uri)},
            {"lap_number", opt(l.lap_number)}, {"end_time", opt(l.end_time)},
            {"aggregates", l.aggregates},  {"lap_time", opt(l.lap_time)}};
}
Json dump(const VelmorLogfile& f) {
    // "id" and "URI" keep the answer's spelling in this record, where the other records have a
    // prefixed id and a lower-case "uri". The fixture's expected part has to follow that.
    return {{"file_key", opt(f.file_key)},       {"eventdevice_id", f.eventdevice_id},
            {"status", f.status},                {"id", f.id},
            {"URI", opt(f.URI)},                 {"upload_url", opt(f.upload_url)},
            {"event_id", f.event_id},            {"event_url", opt(f.event_url)},
            {"event_title", opt(f.event_title)}, {"device_id", f.device_id},
            {"device_url", opt(f.device_url)},   {"device_name", opt(f.device_name)},
            {"created", opt(f.created)}};
}
Json dump(const VelmorPreset& p) {
    // user_id is not always the answer's own value: when that is empty it is taken from user_uri,
    // as preset_owner checks row by row.
    return {{"preset_id", p.preset_id},
            {"uri", opt(p.uri)},
            {"name", opt(p.name)},
            {"notes", opt(p.notes)},
            {"preset_data", opt(p.preset_data)},
            {"type", opt(p.type)},
            {"private", p.private_},
            {"rating", opt(p.rating)},
            {"rating_count", opt(p.rating_count)},
            {"user_uri", opt(p.user_uri)},
            {"user_id", p.user_id},
            {"preview_image_url", opt(p.preview_image_url)},
            {"updated", opt(p.updated)},
            {"created", opt(p.created)}};
}
Json dump(const VelmorFriendship& f) {
    return {{"friendship_id", f.friendship_id}, {"user_id", f.user_id}, {"user_uri", opt(f.user_uri)},
            {"friend_id", f.friend_id},         {"friend_uri", opt(f.friend_uri)}};
}
Json dump(const VelmorAlertMessage& m) {
    return {{"alertmessage_id", m.alertmessage_id},   {"uri", opt(m.uri)},
            {"send_time", opt(m.send_time)},         {"ack_time", opt(m.ack_time)},
            {"message", opt(m.message)},             {"priority", opt(m.priority)},
            {"sender_id", m.sender_id},              {"eventdevice_uri", opt(m.eventdevice_uri)},
            {"device_uri", opt(m.device_uri)},       {"user_uri", opt(m.user_uri)}};
}
Json dump(const VelmorToken& t) {
    // Two fields are renamed on the way in: the answer's "access_token" becomes token and its
    // "created_at" becomes created. The first three fields are no optionals, which is why null for
    // them is an error in wrong_kind_data.
    return {{"token", t.token},
            {"token_type", t.token_type},
            {"created", t.created},
            {"refresh_token", opt(t.refresh_token)},
            {"expires_at", opt(t.expires_at)}};
}

// One kind of record: its fixture file, its builder (dumped), and its keys by presence, as the
// record tables give them.
struct Kind {
    // File name below the service fixture folder, as load_fixture takes it.
    QString fixture;
    // Builds the record from an answer object and returns its dump. Errors of the builder pass
    // through unchanged, and the tests rely on catching them.
    std::function<Json(const Json&)> build;
    // Keys in the answer's spelling. Taking one away must raise a KeyError that names it; its
    // value may still be null for some records.
    std::vector<std::string> required;
    // Keys in the answer's spelling whose absence must still give a record.
    std::vector<std::string> optional;
};

// Wraps a builder function so that all kinds share one signature although each returns its own
// record type. The matching dump is picked at compile time from that type. The overloads are
// looked up where this template is written, so the dump for a new record has to stand above it.
template <typename F>
std::function<Json(const Json&)> builder(F f) {
    return [f](const Json& j) { return dump(f(j)); };
}

// The one list of record kinds that drives builds_fixture_cases and key_presence; an entry added
// here gets rows in both without further code. The table is built on the first call and lives
// until the program ends, so the references handed out stay valid.
const std::map<std::string, Kind>& kinds() {
    static const std::map<std::string, Kind> table = {
        {"account",
         {"account.json", builder(get_account_from_json),
          {"id", "username", "email", "account_type", "features", "devices_uri", "exports_uri",
           "streams_uri", "user_uri", "events_uri"},
          {}}},
        {"user",
         {"user.json", builder(get_user_from_json),
          {"id", "URI", "username", "name", "description", "avatar_url", "profile_image_url",
           "permalink", "links", "friendships_uri", "followers_uri", "events_uri", "venues_uri"},
          {"account_id", "friendship_uri"}}},
        {"event",
         {"event.json", builder(get_event_from_json),
          {"id", "URI"},
          {"devices_uri", "title", "start_time", "end_time", "venue_uri", "venue_id", "private",
           "user_uri", "user_avatar_url"}}},
        {"device",
         {"device.json", builder(get_device_from_json),
          {"id", "URI"},
          {"serial", "name", "private", "avatar_url"}}},
        {"eventdevice",
         {"eventdevice.json", builder(get_eventdevice_from_json),
          {"id", "URI"},
          {"channels", "name", "comp_number", "device_uri", "laps_uri", "user_uri", "event_uri",
           "avatar_url", "user_avatar_url", "event_title", "device_id", "event_id",
           "processor_instance_host"}}},
        {"venue",
         {"venue.json", builder(get_venue_from_json),
          {"id", "URI", "events_uri", "updated", "created"},
          {"name", "centerpoint", "country_code", "configuration", "track_map_array",
           "start_finish", "finish", "sector_points", "length"}}},
        {"lap",
         {"lap.json", builder(get_lap_from_json),
          {"URI", "raw_data_uri", "lap_number", "end_time", "lap_time"},
          {"aggregates"}}},
        {"logfile",
         {"logfile.json", builder(get_logfile_from_json),
          {"file_key", "eventdevice_id", "status"},
          {"id", "URI", "upload_url", "event_id", "event_url", "event_title", "device_id",
           "device_url", "device_name", "created"}}},
        {"preset",
         {"preset.json", builder(get_preset_from_json),
          {"id", "URI"},
          {"name", "notes", "preset_data", "type", "private", "rating", "rating_count", "user_uri",
           "user_id", "preview_image_url", "updated", "created"}}},
        {"friendship",
         {"friendship.json", builder(get_friendship_from_json),
          {"id", "user_id", "user_uri", "friend_id", "friend_uri"},
          {}}},
        {"alertmessage",
         {"alertmessage.json", builder(get_alertmessage_from_json),
          {"id", "URI", "send_time", "ack_time", "message", "priority", "sender_id",
           "eventdevice_uri", "device_uri", "user_uri"},
          {}}},
        {"token",
         {"token.json", builder(get_token_from_json),
          {"access_token", "token_type", "created_at"},
          {"refresh_token", "expires_at"}}},
    };
    return table;
}

// The record object of a fixture case (the object under the answer key, or the whole answer).
Json record_of(const Json& fixture, const Json& the_case) {
    // The fixture names the answer key once for all its cases: with "answer_key" set to "event"
    // the record is answer["event"], and with null the answer is the record itself. The result is
    // a copy, which callers may edit and keep after the fixture is gone.
    const Json& answer = the_case.at("answer");
    const Json& key = fixture.at("answer_key");
    return key.is_null() ? answer : answer.at(key.get<std::string>());
}

// The first case of a kind's fixture: the fullest record.
Json full_record(const std::string& kind) {
    // begin() is the first case in the Json object's own iteration order. Adding a case that sorts
    // before the fullest one would change what the tests edit; key_presence notices this by
    // checking that the key is there before it removes it.
    const Json fixture = load_fixture(kinds().at(kind).fixture);
    return record_of(fixture, fixture.at("cases").begin().value());
}

// Runs f and returns the error's text, with its kind in the second argument. Only Error and the
// types derived from it are caught; another exception goes on to Qt Test and fails the row.
QString what_of(const std::function<void()>& f, const char*& kind) {
    try {
        f();
    } catch (const Error& e) {
        // The pointer is used after the exception is gone, so kind() has to return text that
        // outlives the exception object.
        kind = e.kind();
        return QString::fromStdString(e.what());
    }
    // Null stands for "nothing was thrown". In a comparison with an expected kind it turns into an
    // empty QString and fails, so a call that wrongly succeeds is noticed.
    kind = nullptr;
    return {};
}

}  // namespace

// Needs no service: each test builds records from fixture files or from JSON written in its rows,
// most often by taking a full record and changing one key.
class TestRecords : public QObject {
    Q_OBJECT
private slots:
    // Every fixture case builds into exactly the expected record.
    void builds_fixture_cases_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        for (const auto& [kind, k] : kinds()) {
            const Json fixture = load_fixture(k.fixture);
            // One row per case, named like "event: " plus the case's key, so a failure points at
            // the exact place in the fixture.
            for (const auto& item : fixture.at("cases").items()) {
                const std::string row = kind + ": " + item.key();
                // newRow copies the tag, so the local string may go out of scope after this
                // statement.
                QTest::newRow(row.c_str())
                    << QString::fromStdString(kind) << QString::fromStdString(item.key());
            }
        }
    }
    void builds_fixture_cases() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        // The row carries only names; kind and fixture are looked up again here, because the data
        // function's local values are gone by now.
        const Kind& k = kinds().at(kind.toStdString());
        const Json fixture = load_fixture(k.fixture);
        const Json& the_case = fixture.at("cases").at(name.toStdString());
        const Json built = k.build(record_of(fixture, the_case));
        const Json& expected = the_case.at("expected");
        // Going over the expected keys finds absent and wrong fields. It can't see extra ones,
        // which is the reason for the size comparison after the loop.
        for (const auto& item : expected.items()) {
            QVERIFY2(built.contains(item.key()), item.key().c_str());
            const Json& got = built.at(item.key());
            // Same kind of value (a text id stays text, a number stays a number) and same value.
            const bool same_kind = (got.is_number() && item.value().is_number()) ||
                                   got.type() == item.value().type();
            const std::string message =
                item.key() + ": got " + to_compact_json(got) + ", want " + to_compact_json(item.value());
            // The kinds need a test of their own because type() tells signed, unsigned and
            // floating numbers apart. A lap number held as long long dumps as a signed integer
            // while the fixture's 8 parses as unsigned; both count as numbers here and are then
            // compared by value.
            QVERIFY2(same_kind && got == item.value(), message.c_str());
        }
        QCOMPARE(built.size(), expected.size());
    }

    // A missing required key builds no record and names the key; a missing optional key builds
    // a record with that field null (or its default).
    void key_presence_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("required");
        for (const auto& [kind, k] : kinds()) {
            // Each key in the table gives one row. An event, with two required and nine optional
            // keys, gives eleven.
            for (const auto& key : k.required) {
                QTest::newRow((kind + " without " + key).c_str())
                    << QString::fromStdString(kind) << QString::fromStdString(key) << true;
            }
            for (const auto& key : k.optional) {
                QTest::newRow((kind + " without optional " + key).c_str())
                    << QString::fromStdString(kind) << QString::fromStdString(key) << false;
            }
        }
    }
    void key_presence() {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(bool, required);
        const Kind& k = kinds().at(kind.toStdString());
        Json record = full_record(kind.toStdString());
        // Checked before the erase: removing a key that was never there would let the optional
        // rows pass without testing anything.
        QVERIFY2(record.contains(key.toStdString()), "the full fixture lacks the key");
        record.erase(key.toStdString());
        if (required) {
            try {
                k.build(record);
                // Reached only when build returned normally. An exception other than KeyError is
                // not caught below and fails the row too.
                QFAIL("built a record without a required key");
            } catch (const KeyError& e) {
                // The quotes belong to the check. Without them a message about 'device_id' would
                // pass for the key id.
                QVERIFY2(QString(e.what()).contains("'" + key + "'"), e.what());
            }
        } else {
            // The row passes when this returns without throwing; the values of the built record
            // are not looked at here.
            k.build(record);
        }
    }

    // Answers of the wrong shape fail with a clear ValueError, never a crash or a half record.
    void wrong_kind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // JSON text; an empty key replaces the whole record
        // The rows with an empty key hand the builder something that is no object at all, so the
        // failure must come before any key is read.
        QTest::newRow("event answer is a list") << "event" << "" << "[1, 2]";
        QTest::newRow("account answer is null") << "account" << "" << "null";
        QTest::newRow("token answer is text") << "token" << "" << "\"abc\"";
        QTest::newRow("page element is a number") << "lap" << "" << "7";
        QTest::newRow("event URI is a number") << "event" << "URI" << "1201";
        QTest::newRow("account username is a list") << "account" << "username" << "[\"jo\"]";
        QTest::newRow("venue centerpoint is text") << "venue" << "centerpoint" << "\"52.0,-1.0\"";
        // Even an empty object is refused where a list is expected; it isn't taken for "no
        // channels".
        QTest::newRow("eventdevice channels is an object") << "eventdevice" << "channels" << "{}";
        // A fractional number must not be cut down to 7.
        QTest::newRow("lap number is fractional") << "lap" << "lap_number" << "7.5";
        // This is 2^64 - 1, which fits an unsigned 64-bit integer but not the signed field, whose
        // largest value is 9223372036854775807. A plain cast would give -1 instead of an error.
        QTest::newRow("lap number beyond range") << "lap" << "lap_number" << "18446744073709551615";
        QTest::newRow("lap time is text") << "lap" << "lap_time" << "\"1:33.8\"";
        QTest::newRow("alert priority is text") << "alertmessage" << "priority" << "\"high\"";
        // Text that looks like a number is not converted; the kind of the JSON value decides.
        QTest::newRow("token created_at is text") << "token" << "created_at" << "\"1712995200\"";
        QTest::newRow("token created_at is null") << "token" << "created_at" << "null";
        QTest::newRow("token access_token is null") << "token" << "access_token" << "null";
        QTest::newRow("preset rating is an object") << "preset" << "rating" << "{\"avg\": 4}";
    }
    void wrong_kind() {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const Json bad = parse_json(value.toStdString());
        Json record = full_record(kind.toStdString());
        if (key.isEmpty()) {
            record = bad;
        } else {
            // Replaces the value in the full record, so the rest of the answer stays valid and the
            // error can come from this key alone.
            record[key.toStdString()] = bad;
        }
        const char* error_kind = nullptr;
        const QString text = what_of([&] { kinds().at(kind.toStdString()).build(record); }, error_kind);
        // Also fails when the build succeeds, because error_kind is then still null.
        QCOMPARE(QString(error_kind), QString("ValueError"));
        // Rows that replace the whole record have no key to name, so only their kind of error is
        // checked.
        if (!key.isEmpty()) QVERIFY2(text.contains("'" + key + "'"), qPrintable(text));
    }

    void has_feature_data() {
        QTest::addColumn<QString>("features");  // JSON of the "features" value
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");  // JSON
        QTest::addColumn<bool>("result");
        // The "features" value is JSON text inside JSON. This literal holds a quoted string;
        // parse_json in the test turns it into the text {"private_events": true, "private_data":
        // false}, and that text is what the account parses a second time.
        const QString both = "\"{\\\"private_events\\\": true, \\\"private_data\\\": false}\"";
        QTest::newRow("true is true") << both << "private_events" << "true" << true;
        QTest::newRow("false is not true") << both << "private_data" << "true" << false;
        QTest::newRow("false equals false") << both << "private_data" << "false" << true;
        // An absent key never equals true; it counts as "not enabled" and isn't an error.
        QTest::newRow("missing key") << both << "max_devices" << "true" << false;
        // Numbers and booleans are compared by value, so 1 and 1.0 match true and 0 matches false.
        // The 2 further down does not match true: this is equality and not a test for non-zero.
        QTest::newRow("1 equals true") << "\"{\\\"private_data\\\": 1}\"" << "private_data" << "true" << true;
        QTest::newRow("1.0 equals true") << "\"{\\\"private_data\\\": 1.0}\"" << "private_data" << "true" << true;
        QTest::newRow("0 equals false") << "\"{\\\"private_data\\\": 0}\"" << "private_data" << "false" << true;
        QTest::newRow("2 is not true") << "\"{\\\"private_data\\\": 2}\"" << "private_data" << "true" << false;
        QTest::newRow("text true is not true")
            << "\"{\\\"private_data\\\": \\\"true\\\"}\"" << "private_data" << "true" << false;
        QTest::newRow("number by value") << "\"{\\\"max_devices\\\": 4}\"" << "max_devices" << "4.0" << true;
        // The same equality applies inside lists, element by element: 1 matches true and "a"
        // matches "a".
        QTest::newRow("list with 1 equals list with true")
            << "\"{\\\"tiers\\\": [1, \\\"a\\\"]}\"" << "tiers" << "[true, \"a\"]" << true;
        // A key that is present with null matches an expected null.
        QTest::newRow("null stored, null expected") << "\"{\\\"beta\\\": null}\"" << "beta" << "null" << true;
        // Features that can't be parsed must not stop the account from being built; the record
        // comes out and has no feature at all.
        QTest::newRow("not json") << "\"{private_events: true\"" << "private_events" << "true" << false;
        QTest::newRow("null features") << "null" << "private_events" << "true" << false;
        // The key's name appears as an element of the list, but only an object can hold features,
        // so the answer is false.
        QTest::newRow("features hold a list")
            << "\"[\\\"private_events\\\"]\"" << "private_events" << "true" << false;
        // Here "features" is an object directly and not text holding one. It isn't read as
        // features although the key inside it is true.
        QTest::newRow("features not text") << "{\"private_events\": true}" << "private_events" << "true" << false;
    }
    void has_feature() {
        QFETCH(QString, features);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(bool, result);
        Json record = full_record("account");
        record["features"] = parse_json(features.toStdString());
        // Building is part of the test: for the rows with odd features an exception here would
        // fail the row before has_feature is asked.
        const VelmorAccount account = get_account_from_json(record);
        QCOMPARE(account.has_feature(key.toStdString(), parse_json(expected.toStdString())), result);
    }

    void device_private_data() {
        QTest::addColumn<QString>("value");  // JSON; empty for an absent key
        QTest::addColumn<bool>("result");
        // The value is reduced to a bool by being empty or not: null, false, zero, empty text and
        // an empty list give false, the rest give true. An empty cell means that the key is
        // absent, which differs from the cell holding two quotes, the JSON empty text.
        QTest::newRow("absent") << "" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("0.0") << "0.0" << false;
        QTest::newRow("empty text") << "\"\"" << false;
        QTest::newRow("empty list") << "[]" << false;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("-1") << "-1" << true;
        // Text counts by its length and not by its content, so "0" is true while the number 0 is
        // false.
        QTest::newRow("text 0 is non-empty") << "\"0\"" << true;
        QTest::newRow("non-empty object") << "{\"a\": 1}" << true;
    }
    void device_private() {
        QFETCH(QString, value);
        QFETCH(bool, result);
        Json record = full_record("device");
        // The full record has a value for the key; it is removed first so that the row for the
        // absent key really tests that.
        record.erase("private");
        if (!value.isEmpty()) record["private"] = parse_json(value.toStdString());
        QCOMPARE(get_device_from_json(record).private_, result);
    }

    // Events and presets keep "private" as the answer gives it.
    void private_kept_as_given() {
        // Each text is already in compact form, so the dumped value can be compared with it letter
        // by letter. The number 1 must come back as 1 and not as true, unlike a device's flag.
        for (const char* value : {"1", "\"yes\"", "false", "null"}) {
            Json event = full_record("event");
            Json preset = full_record("preset");
            event["private"] = parse_json(value);
            preset["private"] = parse_json(value);
            QCOMPARE(to_compact_json(get_event_from_json(event).private_), std::string(value));
            QCOMPARE(to_compact_json(get_preset_from_json(preset).private_), std::string(value));
        }
    }

    void preset_owner_data() {
        QTest::addColumn<QString>("user_id");   // JSON; empty for absent
        QTest::addColumn<QString>("user_uri");  // JSON; empty for absent
        QTest::addColumn<QString>("owner");     // JSON
        // A given, non-empty id wins and keeps its kind: the number stays a number and the
        // address, which names "abc", is ignored.
        QTest::newRow("given number id") << "8812" << "\"velmor://users/abc\"" << "8812";
        QTest::newRow("given text id") << "\"u-19\"" << "\"velmor://users/abc\"" << "\"u-19\"";
        QTest::newRow("null id, compat address") << "null" << "\"velmor://users/abc\"" << "\"abc\"";
        // Zero counts as no id, like null and empty text. The owner is then cut out of the address
        // and is always text, so the result is "42" in quotes and not the number.
        QTest::newRow("0 id, REST address")
            << "0" << "\"https://velmor.example.com/api/v1/users/42\"" << "\"42\"";
        // The slash at the end must not produce an empty owner.
        QTest::newRow("empty id, REST address, trailing slash")
            << "\"\"" << "\"https://velmor.example.com/api/v1/users/42/\"" << "\"42\"";
        // The owner is the part right after "users" and not the last part of the address, so this
        // gives "jo" and not "following".
        QTest::newRow("absent id, child address") << "" << "\"velmor://users/jo/following\"" << "\"jo\"";
        // An id behind another collection belongs to something else, so no owner is taken from it.
        QTest::newRow("other collection") << "null" << "\"velmor://accounts/abc\"" << "null";
        QTest::newRow("REST other collection")
            << "null" << "\"https://velmor.example.com/api/v1/devices/42\"" << "null";
        // The collection is right but nothing follows it, so the owner stays null.
        QTest::newRow("users without id") << "null" << "\"velmor://users\"" << "null";
        QTest::newRow("empty address") << "null" << "\"\"" << "null";
        QTest::newRow("null address") << "null" << "null" << "null";
        QTest::newRow("both absent") << "" << "" << "null";
        QTest::newRow("plain text address") << "null" << "\"users/77\"" << "\"77\"";
    }
    void preset_owner() {
        QFETCH(QString, user_id);
        QFETCH(QString, user_uri);
        QFETCH(QString, owner);
        Json record = full_record("preset");
        // Both keys are removed first and put back only when the row has a value. An empty cell
        // thus means an absent key, while the text null means a key that holds null.
        record.erase("user_id");
        record.erase("user_uri");
        if (!user_id.isEmpty()) record["user_id"] = parse_json(user_id.toStdString());
        if (!user_uri.isEmpty()) record["user_uri"] = parse_json(user_uri.toStdString());
        // Comparing compact JSON also compares the kind: 8812 and "8812" differ by their quotes.
        QCOMPARE(to_compact_json(get_preset_from_json(record).user_id), owner.toStdString());
    }

    void redirect_data() {
        QTest::addColumn<QString>("headers");  // JSON
        QTest::addColumn<QString>("location");  // empty: fails
        // The lower-case name is looked up first and the capitalised one serves as the fallback;
        // the row with both shows which one wins.
        QTest::newRow("lower case") << "{\"location\": \"https://h/api/v1/events/9\"}"
                                    << "https://h/api/v1/events/9";
        QTest::newRow("only capitalised") << "{\"Content-Type\": \"text/html\", \"Location\": \"velmor://presets/p1\"}"
                                          << "velmor://presets/p1";
        QTest::newRow("both: lower case wins") << "{\"Location\": \"https://h/A\", \"location\": \"https://h/b\"}"
                                               << "https://h/b";
        QTest::newRow("neither") << "{\"Content-Length\": \"0\"}" << "";
        // A location that is no text must fail rather than be turned into the text "12".
        QTest::newRow("not text") << "{\"location\": 12}" << "";
        QTest::newRow("not an object") << "[\"location\"]" << "";
    }
    void redirect() {
        QFETCH(QString, headers);
        QFETCH(QString, location);
        const Json h = parse_json(headers.toStdString());
        if (location.isEmpty()) {
            // Error is the common base, so the rows may fail with different kinds; only the
            // failure itself is fixed here.
            QVERIFY_THROWS_EXCEPTION(Error, get_redirect_from_json(h, "event"));
            return;
        }
        const VelmorRedirect r = get_redirect_from_json(h, "preset");
        QCOMPARE(r.location, location.toStdString());
        // The object type isn't read from the headers; it is the second argument handed back.
        QCOMPARE(r.object_type, std::string("preset"));
    }

    // Typed and untyped pages carry the same records in answer order.
    void events_page() {
        const Json answer = load_fixture("events_page.json");
        const auto page = get_paged_response_from_json<VelmorEvent>(answer, "events");
        // total counts the whole collection and not this page: 23 events in all, of which the
        // payload holds two.
        QCOMPARE(page.total, 23LL);
        QCOMPARE(page.payload_name, std::string("events"));
        QCOMPARE(page.next_uri.value_or(""),
                 std::string("https://velmor.example.com/api/v1/events?expand=True&start=2&per_page=2"));
        QVERIFY(!page.prev_uri);
        const auto& events = page.get("events");
        QCOMPARE(events.size(), std::size_t(2));
        // An element of a page must equal the record built from the same JSON on its own, so
        // paging adds and loses nothing.
        QCOMPARE(dump(events[0]), dump(get_event_from_json(answer["events"][0])));
        QCOMPARE(dump(events[1]), dump(get_event_from_json(answer["events"][1])));
        // get takes the payload name only as a check; a page of events asked for laps throws
        // instead of giving an empty list.
        QVERIFY_THROWS_EXCEPTION(KeyError, page.get("laps"));

        // Without a type argument the record type is chosen at run time from the payload name, and
        // each element is a variant that holds the record.
        const auto any = get_paged_response_from_json(answer, "events");
        QCOMPARE(any.payload.size(), std::size_t(2));
        QVERIFY(std::holds_alternative<VelmorEvent>(any.payload[1]));
        QCOMPARE(dump(std::get<VelmorEvent>(any.payload[1])), dump(events[1]));
        QCOMPARE(any.next_uri, page.next_uri);
        QVERIFY_THROWS_EXCEPTION(KeyError, any.get("users"));
    }

    void last_page_and_users_payload() {
        const auto laps = get_paged_response_from_json<VelmorLap>(load_fixture("laps_page_last.json"), "laps");
        // On the last page the key is absent altogether, which must read as "no next page" and not
        // as an error.
        QVERIFY(!laps.next_uri);  // no "nextURI" at all
        QVERIFY(laps.prev_uri.has_value());
        QCOMPARE(laps.payload.size(), std::size_t(2));
        QCOMPARE(laps.payload[1].lap_number.value_or(0), 8LL);

        // The page lists followers, but its payload key is "users"; the payload name decides the
        // record type.
        const auto followers =
            get_paged_response_from_json<VelmorUser>(load_fixture("followers_page.json"), "users");
        QCOMPARE(followers.total, 2LL);
        QVERIFY(!followers.next_uri);
        QCOMPARE(followers.payload[1].username.value_or(""), std::string("kerrylane"));
        QVERIFY(!followers.payload[1].friendship_uri);
    }

    void page_failures_data() {
        // The cell is a file name with an optional edit behind a bar: "|-total" removes the key
        // total, and "|events=3" sets events to the JSON value 3.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("error");  // kind; and the key the text must name
        QTest::addColumn<QString>("names");
        QTest::newRow("unlisted payload name") << "events_page.json" << "tracks" << "KeyError" << "tracks";
        QTest::newRow("payload key absent") << "events_page.json|-events" << "events" << "KeyError" << "events";
        QTest::newRow("element lacks its id") << "events_page_broken.json" << "events" << "KeyError" << "id";
        // This answer has two faults, the element without its id and now no total. The error must
        // name the total, so the total is read before any element is built.
        QTest::newRow("no total") << "events_page_broken.json|-total" << "events" << "KeyError" << "total";
        QTest::newRow("payload not a list") << "events_page.json|events=3" << "events" << "ValueError" << "events";
        QTest::newRow("nextURI not text") << "events_page.json|nextURI=3" << "events" << "ValueError" << "nextURI";
    }
    void page_failures() {
        QFETCH(QString, fixture);
        QFETCH(QString, payload);
        QFETCH(QString, error);
        QFETCH(QString, names);
        const QStringList parts = fixture.split('|');
        Json answer = load_fixture(parts[0]);
        if (parts.size() > 1) {
            const QString edit = parts[1];
            if (edit.startsWith('-')) {
                answer.erase(edit.mid(1).toStdString());
            } else {
                const auto eq = edit.indexOf('=');
                // For "events=3" the sign is at index 6: the left part "events" is the key and the
                // rest, "3", is parsed as JSON.
                answer[edit.left(eq).toStdString()] = parse_json(edit.mid(eq + 1).toStdString());
            }
        }
        // Both forms of the page function run on the same answer and must fail with the same kind
        // and name the same key.
        for (int typed = 0; typed < 2; ++typed) {
            const char* kind = nullptr;
            const QString text = what_of(
                [&] {
                    if (typed) {
                        get_paged_response_from_json<VelmorEvent>(answer, payload.toStdString());
                    } else {
                        get_paged_response_from_json(answer, payload.toStdString());
                    }
                },
                kind);
            QCOMPARE(QString(kind), error);
            QVERIFY2(text.contains("'" + names + "'"), qPrintable(text));
        }
    }

    // A typed page asked for with another record type's payload name is refused before any
    // element is built.
    void typed_page_of_wrong_record_type() {
        const Json answer = load_fixture("events_page.json");
        QVERIFY_THROWS_EXCEPTION(ValueError, get_paged_response_from_json<VelmorLap>(answer, "events"));
        // An empty page has no element that could fail to build, so this error can come only from
        // comparing the payload name with the record type.
        Json empty = {{"laps", Json::array()}, {"total", 0}};
        QVERIFY_THROWS_EXCEPTION(ValueError, get_paged_response_from_json<VelmorEvent>(empty, "laps"));
    }

    // payload_index gives a name's position in the table, so the order is a contract: a new
    // payload name belongs at the end unless each user of the index is changed with it, and the
    // list here has to follow.
    void payload_table_order() {
        const char* names[] = {"events", "friendships", "users", "eventdevices", "devices",
                               "laps", "venues", "alertmessages", "presets", "logfiles"};
        // Compared first, because the loop indexes the table by the length of the local list.
        QCOMPARE(PAYLOAD_NAME_TO_OBJECT.size(), std::size(names));
        for (std::size_t i = 0; i < std::size(names); ++i) {
            QCOMPARE(PAYLOAD_NAME_TO_OBJECT[i].first, std::string_view(names[i]));
            QCOMPARE(payload_index(names[i]), i);
        }
    }

    void application_data() {
        // A null QVariant stands for an argument that isn't given. A QVariant with empty text is
        // not null and reaches the constructor as an empty string, which the row with the empty
        // GraphQL address needs.
        QTest::addColumn<QVariant>("velmor_url");   // null: not given
        QTest::addColumn<QVariant>("graphql_url");  // null: not given
        QTest::addColumn<QString>("want_velmor");
        QTest::addColumn<QString>("want_graphql");
        const QString base = "http://127.0.0.1:8765";
        QTest::newRow("derived") << QVariant(base) << QVariant() << base << base + "/graphql/";
        // The slashes are dropped only while the GraphQL address is derived; velmor_url itself
        // keeps both, just as it was given.
        QTest::newRow("trailing slashes dropped")
            << QVariant(base + "//") << QVariant() << base + "//" << base + "/graphql/";
        QTest::newRow("empty graphql derives") << QVariant(base) << QVariant("") << base << base + "/graphql/";
        QTest::newRow("given graphql") << QVariant(base) << QVariant("https://gql.example.com/q")
                                       << base << "https://gql.example.com/q";
        // The address comes from set_default_velmor_url in the test. It already ends in a slash,
        // and the derived address must not get a second one.
        QTest::newRow("default url") << QVariant() << QVariant() << "http://127.0.0.1:9/"
                                     << "http://127.0.0.1:9/graphql/";
    }
    void application() {
        QFETCH(QVariant, velmor_url);
        QFETCH(QVariant, graphql_url);
        QFETCH(QString, want_velmor);
        QFETCH(QString, want_graphql);
        // The default is shared by the whole process, so it is saved here and put back once the
        // application is built. That happens before the first QCOMPARE on purpose: a failing one
        // returns at once and would leave the changed default to later tests.
        const std::string previous = default_velmor_url();
        set_default_velmor_url("http://127.0.0.1:9/");
        auto text = [](const QVariant& v) -> std::optional<std::string> {
            if (v.isNull()) return std::nullopt;
            return v.toString().toStdString();
        };
        const VelmorApplication app("app-7", "", text(velmor_url), "rest", text(graphql_url));
        set_default_velmor_url(previous);
        QCOMPARE(app.app_id, std::string("app-7"));
        QCOMPARE(app.backend, std::string("rest"));
        QCOMPARE(QString::fromStdString(app.velmor_url), want_velmor);
        QCOMPARE(QString::fromStdString(app.graphql_url), want_graphql);
        // The shorter call leaves out the backend, which then is "auto" and not the "rest" given
        // above.
        QCOMPARE(VelmorApplication("a", "s", std::string(want_velmor.toStdString())).backend,
                 std::string("auto"));
    }

    void id_text_data() {
        QTest::addColumn<QString>("id");  // JSON
        QTest::addColumn<QString>("text");  // empty: fails
        QTest::newRow("number") << "42" << "42";
        QTest::newRow("negative") << "-3" << "-3";
        // A whole number that arrives as a double must give the same text as the integer, or one
        // object would be known by two ids.
        QTest::newRow("whole float has no .0") << "1201.0" << "1201";
        // 2^64 - 1 is written out in full, neither wrapped to -1 nor turned into a rounded
        // floating-point form.
        QTest::newRow("big unsigned") << "18446744073709551615" << "18446744073709551615";
        QTest::newRow("text stays") << "\"b7f3e1c0\"" << "b7f3e1c0";
        // Text is never read as a number, so the leading zeros stay.
        QTest::newRow("numeric text stays") << "\"007\"" << "007";
        QTest::newRow("null fails") << "null" << "";
        QTest::newRow("list fails") << "[1]" << "";
    }
    void id_text() {
        QFETCH(QString, id);
        QFETCH(QString, text);
        const Json value = parse_json(id.toStdString());
        if (text.isEmpty()) {
            // The namespace has to be written out: inside the class the plain name id_text means
            // this test method, which hides the free function.
            QVERIFY_THROWS_EXCEPTION(ValueError, velmor::id_text(value));
        } else {
            QCOMPARE(QString::fromStdString(velmor::id_text(value)), text);
        }
    }

    void request_layer_errors() {
        const char* kind = nullptr;
        // Thrown and caught as the base type, so the check shows that kind() still gives the name
        // of the actual class. what_of sets `kind` on each call, so nothing is left over from the
        // one before.
        what_of([] { throw VelmorApplicationNotRegistered(); }, kind);
        QCOMPARE(QString(kind), QString("VelmorApplicationNotRegistered"));
        what_of([] { throw NoEndpointOrIdsProvided(); }, kind);
        QCOMPARE(QString(kind), QString("NoEndpointOrIdsProvided"));
    }
};

// This variant runs without a GUI application, which is enough because the tests use no GUI
// classes. As the class has Q_OBJECT and is defined in a .cpp, its moc output must be included
// after it.
VELMOR_TEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
