// First-time help bubbles: shown until "GOT IT", then never again; a bubble left alone closes by
// itself and shows again next time; missing texts show nothing.
#include "support/dialog_kit.h"

#include "core/prefs.h"
#include "support/fake_clock.h"
#include "support/testkit.h"
#include "uix/help/help_info.h"
#include "uix/popup/centered_bubble.h"

#include <QRegularExpression>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor;
using namespace velmor::uix;
using velmor::testing::FakeClock;

namespace {

// The "unknown key" row spells this string out in its expected log line, so the two must change
// together.
const QString kKey = QStringLiteral("import_normalization_help");

// Looks at the direct children of the content item and no deeper. A bubble that was closed with
// deleteLater still counts until the deferred deletes are delivered, so tests flush those before
// they call this.
QList<CenteredBubble*> bubbles(QQuickWindow* w) {
    QList<CenteredBubble*> found;
    for (QQuickItem* child : w->contentItem()->childItems()) {
        if (auto* b = qobject_cast<CenteredBubble*>(child))
            found.append(b);
    }
    return found;
}

// Member order matters: destruction runs upwards, so the anchor goes before the window it sits in,
// and the clock and data folder outlive the preferences.
struct HelpWorld {
    FakeClock clock;
    velmor::testing::TempDir data;
    std::unique_ptr<UserPrefs> prefs = UserPrefs::create_instance(data.path(), QStringLiteral("/u"));
    velmor::testing::LookWindow window{{1200, 675}};
    QQuickItem anchor;

    HelpWorld() {
        prefs->wait_loaded();
        HelpInfo::set_prefs(prefs.get());
        // HelpInfo keeps its texts in static state, so those read by an earlier test would
        // otherwise still answer here, whatever base folder this test has set.
        HelpInfo::reset_texts();
        anchor.setParentItem(window.get()->contentItem());
        // The anchor spans x 600 to 700 and y 300 to 340. A 500 by 200 bubble centred on it starts
        // at 650 - 250 = 400 and 320 - 100 = 220.
        anchor.setPosition({600, 300});
        anchor.setSize({100, 40});
    }
    // This body runs before the members are destroyed, so HelpInfo drops its static pointer while
    // the preferences still exist.
    ~HelpWorld() { HelpInfo::set_prefs(nullptr); }

    // Requests the bubble, then moves the fake clock by the same delay so that it falls due before
    // the call returns. No real time is waited.
    void ask(double delay = 0) {
        HelpInfo::help_popup(kKey, &anchor, QStringLiteral("bottom_mid"), delay);
        clock.advance(delay);
        // No event loop runs between these steps, so items released with deleteLater would linger
        // as children unless their events are delivered here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

class TestHelpInfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { velmor::testing::use_material_style(); }

    void got_it_hides_the_key_for_good() {
        HelpWorld w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        w.ask(0.5);
        auto shown = bubbles(w.window.get());
        QCOMPARE(shown.size(), 1);
        CenteredBubble* bubble = shown.first();
        QCOMPARE(bubble->size(), HelpInfo::HELP_POPUP_SIZE);
        // Centred on the anchor: centre (650, 320).
        QCOMPARE(bubble->position(), QPointF(400, 220));
        auto* info = bubble->findChild<HelpInfo*>();
        QVERIFY(info);
        QCOMPARE(info->property("title_text").toString(), QString("Channel names"));

        // The frame lets the layout settle first; the click below aims at the button's computed
        // centre.
        velmor::testing::render_frame(w.window.get());
        QQuickItem* got_it = bubble->findChild<QQuickItem*>("got_it");
        QVERIFY(got_it);
        QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, velmor::testing::centre_of(got_it));
        // After this flush bubble, info and got_it may dangle, so the rest of the test asks the
        // window again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(bubbles(w.window.get()).isEmpty());
        // The answer is stored as the text "False"; an absent preference becomes an empty string
        // and fails as well.
        QCOMPARE(w.prefs->get_pref("help", kKey.toStdString()).value_or(""), std::string("False"));

        // The time-out after "GOT IT" finds nothing to close.
        w.clock.advance(HelpInfo::HELP_POPUP_TIMEOUT);
        w.ask();
        QVERIFY(bubbles(w.window.get()).isEmpty());
    }

    void timeout_closes_and_shows_again() {
        HelpWorld w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        w.ask();
        QCOMPARE(bubbles(w.window.get()).size(), 1);
        // The two steps bracket the time-out: still open after 30.0 seconds, gone after 30.02.
        w.clock.advance(30.0);
        QCOMPARE(bubbles(w.window.get()).size(), 1);
        w.clock.advance(0.02);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(bubbles(w.window.get()).isEmpty());
        // Closing by time-out must store no answer. The section is checked first, so get_pref is
        // not asked about a section that does not exist.
        QVERIFY(!w.prefs->config().has_section("help") || !w.prefs->get_pref("help", kKey.toStdString()).has_value());
        w.ask();
        QCOMPARE(bubbles(w.window.get()).size(), 1);
    }

    // A bubble never stays when what it points at goes: hidden (directly or with a parent, as a
    // closing dialog hides its content), taken out of the window, or deleted; and a widget hidden
    // before the delay ends gets none.
    void bubble_goes_with_its_widget_data() {
        // The row text is also what the test compares to pick its action, so both places must use
        // the same words.
        QTest::addColumn<QString>("how");
        QTest::newRow("hidden") << "hidden";
        QTest::newRow("parent hidden") << "parent hidden";
        QTest::newRow("out of the window") << "out of the window";
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("hidden before the delay") << "hidden before the delay";
    }
    void bubble_goes_with_its_widget() {
        QFETCH(QString, how);
        HelpWorld w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        // Declared after the world, so it is destroyed while the window still exists.
        QQuickItem holder(w.window.get()->contentItem());
        auto* widget = new QQuickItem(&holder);
        widget->setSize({100, 40});
        HelpInfo::help_popup(kKey, widget, QStringLiteral("bottom_mid"), 1.0);
        if (how == "hidden before the delay") widget->setVisible(false);
        w.clock.advance(1.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (how != "hidden before the delay") {
            // Proves the bubble did open; otherwise the final emptiness check would pass without
            // testing anything.
            QCOMPARE(bubbles(w.window.get()).size(), 1);
            if (how == "hidden") widget->setVisible(false);
            if (how == "parent hidden") holder.setVisible(false);
            if (how == "out of the window") widget->setParentItem(nullptr);
            if (how == "deleted") delete widget;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(bubbles(w.window.get()).isEmpty());
        // In the "deleted" row the widget is already gone, and a second delete would be undefined
        // behaviour.
        if (how != "deleted") delete widget;
    }

    void missing_texts_show_nothing_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("log");
        QTest::newRow("unknown key") << QString("{\"other\": {\"title\": \"t\", \"text\": \"x\"}}") << kKey
                                     << QString("HelpInfo: Could not load help for key import_normalization_help");
        QTest::newRow("broken file") << QString("{not json") << kKey << QString("HelpInfo: Failed to show help popup");
        // A null string means that no file is written at all, unlike the broken file, which exists
        // but does not parse.
        QTest::newRow("no file") << QString() << kKey << QString("HelpInfo: Failed to show help popup");
    }
    void missing_texts_show_nothing() {
        QFETCH(QString, file);
        QFETCH(QString, key);
        QFETCH(QString, log);
        velmor::testing::TempDir base;
        if (!file.isNull()) {
            QDir().mkpath(base.path() + "/resource/help");
            QFile f(base.path() + "/resource/help/help_text.json");
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file closes at the end of this block, which puts the text on disk before
            // HelpInfo reads it.
            f.write(file.toUtf8());
        }
        // Must come before the help request, so that the texts are looked up under the temporary
        // folder.
        velmor::testing::ScopedBaseDir scoped(base.path());
        HelpWorld w;
        // Expected messages are registered before the call, and one that does not arrive fails the
        // test. The "unknown key" row expects two: the file loads, then the key is not found.
        if (!log.contains("Failed"))
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("HelpInfo: Loaded help text"));
        QTest::ignoreMessage(log.contains("Failed") ? QtCriticalMsg : QtInfoMsg, QRegularExpression(QRegularExpression::escape(log)));
        HelpInfo::help_popup(key, &w.anchor);
        w.clock.advance(0);
        QVERIFY(bubbles(w.window.get()).isEmpty());
    }
};

VELMOR_TEST_MAIN(TestHelpInfo)
#include "tst_help_info.moc"
