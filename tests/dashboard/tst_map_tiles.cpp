// The map's tile layer: tile addresses built only from checked tiles, the disk cache (whole
// files, bounded by least recent use, a corrupt tile dropped) and the loader and map item
// against the devservice's tiles: the disk cache spares the network, the credentials go only to
// the satellite source's own origin, and tiles the view left are not fetched.
#include "support/net.h"
#include "support/qtest_lean.h"
#include "support/service/service_test.h"
#include "support/test_main.h"
#include "support/testkit.h"
#include "core/input_limits.h"
#include "uix/map/slippy_map_item.h"
#include "uix/map/tile_cache.h"
#include "uix/map/tile_loader.h"
#include "uix/map/tile_math.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQuickWindow>
#include <cmath>

using namespace velmor;
using namespace velmor::uix::map;

namespace {

int tile_requests(const Json& received, const char* prefix) {
    int n = 0;
    for (const Json& r : received)
        if (r.value("path", std::string()).rfind(prefix, 0) == 0) ++n;
    return n;
}

// A PNG of width x height (one bit a pixel: small to write whatever its size).
QByteArray png_of(int width, int height) {
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A source whose tiles all come from server.
TileSource hostile_source(const velmor::testing::RawHttpServer& server, const QString& suffix = QString()) {
    TileSource s;
    s.provider = "hostile";
    s.url_template = server.url(QStringLiteral("/t/{z}/{x}/{y}") + suffix + QStringLiteral(".png"));
    return s;
}

}  // namespace

class TestMapTiles : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    TileSource satellite() const {
        TileSource s;
        s.provider = "velmor_satellite";
        s.url_template = QString::fromStdString(url("/tiles/satellite/{z}/{x}/{y}.png"));
        const std::string token = token_->token_text();
        s.request_headers = [token] { return Json{{"Authorization", "Bearer " + token}, {"X-Velmor-Auth", "legacy"}}; };
        return s;
    }
    TileSource street() const {
        TileSource s;
        s.provider = STREET_PROVIDER;
        s.url_template = QString::fromStdString(url("/tiles/street/{z}/{x}/{y}.png"));
        return s;
    }

private slots:
    void initTestCase() { start_service(); }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    // Only a tile inside its zoom's grid and the source's zoom range becomes an address.
    void tile_addresses_data() {
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("expected");
        const QString t = QStringLiteral("https://t.example/{z}/{x}/{y}.png");
        QTest::newRow("inside") << t << 5 << 3 << 31 << "https://t.example/5/3/31.png";
        QTest::newRow("x past the grid") << t << 5 << 32 << 0 << "";
        QTest::newRow("negative y") << t << 5 << 0 << -1 << "";
        QTest::newRow("below the range") << t << 2 << 0 << 0 << "";
        QTest::newRow("above the range") << t << 20 << 0 << 0 << "";
        QTest::newRow("template without y") << "https://t.example/{z}/{x}.png" << 5 << 1 << 1 << "";
    }
    void tile_addresses() {
        QFETCH(QString, tmpl);
        QFETCH(int, z);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, expected);
        QCOMPARE(tile_url(tmpl, TileId{z, x, y}).value_or(QString()), expected);
    }

    // Positions and pixels agree both ways, and a view's tiles come nearest the centre first.
    void tile_arithmetic() {
        const double lat = 51.5, lon = -0.12;
        QVERIFY(std::fabs(px_to_lat(lat_to_px(lat, 15), 15) - lat) < 1e-9);
        QVERIFY(std::fabs(px_to_lon(lon_to_px(lon, 15), 15) - lon) < 1e-9);
        const double cx = 10.5 * TILE_SIZE, cy = 7.5 * TILE_SIZE;
        const auto tiles = visible_tiles(cx, cy, 3 * TILE_SIZE, 3 * TILE_SIZE, 5);
        QCOMPARE(int(tiles.size()), 16);  // the view's edges fall on tile edges: 4 x 4
        QCOMPARE(tiles.front(), (TileId{5, 10, 7}));
        // The grid ends at the poles and the date line.
        QCOMPARE(int(visible_tiles(0, 0, 512, 512, 3).size()), 4);
    }

    // Whole files, the least recently used going first past the limit, a read counting as use.
    void disk_cache_keeps_the_recent_tiles() {
        velmor::testing::TempDir dir;
        const QByteArray tile(1000, 'x');
        TileDiskCache cache(dir.path(), 2500);
        cache.write("osm", {5, 1, 1}, tile);
        cache.write("osm", {5, 1, 2}, tile);
        QVERIFY(cache.read("osm", {5, 1, 1}));  // 1/1 is now the recent one
        cache.write("osm", {5, 1, 3}, tile);
        QVERIFY(cache.read("osm", {5, 1, 1}));
        QVERIFY(!cache.read("osm", {5, 1, 2}));
        QVERIFY(cache.read("osm", {5, 1, 3}));
        QVERIFY(cache.size_bytes() <= 2500);
        QVERIFY(!QFile::exists(cache.path_for("osm", {5, 1, 3}) + ".tmp"));
        // A new cache over the same folder knows the files and their order.
        TileDiskCache again(dir.path(), 2500);
        QCOMPARE(again.tile_count(), 2);
        // A tile's temporary file left by a crash is swept when the next cache reads the folder.
        const QString left = again.path_for("osm", {5, 1, 4}) + ".tmp";
        QFile crashed(left);
        QVERIFY(crashed.open(QIODevice::WriteOnly) && crashed.write(tile) == tile.size());
        crashed.close();
        TileDiskCache after_crash(dir.path(), 2500);
        QCOMPARE(after_crash.size_bytes(), 2000);
        QVERIFY(!QFile::exists(left));
        // A provider key that is not a plain name never names a path.
        QVERIFY(cache.path_for("../x", {5, 1, 1}).isEmpty());
        QVERIFY(!cache.read("../x", {5, 1, 1}));
    }

    // From the network once; the second view of the same tiles comes from the disk cache.
    void cache_spares_the_network() {
        velmor::testing::TempDir dir;
        for (int round = 0; round < 2; ++round) {
            TileLoader loader;
            loader.set_cache_folder(dir.path());
            loader.set_source(street());
            int got = 0;
            loader.on_tile = [&](const TileId&, const QImage& image) { got += image.isNull() ? 0 : 1; };
            loader.request(visible_tiles(lon_to_px(8.5, 12), lat_to_px(47.3, 12), 600, 400, 12));
            const int wanted = int(visible_tiles(lon_to_px(8.5, 12), lat_to_px(47.3, 12), 600, 400, 12).size());
            QTRY_COMPARE_WITH_TIMEOUT(got, wanted, velmor::testing::wait_ms(10000));
            loader.wait_worker_idle();
            QCOMPARE(int(loader.network_requests()), round == 0 ? wanted : 0);
        }
        QCOMPARE(tile_requests(service().received(), "/tiles/street/"),
                 int(visible_tiles(lon_to_px(8.5, 12), lat_to_px(47.3, 12), 600, 400, 12).size()));
    }

    // A cached tile that does not decode is dropped and fetched again.
    void corrupt_cached_tile_is_fetched_again() {
        velmor::testing::TempDir dir;
        const TileId tile{10, 500, 300};
        {
            TileDiskCache cache(dir.path());
            cache.write(STREET_PROVIDER, tile, QByteArray("not a picture"));
        }
        TileLoader loader;
        loader.set_cache_folder(dir.path());
        loader.set_source(street());
        QImage got;
        loader.on_tile = [&](const TileId&, const QImage& image) { got = image; };
        loader.request({tile});
        QTRY_VERIFY_WITH_TIMEOUT(!got.isNull(), velmor::testing::wait_ms(10000));
        QCOMPARE(int(loader.network_requests()), 1);
        loader.wait_worker_idle();
        TileDiskCache cache(dir.path());
        QVERIFY(!QImage::fromData(*cache.read(STREET_PROVIDER, tile)).isNull());
    }

    // The credentials go to the service's own origin in a header, never to the street host,
    // never to a satellite template on another host (here the same devservice by another name,
    // so its request log shows what arrived) and never into an address.
    void credentials_only_to_the_own_origin_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("expect_auth");
        QTest::newRow("satellite") << "satellite" << true;
        QTest::newRow("street") << "street" << false;
        QTest::newRow("a satellite template on another host") << "elsewhere" << false;
    }
    void credentials_only_to_the_own_origin() {
        QFETCH(QString, which);
        QFETCH(bool, expect_auth);
        TileSource source = which == "street" ? street() : satellite();
        if (which == "elsewhere") {
            QVERIFY(source.url_template.contains("//127.0.0.1:"));
            source.url_template.replace("//127.0.0.1:", "//localhost:").replace("/satellite/", "/street/");
        }
        TileLoader loader;
        loader.set_source(source);
        int done = 0;
        loader.on_tile = [&](const TileId&, const QImage&) { ++done; };
        loader.request({{6, 33, 22}});
        QTRY_VERIFY_WITH_TIMEOUT(done == 1, velmor::testing::wait_ms(10000));
        QCOMPARE(tile_requests(service().received(), "/tiles/"), 1);
        const Json r = service().received().back();
        bool has_auth = false;
        for (auto it = r["headers"].begin(); it != r["headers"].end(); ++it)
            if (QString::fromStdString(it.key()).compare("Authorization", Qt::CaseInsensitive) == 0) has_auth = true;
        QCOMPARE(has_auth, expect_auth);
        QVERIFY(r["query"].get<std::string>().find(token_->token_text()) == std::string::npos);
        QVERIFY(r["path"].get<std::string>().find(token_->token_text()) == std::string::npos);
    }

    // The headers only ever go to the template's origin over a secure address; the satellite
    // host refuses a tile without them.
    void credentials_rule() {
        const TileSource s = satellite();
        QVERIFY(s.credentials_allowed_for(QUrl(*tile_url(s.url_template, {5, 1, 1}))));
        QVERIFY(!s.credentials_allowed_for(QUrl(QStringLiteral("http://localhost:1/tiles/5/1/1.png"))));
        TileSource remote = s;
        remote.url_template = QStringLiteral("http://tiles.example/{z}/{x}/{y}.png");
        QVERIFY(!remote.credentials_allowed_for(QUrl(QStringLiteral("http://tiles.example/5/1/1.png"))));
        QVERIFY(!TileSourceRegistry::instance().register_source(remote));  // clear text to another host
        TileSource bare = s;
        bare.request_headers = nullptr;
        TileLoader loader;
        loader.set_source(bare);
        loader.request({{6, 33, 22}});
        QTRY_VERIFY_WITH_TIMEOUT(tile_requests(service().received(), "/tiles/") == 1 && loader.in_flight() == 0, velmor::testing::wait_ms(10000));
        QCOMPARE(loader.pending(), 0);
    }

    // A view that moves on drops the tiles it left: at most MAX_IN_FLIGHT at once, and the old
    // ones not fetched once the view has moved.
    void stale_tiles_are_dropped() {
        service().set_delay_ms(300);
        TileLoader loader;
        loader.set_source(street());
        const auto first = visible_tiles(lon_to_px(0, 14), lat_to_px(0, 14), 1600, 1200, 14);
        QVERIFY(int(first.size()) > TileLoader::MAX_IN_FLIGHT);
        loader.request(first);
        QTRY_COMPARE(loader.in_flight(), TileLoader::MAX_IN_FLIGHT);
        const auto second = visible_tiles(lon_to_px(90, 14), lat_to_px(40, 14), 300, 300, 14);
        int got = 0;
        loader.on_tile = [&](const TileId&, const QImage&) { ++got; };
        loader.request(second);
        QTRY_COMPARE_WITH_TIMEOUT(got, int(second.size()), velmor::testing::wait_ms(10000));
        service().set_delay_ms(0);
        QVERIFY(loader.network_requests() <= TileLoader::MAX_IN_FLIGHT + long(second.size()));
    }

    // A tile body without end, or one that keeps trickling in, is cut off and counts as a failed
    // tile: nothing is delivered and the tile is not asked for again.
    void endless_tile_bodies_are_cut_off_data() {
        QTest::addColumn<qint64>("stream_bytes");
        QTest::addColumn<int>("trickle_ms");
        QTest::newRow("a body past the limit") << qint64(512) * 1024 * 1024 << 0;
        QTest::newRow("a body that trickles") << qint64(1000000) << 20;
    }
    void endless_tile_bodies_are_cut_off() {
        QFETCH(qint64, stream_bytes);
        QFETCH(int, trickle_ms);
        velmor::testing::RawHttpServer server("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked",
                                              QByteArray(), stream_bytes, trickle_ms);
        TileLoader loader;
        // The trickle never falls silent for the transfer's time-out; only the whole time ends it.
        loader.set_fetch_limits({MAX_TILE_BYTES, 1000});
        loader.set_source(hostile_source(server));
        int delivered = 0;
        loader.on_tile = [&](const TileId&, const QImage&) { ++delivered; };
        QElapsedTimer clock;
        clock.start();
        loader.request({{6, 33, 22}});
        QTRY_VERIFY_WITH_TIMEOUT(loader.failed_tiles() == 1, velmor::testing::wait_ms(5000));
        QVERIFY(clock.elapsed() < velmor::testing::wait_ms(5000));
        QCOMPARE(loader.in_flight(), 0);
        QCOMPARE(loader.pending(), 0);
        loader.request({{6, 33, 22}});
        QCOMPARE(int(loader.network_requests()), 1);
        QCOMPARE(delivered, 0);
    }

    // Only a picture of the source's tile size is delivered (512 pixels for a "@2x" template);
    // a larger one is refused before it is decoded.
    void tile_pictures_of_another_size_are_refused_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("other_side");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("a tile") << "" << 256 << 256 << true;
        QTest::newRow("a huge picture") << "" << 5700 << 5700 << false;
        QTest::newRow("a long strip") << "" << 256 << 60000 << false;
        QTest::newRow("a small picture") << "" << 128 << 128 << false;
        QTest::newRow("a high-density tile") << "@2x" << 512 << 512 << true;
        QTest::newRow("a plain tile for a high-density source") << "@2x" << 256 << 256 << false;
    }
    void tile_pictures_of_another_size_are_refused() {
        QFETCH(QString, suffix);
        QFETCH(int, side);
        QFETCH(int, other_side);
        QFETCH(bool, delivered);
        const QByteArray png = png_of(side, other_side);
        velmor::testing::RawHttpServer server(
            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size()), png);
        velmor::testing::TempDir dir;
        TileLoader loader;
        loader.set_cache_folder(dir.path());
        loader.set_source(hostile_source(server, suffix));
        QImage got;
        loader.on_tile = [&](const TileId&, const QImage& image) { got = image; };
        loader.request({{6, 33, 22}});
        QTRY_VERIFY_WITH_TIMEOUT(!got.isNull() || loader.failed_tiles() == 1, velmor::testing::wait_ms(10000));
        QCOMPARE(!got.isNull(), delivered);
        if (delivered) QCOMPARE(got.size(), QSize(side, side));
        loader.wait_worker_idle();
        // A refused picture is not kept in the cache either.
        QCOMPARE(TileDiskCache(dir.path()).tile_count(), delivered ? 1 : 0);
    }

    // The map keeps its decoded tiles within a bound of bytes as well as of count, the oldest
    // going first, never those in view.
    void the_map_bounds_the_pictures_it_keeps() {
        SlippyMapItem map;
        map.setSize({512, 384});
        map.set_zoom(12);
        map.center_on(47.3, 8.5);
        QImage big(512, 512, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        for (const TileId& t : map.visible()) map.put_tile(t, big);
        const int in_view = int(map.visible().size());
        for (int i = 0; i < SlippyMapItem::MEMORY_TILES; ++i) map.put_tile({12, i, 5}, big);
        QVERIFY2(map.kept_tile_bytes() <= SlippyMapItem::MEMORY_TILE_BYTES, qPrintable(QString::number(map.kept_tile_bytes())));
        QCOMPARE(map.kept_tile_bytes(), qint64(map.kept_tiles()) * big.sizeInBytes());
        QCOMPARE(map.tiles_ready(), in_view);
    }

    // The map item: tiles for its view arrive, a restriction keeps the view inside its box and
    // fitting to it sets the bounds limit.
    void map_item_shows_and_bounds() {
        SlippyMapItem map;
        map.setSize({512, 384});
        map.set_source(street());
        map.set_zoom(12);
        map.center_on(47.3, 8.5);
        QTRY_COMPARE_WITH_TIMEOUT(map.tiles_ready(), int(map.visible().size()), velmor::testing::wait_ms(10000));
        const GeoBox box{8.49, 47.29, 8.51, 47.31};
        map.restrict_to(box);
        map.fit_bounds();
        QVERIFY(map.bounds_limited());
        const int fitted = map.zoom();
        map.zoom_by(-2);
        QCOMPARE(map.zoom(), fitted);  // not out past the box
        map.zoom_by(2);
        QVERIFY(!map.bounds_limited());
        map.center_on(0, 0);  // kept inside the box
        QVERIFY(map.center_latitude() > 47.28 && map.center_latitude() < 47.32);
        QVERIFY(map.center_longitude() > 8.48 && map.center_longitude() < 8.52);
        map.lift_restriction();
        map.set_zoom(3);
        QVERIFY(map.bounds_limited());
    }

    // A drag carries the map with the pointer: the place under the press stays under it.
    void a_drag_moves_the_map_with_the_pointer() {
        QQuickWindow window;
        window.resize(512, 384);
        SlippyMapItem map(window.contentItem());
        map.setSize({512, 384});
        map.set_interaction(SlippyMapItem::Interaction::zoom);
        map.set_zoom(12);
        map.center_on(47.3, 8.5);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(map.to_item(47.3, 8.5), QPointF(256, 192));
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(256, 192));
        QTest::mouseMove(&window, QPoint(276, 202));
        QTest::mouseMove(&window, QPoint(296, 222));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(296, 222));
        const QPointF moved = map.to_item(47.3, 8.5);
        QVERIFY2(std::abs(moved.x() - 296) < 1e-6 && std::abs(moved.y() - 222) < 1e-6,
                 qPrintable(QString("%1,%2").arg(moved.x()).arg(moved.y())));
        QVERIFY(map.center_latitude() > 47.3 && map.center_longitude() < 8.5);  // north-west of it
    }
};

VELMOR_TEST_MAIN(TestMapTiles)
#include "tst_map_tiles.moc"
