#pragma once

#include <QString>

#include <optional>

// What a refresh window is there for, as the window and its parts ask it: an unattended run,
// in which the program logs in, refreshes and ends the run on its facts (UnattendedRun), or a
// window a person logs into by hand (LoginByHand). They ask what to do, never which it is.
class RunKind {
public:
    virtual ~RunKind() = default;

    // The program presses the site's login button itself: its login counts in the budget,
    // and it waits for another window's login in flight. Else the person logs in, the
    // budget does not hold them back, and the forms they send are theirs.
    virtual bool pressesLogin() const = 0;
    // The run's facts end it: a refresh answered or failed settles the window, a form
    // elsewhere closes it, its pages are counted, a login page met while proving ends the
    // proof. Else the window stays for the person, until the login is proved or its time is up.
    virtual bool endsOnItsFacts() const = 0;
    // Whether the run's end is told (the history, the tray) as the window closes by its own
    // rules; `loginKept` is what the site showed of the login, if it did.
    virtual bool tellsEnd(std::optional<bool> loginKept) const = 0;
    // The window takes the design's place and size as it is shown (else the kind placed it).
    virtual bool hasDesignPlace() const = 0;
    // As it closes, the window keeps what the sites store within its quota, clearing its
    // site's storage past it. Never a person's window: it would undo a login they just made.
    virtual bool boundsStorage() const = 0;

    // The account was filled in for `host`.
    virtual void filledFor(const QString &host) { Q_UNUSED(host); }
    // The site showed that it kept the login.
    virtual void loginProved() { }
};

// The unattended run: the program does it all.
class UnattendedRun : public RunKind {
public:
    bool pressesLogin() const override { return true; }
    bool endsOnItsFacts() const override { return true; }
    bool tellsEnd(std::optional<bool>) const override { return true; }
    bool hasDesignPlace() const override { return true; }
    bool boundsStorage() const override { return true; }
};
