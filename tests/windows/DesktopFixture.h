#pragma once

#include "DesktopSide.h"
#include "InformationPane.h"
#include "RunJournal.h"
#include "RunLedger.h"
#include "RunOutcome.h"
#include "RunTrigger.h"
#include "uvlok.h"

#include <QList>
#include <QUrl>

#include <memory>

class QLabel;

// The information pane of a build without the web engine: it shows the address it is given.
class AddressPane : public InformationPane {
    Q_OBJECT
public:
    explicit AddressPane(QWidget *parent = nullptr);
    void Navigate(const QUrl &url) override;
    bool Busy() const override { return false; }
    void setBodyScroll(const QString &) override { }
    void discard() override;

private:
    QLabel *m_label;
};

// The program's desktop side as the program puts it together, on the test's own settings
// key and history (the Wine prefix is the test run's own), with what it asks of the runs
// written down instead of carried out.
class DesktopFixture {
public:
    DesktopFixture();
    ~DesktopFixture();

    // The fixture writes the program's settings key and its Run value: under Wine they are
    // the test run's own prefix's; on a Windows desktop only where asked for
    // (KESTROVA_TEST_OWN_REGISTRY=1, on a machine of its own).
    static bool mayChangeTheRegistry();
    static constexpr const char *NotHere = "would change this user's settings of the program (set "
                                           "KESTROVA_TEST_OWN_REGISTRY=1 on a machine of its own)";

    // Forgets what an earlier case kept (unless `keep`), then makes the desktop side and
    // starts it: the main window shown, or in the tray.
    bool open(bool inTray = false, bool keep = false);
    void close();

    DesktopSide &side() const { return *m_side; }
    RunLedger &ledger() { return m_ledger; }
    template<typename T>
    T *control(const char *name) const
    {
        return m_side->window().findChild<T *>(QString::fromLatin1(name));
    }

    // The text the program's registry key holds under `key` ("" for none).
    static QString stored(const QString &key);
    // A scheduled run that began `secondsAgo` and took 0.9 s, ending as `outcome`.
    static RunRecord scheduledRun(RunOutcome outcome, int secondsAgo, const QString &answer = {});

    // What the desktop side asked of the runs.
    QList<RunTrigger> refreshes;
    int loginsByHand = 0;

private:
    RunLedger m_ledger;
    std::unique_ptr<DesktopSide> m_side;
};
