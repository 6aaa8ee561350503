// The credential-store facade without a keyring: the in-memory fake and its failure switches,
// the installed store, and the system store when no Secret Service can be reached (it must say
// so, and must never fall back to a plain file). The real Secret Service is exercised by
// keyring_integration (run_with_keyring.sh).
#include "platform/fake_keystore.h"
#include "platform/keystore.h"
#include "support/testkit.h"

#include <QDirIterator>
#include <QTimer>
#include "support/test_main.h"
#include <future>

using namespace velmor;
using velmor::testing::TempDir;

namespace {

const std::string kService = "quorvane.VelmorApp";

using Kind = KeyStoreError::Kind;

// Runs fn and gives the kind of the KeyStoreError it raised (nullopt when none).
template <typename F>
std::optional<Kind> failure_of(F fn) {
    try {
        fn();
    } catch (const KeyStoreError& e) {
        return e.error_kind();
    }
    return std::nullopt;
}

}  // namespace

class TestKeyStore : public QObject {
    Q_OBJECT
private:
    TempDir home_;

private slots:
    void initTestCase() {
        // No session bus and no keyring reachable, whatever the machine runs: the system store
        // must not reach the developer's own keyring from this test.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("XDG_RUNTIME_DIR", home_.path().toUtf8() + "/runtime");
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8() + "/.config");
        qputenv("XDG_DATA_HOME", home_.path().toUtf8() + "/.local/share");
        QVERIFY(QDir(home_.path()).mkdir(QStringLiteral("runtime")));
    }

    void fake_round_trip() {
        FakeKeyStore store;
        QVERIFY(store.available());
        QCOMPARE(store.get_password(kService, "legacy_token"), std::nullopt);
        store.set_password(kService, "legacy_token", "abc");
        store.set_password(kService, "legacy_refresh_token", "");
        store.set_password("quorvanes.velmor_api.velmor_app", "legacy_token", "older");
        QCOMPARE(store.get_password(kService, "legacy_token"), std::optional<std::string>("abc"));
        // An empty value is a value, not an absent entry.
        QCOMPARE(store.get_password(kService, "legacy_refresh_token"), std::optional<std::string>(""));
        store.set_password(kService, "legacy_token", "def");
        QCOMPARE(store.get_password(kService, "legacy_token"), std::optional<std::string>("def"));
        store.delete_password(kService, "legacy_token");
        store.delete_password(kService, "legacy_token");  // absent: no error
        QCOMPARE(store.get_password(kService, "legacy_token"), std::nullopt);
        QCOMPARE(store.value("quorvanes.velmor_api.velmor_app", "legacy_token"), std::optional<std::string>("older"));
        QCOMPARE(store.entries().size(), size_t(2));
        // Every call is counted and recorded in order (value() and entries() are no calls).
        QCOMPARE(store.call_count(), 11);
        QCOMPARE(store.write_count(), 6);
        const std::vector<std::string> calls = store.calls();
        QCOMPARE(calls.size(), size_t(11));
        QCOMPARE(calls[1], std::string("set legacy_token"));
        QCOMPARE(calls[8], std::string("delete legacy_token"));
        store.reset_counts();
        QCOMPARE(store.call_count(), 0);
        QVERIFY(store.calls().empty());
    }

    void fake_failures_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("read");   // -1: succeeds, else the Kind raised
        QTest::addColumn<int>("write");
        QTest::addColumn<int>("other_key_write");
        QTest::addColumn<bool>("available");
        QTest::newRow("unavailable") << "unavailable" << int(Kind::Unavailable) << int(Kind::Unavailable)
                                     << int(Kind::Unavailable) << false;
        QTest::newRow("reads fail") << "reads" << int(Kind::Failed) << -1 << -1 << true;
        QTest::newRow("writes fail") << "writes" << -1 << int(Kind::Failed) << int(Kind::Failed) << true;
        QTest::newRow("one key fails") << "key" << int(Kind::Failed) << int(Kind::Failed) << -1 << true;
        // A store that answers reads but has no keyring to write to, and a dismissed prompt.
        QTest::newRow("writes unreachable") << "writes_unreachable" << -1 << int(Kind::Unavailable)
                                            << int(Kind::Unavailable) << true;
        QTest::newRow("user denies") << "denies" << -1 << int(Kind::Denied) << int(Kind::Denied) << true;
    }
    void fake_failures() {
        QFETCH(QString, mode);
        QFETCH(int, read);
        QFETCH(int, write);
        QFETCH(int, other_key_write);
        QFETCH(bool, available);
        FakeKeyStore store;
        store.set_password(kService, "token", "kept");
        if (mode == "unavailable") store.set_unavailable(true);
        if (mode == "reads") store.set_fail_reads(true);
        if (mode == "writes") store.set_fail_writes(true);
        if (mode == "key") store.fail_key("token");
        if (mode == "writes_unreachable") store.set_writes_unreachable(true);
        if (mode == "denies") store.set_user_denies(true);

        auto as_int = [](std::optional<Kind> kind) { return kind ? int(*kind) : -1; };
        QCOMPARE(as_int(failure_of([&] { store.get_password(kService, "token"); })), read);
        QCOMPARE(as_int(failure_of([&] { store.set_password(kService, "token", "new"); })), write);
        QCOMPARE(as_int(failure_of([&] { store.delete_password(kService, "token"); })), write);
        QCOMPARE(as_int(failure_of([&] { store.set_password(kService, "token_type", "Bearer"); })), other_key_write);
        QCOMPARE(store.available(), available);
        QCOMPARE(store.call_count(), 5);  // failed calls count too
        // A refused write changes nothing.
        if (write != -1) QCOMPARE(store.value(kService, "token"), std::optional<std::string>("kept"));
        store.clear_failures();
        QVERIFY(store.available());
        store.set_password(kService, "token", "again");
        QCOMPARE(store.get_password(kService, "token"), std::optional<std::string>("again"));
    }

    void installed_store_is_scoped() {
        KeyStore* system = &KeyStore::instance();
        QVERIFY(dynamic_cast<SystemKeyStore*>(system));
        FakeKeyStore fake;
        {
            ScopedKeyStore scope(fake);
            QCOMPARE(&KeyStore::instance(), static_cast<KeyStore*>(&fake));
            KeyStore::instance().set_password(kService, "token", "t");
            QCOMPARE(fake.value(kService, "token"), std::optional<std::string>("t"));
        }
        QCOMPARE(&KeyStore::instance(), system);
    }

    // Without a session bus every call says that no store is reachable, from the GUI thread
    // and from a worker alike, and nothing lands in a plain file instead.
    void system_store_without_keyring_data() {
        QTest::addColumn<bool>("on_worker");
        QTest::newRow("GUI thread") << false;
        QTest::newRow("worker thread") << true;
    }
    void system_store_without_keyring() {
        QFETCH(bool, on_worker);
        SystemKeyStore store(20000);
        auto calls = [&store] {
            std::vector<std::optional<Kind>> kinds;
            kinds.push_back(failure_of([&] { store.set_password(kService, "legacy_token", "s3cret-token-value"); }));
            kinds.push_back(failure_of([&] { store.get_password(kService, "legacy_token"); }));
            kinds.push_back(failure_of([&] { store.delete_password(kService, "legacy_token"); }));
            return kinds;
        };
        const auto kinds = on_worker ? std::async(std::launch::async, calls).get() : calls();
        for (const auto& kind : kinds) QCOMPARE(kind, std::optional<Kind>(Kind::Unavailable));
        QVERIFY(!store.available());
        QVERIFY(!SystemKeyStore::on_keystore_thread());

        QDirIterator it(home_.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("s3cret-token-value"), qPrintable(file.fileName()));
        }
    }

    // The caller waits on a future: events queued on the GUI thread do not run during a call.
    void no_nested_event_loop() {
        SystemKeyStore store(20000);
        bool ran = false;
        QTimer::singleShot(0, this, [&ran] { ran = true; });
        QVERIFY(failure_of([&] { store.get_password(kService, "token"); }).has_value());
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    void error_text_names_the_cause() {
        SystemKeyStore store(20000);
        try {
            store.set_password(kService, "token", "value-never-in-messages");
            QFAIL("no error");
        } catch (const KeyStoreError& e) {
            QVERIFY(e.unavailable());
            const std::string text = e.what();
            QVERIFY2(text.starts_with("No credential store is "), e.what());
            QVERIFY(text.find("value-never-in-messages") == std::string::npos);
        }
    }
};

VELMOR_TEST_GUILESS_MAIN(TestKeyStore)
#include "tst_keystore.moc"
