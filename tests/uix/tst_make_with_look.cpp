// The one way C++ makes a type with its look: the look when there is an engine and its root is
// the type, else the bare type, a stand-in for it, or nothing; always in the parent asked for,
// and a look of another root never left behind. A prepared look is handed its collaborators
// once, in its parent, before it is returned; nothing else is prepared.
#include "uix/button/new_icon_button.h"
#include "uix/qml_factory.h"

#include "support/log_capture.h"
#include "support/test_main.h"
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include "uix/uix_plugins.h"

using namespace velmor;
using velmor::testing::LogCapture;
using velmor::uix::NewIconButton;

namespace {

// What a caller may have made instead of the look.
class StandInButton : public NewIconButton {
public:
    using NewIconButton::NewIconButton;
};

NewIconButton* makelook_make(const QString& bare, QQmlEngine* engine, const QString& look, QQuickItem* parent) {
    const QString module = QStringLiteral("Velmor.Uix");
    if (bare == "stand-in") return uix::make_with_look<NewIconButton, StandInButton>(engine, module, look, parent);
    if (bare == "none") return uix::make_with_look<NewIconButton, uix::NoBareType>(engine, module, look, parent);
    return uix::make_with_look<NewIconButton>(engine, module, look, parent);
}

}  // namespace

class TestMakeWithLook : public QObject {
    Q_OBJECT
private slots:
    void made_data() {
        QTest::addColumn<bool>("with_engine");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("bare");
        QTest::addColumn<QString>("made");  // "look", "bare", "stand-in" or "none"
        QTest::addColumn<bool>("logged");
        QTest::newRow("the look") << true << "NewIconButton" << "same" << "look" << false;
        QTest::newRow("no engine: the bare type") << false << "NewIconButton" << "same" << "bare" << false;
        QTest::newRow("a look of another root: the bare type") << true << "FieldLabel" << "same" << "bare" << true;
        QTest::newRow("no such look: the bare type") << true << "NoSuchLook" << "same" << "bare" << true;
        QTest::newRow("no engine: the stand-in") << false << "NewIconButton" << "stand-in" << "stand-in" << false;
        QTest::newRow("the look before the stand-in") << true << "NewIconButton" << "stand-in" << "look" << false;
        QTest::newRow("no bare type, no engine: none") << false << "NewIconButton" << "none" << "none" << true;
        QTest::newRow("no bare type, another root: none") << true << "FieldLabel" << "none" << "none" << true;
    }
    void made() {
        QFETCH(bool, with_engine);
        QFETCH(QString, look);
        QFETCH(QString, bare);
        QFETCH(QString, made);
        QFETCH(bool, logged);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickItem parent;
        LogCapture log;
        NewIconButton* item = makelook_make(bare, with_engine ? &engine : nullptr, look, &parent);
        QCOMPARE(!LogCapture::warnings().isEmpty(), logged);
        // Whatever was built and not handed over is gone: the parent holds the answer only.
        QCOMPARE(parent.childItems().size(), item ? 1 : 0);
        if (made == "none") {
            QVERIFY(!item);
            return;
        }
        QVERIFY(item);
        QCOMPARE(item->parentItem(), &parent);
        QCOMPARE(item->parent(), &parent);
        const QMetaObject* type = item->metaObject();
        if (made == "look") {
            QVERIFY(type->inherits(&NewIconButton::staticMetaObject));
            QVERIFY(type != &NewIconButton::staticMetaObject);  // the look's own type, built on the C++ one
            QVERIFY(item->findChild<QQuickItem*>("body"));
        } else {
            QCOMPARE(type, &NewIconButton::staticMetaObject);  // moc-less stand-in shares it
            QCOMPARE(dynamic_cast<StandInButton*>(item) != nullptr, made == "stand-in");
        }
    }

    void prepared_data() {
        QTest::addColumn<bool>("with_engine");
        QTest::addColumn<QString>("look");
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("logged");
        QTest::newRow("the look, prepared") << true << "NewIconButton" << true << false;
        QTest::newRow("a look of another root: none, not prepared") << true << "FieldLabel" << false << true;
        QTest::newRow("no such look: none") << true << "NoSuchLook" << false << true;
        QTest::newRow("no engine: none, quietly") << false << "NewIconButton" << false << false;
    }
    void prepared() {
        QFETCH(bool, with_engine);
        QFETCH(QString, look);
        QFETCH(bool, made);
        QFETCH(bool, logged);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickItem parent;
        LogCapture log;
        int prepared = 0;
        bool in_parent = false;
        NewIconButton* item = uix::make_look_prepared<NewIconButton>(
            with_engine ? &engine : nullptr, QStringLiteral("Velmor.Uix"), look, &parent, [&](NewIconButton& b) {
                ++prepared;
                in_parent = b.parentItem() == &parent;
            });
        QCOMPARE(!LogCapture::warnings().isEmpty(), logged);
        QCOMPARE(item != nullptr, made);
        QCOMPARE(prepared, made ? 1 : 0);
        QCOMPARE(in_parent, made);
        QCOMPARE(parent.childItems().size(), made ? 1 : 0);
    }
};

VELMOR_TEST_MAIN(TestMakeWithLook)
#include "tst_make_with_look.moc"
