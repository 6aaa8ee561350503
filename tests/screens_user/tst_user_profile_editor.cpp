// The profile editor (links, permalink, pictures, saving against the devservice on both forms)
// and the application information's log copy.
#include "core/log.h"
#include "core/resources.h"
#include "screens/lists/record_fields.h"
#include "screens/login/web_pages.h"
#include "screens/home/user_profile_editor.h"
#include "screens/user/velmor_app_info.h"
#include "service/api/registration.h"
#include "service/api/requests_members.h"
#include "service/api/uri.h"
#include "support/look_window.h"
#include "support/service/service_test.h"
#include "support/testkit.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/toast/toast.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

// Longest wait, in milliseconds, for an answer of the service. The waits end as soon as their
// condition holds, so the full time is spent only on a failure.
constexpr int kEditorWaitMs = 15000;

// The dialog the editor closes, open in a window of its own.
struct OpenEditorDialog {
    // The window is declared before the dialog because members are destroyed in reverse order: the
    // dialog goes first, while the content item it is parented to still exists.
    QQuickWindow window;
    uix::ResponsiveDialog dialog;
    OpenEditorDialog() {
        window.resize(800, 600);
        dialog.setParentItem(window.contentItem());
        dialog.open();
    }
};

// A null permalink leaves the field as it is in a new record, while an empty string is stored as
// an empty permalink. The table row without a permalink takes the second way, since it passes
// c_str().
VelmorUser editor_user(Json links, const char* permalink = "demo") {
    VelmorUser u;
    u.user_id = 1;
    u.username = "demo";
    u.name = "Demo Driver";
    u.description = "Club racer";
    if (permalink) u.permalink = permalink;
    u.links = std::move(links);
    return u;
}

QStringList editor_field_texts(const UserProfileEditor& e) {
    QStringList out;
    for (int i = 0; i < e.link_field_count(); ++i) out << e.link_field_text(i);
    return out;
}

}  // namespace

// The window and the service are shared by all tests here, while each test makes its own editor.
// Toasts are looked up in the shared window, also for editors that were never placed in it.
class TestUserProfileEditor : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    std::unique_ptr<velmor::testing::LookWindow> window_;

    // Gives an empty string when there is no toast or it is not shown, so comparing with the
    // expected words fails for a missing toast as well as for a wrong one.
    QString toast_text() const {
        uix::Toast* t = uix::window_toast(window_->get());
        return t && t->shown() ? t->text() : QString();
    }
    // Turns the callback request into a blocking read: the wait runs the event loop until the
    // callback has filled the record. With no answer in time the result is empty, so callers check
    // it before use.
    std::optional<VelmorUser> read_me(bool graphql) {
        std::optional<VelmorUser> user;
        make_user_get(token_, graphql ? make_uri("users", "me") : url("/api/v1/users/me"), {},
                      {.success_callback = [&](const VelmorUser& u) { user = u; }});
        (void)QTest::qWaitFor([&] { return user.has_value(); }, kEditorWaitMs);
        return user;
    }

private slots:
    void initTestCase() {
        set_base_dir(velmor::testing::build_base_dir());
        window_ = std::make_unique<velmor::testing::LookWindow>(QSize(400, 300));
        start_service();
    }
    void cleanupTestCase() {
        stop_service();
        window_.reset();
    }
    // Qt Test calls this before each test function and again before each data row, so every row
    // begins with a newly prepared service.
    void init() { prepare_service(); }

    // One editor goes through all the steps, and each step starts from the links the one before
    // left behind. Moving or dropping a step changes the indexes and the lists expected further
    // down.
    void links_are_added_checked_and_removed() {
        UserProfileEditor e;
        // No links: one field showing "http://", and nothing to save.
        e.set_user_record(editor_user(Json::array()));
        QCOMPARE(e.links(), QStringList{QString()});
        QCOMPARE(editor_field_texts(e), QStringList{"http://"});
        // The single empty entry only stands for the blank field: links() reports it,
        // saved_links() leaves it out, so nothing empty is saved.
        QCOMPARE(e.saved_links(), QStringList());
        // A bare domain is taken, "http://" refused and kept out of the links.
        QVERIFY(e.check_link(0, "garage.test"));
        QVERIFY(!e.check_link(0, "http://"));
        // A refused text marks its own index and leaves the stored link alone, so the error list
        // is {true} while links() still has "garage.test". The next accepted text at that index
        // clears the mark.
        QCOMPARE(e.link_errors(), QVariantList{true});
        QCOMPARE(e.links(), QStringList{"garage.test"});
        QVERIFY(e.check_link(0, "garage.test/x"));
        QCOMPARE(e.link_errors(), QVariantList{false});

        // Up to three; the fourth is refused with a toast and the button is off.
        e.add_link();
        e.add_link();
        QCOMPARE(e.link_field_count(), 3);
        QVERIFY(!e.can_add_link());
        e.add_link();
        QCOMPARE(e.link_field_count(), 3);
        QCOMPARE(toast_text(), QStringLiteral("You can add up to 3 links"));
        // Among several fields an empty text is refused.
        QVERIFY(!e.check_link(1, ""));
        // Fields 1 and 2 need texts of their own, so that the removal below shows which of the
        // three went.
        QVERIFY(e.check_link(1, "second.test"));
        QVERIFY(e.check_link(2, "third.test"));

        // Removing the middle one keeps the first and the third, renumbered 0 and 1.
        e.remove_link(1);
        QCOMPARE(e.links(), (QStringList{"garage.test/x", "third.test"}));
        QCOMPARE(editor_field_texts(e), (QStringList{"garage.test/x", "third.test"}));
        // Proves the renumbering: the field that was number 2 is now written as number 1. Under
        // its old number the new text would miss "third.test".
        QVERIFY(e.check_link(1, "fourth.test"));
        QCOMPARE(e.links(), (QStringList{"garage.test/x", "fourth.test"}));
        // Leaves "fourth.test" as the only field, which sets up the special case of removing the
        // last one.
        e.remove_link(0);
        // Removing the only field empties it, and the empty text is stored.
        e.remove_link(0);
        QCOMPARE(e.link_field_count(), 1);
        QCOMPARE(e.link_field_text(0), QString());
        QCOMPARE(e.links(), QStringList{QString()});
        QCOMPARE(e.saved_links(), QStringList());
    }

    // Shown addresses that begin with a slash are relative to the service's site, the others are
    // complete. The second value is the one expected after the username has changed from "demo" to
    // "racer".
    void permalink_follows_the_username_on_graphql_only_data() {
        QTest::addColumn<bool>("graphql");
        QTest::addColumn<QString>("permalink");
        QTest::addColumn<QString>("shown_before");
        QTest::addColumn<QString>("shown_after");
        QTest::newRow("rest: kept") << false << "demo" << "/u/demo" << "/u/demo";
        QTest::newRow("graphql: follows") << true << "demo" << "/u/demo" << "/u/racer";
        QTest::newRow("rest: full address as it is") << false << "https://pages.test/demo" << "https://pages.test/demo"
                                                     << "https://pages.test/demo";
        // With an empty permalink the username of the record fills in, giving "/u/demo". It stays
        // so after the rename, because on REST the address does not follow what is typed.
        QTest::newRow("rest: none, the username") << false << "" << "/u/demo" << "/u/demo";
    }
    void permalink_follows_the_username_on_graphql_only() {
        QFETCH(bool, graphql);
        QFETCH(QString, permalink);
        QFETCH(QString, shown_before);
        QFETCH(QString, shown_after);
        // The registered application decides which form is in force, so it is registered before
        // the editor is made and given its record.
        register_velmor_application("app", "", base(), graphql ? BACKEND_GRAPHQL : BACKEND_REST, url("/graphql/"));
        const QString site = service_site_url();
        const auto full = [&site](const QString& shown) { return shown.startsWith("/") ? site + shown : shown; };
        UserProfileEditor e;
        const std::string p = permalink.toStdString();
        e.set_user_record(editor_user(Json::array(), p.c_str()));
        // Read-only exactly on GraphQL, where the address is made from the username and follows
        // it.
        QCOMPARE(e.permalink_readonly(), graphql);
        QCOMPARE(e.permalink_url(), full(shown_before));
        e.set_username("racer");
        QCOMPARE(e.permalink_url(), full(shown_after));
    }

    // While popup_state is "open" a new record is kept aside and the fields stay as typed.
    // reset_popup_data() then fills the form from the record kept last.
    void a_new_record_while_open_keeps_the_form() {
        UserProfileEditor e;
        e.set_user_record(editor_user(Json::array({"a.test"})));
        // The order matters: the first record arrives while the editor is not open and so fills
        // the form. Only after that is it opened and typed into.
        e.setProperty("popup_state", "open");
        e.setProperty("name", "Typed name");
        VelmorUser newer = editor_user(Json::array({"b.test"}));
        newer.name = "Service name";
        e.set_user_record(newer);
        QCOMPARE(e.property("name").toString(), QStringLiteral("Typed name"));
        QCOMPARE(e.links(), QStringList{"a.test"});
        // The next opening starts from the newest record.
        e.reset_popup_data();
        QCOMPARE(e.property("name").toString(), QStringLiteral("Service name"));
        QCOMPARE(e.links(), QStringList{"b.test"});
    }

    // The source picture is 2000 by 1000 and keeps its proportions. A limit of 500 scales it by a
    // quarter to 500 by 250, a limit of 1000 by half to 1000 by 500.
    void pictures_are_checked_and_encoded_data() {
        QTest::addColumn<int>("picture");
        QTest::addColumn<QSize>("encoded_size");
        QTest::newRow("avatar within 500") << int(UserProfileEditor::Picture::Avatar) << QSize(500, 250);
        QTest::newRow("profile picture within 1000") << int(UserProfileEditor::Picture::Profile) << QSize(1000, 500);
    }
    void pictures_are_checked_and_encoded() {
        QFETCH(int, picture);
        QFETCH(QSize, encoded_size);
        const auto kind = UserProfileEditor::Picture(picture);
        velmor::testing::TempDir dir;
        QImage image(2000, 1000, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString good = dir.file("cover.png");
        QVERIFY(image.save(good));
        const QString garbage = dir.write("broken.jpg", "not a picture");
        const QString wrong = dir.write("notes.gif", "GIF89a");
        UserProfileEditor e;
        // Both getters follow the row's kind, so the same steps cover the avatar and the profile
        // picture.
        const auto name = [&] { return kind == UserProfileEditor::Picture::Avatar ? e.avatar_name() : e.profile_image_name(); };
        const auto data = [&] {
            return kind == UserProfileEditor::Picture::Avatar ? e.avatar_image_encoded() : e.profile_image_encoded();
        };
        // This refusal comes while nothing has been picked, so the name has to stay empty. The
        // broken file further down comes after a good pick, which has to survive it.
        QVERIFY(!e.pick_image(kind, wrong));
        QVERIFY(name().isEmpty());
        QVERIFY(e.pick_image(kind, good));
        QCOMPARE(name(), QStringLiteral("cover.png"));
        QImage decoded;
        // The encoded text is Base64 of a JPEG, although the picked file is a PNG: the picture is
        // encoded anew on picking, not passed on as it was read.
        QVERIFY(decoded.loadFromData(QByteArray::fromBase64(data()->toLatin1()), "JPEG"));
        QCOMPARE(decoded.size(), encoded_size);
        // A file that cannot be decoded changes neither the name nor the data.
        const QString before = *data();
        QVERIFY(!e.pick_image(kind, garbage));
        QCOMPARE(name(), QStringLiteral("cover.png"));
        QCOMPARE(*data(), before);
    }

    // A picture the user picks is shown in the form from wherever it lies; a file that is no
    // picture is refused in words.
    void a_picked_picture_shows_in_the_form_data() {
        // The second column is the object name by which the test finds the picture item inside the
        // form.
        QTest::addColumn<int>("picture");
        QTest::addColumn<QString>("image");
        QTest::newRow("avatar") << int(UserProfileEditor::Picture::Avatar) << "avatar";
        QTest::newRow("profile picture") << int(UserProfileEditor::Picture::Profile) << "profile_image";
    }
    void a_picked_picture_shows_in_the_form() {
        QFETCH(int, picture);
        QFETCH(QString, image);
        velmor::testing::TempDir dir;
        QImage pixels(64, 64, QImage::Format_RGB32);
        pixels.fill(Qt::blue);
        const QString good = dir.file("me.jpg");
        QVERIFY(pixels.save(good));
        // The picture has to lie outside the application's base directory, or the test would not
        // show that a file from elsewhere can be displayed.
        QVERIFY(!good.startsWith(base_dir()));
        // Made through its QML type, because the test needs the picture items of the form's look.
        auto* form = window_->add<UserProfileEditor>("Velmor.Screens", "UserProfileEditor");
        QVERIFY(form);
        auto* shown = form->findChild<QQuickItem*>(image);
        QVERIFY(shown);
        QVERIFY(form->pick_image(UserProfileEditor::Picture(picture), good));
        // The picture may load later than pick_image() returns, so the status is polled.
        QTRY_COMPARE(shown->property("status").toInt(), 1);  // Image.Ready
        QCOMPARE(shown->property("source").toUrl(), QUrl::fromLocalFile(good));
        const QString broken = dir.write("notes.png", "meeting notes, not a picture");
        QVERIFY(!form->pick_image(UserProfileEditor::Picture(picture), broken));
        QCOMPARE(toast_text(), QStringLiteral("notes.png is not a picture that can be read"));
        QCOMPARE(shown->property("source").toUrl(), QUrl::fromLocalFile(good));
        // The record the save brings back names the service's copy: that is shown then.
        const QString served = QStringLiteral("https://media.velmor.test/users/1/me.jpg");
        VelmorUser saved = editor_user(Json::array());
        (picture == int(UserProfileEditor::Picture::Avatar) ? saved.avatar_url : saved.profile_image_url) = served.toStdString();
        // The form is not open here, so the record is applied at once and its address takes the
        // place of the picked file.
        form->set_user_record(saved);
        // Compares the address the item was asked to show, not its loading status, so the check
        // does not depend on the picture being fetched.
        QCOMPARE(shown->property("wanted").toUrl(), QUrl(served));
        // Deleted by hand so that the form does not stay in the shared window for the next row.
        delete form;
    }

    void cleared_fields_reach_the_service_data() {
        QTest::addColumn<bool>("graphql");
        QTest::newRow("rest") << false;
        QTest::newRow("graphql") << true;
    }
    void cleared_fields_reach_the_service() {
        QFETCH(bool, graphql);
        register_velmor_application("app", "", base(), graphql ? BACKEND_GRAPHQL : BACKEND_REST, url("/graphql/"));
        // Declared before the editor, which is handed a pointer to it, so that the connection is
        // destroyed after the editor.
        VelmorConnection connection(token_, nullptr, VelmorAccount{}, nullptr);
        const auto me = read_me(graphql);
        QVERIFY(me && me->uri);
        // The record needs links to begin with, otherwise finding none after the save would prove
        // nothing.
        QVERIFY(me->links.is_array() && !me->links.empty());
        UserProfileEditor e;
        e.setProperty("velmor_connection", QVariant::fromValue(&connection));
        e.setProperty("user_uri", QString::fromStdString(*me->uri));
        e.set_user_record(*me);
        e.setProperty("popup_state", "open");
        e.reset_popup_data();
        // Name, description and every link emptied.
        e.setProperty("name", "");
        e.setProperty("description", "");
        // One removal is enough because it leaves a single blank field, and saved_links() skips
        // blanks. A record with more links would need more removals for the check at the end to
        // hold.
        e.remove_link(0);
        // Attached before the save starts, so the signal cannot be missed.
        QSignalSpy updated(&e, &UserProfileEditor::on_user_updated);
        OpenEditorDialog d;
        QVERIFY(d.dialog.is_open());
        e.update_user_data(&d.dialog, true);
        QVERIFY(updated.wait(kEditorWaitMs));
        QCOMPARE(e.property("popup_state").toString(), QStringLiteral("closed"));
        QVERIFY(!d.dialog.is_open());
        // The service's record, read on the REST form (the GraphQL answer shows the slug for an
        // empty name).
        register_velmor_application("app", "", base(), BACKEND_REST, url("/graphql/"));
        const auto after = read_me(false);
        QVERIFY(after);
        QCOMPARE(qtext(after->name), QString());
        QCOMPARE(qtext(after->description), QString());
        QVERIFY(after->links.is_null() || after->links.empty());
        // The username was not edited, so it has to come back unchanged beside the cleared fields.
        QCOMPARE(qtext(after->username), qtext(me->username));
    }

    void a_failed_save_keeps_the_dialog_open() {
        VelmorConnection connection(token_, nullptr, VelmorAccount{}, nullptr);
        UserProfileEditor e;
        e.setProperty("velmor_connection", QVariant::fromValue(&connection));
        e.setProperty("user_uri", QString::fromStdString(url("/api/v1/users/1")));
        e.set_user_record(editor_user(Json::array()));
        e.setProperty("popup_state", "open");
        // Set up before the save is sent. The path given is that of the users as a whole, while
        // the save goes to "/api/v1/users/1", so it has to cover the addresses below it too.
        service().force_error("/api/v1/users", 422, Json{{"errors", Json{{"name", Json::array({"is too long"})}}}});
        QSignalSpy updated(&e, &UserProfileEditor::on_user_updated);
        OpenEditorDialog d;
        QVERIFY(d.dialog.is_open());
        e.update_user_data(&d.dialog, true);
        QVERIFY(QTest::qWaitFor([&] { return toast_text().startsWith("Error saving: "); }, kEditorWaitMs));
        // The words come out of the nested error list in the service's answer, so the user reads
        // the reason and not just that the save failed.
        QVERIFY2(toast_text().contains("too long"), qPrintable(toast_text()));
        // A failed save must not emit on_user_updated: the dialog and popup_state both stay open,
        // so the user can correct the text and try again.
        QCOMPARE(updated.count(), 0);
        QCOMPARE(e.property("popup_state").toString(), QStringLiteral("open"));
        QVERIFY(d.dialog.is_open());

        // CANCEL closes without a request.
        e.update_user_data(&d.dialog, false);
        // Cancelling emits the same signal as a successful save. A listener can take it as the end
        // of editing, but not as proof that anything was stored.
        QCOMPARE(updated.count(), 1);
        QCOMPARE(e.property("popup_state").toString(), QStringLiteral("closed"));
        QVERIFY(!d.dialog.is_open());
    }

    void the_app_log_copy_is_redacted() {
        // The history is one object for the whole process, so lines logged by earlier tests are
        // removed first.
        LogBuffer::instance().clear();
        LogBuffer::instance().add({QDateTime::currentDateTimeUtc(), LogLevel::Info, "Login: signed in"});
        // A record that reached the history unmasked is masked on the way out.
        LogBuffer::instance().add({QDateTime::currentDateTimeUtc(), LogLevel::Info,
                                   "Stream: streaming_key=SK-12345 token: abcdef Authorization: Bearer xyz.987"});
        const QString text = VelmorAppInfo::app_log_text();
        QVERIFY(text.endsWith("\r\n"));
        QVERIFY2(text.indexOf("Login: signed in") < text.indexOf("Stream:"), qPrintable(text));
        // The three values stand in three notations: after an equals sign, after a colon, and
        // after "Bearer" in a header. Each has to be masked.
        for (const char* secret : {"SK-12345", "abcdef", "xyz.987"}) QVERIFY2(!text.contains(secret), qPrintable(text));
        VelmorAppInfo info;
        info.copy_app_log();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(toast_text(), QStringLiteral("Application log copied to clipboard"));
    }
};

VELMOR_TEST_MAIN(TestUserProfileEditor)
#include "tst_user_profile_editor.moc"
