/*
 * Holds the member side of the devservice: follows, laps, log files, presets, ratings and alert
 * messages, plus the demo rows for them. The MemberApi constructor gives each collection its rules
 * as lambdas, and add_routes binds request paths to those collections, with the shared helpers
 * turning a selected row into a reply. State lives in the store reached through ApiContext, so
 * handlers share rows by table name and a write by one is seen by the next request. An upload
 * takes two steps: a slot is handed out first, then a log file is registered against it. The seed
 * functions write straight into the tables, past the form checks, and read users, events, devices
 * and venues that must already be there.
 */
#include "devservice/rest_members.h"

#include "core/errors.h"
#include "devservice/lap_timing.h"

#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace velmor::dev {

namespace {

// The preset types the service knows (the mapping types of the client).
const char* const PRESET_TYPES[] = {"analog",      "can",          "obd2",          "velmor_dash",
                                    "VC",          "vx_analysis",  "VXP",           "VXT",
                                    "vx_dash",     "Script",       "analog_gauge",  "digital_gauge",
                                    "linear_gauge"};

// Keeps the milliseconds, because demo laps end at fractions of a second; the time is turned to
// UTC first, so the text does not depend on the time zone of the value.
std::string iso_ms(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }




// Events are seen by everybody unless private; private ones only by their creator.
bool event_visible(const ApiContext& ctx, qint64 event_id) {
    // An id without a row answers false, just like a hidden event, so callers give the same reply
    // in both cases.
    const Json* event = ctx.store.row("events", event_id);
    if (!event)
        return false;
    // A flag that is absent or not a boolean counts as public; a real true is what limits the
    // event to its creator.
    const Json flag = value_or_null(*event, "private");
    return !flag.is_boolean() || !flag.get<bool>() || int_of(*event, "user_id") == ctx.store.user_id;
}

// An event device is seen with its event.
const Json* visible_eventdevice(const ApiContext& ctx, qint64 eventdevice_id) {
    // Follows the entry's event_id and applies the event's rule. Null stands for both an unknown
    // entry and a hidden one. The pointer leads into the store's table, so it is meant for use at
    // once.
    const Json* entry = ctx.store.row("eventdevices", eventdevice_id);
    return entry && event_visible(ctx, int_of(*entry, "event_id")) ? entry : nullptr;
}

// Scans the table for the pair and returns the first match. It does not look at visibility;
// entry_of in add_routes asks for that before it calls here.
const Json* find_entry(const ApiContext& ctx, qint64 event_id, qint64 device_id) {
    const auto it = ctx.store.tables.find("eventdevices");
    if (it == ctx.store.tables.end())
        return nullptr;
    for (const auto& [id, row] : it->second.rows) {
        if (int_of(row, "event_id") == event_id && int_of(row, "device_id") == device_id)
            return &row;
    }
    return nullptr;
}

// The follow of follower -> followed, or null.
const Json* find_follow(const ApiContext& ctx, qint64 follower, qint64 followed) {
    // The direction matters: a follow from user 2 to user 5 is not found when asked for 5 and 2. A
    // store without the table answers null, like one without the follow.
    const auto it = ctx.store.tables.find("friendships");
    if (it == ctx.store.tables.end())
        return nullptr;
    for (const auto& [id, row] : it->second.rows) {
        if (int_of(row, "user_id") == follower && int_of(row, "friend_id") == followed)
            return &row;
    }
    return nullptr;
}

// The user in the form of the users route (one form for every answer that holds users), with
// the address of the login's follow of that user when there is one.
Json rendered_user(const Router& router, ApiContext& ctx, const Json& user) {
    // Sends an internal GET through the router rather than building the object here, so the users
    // route must be registered in the same router by the time a request arrives. The reply body is
    // parsed again and its "user" object taken out.
    HttpRequest request;
    request.method = QStringLiteral("GET");
    request.path = path_of("users", user["id"]);
    const HttpReply reply = router.dispatch(request, ctx);
    // Callers pass rows read from the users table, so any other status means the route and the
    // table disagree; that is raised as an error instead of being put into a list as a broken
    // user.
    if (reply.status != 200)
        throw RuntimeError("MemberApi: the users route did not answer a user");
    Json rendered = parse_json(reply.body.toStdString())["user"];
    // The address is that of the login's own follow, whichever user's list is being answered, and
    // it is the one the DELETE route for friendships takes.
    if (const Json* follow = find_follow(ctx, ctx.store.user_id, int_of(user, "id")))
        rendered["friendship_uri"] = url_json(ctx, path_of("friendships", (*follow)["id"]));
    return rendered;
}

// The average and count of the ratings (not the reports) of a preset.
std::pair<Json, qint64> preset_rating(const ApiContext& ctx, qint64 preset_id) {
    // Computed from the ratings table on each call; no total is kept in the preset row that could
    // go stale. No table and no matching row both answer a null average with count 0.
    const auto it = ctx.store.tables.find("ratings");
    if (it == ctx.store.tables.end())
        return {nullptr, 0};
    double sum = 0;
    qint64 count = 0;
    for (const auto& [id, row] : it->second.rows) {
        // A report may carry the rating 0, which would pull the average down if it were counted.
        if (int_of(row, "preset_id") != preset_id || int_of(row, "report") == 1)
            continue;
        sum += static_cast<double>(int_of(row, "rating"));
        ++count;
    }
    // Without this return the mean below would divide by zero.
    if (count == 0)
        return {nullptr, 0};
    // Rounds to two decimals: ratings 5, 4 and 4 sum to 13, 13 / 3 is 4.3333, times 100 rounds to
    // 433, and the answer is 4.33.
    return {std::round(sum / static_cast<double>(count) * 100.0) / 100.0, count};
}

// The comparison is exact and case matters, so "VXP" is accepted and "vxp" is not.
bool known_preset_type(const QString& type) {
    return std::any_of(std::begin(PRESET_TYPES), std::end(PRESET_TYPES),
                       [&](const char* t) { return type == QLatin1String(t); });
}

// The "type" and "search" filters of a preset list.
std::function<bool(const Json&)> preset_filter(const HttpRequest& request,
                                               std::function<bool(const Json&)> also) {
    // Both values are read here and captured by copy, so the returned predicate does not depend on
    // the request. A filter that is absent or blank lets every preset pass.
    const QString type = request.query_value(QStringLiteral("type")).value_or(QString()).trimmed();
    const QString search = request.query_value(QStringLiteral("search")).value_or(QString()).trimmed();
    return [type, search, also = std::move(also)](const Json& p) {
        // The type must match whole, while the search below is a case-insensitive part of the name
        // or of the notes; one of the two is enough.
        if (!type.isEmpty() && text_of(p, "type") != type)
            return false;
        if (!search.isEmpty() && !text_of(p, "name").contains(search, Qt::CaseInsensitive) &&
            !text_of(p, "notes").contains(search, Qt::CaseInsensitive))
            return false;
        // The caller's own condition is asked last and must be a callable function, since an empty
        // std::function throws when called.
        return also(p);
    };
}

// The private event that takes the uploads of the login made outside any event.
qint64 uploads_event(Store& store, const QDateTime& now) {
    // Recognised by its "uploads" flag and owner, not by its title, so renaming the event does not
    // make a second one. Later uploads of the same login land in the event found here.
    for (const auto& [id, row] : store.table("events").rows) {
        if (int_of(row, "user_id") == store.user_id && row.value("uploads", false))
            return id;
    }
    // Start and end are both the moment of the first upload. The private flag makes event_visible
    // hide the event from other logins.
    return store.table("events").insert(Json{{"title", "Uploaded logs"},
                                             {"start_time", iso(now)},
                                             {"end_time", iso(now)},
                                             {"venue_id", nullptr},
                                             {"private", true},
                                             {"user_id", store.user_id},
                                             {"uploads", true}});
}

// The entry of a device in an event, made when the device is not entered yet.
qint64 entry_for(Store& store, qint64 event_id, const Json& device) {
    // Looks for the pair first, so repeated uploads of one device to one event share a single
    // entry and its log files stay together.
    for (const auto& [id, row] : store.table("eventdevices").rows) {
        if (int_of(row, "event_id") == event_id && int_of(row, "device_id") == int_of(device, "id"))
            return id;
    }
    // Inserting can move or add rows, so the device passed in should not be a reference into the
    // store; upload_slot hands over a copy. The entry takes the owner of the device as its own.
    return store.table("eventdevices")
        .insert(Json{{"event_id", event_id},
                     {"device_id", device["id"]},
                     {"name", value_or_null(device, "name")},
                     {"comp_number", ""},
                     {"user_id", device["user_id"]},
                     {"channels", standard_channels()},
                     {"processor_instance_host", nullptr}});
}

// First step of an upload: checks the device and the event, finds or makes the entry, stores a
// slot and answers its key and address. Each refusal comes before the first insert, so a rejected
// request leaves no event, entry or slot behind.
HttpReply upload_slot(const HttpRequest& request, ApiContext& ctx) {
    const auto device_id = parse_id(request.query_value(QStringLiteral("device_id")).value_or(QString()).trimmed());
    if (!device_id)
        return HttpReply::field_errors(Json{{"device_id", Json::array({"can't be blank"})}});
    const Json* device = ctx.store.row("devices", *device_id);
    // An unknown device and one of another user get the same message, so the answer does not tell
    // which of the two it was.
    if (!device || int_of(*device, "user_id") != ctx.store.user_id)
        return HttpReply::field_errors(Json{{"device_id", Json::array({"is not one of your devices"})}});
    qint64 event_id = -1;
    // The uploads event is used when the parameter is absent. A value that is present but
    // unreadable, unknown or hidden is an error and does not fall back to that event.
    if (const auto event_text = request.query_value(QStringLiteral("event_id"))) {
        const auto id = parse_id(event_text->trimmed());
        if (!id || !event_visible(ctx, *id))
            return HttpReply::field_errors(Json{{"event_id", Json::array({"does not exist"})}});
        event_id = *id;
    } else {
        event_id = uploads_event(ctx.store, ctx.now);
    }
    const Json device_row = *device;  // the entry may grow the tables
    const qint64 entry = entry_for(ctx.store, event_id, device_row);
    // The key is built from the UTC date and twelve hex digits of a fresh UUID, for example
    // uploads/2024/05/11/3f9a0c12b7de.csv. The random part keeps two uploads of the same day
    // apart.
    const QString file_key = QStringLiteral("uploads/%1/%2.csv")
                                 .arg(ctx.now.toUTC().toString(QStringLiteral("yyyy/MM/dd")),
                                      QUuid::createUuid().toString(QUuid::Id128).left(12));
    // The row ties the key to this login and entry. The logfiles collection looks it up on
    // registration and turns "registered" to true, which is how a key is used up.
    ctx.store.table("uploadslots").insert(Json{{"file_key", file_key.toStdString()},
                                               {"eventdevice_id", entry},
                                               {"user_id", ctx.store.user_id},
                                               {"registered", false}});
    Json slot = Json::object();
    slot["file_key"] = file_key.toStdString();
    slot["eventdevice_id"] = entry;
    // A slot that has no log file yet is answered with -1; the registration stores 1 in the log
    // file's row.
    slot["status"] = -1;
    // The upload address uses its own base when one is set and the service's base otherwise; the
    // key is appended unchanged in both cases.
    slot["upload_url"] = ((ctx.upload_base.isEmpty() ? ctx.base : ctx.upload_base) + QStringLiteral("/uploads/") + file_key).toStdString();
    return HttpReply::json(200, Json{{"logfile", slot}});
}

// The samples of a lap at 10 Hz as JSON lines ("application/x-json-stream"), one object
// {"values": [{"name": channel, "value": number}, ...]} per sample (devservice/lap_timing.h): a
// lap of the demo is cut from its session, driven again and timed by the lap timer (its
// "trace"); an uploaded lap keeps its own lines. The lap's time in "Interval" (ms from the lap's
// first sample), a speed, engine and driver trace, the position around the venue ("Latitude",
// "Longitude"), the lap timing channels, and last {"name": "Position", "latitude": ...,
// "longitude": ...} when the lap has a position.
HttpReply lap_data_reply(const Json& lap, const ApiContext& ctx) {
    // Chooses the source by what the row holds: stored lines come first, then a trace to be driven
    // again. A lap with neither gets status 200 and an empty body.
    HttpReply reply;
    reply.status = 200;
    reply.content_type = "application/x-json-stream";
    if (lap.contains("lines") && lap["lines"].is_string()) {
        reply.body = QByteArray::fromStdString(lap["lines"].get<std::string>());
    } else if (lap.contains("trace") && lap["trace"].is_object()) {
        const Json& trace = lap["trace"];
        // The trace holds the plan's numbers and a venue_id, as seed_laps wrote it. The venue row
        // is put back from the store at request time; when it is not found, the plan stays as
        // from_json made it.
        SessionPlan plan = SessionPlan::from_json(trace);
        if (const Json* venue = ctx.store.row("venues", value_or_null(trace, "venue_id")))
            plan.venue = *venue;
        // One trace describes a whole session, so lap_index says which of its laps is wanted; a
        // trace without the index means the first lap, 0.
        reply.body = session_lap_lines(plan, static_cast<size_t>(trace.value("lap_index", 0)));
    }
    return reply;
}
}  // namespace

// Gives each collection its rules. The lambdas capture nothing and take all they need from the
// row, the form and the context, so they do not depend on this object's address. In a complete
// function, an entry added to errors marks the row as refused, under the name of the field it
// concerns.
MemberApi::MemberApi() {
    // Friendships: one user following another; ended by the follower only.
    friendships_.set_names("friendships", "friendship");
    // The form names the followed user "user_id", while the row keeps it as "friend_id"; the row's
    // own "user_id" is the follower. That is why the errors below are filed under "user_id" though
    // they speak of friend_id.
    friendships_.fields = {{QStringLiteral("user_id"), "friend_id", FieldKind::Id, true}};
    friendships_.owner_key = "user_id";
    friendships_.path = [](const Json& row) { return path_of("friendships", row["id"]); };
    friendships_.render = [](const Json& row, const ApiContext& ctx) {
        Json f = Json::object();
        f["id"] = row["id"];
        f["user_id"] = row["user_id"];
        f["user_uri"] = url_json(ctx, path_of("users", row["user_id"]));
        f["friend_id"] = row["friend_id"];
        f["friend_uri"] = url_json(ctx, path_of("users", row["friend_id"]));
        return f;
    };
    friendships_.complete = [](Json& row, const FormFields&, bool creating, const ApiContext& ctx, Json& errors) {
        // The follower is the login and is not taken from the form. It has to be set before the
        // checks below, because the tests for oneself and for an existing follow read it.
        if (creating)
            row["user_id"] = ctx.store.user_id;
        // The followed user may be named by its account id (what the client's follow list keys
        // users by) as well as by its user id.
        for (const auto& [id, other] : ctx.store.tables["users"].rows) {
            // The number is tried as an account id first. If friend_id is 7 and the user with id 3
            // has account_id 7, the row is changed to 3; when no account matches, 7 is kept as a
            // user id.
            if (other.contains("account_id") && other["account_id"].is_number() &&
                int_of(other, "account_id") == int_of(row, "friend_id")) {
                // The loop has to stop here: its condition reads friend_id, which has just
                // changed, so going on could translate the new id a second time as some other
                // user's account id.
                row["friend_id"] = id;
                break;
            }
        }
        // The checks form one chain, so at most one error is set, and the test for an unknown user
        // comes first.
        const qint64 followed = int_of(row, "friend_id");
        if (!ctx.store.row("users", followed))
            errors["user_id"] = Json::array({"does not exist"});
        else if (followed == int_of(row, "user_id"))
            errors["user_id"] = Json::array({"can't be yourself"});
        else if (creating && find_follow(ctx, int_of(row, "user_id"), followed))
            errors["user_id"] = Json::array({"is already followed"});
    };

    // Laps: recorded by the service from the telemetry; read only, seen with their event.
    laps_.set_names("laps", "lap");
    // The collection sets no form fields and no complete function, and add_routes gives laps GET
    // routes only.
    laps_.path = [](const Json& row) { return path_of("laps", row["id"]); };
    laps_.visible = [](const Json& row, const ApiContext& ctx) {
        return visible_eventdevice(ctx, int_of(row, "eventdevice_id")) != nullptr;
    };
    // Groups the laps by event device and then counts up by lap number, so the laps of one car
    // stay together in the order driven.
    laps_.before = [](const Json& a, const Json& b) {
        if (int_of(a, "eventdevice_id") != int_of(b, "eventdevice_id"))
            return int_of(a, "eventdevice_id") < int_of(b, "eventdevice_id");
        return int_of(a, "lap_number") < int_of(b, "lap_number");
    };
    laps_.render = [](const Json& row, const ApiContext& ctx) {
        const QString path = path_of("laps", row["id"]);
        Json l = Json::object();
        l["id"] = row["id"];
        l["URI"] = url_json(ctx, path);
        // Points at the /laps/{}/data route of add_routes; the samples are fetched apart, so a
        // list of laps stays small.
        l["raw_data_uri"] = url_json(ctx, path + QStringLiteral("/data"));
        l["lap_number"] = row["lap_number"];
        l["end_time"] = row["end_time"];
        l["aggregates"] = value_or_null(row, "aggregates");
        l["lap_time"] = row["lap_time"];
        l["eventdevice_uri"] = url_json(ctx, path_of("eventdevices", row["eventdevice_id"]));
        return l;
    };

    // Log files: an uploaded log registered for an event device; seen by their uploader only.
    logfiles_.set_names("logfiles", "logfile");
    logfiles_.fields = {
        {QStringLiteral("file_key"), "file_key", FieldKind::Text, true},
        {QStringLiteral("eventdevice_id"), "eventdevice_id", FieldKind::Id, true},
        {QStringLiteral("source"), "source", FieldKind::Text, true},
        {QStringLiteral("source_ver"), "source_ver", FieldKind::Text, true},
    };
    logfiles_.owner_key = "user_id";
    logfiles_.path = [](const Json& row) { return path_of("logfiles", row["id"]); };
    // The event plays no part here: even in a public event a log file is shown to nobody but its
    // uploader.
    logfiles_.visible = [](const Json& row, const ApiContext& ctx) {
        return int_of(row, "user_id") == ctx.store.user_id;
    };
    // Newest first. Equal times are settled by the higher id, which gives every pair of different
    // rows a fixed order, so pages of the list do not shift between requests.
    logfiles_.before = [](const Json& a, const Json& b) {
        const QDateTime ta = time_of(a, "created");
        const QDateTime tb = time_of(b, "created");
        if (ta != tb)
            return ta > tb;
        return int_of(a, "id") > int_of(b, "id");
    };
    logfiles_.render = [](const Json& row, const ApiContext& ctx) {
        // Either row may have been removed since the registration. The stored ids are still
        // answered then, while the address and title or name become null instead of pointing at
        // nothing.
        const Json* event = ctx.store.row("events", int_of(row, "event_id"));
        const Json* device = ctx.store.row("devices", int_of(row, "device_id"));
        Json f = Json::object();
        f["id"] = row["id"];
        f["URI"] = url_json(ctx, path_of("logfiles", row["id"]));
        f["file_key"] = row["file_key"];
        f["eventdevice_id"] = row["eventdevice_id"];
        f["status"] = row["status"];
        // The slot answer carries the address under the same key; a registered log has its upload
        // behind it, so the key stays and its value is null.
        f["upload_url"] = nullptr;
        f["event_id"] = value_or_null(row, "event_id");
        f["event_url"] = event ? url_json(ctx, path_of("events", row["event_id"])) : Json(nullptr);
        f["event_title"] = event ? value_or_null(*event, "title") : Json(nullptr);
        f["device_id"] = value_or_null(row, "device_id");
        f["device_url"] = device ? url_json(ctx, path_of("devices", row["device_id"])) : Json(nullptr);
        f["device_name"] = device ? value_or_null(*device, "name") : Json(nullptr);
        f["source"] = value_or_null(row, "source");
        f["source_ver"] = value_or_null(row, "source_ver");
        f["created"] = value_or_null(row, "created");
        return f;
    };
    // Second step of an upload. It returns at the first failed check, because the later ones need
    // what the earlier ones found: no slot means no event device to compare, and no entry means no
    // event or device to copy.
    logfiles_.complete = [](Json& row, const FormFields&, bool, const ApiContext& ctx, Json& errors) {
        // Only a slot handed to this login, for this event device, and only once.
        Json* slot = nullptr;
        // Another login's key is treated as not found, since the owner is part of the match. The
        // pointer leads to the stored slot itself, not to a copy, so that it can be marked as used
        // further down.
        for (auto& [id, candidate] : ctx.store.table("uploadslots").rows) {
            if (text_of(candidate, "file_key") == text_of(row, "file_key") &&
                int_of(candidate, "user_id") == ctx.store.user_id)
                slot = &candidate;
        }
        if (!slot) {
            errors["file_key"] = Json::array({"is not an upload of yours"});
            return;
        }
        // The client sends back the entry it was given with the slot; a different one would attach
        // the log to a car or event that the slot was not made for.
        if (int_of(*slot, "eventdevice_id") != int_of(row, "eventdevice_id")) {
            errors["eventdevice_id"] = Json::array({"does not match the upload"});
            return;
        }
        if (slot->value("registered", false)) {
            errors["file_key"] = Json::array({"has already been registered"});
            return;
        }
        // The entry existed when the slot was handed out but may have been deleted in between, so
        // it is looked up again before its fields are copied.
        const Json* entry = ctx.store.row("eventdevices", int_of(row, "eventdevice_id"));
        if (!entry) {
            errors["eventdevice_id"] = Json::array({"does not exist"});
            return;
        }
        (*slot)["registered"] = true;
        // Owner, event and device are taken from the login and the entry, not from the form. They
        // are copied into the row, so rendering a log file needs no look at the entry. The slot is
        // marked as used after all the checks above have passed, so one they refuse can be tried
        // again.
        row["user_id"] = ctx.store.user_id;
        row["event_id"] = (*entry)["event_id"];
        row["device_id"] = (*entry)["device_id"];
        row["status"] = 1;  // queued for processing
        row["created"] = iso(ctx.now);
    };

    // Presets: shared ones are seen by everybody, private ones by their owner only.
    presets_.set_names("presets", "preset");
    presets_.fields = {
        {QStringLiteral("name"), "name", FieldKind::Text, true},
        {QStringLiteral("notes"), "notes"},
        {QStringLiteral("preset_data"), "preset_data", FieldKind::Text, true},
        {QStringLiteral("type"), "type", FieldKind::Text, true},
        {QStringLiteral("private"), "private", FieldKind::Flag},
    };
    presets_.owner_key = "user_id";
    presets_.path = [](const Json& row) { return path_of("presets", row["id"]); };
    // A row without the flag counts as shared, matching the default that a new preset gets in the
    // complete function.
    presets_.visible = [](const Json& row, const ApiContext& ctx) {
        return !row.value("private", false) || int_of(row, "user_id") == ctx.store.user_id;
    };
    // Most recently changed first.
    presets_.before = [](const Json& a, const Json& b) {
        // Sorts by "updated", not "created", so editing an old preset brings it to the top; the
        // higher id settles equal times.
        const QDateTime ta = time_of(a, "updated");
        const QDateTime tb = time_of(b, "updated");
        if (ta != tb)
            return ta > tb;
        return int_of(a, "id") > int_of(b, "id");
    };
    presets_.render = [](const Json& row, const ApiContext& ctx) {
        // The rating is worked out anew for each answer, so a rating posted a moment ago already
        // counts. The average is null, not 0, when nobody has rated the preset.
        const auto [rating, count] = preset_rating(ctx, int_of(row, "id"));
        Json p = Json::object();
        p["id"] = row["id"];
        p["URI"] = url_json(ctx, path_of("presets", row["id"]));
        p["name"] = value_or_null(row, "name");
        p["notes"] = value_or_null(row, "notes");
        p["preset_data"] = value_or_null(row, "preset_data");
        p["type"] = value_or_null(row, "type");
        p["private"] = row.value("private", false);
        p["rating"] = rating;
        p["rating_count"] = count;
        p["user_uri"] = url_json(ctx, path_of("users", row["user_id"]));
        p["user_id"] = row["user_id"];
        p["preview_image_url"] = media_url(ctx, "presets", row, "preview_image_name");
        p["updated"] = value_or_null(row, "updated");
        p["created"] = value_or_null(row, "created");
        return p;
    };
    // Runs for new and for changed presets. Unlike the log file checks it does not stop at the
    // first error, so one answer can name a bad type, bad data and a bad picture together.
    presets_.complete = [](Json& row, const FormFields& form, bool creating, const ApiContext& ctx, Json& errors) {
        if (!known_preset_type(text_of(row, "type")))
            errors["type"] = Json::array({"is not a known preset type"});
        // Parsed just to find out whether it is JSON. The result is dropped and the text stays as
        // it was sent, so its formatting survives.
        try {
            (void)parse_json(text_of(row, "preset_data").toStdString());
        } catch (const std::exception&) {
            errors["preset_data"] = Json::array({"is not valid JSON"});
        }
        // Must run before the picture's data is stored, because the condition below reads the
        // error it may have filed under "preview_image_name"; the data is kept when there is no
        // such error and the form holds both a name and data.
        take_image(row, form, QStringLiteral("preset"), QStringLiteral("preview_image"), "preview_image_name",
                   errors);
        // The picture itself, served again below /media/presets/.
        if (!errors.contains("preview_image_name") && !form_value(form, QStringLiteral("preset[preview_image_name]")).isEmpty())
            if (const QString data = form_value(form, QStringLiteral("preset[preview_image_data]")); !data.isEmpty())
                row["preview_image_data"] = data.toStdString();
        // Owner and creation time are set once. A change leaves them alone, so editing cannot move
        // a preset to another user or make it look new.
        if (creating) {
            row["user_id"] = ctx.store.user_id;
            row["created"] = iso(ctx.now);
            if (!row.contains("private"))
                row["private"] = false;
        }
        // Stamped on creation too, so a new preset has both times and sorts correctly at once.
        row["updated"] = iso(ctx.now);
    };
    // Ratings refer to their preset by preset_id; left behind, they would render addresses of a
    // preset that is gone.
    presets_.on_delete = delete_rows_with("ratings", "preset_id");

    // Ratings of presets: one rating and one report per user and preset (a new one replaces the
    // old). A report carries the rating 0.
    ratings_.set_names("ratings", "rating");
    // The preset is not a form field. The route takes it from the path and passes it to the
    // creation, so a form cannot name a different one.
    ratings_.fields = {
        {QStringLiteral("rating"), "rating", FieldKind::Integer, true},
        {QStringLiteral("report"), "report", FieldKind::Integer},
    };
    ratings_.owner_key = "user_id";
    ratings_.path = [](const Json& row) { return path_of("ratings", row["id"]); };
    ratings_.render = [](const Json& row, const ApiContext& ctx) {
        Json r = Json::object();
        r["id"] = row["id"];
        r["URI"] = url_json(ctx, path_of("ratings", row["id"]));
        r["user_id"] = row["user_id"];
        r["rating"] = row["rating"];
        r["report"] = row.value("report", 0);
        r["rateable_type"] = "preset";
        r["rateable_id"] = row["preset_id"];
        r["rateable_uri"] = url_json(ctx, path_of("presets", row["preset_id"]));
        return r;
    };
    // The missing report flag is filled in first, because the allowed range of the rating depends
    // on it and the renderer and the replacement of old ratings read it too.
    ratings_.complete = [](Json& row, const FormFields&, bool, const ApiContext& ctx, Json& errors) {
        if (!row.contains("report"))
            row["report"] = 0;
        const qint64 report = int_of(row, "report");
        const qint64 rating = int_of(row, "rating");
        // A rating of 0 passes with report 1 and is refused with report 0, where the range starts
        // at 1. Any other report value is refused before the rating is looked at.
        if (report != 0 && report != 1)
            errors["report"] = Json::array({"must be 0 or 1"});
        else if (report == 1 && (rating < 0 || rating > 5))
            errors["rating"] = Json::array({"must be between 0 and 5"});
        else if (report == 0 && (rating < 1 || rating > 5))
            errors["rating"] = Json::array({"must be between 1 and 5"});
        // The rater is the login whatever the form says; the replacement of an earlier rating
        // relies on this id.
        row["user_id"] = ctx.store.user_id;
        row["created"] = iso(ctx.now);
    };

    // Alert messages: sent by the pit to the driver of an event device; seen with the event.
    alertmessages_.set_names("alertmessages", "alertmessage");
    alertmessages_.fields = {
        {QStringLiteral("message"), "message", FieldKind::Text, true},
        {QStringLiteral("priority"), "priority", FieldKind::Integer, true},
    };
    alertmessages_.path = [](const Json& row) { return path_of("alertmessages", row["id"]); };
    alertmessages_.visible = [](const Json& row, const ApiContext& ctx) {
        return visible_eventdevice(ctx, int_of(row, "eventdevice_id")) != nullptr;
    };
    // Newest message first, the higher id first when two were sent at the same time.
    alertmessages_.before = [](const Json& a, const Json& b) {
        const QDateTime ta = time_of(a, "send_time");
        const QDateTime tb = time_of(b, "send_time");
        if (ta != tb)
            return ta > tb;
        return int_of(a, "id") > int_of(b, "id");
    };
    alertmessages_.render = [](const Json& row, const ApiContext& ctx) {
        // Looked up just for the device's address, as the message row stores the event device and
        // not the device; the address is null when the entry has gone.
        const Json* entry = ctx.store.row("eventdevices", int_of(row, "eventdevice_id"));
        Json m = Json::object();
        m["id"] = row["id"];
        m["URI"] = url_json(ctx, path_of("alertmessages", row["id"]));
        m["send_time"] = row["send_time"];
        m["ack_time"] = value_or_null(row, "ack_time");
        m["message"] = row["message"];
        m["priority"] = row["priority"];
        m["sender_id"] = row["sender_id"];
        m["eventdevice_uri"] = url_json(ctx, path_of("eventdevices", row["eventdevice_id"]));
        m["device_uri"] = entry ? url_json(ctx, path_of("devices", (*entry)["device_id"])) : Json(nullptr);
        m["user_uri"] = url_json(ctx, path_of("users", row["sender_id"]));
        return m;
    };
    // Sender and send time are stamped on creation alone, so a later change could not alter who
    // sent a message or when. The null ack_time means that it has not been acknowledged yet.
    alertmessages_.complete = [](Json& row, const FormFields&, bool creating, const ApiContext& ctx, Json& errors) {
        // Zero is allowed; there is no upper limit here.
        if (int_of(row, "priority") < 0)
            errors["priority"] = Json::array({"must not be negative"});
        if (creating) {
            row["sender_id"] = ctx.store.user_id;
            row["send_time"] = iso(ctx.now);
            row["ack_time"] = nullptr;
        }
    };
}

// The handlers keep references to this object's collections and to the router, not copies, so both
// must stay alive and in place as long as requests are dispatched. RestApi meets this by holding
// both as members and forbidding copies.
void MemberApi::add_routes(Router& r) const {
    const Router& router = r;
    const auto& friendships = friendships_;
    const auto& laps = laps_;
    const auto& logfiles = logfiles_;
    const auto& presets = presets_;
    const auto& ratings = ratings_;
    const auto& alertmessages = alertmessages_;

    // Follow lists of a user, answered as pages of users.
    auto follow_list = [&router](bool followers) {
        // The direction is captured by value, because the parameter of the outer lambda is gone by
        // the time a request is handled; the router itself lives on and is captured by reference.
        return [&router, followers](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
            const Json* user = find_user(ctx, a[0]);
            if (!user)
                return not_found();
            const qint64 uid = int_of(*user, "id");
            std::vector<const Json*> rows;
            for (const auto& [id, follow] : ctx.store.table("friendships").rows) {
                const qint64 from = int_of(follow, "user_id");
                const qint64 to = int_of(follow, "friend_id");
                // Picks the side of the follow that must be the asked user; the other side is
                // listed. With a follow from 2 to 5, the followers of 5 contain user 2 and the
                // friendships of 2 contain user 5.
                if ((followers ? to : from) != uid)
                    continue;
                // A follow whose other user has no row is left out, since rendered_user needs a
                // user that the users route can answer.
                if (const Json* other = ctx.store.row("users", followers ? from : to))
                    rows.push_back(other);
            }
            return page_reply("users", rows, [&](const Json& u) { return rendered_user(router, ctx, u); }, req,
                              ctx);
        };
    };
    // Answers users, not follow rows, unlike /api/v1/friendships below, which answers the follow
    // rows of the login.
    r.add("GET", "/api/v1/users/{}/friendships", follow_list(false));
    r.add("GET", "/api/v1/users/{}/followers", follow_list(true));

    // The friendships collection sets no visible rule, so the filter for the login's own follows
    // is given here.
    r.add("GET", "/api/v1/friendships", [&friendships](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        const qint64 me = ctx.store.user_id;
        return list_reply(friendships,
                          select_rows(friendships, ctx, [me](const Json& f) { return int_of(f, "user_id") == me; }),
                          req, ctx);
    });
    r.add("POST", "/api/v1/friendships", [&friendships](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        return create_reply(friendships, req, ctx);
    });
    r.add("GET", "/api/v1/friendships/{}", [&friendships](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        return get_reply(friendships, a[0], ctx);
    });
    r.add("DELETE", "/api/v1/friendships/{}", [&friendships](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        return delete_reply(friendships, a[0], ctx);
    });

    // The event device is checked before the laps are selected, so a hidden or unknown one answers
    // not found rather than an empty list.
    r.add("GET", "/api/v1/eventdevices/{}/laps", [&laps](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
        const auto id = parse_id(a[0]);
        if (!id || !visible_eventdevice(ctx, *id))
            return not_found();
        return list_reply(laps, select_rows(laps, ctx, [&](const Json& l) { return int_of(l, "eventdevice_id") == *id; }),
                          req, ctx);
    });
    r.add("GET", "/api/v1/laps/{}", [&laps](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        return get_reply(laps, a[0], ctx);
    });
    // A lap finished live, at the web host's address the client builds for it from the event,
    // the device and the lap's number.
    r.add("GET", "/event/{}/device/{}/lap/{}", [](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        // All three parts must read as numbers; the last is the lap's number within the event
        // device, not the id of the lap's row.
        const auto event = parse_id(a[0]);
        const auto device = parse_id(a[1]);
        const auto number = parse_id(a[2]);
        if (!event || !device || !number) return not_found();
        // Goes on to further entries when one has no such lap, in case the device is entered more
        // than once in the event. Hidden entries are passed over, so they end in the same not
        // found.
        for (const auto& [entry_id, entry] : ctx.store.tables["eventdevices"].rows) {
            if (int_of(entry, "event_id") != *event || int_of(entry, "device_id") != *device ||
                !visible_eventdevice(ctx, entry_id))
                continue;
            for (const auto& [lap_id, lap] : ctx.store.tables["laps"].rows)
                if (int_of(lap, "eventdevice_id") == entry_id && int_of(lap, "lap_number") == *number)
                    return lap_data_reply(lap, ctx);
        }
        return not_found();
    });
    // Uses the collection's visible rule through find_visible, so the samples are open to the same
    // logins as the lap itself. An unreadable id is treated as an unknown lap.
    r.add("GET", "/api/v1/laps/{}/data", [&laps](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        const auto id = parse_id(a[0]);
        const Json* lap = id ? find_visible(laps, *id, ctx) : nullptr;
        return lap ? lap_data_reply(*lap, ctx) : not_found();
    });

    // A GET that writes: it stores a slot and may add an event and an entry, so asking twice gives
    // two slots. It is registered ahead of /logfiles/{}, whose placeholder could take the word
    // "new" as well.
    r.add("GET", "/api/v1/logfiles/new",
          [](const HttpRequest& req, const QStringList&, ApiContext& ctx) { return upload_slot(req, ctx); });
    // No extra filter is passed, because the visible rule of the collection already names the
    // uploader.
    r.add("GET", "/api/v1/logfiles", [&logfiles](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        return list_reply(logfiles, select_rows(logfiles, ctx), req, ctx);
    });
    r.add("POST", "/api/v1/logfiles", [&logfiles](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        return create_reply(logfiles, req, ctx);
    });
    r.add("GET", "/api/v1/logfiles/{}", [&logfiles](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        return get_reply(logfiles, a[0], ctx);
    });

    // Leaves out the login's own presets; those are listed through /users/{}/presets with the
    // login as the user.
    r.add("GET", "/api/v1/presets", [&presets](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        const qint64 me = ctx.store.user_id;
        return list_reply(presets,
                          select_rows(presets, ctx,
                                      preset_filter(req, [me](const Json& p) { return int_of(p, "user_id") != me; })),
                          req, ctx);
    });
    // Lists the presets of one user with the same type and search filters. The visible rule still
    // applies, so private ones appear when the login asks for its own list.
    r.add("GET", "/api/v1/users/{}/presets", [&presets](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
        const Json* user = find_user(ctx, a[0]);
        if (!user)
            return not_found();
        const qint64 uid = int_of(*user, "id");
        return list_reply(presets,
                          select_rows(presets, ctx,
                                      preset_filter(req, [uid](const Json& p) { return int_of(p, "user_id") == uid; })),
                          req, ctx);
    });
    add_record_routes(r, "/api/v1/presets", presets);

    // Creates the new rating first and then clears the old one. The order matters: a refused form
    // returns before anything is erased, so the earlier rating survives.
    auto rate = [&presets, &ratings](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
        const auto id = parse_id(a[0]);
        if (!id || !find_visible(presets, *id, ctx))
            return not_found();
        // The preset's id comes from the path and is handed over as a fixed value of the new row,
        // beside the form's fields.
        HttpReply reply = create_reply(ratings, req, ctx, Json{{"preset_id", *id}});
        // Status 302 is how a successful creation is told apart here; after any other status the
        // last row of the table would not be the new rating.
        if (reply.status == 302) {
            // The new rating (or report) replaces the login's earlier one of the same kind.
            auto& rows = ctx.store.table("ratings").rows;
            // The rows are ordered by id, so the last one is the newest, provided that inserts
            // hand out growing ids. Nothing may be inserted into the table between the creation
            // and this line.
            const qint64 newest = rows.rbegin()->first;
            const qint64 kind = int_of(rows.rbegin()->second, "report");
            const qint64 me = ctx.store.user_id;
            // Rating and report are kept apart by kind: a second rating of 2 removes the same
            // user's earlier 4 but leaves that user's report of the preset in place. The new row
            // is excluded by its id, as it matches everything else.
            std::erase_if(rows, [&](const auto& entry) {
                return entry.first != newest && int_of(entry.second, "preset_id") == *id &&
                       int_of(entry.second, "user_id") == me && int_of(entry.second, "report") == kind;
            });
        }
        return reply;
    };
    // One handler serves both spellings of the path, "presets" and "preset", so they cannot drift
    // apart.
    r.add("POST", "/api/v1/presets/{}/ratings", rate);
    r.add("POST", "/api/v1/preset/{}/ratings", rate);
    r.add("GET", "/api/v1/ratings/{}", [&ratings](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        return get_reply(ratings, a[0], ctx);
    });

    // The event device of a device in an event, when the login may see the event.
    auto entry_of = [](const QStringList& a, const ApiContext& ctx) -> const Json* {
        // The event's visibility is settled before the entry is searched. Unreadable ids, a hidden
        // event and a device that is not entered all give null, which both routes below answer as
        // not found.
        const auto event_id = parse_id(a[0]);
        const auto device_id = parse_id(a[1]);
        if (!event_id || !device_id || !event_visible(ctx, *event_id))
            return nullptr;
        return find_entry(ctx, *event_id, *device_id);
    };
    // The lookup lambda is captured by value here and in the POST route, since it is a local of
    // add_routes and would be gone when a request arrives.
    r.add("GET", "/api/v1/events/{}/devices/{}/alertmessages",
          [&alertmessages, entry_of](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
              const Json* entry = entry_of(a, ctx);
              if (!entry)
                  return not_found();
              const qint64 entry_id = int_of(*entry, "id");
              return list_reply(alertmessages, select_rows(alertmessages, ctx, [entry_id](const Json& m) {
                                    return int_of(m, "eventdevice_id") == entry_id;
                                }),
                                req, ctx);
          });
    r.add("POST", "/api/v1/events/{}/devices/{}/alertmessages",
          [&alertmessages, entry_of](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
              const Json* entry = entry_of(a, ctx);
              if (!entry)
                  return not_found();
              // The event device is fixed from the path; the form supplies the text and priority,
              // and the complete function adds the sender and time.
              return create_reply(alertmessages, req, ctx, Json{{"eventdevice_id", (*entry)["id"]}});
          });
    r.add("GET", "/api/v1/alertmessages/{}", [&alertmessages](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        return get_reply(alertmessages, a[0], ctx);
    });
}

// ---------------------------------------------------------------------------------------------
// Demo data

namespace {

// A repeatable value in [0, 1) for a pair of numbers.
double noise(qint64 a, qint64 b) {
    // Takes the fractional part of a scaled sine. It keeps no state, so the same pair gives the
    // same value on each run and the demo stays the same. Subtracting the floor keeps negative
    // values in range: -3.25 becomes -3.25 + 4 = 0.75.
    const double x = std::sin(static_cast<double>(a) * 12.9898 + static_cast<double>(b) * 78.233) * 43758.5453;
    return x - std::floor(x);
}

// Answers -1 when no user has the name; callers that must leave such a user out test for an id
// above 0.
qint64 user_named(Store& store, const char* username) {
    for (const auto& [id, row] : store.table("users").rows) {
        if (text_of(row, "username") == QLatin1String(username))
            return id;
    }
    return -1;
}

// Sessions of eight flying laps, one session every 75 minutes from 20 minutes after the start,
// for every event device of an event that has begun; laps end no later than the event's end and
// now. Each session is driven around the event's venue and timed by the lap timer
// (devservice/lap_timing.h): the laps, their times and ends are the timer's.
void seed_laps(Store& store, const QDateTime& now) {
    // Works in two stages per session: target lap times go into a plan, then session_laps drives
    // the plan and its measured times become the rows. The plan's numbers are stored with each
    // lap, so lap_data_reply can produce the samples later.
    auto& laps = store.table("laps");
    const auto entries = store.table("eventdevices").rows;  // copied: the loop inserts elsewhere
    for (const auto& [entry_id, entry] : entries) {
        const Json* event = store.row("events", int_of(entry, "event_id"));
        if (!event)
            continue;
        const QDateTime start = time_of(*event, "start_time");
        // For an event that is still running this is the present moment, so no lap ends in the
        // future.
        const QDateTime limit = std::min(time_of(*event, "end_time"), now);
        if (!start.isValid() || start >= limit)
            continue;
        const Json* venue = store.row("venues", value_or_null(*event, "venue_id"));
        const Json* device = store.row("devices", int_of(entry, "device_id"));
        const bool kart = device && text_of(*device, "name").contains(QLatin1String("Kart"));
        // A venue that is absent or has no numeric length is taken as 1.15 km, so such events
        // still get laps.
        const double length_km = venue && (*venue)["length"].is_number() ? (*venue)["length"].get<double>() : 1.15;
        // Other cars run between 131 and 143 km/h. The value hangs on the entry's id, so a car
        // keeps its pace over all sessions and differs from the other cars.
        const double speed_kmh = kart ? 64.0 : 131.0 + 12.0 * noise(entry_id, 0);
        // Kilometres over kilometres per hour, times 60, gives minutes: 1.15 km at 64 km/h is
        // 1.078 minutes, or about 64.7 seconds.
        const double base_min = length_km / speed_kmh * 60.0;
        // Counts on through all sessions of an entry, so a number occurs once per event device;
        // the live lap route finds laps by it.
        qint64 lap_number = 0;
        for (int session = 0; session < 6; ++session) {
            // The session with index 2 starts 20 + 2 * 75 = 170 minutes after the event does.
            const QDateTime first_start = start.addSecs(20 * 60 + session * 75 * 60);
            // Later sessions start later still, so the loop can end here instead of skipping one.
            if (first_start >= limit)
                break;
            SessionPlan plan;
            plan.venue = venue ? *venue : Json(nullptr);
            plan.max_rpm = kart ? 14200.0 : 7400.0;
            plan.phase = 0.37 * static_cast<double>(entry_id + session);
            plan.laps_before = static_cast<int>(lap_number);
            for (int lap = 0; lap < 8; ++lap) {
                // The first lap of a session is on cold tyres; the pace improves over the day.
                const double factor = 1.0 + 0.035 * noise(entry_id, lap_number + lap) + (lap == 0 ? 0.05 : 0.0) -
                                      0.004 * session;
                // With the base of 64.6875 s, a noise of 0 and the first session, lap 0 has the
                // factor 1.05 and gets 67.922 s. These are targets for the drive; the times stored
                // further down come from the timer.
                plan.lap_seconds.push_back(round_to(base_min * factor * 60.0, 0.001));
            }
            const std::vector<LapSpan> timed = session_laps(plan);
            if (timed.empty())
                continue;
            // The lap rows name the session's venue rather than holding it.
            Json trace = plan.numbers_json();
            // The counterpart of lap_data_reply, which reads this id to put the venue back into
            // the plan. The id is null when the event has no known venue.
            trace["venue_id"] = venue ? (*venue)["id"] : Json(nullptr);
            // The session's clock starts where its first lap starts at the session's time.
            const double origin_ms = timed.front().start_ms;
            for (size_t i = 0; i < timed.size(); ++i) {
                const LapSpan& span = timed[i];
                // If the first timed lap starts at 4000 ms on the session's clock, a lap that
                // starts at 70000 and takes 65000 ends 131000 ms after first_start.
                const QDateTime end = first_start.addMSecs(std::llround(span.start_ms - origin_ms + span.lap_ms));
                // The laps come in order of time, so the first one past the limit ends the
                // session. The number is raised after this test, so cut laps use none up and leave
                // no gap.
                if (end > limit)
                    break;
                ++lap_number;
                // The one trace object is reused for the whole session; just the index changes
                // before each row is written.
                trace["lap_index"] = i;
                laps.insert(Json{{"eventdevice_id", entry_id},
                                 {"lap_number", lap_number},
                                 {"end_time", iso_ms(end)},
                                 {"lap_time", lap_minutes_answered(span.lap_minutes)},
                                 {"aggregates", span.aggregates},
                                 {"trace", trace}});
            }
        }
    }
}

// The data is stored as compact JSON text, the form that the presets collection expects and
// parses. The preview is a Json value so that null can stand for a preset without a picture.
Json preset_row(qint64 user_id, const char* name, const char* notes, const char* type, const Json& data,
                bool is_private, Json preview, const char* created, const char* updated) {
    return Json{{"user_id", user_id},       {"name", name},
                {"notes", notes},           {"preset_data", to_compact_json(data)},
                {"type", type},             {"private", is_private},
                {"preview_image_name", preview}, {"created", created},
                {"updated", updated}};
}

}  // namespace

// Reads the users, events, devices, venues and event devices, so those must be seeded first. It
// does not look for rows of an earlier call; each call inserts its rows again.
void seed_members(Store& store, const QDateTime& now) {
    const qint64 me = store.user_id;
    const qint64 kit = user_named(store, "kfarrow");
    const qint64 lina = user_named(store, "lostberg");
    const qint64 rory = user_named(store, "rmacallan");

    auto& follows = store.table("friendships");
    for (const auto& [from, to] : std::vector<std::pair<qint64, qint64>>{
             {me, kit}, {me, lina}, {kit, me}, {lina, me}, {rory, kit}, {rory, me}, {lina, kit}}) {
        // A pair with a user who was not found, marked by -1, is left out; the remaining follows
        // are still made.
        if (from > 0 && to > 0)
            follows.insert(Json{{"user_id", from}, {"friend_id", to}});
    }

    seed_laps(store, now);

    // Log files of the demo user: one per entry of the demo user's devices in an event that has
    // begun, the newest still being processed and one that the service could not read.
    auto& logfiles = store.table("logfiles");
    const char* const sources[][2] = {{"VBOX", "2.3.1"}, {"AiM", "1.8.0"}, {"MoTeC", "1.2.4"}};
    // Counts the log files written, not the entries seen, so the choice of source and status does
    // not shift when entries are passed over.
    int n = 0;
    for (const auto& [entry_id, entry] : store.table("eventdevices").rows) {
        const Json* event = store.row("events", int_of(entry, "event_id"));
        if (int_of(entry, "user_id") != me || !event || time_of(*event, "start_time") >= now)
            continue;
        const QDateTime end = time_of(*event, "end_time");
        const bool running = end > now;
        // A running event has its log uploaded ten minutes ago, a finished one forty minutes after
        // its end.
        const QDateTime created = running ? now.addSecs(-10 * 60) : end.addSecs(40 * 60);
        // A running event comes first in the choice: its log gets 2 even when it is the third.
        // Otherwise the third log gets 0 and the others 3.
        const int status = running ? 2 : (n == 2 ? 0 : 3);
        logfiles.insert(Json{{"user_id", me},
                             {"file_key", QStringLiteral("uploads/%1/demo-%2.csv")
                                              .arg(created.toString(QStringLiteral("yyyy/MM/dd")))
                                              .arg(entry_id)
                                              .toStdString()},
                             {"eventdevice_id", entry_id},
                             {"event_id", entry["event_id"]},
                             {"device_id", entry["device_id"]},
                             {"source", sources[n % 3][0]},
                             {"source_ver", sources[n % 3][1]},
                             {"status", status},
                             {"created", iso(created)}});
        ++n;
    }

    auto& presets = store.table("presets");
    // The dashboard presets hold one page configuration each, as the dashboard saves them.
    auto cell = [](const char* gauge, const char* channel, int x, int y, int w, int h) {
        // The channel key is written just for a gauge that names one, so a page does not hold an
        // empty channel.
        Json config{{"Gauge Type", Json{{"gauge", gauge}}}};
        if (*channel) config["Channel"] = Json{{"channel", channel}};
        return Json{{"grid", Json{{"x", x}, {"y", y}, {"w", w}, {"h", h}}}, {"config", config}};
    };
    auto grid_page = [](const char* name, Json gauges) {
        // The grid is 24 columns wide. The cells of the pages below fill it row by row: widths
        // side by side add up to 24, as 12 + 12 or 16 + 8, and each row starts at the y and height
        // of the one above added together.
        return Json{{"locked", false}, {"dash_type", "flowgauge"}, {"dash_name", name},
                    {"layout", Json{{"version", 2}, {"columns", 24}, {"row_height", 100}, {"gap", 6}}},
                    {"gauges", std::move(gauges)}};
    };
    const Json club_page = grid_page("Club Race", Json::array({cell("Lap Time", "", 0, 0, 12, 2),
                                                                cell("Time Delta", "", 12, 0, 12, 2),
                                                                cell("Bargraph", "RPM", 0, 2, 24, 1),
                                                                cell("Digital", "Speed", 0, 3, 12, 2),
                                                                cell("Analog", "RPM", 12, 3, 12, 2)}));
    const Json gt4_page = grid_page("GT4 Stint", Json::array({cell("Lap Time", "", 0, 0, 16, 2),
                                                              cell("Digital", "Speed", 16, 0, 8, 2),
                                                              cell("Line Chart", "Speed", 0, 2, 24, 2),
                                                              cell("Analog", "RPM", 0, 4, 12, 2),
                                                              cell("Time Delta", "", 12, 4, 12, 2)}));
    const Json qualifying_page = grid_page("Qualifying", Json::array({cell("Time Delta", "", 0, 0, 24, 2),
                                                                      cell("Lap Time", "", 0, 2, 12, 2),
                                                                      cell("Digital", "Speed", 12, 2, 12, 2)}));
    // The ids returned for this and three more presets are kept, because the ratings further down
    // refer to them.
    const qint64 club_dash = presets.insert(preset_row(me, "Club race dash", "Lap timer, predictive delta, shift light at 7100",
                                                       "velmor_dash", club_page, false, "club-dash.png",
                                                       "2024-03-02T18:20:00Z", "2024-05-11T07:45:00Z"));
    // Private and owned by the login, so the demo also has a preset that no other user sees.
    presets.insert(preset_row(me, "Caterham CAN map", "Sigma engine ECU broadcast, 500 kbit/s", "can",
                              Json{{"bitrate", 500000},
                                   {"channels", Json::array({Json{{"name", "RPM"}, {"id", 1520}, {"offset", 0}, {"length", 16}},
                                                             Json{{"name", "WaterTemp"}, {"id", 1522}, {"offset", 16}, {"length", 8}}})}},
                              true, nullptr, "2024-01-14T10:00:00Z", "2024-01-14T10:00:00Z"));
    const qint64 gt4_dash = presets.insert(preset_row(kit, "GT4 endurance dash", "Stint timer, fuel per lap, driver change page",
                                                      "velmor_dash", gt4_page, false, "gt4-dash.png",
                                                      "2023-11-30T21:10:00Z", "2024-04-22T19:05:00Z"));
    // The gauge styles are written in their styles' own keys (those of the style editors); the
    // alert colour shows where the notes say (the channel's alert rule gives its threshold).
    presets.insert(preset_row(kit, "Oil pressure needle", "0-7 bar, red below 1.2 at speed", "analog_gauge",
                              Json{{"angle_start", -120}, {"angle_end", 120}, {"major_ticks_value_interval", 1},
                                   {"minor_ticks_count", 4}, {"background_color", Json::array({0.12, 0.12, 0.13, 1.0})},
                                   {"label_markers_color", Json::array({0.95, 0.95, 0.95, 1.0})},
                                   {"major_ticks_color", Json::array({0.95, 0.95, 0.95, 1.0})},
                                   {"minor_ticks_color", Json::array({0.6, 0.6, 0.6, 1.0})},
                                   {"needle_color", Json::array({0.95, 0.95, 0.95, 1.0})},
                                   {"channel_alert_element", "needle"}, {"show_label_markers", true},
                                   {"show_major_ticks", true}, {"show_minor_ticks", true}, {"show_needle", true},
                                   {"show_sweep_line_drawing", false}},
                              false, nullptr,
                              "2024-02-08T08:00:00Z", "2024-02-08T08:00:00Z"));
    // Private and owned by another driver; the visible rule of the presets keeps it out of the
    // lists of everybody else.
    presets.insert(preset_row(kit, "Falcon qualifying dash", "Work in progress, not shared yet", "velmor_dash",
                              qualifying_page, true, "qualifying-dash.png", "2024-05-10T22:00:00Z", "2024-05-10T22:00:00Z"));
    const qint64 shift_lights = presets.insert(preset_row(lina, "Hillclimb shift lights", "Ten steps from 6200 rpm, flash at 7300",
                                                          "linear_gauge",
                                                          Json{{"orientation", "horizontal"}, {"movement_direction", "left-to-right"},
                                                               {"background_color", Json::array({0.05, 0.05, 0.06, 1.0})},
                                                               {"show_sweep_line_drawing", true},
                                                               {"sweep_line_properties", Json::array({Json::array({0.2, 0.2, 0.22, 1.0}),
                                                                                                      Json::array({1.0, 0.6, 0.0, 1.0}),
                                                                                                      false, 0.5, 0.25})},
                                                               {"channel_alert_element", "sweep"}, {"channel_value_multiplier", 1000},
                                                               {"major_ticks_value_interval", 1000}, {"show_needle", false},
                                                               {"show_major_ticks", false}, {"show_minor_ticks", false},
                                                               {"show_label_markers", false}, {"show_central_value_label", true},
                                                               {"show_central_channel_name", false}},
                                                          false, nullptr, "2023-08-19T12:30:00Z",
                                                          "2024-03-28T16:15:00Z"));
    presets.insert(preset_row(lina, "Evo OBD-II map", "Boost, intake and coolant over OBD-II", "obd2",
                              Json{{"pids", Json::array({"0B", "0F", "05"})}}, false, nullptr, "2022-10-02T09:40:00Z",
                              "2023-05-17T11:00:00Z"));
    const qint64 coaching = presets.insert(preset_row(rory, "Kart coaching analysis", "Speed trace against the reference lap, braking points",
                                                      "vx_analysis", Json{{"charts", Json::array({"Speed", "LateralAcc"})}, {"reference", "best"}},
                                                      false, nullptr, "2024-01-03T15:00:00Z", "2024-02-19T20:30:00Z"));

    auto& ratings = store.table("ratings");
    auto rate = [&](qint64 user, qint64 preset, int rating) {
        // Ratings by a user who was not found are left out. The insert goes past the route that
        // replaces earlier ratings, so each pair of user and preset may appear once in the calls
        // below.
        if (user > 0)
            ratings.insert(Json{{"user_id", user}, {"preset_id", preset}, {"rating", rating}, {"report", 0},
                                {"created", "2024-05-01T12:00:00Z"}});
    };
    // No driver rates a preset of their own here, and the presets get different counts: three
    // ratings for gt4_dash, two for shift_lights with the average 4.5, and one each for the
    // others.
    rate(me, gt4_dash, 5);
    rate(lina, gt4_dash, 4);
    rate(rory, gt4_dash, 4);
    rate(me, shift_lights, 4);
    rate(kit, shift_lights, 5);
    rate(lina, coaching, 3);
    rate(kit, club_dash, 4);

    // Pit messages to the demo user's car in the event that runs now, from the coach.
    auto& messages = store.table("alertmessages");
    for (const auto& [entry_id, entry] : store.table("eventdevices").rows) {
        const Json* event = store.row("events", int_of(entry, "event_id"));
        // Keeps the login's entries in an event that has started and not ended; both limits count
        // as running.
        if (int_of(entry, "user_id") != me || !event || time_of(*event, "start_time") > now ||
            time_of(*event, "end_time") < now)
            continue;
        // Without the coach's account the login is the sender, so the sender's id still leads to a
        // user.
        const qint64 sender = rory > 0 ? rory : me;
        // The three messages are 25, 8 and 1 minutes old. The first two were acknowledged after 6
        // and 4 seconds, the last is still open, so a client has both states to show.
        messages.insert(Json{{"eventdevice_id", entry_id}, {"sender_id", sender},
                             {"message", "Sector 2: brake later into the hairpin"}, {"priority", 1},
                             {"send_time", iso(now.addSecs(-25 * 60))}, {"ack_time", iso(now.addSecs(-25 * 60 + 6))}});
        messages.insert(Json{{"eventdevice_id", entry_id}, {"sender_id", sender},
                             {"message", "Fuel: 3 laps"}, {"priority", 2},
                             {"send_time", iso(now.addSecs(-8 * 60))}, {"ack_time", iso(now.addSecs(-8 * 60 + 4))}});
        messages.insert(Json{{"eventdevice_id", entry_id}, {"sender_id", sender},
                             {"message", "BOX THIS LAP"}, {"priority", 3},
                             {"send_time", iso(now.addSecs(-60))}, {"ack_time", nullptr}});
        // One car is enough: without this the same messages would go to each of the login's
        // entries in running events.
        break;
    }

    // Called for its effect on the store, with the result unused: the table of upload slots is
    // there, and empty, before the first slot is asked for.
    store.table("uploadslots");
}

// Adds presets and one rating for each, and needs just the users to be in the store. Like
// seed_members it does not check for rows of an earlier call.
void seed_shared_pages(Store& store) {
    // This local lambda hides the function of the same name above and answers 0, not -1, for an
    // unknown user; the loop below leaves out both with its test for ids up to 0.
    auto user_named = [&](const char* name) -> qint64 {
        for (const auto& [id, row] : store.table("users").rows)
            if (text_of(row, "username") == QLatin1String(name)) return id;
        return 0;
    };
    const qint64 kit = user_named("kfarrow");
    const qint64 lina = user_named("lostberg");
    const qint64 rory = user_named("rmacallan");
    auto& presets = store.table("presets");
    auto& ratings = store.table("ratings");
    // Shared dashboard pages of the other drivers, more than one page of a list, each a page
    // configuration the dashboard can build, with its picture.
    auto page_gauge = [](const char* gauge, const char* channel, double cx, double cy) {
        // Positions and sizes are shares of the page. The two gauges of each page sit at 0.27 and
        // 0.73 with a width of 0.45, so they cover 0.045 to 0.495 and 0.505 to 0.955 and do not
        // overlap.
        return Json{{"center_x", cx}, {"center_y", cy}, {"size_hint_x", 0.45}, {"size_hint_y", 0.45},
                    {"config", Json{{"Gauge Type", Json{{"gauge", gauge}}}, {"Channel", Json{{"channel", channel}}}}}};
    };
    // One line of the table below: the owner, the texts of the preset, and what the page shows.
    // The strings point at literals, so the struct owns nothing.
    struct SharedPage {
        qint64 user;
        const char* name;
        const char* notes;
        const char* ratio;
        const char* gauge;
        const char* channel;
    };
    // The order of the lines matters, because the change date and the rating of each page are
    // derived from its place among those stored.
    const SharedPage shared_pages[] = {
        {kit, "Kestrel stint page", "Lap time and speed for the long runs", "16:9", "Digital", "Speed"},
        {kit, "Night practice", "Big digits, dimmed colours", "", "Digital", "LapTime"},
        {kit, "Fuel watch", "Fuel level against laps to go", "4:3", "Analog", "RPM"},
        {lina, "Hillclimb run", "One run, one page: speed and revs", "16:9", "Analog", "RPM"},
        {lina, "Sprint starts", "Launch revs and the first 100 m", "", "Digital", "Speed"},
        {lina, "Nordkap wet setup", "Wheel speeds for the wet", "9:16", "Digital", "Speed"},
        {rory, "Kart coaching page", "Speed trace and lap time for the pupils", "16:9", "Line Chart", "Speed"},
        {rory, "Rental karts", "Simple page for first timers", "", "Digital", "LapTime"},
        {rory, "Cup final", "What the coach watches in the final", "3:4", "Analog", "RPM"},
        {kit, "Driver change", "Stint time and the pit window", "", "Digital", "LapTime"},
        {lina, "Col de Vaux", "Sector speeds of the hillclimb", "16:9", "Digital", "Speed"},
    };
    int shared_n = 0;
    for (const SharedPage& sp : shared_pages) {
        // Leaves out the pages of a user who is not there, without raising the counter, so the
        // dates of the remaining pages stay in step.
        if (sp.user <= 0) continue;
        // The name inside the page is cut to 25 bytes, while the preset's row keeps the full one.
        Json page{{"locked", false}, {"dash_type", "freeform"}, {"dash_name", std::string(sp.name).substr(0, 25)},
                  {"snap_grid_percent", 5},
                  {"gauges", Json::array({page_gauge(sp.gauge, sp.channel, 0.27, 0.5),
                                          page_gauge("Lap Time", "LapTime", 0.73, 0.5)})}};
        // The key is left out when no ratio is given, instead of being stored as an empty text.
        if (*sp.ratio) page["dash_aspect_ratio"] = sp.ratio;
        // The template has room for one digit of month and one of day, which the remainders
        // guarantee: the counter 7 gives month 1 + 1 = 2 and day 17, so 2024-02-17. The dates
        // differ from page to page, which gives the list a clear order.
        const QString when = QStringLiteral("2024-0%1-1%2T10:00:00Z").arg(1 + shared_n % 6).arg(shared_n % 10);
        // The file name comes from the preset's name, so "Fuel watch" becomes fuel-watch.png.
        const std::string picture = QString::fromLatin1(sp.name).toLower().replace(QLatin1Char(' '), QLatin1Char('-')).toStdString() + ".png";
        // The temporary string behind c_str() lives until the end of this statement, long enough
        // for preset_row to copy the text into the row.
        const qint64 id = presets.insert(preset_row(sp.user, sp.name, sp.notes, "velmor_dash", page, false, picture,
                                                    "2023-12-01T10:00:00Z", when.toStdString().c_str()));
        // The rater is kit, or lina for kit's own pages, so no page is rated by its owner. The
        // remainder makes the ratings run 3, 4, 5 and start again.
        ratings.insert(Json{{"user_id", sp.user == kit ? lina : kit}, {"preset_id", id}, {"rating", 3 + shared_n % 3},
                            {"report", 0}, {"created", "2024-05-01T12:00:00Z"}});
        ++shared_n;
    }

}

// Makes the file's own lap_data_reply available to other sources. It answers the lap it is given;
// choosing one that the login may see is left to the caller, as in the lap routes above.
HttpReply lap_data_answer(const Json& lap, const ApiContext& ctx) { return lap_data_reply(lap, ctx); }

}  // namespace velmor::dev
