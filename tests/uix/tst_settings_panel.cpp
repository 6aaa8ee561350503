// The settings panel over a config parser: which items of a description become rows, what
// each kind of row takes, and one change report per change; then the look, loaded offscreen,
// with a row per item and the right control per kind.
#include "uix/settings/settings_panel.h"

#include "support/log_capture.h"
#include "support/look_window.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velmor;
using namespace velmor::uix;

namespace {

// Each test takes its own copy, so a value written by one test cannot reach the next. The values
// are stored as text, numbers and flags included. There is no "absent" key, because the "Missing"
// item below relies on that.
EnhancedConfigParser panel_parser() {
    EnhancedConfigParser p;
    p.add_section("prefs");
    p.set("prefs", "flag", "1");
    p.set("prefs", "mode", "Fast");
    p.set("prefs", "count", "3");
    p.set("prefs", "name", "Car 7");
    p.set("prefs", "level", "5");
    return p;
}

// The order matters. Items 0 to 6 become rows and items 7 to 9 are the refused ones, which two
// tests cut off with erase from index 7. A new item that should become a row has to go before
// "Missing", and those two indexes have to move with it.
Json panel_items() {
    return Json::array({
        {{"type", "title"}, {"title", "General"}},
        {{"type", "bool"}, {"title", "Flag"}, {"section", "prefs"}, {"key", "flag"}},
        {{"type", "options"}, {"title", "Mode"}, {"section", "prefs"}, {"key", "mode"}, {"options", {"Fast", "Slow"}}},
        {{"type", "numeric"}, {"title", "Count"}, {"section", "prefs"}, {"key", "count"}},
        {{"type", "string"}, {"title", "Name"}, {"section", "prefs"}, {"key", "name"}},
        {{"type", "level_editor"}, {"title", "Level"}, {"section", "prefs"}, {"key", "level"}},
        {{"type", "remark"}, {"title", "A line of text below the rows."}},
        {{"type", "string"}, {"title", "Missing"}, {"section", "prefs"}, {"key", "absent"}},
        {{"type", "colour_wheel"}, {"title", "Unknown"}, {"section", "prefs"}, {"key", "name"}},
        "not an item",
    });
}

// A custom kind: its label is the value in brackets.
class PanelLevelItem : public SettingItem {
public:
    // The kind given here, "custom", differs from the type "level_editor" in the description. The
    // type picks the factory, while the kind is what items() reports.
    PanelLevelItem(SettingsPanel* panel, const Json& d) : SettingItem(panel, d, QStringLiteral("custom")) {}
    QString label() const override { return QLatin1Char('[') + value() + QLatin1Char(']'); }
    // Counts the stored number up by one, so "5" becomes "6". Text that is not a whole number
    // reads as 0 through toInt and would be stored as "1".
    void release() override { set_value(QString::number(value().toInt() + 1)); }
};

// The nth visible item of that name below root.
void panel_collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
    // A hidden item ends the search of its whole branch. An item without width is passed over by
    // the next line, but its children are still searched.
    if (!item->isVisible()) return;
    if (item->objectName() == name && item->width() > 0) out.push_back(item);
    for (QQuickItem* child : item->childItems()) panel_collect(child, name, out);
}
// nth counts from 0 in depth-first order, a parent before its children. With fewer matches the
// result is null, so callers check it before use.
QQuickItem* panel_find(QQuickItem* root, const char* name, int nth = 0) {
    QList<QQuickItem*> shown;
    panel_collect(root, QString::fromLatin1(name), shown);
    return nth < shown.size() ? shown[nth] : nullptr;
}

// Call this before build(), which makes the rows. A type with no factory is refused with a
// warning, as "colour_wheel" is.
void panel_register(SettingsPanel& panel) {
    panel.register_type("level_editor", [](SettingsPanel* p, const Json& d) { return new PanelLevelItem(p, d); });
    panel.register_type("remark", [](SettingsPanel* p, const Json& d) { return new SettingItem(p, d, QStringLiteral("note")); });
}

}  // namespace

// Every test sets up its own parser and panel, so the tests can run alone or in another order.
class TestSettingsPanel : public QObject {
    Q_OBJECT

private slots:
    void rows_of_a_description() {
        EnhancedConfigParser parser = panel_parser();
        SettingsPanel panel;
        panel_register(panel);
        testing::LogCapture log;
        // An empty string means success. Single items that are refused do not fail the build; they
        // show up as warnings, counted below.
        QCOMPARE(panel.build(&parser, panel_items(), QStringLiteral("Panel")), QString());
        QStringList kinds;
        for (SettingItem* i : panel.items()->items()) kinds << i->kind();
        QCOMPARE(kinds, (QStringList{"title", "bool", "options", "numeric", "string", "custom", "note"}));
        QCOMPARE(log.warnings().size(), 3);  // the missing option, the unknown type, the non-object
        QCOMPARE(panel.item("prefs", "level")->label(), QStringLiteral("[5]"));
        QCOMPARE(panel.title(), QStringLiteral("Panel"));
        // An object instead of an array fails the build as a whole. The seven rows of the build
        // before are gone afterwards, so a failed build does not leave the old rows in place.
        QCOMPARE(panel.build(&parser, Json::object()), QStringLiteral("The settings description is not a list of items"));
        QCOMPARE(panel.items()->rowCount(), 0);
    }

    void what_each_kind_takes_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("stored");
        QTest::newRow("bool 0") << "flag" << "0" << true << "0";
        QTest::newRow("bool yes") << "flag" << "yes" << false << "1";
        QTest::newRow("option") << "mode" << "Slow" << true << "Slow";
        QTest::newRow("not an option") << "mode" << "Medium" << false << "Fast";
        // The blanks around the number are dropped but its spelling is kept: " 2.5e1 " is stored
        // as "2.5e1", not as "25".
        QTest::newRow("number") << "count" << " 2.5e1 " << true << "2.5e1";
        QTest::newRow("not a number") << "count" << "many" << false << "3";
        QTest::newRow("string") << "name" << "" << true << "";
    }
    void what_each_kind_takes() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(QString, stored);
        EnhancedConfigParser parser = panel_parser();
        SettingsPanel panel;
        panel_register(panel);
        Json items = panel_items();
        // Leaves the seven items that become rows, so refused items add no warnings here.
        items.erase(items.begin() + 7, items.end());  // the items that are taken
        panel.build(&parser, items);
        // The spy starts after build(), so the count below covers take_text() alone.
        QSignalSpy changes(&panel, &SettingsPanel::on_config_change);
        SettingItem* item = panel.item("prefs", key);
        QVERIFY(item);
        QCOMPARE(item->take_text(text), taken);
        // For refused text, stored holds the value from panel_parser(), which shows that the
        // parser was left as it was.
        QCOMPARE(QString::fromStdString(*parser.get("prefs", key.toStdString())), stored);
        QCOMPARE(changes.size(), taken ? 1 : 0);
        if (taken) QCOMPARE(changes.first(), (QVariantList{"prefs", key, stored}));
        // The same text again is no change.
        item->take_text(text);
        // Accepted text is now equal to the stored value and refused text is refused again, so the
        // count stays at 1 or 0.
        QCOMPARE(changes.size(), taken ? 1 : 0);
    }

    void the_look_renders_each_kind() {
        EnhancedConfigParser parser = panel_parser();
        testing::LookWindow window({480, 640});
        // Made before the look is loaded, so that the closing check for no warnings covers loading
        // as well as the tap.
        testing::LogCapture log;
        auto* panel = window.add<SettingsPanel>(QStringLiteral("Velmor.Uix"), QStringLiteral("SettingsPanel"));
        QVERIFY2(panel, qPrintable(log.warnings().join('\n')));
        panel_register(*panel);
        panel->setSize(QSizeF(480, 640));
        Json items = panel_items();
        items.erase(items.begin() + 7, items.end());
        panel->build(&parser, items, QStringLiteral("Panel"));
        QVERIFY(window.exposed());
        // The rows may appear some time after build(), so this waits for the switch. The lookups
        // that follow do not wait.
        QTRY_VERIFY2(panel_find(panel, "setting_switch"), qPrintable(log.warnings().join('\n')));
        QVERIFY(panel_find(panel, "settings_title"));
        // Every row lies below the one before it, the note last, as high as its text.
        QQuickItem* note = panel_find(panel, "setting_note");
        QVERIFY(note);
        QVERIFY(note->height() >= 20);
        QQuickItem* custom = panel_find(panel, "setting_custom");
        // Compared in scene coordinates, because each y() is relative to the item's own parent.
        QVERIFY(note->mapToScene({0, 0}).y() >= custom->mapToScene({0, custom->height()}).y());
        QVERIFY(panel_find(panel, "setting_choice"));
        // Index 1 asks for a second visible field, so a single one is not enough.
        QVERIFY(panel_find(panel, "setting_field", 1));
        QQuickItem* label = panel_find(panel, "setting_label");
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("[5]"));
        // A tap on the custom row is its release.
        QQuickItem* row = panel_find(panel, "setting_custom");
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, row->mapToScene(QPointF(20, row->height() / 2)).toPoint());
        QTRY_COMPARE(QString::fromStdString(*parser.get("prefs", "level")), QStringLiteral("6"));
        // The label found before the tap is read again, so the row has to be updated in place and
        // not replaced.
        QCOMPARE(label->property("text").toString(), QStringLiteral("[6]"));
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join('\n')));
    }
};

VELMOR_TEST_MAIN(TestSettingsPanel)
#include "tst_settings_panel.moc"
