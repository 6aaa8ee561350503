// The system credential store against a real Secret Service (gnome-keyring on a private D-Bus
// session, started by run_with_keyring.sh): the token fields of a login round-trip, empty values
// stay values, services stay apart, calls work from the GUI thread without a nested event loop
// and from workers, and the secret never lies in a file in plain text.
#include "platform/keystore.h"

#include <QDir>
#include <QDirIterator>
#include <QTimer>
#include "support/qtest_lean.h"
#include <future>

using namespace velmor;

namespace {

const std::string kService = "quorvane.VelmorApp";
const std::string kOlderService = "quorvanes.velmor_api.velmor_app";

}  // namespace

class TestKeyringIntegration : public QObject {
    Q_OBJECT
private:
    SystemKeyStore store_{20000};

private slots:
    void initTestCase() {
        // Only ever against the private keyring of the wrapper, never the user's own.
        const QByteArray home = qgetenv("VELMOR_PRIVATE_KEYRING");
        if (home.isEmpty() || home != qgetenv("HOME"))
            QSKIP("needs a private keyring: run through tests/platform/run_with_keyring.sh (ctest does)");
        QVERIFY2(store_.available(), "the private Secret Service is not reachable");
    }

    void token_fields_round_trip() {
        const std::vector<std::pair<std::string, std::string>> fields = {
            {"graphql_token", "eyJhbGciOiJIUzI1NiJ9.e30.sig"},
            {"graphql_token_type", "JWT"},
            {"graphql_token_created", "1714557600"},
            {"graphql_refresh_token", "r-\xc3\xa9t\xc3\xa9-\xe2\x82\xac"},  // UTF-8 text
            {"graphql_token_expires_at", "0"},
        };
        for (const auto& [key, value] : fields) store_.set_password(kService, key, value);
        for (const auto& [key, value] : fields)
            QCOMPARE(store_.get_password(kService, key), std::optional<std::string>(value));
        // Another store object reaches the same entries.
        SystemKeyStore other;
        QCOMPARE(other.get_password(kService, "graphql_token_type"), std::optional<std::string>("JWT"));
    }

    void empty_value_overwrite_and_delete() {
        store_.set_password(kService, "legacy_refresh_token", "first");
        store_.set_password(kService, "legacy_refresh_token", "");
        QCOMPARE(store_.get_password(kService, "legacy_refresh_token"), std::optional<std::string>(""));
        store_.delete_password(kService, "legacy_refresh_token");
        QCOMPARE(store_.get_password(kService, "legacy_refresh_token"), std::nullopt);
        store_.delete_password(kService, "legacy_refresh_token");  // absent: no error
        QCOMPARE(store_.get_password(kService, "never_written"), std::nullopt);
    }

    void services_stay_apart() {
        store_.set_password(kService, "token", "current");
        store_.set_password(kOlderService, "token", "older");
        QCOMPARE(store_.get_password(kService, "token"), std::optional<std::string>("current"));
        QCOMPARE(store_.get_password(kOlderService, "token"), std::optional<std::string>("older"));
        store_.delete_password(kOlderService, "token");
        QCOMPARE(store_.get_password(kService, "token"), std::optional<std::string>("current"));
    }

    void gui_thread_waits_without_event_loop() {
        bool ran = false;
        QTimer::singleShot(0, this, [&ran] { ran = true; });
        store_.set_password(kService, "token_backend", "graphql");
        QCOMPARE(store_.get_password(kService, "token_backend"), std::optional<std::string>("graphql"));
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    void workers_in_parallel() {
        std::vector<std::future<bool>> workers;
        for (int i = 0; i < 4; ++i) {
            workers.push_back(std::async(std::launch::async, [this, i] {
                const std::string key = "worker_" + std::to_string(i);
                store_.set_password(kService, key, "value " + std::to_string(i));
                return store_.get_password(kService, key) == std::optional<std::string>("value " + std::to_string(i));
            }));
        }
        for (auto& worker : workers) QVERIFY(worker.get());
    }

    void secret_not_stored_in_plain_text() {
        const QByteArray secret = "plain-text-canary-4f2a9c";
        store_.set_password(kService, "token", secret.toStdString());
        QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) continue;  // sockets of the daemon
            ++files;
            QVERIFY2(!file.readAll().contains(secret), qPrintable(file.fileName()));
        }
        QVERIFY(files > 0);  // the keyring file itself
        QCOMPARE(store_.get_password(kService, "token"), std::optional<std::string>(secret.toStdString()));
    }
};

QTEST_GUILESS_MAIN(TestKeyringIntegration)
#include "keyring_integration.moc"
