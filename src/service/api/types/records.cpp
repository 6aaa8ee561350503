/*
 * Builds the service's record types from parsed JSON answers and holds the helpers they share.
 * Most builders wrap the answer in a Reader, which checks that it is an object and then fetches
 * and type-checks one key at a time, so the first bad key ends the build with an error. Loose JSON
 * comparison serves the account feature lookup, and JSON truthiness settles flags and fallbacks.
 * The default service URL is process-wide state behind a mutex, read when an application is
 * constructed without a URL of its own.
 */
#include "service/api/types/records.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"
#include "service/api/uri.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace velmor {

namespace {

// These name the bool argument of the Reader calls. REQUIRED is about presence only: a required
// key holding null is accepted by the Reader methods, and a builder that can't take null has to
// check for it itself.
constexpr bool REQUIRED = true;
constexpr bool OPTIONAL = false;

// Reads the keys of one answer object on behalf of one record's builder, with the errors that
// name the record and the key.
class Reader {
public:
    // Refusing a non-object here lets the later lookups by key assume an object.
    Reader(const Json& json, const char* record) : json_(json), record_(record) {
        if (!json.is_object()) {
            throw ValueError(format("{}: the answer is not an object but {}", record_,
                                    json.type_name()));
        }
    }

    // nullptr means the key is absent. A key that holds null gives a valid pointer to a null
    // value, and lookup() relies on that difference.
    const Json* find(const char* key) const {
        const auto it = json_.find(key);
        return it == json_.end() ? nullptr : &*it;
    }

    // The value under key; a missing required key raises KeyError, a missing optional key
    // gives nullptr.
    const Json* lookup(const char* key, bool required) const {
        const Json* value = find(key);
        if (!value && required) {
            throw KeyError(format("{}: missing required key '{}'", record_, key));
        }
        return value;
    }

    // As given; null when absent.
    Json value(const char* key, bool required) const {
        // Returns a copy with no type check, so ids may be numbers or text and the record doesn't
        // depend on the answer's lifetime.
        const Json* v = lookup(key, required);
        return v ? *v : Json();
    }

    // nullopt stands for null as well as for an absent optional key, so the caller can't tell the
    // two apart. An empty string is returned as it is.
    std::optional<std::string> text(const char* key, bool required) const {
        const Json* v = lookup(key, required);
        if (!v || v->is_null()) return std::nullopt;
        if (!v->is_string()) wrong_kind(key, "text", *v);
        return v->get<std::string>();
    }

    // Integers are accepted too and widened, so 3 becomes 3.0. Booleans are not numbers here and
    // raise ValueError.
    std::optional<double> number(const char* key, bool required) const {
        const Json* v = lookup(key, required);
        if (!v || v->is_null()) return std::nullopt;
        if (!v->is_number()) wrong_kind(key, "a number", *v);
        return v->get<double>();
    }

    // Takes a whole number in any of its JSON forms: 12 and 12.0 both give 12, while 12.5, true
    // and "12" raise ValueError.
    std::optional<long long> integer(const char* key, bool required) const {
        const Json* v = lookup(key, required);
        if (!v || v->is_null()) return std::nullopt;
        // (is_number_integer() is also true for unsigned values: test those first.)
        if (v->is_number_unsigned()) {
            const auto u = v->get<unsigned long long>();
            // Without this bound 9223372036854775808 would turn negative in the cast below.
            if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
                wrong_kind(key, "a whole number in range", *v);
            }
            return static_cast<long long>(u);
        }
        if (v->is_number_integer()) return v->get<long long>();
        if (v->is_number_float()) {
            const double d = v->get<double>();
            // The finite test and the limit just under 2^63 must hold before the cast, because
            // converting a double outside the range of long long is undefined behaviour.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) {
                return static_cast<long long>(d);
            }
        }
        // Fractions, out-of-range floats and other kinds of value end here. The call never
        // returns, so the function needs no return after it.
        wrong_kind(key, "a whole number", *v);
    }

    // A value that must be a list (or null) when present.
    Json list(const char* key, bool required) const {
        // Only the outer kind is checked, not the elements. Null comes back as null, and the
        // caller decides whether that should become an empty list.
        const Json* v = lookup(key, required);
        if (!v || v->is_null()) return Json();
        if (!v->is_array()) wrong_kind(key, "a list", *v);
        return *v;
    }

private:
    [[noreturn]] void wrong_kind(const char* key, const char* expected, const Json& v) const {
        throw ValueError(format("{}: key '{}' should be {} but is {} ({})", record_, key, expected,
                                v.type_name(), log_json_payload(v)));
    }

    // Neither member is a copy, so a Reader must not outlive the answer or the record name. The
    // builders keep it as a local and pass a string literal as the name.
    const Json& json_;
    const char* record_;
};

// A function-local static is built on first use, and that is thread-safe, so the default URL can
// be used during static initialisation whatever the order of the source files.
std::mutex& default_url_mutex() {
    static std::mutex m;
    return m;
}
// Hands out a bare reference, so the caller must hold default_url_mutex() for as long as it uses
// the string.
std::string& default_url_storage() {
    static std::string url;
    return url;
}

bool is_number_or_bool(const Json& v) { return v.is_number() || v.is_boolean(); }

}  // namespace

// ---------------------------------------------------------------------------------------------

bool json_truthy(const Json& value) {
    // Zero and emptiness count as false: 0, 0.0, "", [] and {}. Text is judged by length alone, so
    // "0" and "false" are true, and so is [0], which has one element.
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<long long>() != 0;
    case Json::value_t::number_unsigned:
        return value.get<unsigned long long>() != 0;
    case Json::value_t::number_float:
        return value.get<double>() != 0.0;
    case Json::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
    case Json::value_t::binary:
        return !value.empty();
    }
    return false;
}

namespace {

// Numbers and booleans compared by value (True == 1 == 1.0).
bool records_loose_number_equal(const Json& a, const Json& b) {
    // Gives the exact integer value of a boolean or integer. It returns false for floats and for
    // unsigned values above the long long maximum, which leaves those to the later comparisons.
    auto as_integer = [](const Json& v, long long& out) {
        if (v.is_boolean()) {
            out = v.get<bool>() ? 1 : 0;
            return true;
        }
        if (v.is_number_unsigned()) {
            const auto u = v.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
                return false;
            }
            out = static_cast<long long>(u);
            return true;
        }
        if (v.is_number_integer()) {
            out = v.get<long long>();
            return true;
        }
        return false;
    };
    long long ia = 0;
    long long ib = 0;
    // Integers are compared as integers because a double can't tell 9007199254740993 from
    // 9007199254740992. With true and 1, both sides become 1 and match.
    if (as_integer(a, ia) && as_integer(b, ib)) return ia == ib;
    // At least one side is above the long long maximum here, so the pair is compared as unsigned
    // to stay exact.
    if (a.is_number_unsigned() && b.is_number_unsigned()) {
        return a.get<unsigned long long>() == b.get<unsigned long long>();
    }
    auto as_double = [](const Json& v) {
        if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
        return v.get<double>();
    };
    // What remains is a pair with a float, or a very large unsigned value against a boolean or a
    // negative number. Here 1 and 1.0 meet as equal doubles.
    return as_double(a) == as_double(b);
}

}  // namespace

// Compares two JSON trees, with numbers and booleans matched by value at any depth. For
// {"a":[1,true]} and {"a":[1.0,1]} the root pushes the "a" pair, that pushes 1 with 1.0 and true
// with 1, both match, and the stack runs empty, so the result is true.
bool json_loose_equal(const Json& a_root, const Json& b_root) {
    // A stack of its own instead of recursion: record data comes from the service.
    std::vector<std::pair<const Json*, const Json*>> pending{{&a_root, &b_root}};
    while (!pending.empty()) {
        // Taking the newest pair first is fine because a single mismatch settles the answer,
        // whatever the order. The pointers lead into the two arguments, which are not changed
        // here.
        const auto [a, b] = pending.back();
        pending.pop_back();
        // This must come before the type test, since 1, 1.0 and true have different JSON types and
        // would be told apart there.
        if (is_number_or_bool(*a) && is_number_or_bool(*b)) {
            if (!records_loose_number_equal(*a, *b)) return false;
            continue;
        }
        if (a->type() != b->type()) return false;
        if (a->is_array()) {
            // Equal lengths also keep the index into b within bounds in the loop below.
            if (a->size() != b->size()) return false;
            for (std::size_t i = 0; i < a->size(); ++i) pending.emplace_back(&(*a)[i], &(*b)[i]);
        } else if (a->is_object()) {
            // Keys are unique within an object, so equal sizes plus finding each key of a in b
            // prove that the key sets are the same. No second pass over b is needed.
            if (a->size() != b->size()) return false;
            for (auto it = a->begin(); it != a->end(); ++it) {
                const auto other = b->find(it.key());
                if (other == b->end()) return false;
                pending.emplace_back(&it.value(), &*other);
            }
        } else if (*a != *b) {
            // Strings, nulls and binary values have no children to push, so their own inequality
            // decides.
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

std::string default_velmor_url() {
    // The copy is made while the lock is held, so a later change of the default doesn't affect the
    // returned string.
    std::lock_guard lock(default_url_mutex());
    return default_url_storage();
}

void set_default_velmor_url(std::string url) {
    // Applications that already exist keep their URL, because the constructor takes its own copy
    // of the default.
    std::lock_guard lock(default_url_mutex());
    default_url_storage() = std::move(url);
}

// A missing velmor_url falls back to the default as it stands at this moment. One that is given is
// used even when empty, whereas an empty graphql_url_ counts as not given.
VelmorApplication::VelmorApplication(std::string app_id_, std::string app_secret_,
                                     std::optional<std::string> velmor_url_, std::string backend_,
                                     std::optional<std::string> graphql_url_)
    : app_id(std::move(app_id_)),
      app_secret(std::move(app_secret_)),
      velmor_url(velmor_url_ ? std::move(*velmor_url_) : default_velmor_url()),
      backend(std::move(backend_)) {
    if (graphql_url_ && !graphql_url_->empty()) {
        graphql_url = std::move(*graphql_url_);
    } else {
        // Trailing slashes are dropped from a copy, so velmor_url keeps its own form. A base of
        // "host/api//" gives "host/api/graphql/", and an empty base gives "/graphql/".
        std::string base = velmor_url;
        while (!base.empty() && base.back() == '/') base.pop_back();
        graphql_url = base + "/graphql/";
    }
}

// ---------------------------------------------------------------------------------------------

VelmorToken get_token_from_json(const Json& json) {
    const Reader r(json, "VelmorToken");
    VelmorToken t;
    // The token text and type are what every request sends; a null there is no token.
    for (const char* key : {"access_token", "token_type"}) {
        // With REQUIRED, lookup() raises instead of returning nullptr, so the pointer can be used
        // without a test.
        const Json* v = r.lookup(key, REQUIRED);
        if (!v->is_string()) {
            throw ValueError(format("VelmorToken: key '{}' should be text but is {}", key,
                                    v->type_name()));
        }
    }
    // The loop above has proved both keys present and textual, so at() and get() can't fail on
    // them.
    t.token = json.at("access_token").get<std::string>();
    t.token_type = json.at("token_type").get<std::string>();
    const auto created = r.integer("created_at", REQUIRED);
    // integer() lets null through as nullopt even for a required key, so null has to be refused
    // here before the value is read.
    if (!created) throw ValueError("VelmorToken: key 'created_at' should be a whole number but is null");
    t.created = *created;
    t.refresh_token = r.text("refresh_token", OPTIONAL);
    t.expires_at = r.integer("expires_at", OPTIONAL);
    return t;
}

// Works on response headers given as a JSON object. Only the two spellings "location" and
// "Location" are recognised, and the lower-case one wins when both are there. object_type is
// passed through unchecked.
VelmorRedirect get_redirect_from_json(const Json& headers, const std::string& object_type) {
    if (!headers.is_object()) {
        throw ValueError(format("VelmorRedirect: the headers are not an object but {}",
                                headers.type_name()));
    }
    auto it = headers.find("location");
    if (it == headers.end()) it = headers.find("Location");
    if (it == headers.end()) {
        throw KeyError("VelmorRedirect: missing required key 'location' (or 'Location')");
    }
    if (!it->is_string()) {
        // it.key() puts the spelling that was found into the message.
        throw ValueError(format("VelmorRedirect: key '{}' should be text but is {}", it.key(),
                                it->type_name()));
    }
    return VelmorRedirect{it->get<std::string>(), object_type};
}

// ---------------------------------------------------------------------------------------------

void VelmorAccount::parse_features() {
    // Resetting first means that a failed or repeated parse leaves an empty object, not older
    // features.
    parsed_features = Json::object();
    if (!features.is_string()) return;
    try {
        Json parsed = parse_json(features.get_ref<const std::string&>());
        // Text such as "[1]" or "null" parses without error but has no keys to look up, so it also
        // counts as no features.
        if (parsed.is_object()) parsed_features = std::move(parsed);
    } catch (const Error&) {
        // Unparsable features text: the account has no features.
    }
}

// An unknown feature is false, even when null is the expected value. The comparison is loose, so a
// feature stored as 1 satisfies an expected true.
bool VelmorAccount::has_feature(const std::string& feature_key, const Json& expected_value) const {
    if (!parsed_features.is_object()) return false;
    const auto it = parsed_features.find(feature_key);
    if (it == parsed_features.end()) return false;
    return json_loose_equal(*it, expected_value);
}

VelmorAccount get_account_from_json(const Json& json) {
    const Reader r(json, "VelmorAccount");
    VelmorAccount a;
    a.account_id = r.value("id", REQUIRED);
    a.username = r.text("username", REQUIRED);
    a.email = r.text("email", REQUIRED);
    a.account_type = r.value("account_type", REQUIRED);
    a.features = r.value("features", REQUIRED);
    a.devices_uri = r.text("devices_uri", REQUIRED);
    a.exports_uri = r.text("exports_uri", REQUIRED);
    a.streams_uri = r.text("streams_uri", REQUIRED);
    a.user_uri = r.text("user_uri", REQUIRED);
    a.events_uri = r.text("events_uri", REQUIRED);
    // Must follow the assignment of features, which it reads to fill parsed_features; before that,
    // has_feature() would not see this answer's features.
    a.parse_features();
    return a;
}

// Nearly all keys must be present, but the text ones may be null and then give nullopt. Only
// account_id and friendship_uri may be left out.
VelmorUser get_user_from_json(const Json& json) {
    const Reader r(json, "VelmorUser");
    VelmorUser u;
    u.user_id = r.value("id", REQUIRED);
    u.account_id = r.value("account_id", OPTIONAL);
    u.uri = r.text("URI", REQUIRED);
    u.username = r.text("username", REQUIRED);
    u.name = r.text("name", REQUIRED);
    u.description = r.text("description", REQUIRED);
    u.avatar_url = r.text("avatar_url", REQUIRED);
    u.profile_image_url = r.text("profile_image_url", REQUIRED);
    u.permalink = r.text("permalink", REQUIRED);
    u.links = r.value("links", REQUIRED);
    u.friendships_uri = r.text("friendships_uri", REQUIRED);
    u.followers_uri = r.text("followers_uri", REQUIRED);
    u.friendship_uri = r.text("friendship_uri", OPTIONAL);
    u.events_uri = r.text("events_uri", REQUIRED);
    u.venues_uri = r.text("venues_uri", REQUIRED);
    return u;
}

VelmorEvent get_event_from_json(const Json& json) {
    const Reader r(json, "VelmorEvent");
    VelmorEvent e;
    e.event_id = r.value("id", REQUIRED);
    e.uri = r.text("URI", REQUIRED);
    e.devices_uri = r.text("devices_uri", OPTIONAL);
    e.title = r.text("title", OPTIONAL);
    e.start_time = r.text("start_time", OPTIONAL);
    e.end_time = r.text("end_time", OPTIONAL);
    e.venue_uri = r.text("venue_uri", OPTIONAL);
    e.venue_id = r.value("venue_id", OPTIONAL);
    // Kept as given, so absent or null stays null; a device record folds the same key to a bool
    // instead.
    e.private_ = r.value("private", OPTIONAL);
    e.user_uri = r.text("user_uri", OPTIONAL);
    e.user_avatar_url = r.text("user_avatar_url", OPTIONAL);
    return e;
}

VelmorDevice get_device_from_json(const Json& json) {
    const Reader r(json, "VelmorDevice");
    VelmorDevice d;
    d.device_id = r.value("id", REQUIRED);
    d.uri = r.text("URI", REQUIRED);
    d.serial = r.text("serial", OPTIONAL);
    d.name = r.text("name", OPTIONAL);
    // Folded to a plain bool: absent, null, 0 and "" all give false, and so only a truthy value
    // marks the device.
    d.private_ = json_truthy(r.value("private", OPTIONAL));
    d.avatar_url = r.text("avatar_url", OPTIONAL);
    return d;
}

VelmorEventDevice get_eventdevice_from_json(const Json& json) {
    const Reader r(json, "VelmorEventDevice");
    VelmorEventDevice d;
    d.eventdevice_id = r.value("id", REQUIRED);
    d.uri = r.text("URI", REQUIRED);
    // Every reader walks the channel list; a null list is read as an empty one.
    Json channels = r.list("channels", OPTIONAL);
    // list() has already refused other kinds, so this value is null or an array, and readers can
    // loop over it without a null test.
    d.channels = channels.is_null() ? Json::array() : std::move(channels);
    d.name = r.text("name", OPTIONAL);
    d.comp_number = r.value("comp_number", OPTIONAL);
    d.device_uri = r.text("device_uri", OPTIONAL);
    d.laps_uri = r.text("laps_uri", OPTIONAL);
    d.user_uri = r.text("user_uri", OPTIONAL);
    d.event_uri = r.text("event_uri", OPTIONAL);
    d.avatar_url = r.text("avatar_url", OPTIONAL);
    d.user_avatar_url = r.text("user_avatar_url", OPTIONAL);
    d.event_title = r.text("event_title", OPTIONAL);
    d.device_id = r.value("device_id", OPTIONAL);
    d.event_id = r.value("event_id", OPTIONAL);
    d.processor_instance_host = r.text("processor_instance_host", OPTIONAL);
    return d;
}

VelmorVenue get_venue_from_json(const Json& json) {
    const Reader r(json, "VelmorVenue");
    VelmorVenue v;
    v.venue_id = r.value("id", REQUIRED);
    v.uri = r.text("URI", REQUIRED);
    v.events_uri = r.text("events_uri", REQUIRED);
    v.updated = r.text("updated", REQUIRED);
    v.created = r.text("created", REQUIRED);
    v.name = r.text("name", OPTIONAL);
    // Unlike the channels of an event device, the lists of a venue stay null when absent, so code
    // that walks them must allow for null.
    v.centerpoint = r.list("centerpoint", OPTIONAL);
    v.country_code = r.text("country_code", OPTIONAL);
    v.configuration = r.text("configuration", OPTIONAL);
    v.track_map_array = r.list("track_map_array", OPTIONAL);
    v.start_finish = r.list("start_finish", OPTIONAL);
    v.finish = r.list("finish", OPTIONAL);
    v.sector_points = r.list("sector_points", OPTIONAL);
    v.length = r.value("length", OPTIONAL);
    return v;
}

VelmorLap get_lap_from_json(const Json& json) {
    const Reader r(json, "VelmorLap");
    VelmorLap l;
    l.uri = r.text("URI", REQUIRED);
    l.raw_data_uri = r.text("raw_data_uri", REQUIRED);
    // A lap has no "id" key read here. lap_number must be whole, so 7.0 gives 7 and 7.5 raises,
    // while lap_time may have a fraction. A null in either gives nullopt.
    l.lap_number = r.integer("lap_number", REQUIRED);
    l.end_time = r.text("end_time", REQUIRED);
    l.aggregates = r.value("aggregates", OPTIONAL);
    l.lap_time = r.number("lap_time", REQUIRED);
    return l;
}

VelmorLogfile get_logfile_from_json(const Json& json) {
    const Reader r(json, "VelmorLogfile");
    VelmorLogfile f;
    // Just these three keys must be present. Unlike in most other records, "id" and "URI" may be
    // missing.
    f.file_key = r.text("file_key", REQUIRED);
    f.eventdevice_id = r.value("eventdevice_id", REQUIRED);
    f.status = r.value("status", REQUIRED);
    f.id = r.value("id", OPTIONAL);
    f.URI = r.text("URI", OPTIONAL);
    f.upload_url = r.text("upload_url", OPTIONAL);
    f.event_id = r.value("event_id", OPTIONAL);
    f.event_url = r.text("event_url", OPTIONAL);
    f.event_title = r.text("event_title", OPTIONAL);
    f.device_id = r.value("device_id", OPTIONAL);
    f.device_url = r.text("device_url", OPTIONAL);
    f.device_name = r.text("device_name", OPTIONAL);
    f.created = r.text("created", OPTIONAL);
    return f;
}

VelmorPreset get_preset_from_json(const Json& json) {
    const Reader r(json, "VelmorPreset");
    VelmorPreset p;
    p.preset_id = r.value("id", REQUIRED);
    p.uri = r.text("URI", REQUIRED);
    p.name = r.text("name", OPTIONAL);
    p.notes = r.text("notes", OPTIONAL);
    p.preset_data = r.text("preset_data", OPTIONAL);
    p.type = r.text("type", OPTIONAL);
    p.private_ = r.value("private", OPTIONAL);
    p.rating = r.number("rating", OPTIONAL);
    p.rating_count = r.number("rating_count", OPTIONAL);
    p.user_uri = r.text("user_uri", OPTIONAL);
    Json user_id = r.value("user_id", OPTIONAL);
    // A user_id of null, 0 or "" counts as not given, and the owner is then taken from user_uri.
    // That is why user_uri has to be read before this test.
    if (json_truthy(user_id)) {
        p.user_id = std::move(user_id);
    } else if (p.user_uri && !p.user_uri->empty()) {
        const CompatURI owner = parse_uri(*p.user_uri);
        // Only a URI in the "users" collection with an object id names an owner; otherwise user_id
        // keeps its initial value.
        if (owner.collection == "users" && owner.object_id) p.user_id = *owner.object_id;
    }
    p.preview_image_url = r.text("preview_image_url", OPTIONAL);
    p.updated = r.text("updated", OPTIONAL);
    p.created = r.text("created", OPTIONAL);
    return p;
}

VelmorFriendship get_friendship_from_json(const Json& json) {
    const Reader r(json, "VelmorFriendship");
    VelmorFriendship f;
    // The ids are kept as given and may be null. All five keys must be present, though, or
    // KeyError names the first one missing.
    f.friendship_id = r.value("id", REQUIRED);
    f.user_id = r.value("user_id", REQUIRED);
    f.user_uri = r.text("user_uri", REQUIRED);
    f.friend_id = r.value("friend_id", REQUIRED);
    f.friend_uri = r.text("friend_uri", REQUIRED);
    return f;
}

VelmorAlertMessage get_alertmessage_from_json(const Json& json) {
    const Reader r(json, "VelmorAlertMessage");
    VelmorAlertMessage m;
    m.alertmessage_id = r.value("id", REQUIRED);
    m.uri = r.text("URI", REQUIRED);
    m.send_time = r.text("send_time", REQUIRED);
    // All keys of an alert message are required, but null still passes: a null ack_time becomes
    // nullopt, not an error.
    m.ack_time = r.text("ack_time", REQUIRED);
    m.message = r.text("message", REQUIRED);
    m.priority = r.number("priority", REQUIRED);
    m.sender_id = r.value("sender_id", REQUIRED);
    m.eventdevice_uri = r.text("eventdevice_uri", REQUIRED);
    m.device_uri = r.text("device_uri", REQUIRED);
    m.user_uri = r.text("user_uri", REQUIRED);
    return m;
}

VelmorRating get_rating_from_json(const Json& json) {
    const Reader r(json, "VelmorRating");
    VelmorRating v;
    // Both keys are optional, so an empty object gives a record without a rating. An answer that
    // isn't an object, or a rating that is neither a number nor null, still raises ValueError.
    v.user_id = r.value("user_id", OPTIONAL);
    v.rating = r.number("rating", OPTIONAL);
    return v;
}

}  // namespace velmor
