#pragma once

#include "MainForm.h"
#include "SiteConfig.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TApplicationEvents;
class TCoolTrayIcon;
class TFweb;
class TPanel;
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

    explicit TFMain(const SiteConfig &sites = SiteConfig::load(), QWidget *parent = nullptr);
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

    // MainForm
    QString userText() const override;
    QString passwordText() const override;
    bool trainingChannelChecked() const override;

    void setVisible(bool visible) override;

    // Refresh windows get these timings (tests shorten them).
    void setRefreshTiming(int closeAfterScriptMs, int watchdogMs);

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
    void eTimeChange();
    void eUserExit();
    void ePasswordChange();
    void CoolTrayIcon1DblClick();
    void ApplicationEvents1Exception(std::exception_ptr error);
    void WebBrowser1DocumentComplete(const QUrl &URL);

    TFweb *createRefreshWindow();

    SiteConfig m_sites;
    int m_closeAfterScriptMs = 10000;
    int m_watchdogMs = 60000;
    bool m_loadingSettings = false;
    bool m_passwordEdited = false;
};

// The one main window, and the latest refresh window created (written, never read back).
extern TFMain *FMain;
extern TFweb *Fweb;
