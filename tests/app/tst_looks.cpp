// The gate of the looks: every QML file of every module of the application (Velmor.Uix,
// Velmor.Screens, Velmor.App) compiles and is created without a single QML warning or error. The
// files are found by listing the modules' resources (:/Velmor/...) at run time, so a new look
// joins the gate by itself. Each look is created the way the application creates it: an item
// inside a window, a window look (ApplicationWindow) as its own window, with the few required
// properties a look needs given below. Every look can be created alone this way, so none is only
// compiled.
#include "core/resources.h"
#include "screens/setup/info_view.h"
#include "support/log_capture.h"
#include "support/look_window.h"
#include "support/testkit.h"
#include "uix/input/value_field.h"

#include <QDirIterator>
#include <QQmlContext>
#include <QQuickStyle>
#include "support/test_main.h"
#include <functional>
#include <map>
#include <memory>

#include "app/app_plugins.h"

using velmor::testing::LogCapture;
using velmor::testing::LookWindow;

namespace {

// What a look needs beyond a parent to be created alone: its required properties, built in the
// window the look goes into. They are set before the look joins the window, as its owner's
// bindings would be (a look that takes focus runs its handlers at once).
using InitialProperties = std::function<QVariantMap(LookWindow&)>;

const std::map<QString, InitialProperties>& required_properties() {
    static const std::map<QString, InitialProperties> needs = {
        // The editor of a value field: made by ValueField for itself.
        {"Velmor/Uix/FieldEditor.qml",
         [](LookWindow& w) {
             return QVariantMap{{"control", QVariant::fromValue(w.add<velmor::uix::ValueField>("Velmor.Uix", "ValueField"))}};
         }},
        // The body of a setup page: made by each page for itself.
        {"Velmor/Screens/InfoViewBody.qml",
         [](LookWindow& w) {
             return QVariantMap{{"view", QVariant::fromValue(new velmor::screens::InfoView(w.content()))}};
         }},
        // The rows of the editor lists: their roles, given by the list's model.
        {"Velmor/Gauges/TextValueRow.qml",
         [](LookWindow&) { return QVariantMap{{"index", 0}, {"key", "0"}, {"value", "N"}}; }},
        {"Velmor/Dashboard/AlertRuleSummaryView.qml",
         [](LookWindow&) {
             return QVariantMap{{"index", 0},           {"range_text", "50 -> "}, {"preview_title", "Set Gauge Color"},
                                {"preview_color", QColor(Qt::red)}, {"action_count", 1}, {"rule_enabled", true},
                                {"is_first", true},     {"is_last", true}};
         }},
        {"Velmor/Dashboard/AlertActionSummaryView.qml",
         [](LookWindow&) { return QVariantMap{{"index", 0}, {"title", "Set Gauge Color"}, {"action_color", QColor(Qt::red)}}; }},
        // The application's window and the start-up error: given by the application.
        {"Velmor/App/qml/Main.qml", [](LookWindow&) { return QVariantMap{{"window_size", QSize(1200, 675)}}; }},
        {"Velmor/App/qml/StartupError.qml",
         [](LookWindow&) { return QVariantMap{{"message", QStringLiteral("The base folder is missing")}}; }},
    };
    return needs;
}

// Every .qml file below :/Velmor, as its resource path without the leading ":/".
QStringList module_looks() {
    QStringList out;
    QDirIterator it(QStringLiteral(":/Velmor"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next().mid(2);
    out.sort();
    return out;
}

// Lets the look settle: queued calls, deferred deletions and one rendered frame of the window.
void settle(QQuickWindow* window) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (window) (void)window->grabWindow();
    QCoreApplication::processEvents();
}

}  // namespace

class TestLooks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        velmor::set_base_dir(velmor::testing::build_base_dir());
    }

    // The listing finds the looks of all three modules (a broken resource prefix would leave the
    // gate with nothing to check).
    void every_module_is_listed() {
        const QStringList looks = module_looks();
        for (const char* look : {"Velmor/Uix/NewIconButton.qml", "Velmor/Screens/AppMainFrame.qml", "Velmor/App/qml/Main.qml"})
            QVERIFY2(looks.contains(QLatin1String(look)), look);
        for (const auto& need : required_properties()) QVERIFY2(looks.contains(need.first), qPrintable(need.first));
    }

    void look_loads_without_warnings_data() {
        QTest::addColumn<QString>("look");
        for (const QString& look : module_looks()) QTest::newRow(qPrintable(look)) << look;
    }
    void look_loads_without_warnings() {
        QFETCH(QString, look);

        QStringList warnings;
        {
            LogCapture capture;
            {
                LookWindow w({1200, 675});
                QVERIFY(w.exposed());

                QQmlComponent component(&w.engine, QUrl(QStringLiteral("qrc:/") + look));
                QVERIFY2(component.status() == QQmlComponent::Ready, qPrintable(component.errorString()));

                const auto need = required_properties().find(look);
                const QVariantMap initial = need == required_properties().end() ? QVariantMap() : need->second(w);
                // Declared after the window: the look goes before the window and what it was given,
                // as it does with its owner.
                std::unique_ptr<QObject> created(component.beginCreate(w.engine.rootContext()));
                QVERIFY2(created, qPrintable(component.errorString()));
                if (!initial.isEmpty()) component.setInitialProperties(created.get(), initial);
                if (auto* item = qobject_cast<QQuickItem*>(created.get())) item->setParentItem(w.content());
                component.completeCreate();
                QVERIFY2(component.errors().isEmpty(), qPrintable(component.errorString()));

                settle(w.get());
                if (auto* own_window = qobject_cast<QQuickWindow*>(created.get())) settle(own_window);
                created.reset();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            warnings = LogCapture::warnings();
        }
        QVERIFY2(warnings.isEmpty(), qPrintable(look + " warned:\n" + warnings.join('\n')));
    }
};

VELMOR_TEST_MAIN(TestLooks)
#include "tst_looks.moc"
