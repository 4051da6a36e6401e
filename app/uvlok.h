#pragma once

#include "MainForm.h"
#include "RunTrigger.h"
#include "ScheduleSettings.h"

#include <QTime>
#include <QUrl>
#include <QWidget>

class FittedLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimeEdit;
class QToolButton;
class InformationPane;
class StoredPassword;
class TApplicationEvents;
class TCoolTrayIcon;
class TPanel;
class TTimer;
class TUpDown;

// The main window: the settings row, the manual refresh, the interval timer, the tray icon
// and the information pane. Its controls hold the live settings (refresh windows read them
// when they need them) and carry their design names as object names; its handlers pass the
// work on to the program's parts (Refresher puts them together).
class TFMain : public QWidget, public MainForm {
    Q_OBJECT
public:
    static const QString Title;
    // `password` keeps the password box's value between runs and must outlive the window;
    // the window takes `pane` as its information pane (and deletes it first of all, as it
    // goes). The settings row starts from `row` over the defaults. The window is the one
    // main window: FMain while it lives.
    TFMain(
        StoredPassword &password, InformationPane *pane, const ScheduleSettings &row = {}, QWidget *parent = nullptr);
    ~TFMain() override;

    // MainForm
    QString userText() const override;
    QString passwordText() const override;
    bool trainingChannelChecked() const override;
    bool passwordWithheld() const override;
    bool passwordUnreadable() const override;
    // 隐蔽: scheduled refresh windows go out of sight.
    bool hiddenChecked() const;

    // What the program's parts work with: the interval timer, the tray icon, the status
    // label, the pane's page.
    TTimer &timer1() const { return *Timer1; }
    TCoolTrayIcon &trayIcon() const { return *CoolTrayIcon1; }
    FittedLabel *statusLabel() const { return StatusLabel; }
    // The short status beside the interval: as much as fits, the whole in its tooltip.
    void showStatus(const QString &text);
    void setInformationPage(const QUrl &url) { m_informationPage = url; }
    // The menu that 更多 opens (the tray's).
    void setMenuButtonMenu(QMenu *menu);

    void setVisible(bool visible) override;

    // Brings the window back from the tray or the minimised state, or raises it where it
    // is shown already (a later start of the program asks for this).
    void bringBack();
    // Starts in the tray: the icon is shown and the window is not (where no tray comes
    // within `trayWaitMs`, the window starts minimised instead, without the focus).
    void startInTray(int trayWaitMs);

    // The settings row's values (the interval: the one in effect); those given replace the
    // row's values, as typing them would.
    ScheduleSettings rowValues() const;
    void startFrom(const ScheduleSettings &values);

Q_SIGNALS:
    // 手动: a refresh at once.
    void refreshRequested(RunTrigger trigger);
    // The interval timer ticked, or the settings panel was clicked (a tick at once).
    void timerTicked();
    void panelClicked();
    // The settings row: a new interval (ms), a new daily window, any value of the row.
    void intervalChanged(int ms);
    void dailyWindowChanged(const QTime &start, const QTime &end);
    void rowChanged();
    // The user changed the user name or the password box (not the program filling them).
    void accountChanged();
    // The window came on the screen, or went from it (to the tray).
    void shownChanged(bool shown);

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
    InformationPane *WebBrowser1;
    TTimer *Timer1;
    TApplicationEvents *ApplicationEvents1;
    TCoolTrayIcon *CoolTrayIcon1;
    // How refreshing goes: the last run and the next one, in free space of the settings
    // row (the tray icon's tooltip and menu say the same while the window is away).
    FittedLabel *StatusLabel;
    // "至" between the two times, and 更多, which opens the tray menu.
    QLabel *LabelTo;
    QToolButton *MenuButton;

    StoredPassword &m_storedPassword;
    QUrl m_informationPage;
    bool m_loadingSettings = false;
};

// The one main window.
extern TFMain *FMain;
