// The event form in its window: the "Select Track" dialog of the track browser behind the
// form's edit button, the date and time pickers behind its read-only fields, and a touch swipe
// that opens an event row on its buttons. Screenshots of the dialog and the pickers when
// VELMOR_SHOTS_DIR is set (judge them under xvfb-run with QT_QPA_PLATFORM=xcb).
#include "screens/lists/editable_view_item_base.h"
#include "screens/lists/event_editor.h"
#include "screens/lists/event_list_view.h"
#include "service/api/token_holder.h"
#include "service/tracks/track_manager.h"
#include "support/animation_driver.h"
#include "support/dialog_kit.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/testkit.h"
#include "uix/picker/picker_dialog.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/track/selectable_track_view_item.h"
#include "uix/track/tracks_browser.h"

#include <QPointingDevice>
#include <QScopeGuard>
#include <functional>
#include <QTest>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;

namespace {

const QByteArray kFormDialogsBody = R"(
    EventListView { objectName: "events"; anchors.fill: parent }
)";

// The visible rows of the browser, in list order.
QList<uix::SelectableTrackViewItem*> form_dialogs_rows(QQuickItem* root) {
    QList<uix::SelectableTrackViewItem*> rows;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            auto* row = qobject_cast<uix::SelectableTrackViewItem*>(child);
            if (row && row->isVisible() && row->index() >= 0) rows << row;
            walk(child);
        }
    };
    walk(root);
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->index() < b->index(); });
    return rows;
}

// An event list of the user's own events in a window, with the shipped track catalogue. The
// list is handed all it needs itself, so it never loads (no service here).
struct FormDialogsFixture {
    velmor::testing::TempDir data;
    TrackManager tracks{data.path(), velmor::testing::build_base_dir()};
    VelmorConnection connection{TokenHolder::make(VelmorToken{}), nullptr, VelmorAccount{}, nullptr};
    velmor::testing::ManualAnimationDriver driver;
    std::unique_ptr<velmor::testing::LookWindow> w;
    EventListView* list = nullptr;

    explicit FormDialogsFixture(QSize size = {1000, 720})
        : w(velmor::testing::LookWindow::material(size, kFormDialogsBody, "import Velmor.Screens")) {}

    bool ready() {
        tracks.prepare_local_cache();
        tracks.load_regions();
        tracks.load_tracks();
        if (tracks.tracks().empty() || !w->get() || !w->exposed()) return false;
        list = w->get()->findChild<EventListView*>("events");
        if (!list) return false;
        list->setProperty("velmor_connection", QVariant::fromValue(&connection));
        list->setProperty("track_manager", QVariant::fromValue(&tracks));
        list->setProperty("events_uri", QStringLiteral("http://127.0.0.1:9/api/v1/events"));
        list->set_is_user_events(true);
        list->open_create_event_dialog();
        settle();
        return list->editor_dialog() && list->editor_dialog()->is_open();
    }
    void settle() { velmor::testing::settle(driver); }
    bool click(QQuickItem* item) {
        if (!item) return false;
        velmor::testing::render_frame(w->get());
        QTest::mouseClick(w->get(), Qt::LeftButton, {}, velmor::testing::centre_of(item));
        settle();
        return true;
    }
    bool click_in(QQuickItem* root, const QString& text) { return click(velmor::testing::find_button(root, text)); }
    // A button of a dialog, whose card is a popup on the window's overlay.
    bool click_in_dialog(uix::ResponsiveDialog* dialog, const QString& text) {
        QObject* popup = dialog->findChild<QObject*>("dialog_popup");
        auto* inner = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
        return inner && click(velmor::testing::find_button(inner->parentItem(), text));
    }
    QQuickItem* form_item(const QString& name) { return velmor::testing::find_named(list->editor(), name); }
    void shot(const QString& name) {
        const QString dir = velmor::testing::shots_dir();
        if (dir.isEmpty()) return;
        for (int i = 0; i < 3; ++i) settle();
        QVERIFY(velmor::testing::save_shot(w->get(), dir, name));
    }
};

}  // namespace

class TestEventFormDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { velmor::testing::use_material_style(); }

    // The new event's dates and times in the locale's short form, whole in their fields at a
    // desktop and a phone size.
    void dates_in_the_locale_s_form_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("de_DE desktop") << "de_DE" << QSize(1280, 800);
        QTest::newRow("de_DE phone") << "de_DE" << QSize(400, 800);
        QTest::newRow("en_GB phone") << "en_GB" << QSize(400, 800);
        QTest::newRow("ja_JP phone") << "ja_JP" << QSize(400, 800);
    }
    void dates_in_the_locale_s_form() {
        QFETCH(QString, locale);
        QFETCH(QSize, size);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        FormDialogsFixture f(size);
        QVERIFY(f.ready());
        QQuickItem* start = f.form_item("start_row");
        QVERIFY(start);
        QQuickItem* date = velmor::testing::find_named(start, "date_field");
        QQuickItem* time = velmor::testing::find_named(start, "time_field");
        QVERIFY(date && time);
        const QDate today = QDate::currentDate();
        QCOMPARE(date->property("text").toString(), QLocale(locale).toString(today, QLocale(locale).dateFormat(QLocale::ShortFormat)));
        QCOMPARE(EventEditor::parse_date(date->property("text").toString()), today);
        QVERIFY(EventEditor::parse_time(time->property("text").toString()).isValid());
        for (QQuickItem* field : {date, time}) {
            const qreal room = field->width() - field->property("leftPadding").toReal() - field->property("rightPadding").toReal();
            QVERIFY2(field->property("contentWidth").toReal() <= room, qPrintable(field->property("text").toString()));
        }
        f.shot(QStringLiteral("event_form_%1_%2x%3").arg(locale).arg(size.width()).arg(size.height()));
    }

    // The edit button opens the browser on the catalogue with the form's track; SAVE makes
    // the chosen track the venue, CANCEL keeps the form as it was, SAVE with nothing chosen
    // removes the track.
    void track_dialog_chooses_the_venue() {
        FormDialogsFixture f;
        QVERIFY(f.ready());
        EventEditor* form = f.list->editor();
        QVERIFY(!form->has_track());
        uix::ResponsiveDialog* dialog = f.list->track_dialog();
        uix::TracksBrowser* browser = f.list->track_browser();
        QVERIFY2(dialog && browser, "the track dialog is built with the editor dialog");
        QVERIFY(!dialog->is_open());
        QCOMPARE(dialog->title(), QStringLiteral("Select Track"));

        QVERIFY(f.click(f.form_item("track_edit")));
        QVERIFY(dialog->is_open());
        QCOMPARE(browser->track_manager(), &f.tracks);
        QVERIFY(!browser->multi_select());
        QVERIFY(browser->selected_tracks_ids().isEmpty());
        QTRY_VERIFY(form_dialogs_rows(browser).size() >= 2);
        uix::SelectableTrackViewItem* second = form_dialogs_rows(browser).at(1);
        const QString chosen = second->track().track_id();
        QVERIFY(f.click(second));
        QCOMPARE(browser->selected_tracks_ids(), QStringList{chosen});
        f.shot("event_select_track_dialog");
        QVERIFY(f.click_in_dialog(dialog, "SAVE"));
        QVERIFY(!dialog->is_open());
        QCOMPARE(form->venue_id(), chosen);
        QVERIFY(form->has_track());
        QCOMPARE(form->track().value<uix::TrackRecord>().track_id(), chosen);

        // Reopened: the browser shows the form's track; another row and CANCEL change nothing.
        QVERIFY(f.click(f.form_item("track_edit")));
        QCOMPARE(browser->selected_tracks_ids(), QStringList{chosen});
        QVERIFY(f.click(form_dialogs_rows(browser).at(0)));
        QVERIFY(browser->selected_tracks_ids() != QStringList{chosen});
        QVERIFY(f.click_in_dialog(dialog, "CANCEL"));
        QVERIFY(!dialog->is_open());
        QCOMPARE(form->venue_id(), chosen);

        // Reopened again: the selection is the form's track once more; cleared, SAVE removes it.
        QVERIFY(f.click(f.form_item("track_edit")));
        QCOMPARE(browser->selected_tracks_ids(), QStringList{chosen});
        browser->update_selected_tracks(QVariantList{});
        QVERIFY(f.click_in_dialog(dialog, "SAVE"));
        QVERIFY(form->venue_id().isEmpty());
        QVERIFY(!form->has_track());
    }

    // A touch on a date or time field opens its picker on the field's value; OK writes the
    // picked value into that field only, CANCEL leaves it.
    void pickers_write_their_field_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("picked");  // day 3 of the next month, or 11:45 PM
        QTest::newRow("start date, OK") << "start_row" << true << true << "01/03/31";
        QTest::newRow("end date, OK") << "end_row" << true << true << "03/03/31";
        QTest::newRow("end date, CANCEL") << "end_row" << true << false << "";
        QTest::newRow("start time, OK") << "start_row" << false << true << "11:45 PM";
        QTest::newRow("end time, CANCEL") << "end_row" << false << false << "";
    }
    void pickers_write_their_field() {
        QFETCH(QString, row);
        QFETCH(bool, date);
        QFETCH(bool, ok);
        QFETCH(QString, picked);
        FormDialogsFixture f;
        QVERIFY(f.ready());
        EventEditor* form = f.list->editor();
        form->set_dates("12/14/30", "09:05 AM", "02/28/31", "05:30 PM");
        const QString key = (row == "start_row" ? QStringLiteral("start_") : QStringLiteral("end_")) +
                            (date ? QStringLiteral("date") : QStringLiteral("time"));
        const QStringList keys{"start_date", "start_time", "end_date", "end_time"};
        QVariantMap before;
        for (const QString& k : keys) before[k] = form->property(k.toLatin1().constData());

        QQuickItem* field = velmor::testing::find_named(f.form_item(row), date ? "date_field" : "time_field");
        QVERIFY(field);
        QCOMPARE(field->property("readOnly").toBool(), true);
        QVERIFY(f.click(field));
        QCOMPARE(form->picker_target(), key);
        QVariantMap wanted = before;
        if (date) {
            uix::BetterMDDatePicker* picker = form->date_picker();
            QVERIFY(picker && picker->is_open());
            QCOMPARE(picker->selected_date(), EventEditor::parse_date(before[key].toString()));
            f.shot("event_date_picker");
            picker->show_next_month();
            QVERIFY(f.click(velmor::testing::find_named(picker, "day_3")));
            QVERIFY(f.click_in(picker, ok ? "OK" : "CANCEL"));
            QVERIFY(!picker->is_open());
        } else {
            uix::BetterMDTimePicker* picker = form->time_picker();
            QVERIFY(picker && picker->is_open());
            QCOMPARE(picker->time(), EventEditor::parse_time(before[key].toString()));
            picker->set_dial(11, 45, true);
            QVERIFY(f.click_in(picker, ok ? "OK" : "CANCEL"));
            QVERIFY(!picker->is_open());
        }
        if (ok) wanted[key] = picked;
        for (const QString& k : keys) QCOMPARE(form->property(k.toLatin1().constData()), wanted[k]);
    }

    // A finger swiped to the left over an editable row opens it on its buttons.
    void touch_swipe_opens_a_row() {
        ServiceRowBase::set_mobile_for_tests(true);
        const auto restore = qScopeGuard([] { ServiceRowBase::set_mobile_for_tests(std::nullopt); });
        velmor::testing::LookWindow window({500, 200});
        auto* row = window.add<EditableViewItemBase>("Velmor.Screens", "EventViewItem");
        QVERIFY(row);
        row->setWidth(500);
        row->setProperty("editable", true);
        row->setProperty("title", "Harrowmere Club Track Day");
        QVERIFY(window.exposed());
        velmor::testing::render_frame(window.get());
        QVERIFY(!row->is_open());
        static QPointingDevice* finger = QTest::createTouchDevice();
        QPoint at(400, 45);
        QTest::touchEvent(window.get(), finger).press(0, at, window.get());
        for (int i = 0; i < 8; ++i) {
            at.rx() -= 10;
            QTest::touchEvent(window.get(), finger).move(0, at, window.get());
        }
        QTest::touchEvent(window.get(), finger).release(0, at, window.get());
        QCoreApplication::processEvents();
        QVERIFY(row->is_open());
    }
};

VELMOR_TEST_MAIN(TestEventFormDialogs)
#include "tst_event_form_dialogs.moc"
