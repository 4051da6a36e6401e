#pragma once

#include "CommandLine.h"
#include "MainForm.h"
#include "RefreshSchedule.h"
#include "RefreshStatus.h"
#include "RunTrigger.h"
#include "SiteConfig.h"
#include "StoredPassword.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class HistoryWindow;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QWebEngineProfile;
class RefreshRuns;

class NetworkServiceWatcher;
class SleepWatcher;
class TApplicationEvents;
class TCoolTrayIcon;
class TFweb;
class TPanel;
class TrayStatus;
class TTimer;
class TUpDown;
class TWebBrowser;

// The main window: the settings row, the manual refresh, the scheduled refresh, the tray
// icon and the information pane. Its controls hold the live settings; refresh windows read
// them when they need them.
class TFMain : public QWidget, public MainForm {
    Q_OBJECT
public:
    static const QString Title;
    // The interval the settings row starts with, in minutes.
    static constexpr int DefaultIntervalMinutes = 10;

    // The waits of the window's parts (tests shorten them).
    struct Timing {
        int keyRetryMs = StoredPassword::DefaultRetryMs;
        int sealDelayMs = StoredPassword::DefaultSealDelayMs;
        RefreshSchedule::Timing schedule;
        int trayWaitMs = 10000; // at a start in the tray, how long a tray may take to come
    };

    // Refresh windows are made by `runs`, which must outlive the window. The window is the
    // one main window: FMain while it lives.
    explicit TFMain(RefreshRuns &runs, const SiteConfig &sites = SiteConfig::load(), QWidget *parent = nullptr);
    TFMain(RefreshRuns &runs, const SiteConfig &sites, const Timing &timing, QWidget *parent = nullptr);
    ~TFMain() override;

    TPanel *Panel1;
    QPushButton *Button1;
    QLabel *Label3;
    QLineEdit *eTime;
    TUpDown *UpDown1;
    QCheckBox *CheckBox1;
    QCheckBox *CheckBox2;
    QLabel *Label1;
    QLineEdit *eUser;
    QLabel *Label2;
    QLineEdit *ePassword;
    QTimeEdit *DateTimePicker1;
    QTimeEdit *DateTimePicker2;
    QWidget *Panel2;
    TWebBrowser *WebBrowser1;
    TTimer *Timer1;
    TApplicationEvents *ApplicationEvents1;
    TCoolTrayIcon *CoolTrayIcon1;

    // How refreshing goes: the last run and the next one, in free space of the settings
    // row (the tray icon's tooltip and menu say the same while the window is away).
    QLabel *StatusLabel;

    // MainForm
    QString userText() const override;
    QString passwordText() const override;
    bool trainingChannelChecked() const override;
    bool passwordWithheld() const override;

    void setVisible(bool visible) override;

    // Brings the window back from the tray or the minimised state, or raises it where it
    // is shown already (a later start of the program asks for this).
    void bringBack();
    // Opens 最近记录 (or raises it where it is open already).
    void showHistory();

    // The settings row's values, as the command line gives them; those given replace the
    // row's defaults.
    CommandLine::RowValues rowValues() const;
    void startFrom(const CommandLine::RowValues &values);

    // Starts in the tray: the icon is shown and the window is not (where no tray comes
    // within the tray wait, the window starts minimised instead, without the focus).
    void startInTray();

    // How refreshing goes, as the tray says it.
    const RefreshStatus &status() const;
    // The scheduled refresh's rules: due times, sleep, the network.
    RefreshSchedule &schedule() const { return *m_schedule; }

    RefreshRuns &runs() const { return m_runs; }
    // The hosts the next refresh windows and the pane use (tests change them).
    void setSites(const SiteConfig &sites) { m_sites = sites; }
    // The information pane's own off-the-record profile.
    QWebEngineProfile *paneProfile() const { return m_paneProfile.get(); }

Q_SIGNALS:
    // A refresh window was created and shown.
    void refreshWindowOpened(TFweb *window);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void Button1Click();
    void Timer1Timer();
    void Panel1Click();
    void eTimeChange();
    void eUserExit();
    void ePasswordChange();
    void CoolTrayIcon1DblClick();
    void ApplicationEvents1Exception(std::exception_ptr error);
    void WebBrowser1DocumentComplete(const QUrl &URL);

    TFweb *openRefreshWindow(RunTrigger trigger);
    void rowChanged();

    RefreshRuns &m_runs;
    SiteConfig m_sites;
    std::unique_ptr<QWebEngineProfile> m_paneProfile;
    bool m_loadingSettings = false;
    TrayStatus *m_trayStatus = nullptr;
    QPointer<HistoryWindow> m_history;
    int m_trayWaitMs = 0;
    bool m_startingRow = false;
    std::unique_ptr<SleepWatcher> m_sleep;
    std::unique_ptr<NetworkServiceWatcher> m_networkService;
    RefreshSchedule *m_schedule = nullptr;
    StoredPassword *m_storedPassword = nullptr;
};

// The one main window.
extern TFMain *FMain;
