// Pure rules, without windows: the interval box's numbers, the daily window, the platform
// choice, the autostart entry's command line, and which addresses belong to the
// recruitment site.

#include "AccountBoundary.h"
#include "Clock.h"
#include "CommandLine.h"
#include "LoginGuard.h"
#include "NextRefresh.h"
#include "PlatformChoice.h"
#include "RefreshDays.h"
#include "RefreshStatus.h"
#include "RunRules.h"
#include "SecretForms.h"
#include "SessionOwner.h"
#include "SiteConfig.h"
#include "TimeOfDay.h"
#include "WholeNumber.h"
#include "support/ReadmeNumbers.h"
#ifdef Q_OS_LINUX
#include "XdgAutostart.h"
#endif

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <limits>

// Checks rules that need no window by feeding rows of inputs to them and comparing the results
// with expected values. Where a slot has a companion ending in _data, Qt Test runs the companion
// first to fill a table, then runs the slot once for each row, and QFETCH reads that row's columns
// by name. The two schedule checks also work their answer out a second time by plain stepping, so
// a wrong row and a wrong rule show up separately. Checks that touch files do so in temporary
// folders, and those that change PATH or the clock put it back through a scope guard, because a
// failing QVERIFY or QCOMPARE returns from the slot at once.
class TestRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with its table by name alone, so both names have to be changed
    // together. Column names are matched as text at run time too: a misspelt one compiles and then
    // fails in QFETCH.
    void intervalText_data();
    void intervalText();
    void dailyWindow_data();
    void dailyWindow();
    void platformChoice_data();
    void platformChoice();
    void drawingChoice_data();
    void drawingChoice();
#ifdef Q_OS_LINUX
    // The include of XdgAutostart.h, these declarations and the definitions further down stand
    // under the same condition, so they have to change together.
    void autostartCommandLine_data();
    void autostartCommandLine();
#endif
    void hostSetting_data();
    void hostSetting();
    void recruitmentSite_data();
    void recruitmentSite();
    void nextRefresh_data();
    void nextRefresh();
    void nextRefreshIsWorkedOutAtOnce_data();
    void nextRefreshIsWorkedOutAtOnce();
    void drawnRefresh_data();
    void drawnRefresh();
    void refreshDays_data();
    void refreshDays();
    void comingMoments_data();
    void comingMoments();
    void loginStep_data();
    void loginStep();
    void runOutcome_data();
    void runOutcome();
    void refreshAnswer_data();
    void refreshAnswer();
    void answerWords_data();
    void answerWords();
    void passwordNeverKept_data();
    void passwordNeverKept();
    void requestsWithTheAccount_data();
    void requestsWithTheAccount();
    void sessionOwnerOutlivesTheProgram();
    void loginBudgetIsShared_data();
    void loginBudgetIsShared();
    void loginBudgetOutlivesTheProgram_data();
    void loginBudgetOutlivesTheProgram();
    void qtOptionsReachQt_data();
    void qtOptionsReachQt();
    void rowOptions_data();
    void rowOptions();
    void historyOption_data();
    void historyOption();
    void troubleIsToldOncePerSpell_data();
    void troubleIsToldOncePerSpell();
};

// Expected values are milliseconds: 15 minutes times 60000 gives 900000. The decimal and the hex
// spellings of fifteen must all land on that same number.
void TestRules::intervalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval"); // -1: the interval stays as it was

    QTest::newRow("decimal") << "15" << 900000;
    QTest::newRow("leading blanks") << "  15" << 900000;
    QTest::newRow("plus sign") << "+15" << 900000;
    QTest::newRow("dollar hex") << "$F" << 900000;
    QTest::newRow("0x hex") << "0x0F" << 900000;
    QTest::newRow("0X hex, mixed case") << "0X0f" << 900000;
    QTest::newRow("largest the arrows reach") << "6000" << 360000000;
    // Zero is an accepted number and yields the interval 0, which is not the same as -1, where the
    // text is turned down and the old interval stays.
    QTest::newRow("zero stops") << "0" << 0;
    // Blanks are tolerated in front of the number but not behind it, so this row and the one with
    // leading blanks have different results.
    QTest::newRow("trailing blank") << "15 " << -1;
    QTest::newRow("fraction") << "1.5" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("letters") << "abc" << -1;
    QTest::newRow("sign alone") << "-" << -1;
    QTest::newRow("hex prefix alone") << "$" << -1;
    QTest::newRow("negative is ignored") << "-3" << -1;
    // Thirty-two one bits are -1 as a signed 32-bit number, so this row ends the same way as the
    // plain -3 above it.
    QTest::newRow("negative hex is ignored") << "$FFFFFFFF" << -1;
    QTest::newRow("past 32 bits is not a number") << "99999999999" << -1;
    // 35791 minutes are 2147460000 ms, which still fits a signed 32-bit int (at most 2147483647);
    // 35792 minutes would be 2147520000 and would not. Larger numbers of minutes are therefore
    // held at 35791 instead of being refused.
    QTest::newRow("past the timer's range is clamped") << "40000" << 35791 * 60000;
    QTest::newRow("largest 32-bit number is clamped") << "2147483647" << 35791 * 60000;
    // These characters count as digits in Unicode, but the parser is expected to take ASCII digits
    // alone.
    QTest::newRow("full-width digits") << "１５" << -1;
}

// Chains the two steps that the typed text goes through: text to a whole number, then minutes to
// milliseconds. Either step may give nothing, and both cases end as -1, so a row does not tell
// which of the two turned the text down.
void TestRules::intervalText()
{
    QFETCH(QString, text);
    QFETCH(int, interval);
    const std::optional<int> minutes = WholeNumber::parse(text);
    // The second step runs only on a parsed number; dereferencing an empty optional would be
    // undefined behaviour.
    const std::optional<int> ms = minutes ? TimeOfDay::intervalForMinutes(*minutes) : std::nullopt;
    QCOMPARE(ms.value_or(-1), interval);
}

// The window includes both of its ends and is compared in whole seconds. A start later than the
// end makes an empty window, not one that runs over midnight.
void TestRules::dailyWindow_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("inside");

    const QTime s(8, 30, 0), e(17, 30, 0);
    QTest::newRow("just before the start") << s << e << QTime(8, 29, 59) << false;
    QTest::newRow("at the start") << s << e << QTime(8, 30, 0) << true;
    QTest::newRow("at the end") << s << e << QTime(17, 30, 0) << true;
    // 17:30:00.900 still belongs to the second 17:30:00 and is inside, while 17:30:01 is outside.
    // A plain comparison with the fraction left in would put both outside.
    QTest::newRow("at the end, fraction of a second later") << s << e << QTime(17, 30, 0, 900) << true;
    QTest::newRow("a second after the end") << s << e << QTime(17, 30, 1) << false;
    // Here the fraction is in the limits: the start is 08:30:00.500 and the moment 08:30:00.000.
    // It counts as inside only if the start's fraction is dropped as well.
    QTest::newRow("ends given with a fraction")
        << QTime(8, 30, 0, 500) << QTime(17, 30, 0, 100) << QTime(8, 30, 0) << true;
    // Taken as a window over midnight, 22:00 to 06:00 would hold both 23:00 and 05:00. The two
    // rows pin down that it holds neither.
    QTest::newRow("overnight window, late") << QTime(22, 0, 0) << QTime(6, 0, 0) << QTime(23, 0, 0) << false;
    QTest::newRow("overnight window, early") << QTime(22, 0, 0) << QTime(6, 0, 0) << QTime(5, 0, 0) << false;
}

void TestRules::dailyWindow()
{
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QTime, now);
    QFETCH(bool, inside);
    // The function takes the moment first and then the limits, whereas the table lists the limits
    // first. All three are QTime, so the compiler would not notice a swap.
    QCOMPARE(TimeOfDay::inDailyWindow(now, start, end), inside);
}

namespace {
// An environment of NAME=value pairs, blank-separated, as the choices read one.
PlatformChoice::Environment environmentOf(const QString &pairs)
{
    // Pairs are split at blanks, so a value in these tables cannot hold a blank itself. The name
    // ends at the first equals sign and the rest is the value, so A=b=c would give A the value
    // b=c.
    QHash<QString, QString> env;
    for (const QString &pair : pairs.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    // The map is captured by value because the returned function is used after this one has ended.
    // A name that is not in the map yields an empty string, the same as a variable set to nothing.
    return [env](const char *name) { return env.value(QLatin1String(name)); };
}
} // namespace

// An empty expected value means that no platform is forced. "xcb" is expected only where the
// environment shows a Wayland session, DISPLAY is set too, and neither the environment nor the
// arguments already name a platform.
void TestRules::platformChoice_data()
{
    QTest::addColumn<QString>("environment"); // NAME=value pairs, blank-separated
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("X11 session") << "DISPLAY=:0 XDG_SESSION_TYPE=x11" << QStringList() << "";
    QTest::newRow("Wayland with XWayland") << "WAYLAND_DISPLAY=wayland-0 DISPLAY=:0" << QStringList() << "xcb";
    // The session type alone is enough to recognise Wayland, even when WAYLAND_DISPLAY is not set.
    QTest::newRow("Wayland by session type") << "XDG_SESSION_TYPE=wayland DISPLAY=:1" << QStringList() << "xcb";
    // Without DISPLAY there is no X server named that the xcb platform could connect to, so it
    // must not be chosen.
    QTest::newRow("Wayland only") << "WAYLAND_DISPLAY=wayland-0" << QStringList() << "";
    QTest::newRow("user's platform") << "WAYLAND_DISPLAY=wayland-0 DISPLAY=:0 QT_QPA_PLATFORM=wayland" << QStringList()
                                     << "";
    // The option has two spellings, the value as an argument of its own or joined with an equals
    // sign, and both must keep the choice from overriding the user.
    QTest::newRow("-platform given") << "WAYLAND_DISPLAY=wayland-0 DISPLAY=:0" << QStringList { "-platform", "wayland" }
                                     << "";
    QTest::newRow("-platform= given") << "WAYLAND_DISPLAY=wayland-0 DISPLAY=:0" << QStringList { "-platform=offscreen" }
                                      << "";
    QTest::newRow("other options") << "WAYLAND_DISPLAY=wayland-0 DISPLAY=:0" << QStringList { "--minimized" } << "xcb";
    QTest::newRow("nothing") << "" << QStringList() << "";
}

void TestRules::platformChoice()
{
    QFETCH(QString, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const QString chosen = PlatformChoice::choose(environmentOf(environment), arguments);
    QCOMPARE(chosen, expected);
}

// Software drawing is chosen when there is no graphics device or when Mesa has been told to draw
// in software. A Qt Quick backend or GL integration set by the user takes precedence over that.
void TestRules::drawingChoice_data()
{
    QTest::addColumn<QString>("environment"); // NAME=value pairs, blank-separated
    QTest::addColumn<bool>("graphicsDevice");
    QTest::addColumn<bool>("software");
    QTest::newRow("no graphics device") << "DISPLAY=:0" << false << true;
    QTest::newRow("a graphics device") << "DISPLAY=:0" << true << false;
    QTest::newRow("Mesa told to draw in software") << "LIBGL_ALWAYS_SOFTWARE=1" << true << true;
    // The value of the variable counts, not its mere presence: with 0 and a graphics device at
    // hand, drawing stays on the device.
    QTest::newRow("Mesa told otherwise") << "LIBGL_ALWAYS_SOFTWARE=0" << true << false;
    // This row and the next have no graphics device, which alone would lead to software drawing.
    // The user's own setting turns that off, hence false in both.
    QTest::newRow("user's Qt Quick backend") << "QT_QUICK_BACKEND=rhi" << false << false;
    QTest::newRow("user's GL integration") << "QT_XCB_GL_INTEGRATION=xcb_egl" << false << false;
}

void TestRules::drawingChoice()
{
    QFETCH(QString, environment);
    QFETCH(bool, graphicsDevice);
    QFETCH(bool, software);
    const PlatformChoice::Drawing chosen = PlatformChoice::chooseDrawing(environmentOf(environment), graphicsDevice);
    // The choice is reduced to software or not, so a row does not tell apart other values that
    // Drawing may have.
    QCOMPARE(chosen == PlatformChoice::Drawing::Software, software);
}

#ifdef Q_OS_LINUX
// Exec and TryExec are written by different rules. Exec is a command line, so it needs quoting and
// doubled percent signs; TryExec is a bare path and needs just the escapes that every string value
// in a desktop entry has.
void TestRules::autostartCommandLine_data()
{
    // "@onpath@" stands for a program that PATH finds under its own name.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec"); // "" where no entry is written
    QTest::addColumn<QString>("tryExec");
    QTest::newRow("plain") << "/opt/kr/kestrova-refresher"
                           << "Exec=/opt/kr/kestrova-refresher --minimized"
                           << "TryExec=/opt/kr/kestrova-refresher";
    // The blank would split the path into two arguments, so Exec puts it in double quotes. TryExec
    // is not split into arguments and stays unquoted.
    QTest::newRow("blank") << "/opt/my apps/kr"
                           << "Exec=\"/opt/my apps/kr\" --minimized"
                           << "TryExec=/opt/my apps/kr";
    // Two layers of escaping meet here. Quoting puts one backslash before the double quote and
    // before the dollar sign, then the escaping of string values doubles each backslash, so two
    // stand before each character in the file. TryExec passes through neither change, as it is not
    // quoted and holds no backslash.
    QTest::newRow("quote and dollar") << "/opt/a\"b$c/kr"
                                      << "Exec=\"/opt/a\\\\\"b\\\\$c/kr\" --minimized"
                                      << "TryExec=/opt/a\"b$c/kr";
    // In Exec a percent sign begins a field code, so a literal one is doubled. TryExec has no
    // field codes, and its percent sign stays single.
    QTest::newRow("percent") << "/opt/100%/kr"
                             << "Exec=/opt/100%%/kr --minimized"
                             << "TryExec=/opt/100%/kr";
    // The newline is written as a backslash and the letter n. A raw one would end the line in the
    // file and leave the rest of the path as a broken line of its own.
    QTest::newRow("newline") << "/opt/a\nb/kr"
                             << "Exec=\"/opt/a\\nb/kr\" --minimized"
                             << "TryExec=/opt/a\\nb/kr";
    QTest::newRow("tab and return") << "/opt/a\tb\rc/kr"
                                    << "Exec=\"/opt/a\\tb\\rc/kr\" --minimized"
                                    << "TryExec=/opt/a\\tb\\rc/kr";
    // One backslash in the path becomes two through quoting and four through the escaping of
    // string values. In TryExec the second layer alone applies, which gives two.
    QTest::newRow("backslash") << "/opt/a\\b/kr"
                               << "Exec=\"/opt/a\\\\\\\\b/kr\" --minimized"
                               << "TryExec=/opt/a\\\\b/kr";
    // An empty program path stands for an executable that cannot be named any more. The empty Exec
    // column sends the check down its separate branch for this case.
    QTest::newRow("no path (deleted while running)") << ""
                                                     << ""
                                                     << "";
    // The full path is not written here: if the program is found under its own name, the entry
    // relies on PATH and holds the bare name in both keys.
    QTest::newRow("found on PATH") << "@onpath@"
                                   << "Exec=kestrova-refresher --minimized"
                                   << "TryExec=kestrova-refresher";
}

// Builds the entry's text for one program path and looks for the two expected lines in it. For the
// row without a path it goes on to check that autostart cannot be switched on.
void TestRules::autostartCommandLine()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QFETCH(QString, tryExec);
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    // PATH belongs to the whole process and later rows read it. The guard puts it back even if a
    // check below fails and returns early.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });
    // The marker is replaced by a real file in a temporary folder, since the folder's name is
    // known only at run time and cannot stand in the table.
    if (program == QLatin1String("@onpath@")) {
        program = bin.filePath(QStringLiteral("kestrova-refresher"));
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // The execute permission matters: a search for programs on PATH passes over files that
        // cannot be run, and the entry would then hold the full path.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The temporary folder goes in front of the old PATH, so that a copy of the program
        // installed on this machine is not found first.
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + oldPath);
    }
    const QByteArray entry = XdgAutostart::entryText(program);
    // No text may come out for an empty path, and switching autostart on must report failure and
    // leave it off, so that an entry that could start nothing does not appear as enabled.
    if (exec.isEmpty()) {
        QVERIFY(entry.isEmpty());
        QTemporaryDir dir;
        XdgAutostart autostart(program, dir.filePath(QStringLiteral("autostart/kestrova-refresher.desktop")));
        QVERIFY(!autostart.setEnabled(true));
        QVERIFY(!autostart.isEnabled());
        return;
    }
    // The text is cut into lines and compared line by line as a whole. A line that merely begins
    // with the expected text, such as one with an extra argument, would not pass.
    const QStringList lines = QString::fromUtf8(entry).split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(exec), entry.constData());
    QVERIFY2(lines.contains(tryExec), entry.constData());
    // Every line of the entry is a group header, a key=value pair or the final empty one.
    for (const QString &line : lines)
        QVERIFY2(
            line.isEmpty() || line.startsWith(QLatin1Char('[')) || line.contains(QLatin1Char('=')), qPrintable(line));
}
#endif

void TestRules::recruitmentSite_data()
{
    QTest::addColumn<QString>("hrHost");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ours");
    QTest::addColumn<QString>("locationHost");
    QTest::newRow("http host") << "hr.kestrova.com"
                               << "http://hr.kestrova.com/cLogin.aspx" << true << "hr.kestrova.com";
    // A setting without https accepts the same host over https as well, so a site that moves to
    // https is still recognised.
    QTest::newRow("moved to https") << "hr.kestrova.com"
                                    << "https://hr.kestrova.com/cLogin.aspx" << true << "hr.kestrova.com";
    QTest::newRow("https setting") << "https://hr.kestrova.com"
                                   << "https://hr.kestrova.com/cLogin.aspx" << true << "https://hr.kestrova.com";
    // The opposite direction is refused: once the setting asks for https, a page over plain http
    // does not count as the site.
    QTest::newRow("https setting, http page refused")
        << "https://hr.kestrova.com"
        << "http://hr.kestrova.com/cLogin.aspx" << false << "https://hr.kestrova.com";
    QTest::newRow("http setting, https page") << "http://hr.kestrova.com"
                                              << "https://hr.kestrova.com/cLogin.aspx" << true << "hr.kestrova.com";
    // Both spellings of an international name must be treated as the same host. The comparison
    // works on the punycode form, which is also the form that the host list gives.
    QTest::newRow("non-ASCII host, page in punycode")
        << "bücher.example"
        << "http://xn--bcher-kva.example/cLogin.aspx" << true << "xn--bcher-kva.example";
    QTest::newRow("punycode setting, page in letters")
        << "xn--bcher-kva.example"
        << "http://bücher.example/cLogin.aspx" << true << "xn--bcher-kva.example";
    QTest::newRow("host in capitals") << "HR.Kestrova.com"
                                      << "http://hr.kestrova.com/cLogin.aspx" << true << "hr.kestrova.com";
    QTest::newRow("port") << "127.0.0.1:8081"
                          << "http://127.0.0.1:8081/cLogin.aspx" << true << "127.0.0.1:8081";
    QTest::newRow("https port") << "https://127.0.0.1:8443"
                                << "https://127.0.0.1:8443/cLogin.aspx" << true << "https://127.0.0.1:8443";
    // The port is part of the identity: another server on the same machine, here 8082 instead of
    // 8081, is not the site.
    QTest::newRow("other port") << "127.0.0.1:8081"
                                << "http://127.0.0.1:8082/cLogin.aspx" << false << "127.0.0.1:8081";
    QTest::newRow("other host") << "hr.kestrova.com"
                                << "https://evil.example/cLogin.aspx" << false << "hr.kestrova.com";
    QTest::newRow("other scheme") << "hr.kestrova.com"
                                  << "ftp://hr.kestrova.com/cLogin.aspx" << false << "hr.kestrova.com";
    // The brackets separate the colons inside the IPv6 address from the colon before the port.
    // They have to survive in the host list for the entry to be readable again.
    QTest::newRow("IPv6 literal with a port") << "[::1]:8080"
                                              << "http://[::1]:8080/cLogin.aspx" << true << "[::1]:8080";
    QTest::newRow("IPv6 literal, other port") << "[::1]:8080"
                                              << "http://[::1]:8081/cLogin.aspx" << false << "[::1]:8080";
    QTest::newRow("IPv6 literal without a port") << "[::1]"
                                                 << "http://[::1]/cLogin.aspx" << true << "[::1]";
    QTest::newRow("the root's slash") << "https://hr.kestrova.com/"
                                      << "https://hr.kestrova.com/cLogin.aspx" << true << "https://hr.kestrova.com";
    // The move from http to https is accepted for the default port alone. With 8443 in the address
    // but not in the setting, the page counts as another server.
    QTest::newRow("odd port on https") << "hr.kestrova.com"
                                       << "https://hr.kestrova.com:8443/cLogin.aspx" << false << "hr.kestrova.com";
}

// A setting that reads becomes a root address with a scheme, a host, perhaps a port, and a single
// slash. The rows after these check that a setting holding anything more is refused as a whole and
// not trimmed to its usable part.
void TestRules::hostSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("root"); // "" where it does not read
    QTest::newRow("name") << "hr.kestrova.com"
                          << "http://hr.kestrova.com/";
    QTest::newRow("blanks around") << "  hr.kestrova.com\t"
                                   << "http://hr.kestrova.com/";
    // The scheme may be in capitals and one slash may follow the host; both are brought to the
    // usual form. The port stays, as 8443 is not the default for https.
    QTest::newRow("https, port, slash") << "HTTPS://127.0.0.1:8443/"
                                        << "https://127.0.0.1:8443/";
    QTest::newRow("IPv6 in brackets") << "[::1]:8080"
                                      << "http://[::1]:8080/";
    QTest::newRow("letters past ASCII") << "bücher.example"
                                        << "http://xn--bcher-kva.example/";
    // Ports 1 and 65535 are the ends of the accepted range; the refused list below holds their
    // neighbours 0 and 65536.
    QTest::newRow("port 1") << "127.0.0.1:1"
                            << "http://127.0.0.1:1/";
    QTest::newRow("port 65535") << "127.0.0.1:65535"
                                << "http://127.0.0.1:65535/";
    // Refused whole: nothing is opened on them, nothing sent.
    for (const char *bad : { "127.0.0.1:70000", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:0",
             "127.0.0.1:", "127.0.0. 1", "hr.kestrova.com/path", "hr.kestrova.com/?q=1", "hr.kestrova.com?q=1",
             "hr.kestrova.com#top", "user:pw@hr.kestrova.com", "user@hr.kestrova.com", "ftp://hr.kestrova.com",
             "javascript:alert(1)", "file:///etc/passwd", "::1", "[::1", "hr.kestrova.com:80:80", "http://",
             "hr\\kestrova.com", "hr.kestrova.com%2f", "", "hr.kestrova.com//" })
        QTest::newRow(bad) << QString::fromUtf8(bad) << QString();
    QTest::newRow("a control character") << QStringLiteral("hr.kestrova.com\u0001") << QString();
    // The NUL is joined in as a QChar because the rows above go through const char pointers, where
    // a NUL would end the text and the row would test "hr.kes" instead.
    QTest::newRow("a NUL") << QString(QStringLiteral("hr.kes") + QChar(0) + QStringLiteral("trova.com")) << QString();
}

// Reads one setting by itself and then uses it for all three hosts of a configuration. This shows
// that refusal by the reader and refusal by the configuration go together.
void TestRules::hostSetting()
{
    QFETCH(QString, setting);
    QFETCH(QString, root);
    const std::optional<QUrl> read = SiteConfig::readHost(setting);
    // A setting that does not read gives a null string here. QString treats null and empty as
    // equal, so it matches the empty expected column.
    QCOMPARE(read ? read->toString(QUrl::FullyEncoded) : QString(), root);
    // What does not read is no host of the site's: no page of any port counts as its own.
    const SiteConfig sites { setting, setting, setting };
    if (root.isEmpty()) {
        // The same text fills all three places, so each of the three must be reported as
        // unreadable.
        QCOMPARE(sites.unreadable().size(), 3);
        QVERIFY(!sites.opens(false) && !sites.opens(true));
        for (const char *page : { "http://127.0.0.1/cLogin.aspx", "http://127.0.0.1:80/", "http://hr.kestrova.com/" })
            QVERIFY2(!sites.isRecruitmentSite(QUrl(QString::fromLatin1(page))), page);
        // Either the list names no host, or the start page itself does not count as the site. In
        // both cases a refused setting leaves no address on which the account could be used.
        QVERIFY(sites.recruitmentHosts().join(QString()).isEmpty() || !sites.isRecruitmentSite(sites.hrStartPage()));
    } else {
        QVERIFY(sites.unreadable().isEmpty());
        QVERIFY(sites.isRecruitmentSite(read->resolved(QUrl(QStringLiteral("/cLogin.aspx")))));
    }
}

// Puts the row's host into the first place of the configuration and fixed names into the other
// two, so that the recruitment host is the one thing that varies.
void TestRules::recruitmentSite()
{
    QFETCH(QString, hrHost);
    QFETCH(QString, url);
    QFETCH(bool, ours);
    QFETCH(QString, locationHost);
    const SiteConfig sites { hrHost, QStringLiteral("www.kestrova.com"), QStringLiteral("www.vlok.net") };
    QCOMPARE(sites.isRecruitmentSite(QUrl(url)), ours);
    // value(0) gives an empty string when the list is empty, so a missing host shows up as a
    // failed comparison and not as an access past the end.
    QCOMPARE(sites.recruitmentHosts().value(0), locationHost);
    // The expected scheme is taken from the row's own text, and this prefix test is
    // case-sensitive, so the rows here spell https in small letters.
    QCOMPARE(sites.hrStartPage().scheme(),
        hrHost.startsWith(QLatin1String("https")) ? QStringLiteral("https") : QStringLiteral("http"));
}

namespace {
// A fixed zone is used so that the results do not depend on where the machine stands, and this one
// has both clock changes that the rows need. The static object is built once and lives until the
// program ends, so returning a reference to it is sound.
const QTimeZone &berlin()
{
    // Berlin's clocks went forward at 02:00 on 2026-03-29 and back at 03:00 on 2026-10-25.
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

// Reads the digits as a wall-clock time in Berlin. setTimeZone keeps the digits and changes the
// zone they belong to; toTimeZone would keep the moment instead and shift the digits by the
// machine's own offset.
QDateTime inBerlin(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeZone(berlin());
    return t;
}

// Turns a moment into Berlin's wall-clock time for comparison with the table. No moment becomes an
// empty string, the table's sign for none, and fractions of a second are dropped.
QString berlinText(const std::optional<QDateTime> &t)
{
    return t ? t->toTimeZone(berlin()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}
} // namespace

// Ticks lie at whole multiples of the interval after the last one. The expected answer is the
// first tick that is later than now, lies in the window with both ends included, and falls on a
// day that is switched on.
void TestRules::nextRefresh_data()
{
    QTest::addColumn<QString>("lastTick");
    QTest::addColumn<qint64>("intervalMinutes");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("next"); // "" for none
    const QTime morning(8, 30), evening(17, 30);
    const QString all = QStringLiteral("1-7");
    QTest::newRow("inside the window") << "2026-12-14 14:03:00" << qint64(30) << morning << evening << all
                                       << "2026-12-14 14:10:00"
                                       << "2026-12-14 14:33:00";
    // The count goes from the last tick and not from now: 09:00 plus 13 times 10 minutes is 11:10.
    // Counting from 11:05 would wrongly give 11:15.
    QTest::newRow("several ticks later") << "2026-12-14 09:00:00" << qint64(10) << morning << evening << all
                                         << "2026-12-14 11:05:00"
                                         << "2026-12-14 11:10:00";
    QTest::newRow("the end itself counts")
        << "2026-12-14 17:00:00" << qint64(30) << morning << evening << all << "2026-12-14 17:10:00"
        << "2026-12-14 17:30:00";
    // The ticks keep their rhythm through the night. The 90th after 17:25 is at 08:25, just before
    // the window opens, and the 91st is at 08:35.
    QTest::newRow("past the end: the first tick in tomorrow's window")
        << "2026-12-14 17:25:00" << qint64(10) << morning << evening << all << "2026-12-14 17:26:00"
        << "2026-12-15 08:35:00";
    QTest::newRow("before the start: the first tick in today's window")
        << "2026-12-14 06:00:00" << qint64(60) << morning << evening << all << "2026-12-14 06:01:00"
        << "2026-12-14 09:00:00";
    QTest::newRow("start after end: never")
        << "2026-12-14 12:00:00" << qint64(10) << evening << morning << all << "2026-12-14 12:01:00"
        << "";
    QTest::newRow("interval 0: stopped") << "2026-12-14 12:00:00" << qint64(0) << morning << evening << all
                                         << "2026-12-14 12:01:00"
                                         << "";
    // 35791 minutes are 24 days, 20 hours and 31 minutes. From noon on 14 December that leads to
    // 08:31 on 8 January, which happens to lie one minute inside the window.
    QTest::newRow("the longest interval")
        << "2026-12-14 12:00:00" << qint64(TimeOfDay::MaxMinutes) << morning << evening << all << "2026-12-14 12:01:00"
        << "2027-01-08 08:31:00";
    // With exactly one day between ticks the time of day does not move on: it stays at 20:00, or
    // 21:00 while summer time lasts, and both are outside the window. The search has to end with
    // nothing and not go on for good.
    QTest::newRow("a whole day's interval outside the window: never")
        << "2026-12-14 20:00:00" << qint64(24 * 60) << morning << evening << all << "2026-12-14 20:01:00"
        << "";
    // Intervals are real elapsed time. Fifteen hours after 17:20 would read 08:20, but the clock
    // skips an hour that night, so it reads 09:20 and is in the window. The tick before it reads
    // 08:20 and is too early.
    QTest::newRow("over the change to summer time")
        << "2026-03-28 17:20:00" << qint64(60) << morning << evening << all << "2026-03-28 17:21:00"
        << "2026-03-29 09:20:00";
    // 2026-12-18 is a Friday.
    QTest::newRow("working days: Friday evening to Monday")
        << "2026-12-18 17:25:00" << qint64(10) << morning << evening << "1-5"
        << "2026-12-18 17:26:00"
        << "2026-12-21 08:35:00";
    // On Saturday the next tick would be 21:10, past the end, and Sunday is off. The 103rd tick,
    // 34 hours and 20 minutes after 20:50, is at 07:10 on Monday; the one before it, at 06:50, is
    // too early.
    QTest::newRow("Monday to Saturday, 7:00 to 21:00: Saturday night to Monday")
        << "2026-12-19 20:50:00" << qint64(20) << QTime(7, 0) << QTime(21, 0) << "1-6"
        << "2026-12-19 20:51:00"
        << "2026-12-21 07:10:00";
    // 15 December is a Tuesday and is switched off although the time is inside the window. The
    // 123rd tick falls on Wednesday at 08:30 exactly, which also checks that the start is
    // included.
    QTest::newRow("a day off in the middle of the window's day")
        << "2026-12-15 12:00:00" << qint64(10) << morning << evening << "1,3,5"
        << "2026-12-15 12:01:00"
        << "2026-12-16 08:30:00";
    // Nineteen ticks of 45 minutes are 14 hours and 15 minutes, which leads from noon to 02:15.
    // That is before the clocks go back at 03:00, so the change does not yet shift the time.
    QTest::newRow("Sundays only, over the change to winter time")
        << "2026-10-24 12:00:00" << qint64(45) << QTime(2, 0) << QTime(4, 0) << "7"
        << "2026-10-24 12:01:00"
        << "2026-10-25 02:15:00";
    QTest::newRow("no day on: never") << "2026-12-14 12:00:00" << qint64(10) << morning << evening << ""
                                      << "2026-12-14 12:01:00"
                                      << "";
}

void TestRules::nextRefresh()
{
    QFETCH(QString, lastTick);
    QFETCH(qint64, intervalMinutes);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QString, days);
    QFETCH(QString, now);
    QFETCH(QString, next);
    // Without time zone data on the machine the rows would fail with puzzling times; this check
    // names the cause first.
    QVERIFY(berlin().isValid());
    NextRefresh::Window window;
    window.start = start;
    window.end = end;
    // The parser refuses an empty list of days, so the set with no day in it is made by switching
    // off all seven. Any other text is dereferenced unchecked and must therefore be a list that
    // the parser accepts.
    window.days = days.isEmpty() ? RefreshDays::everyDay()
                                       .with(1, false)
                                       .with(2, false)
                                       .with(3, false)
                                       .with(4, false)
                                       .with(5, false)
                                       .with(6, false)
                                       .with(7, false)
                                 : *RefreshDays::parse(days);
    const qint64 intervalMs = intervalMinutes * 60000;
    const std::optional<QDateTime> found = NextRefresh::after(inBerlin(lastTick), intervalMs, window, inBerlin(now));
    QCOMPARE(berlinText(found), next);

    // Against brute force: every tick from the last one, the first after now in the window.
    std::optional<QDateTime> brute;
    // An interval of 0 has to be kept out of the loop: the tick would not move, would not pass the
    // limit, and the loop would not end.
    if (intervalMs > 0) {
        // The search needs a limit because some rows have no answer. A year and a day covers each
        // weekday and both clock changes.
        const QDateTime from = inBerlin(lastTick), after = inBerlin(now), limit = after.addDays(366);
        for (QDateTime tick = from.addMSecs(intervalMs); tick <= limit; tick = tick.addMSecs(intervalMs)) {
            // A tick exactly at now does not count as the next one; it has to be strictly later.
            if (tick > after && window.contains(tick)) {
                brute = tick;
                break;
            }
        }
    }
    QCOMPARE(berlinText(found), berlinText(brute));
}

// Checks the time the answer takes. The case without an answer matters most, because a search tick
// by tick would have to go through a whole year of minutes before it could give up.
void TestRules::nextRefreshIsWorkedOutAtOnce_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<bool>("never");
    // A one-second window the minute ticks never land in: told at once, not after a year of
    // ticks; and the usual window at once too, in zones with and without summer time.
    for (const char *zone : { "UTC", "Asia/Shanghai", "Europe/Berlin" }) {
        QTest::addRow("09:00:00 to 09:00:00, %s", zone) << zone << QTime(9, 0) << QTime(9, 0) << true;
        QTest::addRow("08:30 to 17:30, %s", zone) << zone << QTime(8, 30) << QTime(17, 30) << false;
    }
}

void TestRules::nextRefreshIsWorkedOutAtOnce()
{
    QFETCH(QString, zone);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(bool, never);
    const QTimeZone tz(zone.toLatin1());
    // A machine without this zone says nothing about the rule, so the row is skipped and not
    // failed.
    if (!tz.isValid())
        QSKIP("the system has no such time zone");
    NextRefresh::Window window;
    window.start = start;
    window.end = end;
    // With an interval of one minute each tick falls on second 56. None can therefore hit a window
    // that consists of the single second 09:00:00, and one that is found in the wide window must
    // still show second 56.
    const QDateTime lastTick(QDate(2026, 12, 14), QTime(12, 34, 56, 789), tz);
    const QDateTime now = lastTick.addSecs(20);
    qint64 best = std::numeric_limits<qint64>::max();
    std::optional<QDateTime> found;
    // Other work on the machine can make a run slower but not faster, so the shortest of five is
    // nearest to the real cost. The answer kept is that of the last run.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        found = NextRefresh::after(lastTick, 60000, window, now);
        best = std::min(best, clock.nsecsElapsed());
    }
    QCOMPARE(!found.has_value(), never);
    if (found)
        QCOMPARE(found->time().second(), 56);
    // About a millisecond at most (the best of five, so that a busy machine does not count).
    QVERIFY2(best < 3000000, qPrintable(QStringLiteral("%1 us").arg(best / 1000)));
}

// The wait is the interval times (1 + spread / 100 * draw), with the draw between -1 and 1. If
// that moment falls outside the window, the answer is the window's next start plus a part of the
// spread, from nothing at draw -1 to the whole spread at draw 1.
void TestRules::drawnRefresh_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("intervalMinutes");
    QTest::addColumn<int>("spread");
    QTest::addColumn<double>("draw");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("next");
    // Window 08:30 to 17:30.
    QTest::newRow("no spread") << "2026-12-14 12:00:00" << 10 << 0 << 0.7 << "1-7"
                               << "2026-12-14 12:10:00";
    // A spread of 50 percent at draw -1 halves the ten minutes to five; at draw 1, in the next
    // row, it stretches them to fifteen.
    QTest::newRow("the shortest wait") << "2026-12-14 12:00:00" << 10 << 50 << -1.0 << "1-7"
                                       << "2026-12-14 12:05:00";
    QTest::newRow("the longest wait") << "2026-12-14 12:00:00" << 10 << 50 << 1.0 << "1-7"
                                      << "2026-12-14 12:15:00";
    // Half of a ten percent spread is five percent, so 100 minutes become 105 and noon becomes
    // 13:45.
    QTest::newRow("a draw between") << "2026-12-14 12:00:00" << 100 << 10 << 0.5 << "1-7"
                                    << "2026-12-14 13:45:00";
    // 17:35 is past the end. The spread is 50 percent of ten minutes, that is five, and a draw of
    // 0 takes half of it: 08:30 plus two and a half minutes.
    QTest::newRow("past the end: tomorrow's start, and a part of the spread")
        << "2026-12-14 17:25:00" << 10 << 50 << 0.0 << "1-7"
        << "2026-12-15 08:32:30";
    QTest::newRow("the end itself is in") << "2026-12-14 17:20:00" << 10 << 0 << 0.0 << "1-7"
                                          << "2026-12-14 17:30:00";
    // 20 minutes stretched by 25 percent are 25, which leads to 17:50 on Friday, too late. On
    // Monday the whole spread of five minutes is added to 08:30.
    QTest::newRow("past the end on a Friday, working days") << "2026-12-18 17:25:00" << 20 << 25 << 1.0 << "1-5"
                                                            << "2026-12-21 08:35:00";
    // The wait ends at 06:45, before the window opens. A draw of -1 adds nothing, so the answer is
    // the start itself and does not fall before it.
    QTest::newRow("before the start") << "2026-12-14 06:00:00" << 60 << 25 << -1.0 << "1-7"
                                      << "2026-12-14 08:30:00";
    // Tuesday is off, so the answer moves to Wednesday's start. The spread is one minute, and half
    // of it gives the 30 seconds.
    QTest::newRow("a day off") << "2026-12-15 12:00:00" << 10 << 10 << 0.0 << "1,3,5"
                               << "2026-12-16 08:30:30";
    // The next start is found by the clock on the wall, 08:30, even though that night is an hour
    // shorter. Adding a fixed 24 hours to the previous start would be an hour out.
    QTest::newRow("summer time begins overnight") << "2026-03-28 17:25:00" << 10 << 50 << 1.0 << "1-7"
                                                  << "2026-03-29 08:35:00";
}

// Unlike nextRefresh, this has no separate now: the wait is counted from the given moment. The
// draw is passed in as a number, so that a rule which is random in use gives a repeatable answer
// here.
void TestRules::drawnRefresh()
{
    QFETCH(QString, from);
    QFETCH(int, intervalMinutes);
    QFETCH(int, spread);
    QFETCH(double, draw);
    QFETCH(QString, days);
    QFETCH(QString, next);
    NextRefresh::Window window;
    window.start = QTime(8, 30);
    window.end = QTime(17, 30);
    window.days = *RefreshDays::parse(days);
    // The LL suffix makes the multiplication 64-bit; two ints would overflow for intervals above
    // 35791 minutes.
    const qint64 intervalMs = intervalMinutes * 60000LL;
    const std::optional<QDateTime> found = NextRefresh::drawn(inBerlin(from), intervalMs, spread, draw, window);
    QCOMPARE(berlinText(found), next);
    // Dereferencing is allowed here because each row expects a moment, and the comparison above
    // would have returned from the slot if none had been found.
    QVERIFY(window.contains(*found));

    // Against brute force: the wait drawn; outside the window, the first second of the
    // window after it (looked for minute by minute, then second by second), plus the
    // spread's part.
    const QDateTime tick = inBerlin(from).addMSecs(qint64(double(intervalMs) * (1 + spread / 100.0 * draw)));
    QDateTime brute = tick;
    if (!window.contains(tick)) {
        // The loop ends because each row has at least one day switched on and the window is nine
        // hours wide, so steps of one minute cannot jump over it.
        QDateTime probe = tick;
        while (!window.contains(probe))
            probe = probe.addSecs(60);
        // The probe is the first minute step inside the window, so the opening lies within the 60
        // seconds before it. Going back one minute and then on by seconds finds it: from 08:30:00
        // back to 08:29:00, then 60 steps forward.
        QDateTime first = probe.addSecs(-60);
        while (!window.contains(first))
            first = first.addSecs(1);
        // (1 + draw) / 2 maps the draw from -1..1 to 0..1, so the addition after a window's start
        // is not negative.
        brute = first.addMSecs(qint64(double(intervalMs) * spread / 100.0 * (1 + draw) / 2));
    }
    QCOMPARE(berlinText(found), berlinText(brute));
}

// Days are numbered from 1 for Monday to 7 for Sunday. The second column is the text written back
// from the parsed set, which has one fixed form: days in order, neighbours joined to a range.
void TestRules::refreshDays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("days"); // as written back, or "refused"
    QTest::newRow("working days") << "1-5"
                                  << "1-5";
    QTest::newRow("Monday to Saturday") << "1-6"
                                        << "1-6";
    QTest::newRow("a list") << "1,3,5"
                            << "1,3,5";
    // Day 2 is named twice, once within 1-3 and once alone, and 6 comes first. The set drops both
    // the repetition and the order, so 1-3,6 comes out.
    QTest::newRow("ranges and days, unordered, blanks") << " 6, 1-3 ,2"
                                                        << "1-3,6";
    QTest::newRow("every day") << "1,2,3,4,5,6,7"
                               << "1-7";
    QTest::newRow("two days") << "6-7"
                              << "6-7";
    QTest::newRow("day 0") << "0-5"
                           << "refused";
    QTest::newRow("day 8") << "8"
                           << "refused";
    QTest::newRow("a range backwards") << "5-1"
                                       << "refused";
    // An empty text does not mean "no day". It is refused, which is why the check of a schedule
    // without days has to build its set by hand.
    QTest::newRow("empty") << ""
                           << "refused";
    QTest::newRow("an empty part") << "1,,3"
                                   << "refused";
    QTest::newRow("words") << "mon-fri"
                           << "refused";
}

// Parsing and writing back are checked together; a text that does not parse shows as the word
// "refused".
void TestRules::refreshDays()
{
    QFETCH(QString, text);
    QFETCH(QString, days);
    const std::optional<RefreshDays> parsed = RefreshDays::parse(text);
    QCOMPARE(parsed ? parsed->toString() : QStringLiteral("refused"), days);
}

// The nearer the moment, the shorter its name: just the time for today, 明天 for tomorrow, a weekday
// up to six days ahead, and from the seventh day on a date.
void TestRules::comingMoments_data()
{
    QTest::addColumn<QString>("kind"); // next, paused, held
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("text");
    // Now is Friday 2026-12-18 17:40.
    QTest::newRow("later today") << "next"
                                 << "2026-12-18 17:50:00"
                                 << "下次刷新 17:50";
    QTest::newRow("tomorrow") << "next"
                              << "2026-12-19 08:30:00"
                              << "下次刷新 明天 08:30";
    QTest::newRow("Monday, after a weekend off") << "next"
                                                 << "2026-12-21 08:30:00"
                                                 << "下次刷新 周一 08:30";
    QTest::newRow("next Thursday") << "next"
                                   << "2026-12-24 08:30:00"
                                   << "下次刷新 周四 08:30";
    // 25 December is exactly seven days on and a Friday like today. The weekday alone could be
    // read as today, so the date is used from here on.
    QTest::newRow("a week or more on: the date") << "next"
                                                 << "2026-12-25 08:30:00"
                                                 << "下次刷新 12月25日 08:30";
    QTest::newRow("paused for an hour") << "paused"
                                        << "2026-12-18 18:40:00"
                                        << "已暂停至 18:40";
    QTest::newRow("paused until tomorrow") << "paused"
                                           << "2026-12-19 08:30:00"
                                           << "已暂停至 明天 08:30";
    // The year is added when a moment that is told by its date lies in another year than now;
    // without it, 1月1日 would be taken for the coming one.
    QTest::newRow("paused into another year: the year said") << "paused"
                                                             << "2999-01-01 00:00:00"
                                                             << "已暂停至 2999年1月1日 00:00";
    QTest::newRow("next year, a week or more on") << "next"
                                                  << "2027-01-04 08:30:00"
                                                  << "下次刷新 2027年1月4日 08:30";
    QTest::newRow("next year, in a few days: the weekday") << "next"
                                                           << "2026-12-21 08:30:00"
                                                           << "下次刷新 周一 08:30";
}

void TestRules::comingMoments()
{
    QFETCH(QString, kind);
    QFETCH(QString, at);
    QFETCH(QString, text);
    // The present is passed in and fixed, so the words for today, tomorrow and the weekday do not
    // depend on when the test runs.
    const QDateTime now(QDate(2026, 12, 18), QTime(17, 40));
    const QDateTime when = QDateTime::fromString(at, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString got = kind == QLatin1String("next") ? RefreshStatus::nextText(when, false, now)
                                                      : RefreshStatus::pausedText(when, now);
    QCOMPARE(got, text);
}

// Several conditions can hold at once on a login page, so the rows fix which one wins as well as
// what each one leads to by itself.
void TestRules::loginStep_data()
{
    QTest::addColumn<bool>("onSite");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<bool>("keyWithheld");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<int>("allowed");
    QTest::addColumn<int>("step");
    using S = RunRules::LoginStep;
    QTest::newRow("the site, budget left") << true << false << false << false << 3 << int(S::Submit);
    // One submission left is enough to send the form; the next row shows that zero is not.
    QTest::newRow("the last of the budget") << true << false << false << false << 1 << int(S::Submit);
    QTest::newRow("budget spent") << true << false << false << false << 0 << int(S::Stopped);
    // All the other obstacles are set too, and the foreign host still wins. Nothing about the
    // account is to matter on a page that is not the site's.
    QTest::newRow("a foreign host wins over all") << false << true << true << true << 0 << int(S::Foreign);
    // The withheld key wins over both the empty box and the spent budget, so the user is told of
    // the cause and not of what follows from it.
    QTest::newRow("no key: nothing typed, whatever the budget")
        << true << false << true << true << 0 << int(S::KeyWithheld);
    QTest::newRow("empty box") << true << false << false << true << 3 << int(S::AccountEmpty);
    // One post per run: the login page after it is the site's refusal, whatever is left.
    QTest::newRow("the login page came back after this run's post")
        << true << true << false << false << 3 << int(S::Refused);
    // With the form already posted in this run, the page's return is a refusal even if the box is
    // empty by now.
    QTest::newRow("came back, with the box emptied meanwhile") << true << true << false << true << 2 << int(S::Refused);
}

// Copies the row into the page description and compares the step as an int, the type in which the
// table holds it.
void TestRules::loginStep()
{
    QFETCH(bool, onSite);
    QFETCH(bool, posted);
    QFETCH(bool, keyWithheld);
    QFETCH(bool, empty);
    QFETCH(int, allowed);
    QFETCH(int, step);
    RunRules::LoginPage page;
    page.onRecruitmentSite = onSite;
    page.postedThisRun = posted;
    page.keyWithheld = keyWithheld;
    page.accountEmpty = empty;
    page.allowedSubmissions = allowed;
    QCOMPARE(int(RunRules::onLoginPage(page)), step);
}

// Each row lists the facts that hold and leaves the rest at their defaults. The order of the words
// has no meaning; which fact wins over which is what the rows pin down.
void TestRules::runOutcome_data()
{
    QTest::addColumn<QString>("facts"); // the facts that hold, by name
    QTest::addColumn<QString>("outcome");
    QTest::newRow("nothing at all") << ""
                                    << "网站打不开";
    // A page of the site did complete, so the site can be reached, but no answer came: that is a
    // timeout and not a site that does not open.
    QTest::newRow("a site page, nothing else") << "site"
                                               << "超时";
    // Only the refresh handler's own answer is a refresh.
    QTest::newRow("the call answered") << "site ran answered"
                                       << "已刷新";
    QTest::newRow("the script ran, its call unanswered") << "site ran"
                                                         << "刷新无回应";
    // The login page as the answer means an expired session here, because this run has posted no
    // login. The same answer after a kept login gives another outcome, and so does one after a
    // login that was not kept.
    QTest::newRow("the call sent to the login page") << "site ran tologin"
                                                     << "登录已失效";
    QTest::newRow("the call refused") << "site ran callrefused"
                                      << "网站未受理刷新";
    // An answered call makes the run a success despite five other facts. That holds here because
    // no login was posted; after a post, the login itself must be known to have been kept.
    QTest::newRow("answered wins over the rest") << "site ran answered stopped key empty error redirecting"
                                                 << "已刷新";
    // A run that posted the login: its start page once more tells whether the site kept it.
    QTest::newRow("posted, kept, answered") << "site posted kept ran answered"
                                            << "已刷新";
    // The answer alone is not believed after a post: the site is known not to have kept the login,
    // so the run counts as refused.
    QTest::newRow("posted, answered, not kept") << "site posted notkept ran answered"
                                                << "登录被拒";
    // Neither kept nor notkept is given, so the proof is still open. That is treated neither as a
    // success nor as a refusal, but as a timeout.
    QTest::newRow("posted, answered, the proof never came") << "site posted ran answered"
                                                            << "超时";
    QTest::newRow("posted, a refusal page with the common script") << "site posted notkept ran tologin"
                                                                   << "登录被拒";
    QTest::newRow("posted, kept, the page failed") << "site posted kept failed"
                                                   << "页面无刷新功能";
    QTest::newRow("posted, kept, the call sent elsewhere") << "site posted kept ran callrefused"
                                                           << "网站未受理刷新";
    QTest::newRow("the login page came back") << "site posted refused"
                                              << "登录被拒";
    // The stopped logins win over the withheld key, the empty box and the failed script; in the
    // next row the withheld key wins over the empty box.
    QTest::newRow("logins stopped") << "stopped key empty site failed"
                                    << "自动登录已停止";
    QTest::newRow("no key") << "key empty site"
                            << "口令未取到";
    // The fact "unreadable" comes on top of "key" and makes the message more exact; the key is
    // withheld in both cases.
    QTest::newRow("a stored password that cannot open") << "key unreadable empty site"
                                                        << "保存的口令无法读取";
    QTest::newRow("a code box for a person") << "site captcha"
                                             << "网站要求输入验证码";
    // The login has just been kept, so calling it expired would send the user round in circles.
    // The outcome says that the site does not take the refresh even after a login.
    QTest::newRow("refused right after a login the site kept") << "site posted kept ran tologin"
                                                               << "登录后仍不受理刷新";
    QTest::newRow("empty box") << "empty site"
                               << "未填写账号";
    QTest::newRow("kept redirecting") << "site ran redirecting"
                                      << "网站反复跳转";
    // A page that goes to mailto: leaves no site page open: not 网站打不开.
    QTest::newRow("sent to another program") << "otherprogram"
                                             << "网站转向其他程序";
    QTest::newRow("sent to another program after the refresh was answered") << "site ran answered otherprogram"
                                                                            << "已刷新";
    QTest::newRow("the script failed") << "site failed"
                                       << "页面无刷新功能";
    // The same failed script as in the row above, but without a completed page of the site the
    // cause is put down to the site not opening.
    QTest::newRow("the script failed, no site page") << "failed"
                                                     << "网站打不开";
    QTest::newRow("an error page of the site") << "site error"
                                               << "网站打不开";
    // An error page explains why the script failed, so it wins over the failure of the script.
    QTest::newRow("an error page after the script failed") << "site failed error"
                                                           << "网站打不开";
    QTest::newRow("an error page after an answered refresh") << "ran site error answered"
                                                             << "已刷新";
    // A request the guard stopped is told as such, never as the network's trouble.
    QTest::newRow("a request stopped, the page then failed") << "site blocked error"
                                                             << "已拦截发往他站的请求";
    // A form that wants more (a captcha) is told as such, whatever its page also tried.
    QTest::newRow("a request stopped, the form could not be sent") << "site blocked incomplete"
                                                                   << "登录表单无法提交";
    // A stopped request is reported only where it may explain a failure. If the login was kept and
    // the call answered, the run is still a success.
    QTest::newRow("a request stopped, refreshed all the same") << "site blocked posted kept ran answered"
                                                               << "已刷新";
    QTest::newRow("a request stopped, the login refused") << "site blocked posted refused"
                                                          << "登录被拒";
}

// Translates the words of a row into the run's facts, asks for the outcome, and then checks for
// that outcome that the texts, the stored id and the advice belonging to it fit together.
void TestRules::runOutcome()
{
    QFETCH(QString, facts);
    QFETCH(QString, outcome);
    // The text is split into whole words and searched as a list. A search within the string would
    // find "kept" inside "notkept" and "refused" inside "callrefused".
    const QStringList f = facts.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    using V = RunRules::CallVerdict;
    RunRules::RunFacts run;
    run.scriptRan = f.contains(QLatin1String("ran"));
    run.loginPosted = f.contains(QLatin1String("posted"));
    run.loginsStopped = f.contains(QLatin1String("stopped"));
    run.loginRefused = f.contains(QLatin1String("refused"));
    // loginKept has three states: true, false, and unset when a row has neither word. The unset
    // state is the one in which the proof did not come.
    if (f.contains(QLatin1String("kept")))
        run.loginKept = true;
    if (f.contains(QLatin1String("notkept")))
        run.loginKept = false;
    // A row names at most one verdict for the call; with none of the three words the field keeps
    // its initial value.
    if (f.contains(QLatin1String("answered")))
        run.call = V::Answered;
    if (f.contains(QLatin1String("tologin")))
        run.call = V::ToLoginPage;
    if (f.contains(QLatin1String("callrefused")))
        run.call = V::Refused;
    run.keyWithheld = f.contains(QLatin1String("key"));
    run.keyUnreadable = f.contains(QLatin1String("unreadable"));
    run.accountEmpty = f.contains(QLatin1String("empty"));
    run.sitePageCompleted = f.contains(QLatin1String("site"));
    run.scriptFailed = f.contains(QLatin1String("failed"));
    run.pageFailed = f.contains(QLatin1String("error"));
    run.keptRedirecting = f.contains(QLatin1String("redirecting"));
    run.otherProgram = f.contains(QLatin1String("otherprogram"));
    run.requestBlocked = f.contains(QLatin1String("blocked"));
    run.captchaWanted = f.contains(QLatin1String("captcha"));
    run.formIncomplete = f.contains(QLatin1String("incomplete"));
    const RunOutcome got = RunRules::outcome(run);
    QCOMPARE(RunOutcomes::text(got), outcome);
    // Every outcome has its words in the one table, and its stored id reads back.
    QVERIFY(!RunOutcomes::printed(got).isEmpty());
    // An id is what gets stored, so each outcome met here must be found again under its id, or
    // earlier records could not be read.
    QCOMPARE(RunOutcomes::fromStored(RunOutcomes::id(got)), got);
    // Where a person gets through, the notice offers the login by hand, and its advice says so.
    if (RunOutcomes::loginByHandHelps(got))
        QVERIFY2(RunOutcomes::advice(got).contains(QStringLiteral("在窗口中登录")) || got == RunOutcome::LoginRefused,
            qPrintable(RunOutcomes::advice(got)));
    // The budget comes back only for a kept login whose refresh was answered.
    QCOMPARE(RunRules::loginConfirmed(run), run.loginPosted && got == RunOutcome::Refreshed);
}

// The verdict is drawn from the status, the final address, the host and the answer's words
// together. A status of 200 is not enough on its own, since a site may report its refusal in the
// text.
void TestRules::refreshAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("finalUrl"); // "" for the address called
    QTest::addColumn<bool>("onSite");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("text"); // the answer's words
    using V = RunRules::CallVerdict;
    QTest::newRow("200 from the handler") << 200 << "" << true << int(V::Answered) << "1";
    QTest::newRow("204 from the handler") << 204 << "" << true << int(V::Answered) << "";
    QTest::newRow("JSON that says yes") << 200 << "" << true << int(V::Answered) << R"({"ok":true,"code":0})";
    // The words asking for a login count in a short answer. Here they stand at the end of a text
    // of 124 characters, which is treated as ordinary content that happens to mention them.
    QTest::newRow("a long page that mentions logging in")
        << 200 << "" << true << int(V::Answered) << QString(120, QLatin1Char('x')) + "请先登录";
    // A 2xx answer that says no is no refresh.
    QTest::newRow("200 \"请先登录\"") << 200 << "" << true << int(V::ToLoginPage) << "请先登录";
    // The answer is a JSON string, so its quotation marks belong to the format and must not keep
    // the words from being recognised.
    QTest::newRow("a JSON string \"请先登录\"") << 200 << "" << true << int(V::ToLoginPage) << "\"请先登录\"";
    QTest::newRow("\"Not logged in\"") << 200 << "" << true << int(V::ToLoginPage) << "Error: Not logged in.";
    // Here ok is false and the message asks for a login, so the verdict is the login page. With
    // another message, as in the next row, the same false is a plain refusal.
    QTest::newRow("JSON ok false, not logged in")
        << 200 << "" << true << int(V::ToLoginPage) << R"({"ok":false,"msg":"请先登录"})";
    QTest::newRow("JSON ok false") << 200 << "" << true << int(V::Refused) << R"({"ok":false,"msg":"刷新太频繁"})";
    QTest::newRow("JSON success false") << 200 << "" << true << int(V::Refused) << R"({"success":false})";
    QTest::newRow("JSON code 401") << 200 << "" << true << int(V::ToLoginPage) << R"({"code":401})";
    // The code is written as a string here and must be read like the number. 401 and 403 point to
    // the login, while 500 is a refusal of another kind.
    QTest::newRow("JSON status \"403\"") << 200 << "" << true << int(V::ToLoginPage) << R"({"status":"403"})";
    QTest::newRow("JSON code 500") << 200 << "" << true << int(V::Refused) << R"({"code":500,"msg":"error"})";
    // The address is still the handler's own, so the page's form alone shows that this is the
    // login. Its target is written in capitals, and letter case must not matter.
    QTest::newRow("the login form at the handler's address")
        << 200 << "" << true << int(V::ToLoginPage)
        << "<html><body><form method=\"post\" action=\"/CLOGIN.aspx\"><input name=\"u\"></form></body></html>";
    // The query names the handler's page, Ajax.ashx, as the place to return to. The path has to
    // decide, or the address would look like the one that was called.
    QTest::newRow("sent on to the login page")
        << 200 << "http://hr.example/cLogin.aspx?ReturnUrl=%2fAjax.ashx" << true << int(V::ToLoginPage) << "";
    QTest::newRow("sent on to the login page, in small letters")
        << 200 << "http://hr.example/login/clogin.aspx" << true << int(V::ToLoginPage) << "";
    // The address is judged before the status: an error at the login page still means that the
    // login is wanted.
    QTest::newRow("the login page's error status")
        << 404 << "http://hr.example/cLogin.aspx" << true << int(V::ToLoginPage) << "";
    QTest::newRow("sent on to another page of the site")
        << 200 << "http://hr.example/Login/PwdExpired.aspx" << true << int(V::Refused) << "";
    QTest::newRow("500") << 500 << "" << true << int(V::Refused) << "";
    QTest::newRow("302 not followed") << 302 << "" << true << int(V::Refused) << "";
    // Status and text look like a success, but they come from another host, and that host cannot
    // confirm a refresh.
    QTest::newRow("answered by a foreign host")
        << 200 << "http://other.example/Ajax.ashx" << false << int(V::Refused) << "1";
    // Status 0 stands for a call without any response, which is kept apart from a refusal by the
    // site.
    QTest::newRow("no answer") << 0 << "" << true << int(V::Unanswered) << "";
}

void TestRules::refreshAnswer()
{
    QFETCH(int, status);
    QFETCH(QString, finalUrl);
    QFETCH(bool, onSite);
    QFETCH(int, verdict);
    QFETCH(QString, text);
    RunRules::CallAnswer answer;
    answer.text = text;
    answer.requested = QUrl(QStringLiteral("http://hr.example/Ajax.ashx?method=ref"));
    answer.status = status;
    // An empty column means that the call was not sent on, so the final address equals the one
    // requested, query included.
    answer.finalUrl = finalUrl.isEmpty() ? answer.requested : QUrl(finalUrl);
    answer.onRecruitmentSite = onSite;
    QCOMPARE(int(RunRules::judgeCall(answer)), verdict);
}

// The second column is what may be kept and shown of an answer: plain text without markup, without
// any part of the account, and of limited length.
void TestRules::answerWords_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << "1"
                           << "1";
    // Tags vanish and each run of blanks, tabs and newlines becomes one blank, so text that stood
    // in separate elements does not run together.
    QTest::newRow("tags and blanks") << "<html><body>\n  <p>刷新成功，</p>\t<b>排名 12</b>\n</body></html>"
                                     << "刷新成功， 排名 12";
    // The script contains a tag-like '<b>' in a string. Both elements have to go with their
    // contents; taking out just the tags would leave code and style rules in the text.
    QTest::newRow("scripts and styles go whole") << "<style>p{}</style><script>var a='<b>';</script>请先登录"
                                                 << "请先登录";
    QTest::newRow("a form's values never") << "<form><input name=\"p\" value=\"pass-word\"></form>口令错误"
                                           << "口令错误";
    QTest::newRow("the account blanked") << "member01 / pass-word echoed"
                                         << "… / … echoed";
    // Hex digits in percent codes may be written in either case, so %2D and %2d must both be
    // recognised as the hyphen of the password.
    QTest::newRow("the password URL-encoded, in capitals and small") << "a pass%2Dword b pass%2dword"
                                                                     << "a … b …";
    // Pieces of four characters or more are blanked: "ss-wo" and "word" are both parts of
    // "pass-word". "pas" has three and stays, as so short a piece would also hit ordinary words.
    QTest::newRow("what is left of it: four of its letters in a row") << "ss-wo and word and pas"
                                                                      << "… and … and pas";
    QTest::newRow("an unended tag") << "ok <b"
                                    << "ok";
    // The line separator U+2028, the direction mark U+202E and the control character U+0007 each
    // become a blank, so none of them can break the line or turn the reading order round.
    QTest::newRow("line and format characters") << QString::fromUtf16(u"a\u2028b\u202Ec\u0007d") << "a b c d";
    QTest::newRow("cut at 200") << QString(300, QLatin1Char('x'))
                                << QString(RunRules::MaxAnswerChars, QLatin1Char('x'));
    // The text is cut after 200 characters, which leaves 199 letters and a blank. The blank is
    // then removed, so the trimming has to come after the cut.
    QTest::newRow("cut at 200, no blank left at its end")
        << QString(199, QLatin1Char('x')) + QStringLiteral(" yz") << QString(199, QLatin1Char('x'));
    // The emoji takes two UTF-16 units, numbers 200 and 201. A cut at 200 would leave half a pair,
    // which is not a valid character, so the whole emoji goes and 199 remain.
    QTest::newRow("never half an emoji") << QString(199, QLatin1Char('x')) + QStringLiteral("😀")
                                         << QString(199, QLatin1Char('x'));
}

void TestRules::answerWords()
{
    QFETCH(QString, raw);
    QFETCH(QString, kept);
    QCOMPARE(RunRules::answerWords(raw, { QStringLiteral("pass-word"), QStringLiteral("member01") }), kept);
}

// Sites quote what was typed in many encodings. The table builds each form from the password with
// the matching Qt function, so that the rows follow when the sample passwords change.
void TestRules::passwordNeverKept_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("raw"); // %1 stands for the form of the password the site quoted
    // The characters are chosen because the encodings treat them differently: quotes, backslash,
    // blank, a closing script tag, letters past ASCII, plus and ampersand.
    const QString hard = QStringLiteral("pa'ss\"w\\o </script>rd 密码+&");
    for (const QString &pw : { hard, QStringLiteral("pa'ss\"w\\o rd") }) {
        const QString tag = pw == hard ? QStringLiteral("hard ") : QStringLiteral("plain ");
        QTest::newRow(qPrintable(tag + "as typed")) << pw << pw;
        QTest::newRow(qPrintable(tag + "inside a tag's text"))
            << pw << QStringLiteral("<p>口令 ") + pw + QStringLiteral(" 错误</p>");
        QTest::newRow(qPrintable(tag + "HTML-escaped")) << pw << pw.toHtmlEscaped();
        QTest::newRow(qPrintable(tag + "URL-encoded, %20")) << pw << QString::fromLatin1(QUrl::toPercentEncoding(pw));
        // Form encoding writes a blank as a plus. A plus in the password is already %2B at this
        // point, so replacing %20 cannot mix the two up.
        QTest::newRow(qPrintable(tag + "URL-encoded, +"))
            << pw << QString::fromLatin1(QUrl::toPercentEncoding(pw)).replace(QLatin1String("%20"), QLatin1String("+"));
        // JavaScript's encodeURIComponent leaves these five characters as they are, while Qt's
        // function encodes them unless it is told not to.
        QTest::newRow(qPrintable(tag + "as encodeURIComponent"))
            << pw << QString::fromLatin1(QUrl::toPercentEncoding(pw, "!'()*"));
        const QString json = QString::fromUtf8(
            QJsonDocument(QJsonObject { { QStringLiteral("p"), pw } }).toJson(QJsonDocument::Compact));
        QTest::newRow(qPrintable(tag + "in JSON")) << pw << json;
        // JSON allows a slash to be written with a backslash before it, and some writers do so.
        // Qt's does not, so that form is made by hand.
        QTest::newRow(qPrintable(tag + "in JSON, slashes escaped"))
            << pw << QString(json).replace(QLatin1Char('/'), QLatin1String("\\/"));
        QTest::newRow(qPrintable(tag + "twice, with the user name"))
            << pw << QStringLiteral("member01 ") + pw + QStringLiteral(" / ") + pw;
    }
}

// Works for any password in the table, since it compares no fixed result: it demands that neither
// a piece of the password nor any of its encoded forms is left in the kept text.
void TestRules::passwordNeverKept()
{
    QFETCH(QString, password);
    QFETCH(QString, raw);
    const QString kept
        = RunRules::answerWords(QStringLiteral("答复：") + raw, { password, QStringLiteral("member01") });
    // No run of more than three of its characters, in any form.
    for (qsizetype i = 0; i + 4 <= password.size(); ++i) {
        const QString part = password.mid(i, 4);
        QVERIFY2(!kept.contains(part), qPrintable(kept + QStringLiteral(" holds ") + part));
    }
    // Without this, a rule that threw the whole answer away would pass as well. The harmless words
    // in front of the quoted password have to remain.
    QVERIFY2(kept.startsWith(QStringLiteral("答复")), qPrintable(kept));
    for (const QString &form : SecretForms::forms(password))
        QVERIFY2(!kept.contains(form), qPrintable(kept));
}

// Two regimes are checked. While the account is in the page, the target decides; afterwards, for
// another host, the address is searched for the user name and the password in several encodings.
void TestRules::requestsWithTheAccount_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("siteOwn");
    QTest::addColumn<bool>("hold"); // the account is in the page
    QTest::addColumn<bool>("stopped");
    const QString other = QStringLiteral("http://other.example");
    // While the account is in the page, nothing goes to another host, of any kind.
    QTest::newRow("held: another host's picture") << other + "/pixel.gif" << false << true << true;
    QTest::newRow("held: another host's socket") << QStringLiteral("ws://other.example/s") << false << true << true;
    QTest::newRow("held: the site's own post")
        << QStringLiteral("http://127.0.0.1:8080/cLogin.aspx") << true << true << false;
    // The user name stands in the address, yet a data: address holds its own content and leads to
    // no host, so there is nothing to stop.
    QTest::newRow("held: data: sends nothing") << QStringLiteral("data:text/plain,member01") << false << true << false;
    // Afterwards, only what carries the account is stopped.
    QTest::newRow("a CDN's script") << QStringLiteral("https://cdn.example/jquery.js") << false << false << false;
    // The password is "pa ss+w0rd". Its blank is %20 and its plus %2B here; in the next row the
    // blank is a plus, and both spellings must be found.
    QTest::newRow("the password in the query") << other + "/c?u=member01&p=pa%20ss%2Bw0rd" << false << false << true;
    QTest::newRow("the password, + for its blank") << other + "/c?p=pa+ss%2Bw0rd" << false << false << true;
    // %2520 decodes to %20 and only then to a blank, so decoding once would not be enough to find
    // the password.
    QTest::newRow("the password encoded twice") << other + "/c?p=pa%2520ss%252Bw0rd" << false << false << true;
    QTest::newRow("the password in base64")
        << other + "/c?d=" + QString::fromLatin1(QByteArray("pa ss+w0rd").toBase64()) << false << false << true;
    QTest::newRow("the password in the path") << other + "/pa%20ss+w0rd/x.gif" << false << false << true;
    QTest::newRow("the password in the host")
        << QStringLiteral("http://member01.other.example/") << false << false << true;
    // A browser does not send the fragment to the server, but a script in the opened page can read
    // it, so it counts like the rest of the address.
    QTest::newRow("the user name in a fragment") << other + "/#member01" << false << false << true;
    // The same password as in the rows above passes here, because the address belongs to the site
    // for which the account is meant.
    QTest::newRow("the site's own address may carry it")
        << QStringLiteral("http://127.0.0.1:8080/?p=pa%20ss%2Bw0rd") << true << false << false;
}

// Besides the row's own address it checks a two-letter password against two fixed addresses; those
// checks do not use the row and repeat with each one.
void TestRules::requestsWithTheAccount()
{
    QFETCH(QString, url);
    QFETCH(bool, siteOwn);
    QFETCH(bool, hold);
    QFETCH(bool, stopped);
    const QStringList account { QStringLiteral("pa ss+w0rd"), QStringLiteral("member01") };
    QCOMPARE(AccountBoundary::stops(QUrl(url), siteOwn, hold, account), stopped);
    // A short password is stopped where it stands alone, not inside every other word.
    QCOMPARE(AccountBoundary::stops(
                 QUrl(QStringLiteral("http://other.example/?p=ab")), false, false, { QStringLiteral("ab") }),
        true);
    // "about" begins with "ab", but the password does not stand alone there. Stopping it would
    // block many ordinary addresses for anyone with a short password.
    QCOMPARE(AccountBoundary::stops(
                 QUrl(QStringLiteral("http://other.example/about")), false, false, { QStringLiteral("ab") }),
        false);
}

// Each question goes to a newly built SessionOwner, so the answer has to come from the file and
// not from what an earlier object remembers. This stands for one program start after another.
void TestRules::sessionOwnerOutlivesTheProgram()
{
    // Which account the kept session is for, across starts: another user name is another
    // account; a file that is not the owner's record belongs to nobody.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("session.json"));
    const SessionOwner::Account first = SessionOwner::of(QStringLiteral("member01"), QStringLiteral("pw"));
    const SessionOwner::Account second = SessionOwner::of(QStringLiteral("member02"), QStringLiteral("pw"));
    QVERIFY(!SessionOwner(path).belongsTo(first)); // nobody's yet
    SessionOwner(path).record(first);
    QVERIFY(SessionOwner(path).belongsTo(first));
    QVERIFY(!SessionOwner(path).belongsTo(second));
    // Different passwords, where both are known, are different accounts; one not known
    // (no key at hand) does not tell them apart.
    SessionOwner::Account withPassword = first;
    // The password bytes are set by hand to two different values, so the case of two known
    // passwords does not depend on what of() could work out on this machine.
    withPassword.password = QByteArray(64, 'a');
    SessionOwner(path).record(withPassword);
    SessionOwner::Account otherPassword = first;
    otherPassword.password = QByteArray(64, 'b');
    QVERIFY(!SessionOwner(path).belongsTo(otherPassword));
    QVERIFY(SessionOwner(path).belongsTo(first));
    // Nothing of either in the file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    // The password is looked for together with its quotation marks. Two letters alone might turn
    // up by chance in encoded text or in a key's name.
    QVERIFY(!kept.contains("member01") && !kept.contains("\"pw\""));
    // The same QFile is opened again for writing further down, which fails while it is still open.
    file.close();
    SessionOwner(path).forget();
    QVERIFY(!SessionOwner(path).belongsTo(first));
    // The three contents are valid JSON that names the user in plain text, text that is no JSON,
    // and an empty file. None of them is a record this class wrote, so none may pass as a matching
    // owner.
    for (const QByteArray &odd : { QByteArray("{\"user\":\"member01\"}"), QByteArray("not json"), QByteArray() }) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(odd);
        file.close();
        QVERIFY2(!SessionOwner(path).belongsTo(SessionOwner::of(QStringLiteral("member01"), {})), odd.constData());
    }
}

// Each row names the steps taken after the logins have stopped, and how many posts are allowed
// then. The checks in the slot fit a limit of three: two posts leave one, and the third leaves
// none.
void TestRules::loginBudgetIsShared_data()
{
    QTest::addColumn<QString>("wayBack");
    QTest::addColumn<int>("allowedAfter"); // with the refused password
    // Three unconfirmed posts stop the logins, however long after; only the user opens
    // them again.
    QTest::newRow("nothing: a day later, still stopped") << "day" << 0;
    QTest::newRow("the password box changed") << "clear" << ReadmeMaxLogins;
    QTest::newRow("a login by hand the site kept") << "confirmed" << ReadmeMaxLogins;
    QTest::newRow("重试登录: one more") << "retry" << 1;
    // A retry sets the allowance to one and does not add one to it, so repeated clicks cannot save
    // up a row of attempts.
    QTest::newRow("重试登录 twice without a post between: still one") << "retry retry" << 1;
}

// Uses up the budget with a wrong password, walks the row's steps, and compares what is allowed
// then, in the same object and in a new one that reads the file.
void TestRules::loginBudgetIsShared()
{
    QFETCH(QString, wayBack);
    QFETCH(int, allowedAfter);
    QDateTime wall(QDate(2026, 12, 14), QTime(12, 0, 0));
    Clock::Source moved;
    // The function holds a reference to the local variable, so changing wall below moves the time
    // that the program's clock reports.
    moved.wall = [&wall] { return wall; };
    Clock::replace(moved);
    // The replaced clock would otherwise stay in place for later slots and refer to a variable
    // that is gone. The guard is declared after wall and so runs before wall is destroyed.
    const auto restore = qScopeGuard([] { Clock::replace({}); });
    QTemporaryDir dir;
    const QString user = QStringLiteral("member01"), wrong = QStringLiteral("wrong");
    LoginGuard guard(dir.filePath(QStringLiteral("logins.json")));
    QCOMPARE(guard.allowedSubmissions(user, wrong), ReadmeMaxLogins);
    guard.submitted(user, wrong); // window one
    // Two windows share one count, so each post lowers what the other may still do. Separate
    // counts would let the same wrong password go out twice as often.
    guard.submitted(user, wrong); // window two, at the same time
    QCOMPARE(guard.allowedSubmissions(user, wrong), 1);
    QVERIFY(!guard.stopped());
    guard.submitted(user, wrong);
    QCOMPARE(guard.allowedSubmissions(user, wrong), 0);
    QVERIFY(guard.stopped());
    // Another account (a changed box clears the budget in the program, too) has its own.
    QCOMPARE(guard.allowedSubmissions(user, QStringLiteral("right")), ReadmeMaxLogins);

    // Steps are applied in the order in which they are written, and a word not listed here is
    // passed over silently, so a misspelt step would test nothing.
    for (const QString &step : wayBack.split(QLatin1Char(' '))) {
        if (step == QLatin1String("day"))
            wall = wall.addDays(1);
        else if (step == QLatin1String("clear"))
            guard.clear();
        else if (step == QLatin1String("confirmed"))
            guard.confirmed();
        else if (step == QLatin1String("retry"))
            guard.retryOnce();
    }
    QCOMPARE(guard.allowedSubmissions(user, wrong), allowedAfter);
    QCOMPARE(guard.stopped(), allowedAfter == 0);
    // Kept across a start, as it is now.
    QCOMPARE(LoginGuard(guard.path()).allowedSubmissions(user, QStringLiteral("the stored one")), allowedAfter);
    // After a retry a single further post stops the logins again; the count does not begin anew at
    // three.
    if (allowedAfter == 1) {
        guard.submitted(user, wrong);
        QVERIFY(guard.stopped());
    }
}

// The first column is either a key word ("-" for an empty file, "big", "folder", "fifo", "zero")
// or the literal text to put into the file. An empty string leaves the file as the guard wrote it.
void TestRules::loginBudgetOutlivesTheProgram_data()
{
    QTest::addColumn<QString>("lying"); // what lies in the file's place at the next start ("" the file as written)
    QTest::addColumn<int>("unconfirmed"); // what the next start reads
    QTest::addColumn<bool>("setAside");

    QTest::newRow("as written") << "" << ReadmeMaxLogins << false;
    QTest::newRow("a whole budget") << "{\"unconfirmed\":0}" << 0 << false;
    // What cannot be the budget counts as spent, for any account: never as whole.
    QTest::newRow("not JSON") << "garbage" << ReadmeMaxLogins << true;
    QTest::newRow("empty") << "-" << ReadmeMaxLogins << true;
    QTest::newRow("cut short") << "{\"account\":\"ab" << ReadmeMaxLogins << true;
    // This is valid JSON, so the file is not moved away, but the number is far beyond any int. It
    // must end up as a spent budget and not wrap round to a small or negative count.
    QTest::newRow("a count of 1e300") << "{\"account\":\"*\",\"unconfirmed\":1e300,\"lastBootMs\":1e300}"
                                      << ReadmeMaxLogins << false;
    QTest::newRow("past its limit") << "big" << ReadmeMaxLogins << true;
    QTest::newRow("a folder") << "folder" << ReadmeMaxLogins << true;
#ifndef Q_OS_WIN
    // Reading a FIFO that has no writer would block, and in the next row /dev/zero would not come
    // to an end. In both cases the guard has to notice that this is no ordinary file before it
    // reads.
    QTest::newRow("a FIFO") << "fifo" << ReadmeMaxLogins << true;
    QTest::newRow("a link to /dev/zero") << "zero" << ReadmeMaxLogins << true;
#endif
}

// Spends the budget, checks what the file gives away, puts something else in its place if the row
// says so, and then sees what a new guard makes of it.
void TestRules::loginBudgetOutlivesTheProgram()
{
    QFETCH(QString, lying);
    QFETCH(int, unconfirmed);
    QFETCH(bool, setAside);
    QTemporaryDir dir;
    // The folder "state" does not exist yet, so the guard has to create it before its first write.
    const QString path = dir.filePath(QStringLiteral("state/logins.json"));
    const QString user = QStringLiteral("member01"), wrong = QStringLiteral("wrong-pass-3141");
    {
        LoginGuard first(path);
        for (int i = 0; i < ReadmeMaxLogins; ++i)
            first.submitted(user, wrong);
        QCOMPARE(first.allowedSubmissions(user, wrong), 0);
    } // killed or quit: the state was written with each post

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    // Looks for pieces of the password as well as the user name, so that a shortened or partly
    // masked password would be noticed too.
    QVERIFY2(!kept.contains("wrong") && !kept.contains("3141") && !kept.contains("member01"), kept.constData());
#ifndef Q_OS_WIN
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    QVERIFY(!(file.permissions() & others));
#endif
    file.close(); // Windows replaces no file that is open

    if (!lying.isEmpty()) {
        // The name has to be free first: a folder, a FIFO or a link cannot be created over an
        // existing file.
        QVERIFY(QFile::remove(path));
        if (lying == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (lying == QLatin1String("fifo")) {
            QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), { path }), 0);
        } else if (lying == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (lying == QLatin1String("big"))
                file.write(QByteArray(LoginGuard::MaxFileBytes + 1, ' '));
            else if (lying != QLatin1String("-"))
                file.write(lying.toUtf8());
            file.close();
        }
    }
    LoginGuard next(path);
    // The count is read from the new guard before the file is looked at, since it is the reading
    // that moves an unusable file out of the way.
    QCOMPARE(next.unconfirmed(), unconfirmed);
    // Set aside: the name is free for the next write, and what was there is kept beside it.
    QCOMPARE(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink(), setAside);
    if (setAside)
        QCOMPARE(QDir(QFileInfo(path).path())
                     .entryList({ QStringLiteral("logins.json.set-aside-*") }, QDir::AllEntries | QDir::System)
                     .size(),
            1);
    // The stored password (the box unchanged) is the account the count is for; a count
    // that could not be read is for whichever account.
    QCOMPARE(next.allowedSubmissions(user, QStringLiteral("whatever was stored")), ReadmeMaxLogins - unconfirmed);
    // An intact record is held against its own user, so member02 has the full budget. If the file
    // was replaced, its count applies to any account: with 3 read, member02 has none left either.
    QCOMPARE(next.allowedSubmissions(QStringLiteral("member02"), wrong),
        lying.isEmpty() ? ReadmeMaxLogins : ReadmeMaxLogins - unconfirmed);
    // A clear is kept too.
    next.clear();
    // A further guard reads the file again, which shows that the clear was written and did not
    // just change the object in memory.
    QCOMPARE(LoginGuard(path).unconfirmed(), 0);
}

// Whatever the spelling, one dash or two, joined by an equals sign or not, Qt's options must come
// out as one dash and the value as a separate argument.
void TestRules::qtOptionsReachQt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("forQt"); // what the application object gets after the name
    QTest::newRow("-platform NAME") << QStringList { "-platform", "offscreen" }
                                    << QStringList { "-platform", "offscreen" };
    QTest::newRow("-platform=NAME") << QStringList { "-platform=offscreen" }
                                    << QStringList { "-platform", "offscreen" };
    QTest::newRow("--platform=NAME") << QStringList { "--platform=xcb" } << QStringList { "-platform", "xcb" };
    // --minimized belongs to the program itself and is not passed on; the Qt option before it must
    // not swallow it.
    QTest::newRow("--style=NAME, then --minimized")
        << QStringList { "--style=Fusion", "--minimized" } << QStringList { "-style", "Fusion" };
}

void TestRules::qtOptionsReachQt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, forQt);
    const CommandLine::Parsed parsed
        = CommandLine::parse(QStringList { QStringLiteral("kestrova-refresher") } + arguments);
    QCOMPARE(int(parsed.action), int(CommandLine::Parsed::Action::Run));
    // The first argument is the program's name, which Qt expects in front; the table leaves it
    // out, so it is skipped here.
    QCOMPARE(parsed.applicationArguments.mid(1), forQt);
}

// The expected row has seven fields in a fixed order, each "-" where the option was not given.
// That keeps an option left out apart from one given as 0.
void TestRules::rowOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    // interval|from|to|hidden|training|days|vary ("-" where not given), or "refused: <words>"
    QTest::addColumn<QString>("row");
    QTest::newRow("none") << QStringList {} << "-|-|-|-|-|-|-";
    // A time given without seconds, or with a single digit for the hour, is filled up to 09:00:00
    // and 18:30:00; the two switches show as 1.
    QTest::newRow("all, with spaces") << QStringList { "--interval", "5", "--from", "9:00", "--to", "18:30", "--hidden",
        "--training", "--days", "1-6", "--vary", "25" }
                                      << "5|09:00:00|18:30:00|1|1|1-6|25";
    QTest::newRow("with =") << QStringList { "--interval=0", "--from=07:15:30", "--days=1,3,5", "--vary=0" }
                            << "0|07:15:30|-|-|-|1,3,5|0";
    QTest::newRow("beside --minimized") << QStringList { "--minimized", "--interval", "30" } << "30|-|-|-|-|-|-";
    // One range for the box and the command line: whatever interval the row can hold.
    QTest::newRow("interval past the arrows") << QStringList { "--interval", "6001" } << "6001|-|-|-|-|-|-";
    QTest::newRow("the longest interval") << QStringList { "--interval", "35791" } << "35791|-|-|-|-|-|-";
    // 35792 times 60000 is 2147520000, more than a signed 32-bit int can hold. On the command line
    // this is refused, whereas the same excess typed into the interval box is brought down to the
    // limit.
    QTest::newRow("past 32-bit milliseconds") << QStringList { "--interval", "35792" } << "refused: not an interval";
    // The message has to speak of the interval, so "-5" must be taken as the option's value and
    // not as an unknown option of its own.
    QTest::newRow("negative interval") << QStringList { "--interval", "-5" } << "refused: not an interval";
    QTest::newRow("interval in words") << QStringList { "--interval", "ten" } << "refused: not an interval";
    QTest::newRow("no time") << QStringList { "--from", "25:00" } << "refused: not a time of day";
    QTest::newRow("missing value") << QStringList { "--to" } << "refused: missing value";
    QTest::newRow("working days") << QStringList { "--days", "1-5" } << "-|-|-|-|-|1-5|-";
    QTest::newRow("a day past Sunday") << QStringList { "--days", "1-8" } << "refused: not a list of days";
    QTest::newRow("days in words") << QStringList { "--days", "mon" } << "refused: not a list of days";
    QTest::newRow("no days") << QStringList { "--days=" } << "refused: not a list of days";
    // The spread goes from 0 to 50 percent with both ends included; the next two rows lie just
    // past the upper end and below the lower one.
    QTest::newRow("the widest spread") << QStringList { "--vary", "50" } << "-|-|-|-|-|-|50";
    QTest::newRow("a spread past half") << QStringList { "--vary", "51" } << "refused: not a spread";
    QTest::newRow("a negative spread") << QStringList { "--vary", "-10" } << "refused: not a spread";
    QTest::newRow("a spread with a sign") << QStringList { "--vary", "10%" } << "refused: not a spread";
}

// Flattens the parsed settings into one line of text, so that a single comparison covers all the
// fields and a failure shows the whole row.
void TestRules::rowOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, row);
    const CommandLine::Parsed parsed = CommandLine::parse(QStringList { "kestrova-refresher" } + arguments);
    if (row.startsWith(QLatin1String("refused: "))) {
        QCOMPARE(parsed.action, CommandLine::Parsed::Action::Refuse);
        // "refused: " has nine characters, so mid(9) is the part of the message that must appear.
        // The rest of its wording is free to change.
        QVERIFY2(parsed.error().contains(row.mid(9)), qPrintable(parsed.error()));
        return;
    }
    QCOMPARE(parsed.action, CommandLine::Parsed::Action::Run);
    const ScheduleSettings &v = parsed.row;
    const auto time = [](const std::optional<QTime> &t) {
        return t ? t->toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("-");
    };
    // The parameter is generic because it is used for optional numbers and optional switches
    // alike; the conversion to int turns true into 1.
    const auto number = [](const auto &n) { return n ? QString::number(int(*n)) : QStringLiteral("-"); };
    const QString got = QStringList { number(v.intervalMinutes), time(v.start), time(v.end), number(v.hidden),
        number(v.training), v.days ? v.days->toString() : QStringLiteral("-"), number(v.spreadPercent) }
                            .join(QLatin1Char('|'));
    QCOMPARE(got, row);
}

// The count is optional and may follow as a separate word, so the rows mostly deal with what the
// next argument is taken for.
void TestRules::historyOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("count"); // -1: refused; 0: not a history request
    QTest::newRow("alone") << QStringList { "--history" } << 20;
    QTest::newRow("with a count") << QStringList { "--history", "5" } << 5;
    QTest::newRow("with =") << QStringList { "--history=7" } << 7;
    // The next argument begins with dashes and is therefore an option of its own, so the count
    // stays at 20.
    QTest::newRow("followed by an option") << QStringList { "--history", "--minimized" } << 20;
    QTest::newRow("zero") << QStringList { "--history=0" } << -1;
    QTest::newRow("words") << QStringList { "--history=many" } << -1;
    // A word without dashes after the option is taken as its count and refused. Passing over it
    // silently would show 20 runs to someone who mistyped a number.
    QTest::newRow("a word after it: a wrong count") << QStringList { "--history", "abc" } << -1;
    QTest::newRow("help wins") << QStringList { "--history", "--help" } << 0;
}

// The sign of the expected count selects the branch: negative for a refusal, zero for a command
// line that leads to some other action, positive for a history request with that count.
void TestRules::historyOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, count);
    const CommandLine::Parsed parsed = CommandLine::parse(QStringList { "kestrova-refresher" } + arguments);
    if (count < 0) {
        QCOMPARE(parsed.action, CommandLine::Parsed::Action::Refuse);
        QVERIFY2(parsed.error().endsWith(QStringLiteral("is not a number of runs")), qPrintable(parsed.error()));
    } else if (count == 0) {
        QVERIFY(parsed.action != CommandLine::Parsed::Action::History);
    } else {
        QCOMPARE(parsed.action, CommandLine::Parsed::Action::History);
        QCOMPARE(parsed.historyCount, count);
    }
}

// Each outcome in the first column has one digit in the second, 1 where the user is to be told.
// 已刷新 is the successful refresh that ends a spell.
void TestRules::troubleIsToldOncePerSpell_data()
{
    QTest::addColumn<QString>("outcomes"); // one word per run
    QTest::addColumn<QString>("told"); // per run: 1 where trouble begins
    QTest::newRow("all well") << "已刷新 已刷新 已刷新"
                              << "000";
    QTest::newRow("one failure is no trouble yet") << "网站打不开 已刷新"
                                                   << "00";
    // The second failure in a row begins the spell although its kind differs from the first. Later
    // failures in the same spell stay silent.
    QTest::newRow("the second failure in a row, once") << "网站打不开 超时 网站打不开 超时"
                                                       << "0100";
    // Trying again does not cure a refused login, so this kind does not wait for a second failure.
    QTest::newRow("what only the user mends, at once") << "登录被拒 登录被拒 登录被拒"
                                                       << "100";
    QTest::newRow("after a refresh, again") << "未填写账号 已刷新 口令未取到"
                                            << "101";
    // Being offline does not count as a failure and does not reset the count either: the 超时 in
    // fourth place is the second real failure after the first run, so it is told.
    QTest::newRow("offline neither begins nor ends it") << "网站打不开 网络未连接 网络未连接 超时 网络未连接 超时"
                                                        << "000100";
    // A refused login would be told at once by itself, but this spell has been announced at the
    // second run already, so it adds no further notice.
    QTest::newRow("a login refused within a spell") << "网站打不开 超时 登录被拒"
                                                    << "010";
}

void TestRules::troubleIsToldOncePerSpell()
{
    QFETCH(QString, outcomes);
    QFETCH(QString, told);
    // One object sees the whole row, because the count of failures and the mark that a spell has
    // been told live in it between calls.
    RefreshStatus status;
    QString got;
    const QDateTime at(QDate(2026, 12, 14), QTime(12, 0));
    // value() throws if a word is not a stored outcome, so a typing error in a row is noticed. All
    // runs share one time, so the result depends on their order alone.
    for (const QString &word : outcomes.split(QLatin1Char(' ')))
        got += status.record(RunOutcomes::fromStored(word).value(), at) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, told);
}

// The guiless form creates a core application without a window system, so the tests run on a
// machine that has no display.
QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
