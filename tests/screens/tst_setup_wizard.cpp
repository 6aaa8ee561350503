// The setup wizard with its looks: the pages of the step keys, the walk through the steps with
// Next and Enter, Skip and Escape with their answers, the end with its preference and delayed
// notice, the login page against the devservice (credential writes into a fake store and the
// number of store calls up to the login check, the automatic move on, a store that refuses or
// whose prompt the user dismisses, a rejected password) and the preferences page.
#include "screens_test_kit.h"

#include "core/color_scheme.h"
#include "core/prefs.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "support/service/service_test.h"
#include "platform/fake_keystore.h"
#include "screens/login_state/login_state.h"
#include "screens/login/login_token_store.h"
#include "screens/setup/info_view.h"
#include "screens/setup/velmor_login_setup_view.h"
#include "screens/setup/preferences_setup_view.h"
#include "screens/setup/setup_view.h"
#include "service/api/registration.h"
#include "support/fake_clock.h"
#include "support/testkit.h"

#include <QSignalSpy>
#include <algorithm>
#include "support/test_main.h"
#include <memory>

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;
using namespace velmor::testing;
using DialogWindow = LookWindow;

namespace {

// The name the login tokens are filed under in the credential store. Taking it from
// LoginTokenStore keeps the lookups below on the same name the application writes to.
const char* const kWizardService = LoginTokenStore::APP_KEY;

// steps: "key" for a step to show, "key!" for one that is complete.
Json config_of(const QStringList& steps) {
    // Json::array() rather than a default Json, which would be null: without steps the result is
    // then {"steps": []}.
    Json list = Json::array();
    // Copied by value because chop() edits the string. "tracks!" becomes {"key": "tracks",
    // "complete": true}, and "intro" becomes {"key": "intro", "complete": false}.
    for (QString s : steps) {
        const bool complete = s.endsWith('!');
        if (complete) s.chop(1);
        list.push_back(Json{{"key", s.toStdString()}, {"complete", complete}});
    }
    // The doubled braces make an object: a list whose one element is a pair beginning with a
    // string is read as key and value, not as a nested array.
    return Json{{"steps", list}};
}

// A wizard with its look in a window, on fresh settings and a fake credential store.
struct Wizard {
    // The order matters: the preferences are loaded and their two sections exist before the view
    // is made, and the view has its settings and step list before init_view() picks the first
    // page. A test that wants another window shape passes its own size.
    explicit Wizard(const Json& config, QSize size = {1200, 675}) : w(size) {
        settings = std::make_unique<SystemSettings>(data.path(), velmor::testing::build_base_dir());
        prefs()->wait_loaded();
        prefs()->init_pref_section("setup");
        prefs()->init_pref_section("user_prefs");
        view = qobject_cast<SetupView*>(uix::create_in_window(w.get(), "SetupView", nullptr, "Velmor.Screens"));
        // A look that fails to load leaves view null, and complete with it, so a test checks view
        // or a page before it goes on.
        if (!view) return;
        view->setSize(w.get()->size());
        view->settings = settings.get();
        view->set_setup_config(config);
        // Connected before init_view(), because a wizard with nothing to show ends inside that
        // call; a spy made later could miss part of what follows from it.
        complete = std::make_unique<QSignalSpy>(view, &SetupViewBase::on_setup_complete);
        view->init_view();
        // One frame of fake time, then settling and drawing, so that a test starts with the first
        // page fully wiped in and its items laid out.
        clock.advance_frame();
        frame();
    }
    ~Wizard() {
        // Deleted by hand because the view holds a raw pointer to settings, and members are
        // destroyed in reverse order: settings would go before the window the view was made in. If
        // the view was not made, this deletes null and does nothing.
        delete view;
        settle(driver);
    }
    UserPrefs* prefs() const { return settings->user_prefs(); }
    // Empty as long as the wizard has not ended, since nothing else here writes the preference. It
    // is stored as the text "True" or "False", not as a bool.
    std::optional<std::string> setup_enabled() const { return prefs()->get_pref("setup", "setup_enabled"); }
    // Null when no step is open, as in a wizard that ended at once.
    InfoView* page() const { return view->current_page(); }
    // Whether the current page is of the type: a C++ page class, or the QML file of that name
    // (a page that is only a look).
    bool page_is(const QString& type) const {
        if (!page()) return false;
        // The page's own class comes first, then its bases. A type defined in QML gets a generated
        // name such as IntroSetupView_QMLTYPE_12 whose number varies, hence the prefix test; a C++
        // page dressed by a QML look is found further up the chain under its full namespace.
        for (const QMetaObject* m = page()->metaObject(); m; m = m->superClass()) {
            const QString name = QString::fromLatin1(m->className());
            if (name == "velmor::screens::" + type || name.startsWith(type + "_QMLTYPE_")) return true;
        }
        return false;
    }
    // The login page shown, the demo login entered and sent with its Login button, up to "Login
    // Success"; nullptr when the page is not shown or the login did not succeed.
    VelmorLoginSetupView* log_in_as_demo() {
        auto* login = qobject_cast<VelmorLoginSetupView*>(page());
        if (!login) return nullptr;
        // The text is set directly rather than typed, so neither focus nor keyboard handling plays
        // a part in this helper; the button press is a real mouse click.
        find_named(login, "username")->setProperty("text", QString::fromLatin1(dev::DEMO_EMAIL));
        find_named(login, "password")->setProperty("text", QString::fromLatin1(dev::DEMO_PASSWORD));
        click(find_named(login, "login_button"));
        // The service answers in real time, while the fake clock stands still during the wait. The
        // page's two-second delay before moving on has therefore not run when this returns, and
        // the caller still finds the login page current.
        const bool done = QTest::qWaitFor([&] { return login->status() == QLatin1String("Login Success"); },
                                          velmor::testing::wait_ms(15000));
        return done ? login : nullptr;
    }
    // The rendered Next button of the current page.
    QQuickItem* next_button() const { return find_named(page(), "next"); }
    // Settling runs the pending animations to their end, such as a page wiping in, and drawing
    // brings the item positions up to date. A test that needs a half-finished wipe has to draw
    // without calling this.
    void frame() {
        settle(driver);
        velmor::testing::render_frame(w.get());
    }
    // The click is sent to the window at the item's centre, so it reaches whatever lies on top
    // there, and a disabled item does not react. The first frame() makes that position current;
    // the second lets the effects of the click finish before the test looks.
    void click(QQuickItem* item) {
        frame();
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, velmor::testing::centre_of(item));
        frame();
    }
    // Sent to the window and not to an item, so the focused item has the first say: Enter logs in
    // from the password field but moves on from the e-mail field.
    void key(Qt::Key k) {
        QTest::keyClick(w.get(), k);
        frame();
    }

    // The declaration order is part of the design. The clock, the animation driver and the stores
    // are built before the window and the settings and outlive them, and each scoped object
    // follows the store it is built from.
    FakeClock clock;
    ManualAnimationDriver driver;
    FakeKeyStore keystore;
    ScopedKeyStore scoped_keystore{keystore};
    LoginTokenStore tokens;  // a run of its own: no login in memory
    ScopedLoginTokenStore scoped_tokens{tokens};
    TempDir data;
    DialogWindow w;
    std::unique_ptr<SystemSettings> settings;
    // A QPointer turns null if the view is destroyed elsewhere, which keeps the delete in the
    // destructor harmless.
    QPointer<SetupView> view;
    std::unique_ptr<QSignalSpy> complete;
};

}  // namespace

// Two kinds of time meet in these tests. The wizard's own delays run on the fake clock and pass by
// advance(), while answers of the devservice arrive in real time and are waited for with a
// timeout. Every test builds its own Wizard, so settings, stored credentials and steps do not
// carry over from one to the next.
class TestSetupWizard : public QObject, public ServiceTest {
    Q_OBJECT

private slots:
    // The controls' style has to be chosen before the first QML that uses Qt Quick Controls is
    // loaded, so it comes ahead of any Wizard.
    void initTestCase() { use_material_style(); start_service(); }
    // Qt Test calls this before every data row as well as before every plain test, so each row
    // starts with a newly prepared service.
    void init() { prepare_service("app-id", "app-secret"); }
    void cleanupTestCase() { stop_service(); }

    // One row for each page of the wizard. The Next button pulses at once on pages that are just
    // read; the login and preferences pages, which have something to fill in, show it still.
    void each_step_key_has_its_page_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("page_class");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("background");
        QTest::addColumn<bool>("pulses");
        QTest::newRow("intro") << "intro" << "IntroSetupView" << "Welcome" << "background_intro.jpg" << true;
        QTest::newRow("for_racers") << "for_racers" << "ForRacersSetupView" << "Racers" << "background_racers.jpg" << true;
        QTest::newRow("for_pit_crew") << "for_pit_crew" << "ForPitCrewSetupView" << "Pit Crews"
                                      << "background_pit_crew.jpg" << true;
        QTest::newRow("for_race_coaches") << "for_race_coaches" << "ForRaceCoachesSetupView" << "Race Coaches"
                                          << "background_race_coaches.jpg" << true;
        QTest::newRow("for_fans") << "for_fans" << "ForFansSetupView" << "Fans" << "background_fans.jpg" << true;
        QTest::newRow("velmor_login") << "velmor_login" << "VelmorLoginSetupView" << "Log in"
                                      << "background_velmorlogin.jpg" << false;
        QTest::newRow("preferences") << "preferences" << "PreferencesSetupView" << "Preferences"
                                     << "background_preferences.jpg" << false;
        QTest::newRow("tour") << "tour" << "TourSetupView" << "Tour" << "background_tour.jpg" << true;
        QTest::newRow("events") << "events" << "EventsSetupView" << "Events" << "background_events.jpg" << true;
        // The title is compared exactly, so the leading space is part of what is expected.
        QTest::newRow("tracks") << "tracks" << "TracksSetupView" << " Tracks" << "background_tracks.jpg" << true;
        QTest::newRow("dashboard") << "dashboard" << "DashboardSetupView" << "Dashboard" << "background_dashboard.jpg"
                                   << true;
        QTest::newRow("finish") << "finish" << "FinishSetupView" << "All Set" << "background_finish.jpg" << true;
    }
    void each_step_key_has_its_page() {
        QFETCH(QString, key);
        QFETCH(QString, page_class);
        QFETCH(QString, title);
        QFETCH(QString, background);
        QFETCH(bool, pulses);
        // The extra "finish" keeps the page under test from being the last one, whose button would
        // read "Done". In the "finish" row the key stands twice, and the first of the two pages,
        // still followed by another, reads "Next" like the rest.
        Wizard wiz(config_of({key, "finish"}));
        QVERIFY(wiz.view);
        QVERIFY(wiz.page_is(page_class));
        QCOMPARE(wiz.page()->title_text(), title);
        // The title is checked twice: above as the page's value, here as the text its look draws.
        // The pulsing is checked in the same two places below.
        QCOMPARE(find_named(wiz.page(), "title")->property("text").toString(), title);
        // The image shipped with the application.
        QCOMPARE(wiz.page()->background_source(), "resource/setup/" + background);
        QVERIFY(!velmor::resource_find(wiz.page()->background_source()).isEmpty());
        QVERIFY(!wiz.page()->info_text().isEmpty());
        QCOMPARE(wiz.page()->next_pulsing(), pulses);
        QCOMPARE(wiz.next_button()->property("pulsing").toBool(), pulses);
        QCOMPARE(wiz.page()->next_text(), QString("Next"));

        // A new page each time; none for another key.
        std::unique_ptr<InfoView> a(setup_factory(key));
        std::unique_ptr<InfoView> b(setup_factory(key));
        QVERIFY(a && b && a != b);
        // An unknown key gives null and not a placeholder page; the wizard relies on this to pass
        // over such steps.
        QVERIFY(!setup_factory("for_mechanics"));
    }

    // Three ways to have no open step: all of them complete, a config without a "steps" entry at
    // all, and a key that names no page.
    void a_wizard_with_nothing_to_show_ends_at_once_data() {
        QTest::addColumn<Json>("config");
        QTest::newRow("all steps complete") << config_of({"intro!", "velmor_login!", "finish!"});
        QTest::newRow("no steps") << Json::object();
        // A key that names no page is passed over.
        QTest::newRow("unknown key only") << config_of({"for_mechanics"});
    }
    void a_wizard_with_nothing_to_show_ends_at_once() {
        QFETCH(Json, config);
        Wizard wiz(config);
        QVERIFY(wiz.view);
        // Already true without any advance of the clock: the end and its preference come during
        // init_view(), and just the notice is delayed.
        QVERIFY(wiz.view->ended());
        QVERIFY(!wiz.page());
        QCOMPARE(wiz.setup_enabled(), std::optional<std::string>("False"));
        // The root frame hears of it 1.0 s later.
        QCOMPARE(wiz.complete->count(), 0);
        // The two advances stand on either side of the delay: 0.99 s is short of it, and 0.99 +
        // 0.02 = 1.01 s is past it.
        wiz.clock.advance(0.99);
        QCOMPARE(wiz.complete->count(), 0);
        wiz.clock.advance(0.02);
        QCOMPARE(wiz.complete->count(), 1);
    }

    void the_shipped_step_list_starts_with_the_intro() {
        // Built without steps, so this wizard has ended by the time the shipped list is loaded;
        // the test reads that list as data and does not walk it.
        Wizard wiz(Json::object());
        wiz.view->load_setup_config();
        const Json& steps = wiz.view->setup_config().at("steps");
        // The same number as the rows of the page table above. A step added to the shipped list
        // changes this count and needs a page from setup_factory().
        QCOMPARE(steps.size(), size_t(12));
        QCOMPARE(steps.front().at("key"), Json("intro"));
        QCOMPARE(steps.back().at("key"), Json("finish"));
        for (const Json& step : steps) {
            // The factory hands the page over to its caller, so the unique_ptr frees it at the end
            // of each round.
            const std::unique_ptr<InfoView> page(setup_factory(QString::fromStdString(step.at("key").get<std::string>())));
            QVERIFY(page);
            QCOMPARE(step.at("complete"), Json(false));
        }
    }

    void next_walks_the_open_steps_and_the_last_reads_done() {
        // One complete step in the middle, so the walk is intro, for_fans, finish.
        Wizard wiz(config_of({"intro", "tracks!", "for_fans", "finish"}));
        QVERIFY(wiz.view);
        QCOMPARE(wiz.view->current_key(), QString("intro"));
        QCOMPARE(find_named(wiz.page(), "next")->property("title").toString(), QString("Next"));
        QCOMPARE(wiz.page()->next_icon(), QString(QChar(0xF0A9)));

        wiz.click(wiz.next_button());
        QCOMPARE(wiz.view->current_key(), QString("for_fans"));  // the complete step is passed over
        // Moving on by Next marks the step that was left as complete in the view's own config;
        // index 0 is "intro".
        QCOMPARE(wiz.view->setup_config()["steps"][0]["complete"], Json(true));
        wiz.click(wiz.next_button());
        QCOMPARE(wiz.view->current_key(), QString("finish"));
        QVERIFY(wiz.page()->is_last());
        QCOMPARE(wiz.next_button()->property("title").toString(), QString("Done"));
        QCOMPARE(wiz.next_button()->property("icon").toString(), QString(QChar(0xF00C)));
        QVERIFY(!wiz.view->ended());

        // On the last page the same button ends the wizard instead of moving on: the preference is
        // written at once, the signal follows after the delay.
        wiz.click(wiz.next_button());
        QVERIFY(wiz.view->ended());
        QCOMPARE(wiz.setup_enabled(), std::optional<std::string>("False"));
        // Exactly the delay is enough; no further frame is needed for the signal.
        wiz.clock.advance(1.0);
        QCOMPARE(wiz.complete->count(), 1);
        // Keys after the end change nothing.
        wiz.key(Qt::Key_Return);
        // In a running wizard Escape would open the Skip question, so the missing popup shows that
        // the key was ignored.
        wiz.key(Qt::Key_Escape);
        QVERIFY(!wiz.view->skip_popup());
        QCOMPARE(wiz.complete->count(), 1);
    }

    // OK agrees to see the wizard again and stores "True"; NO THANKS stores "False". Both answers
    // are tried from the Skip button and from Escape, as the two ways in must give the same
    // result.
    void skip_asks_whether_to_continue_next_time_data() {
        QTest::addColumn<bool>("by_escape");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("setup_enabled");
        QTest::newRow("Skip, OK") << false << "OK" << "True";
        QTest::newRow("Skip, NO THANKS") << false << "NO THANKS" << "False";
        QTest::newRow("Escape, OK") << true << "OK" << "True";
        QTest::newRow("Escape, NO THANKS") << true << "NO THANKS" << "False";
    }
    void skip_asks_whether_to_continue_next_time() {
        QFETCH(bool, by_escape);
        QFETCH(QString, answer);
        QFETCH(QString, setup_enabled);
        Wizard wiz(config_of({"intro", "finish"}));
        QVERIFY(wiz.view);
        if (by_escape) wiz.key(Qt::Key_Escape);
        else wiz.click(find_named(wiz.view, "skip"));
        // Held by a QPointer because the dialog is destroyed once answered; the null test after
        // the click would be impossible with a plain pointer.
        QPointer<uix::ResponsiveDialog> popup = wiz.view->skip_popup();
        QVERIFY(popup && popup->is_open());
        QCOMPARE(popup->title(), QString("Skip"));
        QCOMPARE(popup->button_texts(), QStringList({"NO THANKS", "OK"}));
        // Asking alone does not end the wizard; it ends with the answer.
        QVERIFY(!wiz.view->ended());

        QVERIFY(velmor::testing::click_button(wiz.w.get(), answer));
        wiz.frame();
        QVERIFY(!popup);  // closed (and gone)
        QVERIFY(wiz.view->ended());
        QCOMPARE(wiz.setup_enabled(), std::optional<std::string>(setup_enabled.toStdString()));
        QCOMPARE(wiz.complete->count(), 0);
        // Uses the view's own constant, so this follows a change of the delay, whereas the tests
        // that advance by a literal 1.0 s pin its value.
        wiz.clock.advance(SetupView::SETUP_COMPLETE_DELAY_SEC);
        QCOMPARE(wiz.complete->count(), 1);
    }

    // With the question open, Escape means "back to the wizard" and not an answer to it: the
    // preference stays unset and the step stays the same.
    void escape_closes_the_open_question_first() {
        Wizard wiz(config_of({"intro", "finish"}));
        QVERIFY(wiz.view);
        wiz.key(Qt::Key_Escape);
        QPointer<uix::ResponsiveDialog> first = wiz.view->skip_popup();
        QVERIFY(first);
        // The question takes the key: it closes, and the wizard goes on.
        wiz.key(Qt::Key_Escape);
        QVERIFY(!first);
        QVERIFY(!wiz.view->skip_popup());
        QVERIFY(!wiz.view->ended());
        QCOMPARE(wiz.view->current_key(), QString("intro"));
        QVERIFY(!wiz.setup_enabled());
        // Another Escape asks again.
        wiz.key(Qt::Key_Escape);
        QVERIFY(wiz.view->skip_popup());
    }

    void enter_moves_on_past_a_disabled_next() {
        // Capturing starts before the wizard is built, so lines logged while the page is being
        // entered count too.
        LogCapture log;
        Wizard wiz(config_of({"velmor_login", "preferences", "finish"}));
        QVERIFY(wiz.view);
        auto* login = qobject_cast<VelmorLoginSetupView*>(wiz.page());
        QVERIFY(login);
        QVERIFY(login->next_disabled());
        QVERIFY(!wiz.next_button()->isEnabled());
        // Entering removed the token of the older service, and wrote nothing (a store without a
        // keyring would ask the user to make one).
        QCOMPARE(wiz.keystore.calls(), std::vector<std::string>{"delete token"});
        // The e-mail field has the focus; the disabled Next does nothing.
        QVERIFY(find_named(login, "username")->hasActiveFocus());
        // Two attempts at a disabled Next: the mouse click tests the button, and the direct call
        // of its handler tests that the page itself refuses, even if a look were to let the click
        // through.
        wiz.click(wiz.next_button());
        login->next_released();
        QCOMPARE(wiz.view->current_key(), QString("velmor_login"));
        // Enter moves on all the same.
        wiz.key(Qt::Key_Return);
        QCOMPARE(wiz.view->current_key(), QString("preferences"));
        // Passing over the login counts as finishing the step, although no login took place.
        QCOMPARE(wiz.view->setup_config()["steps"][0]["complete"], Json(true));
        QVERIFY(log.matching("LoginScreen: Login failed").isEmpty());
        // Enter with empty fields moved on without trying to log in: no request reached the
        // service.
        QCOMPARE(service().received().size(), size_t(0));
    }

    // The counterpart of the test above: here Enter sends the login, and the wizard must stay
    // until the answer is known, and also after it was refused.
    void enter_in_the_password_field_logs_in_and_stays() {
        LogCapture log;
        Wizard wiz(config_of({"velmor_login", "finish"}));
        auto* login = qobject_cast<VelmorLoginSetupView*>(wiz.page());
        QVERIFY(login);
        QQuickItem* password = find_named(login, "password");
        find_named(login, "username")->setProperty("text", QString::fromLatin1(dev::DEMO_EMAIL));
        // The digits at the end are a marker, searched for in the log below to show that the
        // password does not appear there.
        password->setProperty("text", QStringLiteral("not-it-4471"));
        // On entry the focus is in the e-mail field, where Enter would move the wizard on instead
        // of logging in.
        password->forceActiveFocus();
        wiz.key(Qt::Key_Return);
        // Checked before the answer is waited for: sending the login does not move the wizard on
        // by itself.
        QCOMPARE(wiz.view->current_key(), QString("velmor_login"));
        QTRY_COMPARE_WITH_TIMEOUT(login->status(), QString("Login Failed"), velmor::testing::wait_ms(15000));
        QCOMPARE(login->status_color(), QColor::fromRgbF(ColorScheme::get_error()[0], ColorScheme::get_error()[1],
                                                         ColorScheme::get_error()[2], ColorScheme::get_error()[3]));
        QVERIFY(password->hasActiveFocus());
        QVERIFY(login->next_disabled());
        // The service's reason, drawn in full under the status.
        wiz.frame();
        QQuickItem* detail = find_named(login, "status_detail");
        QVERIFY(detail && detail->isVisible());
        QCOMPARE(detail->property("text").toString(), QString("Invalid e-mail address or password."));
        QVERIFY(!detail->property("truncated").toBool());
        const QStringList lines = log.matching("LoginScreen: Login failed: failure ");
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].contains("password=***"));
        QVERIFY(!lines[0].contains("4471"));
        // Nothing was stored.
        QVERIFY(!wiz.keystore.value(kWizardService, "token"));
        // Well past the two seconds after which a successful login moves on, so a failed one has
        // set no such delay going.
        wiz.clock.advance(5.0);
        QCOMPARE(wiz.view->current_key(), QString("velmor_login"));
    }

    // After the login the wizard is either left to move on by itself or moved on by the user
    // first; either way it must advance by one page.
    void a_login_stores_the_token_and_moves_on_data() {
        QTest::addColumn<bool>("user_moves_on");
        QTest::newRow("waits") << false;
        QTest::newRow("user moves on first") << true;
    }
    void a_login_stores_the_token_and_moves_on() {
        QFETCH(bool, user_moves_on);
        Wizard wiz(config_of({"velmor_login", "for_fans", "finish"}));
        VelmorLoginSetupView* login = wiz.log_in_as_demo();
        QVERIFY(login);
        const Rgba light = ColorScheme::get_light_primary_text();
        // QColor stores its channels as integers, so the expected floats go through the same type
        // before the comparison.
        QCOMPARE(login->status_color(), QColor::fromRgbF(light[0], light[1], light[2], light[3]));
        QCOMPARE(login->status_detail(), QString());

        // Under the keys of the backend in use, each field written once; never the shared slot.
        const std::string token = service().valid_token().toStdString();
        QCOMPARE(wiz.keystore.value(kWizardService, "legacy_token"), std::optional<std::string>(token));
        QCOMPARE(wiz.keystore.value(kWizardService, "legacy_token_type"), std::optional<std::string>("Bearer"));
        const std::string created = wiz.keystore.value(kWizardService, "legacy_token_created").value_or("");
        // The empty case needs its own check, because all_of is true for an empty range.
        QVERIFY(!created.empty() && std::all_of(created.begin(), created.end(), ::isdigit));
        QCOMPARE(wiz.keystore.value(kWizardService, "legacy_refresh_token"), std::optional<std::string>(""));
        QCOMPARE(wiz.keystore.value(kWizardService, "legacy_token_expires_at"), std::optional<std::string>("0"));
        // FIELDS holds the names without a prefix. The login went under "legacy_" plus the name,
        // and the plain names must stay unused.
        for (const char* field : LoginTokenStore::FIELDS) QVERIFY(!wiz.keystore.value(kWizardService, field));
        QVERIFY(!wiz.keystore.value(kWizardService, "token_backend"));
        // The whole first login: the older service's token removed, five writes.
        std::vector<std::string> calls{"delete token"};
        // The comparison covers the order too: the fields are written in the order of FIELDS,
        // after the one delete made on entering the page.
        for (const char* field : LoginTokenStore::FIELDS) calls.push_back(std::string("set legacy_") + field);
        QCOMPARE(wiz.keystore.calls(), calls);

        wiz.frame();
        QVERIFY(!login->next_disabled());
        QVERIFY(wiz.next_button()->isEnabled());
        QVERIFY(wiz.next_button()->property("pulsing").toBool());
        if (user_moves_on) {
            wiz.click(wiz.next_button());
            QCOMPARE(wiz.view->current_key(), QString("for_fans"));
            // 2.5 s is past the moment the login page would have moved on. A delay still running
            // for it would now take the wizard from "for_fans" to "finish".
            wiz.clock.advance(2.5);
            // The page that was left does not move the wizard on once more.
            QCOMPARE(wiz.view->current_key(), QString("for_fans"));
        } else {
            // 1.9 s is just short of the two-second delay, and 0.2 s more makes 2.1 s, just past
            // it.
            wiz.clock.advance(1.9);
            QCOMPARE(wiz.view->current_key(), QString("velmor_login"));
            wiz.clock.advance(0.2);
            QCOMPARE(wiz.view->current_key(), QString("for_fans"));
        }
        QVERIFY(!wiz.view->ended());
    }

    // The login page moves on by itself; a Next click or Enter at that moment lands on the page
    // being wiped in and must not move on once more: each page is seen. Once it is in, Next works.
    void a_click_as_the_login_moves_on_is_not_a_second_move_data() {
        QTest::addColumn<bool>("by_key");
        QTest::newRow("Next click") << false;
        QTest::newRow("Enter") << true;
    }
    void a_click_as_the_login_moves_on_is_not_a_second_move() {
        QFETCH(bool, by_key);
        Wizard wiz(config_of({"velmor_login", "preferences", "finish"}));
        VelmorLoginSetupView* login = wiz.log_in_as_demo();
        QVERIFY(login);
        wiz.frame();
        // Taken while the login page is still shown: this is where the user is aiming when the
        // page changes underneath.
        const QPoint next_at = velmor::testing::centre_of(wiz.next_button());
        wiz.clock.advance(2.1);
        QCOMPARE(wiz.view->current_key(), QString("preferences"));
        // Nearly wiped in (animation time stands still here): the new page's Next, at the right,
        // lies in the part already shown.
        wiz.page()->setProperty("reveal", 0.97);
        // Draws without settling. wiz.frame() would finish the wipe, and the input would then
        // count as a normal Next. For the same reason the click and the key below go through QTest
        // directly and not through the Wizard's helpers.
        velmor::testing::render_frame(wiz.w.get());
        if (by_key) {
            QTest::keyClick(wiz.w.get(), Qt::Key_Return);
        } else {
            QCOMPARE(velmor::testing::centre_of(wiz.next_button()), next_at);  // the user's click lands on it
            QTest::mouseClick(wiz.w.get(), Qt::LeftButton, {}, next_at);
        }
        // Now the wipe is run to its end. The early input must be dropped, not kept and acted on
        // once the page is in.
        wiz.frame();
        QCOMPARE(wiz.view->current_key(), QString("preferences"));
        // Wiped in: the next click moves on.
        wiz.click(wiz.next_button());
        QCOMPARE(wiz.view->current_key(), QString("finish"));
    }

    // After the wizard the login check takes the wizard's login without asking the store again.
    void the_login_check_after_the_wizard_reads_nothing() {
        Wizard wiz(config_of({"velmor_login", "finish"}));
        auto* login = qobject_cast<VelmorLoginSetupView*>(wiz.page());
        QVERIFY(login);
        find_named(login, "username")->setProperty("text", QString::fromLatin1(dev::DEMO_EMAIL));
        find_named(login, "password")->setProperty("text", QString::fromLatin1(dev::DEMO_PASSWORD));
        login->do_login();
        QTRY_COMPARE_WITH_TIMEOUT(login->status(), QString("Login Success"), velmor::testing::wait_ms(15000));
        // One delete on entering the page plus five writes, one for each token field.
        QCOMPARE(wiz.keystore.call_count(), 6);

        LoginStateServices services;
        QStringList toasts;
        int dialogs = 0;
        std::vector<std::string> checked;
        services.toast = [&](const QString& text) { toasts << text; };
        services.open_login = [&](LoginHandler, std::function<void()>) { ++dialogs; };
        // Records the token it is handed and calls neither callback, so the login state gets no
        // further than starting the connection. A login missing from memory would show up as an
        // opened dialog or as more store calls.
        services.init_connection = [&](VelmorAPI& api, InitConnectionCallback, FailureCallback) {
            checked.push_back(api.token->get().token);
        };
        LoginState state(services);
        state._check_login();
        QCOMPARE(checked, std::vector<std::string>{service().valid_token().toStdString()});
        QCOMPARE(dialogs, 0);
        QCOMPARE(wiz.keystore.call_count(), 6);  // a first login through the wizard, all told
        QCOMPARE(toasts, QStringList());
    }

    void a_store_that_refuses_writes_still_lets_the_user_on_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("no keyring to write to") << "unreachable";
        QTest::newRow("the user dismisses the prompt") << "denied";
        QTest::newRow("the store fails") << "failed";
    }
    // Saving fails, logging in does not: the status says so in the error colour, Next is enabled
    // and the wizard moves on as after any login.
    void a_store_that_refuses_writes_still_lets_the_user_on() {
        QFETCH(QString, mode);
        LogCapture log;
        Wizard wiz(config_of({"velmor_login", "finish"}));
        auto* login = qobject_cast<VelmorLoginSetupView*>(wiz.page());
        QVERIFY(login);
        // The store starts refusing after the wizard is built, so the removal of the old token on
        // entry still goes through. The counts are then reset to leave that call out of the list
        // compared below.
        if (mode == "unreachable") wiz.keystore.set_writes_unreachable(true);
        if (mode == "denied") wiz.keystore.set_user_denies(true);
        if (mode == "failed") wiz.keystore.set_fail_writes(true);
        wiz.keystore.reset_counts();
        find_named(login, "username")->setProperty("text", QString::fromLatin1(dev::DEMO_EMAIL));
        find_named(login, "password")->setProperty("text", QString::fromLatin1(dev::DEMO_PASSWORD));
        login->do_login();
        QTRY_COMPARE_WITH_TIMEOUT(login->status(), QString("Login succeeded, but credentials were not saved"), velmor::testing::wait_ms(15000));
        const Rgba error = ColorScheme::get_error();
        QCOMPARE(login->status_color(), QColor::fromRgbF(error[0], error[1], error[2], error[3]));
        // One ask: the remaining writes of the login are skipped.
        QCOMPARE(wiz.keystore.calls(), std::vector<std::string>{"set legacy_token"});
        // An unreachable store is logged in one line; the two other refusals take two.
        QCOMPARE(log.matching("LoginTokenStore: ").size(), mode == "unreachable" ? 1 : 2);
        // The login lives on for this run, and the page has said so: the login state stays quiet.
        QVERIFY(wiz.tokens.session_only());
        QCOMPARE(wiz.tokens.login()->token, service().valid_token().toStdString());
        QVERIFY(!wiz.tokens.take_session_only_notice());
        QVERIFY(!login->next_disabled());
        wiz.clock.advance(2.0);
        QCOMPARE(wiz.view->current_key(), QString("finish"));
    }

    void register_opens_the_sign_up_page() {
        // Collects the addresses the application opens, so the test can compare them; made before
        // the wizard, it is in place when the button is clicked.
        OpenedPages pages;
        Wizard wiz(config_of({"velmor_login", "finish"}));
        QVERIFY(wiz.page());
        wiz.click(find_named(wiz.page(), "register_button"));
        QCOMPARE(pages.urls, QList<QUrl>({QUrl(dev_->base_url().toString() + "/users/sign_up")}));
        QCOMPARE(wiz.view->current_key(), QString("velmor_login"));
    }

    // Index and text go together: 0 is "no conversion", 1 "metric" and 2 "imperial". Without a
    // stored preference the page falls back to the first.
    void the_preferred_units_follow_the_preference_data() {
        QTest::addColumn<QString>("stored");  // empty: none stored
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("index");
        QTest::newRow("none stored") << "" << "no conversion" << 0;
        QTest::newRow("imperial") << "imperial" << "imperial" << 2;
    }
    void the_preferred_units_follow_the_preference() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(int, index);
        // "intro" comes first so that the preference can be stored after the wizard has its
        // settings but before the preferences page is entered and reads it.
        Wizard wiz(config_of({"intro", "preferences", "finish"}));
        if (!stored.isEmpty()) wiz.prefs()->set_pref("user_prefs", "preferred_units", stored);
        wiz.frame();  // the first page wiped in
        // Enter on a page still being wiped in is ignored, hence the frame() before it.
        wiz.key(Qt::Key_Return);
        auto* prefs_page = qobject_cast<PreferencesSetupView*>(wiz.page());
        QVERIFY(prefs_page);
        QCOMPARE(prefs_page->preferred_units(), shown);
        QQuickItem* spinner = find_named(prefs_page, "units");
        QCOMPARE(spinner->property("currentIndex").toInt(), index);
        // Showing the page writes nothing.
        QCOMPARE(wiz.prefs()->get_pref("user_prefs", "preferred_units").has_value(), !stored.isEmpty());

        // The spinner's choice reaches the preference.
        spinner->setProperty("currentIndex", 1);
        // Setting currentIndex from code does not count as a user's choice, so the signal that
        // reports one is raised by hand, with the same index.
        QMetaObject::invokeMethod(spinner, "activated", Q_ARG(int, 1));
        QCOMPARE(prefs_page->preferred_units(), QString("metric"));
        QCOMPARE(wiz.prefs()->get_pref("user_prefs", "preferred_units"), std::optional<std::string>("metric"));
        QVERIFY(!wiz.page()->next_pulsing());
    }

    // "Preferred Units" ends clear of its spinner at a desktop and a phone size.
    void the_units_label_keeps_clear_of_its_spinner_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(400, 800);
    }
    void the_units_label_keeps_clear_of_its_spinner() {
        QFETCH(QSize, size);
        Wizard wiz(config_of({"preferences", "finish"}), size);
        QVERIFY(wiz.page());
        wiz.frame();
        QQuickItem* label = find_named(wiz.page(), "units_label");
        QQuickItem* spinner = find_named(wiz.page(), "units");
        QVERIFY(label && spinner);
        // Measured from contentWidth, the width of the drawn text, because the label item itself
        // may be wider or narrower than its text. Both edges are mapped to the scene, since the
        // two items may have different parents.
        const qreal text_right = label->mapToScene({label->property("contentWidth").toReal(), 0}).x();
        const qreal spinner_left = spinner->mapToScene({0, 0}).x();
        // At least 8 units must stay free between the end of the text and the spinner.
        QVERIFY2(text_right + 8 <= spinner_left, qPrintable(QStringLiteral("text ends at %1, spinner at %2").arg(text_right).arg(spinner_left)));
    }

    // A wide window has a low text panel with the image down to the bottom edge; a tall one has a
    // panel twice as high and the image lifted by 120.
    void pages_follow_the_window_shape_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("info_height");
        QTest::addColumn<qreal>("image_bottom_gap");
        QTest::newRow("landscape") << QSize(1200, 675) << 150.0 << 0.0;
        QTest::newRow("portrait") << QSize(400, 800) << 300.0 << 120.0;
    }
    void pages_follow_the_window_shape() {
        QFETCH(QSize, size);
        QFETCH(qreal, info_height);
        QFETCH(qreal, image_bottom_gap);
        Wizard wiz(config_of({"intro", "finish"}), size);
        QVERIFY(wiz.page());
        QCOMPARE(wiz.page()->size(), QSizeF(size));
        QQuickItem* info = find_named(wiz.page(), "info");
        QCOMPARE(info->parentItem()->height(), info_height);
        QQuickItem* image = find_named(wiz.page(), "background");
        // The image takes the full width at about 16:9 unless that exceeds the window height less
        // 80. At 1200 x 675 that is min(595, 675.03) = 595; at 400 x 800 it is min(720, 225.01) =
        // 225.01. The comparison is tight enough that 1.7777 and an exact 16/9 would not agree in
        // the second case.
        QCOMPARE(image->height(), std::min(size.height() - 80.0, size.width() / 1.7777));
        QCOMPARE(size.height() - (image->y() + image->height()), image_bottom_gap);
        QQuickItem* next = wiz.next_button();
        QCOMPARE(next->size(), QSizeF(130, 50));
        // The button keeps its size and sits 10 from the right and bottom edges in both shapes:
        // its corner is at (1060, 615) in the landscape window and at (260, 740) in the portrait
        // one.
        QCOMPARE(next->x() + next->width(), size.width() - 10.0);
        QCOMPARE(next->y() + next->height(), size.height() - 10.0);
    }
};

// The moc output is included after this line because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same translation unit.
VELMOR_TEST_MAIN(TestSetupWizard)
#include "tst_setup_wizard.moc"
