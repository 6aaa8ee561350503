// The dashboard's pages: built from the section "analysis" or the device's default file, in the
// order of their names, unknown types dropped; pages added from a preset under keys of their
// own; the page settings, the lock, the dashboard menu's heights and removal; and the pages
// stored, read back at the next start and stored again to the byte.
#include "core/resources.h"
#include "dashboard/dashboard_plugins.h"
#include "dashboard/layouts/dashboard_page_settings.h"
#include "dashboard/layouts/flow_gauge_view.h"
#include "dashboard/layouts/freeform_view.h"
#include "dashboard/pages/dashboard_buttons_panel.h"
#include "dashboard/pages/page_config_check.h"
#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/popup/responsive_dialog.h"

#include "dashpages_kit.h"
#include <algorithm>
#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/testkit.h"

#include <array>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::DashPagesRig;
using velmor::testing::FakeClock;

namespace {

const char* kDashPagesPortrait = R"({
  "port_b": {"dash_type": "flowgauge", "dash_name": "b", "locked": false, "gauges": []},
  "port_A": {"dash_type": "freeform", "dash_name": "A", "gauges": []},
  "port_a": {"dash_type": "flowgauge", "dash_name": "a", "locked": true, "gauges": []}
})";
const char* kDashPagesLandscape = R"({
  "land_1": {"dash_type": "freeform", "dash_name": "Wide", "gauges": []}
})";

const char* kDashPagesFlow = R"({
  "locked": false, "dash_type": "flowgauge", "dash_name": "Grid page",
  "layout": {"version": 2, "columns": 24, "row_height": 100, "gap": 6},
  "gauges": [
    {"grid": {"x": 0, "y": 0, "w": 12, "h": 2}, "config": {"Gauge Type": {"gauge": "Digital"}, "Channel": {"channel": "Speed"}}},
    {"grid": {"x": 12, "y": 0, "w": 12, "h": 3}, "config": {"Gauge Type": {"gauge": "Analog"}, "Channel": {"channel": "RPM"}}}
  ]})";
const char* kDashPagesFree = R"({
  "locked": true, "dash_type": "freeform", "dash_name": "Free page", "dash_aspect_ratio": "16:9",
  "snap_grid_percent": 5,
  "gauges": [
    {"center_x": 0.3, "center_y": 0.7, "size_hint_x": 0.2, "size_hint_y": 0.35, "config": {"Gauge Type": {"gauge": "Lap Time"}}}
  ]})";

QStringList dashpages_names(const DashPagesRig& rig) {
    QStringList out;
    for (const QString& n : rig.names()) out << n;
    return out;
}

DashPage* dashpages_enter(DashPage* page) {
    page->init_view();
    return page;
}

// The dashboard's pages built over one stored free-form page, "free"; null when they could not be.
DashboardPages* dashpages_with_free_page(DashPagesRig& rig) {
    rig.open_prefs();
    rig.prefs->set_pref_dict("analysis", "free", parse_json(kDashPagesFree));
    auto* pages = rig.make();
    return pages->init_view() ? pages : nullptr;
}

}  // namespace

class TestDashboardPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { velmor::testing::use_material_style(); }

    // An empty section is filled from the device's default file; pages follow their names.
    void empty_section_filled_from_defaults_data() {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("phone: portrait") << true << QStringList{"A", "a", "b"} << QStringList{"port_A", "port_a", "port_b"};
        QTest::newRow("other: landscape") << false << QStringList{"Wide"} << QStringList{"land_1"};
    }
    void empty_section_filled_from_defaults() {
        QFETCH(bool, phone);
        QFETCH(QStringList, names);
        QFETCH(QStringList, keys);
        FakeClock clock;
        DashPagesRig rig;
        rig.write_defaults(kDashPagesPortrait, kDashPagesLandscape);
        rig.phone = phone;
        auto* pages = rig.make();
        QVERIFY(pages->init_view());
        QVERIFY(pages->initialized());
        QCOMPARE(dashpages_names(rig), names);
        QStringList page_keys;
        for (const auto& p : pages->pages()) page_keys << dash_page_key(p);
        QCOMPARE(page_keys, keys);
        QCOMPARE(rig.prefs->get_pref_section("analysis").size(), size_t(keys.size()));
        QCOMPARE(pages->current_page(), pages->pages().front().data());
        for (const auto& p : pages->pages()) QCOMPARE(QString::fromStdString(p->context().prefs_section), QString("analysis"));
        // A page without "locked" shows locked until its layout reads it.
        if (phone) QVERIFY(pages->pages().front()->locked());
        // A second entry builds nothing more.
        QVERIFY(pages->init_view());
        QCOMPARE(pages->pages().size(), size_t(keys.size()));
    }

    // A stored page of a type no layout has is dropped from the file, with a warning.
    void unknown_type_dropped() {
        FakeClock clock;
        velmor::testing::LogCapture log;
        DashPagesRig rig;
        rig.open_prefs();
        rig.prefs->set_pref_dict("analysis", "spiral", parse_json(R"({"dash_type": "spiral", "dash_name": "S"})"));
        rig.prefs->set_pref_dict("analysis", "grid", parse_json(R"({"dash_type": "flowgauge", "dash_name": "G"})"));
        auto* pages = rig.make();
        QVERIFY(pages->init_view());
        QCOMPARE(dashpages_names(rig), QStringList{"G"});
        QVERIFY(!rig.prefs->get_pref_section("analysis").count("spiral"));
        QVERIFY(rig.file().contains("\"grid\""));
        QVERIFY(!rig.file().contains("spiral"));
        QCOMPARE(log.matching("DashboardScreen: could not restore unknown dashboard type spiral").size(), 1);
    }

    // Built before the preference file is merged, the section would look empty and the defaults
    // would replace the user's pages: the pages are built once the file is in.
    void waits_for_the_preference_file() {
        FakeClock clock;
        DashPagesRig rig;
        rig.write_defaults(kDashPagesPortrait, kDashPagesLandscape);
        {
            rig.open_prefs();
            rig.prefs->set_pref_dict("analysis", "mine", parse_json(R"({"dash_type": "freeform", "dash_name": "Mine"})"));
            rig.prefs->flush();
            rig.prefs.reset();
        }
        rig.open_prefs(false);
        QSignalSpy loaded(rig.prefs.get(), &UserPrefs::loaded);
        auto* pages = rig.make();
        if (!rig.prefs->is_loaded()) {
            QVERIFY(!pages->init_view());
            QVERIFY(loaded.wait(velmor::testing::wait_ms(5000)));
        }
        QVERIFY(pages->initialized());
        QCOMPARE(dashpages_names(rig), QStringList{"Mine"});
        QCOMPARE(rig.prefs->get_pref_section("analysis").size(), size_t(1));
    }

    // The same preset twice: two new pages after the others, each under a key of its own, the
    // newest current; each stores itself under its key once entered.
    void same_preset_twice_gives_two_pages() {
        FakeClock clock;
        DashPagesRig rig;
        rig.open_prefs();
        rig.prefs->set_pref_dict("analysis", "first", parse_json(R"({"dash_type": "freeform", "dash_name": "First"})"));
        auto* pages = rig.make();
        QVERIFY(pages->init_view());
        QSignalSpy added(pages, &DashboardPages::page_added);
        const Json preset = parse_json(kDashPagesFree);
        QVERIFY(pages->add_dashboard(preset));
        QVERIFY(pages->add_dashboard(preset));
        QCOMPARE(added.count(), 2);
        QCOMPARE(pages->pages().size(), size_t(3));
        const QString k1 = dash_page_key(pages->pages()[1]), k2 = dash_page_key(pages->pages()[2]);
        const QRegularExpression form("^dashboard_[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$");
        QVERIFY2(form.match(k1).hasMatch(), qPrintable(k1));
        QVERIFY(form.match(k2).hasMatch());
        QVERIFY(k1 != k2);
        rig.carousel->finish_slide();
        QCOMPARE(pages->current_page(), pages->pages()[2].data());
        QCOMPARE(pages->current_page()->dash_name(), QString("Free page"));
        QCOMPARE(pages->current_page()->dash_aspect_ratio(), QString("16:9"));
        // Nothing is stored before the page is entered.
        clock.advance(0.2);
        QVERIFY(rig.stored(k2.toStdString()).is_null());
        dashpages_enter(pages->pages()[2]);
        clock.advance(0.1);
        const Json stored = rig.stored(k2.toStdString());
        QCOMPARE(QString::fromStdString(stored.value("dash_name", "")), QString("Free page"));
        QCOMPARE(stored["gauges"].size(), size_t(1));
        QVERIFY(rig.stored(k1.toStdString()).is_null());
    }

    // A configuration that fails the check shows the "Error" dialog and adds no page.
    void refused_preset_adds_nothing() {
        FakeClock clock;
        DashPagesRig rig;
        QVERIFY(rig.window->exposed());
        rig.open_prefs();
        rig.prefs->set_pref_dict("analysis", "first", parse_json(R"({"dash_type": "freeform", "dash_name": "First"})"));
        auto* pages = rig.make();
        QVERIFY(pages->init_view());
        const QByteArray before = rig.file();
        const Json bad = parse_json(R"({"dash_type": "freeform", "dash_name": "Pics",
            "gauges": [{"config": {"Gauge Type": {"gauge": "Analog"}, "Settings": {"background_encoded_image": "/home/me/.ssh/id_rsa"}}}]})");
        QVERIFY(!pages->add_dashboard(bad));
        QCOMPARE(pages->pages().size(), size_t(1));
        QCOMPARE(rig.carousel->slides().size(), size_t(1));
        QVERIFY(pages->error_dialog());
        QCOMPARE(pages->error_dialog()->title(), QString("Error"));
        velmor::testing::render_frame(rig.window->get());
        QVERIFY(velmor::testing::find_button(rig.window->content(), "OK"));
        clock.advance(0.2);
        QCOMPARE(rig.file(), before);
    }

    // The settings dialog renames the page and sets its ratio; the page is stored 0.1 s later,
    // without "dash_aspect_ratio" when unconstrained, and the new name shows as a toast.
    void page_settings_saved_data() {
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("stored_ratio");
        QTest::newRow("unconstrained") << "unconstrained" << "";
        QTest::newRow("9:16") << "9:16" << "9:16";
    }
    void page_settings_saved() {
        QFETCH(QString, ratio);
        QFETCH(QString, stored_ratio);
        FakeClock clock;
        DashPagesRig rig;
        QVERIFY(rig.window->exposed());
        auto* pages = dashpages_with_free_page(rig);
        QVERIFY(pages);
        DashPage* page = dashpages_enter(pages->current_page());
        clock.advance(0.1);
        pages->edit_dashboard();
        QVERIFY(pages->settings_dialog());
        QCOMPARE(pages->settings_dialog()->title(), QString("Dashboard Page Settings"));
        QCOMPARE(pages->settings_dialog()->button_texts(), QStringList({"CLOSE", "SAVE"}));
        DashboardPageSettings* content = pages->settings_content();
        QVERIFY(content);
        QCOMPARE(content->dashboard_page_name(), QString("Free page"));
        QCOMPARE(content->dashboard_aspect_ratio(), QString("16:9"));
        content->set_dashboard_page_name("Renamed");
        content->set_dashboard_aspect_ratio(ratio);
        pages->save_page_settings();
        QCOMPARE(pages->toasts().back(), QString("Renamed"));
        QCOMPARE(page->dash_name(), QString("Renamed"));
        QCOMPARE(page->dash_aspect_ratio(), ratio);
        QCOMPARE(QString::fromStdString(rig.stored("free").value("dash_name", "")), QString("Free page"));
        clock.advance(0.1);
        const Json stored = rig.stored("free");
        QCOMPARE(QString::fromStdString(stored.value("dash_name", "")), QString("Renamed"));
        QCOMPARE(stored.contains("dash_aspect_ratio"), !stored_ratio.isEmpty());
        if (!stored_ratio.isEmpty()) QCOMPARE(QString::fromStdString(stored["dash_aspect_ratio"].get<std::string>()), stored_ratio);
        // The dialog is kept and shows the page as it is now.
        auto* dialog = pages->settings_dialog();
        pages->edit_dashboard();
        QCOMPARE(pages->settings_dialog(), dialog);
        QCOMPARE(pages->settings_content()->dashboard_page_name(), QString("Renamed"));
    }

    // The corner button's lock flips the current page and the button.
    void toggle_lock_flips_page_and_button() {
        FakeClock clock;
        DashPagesRig rig;
        auto* pages = dashpages_with_free_page(rig);
        QVERIFY(pages);
        DashPage* page = dashpages_enter(pages->current_page());
        clock.advance(0.1);
        QVERIFY(page->locked());
        // The gauges of a page stored locked are built locked, and follow its lock.
        const auto hosts_locked = [page](bool locked) {
            const auto hosts = page->hosts();
            return !hosts.empty() && std::all_of(hosts.begin(), hosts.end(), [locked](auto* h) { return h->locked() == locked; });
        };
        QVERIFY(hosts_locked(true));
        pages->toggle_lock();
        QVERIFY(!page->locked());
        QVERIFY(hosts_locked(false));
        QCOMPARE(rig.lock_button->locked(), false);
        clock.advance(0.1);
        QCOMPARE(rig.stored("free")["locked"].get<bool>(), false);
        pages->toggle_lock();
        QVERIFY(page->locked());
        QCOMPARE(rig.lock_button->locked(), true);
    }

    // The menu opens 85 dp tall on a locked page and 160 on an unlocked one; unlocking inside
    // makes it 170 with the Add gauge, Settings and Remove row; locking inside makes it 95 and
    // closes it 0.5 s later.
    void menu_heights_and_lock() {
        FakeClock clock;
        DashPagesRig rig;
        QVERIFY(rig.window->exposed());
        auto* pages = dashpages_with_free_page(rig);
        QVERIFY(pages);
        DashPage* page = dashpages_enter(pages->current_page());
        clock.advance(0.1);
        QVERIFY(page->locked());

        pages->customize_dashboard();
        uix::FixedMDDropdownMenu* menu = pages->menu();
        QVERIFY(menu);
        QCOMPARE(menu->forced_height(), 85.0);
        QVERIFY(menu->in_window());
        velmor::testing::render_frame(rig.window->get());
        auto* panel = qobject_cast<DashboardButtonsPanel*>(velmor::testing::find_named(rig.window->content(), "dropdown_row_0"));
        QVERIFY(panel);
        QCOMPARE(panel->dashboard_screen(), pages);
        QVERIFY(panel->dashboard_locked());
        QVERIFY(!velmor::testing::find_named(panel, "dashboard_menu_subpanel"));

        panel->toggle_locked();  // unlock inside the menu
        QCOMPARE(menu->forced_height(), 170.0);
        QVERIFY(!page->locked());
        QCOMPARE(rig.lock_button->locked(), false);
        velmor::testing::render_frame(rig.window->get());
        for (const char* name : {"dashboard_menu_subpanel", "dashboard_menu_add_gauge", "dashboard_menu_settings", "dashboard_menu_remove"})
            QVERIFY2(velmor::testing::find_named(panel, name), name);

        panel->toggle_locked();  // lock inside the menu
        QCOMPARE(menu->forced_height(), 95.0);
        QVERIFY(page->locked());
        clock.advance(0.4);
        QVERIFY(menu->in_window());
        clock.advance(0.1);
        QVERIFY(!menu->in_window());

        // Reopened on the unlocked page: 160, and the panel takes the page's lock before opening.
        pages->toggle_lock();
        pages->customize_dashboard();
        QCOMPARE(menu->forced_height(), 160.0);
        QVERIFY(!panel->dashboard_locked());
        menu->dismiss();
    }

    // "Add gauge" of the menu: a gauge on an unlocked page, the layout's toast on a locked one;
    // the menu closes either way.
    void add_gauge_from_menu_data() {
        QTest::addColumn<bool>("locked");
        QTest::newRow("unlocked") << false;
        QTest::newRow("locked") << true;
    }
    void add_gauge_from_menu() {
        QFETCH(bool, locked);
        FakeClock clock;
        DashPagesRig rig;
        QVERIFY(rig.window->exposed());
        auto* pages = dashpages_with_free_page(rig);
        QVERIFY(pages);
        auto* page = qobject_cast<FreeformView*>(dashpages_enter(pages->current_page()));
        QVERIFY(page);
        page->set_locked(locked);
        const size_t before = page->frames().size();
        pages->customize_dashboard();
        pages->add_gauge();
        QVERIFY(!pages->menu()->in_window());
        QCOMPARE(page->frames().size(), before + (locked ? 0 : 1));
        QCOMPARE(page->last_toast(), locked ? BaseConfigurableAnalysisPage::DASHBOARD_LOCKED_MSG : QString());
    }

    // The preset buttons of the menu close it and open their dialog, remembered under its key
    // while open; closing it forgets the key.
    void preset_buttons_open_their_dialogs_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("Add") << 0 << "preset_browse" << "Import Dashboard";
        QTest::newRow("Save") << 1 << "preset_save" << "Save Dashboard";
        QTest::newRow("Manage") << 2 << "preset_manage" << "Manage Dashboards";
    }
    void preset_buttons_open_their_dialogs() {
        QFETCH(int, button);
        QFETCH(QString, key);
        QFETCH(QString, title);
        FakeClock clock;
        DashPagesRig rig;
        QVERIFY(rig.window->exposed());
        auto* pages = dashpages_with_free_page(rig);
        QVERIFY(pages);
        dashpages_enter(pages->current_page());
        const std::array opens = {&DashboardPages::open_import_dialog, &DashboardPages::open_save_dialog,
                                  &DashboardPages::open_manage_dialog};
        pages->customize_dashboard();
        (pages->*opens[size_t(button)])();
        QVERIFY(!pages->menu()->in_window());
        uix::ResponsiveDialog* dialog = pages->preset_dialog(key);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), title);
        QVERIFY(dialog->is_open());
        QCOMPARE(dialog->button_texts(), QStringList{"CLOSE"});
        dialog->dismiss();
        clock.advance(1.0);
        QTRY_VERIFY(!pages->preset_dialog(key));
        QCOMPARE(pages->pages().size(), size_t(1));
    }

    // The last page cannot be removed; another is removed only when confirmed, and its key
    // leaves the file.
    void remove_page() {
        FakeClock clock;
        DashPagesRig rig;
        QVERIFY(rig.window->exposed());
        auto* pages = dashpages_with_free_page(rig);
        QVERIFY(pages);
        dashpages_enter(pages->current_page());
        pages->remove_dashboard();
        QCOMPARE(pages->toasts().back(), QString("Cannot remove: you need at least one dashboard"));
        QVERIFY(!pages->confirm_dialog());

        QVERIFY(pages->add_dashboard(parse_json(kDashPagesFlow)));
        rig.carousel->finish_slide();
        DashPage* added = dashpages_enter(pages->current_page());
        added->set_locked(true);
        const std::string key = dash_page_key(added).toStdString();
        clock.advance(0.1);
        QVERIFY(!rig.stored(key).is_null());

        pages->remove_dashboard();
        QVERIFY(pages->confirm_dialog());
        QCOMPARE(pages->confirm_dialog()->title(), QString("Confirm"));
        pages->answer_remove(false);
        QCOMPARE(pages->pages().size(), size_t(2));

        // A change just before the removal leaves a save pending: it must not store the page again.
        added->set_locked(false);
        pages->remove_dashboard();
        pages->answer_remove(true);
        QCOMPARE(pages->pages().size(), size_t(1));
        QCOMPARE(rig.carousel->slides().size(), size_t(1));
        clock.advance(0.2);
        QVERIFY(rig.stored(key).is_null());
        QVERIFY(!rig.file().contains(QByteArray::fromStdString(key)));
        QVERIFY(rig.file().contains("\"free\""));
    }

    // Pages stored, built again at the next start and stored again: the file is the same to the byte.
    void restart_round_trip() {
        FakeClock clock;
        QByteArray before;
        DashPagesRig first;
        first.open_prefs();
        first.prefs->set_pref_dict("analysis", "grid", parse_json(kDashPagesFlow));
        first.prefs->set_pref_dict("analysis", "free", parse_json(kDashPagesFree));
        before = first.file();

        DashPagesRig again;
        again.data.write("prefs.json", before);
        auto* pages = again.make();
        QVERIFY(pages->init_view());
        QCOMPARE(dashpages_names(again), QStringList({"Free page", "Grid page"}));
        for (const auto& p : pages->pages()) dashpages_enter(p);
        clock.advance(0.1);
        QCOMPARE(QString::fromUtf8(again.file()), QString::fromUtf8(before));
    }

    // The shipped default dashboards pass the check a preset passes and build on both layouts.
    void shipped_defaults_are_sound_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("portrait") << "default_dashboard_portrait.json";
        QTest::newRow("landscape") << "default_dashboard_landscape.json";
    }
    void shipped_defaults_are_sound() {
        QFETCH(QString, file);
        const QString path = QDir(velmor::base_dir()).filePath("resource/defaults/" + file);
        const QByteArray text = read_file(path);
        const Json pages = parse_json(std::string_view(text.constData(), size_t(text.size())));
        QVERIFY(pages.is_object());
        std::set<std::string> types;
        for (const auto& [key, config] : pages.items()) {
            try {
                check_page_config(config);
            } catch (const std::exception& e) {
                QFAIL(qPrintable(QString::fromStdString(key + ": " + e.what())));
            }
            types.insert(config["dash_type"].get<std::string>());
        }
        QCOMPARE(types, (std::set<std::string>{"flowgauge", "freeform"}));
        FakeClock clock;
        DashPagesRig rig;
        rig.phone = file.contains("portrait");
        auto* built = rig.make(velmor::base_dir());
        QVERIFY(built->init_view());
        QCOMPARE(built->pages().size(), size_t(pages.size()));
    }
};

VELMOR_TEST_MAIN(TestDashboardPages)
#include "tst_dashboard_pages.moc"
