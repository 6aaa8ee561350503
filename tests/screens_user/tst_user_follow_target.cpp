// Whom the user screen's follow request names on each form.
#include "screens/user/user_screen.h"

#include <QTest>
#include "support/test_main.h"

using namespace velmor;
using namespace velmor::screens;

// Whom a follow request names, per form.
class TestUserFollowTarget : public QObject {
    Q_OBJECT
private slots:
    // The rows walk the fallback order one step at a time. On GraphQL the permalink comes first,
    // then the username, then the user id 7. On REST both slugs are passed over even when they are
    // set: the account id 102 is taken, and the user id only when there is no account id.
    void follow_target_data() {
        QTest::addColumn<bool>("graphql");
        QTest::addColumn<QString>("permalink");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("has_account");
        QTest::addColumn<QString>("expected");
        QTest::newRow("graphql: permalink") << true << "kit-f" << "kfarrow" << true << "kit-f";
        QTest::newRow("graphql: username") << true << "" << "kfarrow" << true << "kfarrow";
        QTest::newRow("graphql: user id") << true << "" << "" << true << "7";
        QTest::newRow("rest: account id") << false << "kit-f" << "kfarrow" << true << "102";
        QTest::newRow("rest: user id without account") << false << "kit-f" << "kfarrow" << false << "7";
    }
    void follow_target() {
        QFETCH(bool, graphql);
        QFETCH(QString, permalink);
        QFETCH(QString, username);
        QFETCH(bool, has_account);
        QFETCH(QString, expected);
        VelmorUser u;
        u.user_id = 7;
        if (has_account) u.account_id = 102;
        // An empty column leaves the field as a new record has it, so the fallback rows test a
        // field that was not given.
        if (!permalink.isEmpty()) u.permalink = permalink.toStdString();
        if (!username.isEmpty()) u.username = username.toStdString();
        QCOMPARE(UserScreen::follow_target(u, graphql), expected);
    }
};

// follow_target is called on the class with a plain record, so no window is needed.
VELMOR_TEST_GUILESS_MAIN(TestUserFollowTarget)
#include "tst_user_follow_target.moc"
