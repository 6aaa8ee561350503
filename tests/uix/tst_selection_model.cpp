// The one selection model of the lists: its rules as a table of operation sequences, the rows
// of a list following it on screen, and a row that asks without a layout.
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/look_window.h"

#include "uix/list/better_recycle_view.h"
#include "uix/list/recycle_row.h"
#include "uix/list/selectable_recycle_box_layout.h"
#include "uix/list/selectable_recycle_data_view_base.h"
#include "uix/list/view_class_registry.h"

#include <QQmlComponent>
#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using velmor::uix::RecycleRow;
using velmor::uix::SelectableRecycleBoxLayout;
using velmor::uix::SelectableRecycleDataViewBase;

namespace {

// One step of a selection sequence: "s2" select_node(2), "d2" deselect_node(2), "t2"
// select_with_touch(2), "c" clear_selection.
bool selection_step(SelectableRecycleBoxLayout& layout, const QString& step) {
    // For "s2", mid(1) is "2"; for "s-1" it is "-1", so a negative index reaches the layout
    // unchanged. A bare "c" leaves an empty text, which toInt turns into 0, and the clear branch
    // ignores that number.
    const int index = step.mid(1).toInt();
    // The step must not be empty, since at(0) reads its first letter. A letter other than s, d or
    // t ends in the clear branch, so a mistyped step would clear the selection rather than fail.
    switch (step.at(0).toLatin1()) {
    case 's': return layout.select_node(index);
    case 'd': return layout.deselect_node(index);
    case 't': return layout.select_with_touch(index);
    default: layout.clear_selection(); return true;
    }
}

// The fixed height of 40 lets the scrolling test reckon in rows: a 200 high list shows about five,
// and an offset of 4000 lies near record 100. The title is declared so that a record's value can
// be read back from the row.
const char* kSelectionTestRow = R"QML(
import QtQuick
import Velmor.Uix.Impl as T
T.SelectableRecycleDataViewBase {
    property string title
    height: 40
}
)QML";

}  // namespace

class TestSelectionModel : public QObject {
    Q_OBJECT

private slots:
    // Steps and answers match by position, so both must have the same length. The changes column
    // lists signals in order of emission, which is not the same as the final selection.
    void rules_data() {
        QTest::addColumn<bool>("allow_deselection");
        QTest::addColumn<bool>("multiselect");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("answers");  // 1 or 0 per step
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("changes");  // on_selection_change payloads
        // Replacing 1 by 2 emits just 2: the row that loses its selection is not announced.
        QTest::newRow("second selection replaces the first") << false << false << QStringList{"s1", "s2"} << "11"
                                                            << QList<int>{2} << QList<int>{1, 2};
        QTest::newRow("tap on the selected row keeps it") << false << false << QStringList{"s2", "t2"} << "10"
                                                          << QList<int>{2} << QList<int>{2};
        QTest::newRow("selecting it again fires nothing") << false << false << QStringList{"s2", "s2"} << "10"
                                                          << QList<int>{2} << QList<int>{2};
        QTest::newRow("deselect refused") << false << false << QStringList{"s3", "d3"} << "10" << QList<int>{3}
                                          << QList<int>{3};
        // A successful deselection answers true but emits nothing, so the payloads stay at the 2
        // from the first step.
        QTest::newRow("allowed: a tap deselects") << true << false << QStringList{"s2", "t2"} << "11" << QList<int>{}
                                                  << QList<int>{2};
        QTest::newRow("deselecting what is not selected") << true << false << QStringList{"d4"} << "0" << QList<int>{}
                                                          << QList<int>{};
        QTest::newRow("tap selects another row") << false << false << QStringList{"t1", "t5"} << "11" << QList<int>{5}
                                                 << QList<int>{1, 5};
        // The second 1 comes from the helper, as clear_selection gives no answer of its own.
        // Clearing skips the allow_deselection rule and emits no signal.
        QTest::newRow("clear drops it even when refused") << false << false << QStringList{"s1", "c"} << "11"
                                                          << QList<int>{} << QList<int>{1};
        QTest::newRow("multiple selection keeps both") << false << true << QStringList{"s1", "s2"} << "11"
                                                       << QList<int>{1, 2} << QList<int>{1, 2};
        // The index -1 is refused before it can enter the selection or be announced.
        QTest::newRow("negative index") << false << false << QStringList{"s-1"} << "0" << QList<int>{} << QList<int>{};
    }
    void rules() {
        QFETCH(bool, allow_deselection);
        QFETCH(bool, multiselect);
        QFETCH(QStringList, steps);
        QFETCH(QString, answers);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, changes);
        // A fresh layout for each table row keeps flags and selection from leaking into the next
        // one.
        SelectableRecycleBoxLayout layout;
        layout.set_allow_deselection(allow_deselection);
        layout.set_multiselect(multiselect);
        QList<int> seen;
        // Connected before the first step, so the signal of that step is recorded too.
        connect(&layout, &SelectableRecycleBoxLayout::on_selection_change, this, [&](int i) { seen << i; });
        QString got;
        for (const QString& step : steps) got += selection_step(layout, step) ? '1' : '0';
        QCOMPARE(got, answers);
        QCOMPARE(layout.selected_nodes(), selected);
        QCOMPARE(seen, changes);
    }

    void row_without_layout_warns_and_changes_nothing() {
        // The capture must exist before the row acts, or the warning would be logged outside it.
        velmor::testing::LogCapture capture;
        SelectableRecycleDataViewBase row;
        // This call gives the row its index, 7, which the warning below has to quote. No layout is
        // set on purpose.
        row.refresh_view_attrs(nullptr, 7, {});
        row.toggle_selection();
        QVERIFY(!row.selected());
        QCOMPARE(velmor::testing::LogCapture::matching(
                     "SelectableRecycleDataViewBase: Widget at index 7 has no parent during toggle_selection").size(),
                 1);
    }

    void row_toggles_through_its_layout() {
        SelectableRecycleBoxLayout layout;
        SelectableRecycleDataViewBase row;
        row.set_layout(&layout);
        // The row is marked as not selectable, yet the toggle below still selects index 4:
        // toggle_selection does not consult that flag.
        row.refresh_view_attrs(nullptr, 4, QVariantMap{{"selectable", false}});
        QCOMPARE(row.index(), 4);
        QVERIFY(!row.selectable());
        row.toggle_selection();
        QCOMPARE(layout.selected_nodes(), QList<int>{4});
        // Without this permission the layout would refuse the second toggle and keep 4 selected.
        layout.set_allow_deselection(true);
        // No list is present to hand the layout's selection back to the row, so the test does it
        // by hand before toggling again.
        row.apply_selection(nullptr, 4, true);
        row.toggle_selection();
        QVERIFY(layout.selected_nodes().isEmpty());
    }

    // The rows on screen show the layout's selection, also after being reused for other records.
    void rows_on_screen_follow_the_selection() {
        velmor::testing::FakeClock clock;
        velmor::testing::LookWindow w({300, 200});
        QQmlComponent row(&w.engine);
        row.setData(kSelectionTestRow, QUrl("qrc:/tests/SelectionTestRow.qml"));
        // The name must be registered before set_viewclass uses it below.
        velmor::uix::register_view_component(QStringLiteral("SelectionTestRow"), &row);
        auto* list = w.add<velmor::uix::BetterRecycleView>("Velmor.Uix", "BetterRecycleView");
        QVERIFY(list && w.exposed());
        list->setSize({300, 200});
        SelectableRecycleBoxLayout layout;
        list->set_layout_manager(&layout);
        list->set_viewclass(QStringLiteral("SelectionTestRow"));
        QVariantList records;
        // Title and index are the same number, so "2:2" shows that a row carries both the right
        // position and the right record. A reused row with stale data would give two different
        // numbers.
        for (int i = 0; i < 200; ++i) records << QVariantMap{{"title", QString::number(i)}};
        list->set_records(records);
        QQuickItem* flick = list->flickable();
        auto selected_rows = [&] {
            QStringList out;
            for (QQuickItem* c : flick->property("contentItem").value<QQuickItem*>()->childItems()) {
                auto* d = qobject_cast<RecycleRow*>(c);
                // Children that are not recycled rows fail the first cast, and hidden ones are
                // passed over, so delegates kept for reuse cannot report an old selection.
                auto* r = d && d->isVisible() ? qobject_cast<SelectableRecycleDataViewBase*>(d->row()) : nullptr;
                if (r && r->selected()) out << QStringLiteral("%1:%2").arg(r->index()).arg(r->property("title").toString());
            }
            return out;
        };
        // Builds the delegates at once instead of at the next frame, so there are rows to inspect.
        // The selections that follow need no further layout: existing rows must update by
        // themselves.
        QMetaObject::invokeMethod(flick, "forceLayout");
        layout.select_node(2);
        QCOMPARE(selected_rows(), QStringList{"2:2"});
        layout.select_node(3);
        QCOMPARE(selected_rows(), QStringList{"3:3"});
        // Scrolled far: the delegates now show other records, none selected.
        flick->setProperty("contentY", 4000);
        QMetaObject::invokeMethod(flick, "forceLayout");
        QCOMPARE(selected_rows(), QStringList{});
        // Back at the top, row 3 is marked again although no visible row showed it in between, so
        // the selection is kept by the layout and not by the delegates.
        flick->setProperty("contentY", 0);
        QMetaObject::invokeMethod(flick, "forceLayout");
        QCOMPARE(selected_rows(), QStringList{"3:3"});
        // The registry was given the address of a local component, so the entry is taken out
        // before that component is destroyed.
        velmor::uix::register_view_component(QStringLiteral("SelectionTestRow"), nullptr);
    }
};

VELMOR_TEST_MAIN(TestSelectionModel)
#include "tst_selection_model.moc"
