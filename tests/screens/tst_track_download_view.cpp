// The root frame's view of the first full track download: a "Downloading Tracks" popup whose
// content is the catalogue's progress view, showing the latest report also when the popup opens
// after it, and gone when dismissed.
#include "screens/login_state/login_state_services.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/track/tracks_browser.h"

#include "support/look_window.h"

#include <QPointer>
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using velmor::CatalogueProgress;
using velmor::uix::ResponsiveDialog;
using velmor::uix::TracksUpdateStatusView;

class TestTrackDownloadView : public QObject {
    Q_OBJECT

private slots:
    void progress_in_the_popup() {
        velmor::testing::LookWindow window({800, 600});
        QVERIFY(window.exposed());
        auto view = velmor::screens::make_dialog_track_download_view([&] { return window.get(); });
        view->on_progress(CatalogueProgress{std::nullopt, std::nullopt, "Fetching list of Tracks..."});
        view->on_progress(CatalogueProgress{10, 40, {}});  // counts alone keep the message
        QVERIFY(!view->popup_open());
        view->open_popup();
        QVERIFY(view->popup_open());
        QPointer<ResponsiveDialog> dialog = window.content()->findChild<ResponsiveDialog*>();
        if (!dialog) dialog = window.get()->findChild<ResponsiveDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QString("Downloading Tracks"));
        auto* status = dialog->findChild<TracksUpdateStatusView*>();
        QVERIFY(status);
        QTRY_COMPARE(status->message(), QString("Fetching list of Tracks..."));
        QCOMPARE(status->progress(), 25.0);
        view->on_progress(CatalogueProgress{30, 40, "Kalmsund Ring"});
        QTRY_COMPARE(status->message(), QString("Kalmsund Ring"));
        QCOMPARE(status->progress(), 75.0);
        view->dismiss_popup();
        QVERIFY(!view->popup_open());
    }
};

VELMOR_TEST_MAIN(TestTrackDownloadView)
#include "tst_track_download_view.moc"
