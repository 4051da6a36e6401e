#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class TTimer;
class TFweb;

// The run's login: on a login page of the site, what the budget and the boxes allow; the
// form waited for (a page that builds it late), filled in, and its button pressed once a run,
// the press counted before it goes and given back when nothing left after it; a login a
// script sent that brings no page, proved on the start page; another run's login in flight
// waited for. A part of the refresh window (TFweb), which holds the run's facts.
class RunLogin : public QObject {
    Q_OBJECT
public:
    explicit RunLogin(TFweb &window);

    // A login page of some host has completed in the window.
    void handleLoginPage(const QUrl &URL, bool onSite);
    // Waits for the login form's elements (TFweb::LoginFormWaitMs), then fills the form in
    // (and, unattended, presses its button).
    void fillLoginFormWhenThere(int document, qint64 waitedMs);
    void fillLoginForm();
    // Whether anything went out that may carry the login since the program's click.
    bool loginLeft() const;
    void withdrawLogin(const char *why);
    // The wait after the click is over.
    void clickSettled();
    // This window's login went out and its fate is known now (or never will be).
    void land();
    // With the budget spent by logins still in flight: waits for them to land.
    void waitForLanding();
    // The press is on its way: a submission, or a request, should leave.
    void pressed();
    void stopSendWait();
    // A script's login went out and no page came yet.
    void waitForAPage();

private:
    TFweb &w;
    TTimer *m_sendWait = nullptr; // after the click: a submission should leave
    TTimer *m_settleWait = nullptr; // after a login sent by a script: a page should come
    QMetaObject::Connection m_landingWait;
};
