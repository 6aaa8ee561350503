// A walk through the whole application as a user takes it, on the REST and the GraphQL form:
// the application of the executable (the real login and screens) against the devservice's demo
// data signs in through the login dialog, opens the profile editor, the application information
// and the events browser from the home screen, browses the events (live, recent, upcoming) and
// the tracks, opens an event, joins it with a device and uploads a log for it, follows a driver,
// shows a track's events, opens a competitor's dashboard with two laps ticked beside the car's live lap, and logs out. With VELMOR_SHOTS_DIR set it saves a screenshot of every
// step at a desktop and a phone size; scripts/walkthrough runs it under Xvfb for that.
#include "app/app_kit.h"
#include "support/dialog_kit.h"
#include "support/log_capture.h"
#include "app/connection.h"
#include "app/startup.h"
#include "app/velmor_app.h"
#include "app/velmor_application.h"
#include "core/log.h"
#include "core/resources.h"
#include "devservice/devservice.h"
#include "devservice/eventbus.h"
#include "devservice/lap_video.h"
#include "devservice/video_clip.h"
#include "gauges/video/video_gauge.h"
#include "uix/video/video_player.h"
#include "devservice/socketio_server.h"
#include "platform/fake_keystore.h"
#include "screens/app_main_frame.h"
#include "screens/app_screen_factory.h"
#include "screens/login/login_dialog.h"
#include "screens/login_state_flow.h"
#include "screens/login/login_token_store.h"
#include "screens/base/screen_behavior.h"
#include "dashboard/editors/channel_customize_dialog.h"
#include "dashboard/host/channel_analysis_widget.h"
#include "gauges/customization/gauge_style_editor.h"
#include "gauges/editor/gauge_editor_view.h"
#include "gauges/presets/presets_button.h"
#include "uix/picker/texture_factory.h"
#include "screens/dashboard/dashboard_shell.h"
#include "uix/behaviors/esc_key_handler.h"
#include "uix/popup/popup_cache.h"
#include "screens/dashboard_screen_container.h"
#include "screens/events/event_screen.h"
#include "screens/events/events_screen.h"
#include "screens/home/home_screen.h"
#include "screens/lists/device_list_views.h"
#include "screens/lists/eventdevice_editor.h"
#include "screens/setup/setup_view.h"
#include "screens/upload/channel_normalization_preview_screen.h"
#include "screens/upload/lap_recalculation_screen.h"
#include "screens/upload/log_converter_screen.h"
#include "screens/upload/log_uploader.h"
#include "screens/upload/upload_screen.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/system/file_chooser.h"
#include "screens/user/user_screen.h"
#include "uix/popup/responsive_dialog.h"
#include "service/api/registration.h"
#include "support/shots.h"
#include "support/testkit.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QQuickStyle>
#include <QQuickWindow>
#include "support/test_main.h"

#include "app/app_plugins.h"

using namespace velmor;
using namespace velmor::app;

class TestAppWalkthrough : public QObject {
    Q_OBJECT

    QString shots_;
    QString form_;

    // Saves the window at the desktop size and, when phone is set, at a phone size as well.
    void shot(VelmorApp& app, const QString& name, bool phone = true) {
        if (shots_.isEmpty()) return;
        QQuickWindow* window = app.window();
        window->resize(1280, 800);
        QTest::qWait(900);
        QVERIFY(velmor::testing::save_shot(window, shots_, form_ + "_" + name));
        if (!phone) return;
        window->resize(400, 800);
        QTest::qWait(900);
        QVERIFY(velmor::testing::save_shot(window, shots_, form_ + "_" + name + "_phone"));
        window->resize(1280, 800);
        QTest::qWait(300);
    }

private slots:
    void initTestCase() {
        shots_ = velmor::testing::shots_dir();
        QVERIFY(velmor::testing::prepare_app_tests());
    }

    void walks_through_the_application_data() { velmor::testing::app_form_rows(); }
    void walks_through_the_application() {
        QFETCH(QString, form);
        form_ = form;
        const bool graphql = form == "graphql";
        velmor::testing::AppRoad road(graphql, QStringLiteral("walk-secret"));
        dev::DevServiceThread& service = road.service;
        velmor::testing::TempDir& data = road.data;
        const ConnectionParams& profile = road.profile;
        {
            velmor::testing::AppRun run(profile, data.path());
            VelmorApp& app = run.app;
            QVERIFY(run.start());
            // The log, read for the end of the track catalogue's start below (and passed on).
            velmor::testing::LogCapture log(velmor::testing::LogCapture::PassOn::yes);
            screens::AppMainFrame* frame = app.main_frame();

            // Sign in through the login dialog.
            QTRY_VERIFY_WITH_TIMEOUT(velmor::testing::shown_login_dialog(app), velmor::testing::wait_ms(10000));
            shot(app, "01_login", false);
            screens::LoginDialog* dialog = velmor::testing::shown_login_dialog(app);
            velmor::testing::log_in_as_demo(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(frame->velmor_connection(), velmor::testing::wait_ms(15000));
            QTRY_VERIFY_WITH_TIMEOUT(!velmor::testing::shown_login_dialog(app), velmor::testing::wait_ms(5000));

            // The tabs.
            QTRY_VERIFY_WITH_TIMEOUT(frame->home_screen(), velmor::testing::wait_ms(10000));
            shot(app, "02_home");
            // The user menu's profile editor and application information, and the upload button's
            // events browser.
            auto* home = qobject_cast<screens::HomeScreen*>(frame->home_screen());
            QVERIFY(home);
            // The user menu itself, its rows whole inside the window. Opened once nothing is open
            // over Home: on GraphQL the track catalogue's download popup comes and goes after the
            // login, and one that opened after the menu would take its Escape (the one opened
            // last answers first). The popup opens with the catalogue's first report, after the
            // login, and closes when the catalogue is in: on a loaded machine it can come late.
            QTRY_VERIFY_WITH_TIMEOUT(!velmor::testing::LogCapture::matching(QStringLiteral("AppMainFrame: TrackManger initialized")).isEmpty() ||
                                         !velmor::testing::LogCapture::matching(QStringLiteral("AppMainFrame: TrackManager failed")).isEmpty(),
                                     velmor::testing::wait_ms(30000));
            QTRY_VERIFY_WITH_TIMEOUT(!uix::WindowKeyStack::find(app.window()) || uix::WindowKeyStack::find(app.window())->size() == 0,
                                     velmor::testing::wait_ms(15000));
            home->open_user_menu();
            QQuickItem* card = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((card = velmor::testing::find_named(app.window()->contentItem(), "dropdown_card")) &&
                                         card->isVisible() && card->opacity() > 0.99,
                                     velmor::testing::wait_ms(5000));
            shot(app, "02_home_user_menu");
            QTest::keyClick(app.window(), Qt::Key_Escape);
            QTRY_VERIFY(!card->isVisible() || card->opacity() < 0.01 || !card->window());
            home->choose_menu_item(QStringLiteral("Edit profile"));
            QTRY_VERIFY_WITH_TIMEOUT(home->profile_editor_dialog() && home->profile_editor_dialog()->is_open(), velmor::testing::wait_ms(10000));
            shot(app, "02_home_profile_editor", false);
            home->profile_editor_dialog()->dismiss();
            home->choose_menu_item(QStringLiteral("App information"));
            QTRY_VERIFY_WITH_TIMEOUT(home->app_info_dialog() && home->app_info_dialog()->is_open(), velmor::testing::wait_ms(5000));
            shot(app, "02_home_app_info", false);
            home->app_info_dialog()->dismiss();
            home->open_events_browser();
            QTRY_VERIFY_WITH_TIMEOUT(home->events_browser_dialog() && home->events_browser_dialog()->is_open(), velmor::testing::wait_ms(5000));
            shot(app, "02_home_events_browser", false);
            home->events_browser_dialog()->dismiss();
            frame->_view_events(QStringLiteral("live"));
            QTRY_VERIFY_WITH_TIMEOUT(frame->built_screen(QStringLiteral("EVENTS")), velmor::testing::wait_ms(5000));
            auto* events = qobject_cast<screens::EventsScreen*>(frame->built_screen(QStringLiteral("EVENTS")));
            QVERIFY(events);
            shot(app, "03_events_live");
            events->switch_to(QStringLiteral("recent"));
            shot(app, "03_events_recent", false);
            events->switch_to(QStringLiteral("upcoming"));
            shot(app, "03_events_upcoming", false);
            frame->_view_tracks();
            QTRY_VERIFY_WITH_TIMEOUT(frame->built_screen(QStringLiteral("TRACKS")), velmor::testing::wait_ms(5000));
            shot(app, "04_tracks");

            // An event, a user, and the dashboard of a car in the event.
            // Addresses of the demo data's rows: the service's own on REST, velmor:// with UUIDs
            // ending in the row id on GraphQL.
            const QString rest_api = service.base_url().toString() + QStringLiteral("/api/v1/");
            auto demo_uri = [&](const char* collection, int id) {
                return graphql ? QStringLiteral("velmor://%1/00000000-0000-4000-8000-%2")
                                     .arg(QLatin1String(collection))
                                     .arg(id, 12, 10, QLatin1Char('0'))
                               : rest_api + QLatin1String(collection) + QLatin1Char('/') + QString::number(id);
            };
            frame->_event_selected(demo_uri("events", 1));
            QTRY_VERIFY_WITH_TIMEOUT(frame->built_screen(QStringLiteral("EVENT")), velmor::testing::wait_ms(5000));
            QObject* event_screen = frame->built_screen(QStringLiteral("EVENT"));
            QTRY_VERIFY_WITH_TIMEOUT(!event_screen->property("event_name").toString().isEmpty(), velmor::testing::wait_ms(10000));
            QCOMPARE(event_screen->property("event_name").toString(), QStringLiteral("Harrowmere Club Track Day"));
            shot(app, "05_event");

            // Join the event with the demo's garage logger, then upload a log for it.
            auto* event = qobject_cast<screens::EventScreen*>(event_screen);
            QVERIFY(event);
            QTRY_VERIFY_WITH_TIMEOUT(!event->user_devices().empty(), velmor::testing::wait_ms(10000));
            event->open_add_device_dialog();
            int garage = -1;
            for (std::size_t i = 0; i < event->user_devices().size(); ++i)
                if (event->user_devices()[i].name == "Garage logger") garage = int(i);
            QVERIFY(garage >= 0);
            event->join_editor()->select_device(garage);
            event->join_editor()->comp_number_edited(QStringLiteral("G7"));
            shot(app, "05_event_join", false);
            QSignalSpy joined(event, &screens::EventScreen::on_eventdevice_added);
            event->add_device();
            QVERIFY(joined.wait(velmor::testing::wait_ms(10000)));
            QTRY_VERIFY_WITH_TIMEOUT(!event->join_dialog()->is_open(), velmor::testing::wait_ms(5000));
            shot(app, "05_event_joined", false);
            QVERIFY(event->open_upload_logfile_dialog(joined.at(0).at(0).toString(), joined.at(0).at(1).toString()));
            screens::LogUploader* wizard = event->uploader();
            QVERIFY(wizard);
            shot(app, "05_upload_1_file", false);
            screens::LogConverterScreen* file_step = wizard->log_converter_screen();
            // "Select": the chooser over the window (Qt's own dialog, or the in-app browser where
            // that cannot be built), looked at and closed.
            if (!shots_.isEmpty()) {
                file_step->select_provider(QStringLiteral("AIM CSV"));
                file_step->open_file_chooser();
                QTRY_VERIFY(uix::current_file_dialog() || uix::current_inapp_file_browser());
                shot(app, "05_upload_1_chooser");
                if (QObject* d = uix::current_file_dialog()) QMetaObject::invokeMethod(d, "reject");
                if (uix::ResponsiveDialog* b = uix::current_inapp_file_browser()) b->dismiss();
                QTRY_VERIFY(!uix::current_file_dialog() && !uix::current_inapp_file_browser());
            }
            velmor::testing::upload_through_the_wizard(wizard, QStringLiteral("AIM CSV"),
                                                       velmor::testing::fixture_path("convert/aim_quoted.csv"),
                                                       [&](const QString& step) { shot(app, "05_upload_" + step, false); });
            if (QTest::currentTestFailed()) return;
            event->upload_dialog()->dismiss();
            frame->_user_selected(demo_uri("users", 2));  // Kit Farrow
            QTRY_VERIFY_WITH_TIMEOUT(frame->built_screen(QStringLiteral("USER")), velmor::testing::wait_ms(5000));
            QObject* user_screen = frame->built_screen(QStringLiteral("USER"));
            QTRY_VERIFY_WITH_TIMEOUT(!user_screen->property("username").toString().isEmpty(), velmor::testing::wait_ms(10000));
            shot(app, "06_user");
            // Follow another driver.
            frame->_user_selected(demo_uri("users", 4));  // Rory MacAllan
            QTRY_COMPARE_WITH_TIMEOUT(user_screen->property("username").toString(), QStringLiteral("Rory MacAllan"), velmor::testing::wait_ms(10000));
            QTRY_VERIFY_WITH_TIMEOUT(frame->home_screen()->property("friendship_list").isValid(), velmor::testing::wait_ms(10000));
            QVERIFY(!user_screen->property("is_friend").toBool());
            QMetaObject::invokeMethod(user_screen, "toggle_follow");
            QTRY_VERIFY_WITH_TIMEOUT(user_screen->property("is_friend").toBool(), velmor::testing::wait_ms(10000));
            shot(app, "06_user_followed", false);

            // A track and its events.
            frame->_venue_selected(demo_uri("venues", 1));
            QTRY_VERIFY_WITH_TIMEOUT(!frame->built_screen(QStringLiteral("TRACKS"))->property("search_shown").toBool(), velmor::testing::wait_ms(10000));
            shot(app, "04_track_events");
            // The dashboard of a competitor chosen on the event screen.
            screens::EventDeviceRow caterham;
            for (const QVariant& row : event->eventdevice_list()->rows()) {
                const auto record = row.toMap().value("eventdevice").value<screens::EventDeviceRow>();
                if (record.name() == QLatin1String("Caterham #17")) caterham = record;
            }
            QVERIFY(!caterham.is_null());
            screens::DashboardShell* dashboard = nullptr;
            velmor::testing::open_car_dashboard(frame, event, caterham, dashboard);
            if (QTest::currentTestFailed()) return;
            QTRY_VERIFY_WITH_TIMEOUT(dashboard->initialized(), velmor::testing::wait_ms(10000));
            // The car's laps listed, two of them ticked and shown on the pages.
            std::vector<int> lap_rows;
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                         lap_rows.clear();
                                         const auto& rows = dashboard->laps_list()->rows();
                                         for (size_t i = 0; i < rows.size(); ++i)
                                             if (rows[i].kind == dashboard::LapsListViewType::LAP) lap_rows.push_back(int(i));
                                         return lap_rows.size() >= 2;
                                     }()),
                                     velmor::testing::wait_ms(15000));
            shot(app, "07_dashboard_laps", false);
            dashboard->laps_list()->set_lap_ticked(lap_rows[0], true);
            dashboard->laps_list()->set_lap_ticked(lap_rows[1], true);
            // The two ticked laps and the car's live lap: the car streams, so its live lap joins the
            // ticked ones once the live listing names it, which on the REST form comes with the
            // stream's periodic listing, often after the ticks. Wait for all three, so that
            // what follows sees the same laps on every run.
            std::string car;
            for (const auto& row : dashboard->laps_list()->rows())
                if (row.kind == dashboard::LapsListViewType::EVENTDEVICE && row.eventdevice) car = dashboard::eventdevice_key(*row.eventdevice);
            QVERIFY(!car.empty());
            auto shown_laps = [dashboard, car] {
                int recorded = 0, live = 0;
                for (const SourceRef& l : dashboard->data().selected_laps()) (l.is_live() ? live : recorded) += l.session == car;
                return QStringLiteral("%1 recorded, %2 live").arg(recorded).arg(live);
            };
            QTRY_COMPARE_WITH_TIMEOUT(shown_laps(), QStringLiteral("2 recorded, 1 live"), velmor::testing::wait_ms(15000));
            QCOMPARE(int(dashboard->data().selected_laps().size()), 3);
            dashboard->laps_panel()->hide(true);
            QTest::qWait(1500);  // the gauges ask for their channels after a short delay
            shot(app, "07_dashboard");
            dashboard->next_page();
            if (dashboard->carousel()) dashboard->carousel()->finish_slide();
            QCOMPARE(dashboard->current_screen(), dashboard->page_collection().screens()[1]);
            shot(app, "07_dashboard_page_two", false);

            // The Video page: on the REST form each ticked lap plays the car's video, its numbered
            // frames in step with the cursor; the GraphQL form has no video records.
            dashboard::ChannelAnalysisWidget* video_host = nullptr;
            for (size_t i = 0; i < dashboard->page_collection().screens().size() && !video_host; ++i) {
                for (auto* h : dashboard->current_screen()->findChildren<dashboard::ChannelAnalysisWidget*>())
                    if (h->gauge() && qobject_cast<gauges::VideoGauge*>(h->gauge())) video_host = h;
                if (video_host) break;
                dashboard->next_page();
                if (dashboard->carousel()) dashboard->carousel()->finish_slide();
            }
            QVERIFY(video_host);
            auto* video = qobject_cast<gauges::VideoGauge*>(video_host->gauge());
            if (!graphql) {
                // The two recorded laps beside the car's live one.
                QTRY_VERIFY_WITH_TIMEOUT(video->elements().size() >= 2 && video->initialization_completed(), velmor::testing::wait_ms(30000));
                const auto laps = dashboard->data().selected_laps();
                std::vector<SourceRef> recorded;
                std::copy_if(laps.begin(), laps.end(), std::back_inserter(recorded), [](const SourceRef& l) { return !l.is_live(); });
                QCOMPARE(recorded.size(), size_t(2));
                gauges::VideoGaugeElement* e = video->element_of(recorded[0]);
                QVERIFY(e && e->loaded());
                // The frame a picture shows, by the grey of its marker block (which repeats every
                // 32 frames), against the frame the player's position names.
                auto shown_matches_position = [e] {
                    const QImage picture = e->player() ? e->player()->current_picture() : QImage();
                    if (picture.isNull()) return false;
                    const QPoint at(int(16.0 * picture.width() / dev::LAP_VIDEO_WIDTH),
                                    int(16.0 * picture.height() / dev::LAP_VIDEO_HEIGHT));
                    const long long frame = std::llround(e->position() * dev::LAP_VIDEO_FPS);
                    const int expected = std::clamp(int((devservice::clip_frame_level(frame) - 16) * 255.0 / 219.0 + 0.5), 0, 255);
                    return std::abs(qGray(picture.pixel(at)) - expected) <= 4;
                };
                // The cursor moved along the lap, and three times as far: the picture shows the
                // lap's moments, from its start in the video.
                // Each of the car's live samples moves every shown lap's cursor to the live lap's
                // newest index, so the car's stream is held meanwhile; a move is made again until it
                // stands, as a sample sent before the hold may still come in after it.
                const long long near = 200, far = 3 * near;
                const auto lap_times = std::find_if(video_host->channel_data().begin(), video_host->channel_data().end(), [&](const auto& entry) {
                    return entry.first == std::pair(gauges::GaugeConfig::time_channel, recorded[0]);
                });
                QVERIFY(lap_times != video_host->channel_data().end() && lap_times->second);
                QVERIFY(lap_times->second->values.size() > size_t(far));  // a move past the lap's end is ignored
                auto hold_stream = [&service](bool held) {
                    dev::EventBus* bus = service.service().eventbus();
                    QMetaObject::invokeMethod(bus, [bus, held] { bus->hold_replays(held); }, Qt::BlockingQueuedConnection);
                };
                auto cursor_at = [&](long long index) {
                    video_host->update_data_index(recorded[0], index);
                    return true;
                };
                hold_stream(true);
                const double lap_start = e->plan().lap_start() * 60;
                // A precise seek lands on the frame at or after the moment.
                const double near_moment = 60 * lap_times->second->values[size_t(near)];
                QVERIFY(near_moment > 1);
                QTRY_VERIFY_WITH_TIMEOUT(cursor_at(near) && std::abs(e->position() - lap_start - near_moment) < 1.5 / dev::LAP_VIDEO_FPS && shown_matches_position(),
                                         velmor::testing::wait_ms(20000));
                const double far_moment = 60 * lap_times->second->values[size_t(far)];
                QVERIFY(far_moment > 2 * near_moment);
                QTRY_VERIFY2_WITH_TIMEOUT(cursor_at(far) && std::abs(e->position() - lap_start - far_moment) < 1.5 / dev::LAP_VIDEO_FPS && shown_matches_position(),
                                          qPrintable(QString("at %1 s of the lap, asked for %2 s").arg(e->position() - lap_start).arg(far_moment)),
                                          velmor::testing::wait_ms(20000));
                hold_stream(false);
            }
            shot(app, "07_dashboard_video");

            // A gauge's editor, and the Customize Channel dialog from the cog of its chosen channel.
            // On to a page with a dial or a readout (the first page, wrapping).
            dashboard::ChannelAnalysisWidget* host = nullptr;
            for (size_t i = 0; i <= dashboard->page_collection().screens().size() && !host; ++i) {
                for (auto* h : dashboard->current_screen()->findChildren<dashboard::ChannelAnalysisWidget*>())
                    if (h->gauge() && !host) {
                        const std::string type = gauges::config_gauge_type(*h->gauge_config());
                        if (type == "Analog" || type == "Digital" || type == "Bargraph") host = h;
                    }
                if (host) break;
                dashboard->next_page();
                if (dashboard->carousel()) dashboard->carousel()->finish_slide();
            }
            QVERIFY(host);
            host->show_customize_dialog();
            QTRY_VERIFY_WITH_TIMEOUT(host->customize_dialog() && host->customize_dialog()->is_open(), velmor::testing::wait_ms(5000));
            auto* editor = qobject_cast<gauges::GaugeEditorView*>(host->customize_dialog()->content());
            QVERIFY(editor);
            QTRY_VERIFY_WITH_TIMEOUT(editor->tab_titles().size() > 1, velmor::testing::wait_ms(5000));
            editor->set_current_index(1);
            gauges::BaseChannelGaugeCustomizationView* picker = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((picker = qobject_cast<gauges::BaseChannelGaugeCustomizationView*>(
                                          editor->current_tab() ? editor->current_tab()->content() : nullptr)) &&
                                         picker->row_count() > 0,
                                     velmor::testing::wait_ms(5000));
            shot(app, "08_gauge_editor_channel", false);
            int chosen = -1;
            for (int i = 0; i < picker->row_count(); ++i)
                if (picker->row_selected(i)) chosen = i;
            QVERIFY(chosen >= 0);
            picker->channel_customize(chosen);
            auto* popup = uix::PopupCache::instance().get<dashboard::ChannelAlertsPopup>(dashboard::ChannelAlertsPopup::CACHE_KEY);
            QVERIFY(popup && popup->dialog && popup->dialog->is_open());
            shot(app, "08_channel_dialog_overrides");
            popup->content->set_current_index(1);
            popup->alerts->add_rule();
            popup->alerts->rule_form()->add_action_of_kind(QStringLiteral("color_alertaction"));
            popup->alerts->close_action();
            shot(app, "08_channel_dialog_rule");
            popup->alerts->close_rule();
            shot(app, "08_channel_dialog_rules");
            popup->dialog->dismiss();  // CANCEL: nothing stored
            host->customize_dialog()->dismiss();

            // The style editors: the "Settings" tab of a dial, a readout and a bar, the editor
            // opened from it with one colour changed on its preview, then CANCEL.
            for (const std::string type : {"Analog", "Digital", "Bargraph"}) {
                dashboard::ChannelAnalysisWidget* styled = nullptr;
                for (size_t i = 0; i <= dashboard->page_collection().screens().size() && !styled; ++i) {
                    for (auto* h : dashboard->current_screen()->findChildren<dashboard::ChannelAnalysisWidget*>())
                        if (h->gauge() && !styled && gauges::config_gauge_type(*h->gauge_config()) == type) styled = h;
                    if (styled) break;
                    dashboard->next_page();
                    if (dashboard->carousel()) dashboard->carousel()->finish_slide();
                }
                QVERIFY(styled);
                const std::string before = styled->gauge_config()->dump();
                styled->show_customize_dialog();
                QTRY_VERIFY_WITH_TIMEOUT(styled->customize_dialog() && styled->customize_dialog()->is_open(), velmor::testing::wait_ms(5000));
                auto* gauge_editor = qobject_cast<gauges::GaugeEditorView*>(styled->customize_dialog()->content());
                QVERIFY(gauge_editor);
                QTRY_VERIFY_WITH_TIMEOUT(gauge_editor->tab_titles().contains("Settings"), velmor::testing::wait_ms(5000));
                gauge_editor->set_current_index(int(gauge_editor->tab_titles().indexOf("Settings")));
                gauges::GaugeStyleCustomizationView* settings_tab = nullptr;
                QTRY_VERIFY_WITH_TIMEOUT((settings_tab = qobject_cast<gauges::GaugeStyleCustomizationView*>(
                                              gauge_editor->current_tab() ? gauge_editor->current_tab()->content() : nullptr)),
                                         velmor::testing::wait_ms(5000));
                const QString name = QString::fromStdString(type);
                shot(app, "09_settings_tab_" + name, false);
                settings_tab->open_editor();
                // The first opening says "Loading..." while the editor is built.
                QTRY_VERIFY_WITH_TIMEOUT(settings_tab->editor() && settings_tab->dialog() && settings_tab->dialog()->is_open(),
                                         velmor::testing::wait_ms(5000));
                gauges::GaugeStyleEditor* style_editor = settings_tab->editor();
                int background = -1;
                for (size_t i = 0; i < style_editor->control_list().size(); ++i)
                    if (style_editor->control_list()[i].key == "background_color") background = int(i);
                QVERIFY(background >= 0);
                QVERIFY(style_editor->set_colour(background, QColor(30, 110, 200)));
                shot(app, "09_style_editor_" + name);
                // The readout's background from the gradient textures.
                for (size_t i = 0; i < style_editor->control_list().size(); ++i)
                    if (style_editor->control_list()[i].spec.gradient) {
                        QRandomGenerator random(11);
                        QVERIFY(style_editor->set_texture(int(i), uix::texture_list(random)[7]));
                        shot(app, "09_style_editor_" + name + "_gradient");
                    }
                const Json edited_style = style_editor->working_style();
                style_editor->cancel();
                QTRY_VERIFY_WITH_TIMEOUT(!settings_tab->dialog()->is_open(), velmor::testing::wait_ms(5000));
                // The save dialog of a style preset and its keys: the data to the clipboard, the
                // preview picture to the home folder (a scratch one here).
                if (type == "Digital" && settings_tab->presets_button()) {
                    settings_tab->presets_button()->save_preset(edited_style);
                    QPointer<uix::ResponsiveDialog> save_dialog = settings_tab->presets_button()->save_dialog();
                    QVERIFY(save_dialog && save_dialog->is_open());
                    shot(app, "09_style_preset_save");
                    QTemporaryDir home;
                    const QByteArray old_home = qgetenv("HOME");
                    qputenv("HOME", home.path().toUtf8());
                    QTest::keyClick(app.window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
                    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(edited_style.dump(4)));
                    shot(app, "09_style_preset_save_copied", false);
                    QTest::qWait(4000);
                    QTest::keyClick(app.window(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
                    QVERIFY(QFileInfo(home.filePath("preset_image.jpg")).size() > 0);
                    shot(app, "09_style_preset_save_image", false);
                    qputenv("HOME", old_home);
                    save_dialog->dismiss();
                    QTRY_VERIFY_WITH_TIMEOUT(!save_dialog, velmor::testing::wait_ms(5000));
                }
                styled->customize_dialog()->dismiss();
                QCOMPARE(styled->gauge_config()->dump(), before);
            }

            // Log out: the login dialog opens again.
            home->choose_menu_item(QStringLiteral("Log out"));
            QTRY_VERIFY_WITH_TIMEOUT(!frame->velmor_connection(), velmor::testing::wait_ms(5000));
            QTRY_VERIFY_WITH_TIMEOUT(velmor::testing::shown_login_dialog(app), velmor::testing::wait_ms(5000));
            shot(app, "08_logged_out", false);
            app.on_stop();
        }
    }
};

VELMOR_APP_TEST_MAIN(TestAppWalkthrough)
#include "tst_app_walkthrough.moc"
