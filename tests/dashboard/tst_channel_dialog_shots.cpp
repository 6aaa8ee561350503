// Pictures of the Customize Channel dialog at a desktop and a phone window: the Gauge Overrides
// page, the Alerts rule list, the screen of one rule, a popup action's editor and the Select Action
// chooser, opened through a picker's cog as the gauge editor opens it. Written only when VELMOR_SHOTS_DIR is set.
#include "dashboard/editors/channel_customize_dialog.h"
#include "gauges/digital/digital_gauge_text_values.h"
#include "gauges/customization/gauge_customization_view.h"
#include "uix/popup/popup_cache.h"

#include "support/dialog_kit.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/test_main.h"

#include <QQuickStyle>
#include <QtTest>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::LookWindow;

// Each case runs once per row of window size and name suffix and builds a Material window of that
// size. It puts the real editor in the window, drives it through its own methods and saves
// pictures along the way. Order matters: every picture shows the state left by all the steps
// before it, so moving a step changes the later pictures. The checks cover only that the window,
// the editor, the Cancel click and the saving succeed; nothing compares how the pictures look.
class TestChannelDialogShots : public QObject {
    Q_OBJECT

private slots:
    // Qt Quick Controls takes its style when its QML is first loaded, so the style is set here,
    // before a case creates a window.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // Qt Test calls this before dialog() by its _data name; the rows supply the size and suffix
    // columns fetched there.
    void dialog_data() { velmor::testing::shot_sizes(); }
    void dialog() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        const QString dir = testing::shots_dir();
        if (dir.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        auto w = LookWindow::material(size);
        QVERIFY(w->get());
        QVERIFY(QTest::qWaitForWindowExposed(w->get()));
        // The request below holds only this local's address, so the picker has to stay alive while
        // the dialog is in use.
        gauges::SingleChannelSelectionView picker;
        picker.setParentItem(w->get()->contentItem());
        picker.set_gauge_config(gauges::make_gauge_config(Json{{"Channel", {{"channel", "RPM"}}}}), "Channel");
        gauges::ChannelCustomizeRequest request;
        request.picker = &picker;
        request.channel = "RPM";
        request.min_value = 0;
        request.max_value = 9000;
        request.precision = 0;
        AlertsChannelCustomizer::instance().customize(request);
        // customize() hands nothing back here, so the open popup is looked up under its cache key.
        auto* popup = uix::PopupCache::instance().get<ChannelAlertsPopup>(ChannelAlertsPopup::CACHE_KEY);
        QVERIFY(popup && popup->dialog && popup->dialog->is_open());
        // qWait keeps the event loop running, so the popup can finish opening and be painted
        // before the picture.
        QTest::qWait(400);
        QVERIFY(testing::save_shot(w->get(), dir, "channel_dialog_overrides_" + suffix));

        // 9500 lies above the request's maximum of 9000.
        popup->overrides->set_min_text(QStringLiteral("9500"));  // refused: the message shows
        QTest::qWait(100);
        QVERIFY(testing::save_shot(w->get(), dir, "channel_dialog_overrides_refused_" + suffix));

        popup->content->set_current_index(1);
        AlertRulesView& alerts = *popup->alerts;
        // The first rule gets a low bound of 6500 and a colour action; the action is closed before
        // the rule that holds it.
        alerts.add_rule();
        alerts.rule_form()->set_low_text(QStringLiteral("6500"));
        alerts.rule_form()->add_action_of_kind(QStringLiteral("color_alertaction"));
        alerts.close_action();
        alerts.close_rule();
        alerts.add_rule();
        alerts.rule_form()->set_range_type(QStringLiteral("-"));
        alerts.rule_form()->set_high_text(QStringLiteral("8000"));
        alerts.rule_form()->add_action_of_kind(QStringLiteral("popup_alertaction"));
        alerts.action_form()->set_popup_message(QStringLiteral("SHIFT"));
        alerts.action_form()->set_shape(QStringLiteral("triangle"));
        alerts.close_action();
        alerts.close_rule();
        QTest::qWait(400);
        QVERIFY(testing::save_shot(w->get(), dir, "channel_dialog_rules_" + suffix));
        // Rules and actions are counted from 0: rule 1 is the second one added, and its action 0
        // is the SHIFT popup.
        alerts.select_rule(1);
        alerts.rule_form()->set_activate_text(QStringLiteral("-2"));  // refused: the message shows
        QTest::qWait(400);
        QVERIFY(testing::save_shot(w->get(), dir, "channel_dialog_rule_" + suffix));
        alerts.rule_form()->edit_action(0);
        QTest::qWait(400);
        QVERIFY(testing::save_shot(w->get(), dir, "channel_dialog_action_" + suffix));
        // "Select Action" over a new rule: both kinds as picture tiles, the second chosen.
        alerts.close_action();
        alerts.close_rule();
        alerts.add_rule();
        // Without a kind given, the chooser opens; add_action_of_kind above went past it.
        alerts.rule_form()->add_action();
        QTest::qWait(400);
        if (QQuickItem* tile = testing::find_named(w->get()->contentItem(), "item_tile_1"))
            QTest::mouseClick(w->get(), Qt::LeftButton, {}, testing::centre_of(tile));
        QTest::qWait(200);
        QVERIFY(testing::save_shot(w->get(), dir, "channel_dialog_select_action_" + suffix));
        QVERIFY(testing::click_button(w->get(), QStringLiteral("CANCEL")));
        QTest::qWait(300);
        popup->dialog->dismiss();
        // The cache is shared by the whole process, so without this the next size's row could find
        // the popup of this row's window.
        uix::PopupCache::instance().remove(ChannelAlertsPopup::CACHE_KEY);
    }

    // The digital gauge's Text Values tab with three rules, the last refused key's message shown.
    void text_values_data() { dialog_data(); }
    void text_values() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        const QString dir = testing::shots_dir();
        if (dir.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        auto w = LookWindow::material(size);
        QVERIFY(w->get());
        QVERIFY(QTest::qWaitForWindowExposed(w->get()));
        auto* tab = qobject_cast<gauges::DigitalGaugeTextValues*>(
            uix::create_qml_item(w->engine, QStringLiteral("Velmor.Gauges"), QStringLiteral("DigitalGaugeTextValues"),
                                 w->get()->contentItem()));
        QVERIFY(tab);
        tab->setPosition({10, 10});
        // The tab keeps 10 pixels free on each side and grows to 480 by 580 at most: a window 400
        // wide gives min(400, 500) - 20 = 380.
        tab->setSize(QSizeF(std::min(size.width(), 500) - 20, std::min(size.height(), 600) - 20));
        tab->set_gauge_config(gauges::make_gauge_config(Json::object()), "Text Values");
        tab->add_rule(QStringLiteral("0"), QStringLiteral("N"));
        tab->add_rule(QStringLiteral("-1"), QStringLiteral("R"));
        tab->add_rule(QStringLiteral("1"), QStringLiteral("First gear"));
        // The key 1 is already taken by "First gear", so this rule is refused and three remain.
        tab->add_rule(QStringLiteral("1"), QStringLiteral("Again"));
        QTest::qWait(400);
        QVERIFY(testing::save_shot(w->get(), dir, "text_values_" + suffix));
    }
};

VELMOR_TEST_MAIN(TestChannelDialogShots)
#include "tst_channel_dialog_shots.moc"
