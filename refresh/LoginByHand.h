#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QBoxLayout;
class TFweb;

// What a window the user logs in by hand has of its own: the line above the page (which
// site the account was filled in for, then that the site kept the login), and its end once
// the login is proved. A part of TFweb.
class LoginByHand : public QObject {
    Q_OBJECT
public:
    // Adds the line above the page to `layout`.
    LoginByHand(TFweb &window, QBoxLayout *layout);

    // The account was filled in for `host`.
    void filledFor(const QString &host);
    // The site kept the user's login and answered its refresh.
    void loggedInByHand();

private:
    TFweb &w;
};
