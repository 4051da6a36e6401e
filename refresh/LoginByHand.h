#pragma once

#include "RunKind.h"

#include <QObject>
#include <QString>
#include <QUrl>

class QBoxLayout;
class TFweb;

// A window the user logs in by hand, as a kind of run: the person logs in, the window
// stays for them; what it has of its own is the line above the page (which site the account
// was filled in for, then that the site kept the login), and its end once the login is
// proved. A part of TFweb.
class LoginByHand : public QObject, public RunKind {
    Q_OBJECT
public:
    // Adds the line above the page to `layout`.
    LoginByHand(TFweb &window, QBoxLayout *layout);

    bool pressesLogin() const override { return false; }
    bool endsOnItsFacts() const override { return false; }
    // Told only where the person's login was kept.
    bool tellsEnd(std::optional<bool> loginKept) const override { return loginKept == true; }
    bool hasDesignPlace() const override { return false; }
    bool boundsStorage() const override { return false; }
    void filledFor(const QString &host) override;
    // The site kept the user's login and answered its refresh.
    void loginProved() override;

private:
    TFweb &w;
};
