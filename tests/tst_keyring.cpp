// The real program when the Secret Service is missing or locked: it starts at once, the
// user name works, and the password is never written in the clear.

#include "PrivateKeyring.h"
#include "ProgramRunner.h"
#include "StandInSite.h"
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Drives the real program through simulated clicks and keys and judges it by the text of its
// settings file. The site is started once and lent to both tests, while each test makes its own
// program runner, so no settings pass between them. One test points the program at a bus that does
// not exist. The other lets it seal a password with the keyring open, locks the keyring, and
// starts the same runner again.
const QPoint UserBox(64 + 60, 46 + 10);
// Points inside the two edit boxes, as offsets in the main window: a box's left and top plus 60
// and 10. The password box starts at 248, 46, so the click lands on 308, 56. If the layout moves,
// these must move too.
const QPoint PasswordBox(248 + 60, 46 + 10);

} // namespace

class TestKeyring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void noSecretService();
    void lockedKeyring();

private:
    void typeInto(ProgramRunner &program, QPoint box, const QString &text, bool leave);

    StandInSite m_site;
};

void TestKeyring::initTestCase()
{
    QVERIFY(m_site.start());
    m_site.page(StandInSite::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));
}

// Replaces a box's content as a user would: ctrl+a selects the old text, so the typing overwrites
// it. With leave set, Tab takes the focus away; without it the box keeps the focus, and what is
// saved then was saved without leaving it.
void TestKeyring::typeInto(ProgramRunner &program, QPoint box, const QString &text, bool leave)
{
    program.click(program.mainWindow(), box.x(), box.y());
    program.key(program.mainWindow(), QStringLiteral("ctrl+a"));
    program.type(program.mainWindow(), text);
    if (leave)
        program.key(program.mainWindow(), QStringLiteral("Tab"));
    TestSupport::wait(500);
}

void TestKeyring::noSecretService()
{
    ProgramRunner program;
    program.setSites(m_site.config());
    program.setSetting(QStringLiteral("UserName"), QStringLiteral("old"));
    // No socket exists at this path, so every connection to the session bus fails.
    program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    QVERIFY(program.start());
    QVERIFY2(program.elapsedSinceStartMs() < 8000, qPrintable(QString::number(program.elapsedSinceStartMs())));

    typeInto(program, UserBox, QStringLiteral("newname"), true);
    typeInto(program, PasswordBox, QStringLiteral("hunter22"), false);
    // The stored name starts as "old", so finding "newname" proves that settings are still written
    // without a keyring. Only then does the absence of a password mean anything.
    KTRY_VERIFY(program.settingsText().contains(QLatin1String("UserName=newname")), 3000);
    QVERIFY(!program.settingsText().contains(QLatin1String("PSW")));
    QVERIFY(!program.settingsText().contains(QLatin1String("hunter22")));
    QVERIFY(program.isRunning());
}

void TestKeyring::lockedKeyring()
{
    // Declared outside the inner block, so the program is destroyed before the keyring it talks
    // to.
    PrivateKeyring keyring;
    QVERIFY(keyring.start());
    QString sealed;
    {
        // First run, keyring open: the key is made and the password stored sealed.
        ProgramRunner program;
        program.setSites(m_site.config());
        program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), keyring.address());
        QVERIFY(program.start());
        typeInto(program, UserBox, QStringLiteral("member01"), true);
        typeInto(program, PasswordBox, QStringLiteral("first-pw"), false);
        KTRY_VERIFY(program.settingsText().contains(QLatin1String("PSW=sealed:v1:")), 5000);
        // Keeps the rest of the line after "PSW=": from "PSW=sealed:v1:abc", a newline and more
        // settings, it takes "sealed:v1:abc".
        sealed = program.settingsText().section(QStringLiteral("PSW="), 1).section(QLatin1Char('\n'), 0, 0);
        QVERIFY(!program.settingsText().contains(QLatin1String("first-pw")));

        // The next run, keyring locked: it starts at once and never writes the password.
        QCOMPARE(keyring.lock(), 0);
        program.closeWindow(program.mainWindow());
        QCOMPARE(program.waitForExit(10000), 0);
        QVERIFY(program.start());
        QVERIFY2(program.elapsedSinceStartMs() < 8000, qPrintable(QString::number(program.elapsedSinceStartMs())));
        // The keyring asks once to be unlocked; the user declines.
        QString prompt;
        // The tool prints the ids of matching visible windows, so empty output means no prompt
        // yet. The assignment sits inside the condition so that each retry searches again.
        KTRY_VERIFY(!(prompt = TestSupport::runTool(QStringLiteral("xdotool"),
                          { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                              QStringLiteral("gcr-prompter") })
                                   .trimmed())
                         .isEmpty(),
            10000);
        TestSupport::wait(500);
        // No window is named, so the key goes to whichever has the focus; the wait before it gives
        // the prompt time to take it.
        TestSupport::runTool(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Escape") });
        KTRY_VERIFY(TestSupport::runTool(QStringLiteral("xdotool"),
                        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                            QStringLiteral("gcr-prompter") })
                        .trimmed()
                        .isEmpty(),
            10000);
        QVERIFY(program.isRunning());
        typeInto(program, UserBox, QStringLiteral("member02"), true);
        typeInto(program, PasswordBox, QStringLiteral("second-pw"), false);
        KTRY_VERIFY(program.settingsText().contains(QLatin1String("UserName=member02")), 3000);
        const QString text = program.settingsText();
        QVERIFY(!text.contains(QLatin1String("second-pw")));
        QVERIFY(!text.contains(QLatin1String("first-pw")));
        QVERIFY(text.contains(QStringLiteral("PSW=") + sealed)); // the old sealed value, untouched
        QVERIFY(program.isRunning());
    }
}

KESTROVA_TEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
