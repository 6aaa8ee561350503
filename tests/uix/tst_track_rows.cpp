// The race track view and the track rows: what a track record loads (a null one clears it all),
// reference marks, the row's texts and icon, and what a press does (toggle, dispatch, neither),
// clicked in the rows' look; the pulsing track button hands its track to its drawing.
#include "uix/track/race_track_view.h"
#include "uix/track/selectable_track_view_item.h"

#include "support/dialog_kit.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "track_view_kit.h"

#include <QSignalSpy>
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using velmor::TrackMap;
using velmor::uix::RaceTrackView;
using velmor::uix::SelectableTrackViewItem;
using velmor::uix::TrackRecord;

namespace {

// What the lists of tracks are to a row: an object with the event on_track_selected.
class RowsKitManager : public QObject {
    Q_OBJECT
signals:
    void on_track_selected(const QString& uri);
};

TrackMap rows_kit_track(const std::string& name, const std::string& configuration, double length,
                        std::optional<std::string> country) {
    TrackMap t;
    t.name = name;
    t.configuration = configuration;
    t.length = length;
    t.country_code = std::move(country);
    t.URI = "velmor://venues/" + name;
    return t;
}

}  // namespace

class TestTrackRows : public QObject {
    Q_OBJECT

private slots:
    void row_texts_data() {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("length_text");
        QTest::addColumn<QString>("flag");
        QTest::newRow("configuration, length, country") << "Long" << 2.38 << "US" << "Sonoma (Long)" << "2.38 mi."
                                                        << "resource/flags/us.png";
        QTest::newRow("no configuration, no length, no country")
            << "" << 0.0 << "" << "Sonoma" << "" << "resource/flags/blank.png";
        // A code that is not a plain name never leaves the flags folder: the blank flag.
        QTest::newRow("a code climbing out of the folder")
            << "" << 0.0 << "../../../../etc/hostname" << "Sonoma" << "" << "resource/flags/blank.png";
        QTest::newRow("a code with a separator") << "" << 0.0 << "us/x" << "Sonoma" << "" << "resource/flags/blank.png";
    }
    void row_texts() {
        QFETCH(QString, configuration);
        QFETCH(double, length);
        QFETCH(QString, country);
        QFETCH(QString, name);
        QFETCH(QString, length_text);
        QFETCH(QString, flag);
        const TrackMap t = rows_kit_track("Sonoma", configuration.toStdString(), length,
                                          country.isEmpty() ? std::nullopt : std::optional(country.toStdString()));
        QCOMPARE(SelectableTrackViewItem::name_for(&t), name);
        QCOMPARE(SelectableTrackViewItem::length_for(&t), length_text);
        QCOMPARE(SelectableTrackViewItem::flag_path_for(&t), flag);
        // The row shows the flag file from the base folder.
        SelectableTrackViewItem row;
        row.set_track(TrackRecord::of(t));
        QVERIFY(row.flag_source().toLocalFile().endsWith(flag));
        QVERIFY(QFileInfo::exists(row.flag_source().toLocalFile()));
        // A null track empties all three.
        row.set_track({});
        QVERIFY(row.name_text().isEmpty() && row.length_text().isEmpty() && row.flag_source().isEmpty());
    }

    void unknown_country_leaves_the_flag_empty() {
        SelectableTrackViewItem row;
        row.set_track(TrackRecord::of(rows_kit_track("Nowhere", "", 1, "qq")));
        QVERIFY(row.flag_source().isEmpty());
    }

    // A press: a selectable row asks its list to toggle it; every interactive row dispatches the
    // track's address; a row neither selectable nor interactive takes the touch and does nothing.
    void press_data() {
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("toggles");
        QTest::addColumn<int>("dispatches");
        QTest::newRow("selectable, not selected") << true << false << true << "plus" << 1 << 1;
        QTest::newRow("selectable, selected") << true << true << true << "check" << 1 << 1;
        QTest::newRow("navigation only") << false << false << true << "chevron-right" << 0 << 1;
        QTest::newRow("neither") << false << false << false << "blank" << 0 << 0;
    }
    void press() {
        QFETCH(bool, selectable);
        QFETCH(bool, selected);
        QFETCH(bool, interactive);
        QFETCH(QString, icon);
        QFETCH(int, toggles);
        QFETCH(int, dispatches);
        velmor::testing::FakeClock clock;
        velmor::testing::LookWindow window({500, 150});
        auto* row = window.add<SelectableTrackViewItem>("Velmor.Uix", "SelectableTrackViewItem");
        QVERIFY(row);
        RowsKitManager manager;
        row->setProperty("track", QVariant::fromValue(TrackRecord::of(velmor::testing::load_test_track("circuit.json"))));
        row->setProperty("parent_manager", QVariant::fromValue(static_cast<QObject*>(&manager)));
        row->setProperty("selectable", selectable);
        row->setProperty("selected", selected);
        row->setProperty("interactive", interactive);
        row->setProperty("index", 3);
        QVERIFY(window.exposed());
        QCOMPARE(row->height(), 100.0);
        QCOMPARE(row->icon_name(), icon);
        QCOMPARE(row->icon_width(), selectable ? 30.0 : 20.0);
        QCOMPARE(row->touch_behavior(), interactive ? QString("process") : QString("grab"));
        QSignalSpy toggled(row, &SelectableTrackViewItem::on_toggle_selection);
        QSignalSpy dispatched(&manager, &RowsKitManager::on_track_selected);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, velmor::testing::centre_of(row));
        QCOMPARE(toggled.count(), toggles);
        if (toggles) QCOMPARE(toggled.at(0), (QVariantList{3, !selected}));
        QCOMPARE(dispatched.count(), dispatches);
        if (dispatches) QCOMPARE(dispatched.at(0).at(0).toString(), QString("velmor://venues/5f1c0a7e2d4b4a8f9e3c6b1d7a2e4f60"));
        // The row keeps its selection: the list sets it.
        QCOMPARE(row->selected(), selected);
        // The selected row's background is the accent colour.
        auto* background = velmor::testing::find_named(row, "background");
        QCOMPARE(background->property("color").value<QColor>() == QColor("#6c2828"), selected);
    }

    // On a phone-wide row a long name wraps instead of being cut on its first line: two
    // configurations of one circuit still read apart, and the name stays inside the row.
    void narrow_row_shows_the_whole_name_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("configuration");
        QTest::newRow("phone, Grand Prix") << 380.0 << "Harrowmere Circuit" << "Grand Prix";
        QTest::newRow("phone, Club") << 380.0 << "Harrowmere Circuit" << "Club";
        QTest::newRow("phone, long name") << 380.0 << "Autodromo Internazionale del Valdemora" << "Junior";
        QTest::newRow("desktop") << 1170.0 << "Harrowmere Circuit" << "Grand Prix";
    }
    void narrow_row_shows_the_whole_name() {
        QFETCH(qreal, width);
        QFETCH(QString, name);
        QFETCH(QString, configuration);
        velmor::testing::LookWindow window({int(width) + 20, 150});
        auto* row = window.add<SelectableTrackViewItem>("Velmor.Uix", "SelectableTrackViewItem");
        QVERIFY(row);
        row->setWidth(width);
        row->setProperty("track", QVariant::fromValue(TrackRecord::of(rows_kit_track(name.toStdString(),
                                                                                      configuration.toStdString(), 2.2, "GB"))));
        row->setProperty("selectable", false);
        QVERIFY(window.exposed());
        (void)window.get()->grabWindow();
        QQuickItem* label = velmor::testing::find_named(row, "name");
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), name + " (" + configuration + ")");
        QVERIFY2(!label->property("truncated").toBool(), qPrintable(label->property("text").toString()));
        const QRectF box = label->mapRectToItem(row, QRectF(0, 0, label->width(), label->height()));
        QVERIFY(box.top() >= 0 && box.bottom() <= row->height());
        QVERIFY(label->property("contentHeight").toReal() <= label->height() + 0.5);
    }

    // A null track draws nothing, not even the previous track's start, finish and sectors.
    void null_track_clears_the_drawing() {
        velmor::testing::FakeClock clock;
        RaceTrackView view;
        view.setSize({200, 200});
        clock.advance(0.3);
        view.set_track(TrackRecord::of(velmor::testing::load_test_track("stage.json")));
        const auto& model = view.map_view()->model();
        QVERIFY(!model.track_points().empty());
        QVERIFY(!model.drawing().icons.empty());
        QVERIFY(!model.drawing().outline.closed);  // a stage
        view.set_track_value(QVariant());
        QVERIFY(view.track().is_null());
        QVERIFY(model.track_points().empty());
        QVERIFY(model.drawing().icons.empty());
        QVERIFY(!view.map_view()->start_point() && !view.map_view()->finish_point());
        view.set_track(TrackRecord::of(velmor::testing::load_test_track("circuit.json")));
        QVERIFY(model.drawing().outline.closed);
    }

    void reference_marks() {
        RaceTrackView view;
        view.add_reference_mark("start", {0, 1, 0, 1});
        view.add_reference_mark("start", {1, 0, 0, 1});
        QCOMPARE(view.map_view()->get_marker("start")->color, (velmor::Rgba{0, 1, 0, 1}));
        view.remove_reference_mark("start");
        QVERIFY(!view.map_view()->get_marker("start"));
    }

    void pulse_button_draws_its_track() {
        velmor::testing::LookWindow window({200, 200});
        QQuickItem* button = window.add("Velmor.Uix", "PulseButtonRaceTrackView");
        QVERIFY(button);
        const TrackRecord stage = TrackRecord::of(velmor::testing::load_test_track("stage.json"));
        button->setProperty("track", QVariant::fromValue(stage));
        auto* drawing = qobject_cast<RaceTrackView*>(velmor::testing::find_named(button, "race_track_view"));
        QVERIFY(drawing);
        QVERIFY(drawing->track() == stage);
        QVERIFY(drawing->simplified_view());
        QCOMPARE(drawing->width(), button->width());
    }
};

VELMOR_TEST_MAIN(TestTrackRows)
#include "tst_track_rows.moc"
