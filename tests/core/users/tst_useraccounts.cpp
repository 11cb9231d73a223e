/*
 * Tests the user-account functions against a fresh database for every test function and every data
 * row. init() builds a TestEnv and seeds three users: an administrator and an ordinary user with
 * hashed passwords, and a user whose password is stored as typed. cleanup() drops the environment
 * afterwards. The static helpers write rows with plain SQL and read counts and stored passwords
 * back, so each test checks what reached the tables and not only what the functions return.
 */
#include "TestSupport.h"

#include "core/common/AppContext.h"
#include "core/common/Password.h"
#include "core/db/Database.h"
#include "core/db/Logon.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"
#include "core/users/UserAccounts.h"

#include <QTest>

using UserAccounts::PasswordChange;

// Users and the rows that hang on a user number: the password change, the refusals that protect
// administrators whoever calls, and the clean-up of rows of users that are gone.
class TestUserAccounts : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    // Inserts straight into the table and skips UserAccounts, always with status '有效'. `stored` is
    // written as given, so callers choose a hash or plain text. An administrator gets '是' in
    // SYS_USER and anyone else gets '否'.
    static void addUser(const QString& id, const QString& name, const QString& stored, bool admin)
    {
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_USER_TABLE(USE_ID,USE_NAME,USE_PASSWORD,SYS_USER,STOP_RIGHT) "
                                     "VALUES(%1,%2,%3,%4,'有效')")
                          .arg(Sql::quote(id), Sql::quote(name), Sql::quote(stored),
                               Sql::quote(admin ? QStringLiteral("是") : QStringLiteral("否"))));
    }
    // SYS_RIGHT_TABLE takes a rights row, and every other table is given the layout columns (form,
    // grid, field, width). The table name goes into the SQL unquoted, so only real table names may
    // be passed.
    static void perUserRow(const QString& table, const QString& id)
    {
        if (table == QLatin1String("SYS_RIGHT_TABLE"))
            TestEnv::exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID,BROWSE_RIGHT) "
                                         "VALUES(%1,1,1,'是')")
                              .arg(Sql::quote(id)));
        else
            TestEnv::exec(QStringLiteral("INSERT INTO %1(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME,FIELD_WIDTH) "
                                         "VALUES(%2,'UserForm','QnNDBGrid1','USE_NAME',80)")
                              .arg(table, Sql::quote(id)));
    }
    // Sums one COUNT per table over SYS_RIGHT_TABLE plus every layout table. When perUserRow has
    // added one row to each of them, the total is 10.
    static int rowsOf(const QString& id)
    {
        int n = 0;
        for (const QString& t : QStringList{QStringLiteral("SYS_RIGHT_TABLE")} + Schema::layoutTables())
            n += TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE USE_ID = %2").arg(t, Sql::quote(id)))
                     .toInt();
        return n;
    }
    static QString stored(const QString& id)
    {
        return TestEnv::value(QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ") +
                              Sql::quote(id));
    }

private slots:
    // Lowers the hashing cost once, before init() hashes any password, so each run of init stays
    // fast.
    void initTestCase() { Password::useMinimalCostForTests(true); }
    void init()
    {
        // A new environment per data row means every row of passwordChange starts from the same
        // three users.
        m_env = std::make_unique<TestEnv>();
        // Stops the test with the environment's own error text if the database could not be set
        // up.
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        addUser(QStringLiteral("001"), QStringLiteral("管理员"), Password::hash(QStringLiteral("abc")), true);
        addUser(QStringLiteral("002"), QStringLiteral("张三"), Password::hash(QStringLiteral("pw2")), false);
        // A row left by an older installation: the password as typed.
        addUser(QStringLiteral("003"), QStringLiteral("李四"), QStringLiteral("old3"), false);
    }
    void cleanup() { m_env.reset(); }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("oldTyped");
        QTest::addColumn<QString>("newTyped");
        QTest::addColumn<QString>("confirmTyped");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("logsOnWith"); // the password that works afterwards

        const int changed = int(PasswordChange::Changed);
        // Each row gives the user, the three typed texts, the expected result code and the
        // password that must log on afterwards.
        QTest::newRow("changed") << "002"
                                 << "pw2"
                                 << "neu"
                                 << "neu" << changed << "neu";
        // Blanks around the old, new and confirmation texts are ignored, so " pw2 " matches and "
        // neu" equals "neu  ".
        QTest::newRow("blanks around every text") << "002"
                                                  << " pw2 "
                                                  << "  neu"
                                                  << "neu  " << changed << "neu";
        QTest::newRow("plain-text row") << "003"
                                        << "old3"
                                        << "x1"
                                        << "x1" << changed << "x1";
        // A text of blanks alone counts as empty, not as a wrong password.
        QTest::newRow("old empty") << "002"
                                   << "   "
                                   << "neu"
                                   << "neu" << int(PasswordChange::OldEmpty) << "pw2";
        QTest::newRow("old wrong") << "002"
                                   << "pw3"
                                   << "neu"
                                   << "neu" << int(PasswordChange::WrongOld) << "pw2";
        // SQL-shaped old passwords must be refused as wrong, so the typed text is compared and
        // never run as a condition.
        QTest::newRow("always-true condition as old") << "002"
                                                      << "' OR '1'='1"
                                                      << "neu"
                                                      << "neu" << int(PasswordChange::WrongOld) << "pw2";
        QTest::newRow("quote as old") << "002"
                                      << "'"
                                      << "neu"
                                      << "neu" << int(PasswordChange::WrongOld) << "pw2";
        QTest::newRow("another user's password") << "002"
                                                 << "abc"
                                                 << "neu"
                                                 << "neu" << int(PasswordChange::WrongOld) << "pw2";
        QTest::newRow("condition on a plain-text row") << "003"
                                                       << "x' OR USE_ID='003"
                                                       << "neu"
                                                       << "neu" << int(PasswordChange::WrongOld) << "old3";
        // No user row at all also yields WrongOld. `logsOnWith` is never used here, because
        // refusals return before the logon checks.
        QTest::newRow("unknown user") << "009"
                                      << "pw2"
                                      << "neu"
                                      << "neu" << int(PasswordChange::WrongOld) << "";
        // A new password of one blank counts as empty even though the confirmation is filled.
        QTest::newRow("new empty") << "002"
                                   << "pw2"
                                   << " "
                                   << "neu" << int(PasswordChange::NewEmpty) << "pw2";
        QTest::newRow("confirmation empty") << "002"
                                            << "pw2"
                                            << "neu"
                                            << "" << int(PasswordChange::ConfirmEmpty) << "pw2";
        // The comparison is case-sensitive: "neu" and "Neu" differ.
        QTest::newRow("confirmation differs") << "002"
                                              << "pw2"
                                              << "neu"
                                              << "Neu" << int(PasswordChange::Mismatch) << "pw2";
        // Quotes in the new password are stored and accepted at logon unchanged.
        QTest::newRow("quotes as the new password") << "002"
                                                    << "pw2"
                                                    << "a'b''c"
                                                    << "a'b''c" << changed << "a'b''c";
    }
    void passwordChange()
    {
        QFETCH(QString, user);
        QFETCH(QString, oldTyped);
        QFETCH(QString, newTyped);
        QFETCH(QString, confirmTyped);
        QFETCH(int, result);
        QFETCH(QString, logsOnWith);
        // Every stored password joined into one string, so a refusal that touches any row, not
        // just this user's, changes the snapshot.
        const QString before = TestEnv::value(QStringLiteral("SELECT GROUP_CONCAT(USE_PASSWORD) FROM SYS_USER_TABLE"));
        QCOMPARE(int(UserAccounts::changePassword(user, oldTyped, newTyped, confirmTyped)), result);
        if (result != int(PasswordChange::Changed)) {
            // A refusal writes nothing, to anyone's row.
            QCOMPARE(TestEnv::value(QStringLiteral("SELECT GROUP_CONCAT(USE_PASSWORD) FROM SYS_USER_TABLE")), before);
            // Every refusal code must come with a non-empty message for the user.
            QVERIFY(!UserAccounts::passwordChangeMessage(PasswordChange(result)).isEmpty());
            return;
        }
        // A successful change always stores a hash, including for user 003, whose row held plain
        // text before.
        QVERIFY(Password::isHash(stored(user)));
        QVERIFY(Logon::findUser(user, logsOnWith).has_value());
        QVERIFY(!Logon::findUser(user, oldTyped).has_value());
        // The other users keep theirs.
        QVERIFY(Logon::findUser(QStringLiteral("001"), QStringLiteral("abc")).has_value());
    }

    void administratorsProtected_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("removable");
        QTest::newRow("administrator") << "001" << false;
        QTest::newRow("ordinary user") << "002" << true;
        // A user with no row cannot be stopped or removed either.
        QTest::newRow("no such user") << "009" << false;
    }
    // Every caller (the window's delete and save, a batch over many users) goes through these.
    void administratorsProtected()
    {
        QFETCH(QString, user);
        QFETCH(bool, removable);
        // Adds dependent rows even for user 009, so a refused removal can be shown to leave them
        // in place.
        for (const QString& t : QStringList{QStringLiteral("SYS_RIGHT_TABLE")} + Schema::layoutTables())
            perUserRow(t, user);
        const int rows = rowsOf(user);
        QString error;
        // Stopping is allowed exactly when removing is, so one flag covers both calls.
        QCOMPARE(UserAccounts::setStatus(user, UserAccounts::Stopped, &error), removable);
        const QString status =
            TestEnv::value(QStringLiteral("SELECT STOP_RIGHT FROM SYS_USER_TABLE WHERE USE_ID = ") + Sql::quote(user));
        // Only the administrator's case checks the exact error and that the stored status stays
        // Active.
        if (user == QLatin1String("001")) {
            QCOMPARE(error, UserAccounts::CannotStop);
            QCOMPARE(status, UserAccounts::Active);
        }
        // Cleared so the error checked below comes from removeUser alone.
        error.clear();
        QCOMPARE(UserAccounts::removeUser(user, &error), removable);
        const int users =
            TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE USE_ID = ") + Sql::quote(user))
                .toInt();
        if (removable) {
            QCOMPARE(users, 0);
            QCOMPARE(rowsOf(user), 0);
        } else {
            QVERIFY(!error.isEmpty());
            QCOMPARE(rowsOf(user), rows); // a refused delete takes nothing with it
        }
        if (user == QLatin1String("001"))
            QCOMPARE(error, UserAccounts::CannotDelete);
        // Whatever the case, the one administrator seeded by init() is still there.
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE SYS_USER = '是'"), QStringLiteral("1"));
    }

    void orphanRowsRemoved()
    {
        // Three users per table: 002 has a user row, while GONE and x'y (with a quote in the
        // number) have none.
        const QStringList tables = QStringList{QStringLiteral("SYS_RIGHT_TABLE")} + Schema::layoutTables();
        QCOMPARE(tables.size(), 10);
        for (const QString& t : tables) {
            perUserRow(t, QStringLiteral("002"));
            perUserRow(t, QStringLiteral("GONE"));
            perUserRow(t, QStringLiteral("x'y"));
        }
        // 10 tables times the 2 numbers without a user row gives 20 deleted rows, and the rows of
        // 002 stay.
        QCOMPARE(UserAccounts::removeOrphanRows(), 20);
        QCOMPARE(rowsOf(QStringLiteral("002")), 10);
        QCOMPARE(rowsOf(QStringLiteral("GONE")), 0);
        QCOMPARE(rowsOf(QStringLiteral("x'y")), 0);
        // A second pass finds nothing left to delete.
        QCOMPARE(UserAccounts::removeOrphanRows(), 0);
    }

    // The window's delete runs the dependent rows inside the user row's transaction: undone together.
    void dependentRowsFollowTheTransaction()
    {
        perUserRow(QStringLiteral("SYS_RIGHT_TABLE"), QStringLiteral("002"));
        perUserRow(QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE"), QStringLiteral("002"));
        {
            // The Transaction object is destroyed at the closing brace without a commit, which
            // undoes everything done inside the block.
            Transaction tx;
            QVERIFY(tx.isActive());
            // The dependent rows go inside the open transaction, so the count read inside the
            // block is already 0.
            QVERIFY(UserAccounts::removeDependentRows(QStringLiteral("002")));
            QCOMPARE(rowsOf(QStringLiteral("002")), 0);
        } // rolled back: the user's delete did not happen
        // After the rollback both of user 002's rows are back.
        QCOMPARE(rowsOf(QStringLiteral("002")), 2);
    }

    void programsAndWhatTheyOffer()
    {
        const QList<UserAccounts::ProgramGroup> groups = UserAccounts::programGroups();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(1).name, QStringLiteral("系统管理"));
        // Programs of the group at index 1, checked by position. The `offers` flags tell which
        // rights the company-name program offers.
        const QList<UserAccounts::Program> programs = UserAccounts::programs(1);
        QCOMPARE(programs.size(), 7);
        const UserAccounts::Program& company = programs.at(5);
        QCOMPARE(company.name, QStringLiteral("单位名称录入编辑"));
        QVERIFY(company.offers[0] && company.offers[3]);
        QVERIFY(!company.offers[4] && !company.offers[5] && !company.offers[6]);
    }
};

// Runs the tests with a core application and no GUI. The moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestUserAccounts)
#include "tst_useraccounts.moc"
