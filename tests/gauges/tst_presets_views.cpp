// The preset views without the service: the stars for a rating and a touch, the ratio a preset
// shows, whose preset it is, the PRESETS menu of any mapping type, the preview picture a save
// sends, and the save view's keys.
#include "core/json.h"
#include "gauges/gauges_plugins.h"
#include "gauges/presets/preset_detail.h"
#include "gauges/presets/preset_editor.h"
#include "gauges/presets/preset_lists_views.h"
#include "gauges/presets/presets_button.h"
#include "service/api/api.h"
#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/popup/responsive_dialog.h"

#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/testkit.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QScopeGuard>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::FakeClock;
using velmor::testing::LookWindow;

namespace {

PresetEntry presets_online(const Json& record) {
    PresetEntry e;
    e.online = get_preset_from_json(record);
    e.owner_type = PresetOwnerType::Other;
    return e;
}

}  // namespace

class TestPresetsViews : public QObject {
    Q_OBJECT
private slots:
    // Each star full, half or empty for the rating.
    void stars_for_a_rating_data() {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QStringList>("stars");
        QTest::newRow("three and a half") << 3.5 << QStringList{"full", "full", "full", "half", "empty"};
        QTest::newRow("none") << 0.0 << QStringList{"empty", "empty", "empty", "empty", "empty"};
        QTest::newRow("all") << 5.0 << QStringList{"full", "full", "full", "full", "full"};
        QTest::newRow("just below a half") << 1.49 << QStringList{"full", "empty", "empty", "empty", "empty"};
    }
    void stars_for_a_rating() {
        QFETCH(double, rating);
        QFETCH(QStringList, stars);
        StarRatingWidget w;
        w.set_rating(rating);
        QCOMPARE(w.stars(), stars);
    }

    // A touch sets the star under it, only on interactive stars; a drag follows.
    void stars_follow_the_touch() {
        StarRatingWidget w;
        w.touch_at(50, 100);
        QCOMPARE(w.rating(), 1.0);  // not interactive
        w.set_interactive(true);
        w.touch_at(50, 100);  // the third of five stars of 20
        QCOMPARE(w.rating(), 3.0);
        w.touch_at(99, 100);
        QCOMPARE(w.rating(), 5.0);
        w.touch_at(140, 100);  // beyond the last star
        QCOMPARE(w.rating(), 5.0);
        w.touch_at(-5, 100);
        QCOMPARE(w.rating(), 0.0);
    }

    // A dashboard preset shows its ratio; a gauge style none; data that is no JSON none.
    void highlight_text_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("a dashboard of 16:9") << QByteArray(R"({"dash_type": "freeform", "dash_aspect_ratio": "16:9"})") << "16:9";
        QTest::newRow("an unconstrained dashboard") << QByteArray(R"({"dash_type": "freeform"})") << "";
        QTest::newRow("a gauge style") << QByteArray(R"({"needle_color": [1, 0, 0, 1]})") << "";
        QTest::newRow("a ratio that is no text") << QByteArray(R"({"dash_aspect_ratio": 16})") << "";
        QTest::newRow("no JSON") << QByteArray("[not json") << "";
    }
    void highlight_text() {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        const PresetEntry e = presets_online(Json{{"id", 1}, {"URI", "u"}, {"preset_data", data.toStdString()}});
        QCOMPARE(preset_highlight_text(e), text);
    }

    // Whose preset: the ids as text when both are known, else the account's user address.
    void current_user_preset_data() {
        QTest::addColumn<QByteArray>("preset");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("mine_by_account");  // before the user is loaded
        QTest::newRow("same id, number and text") << QByteArray(R"({"id": 1, "URI": "p", "user_id": "42"})") << true << false;
        QTest::newRow("another id") << QByteArray(R"({"id": 1, "URI": "p", "user_id": 7})") << false << false;
        QTest::newRow("no id, the account's address") << QByteArray("{\"id\": 1, \"URI\": \"p\", \"user_uri\": \"https://h/api/v1/users/42\"}") << true << true;
        QTest::newRow("no id, another address") << QByteArray("{\"id\": 1, \"URI\": \"p\", \"user_uri\": \"https://h/api/v1/events/42\"}") << false << false;
    }
    void current_user_preset() {
        QFETCH(QByteArray, preset);
        QFETCH(bool, mine);
        QFETCH(bool, mine_by_account);
        VelmorAPI api(VelmorToken{});
        VelmorAccount account;
        account.user_uri = "https://h/api/v1/users/42";
        api.velmor_account = account;
        QCOMPARE(is_current_user_preset(&api, get_preset_from_json(parse_json(preset.toStdString()))), mine_by_account);
        VelmorAPI with_user(VelmorToken{});
        with_user.velmor_account = api.velmor_account;
        VelmorUser user;
        user.user_id = 42;
        with_user.velmor_user = user;
        // With the user loaded its id decides wherever the preset names one (also through its address).
        QCOMPARE(is_current_user_preset(&with_user, get_preset_from_json(parse_json(preset.toStdString()))), mine);
    }

    // The menu of any mapping type names it; Save is greyed while disabled; a row acts 0.5 s later.
    void presets_menu() {
        FakeClock clock;
        auto w = LookWindow::material({800, 600});
        auto* button = qobject_cast<PresetsButton*>(w->add("Velmor.Gauges", "PresetsButton"));
        QVERIFY(button);
        button->setProperty("mapping_type", "linear_gauge");
        button->setProperty("mapping_type_friendly", "Linear Gauge");
        button->setProperty("disable_save_preset", true);
        int saves = 0;
        button->on_save_preset = [&] { ++saves; };
        button->open_menu();
        clock.advance_frame();
        QVERIFY(button->menu());
        const QVariantList rows = button->menu()->items();
        QCOMPARE(rows.size(), 3);
        QStringList texts;
        for (const QVariant& r : rows) texts << r.toMap().value("text").toString();
        QCOMPARE(texts, (QStringList{"Import Linear Gauge preset", "Save Linear Gauge preset", "Manage Linear Gauge presets"}));
        QCOMPARE(rows[1].toMap().value("enabled").toBool(), false);
        button->setProperty("disable_save_preset", false);
        button->open_menu();
        clock.advance_frame();
        QCOMPARE(button->menu()->items()[1].toMap().value("enabled").toBool(), true);
        button->request_save();
        QCOMPARE(saves, 1);
    }

    // The update popup's bar moves only with a count and a total that are both given and not 0;
    // a message replaces the text, none keeps it.
    void update_status_data() {
        QTest::addColumn<int>("count");  // -1: not given
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("bar");
        QTest::addColumn<QString>("text");
        QTest::newRow("a step with a message") << 3 << 12 << "Downloading Club race" << 25.0 << "Downloading Club race";
        QTest::newRow("a step without a message") << 6 << 12 << "" << 50.0 << "before";
        QTest::newRow("no count") << -1 << 12 << "Fetching list of Presets..." << 10.0 << "Fetching list of Presets...";
        QTest::newRow("a total of 0") << 0 << 0 << "" << 10.0 << "before";
        QTest::newRow("a count of 0") << 0 << 12 << "" << 10.0 << "before";
    }
    void update_status() {
        QFETCH(int, count);
        QFETCH(int, total);
        QFETCH(QString, message);
        QFETCH(double, bar);
        QFETCH(QString, text);
        PresetUpdateStatusView status;
        status.on_progress(1, 10, "before");
        status.on_progress(count < 0 ? std::nullopt : std::optional<long long>(count), total, message);
        QCOMPARE(status.progress_value(), bar);
        QCOMPARE(status.update_msg(), text);
        status.on_message("Processing...");
        QCOMPARE(status.update_msg(), QString("Processing..."));
        QCOMPARE(status.progress_value(), bar);
    }

    // A save's picture: 1000 pixels wide, JPEG, base64, named for the type and the user; none
    // without a picture; a chosen file only when it is a png, jpg or jpeg picture.
    void preview_picture() {
        PresetPicture picture;
        QCOMPARE(picture.create_preview_file("velmor_dash", "42"), (std::pair<std::optional<std::string>, std::optional<std::string>>{}));
        QImage source(500, 250, QImage::Format_RGBA8888);
        source.fill(Qt::red);
        picture.preview_image = source;
        const auto [name, data] = picture.create_preview_file("velmor_dash", "42");
        QVERIFY(name && data);
        QVERIFY2(QString::fromStdString(*name).contains(QRegularExpression("^preset_velmor_dash_42_\\d+\\.\\d+\\.jpg$")), name->c_str());
        QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(*data));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(1000, 500));

        velmor::testing::TempDir dir;
        QImage big(2000, 1500, QImage::Format_RGB32);
        big.fill(Qt::blue);
        QVERIFY(big.save(dir.path() + "/big.png"));
        dir.write("not_a_picture.jpg", "text");
        QVERIFY(!picture.update_preview_image(dir.path() + "/not_a_picture.jpg"));
        QVERIFY(picture.preview_image_path.isEmpty());
        QVERIFY(picture.update_preview_image(dir.path() + "/big.png"));
        QCOMPARE(picture.create_preview_image().size(), QSize(1000, 750));

        PresetEditor editor;
        editor.take_file(QString());
        editor.take_file(dir.path() + "/moving.gif");
        QString chosen;
        editor.on_preview_image_selected = [&](const QString& path) { chosen = path; };
        editor.take_file(dir.path() + "/big.PNG");
        QCOMPARE(editor.toasts, (QStringList{"Please select a file to open", "Please select a png/jpg/jpeg file"}));
        QCOMPARE(chosen, dir.path() + "/big.PNG");
    }

    // A service preset's picture goes through the one picture rule in every view that shows
    // it: the detail view's look, the list rows' model and the editor never load a local file
    // or a clear-text address elsewhere that the service names.
    void service_pictures_follow_the_picture_rule_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("shown");
        QTest::newRow("the service's picture") << "https://pictures.velmor.example/p/1.png" << true;
        QTest::newRow("a local path") << "/etc/velmor/secret.png" << false;
        QTest::newRow("a file address") << "file:///home/someone/secret.png" << false;
        QTest::newRow("a path that climbs out") << "../../../../etc/secret.png" << false;
        QTest::newRow("clear text to another host") << "http://pictures.example/p/1.png" << false;
    }
    void service_pictures_follow_the_picture_rule() {
        QFETCH(QString, address);
        QFETCH(bool, shown);
        const PresetEntry entry =
            presets_online(Json{{"id", 1}, {"URI", "p"}, {"name", "P"}, {"preview_image_url", address.toStdString()}});
        const QString expected = shown ? address : QString();
        QCOMPARE(entry.preview_image_source().toString(), expected);

        auto w = LookWindow::material({800, 600});
        auto* detail = qobject_cast<PresetDetailView*>(w->add("Velmor.Gauges", "PresetDetailView"));
        QVERIFY(detail);
        detail->setSize({400, 500});
        detail->set_preset(entry);
        QStringList sources;
        for (QQuickItem* image : detail->findChildren<QQuickItem*>())
            if (image->inherits("QQuickImage")) sources << image->property("source").toUrl().toString();
        QVERIFY(!sources.isEmpty());
        for (const QString& source : sources) QVERIFY2(source.isEmpty() || source == expected, qPrintable(source));
        QCOMPARE(sources.contains(address), shown);

        PresetEditor editor;
        editor.set_preview_image_url(address);
        QCOMPARE(editor.preview_source(), expected);
    }

    // The name is required, kept to 50 characters; notes to 1024.
    void editor_fields() {
        PresetEditor editor;
        QVERIFY(editor.name_error());
        editor.set_name(QString(60, 'x'));
        QCOMPARE(editor.name().size(), 50);
        QVERIFY(!editor.name_error());
        editor.set_notes(QString(2000, 'n'));
        QCOMPARE(editor.notes().size(), 1024);
    }

    // While the save dialog is open, Ctrl+Shift+C anywhere in the window copies the preset data
    // (JSON, indent 4) and Ctrl+Shift+I writes the preview picture as it would be sent to
    // "preset_image.jpg" in the home folder (over one written before); without a picture nothing
    // is written; other keys and a closed dialog do nothing.
    void save_view_keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("written");
        const int cs = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Shift+C copies") << int(Qt::Key_C) << cs << false << false << true << false;
        QTest::newRow("Ctrl+Shift+I writes the picture") << int(Qt::Key_I) << cs << true << false << false << true;
        QTest::newRow("Ctrl+Shift+I without a picture") << int(Qt::Key_I) << cs << false << false << false << false;
        QTest::newRow("Ctrl+C alone") << int(Qt::Key_C) << int(Qt::ControlModifier) << true << false << false << false;
        QTest::newRow("Ctrl+Shift+Alt+I") << int(Qt::Key_I) << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier) << true
                                          << false << false << false;
        QTest::newRow("after the dialog closed, C") << int(Qt::Key_C) << cs << true << true << false << false;
        QTest::newRow("after the dialog closed, I") << int(Qt::Key_I) << cs << true << true << false << false;
    }
    void save_view_keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, picture);
        QFETCH(bool, closed);
        QFETCH(bool, copied);
        QFETCH(bool, written);
        velmor::testing::TempDir home;
        const QByteArray old_home = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        const auto restore_home = qScopeGuard([&] { qputenv("HOME", old_home); });
        // A file of the picture's name from before.
        const QString path = home.write("preset_image.jpg", "older");

        FakeClock clock;
        auto w = LookWindow::material({800, 600});
        QVERIFY(w->exposed());
        const Json data = {{"background_color", {0, 0.5, 1, 1}}, {"show_outline", true}, {"name", "Ünïcode"}};
        PresetSaveView* view = nullptr;
        QPointer<uix::ResponsiveDialog> dialog =
            open_preset_save_dialog("Save Digital Gauge", "digital_gauge", PresetHost{}, data, nullptr, w->get(), &view);
        QVERIFY(dialog && view);
        if (picture) {
            QImage source(500, 250, QImage::Format_RGBA8888);
            source.fill(QColor(200, 30, 30));
            view->set_captured_image(source);
        }
        QPointer<PresetSaveView> guard(view);
        if (closed) {
            dialog->dismiss();
            QTRY_VERIFY(!dialog || !dialog->is_open());
        }
        QGuiApplication::clipboard()->setText("before");
        const QStringList toasts_before = guard ? guard->toasts : QStringList();
        QTest::keyClick(w->get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(QGuiApplication::clipboard()->text(), copied ? QString::fromStdString(data.dump(4)) : QString("before"));
        QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"preset_image.jpg"});
        if (!written) {
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("older"));
        }
        QStringList toasts = guard ? guard->toasts : QStringList();
        for (const QString& t : toasts_before) toasts.removeOne(t);
        if (copied) QCOMPARE(toasts, QStringList{"gauge json in clipboard"});
        if (written) {
            QCOMPARE(toasts, QStringList{"preview image saved to " + path});
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(reader.size(), QSize(1000, 500));
            // The file is the picture a save would send.
            QFile jpeg(path);
            QVERIFY(jpeg.open(QIODevice::ReadOnly));
            QCOMPARE(jpeg.readAll(), preview_jpeg(guard->picture().create_preview_image()));
        }
        if (!copied && !written) QCOMPARE(toasts, QStringList());
        if (dialog) dialog->dismiss();
    }
};

VELMOR_TEST_MAIN(TestPresetsViews)
#include "tst_presets_views.moc"
