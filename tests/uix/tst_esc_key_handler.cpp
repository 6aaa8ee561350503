// The window's keyboard handlers: most recently bound first, stopping at the first that takes
// the key; the Escape mixin answers Escape only.
#include "uix/behaviors/esc_key_handler.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include "support/test_main.h"

using namespace velmor::uix;

namespace {

struct Esc : EscKeyHandlerBehavior {
    Esc(QString name, bool takes, QStringList* log) : name(std::move(name)), takes(takes), log(log) {}
    bool on_esc_pressed(QQuickWindow*, QKeyEvent*) override {
        *log << name;
        return takes;
    }
    QString name;
    bool takes;
    QStringList* log;
};

// Unbinds itself and binds another handler while a key is dispatched.
struct Rebinder : KeyHandler {
    bool handle_key(QQuickWindow*, QKeyEvent*) override {
        stack->unbind(this);
        stack->bind(added);
        ++calls;
        return false;
    }
    WindowKeyStack* stack = nullptr;
    KeyHandler* added = nullptr;
    int calls = 0;
};

}  // namespace

class TestEscKeyHandler : public QObject {
    Q_OBJECT

private slots:
    void latest_first_until_one_takes_it() {
        QQuickWindow window;
        QStringList log;
        Esc bottom("bottom", true, &log), middle("middle", false, &log), top("top", true, &log);
        bottom.enable_esc_handler(&window);
        middle.enable_esc_handler(&window);
        top.enable_esc_handler(&window);
        top.enable_esc_handler(&window);  // once only
        QCOMPARE(WindowKeyStack::of(&window)->size(), 3);

        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(log, QStringList{"top"});
        top.disable_esc_handler();
        QVERIFY(!top.esc_handler_bound());
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(log, QStringList({"top", "middle", "bottom"}));  // middle declines, bottom takes it
        QTest::keyClick(&window, Qt::Key_Q);
        QCOMPARE(log.size(), 3);  // other keys reach no Escape handler
    }

    void handlers_may_change_the_stack_while_asked() {
        QQuickWindow window;
        QStringList log;
        Esc below("below", true, &log), added("added", true, &log);
        below.enable_esc_handler(&window);
        Rebinder rebinder;
        rebinder.stack = WindowKeyStack::of(&window);
        rebinder.added = &added;
        rebinder.stack->bind(&rebinder);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(rebinder.calls, 1);
        QCOMPARE(log, QStringList{"below"});  // the handler bound meanwhile waits for the next key
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(log, QStringList({"below", "added"}));
        rebinder.stack->unbind(&added);
    }

    // A press that no handler takes passes the stack as an application-wide filter and as the
    // window's own; a filter installed on the window meanwhile (a dialog the key opened) makes Qt
    // ask the window's filters again. Each press is still answered once.
    void a_declined_press_is_answered_once() {
        struct Opener : QObject, KeyHandler {
            QQuickWindow* window = nullptr;
            int calls = 0;
            bool handle_key(QQuickWindow*, QKeyEvent*) override {
                ++calls;
                window->installEventFilter(new QObject(this));
                return false;
            }
        } opener;
        QQuickWindow window;
        opener.window = &window;
        WindowKeyStack::of(&window)->bind(&opener);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(opener.calls, 1);
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(opener.calls, 2);
        WindowKeyStack::of(&window)->unbind(&opener);
    }

    void destroyed_handler_and_window_are_safe() {
        QStringList log;
        auto window = std::make_unique<QQuickWindow>();
        {
            Esc gone("gone", true, &log);
            gone.enable_esc_handler(window.get());
        }
        QCOMPARE(WindowKeyStack::of(window.get())->size(), 0);
        Esc survivor("survivor", true, &log);
        survivor.enable_esc_handler(window.get());
        window.reset();
        survivor.disable_esc_handler();  // its window is gone
        QVERIFY(!survivor.esc_handler_bound());
    }
};

VELMOR_TEST_MAIN(TestEscKeyHandler)
#include "tst_esc_key_handler.moc"
