// The README's pictures, made from the real program under the test desktop: the main
// window, the tray menu and the run history, each grabbed from the X server as a user sees
// it. The site and its information page are the tests' stand-in; the history is a week of
// runs written before the window opens.
//
//   kestrova-screenshots OUTPUT_FOLDER

#include "Clock.h"
#include "HistoryWindow.h"
#include "MainWindowFixture.h"
#include "RunJournal.h"
#include "StandInSite.h"
#include "TestSupport.h"
#include "uvlok.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTextStream>

namespace {

bool save(const QRect &area, const QString &path)
{
    TestSupport::wait(400); // the last paint reaches the screen
    const QPixmap shot
        = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return !shot.isNull() && shot.save(path);
}

// A week of runs every twenty minutes inside the daily window (08:30 to 17:30), a few of
// them failed, one found the network away, one cut short by a shut-down; today's up to now.
void writeAWeekOfRuns(const RunJournal &journal)
{
    RunJournal writer(journal.path());
    const QDateTime now = Clock::now();
    for (int daysAgo = 6; daysAgo >= 0; --daysAgo) {
        const QDate day = now.date().addDays(-daysAgo);
        for (int i = 0; i <= 27; ++i) {
            RunRecord run;
            run.started = QDateTime(day, QTime(8, 30).addSecs(i * 1200 + (daysAgo * 97 + i * 31) % 300));
            if (run.started > now)
                break;
            run.trigger = i == 0 && daysAgo == 3 ? RunTrigger::CatchUp
                : i == 5                         ? RunTrigger::Manual
                                                 : RunTrigger::Scheduled;
            run.outcome = (daysAgo == 4 && (i == 10 || i == 11)) ? RunOutcome::SiteUnreachable
                : (daysAgo == 2 && i == 20)                      ? RunOutcome::Offline
                : (daysAgo == 1 && i == 27)                      ? RunOutcome::Interrupted
                                                                 : RunOutcome::Refreshed;
            run.durationMs = run.outcome == RunOutcome::Refreshed ? 500 + (i * 137) % 400 : 300;
            writer.append(run);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    Application app(argc, argv);
    QTextStream out(stdout);
    if (app.arguments().size() != 2) {
        out << "usage: kestrova-screenshots OUTPUT_FOLDER" << Qt::endl;
        return 2;
    }
    const QDir folder(app.arguments().at(1));
    QDir().mkpath(folder.path());

    StandInSite site;
    if (!site.start())
        return 1;
    site.installRecruitmentSite(QStringLiteral("member01"), QStringLiteral("pass-word"));
    site.page(StandInSite::Publisher, QStringLiteral("/htm.htm"),
        QStringLiteral("<html><body style=\"font-family: sans-serif; font-size: 13px; margin: 12px\">"
                       "<h3 style=\"margin: 0 0 8px\">Kestrova排名自动刷新器</h3>"
                       "<p>在每天设定的时间段内按间隔刷新你在 Kestrova 上的排名。</p>"
                       "<p>最小化后在系统托盘中继续运行。</p></body></html>"));
    int failures = 0;
    {
        MainWindowFixture main;
        writeAWeekOfRuns(main.runs().journal());
        if (!main.open(site.config()))
            return 1;
        main.control<QLineEdit>("eUser")->setText(QStringLiteral("member01"));
        main.control<QLineEdit>("ePassword")->setText(QStringLiteral("pass-word"));
        main->move(40, 40);
        main->activateWindow();
        TestSupport::wait(2500); // the information page
        failures += !save(main->frameGeometry(), folder.filePath(QStringLiteral("main-window.png")));

        auto *menu = main.control<QMenu>("TrayMenu");
        Q_EMIT menu->aboutToShow();
        menu->popup(QPoint(main->frameGeometry().right() - 200, main->frameGeometry().bottom() + 20));
        TestSupport::waitUntil([&] { return menu->isVisible(); }, 3000);
        failures += !save(menu->geometry(), folder.filePath(QStringLiteral("tray-menu.png")));
        menu->hide();

        main.control<QAction>("ActionHistory")->trigger();
        auto *history = main->findChild<HistoryWindow *>(QStringLiteral("HistoryWindow"));
        if (!history || !QTest::qWaitForWindowExposed(history))
            return 1;
        history->move(40, 40);
        failures += !save(history->frameGeometry(), folder.filePath(QStringLiteral("history.png")));
    }
    out << (failures ? "some pictures could not be made" : "pictures made in ") << folder.path() << Qt::endl;
    return failures ? 1 : 0;
}
