// Which entries the home feed holds for its inputs: live devices, the user's tracks topped up
// with the region's, the user's events topped up with public ones, and each section's "More".
#include "screens/home/home_feed.h"

#include <QTest>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

// Tracks by name: "?" names a venue or id the catalogue lacks; "N#i" is the track N of id i.
TrackPtr feed_builder_track(const std::string& name) {
    // Only a leading "?" counts, since rfind starting at 0 can match nowhere else. The null
    // pointer plays a failed lookup, so "?gone" stands for a venue whose track is unknown.
    if (name.rfind('?', 0) == 0) return nullptr;
    auto track = std::make_shared<TrackMap>();
    // "R7#7" becomes the name "R7" with track_id "7". Without a "#" the substr up to npos takes
    // the whole string and track_id keeps its default, so plain names such as "V1" carry no id to
    // be matched by.
    const std::size_t hash = name.find('#');
    track->name = name.substr(0, hash);
    if (hash != std::string::npos) track->track_id = name.substr(hash + 1);
    return track;
}

// The name travels in uri because the venue_track lambda in sections() reads it back from there
// and hands it to feed_builder_track. A "?" name is therefore still a venue in the list, just one
// without a track.
std::vector<VelmorVenue> feed_builder_venues(const QStringList& names) {
    std::vector<VelmorVenue> venues;
    for (const QString& name : names) {
        VelmorVenue venue;
        venue.uri = name.toStdString();
        venues.push_back(venue);
    }
    return venues;
}

// Events by title; a title "T@u" is the event T at the address u.
std::vector<VelmorEvent> feed_builder_events(const QStringList& titles) {
    std::vector<VelmorEvent> events;
    for (const QString& title : titles) {
        VelmorEvent event;
        // "E1@e/1" has its "@" at 2 and gives the title "E1" and the address "e/1". With no "@"
        // the index is -1, the whole text is the title and uri is left unset, which the row about
        // events without addresses depends on.
        const qsizetype at = title.indexOf('@');
        event.title = title.left(at < 0 ? title.size() : at).toStdString();
        if (at >= 0) event.uri = title.mid(at + 1).toStdString();
        events.push_back(event);
    }
    return events;
}

// The feed in one line: "live:<name>", "track:<name>", "event:<title>", "more:<text>".
QStringList feed_builder_render(const std::vector<HomeFeedData>& feed) {
    QStringList out;
    for (const auto& entry : feed) {
        // Each case reads the member that goes with its type, so a live entry must carry
        // eventdevice, a track entry track and an event entry event. A missing name or title
        // renders as the bare prefix, for example "live:".
        switch (entry.type) {
        case HomeFeedData::TYPE_LIVE_EVENT: out << "live:" + QString::fromStdString(entry.eventdevice->name.value_or("")); break;
        case HomeFeedData::TYPE_TRACK: out << "track:" + QString::fromStdString(entry.track->name); break;
        case HomeFeedData::TYPE_EVENT: out << "event:" + QString::fromStdString(entry.event->title.value_or("")); break;
        // The text comes from the entry's category, not its type, so a link that closes the wrong
        // section shows up as a wrong text.
        case HomeFeedData::TYPE_MORE: out << "more:" + home_feed_more_text(entry.category); break;
        default: out << "unknown";
        }
    }
    return out;
}

// The last argument is a count, not an end: ("R", 1, 7) gives R1 to R7, and a count of 0 gives an
// empty list.
QStringList feed_builder_names(const QString& prefix, int from, int count) {
    QStringList out;
    for (int i = from; i < from + count; ++i) out << prefix + QString::number(i);
    return out;
}

QStringList feed_builder_tagged(const QString& tag, const QStringList& names) {
    QStringList out;
    for (const QString& n : names) out << tag + ":" + n;
    return out;
}

}  // namespace

// Qt Test runs each slot once for every row its _data slot adds. The cases call the feed functions
// directly with inputs made here, so they need neither the service nor a window.
class TestHomeFeedBuilder : public QObject {
    Q_OBJECT

private slots:
    void sections_data() {
        // Every row below streams its six values in this column order. All six have the same type,
        // so two swapped values still compile and show only as a failed comparison.
        QTest::addColumn<QStringList>("live");
        QTest::addColumn<QStringList>("venues");
        QTest::addColumn<QStringList>("region");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("public_events");
        QTest::addColumn<QStringList>("expected");

        const QStringList none;
        const QStringList region = feed_builder_names("R", 1, 7);
        const QStringList more_tracks{"more:More Tracks"};
        const QStringList more_events{"more:More Events"};

        // "?gone" yields no row and does not count as an own track. The 3 that remain are below
        // the limit of 5, so up to 5 of the region's follow: 8 track rows in all, with R6 and R7
        // left out.
        QTest::newRow("3 known venues: 3 own tracks, 5 of the region, More")
            << none << QStringList{"V1", "?gone", "V2", "V3"} << region << none << none
            << feed_builder_tagged("track", {"V1", "V2", "V3"}) + feed_builder_tagged("track", feed_builder_names("R", 1, 5)) + more_tracks;
        // Five own tracks reach the limit, so none of the seven region ids is used.
        QTest::newRow("5 known venues: no suggested tracks, More")
            << none << feed_builder_names("V", 1, 5) << region << none << none
            << feed_builder_tagged("track", feed_builder_names("V", 1, 5)) + more_tracks;
        // The region is empty here, so only the limit can account for the missing V6 and V7.
        QTest::newRow("7 known venues: the first 5")
            << none << feed_builder_names("V", 1, 7) << none << none << none
            << feed_builder_tagged("track", feed_builder_names("V", 1, 5)) + more_tracks;
        QTest::newRow("region ids without tracks are passed over")
            << none << none << QStringList{"?a", "R1", "?b", "R2"} << none << none
            << feed_builder_tagged("track", {"R1", "R2"}) + more_tracks;
        // Both inputs hold an entry, yet neither resolves to a track: "More" depends on the rows
        // made, not on the inputs being filled.
        QTest::newRow("no track anywhere: no track rows, no More")
            << none << QStringList{"?v"} << QStringList{"?r"} << none << none << none;
        QTest::newRow("no events and no public events: no event rows, no More")
            << none << none << none << none << none << none;
        QTest::newRow("2 own events topped up with 5 public ones")
            << none << none << none << QStringList{"E1", "E2"} << feed_builder_names("P", 1, 7)
            << feed_builder_tagged("event", {"E1", "E2"}) + feed_builder_tagged("event", feed_builder_names("P", 1, 5)) + more_events;
        // Six own events go in and E6 is cut. The five kept fill the section, so P1 to P3 stay
        // out.
        QTest::newRow("5 own events: no public ones")
            << none << none << none << feed_builder_names("E", 1, 6) << feed_builder_names("P", 1, 3)
            << feed_builder_tagged("event", feed_builder_names("E", 1, 5)) + more_events;
        QTest::newRow("only public events")
            << none << none << none << none << QStringList{"P1"}
            << QStringList{"event:P1"} + more_events;
        // The two lists share the address e/2, so the public E2 is dropped while P1 and P3 keep
        // their order after the user's own.
        QTest::newRow("a public event that is also the user's is listed once")
            << none << none << none << QStringList{"E1@e/1", "E2@e/2"} << QStringList{"P1@e/9", "E2@e/2", "P3@e/3"}
            << feed_builder_tagged("event", {"E1", "E2", "P1", "P3"}) + more_events;
        // Two unset addresses must not compare as equal, or the second "Same" would vanish from
        // the feed.
        QTest::newRow("events without addresses are never taken as one")
            << none << none << none << QStringList{"Same"} << QStringList{"Same"}
            << feed_builder_tagged("event", {"Same", "Same"}) + more_events;
        // R7 has another name than V1 but the same track id 7, so the match goes by id. R1 and R2,
        // with ids 3 and 4, stay.
        QTest::newRow("a region track that is the user's own is listed once")
            << none << QStringList{"V1#7"} << QStringList{"R1#3", "R7#7", "R2#4"} << none << none
            << feed_builder_tagged("track", {"V1", "R1", "R2"}) + more_tracks;
        // All three sections at once fix their order: live devices, tracks, events, each closed by
        // its own link.
        QTest::newRow("live devices lead, with their More")
            << QStringList{"Kart", "GT4"} << QStringList{"V1"} << none << QStringList{"E1"} << none
            << QStringList{"live:Kart", "live:GT4", "more:More Livestreams", "track:V1", "more:More Tracks", "event:E1", "more:More Events"};
    }
    void sections() {
        QFETCH(QStringList, live);
        QFETCH(QStringList, venues);
        QFETCH(QStringList, region);
        QFETCH(QStringList, events);
        QFETCH(QStringList, public_events);
        QFETCH(QStringList, expected);

        HomeFeedSources sources;
        for (const QString& name : live) {
            VelmorEventDevice device;
            device.name = name.toStdString();
            sources.live.push_back(device);
        }
        sources.venues = feed_builder_venues(venues);
        // Both lookups go through feed_builder_track, so the "?" and "#" forms mean the same for a
        // venue as for a region id.
        sources.venue_track = [](const VelmorVenue& v) { return feed_builder_track(v.uri.value_or("")); };
        for (const QString& id : region) sources.region_track_ids.push_back(id.toStdString());
        sources.track_by_id = [](const std::string& id) { return feed_builder_track(id); };
        sources.events = feed_builder_events(events);
        sources.suggested_events = feed_builder_events(public_events);
        // The expected lists above are worked out for this limit; another value changes which rows
        // they must hold.
        sources.max_preview_items = 5;
        QCOMPARE(feed_builder_render(build_home_feed(sources)), expected);
    }

    void more_texts_data() {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("text");
        QTest::newRow("live") << HomeFeedData::TYPE_LIVE_EVENT << "More Livestreams";
        QTest::newRow("track") << HomeFeedData::TYPE_TRACK << "More Tracks";
        QTest::newRow("event") << HomeFeedData::TYPE_EVENT << "More Events";
        QTest::newRow("user") << HomeFeedData::TYPE_USER << "More Racers";
        // A category without a text gives an empty string, not the text of some other section.
        QTest::newRow("unknown") << 42 << "";
    }
    void more_texts() {
        QFETCH(int, category);
        QFETCH(QString, text);
        QCOMPARE(home_feed_more_text(category), text);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestHomeFeedBuilder)
#include "tst_home_feed_builder.moc"
