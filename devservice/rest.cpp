/*
 * Describes the records of the REST interface and the routes that serve them, and makes the
 * pictures their addresses point to. The constructor first gives each resource its fields,
 * visibility, order, rendering, completion and clean-up as callbacks, then registers handlers that
 * pick rows and pass them with the resource to shared reply helpers. A request enters through
 * answer, which hands it to the router; picture addresses go through media_answer instead. The
 * data lives in the store reached through ApiContext, while the resources and the router stay as
 * the constructor left them. The handlers refer to members of the RestApi object, so it must
 * outlive them at the same address.
 */
#include "devservice/rest.h"

#include "devservice/lap_video.h"
#include "devservice/style_pictures.h"

#include <QUrl>
#include <set>

namespace velmor::dev {

namespace {



const Json* user_row(const ApiContext& ctx, qint64 id) { return ctx.store.row("users", id); }


// A user id without a row gives JSON null, so an event or event device still renders when its user
// is gone.
Json user_avatar(const ApiContext& ctx, qint64 user_id) {
    const Json* user = user_row(ctx, user_id);
    return user ? media_url(ctx, "users", *user, "avatar_name") : Json(nullptr);
}

// A PNG of the given RGB rows (8-bit, no filter), compressed with zlib.
QByteArray encode_rgb_png(int width, int height, const QByteArray& rgb) {
    // The CRC-32 that PNG asks for, worked out bit by bit. The term 0u - (crc & 1u) is all ones
    // when the lowest bit is set and zero otherwise, so the polynomial is mixed in just for set
    // bits without a branch.
    auto crc32 = [](const QByteArray& data) {
        quint32 crc = 0xffffffffu;
        for (const char c : data) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xffffffffu;
    };
    // PNG stores its numbers with the most significant byte first, whatever the machine's own
    // order: a width of 320 becomes the bytes 00 00 01 40.
    auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i) b[i] = char((v >> (24 - 8 * i)) & 0xff);
        return b;
    };
    // The length counts the data alone, while the checksum covers the type and the data. Mixing
    // these up makes decoders reject the picture.
    auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type, 4) + data;
        return be32(quint32(data.size())) + body + be32(crc32(body));
    };
    QByteArray raw;
    // Each row takes one filter byte besides its pixels: 320 by 180 pixels need 180 * 961 = 172980
    // bytes.
    raw.reserve(height * (1 + width * 3));
    // The zero byte in front of each row says that the row is unfiltered. The caller must supply
    // width * height * 3 bytes, since mid returns less than a row past the end.
    for (int y = 0; y < height; ++y) raw += '\0' + rgb.mid(y * width * 3, width * 3);
    // After the size come bit depth 8, colour type 2 (RGB) and zeros for compression, filter and
    // interlacing. The explicit length 5 is needed because the literal holds zero bytes.
    const QByteArray header = be32(quint32(width)) + be32(quint32(height)) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // qCompress puts the uncompressed size in four bytes before the zlib stream. PNG wants the
    // bare stream, hence mid(4). The signature's length is given explicitly as well.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(raw).mid(4)) +
           chunk("IEND", {});
}

// The picture of an uploaded user or device image: a disc on a diagonal gradient, its colours
// taken from the image's address, so that each image of the demo looks different.
QByteArray member_picture_png(const QString& seed, int size) {
    // Different bits of one hash choose the three base colours, so the same address gives the same
    // picture on each request of a run.
    const uint h = qHash(seed);
    // Each base colour lies between 60 and 209: bright enough to be seen against black, with room
    // left for shading.
    const int r0 = 60 + int(h % 150), g0 = 60 + int((h >> 8) % 150), b0 = 60 + int((h >> 16) % 150);
    QByteArray rgb(size * size * 3, '\0');
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Runs from 0 in the top left corner to just under 1 in the bottom right; at size 96
            // the last pixel has 190 / 192.
            const double t = double(x + y) / (2.0 * size);
            // A circle a little above the middle with a radius of about 0.53 * c. At size 96, c is
            // 47.5, so the centre is at row 38 and the radius is about 25 pixels.
            const bool disc = (x - c) * (x - c) + (y - c * 0.8) * (y - c * 0.8) < c * c * 0.28;
            const double k = disc ? 1.35 : 0.55 + 0.5 * t;
            char* px = rgb.data() + (y * size + x) * 3;
            // The disc's factor can pass the byte range: 209 * 1.35 is 282. Without the bound the
            // cast to char would wrap such a value round to a dark one.
            px[0] = char(qBound(0, int(r0 * k), 255));
            px[1] = char(qBound(0, int(g0 * k), 255));
            px[2] = char(qBound(0, int(b0 * k), 255));
        }
    }
    return encode_rgb_png(size, size, rgb);
}

// The picture of a preset made here: for a dashboard page a sketch of it (each gauge's cell in a
// colour of its gauge type on a dark ground, at 16:9), else a picture made from its address.
QByteArray preset_sketch_png(const Json& row, const QString& path) {
    // Stays null when the stored text does not parse. The object test below then leads to the
    // picture made from the address, so broken preset data still gets an answer.
    Json page;
    try {
        page = parse_json(text_of(row, "preset_data").toStdString());
    } catch (const std::exception&) {
    }
    if (text_of(row, "type") != QLatin1String("velmor_dash") || !page.is_object() || !page.contains("gauges") ||
        !page["gauges"].is_array())
        return member_picture_png(path, 96);
    const int w = 320, h = 180;
    QByteArray rgb(w * h * 3, '\0');
    // Paints a rectangle whose right and bottom edges are exclusive, clipped to the picture, so
    // gauges that reach beyond the page write no bytes outside the buffer. An empty or reversed
    // rectangle paints nothing.
    auto fill = [&](int x0, int y0, int x1, int y1, int r, int g, int b) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                char* px = rgb.data() + (y * w + x) * 3;
                px[0] = char(r);
                px[1] = char(g);
                px[2] = char(b);
            }
    };
    fill(0, 0, w, h, 24, 27, 33);
    // Pages of this type place their gauges by grid cells; other pages, and gauges without a grid
    // object, use free-form frames.
    const bool grid = text_of(page, "dash_type") == QLatin1String("flowgauge");
    // The page's height in grid rows, taken from the lowest edge of its gauges. One gauge at y 0
    // with h 4 and another at y 4 with h 8 give 12 rows, so the second starts a third of the way
    // down. Starting at 1 keeps the divisions below from dividing by zero.
    double rows = 1;
    for (const Json& gauge : page["gauges"])
        if (gauge.contains("grid") && gauge["grid"].is_object())
            rows = std::max(rows, gauge["grid"].value("y", 0.0) + gauge["grid"].value("h", 1.0));
    for (const Json& gauge : page["gauges"]) {
        // Entries that are no objects are passed over, as the value calls below would throw on
        // them.
        if (!gauge.is_object()) continue;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // shares of the picture, from its top left
        if (grid && gauge.contains("grid") && gauge["grid"].is_object()) {
            const Json& g = gauge["grid"];
            // The grid is 24 columns wide: x 12 with w 6 covers the shares 0.5 to 0.75, which is
            // columns 160 to 240 of the picture before the margin.
            x0 = g.value("x", 0.0) / 24;
            x1 = x0 + g.value("w", 1.0) / 24;
            y0 = g.value("y", 0.0) / rows;
            y1 = y0 + g.value("h", 1.0) / rows;
        } else {
            // Free-form frames stand by their centre, with y from the bottom.
            const double cx = gauge.value("center_x", 0.5), cy = gauge.value("center_y", 0.5);
            // A gauge without a frame gets 0.3 of the width and height around the middle of the
            // page.
            const double sw = gauge.value("size_hint_x", 0.3), sh = gauge.value("size_hint_y", 0.3);
            x0 = cx - sw / 2;
            x1 = cx + sw / 2;
            // Turns the vertical axis over, because picture rows count from the top. A centre_y of
            // 0.75 with a height of 0.5 gives 0 to 0.5, the upper half.
            y0 = 1 - cy - sh / 2;
            y1 = 1 - cy + sh / 2;
        }
        std::string type;
        if (gauge.contains("config") && gauge["config"].is_object() && gauge["config"].contains("Gauge Type"))
            type = gauge["config"]["Gauge Type"].value("gauge", "");
        // Gauges of one type share a colour within a page and between pages, as the hash depends
        // on the type's name alone. The channels range from 70 to 209.
        const uint hue = qHash(QString::fromStdString(type));
        const int r = 70 + int(hue % 140), g = 70 + int((hue >> 8) % 140), b = 70 + int((hue >> 16) % 140);
        // Three pixels off each side leave a gap of six between neighbouring cells. A cell no
        // wider or higher than six pixels therefore disappears.
        const int px0 = int(x0 * w) + 3, py0 = int(y0 * h) + 3, px1 = int(x1 * w) - 3, py1 = int(y1 * h) - 3;
        fill(px0, py0, px1, py1, r, g, b);
        // The half-bright fill, two pixels further in, leaves the first fill visible as a frame.
        fill(px0 + 2, py0 + 2, px1 - 2, py1 - 2, r / 2, g / 2, b / 2);
    }
    return encode_rgb_png(w, h, rgb);
}

// Both ends count as live. An event whose start or end cannot be read as a time is not live,
// rather than open-ended.
bool event_live(const Json& event, const QDateTime& now) {
    const QDateTime start = time_of(event, "start_time");
    const QDateTime end = time_of(event, "end_time");
    return start.isValid() && end.isValid() && start <= now && now <= end;
}

}  // namespace

// Joins three sources: the account record, the signed-in user's row, and the login's e-mail, which
// the store keeps apart from both. Without a user row just the username becomes null. It works
// from ctx alone, as the route's handler calls it without an object.
Json RestApi::account_json(const ApiContext& ctx) {
    const Store& s = ctx.store;
    const Json* user = user_row(ctx, s.user_id);
    const QString user_path = path_of("users", s.user_id);
    Json a = Json::object();
    a["id"] = value_or_null(s.account, "id");
    a["username"] = user ? value_or_null(*user, "username") : Json(nullptr);
    a["email"] = s.email.toStdString();
    a["account_type"] = value_or_null(s.account, "account_type");
    a["features"] = value_or_null(s.account, "features");
    a["devices_uri"] = url_json(ctx, QStringLiteral("/api/v1/devices"));
    a["exports_uri"] = url_json(ctx, QStringLiteral("/api/v1/exports"));
    a["streams_uri"] = url_json(ctx, QStringLiteral("/api/v1/livestreams"));
    a["user_uri"] = url_json(ctx, user_path);
    a["events_uri"] = url_json(ctx, user_path + QStringLiteral("/events"));
    return a;
}

// The resources are filled in before the routes are added. Several callbacks rely on rows having
// the keys that complete sets on creation, such as user_id, so a change to one side usually needs
// a look at the other.
RestApi::RestApi() {
    // Users: read by anybody, changed only by themselves.
    users_.set_names("users", "user");
    // Pictures, e-mail and password are missing from this list on purpose of storage: the first
    // are taken up by complete with their own checks, and the login's two values live in the
    // store, not in the user's row.
    users_.fields = {
        {QStringLiteral("username"), "username", FieldKind::Text, true},
        {QStringLiteral("name"), "name"},
        {QStringLiteral("description"), "description"},
        {QStringLiteral("permalink"), "permalink"},
        {QStringLiteral("time_zone"), "time_zone"},
        {QStringLiteral("links"), "links", FieldKind::TextList},
    };
    // A user row is its own owner, while events, devices and event devices name theirs in user_id.
    users_.owner_key = "id";
    users_.path = [](const Json& row) { return path_of("users", row["id"]); };
    users_.render = [](const Json& row, const ApiContext& ctx) {
        const QString path = path_of("users", row["id"]);
        const QString permalink = text_of(row, "permalink");
        Json u = Json::object();
        u["id"] = row["id"];
        u["account_id"] = value_or_null(row, "account_id");
        u["URI"] = url_json(ctx, path);
        u["username"] = value_or_null(row, "username");
        u["name"] = value_or_null(row, "name");
        u["description"] = value_or_null(row, "description");
        u["avatar_url"] = media_url(ctx, "users", row, "avatar_name");
        u["profile_image_url"] = media_url(ctx, "users", row, "profile_image_name");
        // A full address is passed on unchanged, a bare word becomes a page under /drivers/, and
        // an empty permalink gives null. So "demo" leads to /drivers/demo.
        u["permalink"] = permalink.isEmpty() ? Json(nullptr)
                         : permalink.contains(QLatin1String("://"))
                             ? Json(permalink.toStdString())
                             : url_json(ctx, QStringLiteral("/drivers/") + permalink);
        u["links"] = row.contains("links") ? row["links"] : Json::array();
        u["friendships_uri"] = url_json(ctx, path + QStringLiteral("/friendships"));
        u["followers_uri"] = url_json(ctx, path + QStringLiteral("/followers"));
        u["friendship_uri"] = nullptr;
        u["events_uri"] = url_json(ctx, path + QStringLiteral("/events"));
        u["venues_uri"] = url_json(ctx, path + QStringLiteral("/venues"));
        return u;
    };
    // Checks the user's row and then, separately, the login. Problems are gathered by field in
    // errors, so one reply can name several.
    users_.complete = [](Json& row, const FormFields& form, bool, const ApiContext& ctx, Json& errors) {
        // The user name is unique.
        const QString username = text_of(row, "username");
        // The row's own id is left out, else saving a profile without a new name would clash with
        // itself. Case is ignored: "Driver1" is taken once "driver1" exists.
        for (const auto& [id, other] : ctx.store.tables["users"].rows) {
            if (id != int_of(row, "id") && text_of(other, "username").compare(username, Qt::CaseInsensitive) == 0)
                errors["username"] = Json::array({"has already been taken"});
        }
        take_image(row, form, QStringLiteral("user"), QStringLiteral("avatar"), "avatar_name", errors);
        take_image(row, form, QStringLiteral("user"), QStringLiteral("profile_image"), "profile_image_name", errors);
        // E-mail and password of the login change only with the current password.
        bool email_given = false;
        bool password_given = false;
        // Blanks round the e-mail are dropped, but the password is kept exactly as sent, since
        // blanks may belong to it.
        const QString email = form_value(form, QStringLiteral("user[email]"), &email_given).trimmed();
        const QString password = form_value(form, QStringLiteral("user[password]"), &password_given);
        // An update of the profile alone ends here and needs no current password.
        if (!email_given && !password_given)
            return;
        if (form_value(form, QStringLiteral("user[current_password]")) != ctx.store.password)
            errors["current_password"] = Json::array({"is invalid"});
        if (email_given && !email.contains(QLatin1Char('@')))
            errors["email"] = Json::array({"is invalid"});
        if (password_given && password.size() < 6)
            errors["password"] = Json::array({"is too short (minimum is 6 characters)"});
        // The login is written straight to the store rather than to the row, so nothing may be
        // wrong by this point. That includes earlier errors: a user name already taken also stops
        // a password change sent in the same form.
        if (!errors.empty())
            return;
        if (email_given)
            ctx.store.email = email;
        if (password_given)
            ctx.store.password = password;
    };

    // Venues: read only.
    venues_.set_names("venues", "venue");
    venues_.path = [](const Json& row) { return path_of("venues", row["id"]); };
    // Venues are listed by name without regard to case. Comparing with < 0 keeps the order strict,
    // as sorting demands; equal names count as ties.
    venues_.before = [](const Json& a, const Json& b) {
        return text_of(a, "name").compare(text_of(b, "name"), Qt::CaseInsensitive) < 0;
    };
    venues_.render = [](const Json& row, const ApiContext& ctx) {
        const QString path = path_of("venues", row["id"]);
        Json v = Json::object();
        v["id"] = row["id"];
        v["URI"] = url_json(ctx, path);
        v["events_uri"] = url_json(ctx, path + QStringLiteral("/events"));
        // Copied as stored, with null for a missing key, so that each venue answers with the same
        // set of keys.
        for (const char* key : {"updated", "created", "name", "centerpoint", "country_code", "configuration",
                                "track_map_array", "start_finish", "finish", "sector_points", "length"})
            v[key] = value_or_null(row, key);
        return v;
    };

    // Mappings (the system presets): read only. A list without "expand" leaves out the payload.
    mappings_.set_names("mappings", "mapping");
    mappings_.path = [](const Json& row) { return path_of("mappings", row["id"]); };
    // The payload is rendered here in any case; the list route below erases it from the finished
    // copy when the client did not ask for it.
    mappings_.render = [](const Json& row, const ApiContext& ctx) {
        Json m = Json::object();
        m["id"] = row["id"];
        m["URI"] = url_json(ctx, path_of("mappings", row["id"]));
        for (const char* key : {"name", "notes", "created", "updated", "more_info_url"}) m[key] = value_or_null(row, key);
        m["image_url"] = media_url(ctx, "mappings", row, "image_name");
        for (const char* key : {"mapping", "mapping_type_id", "mapping_type"}) m[key] = value_or_null(row, key);
        return m;
    };

    // Events: public ones for everybody, private ones for their creator.
    events_.set_names("events", "event");
    events_.fields = {
        {QStringLiteral("title"), "title", FieldKind::Text, true},
        {QStringLiteral("start_time"), "start_time", FieldKind::Text, true},
        {QStringLiteral("end_time"), "end_time", FieldKind::Text, true},
        {QStringLiteral("venue_id"), "venue_id", FieldKind::Id},
        {QStringLiteral("private"), "private", FieldKind::Flag},
    };
    events_.owner_key = "user_id";
    events_.path = [](const Json& row) { return path_of("events", row["id"]); };
    // A missing or non-boolean flag counts as public. The type has to be tested first, because
    // reading a null as bool throws; a private event is then shown to its creator.
    events_.visible = [](const Json& row, const ApiContext& ctx) {
        return !value_or_null(row, "private").is_boolean() || !row["private"].get<bool>() ||
               int_of(row, "user_id") == ctx.store.user_id;
    };
    // Newest first.
    events_.before = [](const Json& a, const Json& b) {
        const QDateTime ta = time_of(a, "start_time");
        const QDateTime tb = time_of(b, "start_time");
        if (ta != tb)
            return ta > tb;
        // Events that start together are ordered by the higher id, which leaves no ties between
        // rows and keeps the order the same from one page of a list to the next.
        return int_of(a, "id") > int_of(b, "id");
    };
    events_.render = [](const Json& row, const ApiContext& ctx) {
        const QString path = path_of("events", row["id"]);
        const Json venue_id = value_or_null(row, "venue_id");
        Json e = Json::object();
        e["id"] = row["id"];
        e["URI"] = url_json(ctx, path);
        e["devices_uri"] = url_json(ctx, path + QStringLiteral("/devices"));
        e["title"] = value_or_null(row, "title");
        e["start_time"] = value_or_null(row, "start_time");
        e["end_time"] = value_or_null(row, "end_time");
        e["venue_uri"] = venue_id.is_null() ? Json(nullptr) : url_json(ctx, path_of("venues", venue_id));
        e["venue_id"] = venue_id;
        // A missing flag is shown as false, in line with visible, which treats such an event as
        // public.
        e["private"] = row.contains("private") ? row["private"] : Json(false);
        e["user_uri"] = url_json(ctx, path_of("users", row["user_id"]));
        e["user_avatar_url"] = user_avatar(ctx, int_of(row, "user_id"));
        return e;
    };
    // Works on the row rather than on the form, so an end time is checked against the row's start
    // time even where the form did not send both.
    events_.complete = [](Json& row, const FormFields&, bool creating, const ApiContext& ctx, Json& errors) {
        if (creating) {
            // The creator is the signed-in user and is not among the form's fields. Render reads
            // user_id without a fallback, so it must be set here.
            row["user_id"] = ctx.store.user_id;
            if (!row.contains("private"))
                row["private"] = false;
            if (!row.contains("venue_id"))
                row["venue_id"] = nullptr;
        }
        // An event may have no venue, but a venue that is named must exist in the store.
        const Json venue_id = value_or_null(row, "venue_id");
        if (!venue_id.is_null() && !ctx.store.row("venues", venue_id))
            errors["venue_id"] = Json::array({"does not exist"});
        const QDateTime start = time_of(row, "start_time");
        const QDateTime end = time_of(row, "end_time");
        if (!start.isValid())
            errors["start_time"] = Json::array({"is not a valid time"});
        if (!end.isValid())
            errors["end_time"] = Json::array({"is not a valid time"});
        // Compared only when both times can be read, so a bad time is reported as such and not
        // also as a wrong order. An end equal to the start passes.
        if (start.isValid() && end.isValid() && end < start)
            errors["end_time"] = Json::array({"must be after the start time"});
    };
    // The entries go with their event. An event device is visible through its event, so rows left
    // behind could no longer be reached.
    events_.on_delete = delete_rows_with("eventdevices", "event_id");

    // Devices: the data loggers of the users; private ones only for their owner.
    devices_.set_names("devices", "device");
    devices_.fields = {
        {QStringLiteral("name"), "name", FieldKind::Text, true},
        {QStringLiteral("private"), "private", FieldKind::Flag},
    };
    devices_.owner_key = "user_id";
    devices_.path = [](const Json& row) { return path_of("devices", row["id"]); };
    devices_.visible = [](const Json& row, const ApiContext& ctx) {
        return !value_or_null(row, "private").is_boolean() || !row["private"].get<bool>() ||
               int_of(row, "user_id") == ctx.store.user_id;
    };
    devices_.render = [](const Json& row, const ApiContext& ctx) {
        Json d = Json::object();
        d["id"] = row["id"];
        d["URI"] = url_json(ctx, path_of("devices", row["id"]));
        d["serial"] = value_or_null(row, "serial");
        d["name"] = value_or_null(row, "name");
        d["private"] = row.contains("private") ? row["private"] : Json(false);
        d["avatar_url"] = media_url(ctx, "devices", row, "avatar_name");
        return d;
    };
    devices_.complete = [](Json& row, const FormFields& form, bool creating, const ApiContext& ctx, Json& errors) {
        if (creating) {
            row["user_id"] = ctx.store.user_id;
            // Numbered from the table's next id, padded to at least six digits: 42 gives
            // VLM-000042, and a longer number is not cut. It is set on creation alone and is no
            // form field, so a rename leaves it as it was.
            row["serial"] = QStringLiteral("VLM-%1")
                                .arg(ctx.store.tables["devices"].next_id, 6, 10, QLatin1Char('0'))
                                .toStdString();
            if (!row.contains("private"))
                row["private"] = false;
        }
        take_image(row, form, QStringLiteral("device"), QStringLiteral("avatar"), "avatar_name", errors);
    };
    // Entries of a deleted device are removed from the events too, for eventdevices reads its
    // device_id when rendering.
    devices_.on_delete = delete_rows_with("eventdevices", "device_id");

    // Event devices: a device entered in an event; seen with the event.
    eventdevices_.set_names("eventdevices", "eventdevice");
    eventdevices_.fields = {
        {QStringLiteral("device_id"), "device_id", FieldKind::Id, true},
        {QStringLiteral("name"), "name"},
        {QStringLiteral("comp_number"), "comp_number"},
    };
    eventdevices_.owner_key = "user_id";
    eventdevices_.path = [](const Json& row) { return path_of("eventdevices", row["id"]); };
    // An event device has no privacy flag of its own: hiding the event hides its entries. A
    // negative event id stands for none and is refused before the lookup. The callback captures
    // this to reach events_.
    eventdevices_.visible = [this](const Json& row, const ApiContext& ctx) {
        const qint64 event_id = int_of(row, "event_id");
        return event_id >= 0 && find_visible(events_, event_id, ctx) != nullptr;
    };
    // Gathers values from the row's device and event besides its own. Where either is gone, the
    // picture or the title becomes null and the rest is still answered.
    eventdevices_.render = [](const Json& row, const ApiContext& ctx) {
        const Json* device = ctx.store.row("devices", int_of(row, "device_id"));
        const Json* event = ctx.store.row("events", int_of(row, "event_id"));
        const QString path = path_of("eventdevices", row["id"]);
        Json d = Json::object();
        d["id"] = row["id"];
        d["URI"] = url_json(ctx, path);
        d["channels"] = row.contains("channels") ? row["channels"] : Json::array();
        d["name"] = value_or_null(row, "name");
        d["comp_number"] = value_or_null(row, "comp_number");
        d["device_uri"] = url_json(ctx, path_of("devices", row["device_id"]));
        d["laps_uri"] = url_json(ctx, path + QStringLiteral("/laps"));
        d["user_uri"] = url_json(ctx, path_of("users", row["user_id"]));
        d["event_uri"] = url_json(ctx, path_of("events", row["event_id"]));
        d["avatar_url"] = device ? media_url(ctx, "devices", *device, "avatar_name") : Json(nullptr);
        d["user_avatar_url"] = user_avatar(ctx, int_of(row, "user_id"));
        d["event_title"] = event ? value_or_null(*event, "title") : Json(nullptr);
        d["device_id"] = row["device_id"];
        d["event_id"] = row["event_id"];
        d["processor_instance_host"] = value_or_null(row, "processor_instance_host");
        return d;
    };
    // Unlike the checks for events, these stop at the first problem, since each one builds on the
    // last: the device must exist before its owner can be compared, and be the user's own before a
    // double entry matters.
    eventdevices_.complete = [](Json& row, const FormFields&, bool creating, const ApiContext& ctx, Json& errors) {
        const qint64 device_id = int_of(row, "device_id");
        const Json* device = ctx.store.row("devices", device_id);
        if (!device) {
            errors["device_id"] = Json::array({"does not exist"});
            return;
        }
        if (int_of(*device, "user_id") != ctx.store.user_id) {
            errors["device_id"] = Json::array({"is not one of your devices"});
            return;
        }
        // A device may be entered once per event but in any number of events. The row's own id is
        // skipped, so that an update does not collide with itself.
        for (const auto& [id, other] : ctx.store.tables["eventdevices"].rows) {
            if (id != int_of(row, "id") && int_of(other, "event_id") == int_of(row, "event_id") &&
                int_of(other, "device_id") == device_id) {
                errors["device_id"] = Json::array({"is already entered in this event"});
                return;
            }
        }
        // The channel list is given once, at creation, so later updates of the name or number
        // leave it alone.
        if (creating) {
            row["user_id"] = ctx.store.user_id;
            row["channels"] = standard_channels();
            row["processor_instance_host"] = nullptr;
        }
        // A device entered without a name of its own carries the device's name.
        if (text_of(row, "name").trimmed().isEmpty())
            row["name"] = value_or_null(*device, "name");
    };

    // Names for the members that the handlers capture. Capturing such a reference by reference
    // binds the member itself, so the handlers remain valid after the constructor has returned,
    // though not after this object is gone.
    const auto& users = users_;
    const auto& events = events_;
    const auto& eventdevices = eventdevices_;
    const auto& devices = devices_;
    const auto& venues = venues_;
    const auto& mappings = mappings_;
    Router& r = router_;

    r.add("GET", "/api/v1/account", [](const HttpRequest&, const QStringList&, ApiContext& ctx) {
        return HttpReply::json(200, Json{{"account", account_json(ctx)}});
    });

    r.add("GET", "/api/v1/users", [&users](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        return list_reply(users, select_rows(users, ctx), req, ctx);
    });
    r.add("GET", "/api/v1/users/{}", [&users](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        const Json* user = find_user(ctx, a[0]);
        return user ? HttpReply::json(200, Json{{"user", users.render(*user, ctx)}}) : not_found();
    });
    r.add("PUT", "/api/v1/users/{}", [&users](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
        const Json* user = find_user(ctx, a[0]);
        // The id of the row just found goes on, not the text from the path, so that update_reply
        // works on the same user whatever form the path segment had.
        return user ? update_reply(users, id_qstring((*user)["id"]), req, ctx) : not_found();
    });
    r.add("GET", "/api/v1/users/{}/events", [&events](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
        const Json* user = find_user(ctx, a[0]);
        if (!user)
            return not_found();
        const qint64 uid = int_of(*user, "id");
        return list_reply(events, select_rows(events, ctx, [uid](const Json& e) { return int_of(e, "user_id") == uid; }),
                          req, ctx);
    });
    r.add("GET", "/api/v1/users/{}/venues",
          [&events, &venues](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
              const Json* user = find_user(ctx, a[0]);
              if (!user)
                  return not_found();
              const qint64 uid = int_of(*user, "id");
              // A set, so that a venue is listed once however often the user has been there: three
              // events at venue 7 give one entry. Events without a venue add nothing.
              std::set<Json> venue_ids;
              for (const Json* e : select_rows(events, ctx)) {
                  if (int_of(*e, "user_id") == uid && !value_or_null(*e, "venue_id").is_null())
                      venue_ids.insert((*e)["venue_id"]);
              }
              return list_reply(venues,
                                select_rows(venues, ctx, [&](const Json& v) { return venue_ids.count(v["id"]) > 0; }),
                                req, ctx);
          });

    r.add("GET", "/api/v1/events", [&events](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        // A blank title keeps the whole list; otherwise the text may stand anywhere in the title,
        // in upper or lower case.
        const QString title = req.query_value(QStringLiteral("title")).value_or(QString()).trimmed();
        return list_reply(events, select_rows(events, ctx, [&](const Json& e) {
                              return title.isEmpty() || text_of(e, "title").contains(title, Qt::CaseInsensitive);
                          }),
                          req, ctx);
    });
    add_record_routes(r, "/api/v1/events", events);
    r.add("GET", "/api/v1/events/{}/devices",
          [&events, &eventdevices](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
              // An id that cannot be read, an unknown event and a hidden private one all get the
              // same not-found answer.
              const auto id = parse_id(a[0]);
              if (!id || !find_visible(events, *id, ctx))
                  return not_found();
              return list_reply(eventdevices, select_rows(eventdevices, ctx, [&](const Json& d) {
                                    return int_of(d, "event_id") == *id;
                                }),
                                req, ctx);
          });
    r.add("POST", "/api/v1/events/{}/devices",
          [&events, &eventdevices](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
              const auto id = parse_id(a[0]);
              if (!id || !find_visible(events, *id, ctx))
                  return not_found();
              // The event comes from the path and is no form field of the event device, so it is
              // handed over as a preset value. The check for double entries and the visibility
              // rule both read it from the row.
              return create_reply(eventdevices, req, ctx, Json{{"event_id", *id}});
          });

    // Single event devices can be read, changed and deleted here, but there is no POST at this
    // address: they are created under their event, which supplies the event id.
    r.add("GET", "/api/v1/eventdevices/{}", [&eventdevices](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        return get_reply(eventdevices, a[0], ctx);
    });
    r.add("PUT", "/api/v1/eventdevices/{}",
          [&eventdevices](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
              return update_reply(eventdevices, a[0], req, ctx);
          });
    r.add("DELETE", "/api/v1/eventdevices/{}",
          [&eventdevices](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
              return delete_reply(eventdevices, a[0], ctx);
          });
    // The recorded video of the event device's sessions (devservice/lap_video.h).
    r.add("GET", "/api/v1/eventdevices/{}/video",
          [&eventdevices](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
              // A bad id and an event device without a video record both end in an empty optional,
              // and so in not found.
              const auto id = parse_id(a[0]);
              const auto record = id ? lap_video_record(eventdevices, *id, ctx) : std::nullopt;
              return record ? HttpReply::json(200, *record) : not_found();
          });
    // The event devices of the events that run now.
    r.add("GET", "/api/v1/livestreams", [&eventdevices](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        // The rows are measured against the one time in ctx.now, so the list cannot change its
        // mind halfway. An entry whose event is missing is left out.
        return list_reply(eventdevices, select_rows(eventdevices, ctx, [&](const Json& d) {
                              const Json* event = ctx.store.row("events", int_of(d, "event_id"));
                              return event && event_live(*event, ctx.now);
                          }),
                          req, ctx);
    });

    r.add("GET", "/api/v1/devices", [&devices](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        // Lists the signed-in user's own devices; other users' public devices are not part of it.
        const qint64 me = ctx.store.user_id;
        return list_reply(devices, select_rows(devices, ctx, [me](const Json& d) { return int_of(d, "user_id") == me; }),
                          req, ctx);
    });
    add_record_routes(r, "/api/v1/devices", devices);

    r.add("GET", "/api/v1/venues", [&venues](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        return list_reply(venues, select_rows(venues, ctx), req, ctx);
    });
    r.add("GET", "/api/v1/venues/{}", [&venues](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        return get_reply(venues, a[0], ctx);
    });
    r.add("GET", "/api/v1/venues/{}/events",
          [&events, &venues](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
              const auto id = parse_row_id(a[0]);
              if (!id || !find_visible(venues, *id, ctx))
                  return not_found();
              // Compared as JSON values, so an event without a venue, whose venue_id is null,
              // matches no id.
              return list_reply(events, select_rows(events, ctx, [&](const Json& e) { return value_or_null(e, "venue_id") == *id; }),
                                req, ctx);
          });

    r.add("GET", "/api/v1/mappings", [&mappings](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        const QString expand = req.query_value(QStringLiteral("expand")).value_or(QString());
        // Only "1" and "true", in any case, ask for the payload; other values and a missing
        // parameter count as no.
        const bool full = expand == QLatin1String("1") || expand.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        const QString type = req.query_value(QStringLiteral("type")).value_or(QString());
        // Erases the payload from the rendered copy, so the stored row keeps it. This differing
        // render is why the list goes through page_reply with its own function instead of
        // list_reply.
        auto render = [&mappings, &ctx, full](const Json& row) {
            Json m = mappings.render(row, ctx);
            if (!full) m.erase("mapping");
            return m;
        };
        // The type has to equal mapping_type exactly, including case; without a type the whole
        // list is answered.
        return page_reply(mappings.payload,
                          select_rows(mappings, ctx, [&](const Json& m) { return type.isEmpty() || text_of(m, "mapping_type") == type; }),
                          render, req, ctx);
    });
    r.add("GET", "/api/v1/mappings/{}", [&mappings](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        return get_reply(mappings, a[0], ctx);
    });

    members_.add_routes(r);
}

// An empty optional means that the address is none handled here and the caller may try elsewhere;
// not found means that it is a picture address without a picture. For /media/users/5/a.png the
// parts are "media", "users", "5" and "a.png", as the empty part before the first slash is
// skipped.
std::optional<HttpReply> RestApi::media_answer(const HttpRequest& request, const ApiContext& ctx) {
    const QStringList parts = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);  // media collection id name
    if (parts.size() == 4 && parts[0] == QLatin1String("media") &&
        (parts[1] == QLatin1String("users") || parts[1] == QLatin1String("devices"))) {
        // Avatars, profile pictures and device pictures: a picture made from the address.
        const auto id = parse_id(parts[2]);
        // The path segment can serve as the table's name because the condition above has narrowed
        // it to users or devices.
        const Json* row = id ? ctx.store.row(parts[1].toStdString(), *id) : nullptr;
        // Decoded before comparing, so "my%20car.png" matches the stored "my car.png". The name
        // must be one the row carries now; once a picture gets another name, its old address is no
        // longer found.
        const QString name = QUrl::fromPercentEncoding(parts[3].toUtf8());
        if (!row || (text_of(*row, "avatar_name") != name && text_of(*row, "profile_image_name") != name))
            return not_found();
        HttpReply reply;
        // The picture the user sent, else one made from the address.
        const char* key = text_of(*row, "avatar_name") == name ? "avatar_name" : "profile_image_name";
        // The picture's bytes are kept in the row as base64 text, under a key derived from the
        // name's key. An empty result means that nothing was sent, and both the content type and
        // the body below depend on it.
        const QByteArray sent = QByteArray::fromBase64(text_of(*row, picture_data_key(key).c_str()).toLatin1());
        reply.content_type = sent.isEmpty() ? "image/png" : "image/jpeg";
        // The made picture is 160 pixels wide for a profile picture and 96 for an avatar. The
        // request's path seeds its colours, so two addresses of one user usually look different.
        reply.body = sent.isEmpty() ? member_picture_png(request.path, text_of(*row, "profile_image_name") == name ? 160 : 96) : sent;
        return reply;
    }
    if (parts.size() == 4 && parts[0] == QLatin1String("media") && parts[1] == QLatin1String("presets")) {
        // A preset's picture: the one uploaded with it, else one made here.
        const auto id = parse_id(parts[2]);
        const Json* row = id ? ctx.store.row("presets", *id) : nullptr;
        const QString name = QUrl::fromPercentEncoding(parts[3].toUtf8());
        if (!row || text_of(*row, "preview_image_name") != name) return not_found();
        HttpReply reply;
        const QByteArray uploaded = QByteArray::fromBase64(text_of(*row, "preview_image_data").toLatin1());
        // The ending of the name tells the format of an uploaded picture. It has no say over a
        // sketch, which is a PNG even when the name ends in .jpg.
        const bool jpeg = name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
                          name.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
        reply.content_type = !uploaded.isEmpty() && jpeg ? "image/jpeg" : "image/png";
        reply.body = !uploaded.isEmpty() ? uploaded : preset_sketch_png(*row, request.path);
        return reply;
    }
    if (!request.path.startsWith(QLatin1String("/media/mappings/"))) return std::nullopt;
    // A path under /media/mappings/ that does not have four parts gets no id and so ends in not
    // found, not in an empty optional.
    const auto id = parts.size() == 4 ? parse_id(parts[2]) : std::nullopt;
    const Json* row = id ? ctx.store.row("mappings", *id) : nullptr;
    // The order of the two tests matters: a row exists only if the path had four parts, so
    // parts[3] is not read out of range.
    if (!row || text_of(*row, "image_name") != parts[3]) return not_found();
    // A system preset's picture: a sketch of its page, or its gauge drawn in its style.
    HttpReply reply;
    reply.content_type = "image/png";
    const QString type = text_of(*row, "mapping_type");
    // The conditional yields a temporary copy of the payload, or a null value without one. Binding
    // it to a const reference keeps it alive to the end of the function.
    const Json& data = row->contains("mapping") ? (*row)["mapping"] : Json();
    // preset_sketch_png expects a preset's row with its page as text, so the mapping's payload is
    // written out as JSON and wrapped in such a row. Other mapping types are drawn by their style.
    reply.body = type == QLatin1String("velmor_dash")
                     ? preset_sketch_png(Json{{"type", "velmor_dash"}, {"preset_data", to_compact_json(data)}}, request.path)
                     : style_picture_png(type, data);
    // Without a drawn picture the address still gets one, made from its path, so the reply is not
    // an empty PNG.
    if (reply.body.isEmpty()) reply.body = member_picture_png(request.path, 96);
    return reply;
}

// Knows the routes registered by the constructor and changes none of them, hence const; changes to
// the data go through ctx.
HttpReply RestApi::answer(const HttpRequest& request, ApiContext& ctx) const {
    return router_.dispatch(request, ctx);
}

}  // namespace velmor::dev
