// The login dialog against the devservice over real HTTP: its size by orientation, the field
// check, a rejected and an accepted login (with and without expiry; stored before the owner hears
// of it, one ask of a refusing store), the first login winning over a second press, CANCEL and Escape, the sign-up page; the upgrade dialog and the login
// button.
#include "screens_test_kit.h"

#include "core/log.h"
#include "devservice/devservice.h"
#include "platform/fake_keystore.h"
#include "screens/login/login_token_store.h"
#include "support/service/service_test.h"
#include "screens/login/login_dialog.h"
#include "screens/login/web_pages.h"
#include "service/api/registration.h"
#include "support/fake_clock.h"

#include <QSignalSpy>
#include "support/test_main.h"
#include "support/testkit.h"
#include <memory>

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;
using namespace velmor::testing;
using DialogWindow = LookWindow;

namespace {

// What the owner of a dialog was told.
struct Outcome {
    // Counts instead of flags, so a case can tell one report from two: the second-press case waits
    // for 1 here and then checks that it is still 1.
    int logins = 0;
    int cancels = 0;
    QStringList texts;  // token, type, created
    // Null when the login answer carried no refresh token; expires below follows the same rule.
    // When present, both arrive as text, even if the service sent a number.
    QVariant refresh;
    QVariant expires;

    // The handler writes into this very object and not into a copy, so the counts and texts a case
    // reads afterwards are the ones the dialog reported.
    LoginHandler login_handler() {
        return [this](const QString& token, const QString& type, const QString& created, const QVariant& refresh_token,
                      const QVariant& expires_at) {
            ++logins;
            texts = {token, type, created};
            refresh = refresh_token;
            expires = expires_at;
        };
    }
    std::function<void()> cancel_handler() {
        return [this] { ++cancels; };
    }
};

}  // namespace

// QObject has to be the first base, as moc requires it with multiple inheritance; ServiceTest adds
// the devservice that the cases send their requests to.
class TestLoginDialog : public QObject, public ServiceTest {
    Q_OBJECT

    // Each case: a fresh credential store and a run without a login.
    std::unique_ptr<FakeKeyStore> keys_;
    // Built on *keys_, as scoped_tokens_ is on *tokens_. Each scope refers to the object declared
    // before it, so it has to end before that object is freed.
    std::unique_ptr<ScopedKeyStore> scoped_keys_;
    std::unique_ptr<LoginTokenStore> tokens_;
    std::unique_ptr<ScopedLoginTokenStore> scoped_tokens_;

    // Types the demo account into the dialog and presses LOGIN; false when there is no button.
    static bool log_in_as_demo(DialogWindow& w, LoginDialog* login) {
        // The texts are set as properties, without key events. The result of the click goes back
        // to the caller, because a QVERIFY in this helper would leave only the helper and let the
        // case run on.
        login->username()->setProperty("text", QString::fromLatin1(dev::DEMO_EMAIL));
        login->password()->setProperty("text", QString::fromLatin1(dev::DEMO_PASSWORD));
        return velmor::testing::click_button(w.get(), "LOGIN");
    }

    // Opens the dialog over w and lets it fit and focus.
    LoginDialog* open_login(DialogWindow& w, FakeClock& clock, ManualAnimationDriver& driver, Outcome& outcome) {
        LoginDialog* login = show_login(outcome.login_handler(), outcome.cancel_handler(), w.get());
        if (!login) return nullptr;
        // The order matters: the clock's frame comes first, then the animations run to rest, then
        // a frame is drawn. The cases read sizes, positions and focus straight after this and do
        // not wait for them.
        clock.advance_frame();
        settle(driver);
        velmor::testing::render_frame(w.get());
        return login;
    }

    // Filters the service's record by path, so other requests do not count. The cases compare the
    // result with exact numbers (0, 1 and 2), which needs a record that starts empty for each
    // case.
    int login_requests() const {
        int n = 0;
        for (const Json& r : service().received())
            if (r["path"] == "/oauth/token") ++n;
        return n;
    }

private slots:
    // The style comes before the first window, since Qt Quick Controls cannot change it once its
    // types are loaded. The service is started once here and shared by the cases.
    void initTestCase() { use_material_style(); start_service(); }

    void init() {
        // Runs before each data row too, so no row sees the requests or forced answers of another.
        // The secret given here is the text that the rejected login later looks for in the log.
        prepare_service("app-id", "app-secret");
        keys_ = std::make_unique<FakeKeyStore>();
        scoped_keys_ = std::make_unique<ScopedKeyStore>(*keys_);
        tokens_ = std::make_unique<LoginTokenStore>();
        scoped_tokens_ = std::make_unique<ScopedLoginTokenStore>(*tokens_);
    }
    void cleanup() {
        // The reverse of the order in init: the scope over the token store ends before the store
        // is freed, and the same holds for the key store below it.
        scoped_tokens_.reset();
        tokens_.reset();
        scoped_keys_.reset();
        keys_.reset();
    }

    void cleanupTestCase() { stop_service(); }

    void size_follows_the_window_orientation_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QSizeF>("requested");
        QTest::addColumn<QSizeF>("fitted");
        QTest::addColumn<qreal>("top");  // the card's top: 2 % of the window's height down
        // 2 % of 675 is 13.5, which ends up on the whole pixel 14; for the 800 high window below
        // it is exactly 16. The requested 500 x 250 fits here, so the fitted size is the same.
        QTest::newRow("landscape") << QSize(1200, 675) << "horizontal" << QSizeF(500, 250) << QSizeF(500, 250) << 14.0;
        // Too wide for the phone: 380 wide, taller by the 20 lost.
        QTest::newRow("portrait") << QSize(400, 800) << "vertical" << QSizeF(400, 400) << QSizeF(380, 420) << 16.0;
        // Width and height are equal, so only a window wider than it is high counts as landscape.
        // At 700 wide the requested 400 x 400 needs no narrowing, unlike in the row above; the top
        // is 2 % of 700, which is 14.
        QTest::newRow("square counts as portrait") << QSize(700, 700) << "vertical" << QSizeF(400, 400)
                                                   << QSizeF(400, 400) << 14.0;
    }
    void size_follows_the_window_orientation() {
        QFETCH(QSize, window);
        QFETCH(QString, orientation);
        QFETCH(QSizeF, requested);
        QFETCH(QSizeF, fitted);
        QFETCH(qreal, top);
        FakeClock clock;
        ManualAnimationDriver driver;
        DialogWindow w(window);
        Outcome outcome;
        QPointer<LoginDialog> login = open_login(w, clock, driver, outcome);
        QVERIFY(login);
        QCOMPARE(login->orientation(), orientation);
        QVERIFY(login->dialog());
        // Requested is what the content asks for, dialog_size what the window left of it.
        // Comparing both tells a wrong layout choice from a wrong fit: in the portrait row they
        // differ, 400 x 400 against 380 x 420.
        QCOMPARE(login->dialog()->requested_size(), requested);
        QCOMPARE(login->dialog()->dialog_size(), fitted);
        QCOMPARE(login->dialog()->title(), QString());
        QCOMPARE(login->dialog()->button_texts(), QStringList({"CANCEL", "REGISTER", "LOGIN"}));
        // Near the window's top, clear of a phone's keyboard: the fields in the window's upper half.
        auto* card = login->dialog()->property("card").value<QQuickItem*>();
        QVERIFY(card);
        QCOMPARE(card->mapToScene({0, 0}).y(), top);
        const QQuickItem* password = login->password();
        // Mapping the point at the field's full height gives its lower edge in the window. For a
        // height of 675 that edge has to lie above 337.5; dividing by 2.0 keeps the half pixel.
        QVERIFY(password->mapToScene({0, password->height()}).y() < window.height() / 2.0);
        // The e-mail field has the focus once the dialog is up.
        QVERIFY(login->username()->hasActiveFocus());
        // In landscape the logo sits beside the form, in portrait above it.
        QQuickItem* logo = find_named(login, "logo");
        QQuickItem* form = find_named(login, "form");
        QVERIFY(logo && form);
        if (orientation == "horizontal") QVERIFY(form->x() >= logo->x() + logo->width());
        else QVERIFY(form->y() >= logo->y() + logo->height());
    }

    void an_empty_field_shows_its_helper_text_when_left() {
        FakeClock clock;
        ManualAnimationDriver driver;
        DialogWindow w;
        Outcome outcome;
        LoginDialog* login = open_login(w, clock, driver, outcome);
        QVERIFY(login);
        QQuickItem* helper = find_named(login, "username_helper");
        QVERIFY(helper);
        // The field is empty from the start, yet nothing is shown: the check belongs to leaving
        // the field, not to its being empty.
        QVERIFY(!helper->isVisible());

        // Tab from the empty e-mail field to the password field.
        QTest::keyClick(w.get(), Qt::Key_Tab);
        QVERIFY(login->password()->hasActiveFocus());
        QVERIFY(login->username_error());
        QVERIFY(helper->isVisible());
        QCOMPARE(helper->property("text").toString(), QString("Email is required"));
        // The password field is just as empty, but it has only been entered so far, so it has no
        // error yet.
        QVERIFY(!login->password_error());

        // Filled in and left again: the error state ends; the empty password now shows its own.
        login->username()->setProperty("text", QString::fromLatin1(dev::DEMO_EMAIL));
        login->focus_username();
        QVERIFY(login->password_error());
        QCOMPARE(find_named(login, "password_helper")->property("text").toString(), QString("Password is required"));
        QTest::keyClick(w.get(), Qt::Key_Tab);
        QVERIFY(!login->username_error());
        QVERIFY(!helper->isVisible());
        // Neither count can be negative, so a sum of 0 proves that both are 0.
        QCOMPARE(outcome.logins + outcome.cancels, 0);
    }

    void a_rejected_password_keeps_the_dialog_open() {
        FakeClock clock;
        ManualAnimationDriver driver;
        DialogWindow w;
        Outcome outcome;
        // Created before the dialog opens, so that lines logged from its first moment on are
        // collected.
        LogCapture log;
        QPointer<LoginDialog> login = open_login(w, clock, driver, outcome);
        QVERIFY(login);
        login->username()->setProperty("text", QString::fromLatin1(dev::DEMO_EMAIL));
        // The space may be encoded when the form is sent, so the log check below searches for the
        // digits 9917 alone, which read the same encoded or not.
        login->password()->setProperty("text", QStringLiteral("wrong pw-9917"));
        // Enter in the password field sends the login.
        login->password()->forceActiveFocus();
        QTest::keyClick(w.get(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(login->status(), QString("Login Failed failure"), velmor::testing::wait_ms(15000));
        QCOMPARE(login_requests(), 1);
        // The focus was in the password field when Enter was pressed; the failure moves it back to
        // the e-mail field.
        QVERIFY(login->username()->hasActiveFocus());
        QVERIFY(login->dialog()->is_open());
        QCOMPARE(outcome.logins + outcome.cancels, 0);
        QCOMPARE(find_named(login, "status")->property("text").toString(), QString("Login Failed failure"));

        // The failure is logged with the service's answer and the request, the password masked.
        const QStringList lines = log.matching("LoginScreen: Login failed failure : ");
        // Exactly one line; a mismatch ends the case here, so the uses of lines[0] below never
        // index an empty list.
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].contains("invalid_grant"));
        QVERIFY(lines[0].contains("password=***"));
        QVERIFY(lines[0].contains("/oauth/token"));
        QVERIFY(!lines[0].contains("9917"));
        QVERIFY(!lines[0].contains("app-secret"));

        // A new LOGIN clears the status first and tries again.
        QVERIFY(velmor::testing::click_button(w.get(), "LOGIN"));
        // Read straight after the press. If the old text were still there, the wait below would be
        // met at once by the first failure and would prove nothing about the second request.
        QCOMPARE(login->status(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(login->status(), QString("Login Failed failure"), velmor::testing::wait_ms(15000));
        QCOMPARE(login_requests(), 2);
    }

    void an_accepted_login_reports_the_token_data() {
        QTest::addColumn<Json>("answer");  // forced login answer; null: the devservice's own
        QTest::addColumn<QVariant>("refresh");
        QTest::addColumn<QVariant>("expires");
        QTest::newRow("no expiry") << Json(nullptr) << QVariant() << QVariant();
        // The service sends created_at and expires_at as numbers, 3600 seconds apart; the owner is
        // expected to get them as text, so 1700003600 becomes the string of the same digits.
        QTest::newRow("with expiry and refresh token")
            << Json{{"access_token", "tok-77"},
                    {"token_type", "Bearer"},
                    {"created_at", 1700000000},
                    {"refresh_token", "ref-5"},
                    {"expires_at", 1700003600}}
            << QVariant(QStringLiteral("ref-5")) << QVariant(QStringLiteral("1700003600"));
    }
    void an_accepted_login_reports_the_token() {
        QFETCH(Json, answer);
        QFETCH(QVariant, refresh);
        QFETCH(QVariant, expires);
        // Set up before the dialog opens. The status is 200, so despite the function's name the
        // dialog sees an accepted login with this body.
        if (!answer.is_null()) service().force_error("/oauth/token", 200, answer);
        FakeClock clock;
        ManualAnimationDriver driver;
        DialogWindow w;
        Outcome outcome;
        LogCapture log;
        QPointer<LoginDialog> login = open_login(w, clock, driver, outcome);
        QVERIFY(login);
        // The dialog deletes itself after closing; the QPointer turns null then, where a plain
        // pointer would dangle in the checks at the end.
        QPointer<uix::ResponsiveDialog> dialog = login->dialog();
        QVERIFY(log_in_as_demo(w, login));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.logins, 1, velmor::testing::wait_ms(15000));
        QCOMPARE(outcome.cancels, 0);
        if (answer.is_null()) {
            QCOMPARE(outcome.texts[0], service().valid_token());
            QCOMPARE(outcome.texts[1], QString("Bearer"));
            bool ok = false;
            // The devservice stamps its own time, so only a lower bound can be checked. The
            // conversion stands left of the && and has therefore set ok before ok is read.
            QVERIFY(outcome.texts[2].toLongLong(&ok) > 1600000000 && ok);
        } else {
            QCOMPARE(outcome.texts, QStringList({"tok-77", "Bearer", "1700000000"}));
        }
        QCOMPARE(outcome.refresh.isNull(), refresh.isNull());
        QCOMPARE(outcome.refresh, refresh);
        QCOMPARE(outcome.expires.isNull(), expires.isNull());
        QCOMPARE(outcome.expires, expires);
        // Stored before the owner heard of it: each field once, under the backend's keys.
        std::vector<std::string> writes;
        for (const char* field : LoginTokenStore::FIELDS) writes.push_back(std::string("set legacy_") + field);
        // The record of calls holds reads as well as writes, so equality also proves that opening
        // the dialog and logging in read nothing from the store.
        QCOMPARE(keys_->calls(), writes);
        QCOMPARE(QString::fromStdString(keys_->value(LoginTokenStore::APP_KEY, "legacy_token").value_or("")),
                 outcome.texts[0]);
        QCOMPARE(QString::fromStdString(tokens_->login()->token), outcome.texts[0]);
        // Then the dialog closes (and deletes itself with its content).
        QVERIFY(dialog && !dialog->is_open());
        settle(driver);
        QVERIFY(!dialog);
        QVERIFY(!login);
        QVERIFY(log.matching("LoginScreen: Login failed").isEmpty());
    }

    // The keyring's prompt dismissed: asked once, and the dialog still closes with the login.
    void a_denied_store_asks_once_and_lets_the_login_through() {
        keys_->set_user_denies(true);
        FakeClock clock;
        ManualAnimationDriver driver;
        DialogWindow w;
        Outcome outcome;
        QPointer<LoginDialog> login = open_login(w, clock, driver, outcome);
        QVERIFY(login);
        QPointer<uix::ResponsiveDialog> dialog = login->dialog();
        QVERIFY(log_in_as_demo(w, login));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.logins, 1, velmor::testing::wait_ms(15000));
        // The first refused write ends the attempt. The other four fields are not tried, since
        // each try could bring up the prompt again.
        QCOMPARE(keys_->calls(), std::vector<std::string>{"set legacy_token"});
        QVERIFY(tokens_->session_only());
        QCOMPARE(QString::fromStdString(tokens_->login()->token), outcome.texts[0]);
        QVERIFY(dialog && !dialog->is_open());
    }

    void the_first_login_wins_over_a_second_press() {
        FakeClock clock;
        ManualAnimationDriver driver;
        DialogWindow w;
        Outcome outcome;
        LoginDialog* login = open_login(w, clock, driver, outcome);
        QVERIFY(login);
        QVERIFY(log_in_as_demo(w, login));
        // Nothing waits for an answer between the two presses, so the second request goes out
        // although the first login has not been reported yet.
        QVERIFY(velmor::testing::click_button(w.get(), "LOGIN"));
        // Both requests were sent and answered; the owner heard of one login.
        QTRY_COMPARE_WITH_TIMEOUT(login_requests(), 2, velmor::testing::wait_ms(15000));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.logins, 1, velmor::testing::wait_ms(15000));
        // Gives a second report, if there were one, the chance to be delivered. Without these
        // rounds the count of 1 could simply have been read too early.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        settle(driver);
        QCOMPARE(outcome.logins, 1);
        QCOMPARE(outcome.cancels, 0);
        // Only the login that won was stored.
        QCOMPARE(keys_->write_count(), 5);
    }

    void closing_without_a_login_reports_a_cancel_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("CANCEL") << false;
        QTest::newRow("Escape") << true;
    }
    void closing_without_a_login_reports_a_cancel() {
        QFETCH(bool, escape);
        FakeClock clock;
        ManualAnimationDriver driver;
        DialogWindow w;
        Outcome outcome;
        QPointer<LoginDialog> login = open_login(w, clock, driver, outcome);
        QVERIFY(login);
        QPointer<uix::ResponsiveDialog> dialog = login->dialog();
        if (escape) QTest::keyClick(w.get(), Qt::Key_Escape);
        else QVERIFY(velmor::testing::click_button(w.get(), "CANCEL"));
        // Checked without waiting, so the cancel is reported within the key press or click itself.
        // The count is read again after the dialog is deleted, to show that closing does not
        // report it a second time.
        QCOMPARE(outcome.cancels, 1);
        QVERIFY(!dialog->is_open());
        settle(driver);
        QVERIFY(!dialog);
        QCOMPARE(outcome.cancels, 1);
        QCOMPARE(outcome.logins, 0);
        QCOMPARE(login_requests(), 0);
    }

    void register_opens_the_sign_up_page() {
        FakeClock clock;
        ManualAnimationDriver driver;
        DialogWindow w;
        Outcome outcome;
        // Has to exist before the press, since it collects the addresses that the dialog opens.
        OpenedPages pages;
        LoginDialog* login = open_login(w, clock, driver, outcome);
        QVERIFY(login);
        QVERIFY(velmor::testing::click_button(w.get(), "REGISTER"));
        QCOMPARE(pages.urls, QList<QUrl>({QUrl(dev_->base_url().toString() + "/users/sign_up")}));
        QVERIFY(login->dialog()->is_open());
        QCOMPARE(outcome.logins + outcome.cancels, 0);
    }

    void the_site_comes_from_the_deployment_before_registration() {
        // Without a registered application there is no service address to build on, so both
        // functions fall back to the deployment's site. The init of the next case prepares the
        // service anew.
        unregister_velmor_application();
        QCOMPARE(service_page_url("/pricing"), QUrl("https://www.velmor.example/pricing"));
        QCOMPARE(service_site_name(), QString("www.velmor.example"));
    }

    void the_upgrade_dialog_invites_to_the_pricing_page() {
        FakeClock clock;
        ManualAnimationDriver driver;
        DialogWindow w;
        OpenedPages pages;
        QPointer<uix::ResponsiveDialog> dialog =
            show_velmor_upgrade_dialog(QStringLiteral("Live streaming needs a paid plan."), w.get());
        QVERIFY(dialog);
        clock.advance_frame();
        settle(driver);
        velmor::testing::render_frame(w.get());
        QCOMPARE(dialog->title(), QString("Getting serious about racing?"));
        QCOMPARE(dialog->button_texts(), QStringList({"UPGRADE", "MAYBE LATER"}));
        QVERIFY(dialog->dialog_width() > 0 && dialog->dialog_height() > 0);
        auto* view = qobject_cast<VelmorUpgradeView*>(dialog->content());
        QVERIFY(view);
        QCOMPARE(view->message(), QString("Live streaming needs a paid plan."));
        QQuickItem* message = find_named(view, "message");
        QVERIFY(message && message->isVisible());
        // The message sits at the bottom of the hero image, which fills the view.
        QCOMPARE(message->y() + message->height(), view->height());
        QQuickItem* hero = find_named(view, "hero");
        QCOMPARE(hero->size(), view->size());

        QVERIFY(velmor::testing::click_button(w.get(), "UPGRADE"));
        QCOMPARE(pages.urls, QList<QUrl>({QUrl(dev_->base_url().toString() + "/pricing")}));
        // UPGRADE opens the page and leaves the dialog up; only MAYBE LATER below closes it, and
        // the object is gone once settle has run.
        QVERIFY(dialog->is_open());
        QVERIFY(velmor::testing::click_button(w.get(), "MAYBE LATER"));
        QVERIFY(!dialog->is_open());
        settle(driver);
        QVERIFY(!dialog);
    }

    void the_login_button_releases_on_a_click() {
        DialogWindow w;
        auto* button = qobject_cast<IconLoginButton*>(
            uix::create_in_window(w.get(), "IconLoginButton", nullptr, "Velmor.Screens"));
        QVERIFY(button);
        QCOMPARE(button->size(), QSizeF(150, 150));
        QCOMPARE(find_named(button, "caption")->property("text").toString(), QString("LOGIN"));
        QSignalSpy released(button, &IconLoginButton::on_release);
        // A frame is drawn before the mouse events, so that the button is laid out when its centre
        // is worked out and the click is delivered.
        velmor::testing::render_frame(w.get());
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, velmor::testing::centre_of(button));
        QCOMPARE(released.count(), 1);
        // A press that ends outside does not count.
        QTest::mousePress(w.get(), Qt::LeftButton, {}, QPoint(75, 75));
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(released.count(), 1);
    }
};

VELMOR_TEST_MAIN(TestLoginDialog)
#include "tst_login_dialog.moc"
