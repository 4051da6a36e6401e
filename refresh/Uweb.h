#pragma once

#include "SiteConfig.h"

#include <QWidget>

class MainForm;
class TTimer;
class TWebBrowser;

// One refresh run: a small window whose whole client area is a browser. It opens the
// recruitment site, logs in through the site's own form when the site asks, runs the
// site's refresh script on the member page, and closes and frees itself 10 s after that
// or, whatever happens, 60 s after it was created.
class TFweb : public QWidget {
    Q_OBJECT
public:
    struct Timing {
        int closeAfterScriptMs = 10000;
        int watchdogMs = 60000;
    };

    // The script the member page runs to refresh the listing.
    static const QString RefreshScript;
    static const QString LoginMarker;

    // `main` must outlive the window (the application destroys refresh windows first).
    TFweb(const MainForm *main, const SiteConfig &sites, Timing timing, QWidget *parent = nullptr);
    TFweb(const MainForm *main, const SiteConfig &sites, QWidget *parent = nullptr);

    TWebBrowser *WebBrowser1 = nullptr;
    TTimer *Timer1 = nullptr; // close after the refresh script ran
    TTimer *Timer2 = nullptr; // watchdog

    // True when the window was shown placed entirely off the screens and so is kept out
    // of sight (no frame, no taskbar entry, outside the window manager's control).
    bool isPlacedOffScreen() const { return m_offScreen; }

    void setVisible(bool visible) override;

Q_SIGNALS:
    // The refresh script was run; `ok` is false when it threw or could not run.
    void refreshScriptRun(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void Timer1Timer();
    void Timer2Timer();
    void WebBrowser1DocumentComplete(const QUrl &URL);

    const MainForm *m_main;
    SiteConfig m_sites;
    bool m_offScreen = false;
    bool m_placed = false;
};
