// The laps list's look: the row of each kind (height, background, which parts show), ticking
// laps with the mouse reaching the list and the dashboard (a fourth tick refused), the veil that
// takes every touch while laps load, and the touches that open the event or the driver or delete
// a row. With VELMOR_SHOTS_DIR set it also writes pictures of the list (an event, two devices,
// ticked laps in their colours, a live device) at a desktop and a phone size; run those under a
// real OpenGL platform:
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_dashboard tst_laps_list_look
#include "dashboard/dashboard_plugins.h"
#include "dashboard/data/laps_list_view.h"
#include "uix/color/qt_color.h"
#include "uix/fonts/fonts.h"

#include "dashdata_kit.h"
#include "support/canned_http_server.h"
#include "support/dialog_kit.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/test_main.h"
#include "support/testkit.h"
#include <QColor>
#include <QQuickItem>
#include <QWheelEvent>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::centre_of;
using velmor::testing::find_named;
using velmor::testing::LookWindow;
using velmor::testing::render_frame;

namespace {

// The list's look in a window like the application's, placed as the laps panel places it: 250
// wide along the right edge.
struct LapsLookWindow {
    std::unique_ptr<LookWindow> window;
    QQuickItem* view = nullptr;

    LapsLookWindow(LapsListView* model, QSize size) {
        window = LookWindow::material(size);
        if (!window->get()) return;
        view = window->add("Velmor.Dashboard", "LapsListView");
        if (!view) return;
        view->setProperty("model", QVariant::fromValue(model));
        view->setSize(QSizeF(250, size.height()));
        view->setX(size.width() - 250);
    }
    bool ready() {
        if (!view || !window->exposed()) return false;
        render_frame(window->get());
        return true;
    }
    // The row look of a list row (null while it is not made).
    QQuickItem* row(int index) const {
        QQuickItem* list = find_named(view, QStringLiteral("laps_list"));
        QQuickItem* item = nullptr;
        if (list) QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    }
    void click(QQuickItem* item) const { QTest::mouseClick(window->get(), Qt::LeftButton, {}, centre_of(item)); }
    void click_part(int index, const char* part) const {
        QQuickItem* r = row(index);
        QVERIFY2(r, qPrintable(QStringLiteral("row %1").arg(index)));
        QQuickItem* item = find_named(r, QString::fromLatin1(part));
        QVERIFY2(item, part);
        click(item);
        render_frame(window->get());
    }
    bool veiled() const {
        QQuickItem* veil = find_named(view, QStringLiteral("veil"));
        return veil && veil->isVisible();
    }
};

// A list without a connection (nothing loads): an event with one device and two laps completed
// live, the rows EVENT, EVENTDEVICE, LAP 2, LAP 1.
void laps_look_offline_rows(LapsListView& list) {
    list.graphql_form = [] { return true; };
    VelmorEvent event;
    event.event_id = 10;
    event.title = "Harrowmere Club Track Day";
    event.uri = "https://service.test/api/v1/events/10";
    VelmorEventDevice car;
    car.eventdevice_id = 1;
    car.name = "Caterham #17";
    car.user_uri = "https://service.test/api/v1/users/3";
    list.add_eventdevice(event, car);
    list.append_new_lap_event("1", 92.5, Json::object());
    list.append_new_lap_event("1", 91.2, Json::object());
}

}  // namespace

class TestLapsListLook : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    using Rig = velmor::testing::DashdataRig;

private slots:
    void initTestCase() {
        velmor::testing::use_material_style();
        uix::load_app_fonts();
        start_service();
    }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    void row_of_each_kind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<qreal>("live_width");
        QTest::addColumn<qreal>("delete_width");
        QTest::addColumn<bool>("tick_box");
        QTest::addColumn<bool>("avatar");
        const QColor clear(Qt::transparent), lap(255, 136, 0);
        QTest::newRow("event") << "EVENT" << false << false << 60.0 << QColor::fromRgbF(0.3, 0.3, 0.3) << 0.0 << 25.0
                               << false << true;
        QTest::newRow("event device") << "EVENTDEVICE" << false << false << 50.0 << QColor::fromRgbF(0.2, 0.2, 0.2)
                                      << 0.0 << 25.0 << false << true;
        QTest::newRow("live event device") << "EVENTDEVICE" << true << false << 50.0 << QColor::fromRgbF(0.2, 0.2, 0.2)
                                           << 25.0 << 25.0 << false << true;
        QTest::newRow("lap") << "LAP" << false << false << 30.0 << clear << 0.0 << 0.0 << true << false;
        QTest::newRow("ticked lap: its colour") << "LAP" << false << true << 30.0 << lap << 0.0 << 0.0 << true << false;
        QTest::newRow("note") << "NOTE" << false << false << 30.0 << clear << 0.0 << 0.0 << false << false;
    }
    void row_of_each_kind() {
        QFETCH(QString, kind);
        QFETCH(bool, live);
        QFETCH(bool, selected);
        QFETCH(qreal, height);
        QFETCH(QColor, background);
        QFETCH(qreal, live_width);
        QFETCH(qreal, delete_width);
        QFETCH(bool, tick_box);
        QFETCH(bool, avatar);
        auto w = LookWindow::material({400, 200});
        QVERIFY(w->get());
        QQuickItem* row = w->add("Velmor.Dashboard", "SelectableLapLabel");
        QVERIFY(row);
        row->setWidth(250);
        row->setProperty("kind", kind);
        row->setProperty("live", live);
        row->setProperty("selected", selected);
        row->setProperty("lap_color", QColor(255, 136, 0));
        row->setProperty("title", QStringLiteral("12 :: 1:31.204"));
        QVERIFY(w->exposed());
        render_frame(w->get());
        QCOMPARE(row->height(), height);
        QCOMPARE(row->property("color").value<QColor>().rgba(), background.rgba());
        QCOMPARE(find_named(row, "live_indicator")->width(), live_width);
        QCOMPARE(!find_named(row, "live_indicator")->property("text").toString().isEmpty(), live);
        QCOMPARE(find_named(row, "delete_button")->width(), delete_width);
        QCOMPARE(find_named(row, "tick_box")->isVisible(), tick_box);
        QCOMPARE(find_named(row, "avatar")->isVisible(), avatar);
        QCOMPARE(find_named(row, "image_box")->width(), 40.0);
        // The title is outside text: shown plain.
        row->setProperty("title", QStringLiteral("<b>Car</b>"));
        QCOMPARE(find_named(row, "title")->property("text").toString(), QStringLiteral("<b>Car</b>"));
        QCOMPARE(find_named(row, "title")->property("textFormat").toInt(), int(Qt::PlainText));
    }

    // Ticking by mouse: each tick reaches the list and the dashboard, which shows the lap; the
    // row takes the lap's colour, the one its gauges use; a fourth tick is refused and its box
    // stays empty; unticking removes the lap.
    void ticking_laps_by_mouse_reaches_the_dashboard() {
        VelmorEvent event;
        VelmorEventDevice ed;
        QVERIFY(velmor::testing::dashdata_track_day(token_, event, ed));
        Rig rig(token_);
        rig.list.add_eventdevice(event, ed);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded() && rig.lap_rows().size() >= 4, velmor::testing::wait_ms(10000));
        LapsLookWindow look(&rig.list, {1280, 800});
        QVERIFY(look.ready());
        const auto laps = rig.lap_rows();
        for (int i = 0; i < 4; ++i) look.click_part(laps[size_t(i)], "tick_box");
        QCOMPARE(rig.toasts, QStringList{"Max laps selected"});
        QCOMPARE(rig.list.selected_laps_count(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.pages.of("add").size()), 3, velmor::testing::wait_ms(velmor::testing::dashdata_laps_wait_ms));
        for (int i = 0; i < 4; ++i) {
            QQuickItem* row = look.row(laps[size_t(i)]);
            const bool ticked = i < 3;
            QCOMPARE(find_named(row, "tick_box")->property("checked").toBool(), ticked);
            const auto& lap = *rig.list.rows()[size_t(laps[size_t(i)])].lap;
            const SourceRef key(*lap.lap_number, eventdevice_key(ed));
            const QColor expected = ticked ? uix::to_qcolor(rig.dash->color_sequence().get_color(key)) : QColor(Qt::transparent);
            QCOMPARE(row->property("color").value<QColor>().rgba(), expected.rgba());
        }
        look.click_part(laps[0], "tick_box");
        QCOMPARE(rig.list.selected_laps_count(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.pages.of("remove").size()), 1, velmor::testing::wait_ms(velmor::testing::dashdata_laps_wait_ms));
        QCOMPARE(look.row(laps[0])->property("color").value<QColor>().alpha(), 0);
    }

    // A lap finished live while the mouse is over the list waits: no row moves under the
    // pointer, so the click (or a press) after it ticks the lap it was aimed at, not the one
    // pushed there. The lap's row comes in, on top, when the mouse leaves.
    void a_new_lap_waits_while_the_mouse_is_on_the_list_data() {
        QTest::addColumn<bool>("pressed");  // the lap comes in between press and release, else before the click
        QTest::addColumn<QSize>("size");
        QTest::newRow("while hovering, before the click") << false << QSize(1280, 800);
        QTest::newRow("between press and release") << true << QSize(1280, 800);
        QTest::newRow("a scrolled list, before the click") << false << QSize(400, 200);
    }
    void a_new_lap_waits_while_the_mouse_is_on_the_list() {
        QFETCH(bool, pressed);
        QFETCH(QSize, size);
        LapsListView list;
        laps_look_offline_rows(list);
        for (double t : {90.8, 90.1, 89.9}) list.append_new_lap_event("1", t, Json::object());
        // EVENT, EVENTDEVICE, LAP 5, LAP 4, LAP 3, LAP 2, LAP 1
        LapsLookWindow look(&list, size);
        QVERIFY(look.ready());
        QQuickWindow* window = look.window->get();
        QQuickItem* list_view = find_named(look.view, QStringLiteral("laps_list"));
        QVERIFY(list_view);
        int aimed = 4;
        if (size.height() < 300) {
            // Scrolled to its end: LAP 1 is in view.
            list_view->setProperty("contentY", list_view->property("contentHeight").toReal() - list_view->height());
            render_frame(window);
            aimed = 6;
        }
        const long long lap_number = *list.rows()[size_t(aimed)].lap->lap_number;
        QQuickItem* box = look.row(aimed) ? find_named(look.row(aimed), QStringLiteral("tick_box")) : nullptr;
        QVERIFY(box && box->isVisible());
        const QPoint at = centre_of(box);
        QTest::mouseMove(window, at);
        render_frame(window);
        if (pressed) QTest::mousePress(window, Qt::LeftButton, {}, at);
        list.append_new_lap_event("1", 89.5, Json::object());
        render_frame(window);
        if (pressed) QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        else QTest::mouseClick(window, Qt::LeftButton, {}, at);
        render_frame(window);
        const auto ticked = [&list] {
            std::vector<long long> out;
            for (const LapsListRow& r : list.rows())
                if (r.kind == LapsListViewType::LAP && r.selected) out.push_back(*r.lap->lap_number);
            return out;
        };
        QCOMPARE(ticked(), std::vector<long long>{lap_number});
        // The mouse leaves: lap 6 comes in on top of its car's laps; later laps come in at once.
        QTest::mouseMove(window, QPoint(10, 10));
        render_frame(window);
        QCOMPARE(int(list.rows().size()), 8);
        QCOMPARE(*list.rows()[2].lap->lap_number, 6);
        list.append_new_lap_event("1", 89.1, Json::object());
        QCOMPARE(*list.rows()[2].lap->lap_number, 7);
        QCOMPARE(ticked(), std::vector<long long>{lap_number});
    }

    // While laps load, the veil lies over the list and no touch reaches a row; a new connection
    // forgets the load and lifts it.
    void veil_takes_every_touch_while_laps_load() {
        // A service that takes the laps request and never answers it.
        velmor::testing::CannedHttpServer silent(QByteArray(), true);
        const std::string silent_base = "http://127.0.0.1:" + std::to_string(silent.port());
        register_velmor_application("app", "", silent_base, BACKEND_REST);
        LapsListView list;
        list.show_toast = [](const QString&) {};
        list.graphql_form = [] { return true; };
        list.set_connection(token_);
        int reports = 0, opened = 0;
        connect(&list, &LapsListView::on_lap_selected, this, [&] { ++reports; });
        connect(&list, &LapsListView::on_event_selected, this, [&] { ++opened; });
        VelmorEvent event;
        event.event_id = 10;
        event.title = "Day";
        VelmorEventDevice car;
        car.eventdevice_id = 1;
        car.name = "Car";
        car.laps_uri = silent_base + "/api/v1/eventdevices/1/laps";
        list.add_eventdevice(event, car);
        list.append_new_lap_event("1", 90.0, Json::object());  // rows: EVENT, EVENTDEVICE, LAP 1
        LapsLookWindow look(&list, {1280, 800});
        QVERIFY(look.ready());
        QVERIFY(list.laps_loading());
        QVERIFY(look.veiled());
        look.click_part(2, "tick_box");
        look.click_part(0, "title");
        look.click_part(1, "delete_button");
        QCOMPARE(list.selected_laps_count(), 0);
        QCOMPARE(opened, 0);
        QCOMPARE(int(list.rows().size()), 3);
        list.set_connection(token_);
        QVERIFY(!list.laps_loading());
        QVERIFY(!look.veiled());
        QCOMPARE(reports, 0);
    }

    // A touch released on a row outside its delete button opens the event or the driver; the
    // delete button removes the row's device or event instead.
    void touching_rows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("rows_left");
        QTest::newRow("event: opens the event") << 0 << "title" << "event https://service.test/api/v1/events/10" << 4;
        QTest::newRow("event device: opens the driver")
            << 1 << "title" << "driver https://service.test/api/v1/users/3" << 4;
        QTest::newRow("event device: beside the title") << 1 << "image_box" << "driver https://service.test/api/v1/users/3" << 4;
        QTest::newRow("lap: opens nothing") << 2 << "title" << "" << 4;
        QTest::newRow("event device: delete") << 1 << "delete_button" << "" << 0;
        QTest::newRow("event: delete") << 0 << "delete_button" << "" << 0;
    }
    void touching_rows() {
        QFETCH(int, row);
        QFETCH(QString, part);
        QFETCH(QString, opened);
        QFETCH(int, rows_left);
        LapsListView list;
        laps_look_offline_rows(list);
        QStringList seen;
        connect(&list, &LapsListView::on_event_selected, this, [&](const QString& uri) { seen << "event " + uri; });
        connect(&list, &LapsListView::on_eventdevice_selected, this, [&](const QString& uri) { seen << "driver " + uri; });
        LapsLookWindow look(&list, {400, 800});
        QVERIFY(look.ready());
        look.click_part(row, part.toLatin1().constData());
        QCOMPARE(seen, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(int(list.rows().size()), rows_left);
    }

    // A wheel notch scrolls the list by 114, and no further than its end.
    void wheel_notch_scrolls_114() {
        LapsListView list;
        laps_look_offline_rows(list);
        for (int n = 0; n < 40; ++n) list.append_new_lap_event("1", 90.0 + n, Json::object());
        LapsLookWindow look(&list, {400, 800});
        QVERIFY(look.ready());
        QQuickItem* flick = find_named(look.view, QStringLiteral("laps_list"));
        const QPointF at = look.view->mapToScene(QPointF(100, 400));
        auto notch = [&](int delta) {
            QWheelEvent wheel(at, at, {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(look.window->get(), &wheel);
        };
        const qreal top = flick->property("contentY").toReal();
        notch(-120);
        QCOMPARE(flick->property("contentY").toReal(), top + 114);
        notch(120);
        QCOMPARE(flick->property("contentY").toReal(), top);
        notch(120);  // already at the top
        QCOMPARE(flick->property("contentY").toReal(), top);
        for (int i = 0; i < 30; ++i) notch(-120);
        const qreal bottom = flick->property("originY").toReal() + flick->property("contentHeight").toReal() - flick->height();
        QCOMPARE(flick->property("contentY").toReal(), bottom);
    }

    void pictures_of_the_list_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(400, 800);
    }
    void pictures_of_the_list() {
        QFETCH(QSize, size);
        const QString dir = velmor::testing::shots_dir();
        if (dir.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        VelmorEvent event;
        VelmorEventDevice caterham;
        QVERIFY(velmor::testing::dashdata_track_day(token_, event, caterham));
        const auto falcon = velmor::testing::dashdata_device_named(velmor::testing::dashdata_event_devices(token_, event),
                                                                   "Blue Falcon GT4");
        QVERIFY(falcon);
        // The service keeps no pictures of users and devices: their rows show the placeholder.
        event.user_avatar_url.reset();
        caterham.avatar_url.reset();
        VelmorEventDevice falcon_car = *falcon;
        falcon_car.avatar_url.reset();
        Rig rig(token_);
        rig.list.add_eventdevice(event, caterham);
        rig.list.add_eventdevice(event, falcon_car);
        QTRY_VERIFY_WITH_TIMEOUT(rig.list.loaded() && rig.lap_rows().size() >= 3, velmor::testing::wait_ms(10000));
        const auto laps = rig.lap_rows();
        rig.list.set_lap_ticked(laps[0], true);
        rig.list.set_lap_ticked(laps[2], true);
        rig.list.set_lap_ticked(laps.back(), true);
        rig.list.set_livestream_state(eventdevice_key(*falcon), true);
        LapsLookWindow look(&rig.list, size);
        QVERIFY(look.ready());
        const QString name = QStringLiteral("laps_list_%1x%2").arg(size.width()).arg(size.height());
        // The top (the event and the first device) and the end (the live device and its laps).
        for (const char* end : {"top", "end"}) {
            QQuickItem* list = find_named(look.view, QStringLiteral("laps_list"));
            if (QByteArray(end) == "end") QMetaObject::invokeMethod(list, "positionViewAtEnd");
            render_frame(look.window->get());
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    for (int i = 0; i < int(rig.list.rows().size()); ++i) {
                        QQuickItem* r = look.row(i);
                        if (r && r->isVisible() && find_named(r, "avatar")->property("status").toInt() == 2) return false;
                    }
                    return true;
                }(),
                velmor::testing::wait_ms(10000));  // 2: Image.Loading
            render_frame(look.window->get());
            QVERIFY(velmor::testing::save_shot(look.window->get(), dir, name + "_" + end));
        }
    }
};

VELMOR_TEST_MAIN(TestLapsListLook)
#include "tst_laps_list_look.moc"
