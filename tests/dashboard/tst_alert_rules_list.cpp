// The list of every channel with alert rules: its rows from the preference store, the channels
// its chooser offers, and by mouse the delete (asked first), the edit and the chooser's pick.
#include "core/prefs.h"
#include "dashboard/alerts/alertrules.h"
#include "dashboard/editors/alert_rules_list.h"

#include "support/dialog_kit.h"
#include "support/look_window.h"
#include "support/testkit.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::TempDir;

namespace {

std::shared_ptr<AlertRuleCollection> ruleslist_rules(const char* channel, std::vector<bool> enabled) {
    auto c = std::make_shared<AlertRuleCollection>(channel);
    for (bool on : enabled) c->append(std::make_shared<AlertRule>(on, ">=", 10.0, std::nullopt));
    return c;
}

std::unique_ptr<VelmorUserPrefs> ruleslist_prefs(const TempDir& dir) {
    auto prefs = VelmorUserPrefs::create_instance(dir.path(), QStringLiteral("/u"), std::make_shared<AlertRuleCollectionCodec>());
    prefs->wait_loaded();
    prefs->set_alertrules("Speed", ruleslist_rules("Speed", {true}));
    prefs->set_alertrules("RPM", ruleslist_rules("RPM", {true, false}));
    prefs->set_alertrules("Empty", ruleslist_rules("Empty", {}));
    return prefs;
}

QStringList ruleslist_rows(AlertRulesList& list) {
    QStringList out;
    auto* m = list.channels();
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->data(m->index(i), AlertRulesSummaryModel::ChannelRole).toString() + ": " +
                   m->data(m->index(i), AlertRulesSummaryModel::SummaryRole).toString();
    return out;
}

}  // namespace

class TestAlertRulesList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testing::use_material_style(); }

    void rows_and_offered_channels() {
        TempDir dir;
        auto prefs = ruleslist_prefs(dir);
        AlertRulesList list;
        list.set_prefs(prefs.get());
        // By channel name; a channel without rules is not listed.
        QCOMPARE(ruleslist_rows(list), QStringList({"RPM: 2 rules, 1 off", "Speed: 1 rule"}));
        list.set_available_channels({"Speed", "Oil", "RPM", "Oil", "Empty"});
        QCOMPARE(list.channels_without_rules(), QStringList({"Oil", "Empty"}));
        QSignalSpy edits(&list, &AlertRulesList::on_edit);
        list.edit_channel(1);
        list.edit_channel(7);  // no such row
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits[0][0].toString(), QString("Speed"));
        // The store changed elsewhere: a refresh shows it.
        prefs->set_alertrules("Oil", ruleslist_rules("Oil", {false}));
        list.refresh();
        QCOMPARE(ruleslist_rows(list), QStringList({"Oil: 1 rule, 1 off", "RPM: 2 rules, 1 off", "Speed: 1 rule"}));
        list.set_prefs(nullptr);
        QCOMPARE(list.channel_count(), 0);
    }

    // By mouse: the trash icon asks, CANCEL keeps and OK removes the channel's rules from the
    // store; the add item's chooser offers the channels without rules and a pick goes to the
    // owner; with none left there is no chooser.
    void delete_edit_and_choose_by_mouse() {
        TempDir dir;
        auto prefs = ruleslist_prefs(dir);
        auto w = testing::LookWindow::material({800, 600});
        QVERIFY(w->get());
        auto* list = qobject_cast<AlertRulesList*>(w->add(QStringLiteral("Velmor.Dashboard"), QStringLiteral("AlertRulesList")));
        QVERIFY(list);
        list->setSize({800, 600});
        list->set_prefs(prefs.get());
        list->set_available_channels({"RPM", "Oil"});
        QSignalSpy edits(list, &AlertRulesList::on_edit);
        QVERIFY(w->exposed());
        QQuickWindow* win = w->get();
        testing::render_frame(win);

        const auto trash_of_first = [&] {
            testing::render_frame(win);
            return testing::find_named(testing::find_named(list, "channel_row"), "delete_channel");
        };
        for (const QString& answer : {QStringLiteral("CANCEL"), QStringLiteral("OK")}) {
            QQuickItem* trash = trash_of_first();
            QVERIFY(trash);
            QTest::mouseClick(win, Qt::LeftButton, {}, testing::centre_of(trash));
            QTRY_VERIFY(testing::find_button(win->contentItem(), answer));
            QTest::qWait(300);
            QVERIFY(testing::click_button(win, answer));
            QTRY_VERIFY(!testing::find_button(win->contentItem(), answer));
        }
        QVERIFY(!prefs->alert_rules().contains("RPM"));
        QVERIFY(prefs->alert_rules().contains("Speed"));
        QTRY_COMPARE(list->channel_count(), 1);

        QQuickItem* edit = testing::find_named(list, "edit_channel");
        QVERIFY(edit);
        QTest::mouseClick(win, Qt::LeftButton, {}, testing::centre_of(edit));
        QTRY_COMPARE(edits.count(), 1);
        QCOMPARE(edits.takeFirst()[0].toString(), QString("Speed"));

        // RPM has no rules any more, so the chooser offers it with Oil.
        QQuickItem* add = testing::find_named(list, "add_button");
        QVERIFY(add);
        QTest::mouseClick(win, Qt::LeftButton, {}, testing::centre_of(add));
        QQuickItem* oil = nullptr;
        QTRY_VERIFY((oil = testing::find_button(win->contentItem(), "Oil")));
        QVERIFY(testing::find_button(win->contentItem(), "RPM"));
        QTest::qWait(300);
        QTest::mouseClick(win, Qt::LeftButton, {}, testing::centre_of(oil));
        QTRY_COMPARE(edits.count(), 1);
        QCOMPARE(edits.takeFirst()[0].toString(), QString("Oil"));
        QTRY_VERIFY(!testing::find_named(win->contentItem(), "new_alert_channel_selector"));

        list->set_available_channels({"Speed"});
        list->add_channel();
        QTest::qWait(200);
        QVERIFY(!testing::find_named(win->contentItem(), "new_alert_channel_selector"));
        QCOMPARE(edits.count(), 0);
    }
};

VELMOR_TEST_MAIN(TestAlertRulesList)
#include "tst_alert_rules_list.moc"
