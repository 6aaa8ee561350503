// The preset views against the devservice, on both forms of the service (REST and GraphQL):
// the lists page by page, empty, failing and reloaded; saving, changing and deleting the
// user's own presets; rating and reporting another user's; a dashboard page saved as a preset,
// removed and imported again, stored as it was; and each dashboard page the demo offers imported.
#include "core/json.h"
#include "dashboard/dashboard_plugins.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/host/channel_analysis_widget.h"
#include "dashboard/pages/dashboard_pages.h"
#include "gauges/presets/preset_detail.h"
#include "gauges/presets/preset_editor.h"
#include "gauges/presets/preset_lists_views.h"
#include "gauges/presets/presets_button.h"
#include "service/api/api.h"
#include "service/api/registration.h"
#include "service/presets/preset_manager.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/toast/toast.h"

#include "dashpages_kit.h"
#include "support/log_capture.h"
#include "support/service/service_test.h"
#include "support/test_main.h"
#include "support/testkit.h"

#include <algorithm>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <memory>

using namespace velmor;
using namespace velmor::gauges;
using namespace velmor::testing;

namespace {

// The rows' names of a list.
QStringList presets_names(const PresetListModel* model) {
    QStringList out;
    for (const PresetEntry& e : model->entries()) out << e.name();
    return out;
}

// The dialogs of the window with that title.
QList<uix::ResponsiveDialog*> presets_dialogs_titled(QQuickWindow* w, const QString& title) {
    QList<uix::ResponsiveDialog*> out;
    for (auto* d : w->contentItem()->findChildren<uix::ResponsiveDialog*>())
        if (d->title() == title && d->is_open()) out << d;
    return out;
}

// Whether any text item under item shows text.
bool presets_shows_text(QObject* item, const QString& text) {
    for (QQuickItem* child : item->findChildren<QQuickItem*>())
        if (child->property("text").toString().contains(text)) return true;
    return false;
}

// The catalogue's names of a mapping type, in catalogue order.
QStringList presets_catalogue_names(const PresetManager& manager, const std::string& type) {
    QStringList out;
    for (const auto& [id, preset] : manager.get_presets_by_type(type)) out << QString::fromStdString(preset->name);
    return out;
}

bool presets_wait_loaded(SharedPresetsView* view) {
    return QTest::qWaitFor([view] { return !view->loading(); }, velmor::testing::wait_ms(10000));
}

// The rows "REST" and "GraphQL" of the column "form"; with a column, that column's value on
// each form too.
void presets_form_rows() {
    QTest::addColumn<QString>("form");
    QTest::newRow("REST") << "rest";
    QTest::newRow("GraphQL") << "graphql";
}
template <typename T>
void presets_form_rows(const char* column, T rest, T graphql) {
    QTest::addColumn<QString>("form");
    QTest::addColumn<T>(column);
    QTest::newRow("REST") << "rest" << rest;
    QTest::newRow("GraphQL") << "graphql" << graphql;
}

// The import dialog in a window of its own; the host is given what a test needs before open().
struct PresetsImport {
    std::unique_ptr<LookWindow> w = LookWindow::material({600, 700});
    PresetHost host;
    PresetBrowserView* browser = nullptr;

    bool open(const char* title, const char* type) {
        return open_preset_import_dialog(title, type, host, {}, {}, w->get(), &browser);
    }
};

// The dashboards' import dialog over a catalogue of the system presets in a folder of its own
// that retries at once (signed in where token and api are given); the login requests counted.
struct PresetsSystemImport {
    TempDir data;
    PresetManager manager;
    PresetsImport dialog;
    int logins = 0;

    PresetsSystemImport(TokenHolderPtr token, std::shared_ptr<VelmorAPI> api)
        : manager(data.path(), {}, std::move(token), quick()) {
        dialog.host.velmor = std::move(api);
        dialog.host.preset_manager = &manager;
        dialog.host.on_login_request = [this] { ++logins; };
    }
    bool open() { return dialog.open("Import Dashboard", "velmor_dash"); }

private:
    static CatalogueOptions quick() {
        CatalogueOptions options;
        options.retry_delay = 0;
        return options;
    }
};

}  // namespace

class TestPresets : public QObject, public ServiceTest {
    Q_OBJECT

    std::shared_ptr<VelmorAPI> api_;

    // The application registered on the form, and the login's API client with its account and
    // user loaded.
    bool sign_in(const QString& form) {
        if (form == "graphql") {
            register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
            if (!use_graphql_backend()) return false;
        }
        api_ = std::make_shared<VelmorAPI>(token_);
        bool done = false;
        api_->init_connection([&](const VelmorAccount&, const VelmorUser&) { done = true; },
                              [&](const std::string&, const Json&, RequestData&) { done = true; });
        return QTest::qWaitFor([&] { return done; }, velmor::testing::wait_ms(10000)) && api_->velmor_user.has_value();
    }

    // A view of the window's engine, with its look.
    template <typename T>
    T* make_look(LookWindow& w, const char* look) {
        return qobject_cast<T*>(w.add(QStringLiteral("Velmor.Gauges"), QString::fromLatin1(look)));
    }

    // The shared presets of a type (everybody's, or the user's own) in a view of the window
    // (of that size unless empty), shown; its first page is on its way.
    SharedPresetsView* show_shared(LookWindow& w, const char* type, bool is_public, const QString& search = {},
                                   QSizeF size = {}) {
        auto* view = make_look<SharedPresetsView>(w, "SharedPresetsView");
        if (!view) return nullptr;
        if (!size.isEmpty()) view->setSize(size);
        view->set_is_public(is_public);
        view->set_mapping_type(type);
        view->set_velmor(api_);
        view->set_search_text(search);
        view->on_show();
        return view;
    }

    // The gauge styles' import dialog signed in, its shared tab shown and loaded.
    bool open_shared_styles(PresetsImport& dialog) {
        dialog.host.velmor = api_;
        if (!dialog.open("Import Gauge Style", "linear_gauge") || !dialog.browser) return false;
        dialog.browser->shared_tab()->on_show();
        return presets_wait_loaded(dialog.browser->shared_tab());
    }

    // A save view of the window with a new preset of the type and data in its editor.
    PresetSaveView* new_save_view(LookWindow& w, const QString& type, const Json& data) {
        auto* save = make_look<PresetSaveView>(w, "PresetSaveView");
        if (!save) return nullptr;
        save->set_mapping_type(type);
        save->set_velmor(api_);
        save->set_preset_data(data);
        save->create_new();
        return save;
    }

    // A new own preset of the type through the save view's editor; true once "Saved".
    bool save_new(LookWindow& w, const QString& type, const QString& name, const Json& data) {
        auto* save = new_save_view(w, type, data);
        if (!save || !save->editor()) return false;
        save->editor()->set_name(name);
        bool dismissed = false;
        save->on_dismiss = [&] { dismissed = true; };
        save->save();
        const bool ok = QTest::qWaitFor([&] { return dismissed; }, velmor::testing::wait_ms(10000)) && save->toasts.contains("Saved");
        delete save;
        return ok;
    }

private slots:
    void initTestCase() {
        start_service();
    }
    void init() {
        prepare_service();
        service().seed("presets");
    }
    void cleanupTestCase() { stop_service(); }

    // Everybody's shared dashboards come ten to a page, the next page appended while one is
    // known; a reload starts from the first page again.
    void shared_presets_page_by_page_data() { presets_form_rows(); }
    void shared_presets_page_by_page() {
        QFETCH(QString, form);
        QVERIFY(sign_in(form));
        auto w = LookWindow::material({500, 600});
        auto* view = show_shared(*w, "velmor_dash", true, {}, {500, 600});
        QVERIFY(view);
        QVERIFY(presets_wait_loaded(view));
        QCOMPARE(view->presets()->count(), SharedPresetsView::PER_PAGE_QUERY);
        QVERIFY(view->has_next());
        const QStringList first = presets_names(view->presets());
        // A second call while the page is on its way fetches nothing more.
        view->load_more();
        view->load_more();
        QVERIFY(presets_wait_loaded(view));
        // The demo's other drivers share twelve dashboard pages; the user's own are not listed.
        QCOMPARE(view->presets()->count(), 12);
        QVERIFY(!view->has_next());
        QVERIFY(!presets_names(view->presets()).contains("Club race dash"));
        for (const PresetEntry& e : view->presets()->entries()) QCOMPARE(e.owner_type, PresetOwnerType::Other);
        view->reload_view();
        QVERIFY(presets_wait_loaded(view));
        QCOMPARE(presets_names(view->presets()), first);
        QVERIFY(view->info_text().isEmpty());
    }

    // A list with nothing in it says so, and asks for a first preset only without a search.
    void empty_lists_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("info");
        for (const char* form : {"rest", "graphql"}) {
            QTest::addRow("%s, no search", form) << form << "" << "No presets found! Try saving your first one.";
            QTest::addRow("%s, a search", form) << form << "nothing like it" << "No presets found!";
        }
    }
    void empty_lists() {
        QFETCH(QString, form);
        QFETCH(QString, search);
        QFETCH(QString, info);
        QVERIFY(sign_in(form));
        auto w = LookWindow::material({500, 600});
        auto* view = show_shared(*w, "digital_gauge", false, search);  // the demo user has none of these
        QVERIFY(view);
        QVERIFY(presets_wait_loaded(view));
        QTRY_VERIFY_WITH_TIMEOUT(!view->loading(), velmor::testing::wait_ms(3000));  // the search reload, 0.5 s later
        QVERIFY(presets_wait_loaded(view));
        QCOMPARE(view->presets()->count(), 0);
        QCOMPARE(view->info_text(), info);
    }

    // A failed page shows the snackbar and keeps the rows; RETRY asks for that page again.
    void failed_page_and_retry_data() { presets_form_rows<QString>("path", "/api/v1/presets", "/graphql/"); }
    void failed_page_and_retry() {
        QFETCH(QString, form);
        QFETCH(QString, path);
        QVERIFY(sign_in(form));
        auto w = LookWindow::material({500, 600});
        auto* view = show_shared(*w, "velmor_dash", true);
        QVERIFY(view);
        QVERIFY(presets_wait_loaded(view));
        QCOMPARE(view->presets()->count(), 10);
        service().force_error(path, 500, Json{{"error", "down for a moment"}});
        view->load_more();
        QVERIFY(presets_wait_loaded(view));
        QVERIFY(view->connection_failed());
        QCOMPARE(view->presets()->count(), 10);
        service().clear_received();
        view->retry();
        QVERIFY(presets_wait_loaded(view));
        QVERIFY(!view->connection_failed());
        QCOMPARE(view->presets()->count(), 12);
        if (form == "rest") {
            // The page asked for again is the second one, not the first (the pictures of its
            // presets may be fetched before or after it is read here).
            const Json got = paths_received();
            std::vector<std::string> pages;
            for (const Json& p : got)
                if (p.get<std::string>().rfind("GET /api/v1/presets?", 0) == 0) pages.push_back(p.get<std::string>());
            QVERIFY2(!pages.empty() && std::all_of(pages.begin(), pages.end(),
                                                   [](const std::string& p) { return p.find("start=10") != std::string::npos; }),
                     got.dump().c_str());
        }
    }

    // The user's own presets: a new one saved, then renamed and deleted in the manage view;
    // the list follows each step.
    void save_change_delete_own_data() { presets_form_rows(); }
    void save_change_delete_own() {
        QFETCH(QString, form);
        QVERIFY(sign_in(form));
        auto w = LookWindow::material({650, 600});
        // A new preset without a name is refused, its editor left open; nothing reaches the list.
        {
            auto* save = new_save_view(*w, "analog_gauge", Json{{"needle_color", {0, 0, 1, 1}}});
            QVERIFY(save);
            QVERIFY(save->editor() && save->editor()->name().isEmpty());
            save->save();
            QCOMPARE(save->toasts, QStringList{"Name is required"});
            QVERIFY(save->editor_dialog() && save->editor_dialog()->is_open());
            delete save;
        }
        QVERIFY(save_new(*w, "analog_gauge", "Night dial", Json{{"needle_color", {1, 0, 0, 1}}}));

        auto* manage = make_look<PresetManageView>(*w, "PresetManageView");
        QVERIFY(manage && manage->list());
        manage->set_mapping_type("analog_gauge");
        manage->list()->set_mapping_type("analog_gauge");
        manage->set_velmor(api_);
        manage->list()->on_show();
        QVERIFY(presets_wait_loaded(manage->list()));
        QCOMPARE(presets_names(manage->list()->presets()), QStringList{"Night dial"});
        const PresetEntry saved = manage->list()->presets()->entries().front();
        QCOMPARE(saved.owner_type, PresetOwnerType::User);
        QCOMPARE(saved.data(), (Json{{"needle_color", {1, 0, 0, 1}}}));

        manage->list()->select_row(0);
        QVERIFY(manage->editor());
        QCOMPARE(manage->editor()->name(), QString("Night dial"));
        manage->editor()->set_name("");
        manage->save();
        QCOMPARE(manage->toasts.back(), QString("Name is required"));
        QVERIFY(manage->editor_dialog()->is_open());
        manage->editor()->set_name("Night dial v2");
        manage->save();
        QTRY_VERIFY_WITH_TIMEOUT(manage->toasts.back() == "Saved", velmor::testing::wait_ms(10000));
        QVERIFY(presets_wait_loaded(manage->list()));
        QTRY_COMPARE_WITH_TIMEOUT(presets_names(manage->list()->presets()), QStringList{"Night dial v2"}, velmor::testing::wait_ms(10000));
        // The data stays the preset's own.
        QCOMPARE(manage->list()->presets()->entries().front().data(), saved.data());

        manage->list()->select_row(0);
        manage->confirm_delete();
        QVERIFY(manage->confirm_dialog());
        manage->delete_preset();
        QTRY_VERIFY_WITH_TIMEOUT(manage->toasts.back() == "Deleted", velmor::testing::wait_ms(10000));
        QVERIFY(presets_wait_loaded(manage->list()));
        QTRY_COMPARE_WITH_TIMEOUT(manage->list()->presets()->count(), 0, velmor::testing::wait_ms(10000));
    }

    // Another user's preset is rated and reported; the rating shows in the list once reloaded,
    // and a report does not count as a rating.
    void rate_and_report_data() { presets_form_rows(); }
    void rate_and_report() {
        QFETCH(QString, form);
        QVERIFY(sign_in(form));
        auto w = LookWindow::material({500, 600});
        auto* view = show_shared(*w, "linear_gauge", true);
        QVERIFY(view);
        QVERIFY(presets_wait_loaded(view));
        QCOMPARE(presets_names(view->presets()), QStringList{"Hillclimb shift lights"});
        const PresetEntry shift = view->presets()->entries().front();
        QCOMPARE(shift.rating_count(), 2.0);  // the demo user's own 4 and Kit's 5

        bool rated = false;
        uix::ResponsiveDialog* dialog = open_rating_dialog(api_, shift, [&] { rated = true; }, w->get());
        QVERIFY(dialog);
        auto* stars = qobject_cast<StarRatingWidget*>(dialog->content());
        QVERIFY(stars);
        QCOMPARE(stars->rating(), 1.0);
        stars->touch_at(stars->width() * 0.3, stars->width());  // the second star
        QCOMPARE(stars->rating(), 2.0);
        for (const auto& b : dialog->buttons_and_callbacks())
            if (b.text == "RATE") b.callback(b.button);
        QVERIFY(QTest::qWaitFor([&] { return rated; }, velmor::testing::wait_ms(10000)));
        view->reload_view();
        QVERIFY(presets_wait_loaded(view));
        // The demo user's rating replaced its earlier one: (2 + 5) / 2.
        QCOMPARE(view->presets()->entries().front().rating(), 3.5);
        QCOMPARE(view->presets()->entries().front().rating_count(), 2.0);

        // CANCEL sends nothing; the report answered YES after it is the only one the service
        // receives.
        int reported = 0;
        service().clear_received();
        for (const char* answer : {"CANCEL", "YES, CONTINUE REPORTING"}) {
            uix::ResponsiveDialog* report =
                ReportDialog(api_, "presets", shift.online->preset_id, shift.name(), [&] { ++reported; }).open(w->get());
            QVERIFY(report);
            for (const auto& b : report->buttons_and_callbacks())
                if (b.text == answer) b.callback(b.button);
        }
        QVERIFY(QTest::qWaitFor([&] { return reported > 0; }, velmor::testing::wait_ms(10000)));
        view->reload_view();
        QVERIFY(presets_wait_loaded(view));
        QCOMPARE(reported, 1);
        int reports_received = 0;
        for (const Json& r : service().received())
            if (r["method"] == "POST" && r["body"].get<std::string>().find("report") != std::string::npos)
                ++reports_received;
        QCOMPARE(reports_received, 1);
        QCOMPARE(view->presets()->entries().front().rating_count(), 2.0);
    }

    // A rating given from the open detail of a preset: the detail shows the new average and count.
    void rating_from_the_detail_data() { presets_form_rows(); }
    void rating_from_the_detail() {
        QFETCH(QString, form);
        QVERIFY(sign_in(form));
        PresetsImport styles;
        QVERIFY(open_shared_styles(styles));
        const PresetEntry shift = styles.browser->shared_tab()->presets()->entries().front();
        styles.browser->open_detail(shift);
        PresetDetailView* detail = styles.browser->detail_view();
        QVERIFY(detail);
        QCOMPARE(detail->rating(), 4.5);  // the demo user's own 4 and Kit's 5
        const auto before = styles.w->get()->contentItem()->findChildren<uix::ResponsiveDialog*>();
        detail->request_rate();
        uix::ResponsiveDialog* dialog = nullptr;
        for (auto* d : styles.w->get()->contentItem()->findChildren<uix::ResponsiveDialog*>())
            if (!before.contains(d) && qobject_cast<StarRatingWidget*>(d->content())) dialog = d;
        QVERIFY(dialog);
        qobject_cast<StarRatingWidget*>(dialog->content())->set_rating(2);
        for (const auto& b : dialog->buttons_and_callbacks())
            if (b.text == "RATE") b.callback(b.button);
        // The demo user's rating replaced its earlier one: (2 + 5) / 2, still two ratings.
        QTRY_COMPARE_WITH_TIMEOUT(detail->rating(), 3.5, velmor::testing::wait_ms(10000));
        QCOMPARE(detail->rating_count(), 2.0);
    }


    // The System tab: the catalogue's presets of the type after 0.2 s with "Update" enabled;
    // "Update" opens "Checking for updates" with the catalogue's progress, fills the list from
    // the service and closes the popup; a failed update closes it too, logs and says "Error
    // Updating", the list kept.
    void system_presets_tab_data() { presets_form_rows<QString>("path", "/api/v1/mappings", "/graphql/"); }
    void system_presets_tab() {
        QFETCH(QString, form);
        QFETCH(QString, path);
        QVERIFY(sign_in(form));
        PresetsSystemImport rig(token_, api_);
        QVERIFY(rig.open());
        const PresetManager& manager = rig.manager;
        const auto& w = rig.dialog.w;
        const int& logins = rig.logins;
        SystemPresetsView* tab = rig.dialog.browser->system_tab();
        QVERIFY(tab);
        QTRY_VERIFY_WITH_TIMEOUT(tab->update_enabled(), velmor::testing::wait_ms(3000));
        QCOMPARE(tab->presets()->count(), 0);  // nothing downloaded yet

        tab->update_presets();
        QVERIFY(!tab->update_enabled());
        QVERIFY(tab->update_popup() && tab->update_status());
        QCOMPARE(presets_dialogs_titled(w->get(), "Checking for updates").size(), 1);
        QStringList messages;
        QList<double> bar;
        PresetUpdateStatusView* status = tab->update_status();
        connect(status, &PresetUpdateStatusView::statusChanged, this, [&, status] {
            if (messages.isEmpty() || messages.back() != status->update_msg()) messages << status->update_msg();
            bar << status->progress_value();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!tab->updating(), velmor::testing::wait_ms(20000));
        QVERIFY(tab->update_enabled());
        QTRY_VERIFY_WITH_TIMEOUT(presets_dialogs_titled(w->get(), "Checking for updates").isEmpty(), velmor::testing::wait_ms(3000));
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages.back(), QString("Processing..."));
        for (double v : bar) QVERIFY2(v >= 0 && v <= 100, qPrintable(QString::number(v)));
        const QStringList names = presets_catalogue_names(manager, "velmor_dash");
        QVERIFY(!names.isEmpty());
        QCOMPARE(presets_names(tab->presets()), names);
        for (const PresetEntry& e : tab->presets()->entries()) {
            QCOMPARE(e.owner_type, PresetOwnerType::System);
            QCOMPARE(e.rating(), 5.0);
        }
        QCOMPARE(logins, 0);

        // A failed update: every attempt at the list fails.
        velmor::testing::LogCapture log;
        for (int i = 0; i < PresetManager::READ_RETRIES; ++i) service().force_error(path, 500, Json{{"error", "down for a moment"}});
        tab->update_presets();
        QTRY_VERIFY_WITH_TIMEOUT(!tab->updating(), velmor::testing::wait_ms(20000));
        QTRY_VERIFY_WITH_TIMEOUT(presets_dialogs_titled(w->get(), "Checking for updates").isEmpty(), velmor::testing::wait_ms(3000));
        const auto errors = presets_dialogs_titled(w->get(), "Error Updating");
        QCOMPARE(errors.size(), 1);
        QVERIFY(presets_shows_text(errors.front(), "There was an error updating the presets."));
        QVERIFY(presets_shows_text(errors.front(), "Please check your network connection and try again"));
        const QStringList lines = velmor::testing::LogCapture::captured();
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains("PresetBrowserView: Error updating: "); }),
                 qPrintable(lines.join('\n')));
        QVERIFY(tab->update_enabled());
        QCOMPARE(presets_names(tab->presets()), names);
    }

    // "Update" where the catalogue needs a login (the GraphQL form signed out): the toast and a
    // login request, no popup, nothing asked of the service; on the REST form the catalogue
    // tries, and the service's refusal ends in "Error Updating".
    void system_presets_update_signed_out_data() { presets_form_rows("needs_login", false, true); }
    void system_presets_update_signed_out() {
        QFETCH(QString, form);
        QFETCH(bool, needs_login);
        QVERIFY(sign_in(form));
        PresetsSystemImport rig({}, nullptr);
        QVERIFY(rig.open());
        const auto& w = rig.dialog.w;
        const int& logins = rig.logins;
        SystemPresetsView* tab = rig.dialog.browser->system_tab();
        QTRY_VERIFY_WITH_TIMEOUT(tab->update_enabled(), velmor::testing::wait_ms(3000));
        service().clear_received();
        tab->update_presets();
        if (needs_login) {
            QCOMPARE(logins, 1);
            QVERIFY(!tab->updating() && !tab->update_popup());
            QVERIFY(presets_dialogs_titled(w->get(), "Checking for updates").isEmpty());
            uix::Toast* toast = uix::window_toast(w->get());
            QVERIFY(toast);
            QCOMPARE(toast->text(), QString("Please log in to update system presets"));
            QVERIFY(tab->update_enabled());
            QTest::qWait(200);
            QCOMPARE(paths_received(), Json::array());
        } else {
            QVERIFY(tab->update_popup());
            QTRY_VERIFY_WITH_TIMEOUT(!tab->updating(), velmor::testing::wait_ms(20000));
            QCOMPARE(logins, 0);
            QTRY_COMPARE(presets_dialogs_titled(w->get(), "Error Updating").size(), 1);
            QVERIFY(tab->update_enabled());
        }
    }

    // The detail of another user's preset names its owner; a failed lookup keeps "..." with no
    // picture and shows the snackbar, whose RETRY asks again.
    void detail_owner_and_retry_data() { presets_form_rows<QString>("path", "/api/v1/users", "/graphql/"); }
    void detail_owner_and_retry() {
        QFETCH(QString, form);
        QFETCH(QString, path);
        QVERIFY(sign_in(form));
        PresetsImport styles;
        QVERIFY(open_shared_styles(styles));
        const PresetEntry shift = styles.browser->shared_tab()->presets()->entries().front();
        QCOMPARE(shift.name(), QString("Hillclimb shift lights"));

        styles.browser->open_detail(shift);
        PresetDetailView* detail = styles.browser->detail_view();
        QVERIFY(detail);
        QTRY_COMPARE_WITH_TIMEOUT(detail->username(), QString("lostberg"), velmor::testing::wait_ms(10000));
        QVERIFY(!detail->connection_failed());
        styles.browser->detail_dialog()->dismiss();

        service().force_error(path, 500, Json{{"error", "down for a moment"}});
        styles.browser->open_detail(shift);
        detail = styles.browser->detail_view();
        QTRY_VERIFY_WITH_TIMEOUT(detail->connection_failed(), velmor::testing::wait_ms(10000));
        QCOMPARE(detail->username(), QString("..."));
        QVERIFY(detail->user_avatar_source().isEmpty());
        auto* snackbar = detail->findChild<QQuickItem*>("connection_snackbar");
        QVERIFY(snackbar);
        QTRY_VERIFY(snackbar->isVisible());
        auto* retry = snackbar->findChild<QQuickItem*>("retry_button");
        QVERIFY(retry);
        QTest::mouseClick(styles.w->get(), Qt::LeftButton, {}, retry->mapToScene({retry->width() / 2, retry->height() / 2}).toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(detail->username(), QString("lostberg"), velmor::testing::wait_ms(10000));
        QVERIFY(!detail->connection_failed());
        QTRY_VERIFY(!snackbar->isVisible());
    }

    // A page of the demo's dashboard saved as a preset, removed, and imported again: the page
    // stored under its new key is the page stored before.
    void dashboard_page_round_trip_data() { presets_form_rows(); }
    void dashboard_page_round_trip() {
        QFETCH(QString, form);
        QVERIFY(sign_in(form));
        DashPagesRig rig;
        dashboard::DashboardPages* pages = rig.make(base_dir());
        QVERIFY(pages);
        QVERIFY(pages->init_view());
        QVERIFY(pages->pages().size() >= 2);
        dashboard::DashPage* page = pages->current_page();
        QVERIFY(page);
        // Entered once, the page stores itself.
        page->init_view();
        const QString key = dashboard::dash_page_key(page);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.stored(key.toStdString()).is_null(), velmor::testing::wait_ms(5000));
        const Json before = rig.stored(key.toStdString());

        // Saved as a preset through the save view, with the page's configuration.
        auto w = LookWindow::material({650, 600});
        QVERIFY(save_new(*w, "velmor_dash", "Demo page", dashboard::dash_page_config(page)));

        // Removed here.
        pages->remove_dashboard();
        pages->answer_remove(true);
        QVERIFY(rig.stored(key.toStdString()).is_null());

        // Imported again: the user's own preset, as the import dialog hands it over.
        auto* yours = show_shared(*w, "velmor_dash", false);
        QVERIFY(presets_wait_loaded(yours));
        const auto& entries = yours->presets()->entries();
        const auto it = std::find_if(entries.begin(), entries.end(), [](const PresetEntry& e) { return e.name() == "Demo page"; });
        QVERIFY(it != entries.end());
        QSignalSpy added(pages, &dashboard::DashboardPages::page_added);
        QVERIFY(pages->add_shared_preset(*it->online));
        QCOMPARE(added.size(), 1);
        auto* again = qobject_cast<dashboard::DashPage*>(added.at(0).at(0).value<QQuickItem*>());
        QVERIFY(again);
        rig.carousel->finish_slide();
        QCOMPARE(pages->current_page(), again);
        again->init_view();
        const QString new_key = dashboard::dash_page_key(again);
        QVERIFY(new_key != key);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.stored(new_key.toStdString()).is_null(), velmor::testing::wait_ms(5000));
        // As prefs.json holds them (the canonical form: sorted keys), the entries are the same.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(to_canonical_json(rig.stored(new_key.toStdString()))),
                                  QString::fromStdString(to_canonical_json(before)), velmor::testing::wait_ms(5000));
    }

    // Every dashboard page the demo offers, shared by another driver or the user's own, imports
    // as a page of known gauges, and its picture is there to fetch.
    void demo_dashboards_import_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("is_public");
        for (const char* form : {"rest", "graphql"}) {
            QTest::addRow("%s, shared by others", form) << form << true;
            QTest::addRow("%s, the user's own", form) << form << false;
        }
    }
    void demo_dashboards_import() {
        QFETCH(QString, form);
        QFETCH(bool, is_public);
        QVERIFY(sign_in(form));
        DashPagesRig rig;
        dashboard::DashboardPages* pages = rig.make(base_dir());
        QVERIFY(pages && pages->init_view());
        auto* view = show_shared(*rig.window, "velmor_dash", is_public);
        QVERIFY(view);
        QVERIFY(presets_wait_loaded(view));
        while (view->has_next()) {
            view->load_more();
            QVERIFY(presets_wait_loaded(view));
        }
        QVERIFY(view->presets()->count() > 0);
        QNetworkAccessManager net;
        for (const PresetEntry& e : view->presets()->entries()) {
            const QByteArray name_text = e.name().toUtf8();
            const char* name = name_text.constData();
            QVERIFY2(e.online, name);
            QSignalSpy added(pages, &dashboard::DashboardPages::page_added);
            QVERIFY2(pages->add_shared_preset(*e.online), name);
            QCOMPARE(added.size(), 1);
            auto* page = qobject_cast<dashboard::DashPage*>(added.at(0).at(0).value<QQuickItem*>());
            QVERIFY2(page, name);
            rig.carousel->finish_slide();
            page->init_view();
            const auto hosts = page->findChildren<dashboard::ChannelAnalysisWidget*>();
            QVERIFY2(!hosts.isEmpty(), name);
            for (const dashboard::ChannelAnalysisWidget* host : hosts)
                QVERIFY2(host->unknown_gauge_type().isEmpty(), qPrintable(e.name() + " holds " + host->unknown_gauge_type()));

            const QString picture = QString::fromStdString(e.online->preview_image_url.value_or(""));
            QVERIFY2(!picture.isEmpty(), name);
            std::unique_ptr<QNetworkReply> reply(net.get(QNetworkRequest(QUrl(picture))));
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), velmor::testing::wait_ms(10000));
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QVERIFY2(!QImage::fromData(reply->readAll()).isNull(), name);
        }
    }

private:
    // The application's folder: the shipped default dashboards.
    QString base_dir() const { return QCoreApplication::applicationDirPath(); }
};

VELMOR_TEST_MAIN(TestPresets)
#include "tst_presets.moc"
