// The home screen's layout at desktop and phone window sizes: the profile header only once a
// user is known; the floating "Upload logfile" button against the feed, filled from the
// devservice: wherever the feed is scrolled, no row of the feed that shows (the "More
// Livestreams" link among them) lies under the button.
#include "screens/home/home_screen.h"
#include "core/resources.h"
#include "service/api/registration.h"
#include "support/look_window.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QQuickStyle>
#include <QTest>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

// Mapping to the scene takes in the offsets of all parents, the list's scrolling included, so rows
// and button can be compared although they sit under different parents.
QRectF home_scene_rect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// The feed's rows now laid out (the delegates of its list), by their scene rectangles.
QList<QQuickItem*> home_feed_delegates(QQuickItem* list) {
    QList<QQuickItem*> out;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    if (!content) return out;
    for (QQuickItem* child : content->childItems()) {
        // Hidden children and those without height take up no space on the screen, so they cannot
        // lie under the button.
        if (child->isVisible() && child->height() > 0) out << child;
    }
    return out;
}

// The text of the "More" link in a row, if it is one.
QString home_more_text(QQuickItem* row) {
    // The search goes through all descendants of the row, at any depth. A row without such a child
    // gives an empty string, by which the caller tells links from other rows.
    for (QQuickItem* child : row->findChildren<QQuickItem*>()) {
        if (child->objectName() == QLatin1String("more_text")) return child->property("text").toString();
    }
    return {};
}

}  // namespace

class TestHomeLayout : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Qt Quick Controls takes its style when the controls are first loaded, so it is set
        // before any window is made.
        QQuickStyle::setStyle("Material");
        set_base_dir(velmor::testing::build_base_dir());
        start_service();
    }
    void cleanupTestCase() { stop_service(); }

    // Before any user is known (a fresh start, the login dialog over it) the profile header
    // draws nothing: its frame's black blocks would show; with a user it shows.
    void the_profile_header_waits_for_a_user_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(400, 800);
    }
    void the_profile_header_waits_for_a_user() {
        QFETCH(QSize, size);
        auto w = velmor::testing::LookWindow::material(
            size, "HomeScreen { objectName: 'home'; anchors.fill: parent }", "import Velmor.Screens");
        QVERIFY(w->get() && w->exposed());
        auto* screen = w->get()->findChild<HomeScreen*>("home");
        auto* header = w->get()->findChild<QQuickItem*>("profile_header");
        QVERIFY(screen && header);
        // A hidden item keeps its geometry, so the header's place is known before it shows. The
        // rectangle is rounded outwards to whole pixels and cut to the window, which keeps the
        // pixel reads inside the image. An empty one would leave nothing to scan, hence the check
        // after it.
        const QRect box = home_scene_rect(header).toAlignedRect().intersected(QRect(QPoint(0, 0), size));
        QVERIFY(!box.isEmpty());
        // Each call grabs the window anew, so it sees the header's present state. The result is
        // the smallest red + green + blue sum, from 0 for black to 765 for white. QRect's right
        // and bottom are inclusive, which is why both loops use <=.
        const auto darkest = [&] {
            const QImage image = w->get()->grabWindow();
            int least = 255 * 3;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    least = std::min(least, c.red() + c.green() + c.blue());
                }
            return least;
        };
        // The window's background colour all over the header's place.
        const QColor ground = w->get()->grabWindow().pixelColor(box.center());
        QVERIFY(!header->isVisible());
        // Equal sums mean that no pixel in the header's place is darker than the one at its
        // centre, so no black block shows.
        QCOMPARE(darkest(), ground.red() + ground.green() + ground.blue());
        // A record with no field filled in still counts as a user; only nullopt means that there
        // is none.
        screen->set_user(VelmorUser{});
        QVERIFY(header->isVisible());
        QCOMPARE(darkest(), 0);  // the avatar's black frame
        // Taking the user away must hide the header again, so its visibility follows every change
        // and not just the first.
        screen->set_user(std::nullopt);
        QVERIFY(!header->isVisible());
    }

    void upload_button_covers_no_feed_row_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200 x 675") << QSize(1200, 675);
        QTest::newRow("1280 x 800") << QSize(1280, 800);
        QTest::newRow("1024 x 600") << QSize(1024, 600);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
        QTest::newRow("800 x 480") << QSize(800, 480);
        QTest::newRow("phone 400 x 800") << QSize(400, 800);
        QTest::newRow("phone 360 x 640") << QSize(360, 640);
    }
    void upload_button_covers_no_feed_row() {
        QFETCH(QSize, size);
        prepare_service();
        register_velmor_application("app", "", base(), BACKEND_REST, url("/graphql/"));
        // The folder, the track manager and the connection are declared before the window and so
        // destroyed after it: the screen is handed plain pointers to the last two.
        velmor::testing::TempDir data;
        TrackManager tracks(data.path(), QString(), token_);
        VelmorConnection connection(token_, nullptr, VelmorAccount{}, nullptr);
        auto w = velmor::testing::LookWindow::material(
            size, "HomeScreen { objectName: 'home'; anchors.fill: parent }", "import Velmor.Screens");
        QVERIFY(w->get() && w->exposed());
        auto* screen = w->get()->findChild<HomeScreen*>("home");
        QVERIFY(screen);
        screen->set_track_manager(&tracks);
        screen->set_velmor_connection(&connection);
        screen->set_user_uri(QString::fromStdString(url("/api/v1/users/me")));
        auto* button = w->get()->findChild<QQuickItem*>("upload_button");
        // This is the item that scrolls, used for its geometry and content position; the feed's
        // own list object below is asked for the row data.
        auto* list = w->get()->findChild<QQuickItem*>("recycle_list");
        QVERIFY(button && list && button->isVisible());
        HomeFeedListView* feed = screen->feed()->list();
        // At least 7 rows must have arrived, so an empty or half-filled feed fails here instead of
        // passing for want of rows.
        QVERIFY(QTest::qWaitFor([&] { return feed->rows().size() > 6; }, velmor::testing::wait_ms(15000)));
        // Every row built: the feed is short.
        list->setProperty("cacheBuffer", 100000);

        // Read once, before the scrolling, since the button floats over the feed and does not move
        // with it.
        const QRectF button_box = home_scene_rect(button);
        bool more_livestreams_seen = false;
        QStringList covered;
        // A ListView estimates its content height from the rows it has built, so this is read
        // after the cache buffer is raised.
        const qreal end = list->property("contentHeight").toReal();
        // The top margin shifts the resting position at the top to minus its size, so the scan
        // starts there. It goes on in steps of 25 up to the full content height, past the point
        // where the last row reaches the bottom of the view.
        for (qreal y = -list->property("topMargin").toReal(); y <= end; y += 25) {
            list->setProperty("contentY", y);
            // The list places its rows for the new position at once and queued events run, so the
            // rectangles read below belong to this step.
            QMetaObject::invokeMethod(list, "forceLayout");
            QCoreApplication::processEvents();
            const QRectF view = home_scene_rect(list);
            for (QQuickItem* row : home_feed_delegates(list)) {
                // Rows built ahead also have rectangles outside the view, and only the visible
                // part counts. With a view ending at 600, a row from 580 to 660 shows 580 to 600
                // and does not touch a button that starts at 610.
                const QRectF shown = home_scene_rect(row).intersected(view);
                if (shown.isEmpty()) continue;
                const QString more = home_more_text(row);
                // Without this flag the test would also pass on a feed that has no such link.
                if (more == QLatin1String("More Livestreams")) more_livestreams_seen = true;
                // Rectangles that merely share an edge do not intersect, so a row may end exactly
                // where the button begins.
                if (shown.intersects(button_box)) {
                    // Hits are gathered over the whole scan rather than ending it, so a failure
                    // can tell where they occur. A row that is not a link is named by its class.
                    covered << QStringLiteral("%1 at scroll %2: row (%3, %4, %5 x %6)")
                                   .arg(more.isEmpty() ? row->metaObject()->className() : more)
                                   .arg(y)
                                   .arg(shown.x())
                                   .arg(shown.y())
                                   .arg(shown.width())
                                   .arg(shown.height());
                }
            }
        }
        QVERIFY(more_livestreams_seen);
        // One row can be hit at many scroll positions, so the message shows the first five hits
        // beside the button's own rectangle.
        QVERIFY2(covered.isEmpty(), qPrintable(QStringLiteral("under the button (%1, %2, %3 x %4): ")
                                                   .arg(button_box.x())
                                                   .arg(button_box.y())
                                                   .arg(button_box.width())
                                                   .arg(button_box.height()) +
                                               covered.mid(0, 5).join(QStringLiteral("; "))));
    }
};

VELMOR_TEST_MAIN(TestHomeLayout)
#include "tst_home_layout.moc"
