// Record addresses: the parser over both address forms and the builders.
#include "service/api/uri.h"

#include "support/test_main.h"

using namespace velmor;

namespace {
// A null cell becomes no value, while QVariant("") becomes a present but empty string. The tables
// rely on that difference.
std::optional<std::string> opt(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toString().toStdString();
}
}  // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data, so the two names
// must change together. As the class carries Q_OBJECT inside a .cpp, its moc output has to be
// included at the end.
class TestUri : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QVariant>("object_id");  // null: none
        QTest::addColumn<QVariant>("child");      // null: none
        const QVariant none;
        // velmor:// addresses
        QTest::newRow("collection") << "velmor://venues" << "venues" << none << none;
        QTest::newRow("collection with query") << "velmor://venues?start=0&per_page=100" << "venues" << none << none;
        QTest::newRow("collection, trailing slash") << "velmor://venues/" << "venues" << none << none;
        QTest::newRow("one record") << "velmor://events/e-17" << "events" << QVariant("e-17") << none;
        QTest::newRow("child") << "velmor://events/e-17/devices" << "events" << QVariant("e-17") << QVariant("devices");
        QTest::newRow("child with query") << "velmor://eventdevices/abc/laps?lap_number=3&data=true"
                                          << "eventdevices" << QVariant("abc") << QVariant("laps");
        // Segments are assigned from the left, so the fourth one falls off the end. Addresses of
        // neither form are read from the right instead.
        QTest::newRow("extra segment ignored") << "velmor://users/me/presets/extra"
                                               << "users" << QVariant("me") << QVariant("presets");
        QTest::newRow("users/me") << "velmor://users/me" << "users" << QVariant("me") << none;
        // Splitting at the slashes gives laps, "", 0b9d, "", data, "". If the empty pieces
        // counted, the id would be "" and the child 0b9d.
        QTest::newRow("doubled slashes skipped") << "velmor://laps//0b9d//data/" << "laps" << QVariant("0b9d")
                                                 << QVariant("data");
        QTest::newRow("fragment ignored") << "velmor://presets/p1#top" << "presets" << QVariant("p1") << none;
        // The query has to be cut off before the id is taken, or the id would read 9?data=1.
        QTest::newRow("query right after id") << "velmor://laps/9?data=1" << "laps" << QVariant("9") << none;
        QTest::newRow("scheme in capitals") << "VELMOR://events/5" << "events" << QVariant("5") << none;
        QTest::newRow("id keeps its case") << "velmor://users/JoMarsh" << "users" << QVariant("JoMarsh") << none;
        // With nothing after the scheme the collection is empty text, but the id is absent, not
        // empty.
        QTest::newRow("no authority") << "velmor://" << "" << none << none;
        // REST addresses
        QTest::newRow("REST record") << "https://velmor.example.com/api/v1/events/12" << "events" << QVariant("12") << none;
        QTest::newRow("REST child") << "https://velmor.example.com/api/v1/events/12/devices"
                                    << "events" << QVariant("12") << QVariant("devices");
        QTest::newRow("REST users/me") << "https://velmor.example.com/api/v1/users/me" << "users" << QVariant("me") << none;
        QTest::newRow("REST own presets") << "http://127.0.0.1:8765/api/v1/users/me/presets?type=VXP"
                                          << "users" << QVariant("me") << QVariant("presets");
        QTest::newRow("REST root") << "https://velmor.example.com/api/v1/" << "" << none << none;
        QTest::newRow("REST trailing slash") << "https://velmor.example.com/api/v1/venues/311/"
                                             << "venues" << QVariant("311") << none;
        QTest::newRow("REST collection with query") << "https://velmor.example.com/api/v1/events?start=0&per_page=20"
                                                    << "events" << none << none;
        // The first api/v1 ends the prefix, so the second v1 is a collection name. Starting after
        // the last v1 would give collection 7 and no id.
        QTest::newRow("REST after first v1") << "https://h/api/v1/v1/7" << "v1" << QVariant("7") << none;
        QTest::newRow("REST under a prefix") << "https://h/service/api/v1/laps/5/data/extra"
                                             << "laps" << QVariant("5") << QVariant("data");
        // anything else: the last two segments
        QTest::newRow("login address") << "https://velmor.example.com/oauth/token" << "oauth" << QVariant("token") << none;
        // Without api in front, v1 marks nothing: of v1, events, 12 the last two become collection
        // and id, and no child is set.
        QTest::newRow("v1 without api") << "https://h/v1/events/12" << "events" << QVariant("12") << none;
        // The host is not a path segment, and v1x must not pass for v1, so this is no REST address
        // although its text contains api/v1.
        QTest::newRow("api in the host only") << "https://api/v1x/z" << "v1x" << QVariant("z") << none;
        QTest::newRow("one segment") << "https://velmor.example.com/status.json" << "" << QVariant("status.json") << none;
        QTest::newRow("host only") << "https://velmor.example.com" << "" << none << none;
        QTest::newRow("plain path") << "users/77" << "users" << QVariant("77") << none;
        QTest::newRow("garbage") << "::not a url::" << "" << QVariant("::not a url::") << none;
        QTest::newRow("empty") << "" << "" << none << none;
        QTest::newRow("only slashes") << "///" << "" << none << none;
    }
    // The texts are compared first because a failed QCOMPARE prints both sides, while the QVERIFY
    // on the parts themselves would report just a false condition.
    void parse() {
        QFETCH(QString, address);
        QFETCH(QString, collection);
        QFETCH(QVariant, object_id);
        QFETCH(QVariant, child);
        const CompatURI want{collection.toStdString(), opt(object_id), opt(child)};
        const CompatURI got = parse_uri(address.toStdString());
        QCOMPARE(got.text(), want.text());
        QVERIFY(got == want);
        // Text and UTF-8 bytes read the same.
        QVERIFY(parse_uri(address) == want);
        QVERIFY(parse_uri(address.toUtf8()) == want);
    }

    void make_data() {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("object_id");
        QTest::addColumn<QVariant>("child");
        QTest::addColumn<QString>("address");
        QTest::newRow("record") << "events" << "e-17" << QVariant() << "velmor://events/e-17";
        // A present but empty child takes the three-argument make_uri, which must not leave a
        // trailing slash.
        QTest::newRow("empty child adds nothing") << "events" << "e-17" << QVariant("") << "velmor://events/e-17";
        QTest::newRow("child") << "users" << "jo" << QVariant("following") << "velmor://users/jo/following";
        QTest::newRow("me") << "users" << "me" << QVariant("presets") << "velmor://users/me/presets";
        // The two bytes c3 a9 go into the address as they are, without percent-encoding.
        QTest::newRow("utf-8 id") << "users" << QString::fromUtf8("jos\xc3\xa9") << QVariant() << QString::fromUtf8("velmor://users/jos\xc3\xa9");
    }
    void make() {
        QFETCH(QString, collection);
        QFETCH(QString, object_id);
        QFETCH(QVariant, child);
        QFETCH(QString, address);
        const std::string c = collection.toStdString();
        const std::string id = object_id.toStdString();
        const std::optional<std::string> ch = opt(child);
        // A null child goes through the two-argument overload, so the rows cover both. The view
        // points into ch, which outlives the call.
        const std::string made = ch ? make_uri(c, id, std::string_view(*ch)) : make_uri(c, id);
        QCOMPARE(QString::fromStdString(made), address);
        // Round trip: the parser gives back the parts, an empty child as none.
        const CompatURI back = parse_uri(made);
        QCOMPARE(back.collection, c);
        QCOMPARE(back.object_id, std::optional<std::string>(id));
        // The row with the empty child gives "" to the builder and expects no child back, so for
        // that row the round trip is not exact.
        QCOMPARE(back.child_collection, ch && !ch->empty() ? ch : std::nullopt);
    }

    void collection_address() {
        QCOMPARE(make_collection_uri("venues"), std::string("velmor://venues"));
        QCOMPARE(make_collection_uri("telemetry_exports"), std::string("velmor://telemetry_exports"));
        // The parentheses around the braced value keep its commas from being read as separate
        // macro arguments.
        QVERIFY(parse_uri(make_collection_uri("livestreams")) == (CompatURI{"livestreams", std::nullopt, std::nullopt}));
        QCOMPARE(std::string(COMPAT_SCHEME), std::string("velmor"));
    }

    // The first three unequal cases differ from a in one field each: child, id, then collection.
    // An operator that left out a field would fail one of them.
    void equality() {
        const CompatURI a{"events", std::string("1"), std::nullopt};
        QVERIFY(a == (CompatURI{"events", std::string("1"), std::nullopt}));
        QVERIFY(!(a == CompatURI{"events", std::string("1"), std::string("devices")}));
        QVERIFY(!(a == CompatURI{"events", std::nullopt, std::nullopt}));
        QVERIFY(!(a == CompatURI{"venues", std::string("1"), std::nullopt}));
        // An empty id is not the same as no id.
        QVERIFY(!(CompatURI{"events", std::string(""), std::nullopt} == CompatURI{"events", std::nullopt, std::nullopt}));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestUri)
#include "tst_uri.moc"
