#pragma once

#include <QString>

#include <algorithm>

// Every value the program keeps in the per-user store (the INI file on Linux, the
// registry on Windows; SysPublic reads and writes it): its key, what a missing value reads
// as, and where it is set. The keys and the forms of their values are those of earlier
// versions: a store written before keeps working.
namespace Settings {

struct Key {
    const char *name;
    const char *defaultValue; // or none

    QString key() const { return QString::fromLatin1(name); }
    // What a missing value reads as ("" where the key's own type says, as for the schedule).
    QString fallback() const { return defaultValue ? QString::fromUtf8(defaultValue) : QString(); }
};

// The account, from the main window's boxes.
// 用户名: written when the focus leaves the box.
inline constexpr Key UserName { "UserName", "" };
// 口令, sealed (StoredPassword): written once typing pauses or the box is left. A clear
// text left by an earlier installation is read as the password.
inline constexpr Key Password { "PSW", "" };

// The schedule, as the user set it (RowStore): written when it changes, read at start. Its
// values' forms, limits and defaults are ScheduleSettings': a missing value reads as the
// default there. The settings row: the interval in minutes (the one in effect), the daily
// window ("HH:mm:ss"), 隐蔽 and 培训频道 ("1" or "0"); the tray menu's 刷新日 ("1-5",
// "1,3,5"; 1 is Monday) and 随机浮动 (percent).
inline constexpr Key Interval { "Interval", nullptr };
inline constexpr Key From { "From", nullptr };
inline constexpr Key To { "To", nullptr };
inline constexpr Key Hidden { "Hidden", nullptr };
inline constexpr Key Training { "Training", nullptr };
inline constexpr Key Days { "Days", nullptr };
inline constexpr Key Vary { "Vary", nullptr };
// The tray menu's 暂停: the moment refreshes go on again (ISO 8601), "" while not paused.
inline constexpr Key PausedUntil { "PausedUntil", "" };

// The tray menu's 出错时通知: "0" off, anything else on.
inline constexpr Key Notify { "Notify", "1" };

// The hosts the program talks to (SiteConfig); read at start, never written. A missing or
// empty value reads as the default.
inline constexpr Key HrHost { "HRHost", "hr.kestrova.com" };
inline constexpr Key MainHost { "MainHost", "www.kestrova.com" };
inline constexpr Key PublisherHost { "PublisherHost", "www.vlok.net" };

// Whether a stored value holds a control or format character (a NUL, a tab, a line break):
// no value of ours holds one, and such a value is refused whole.
inline bool hasControlCharacter(const QString &value)
{
    return std::any_of(value.begin(), value.end(),
        [](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format; });
}
// A value that cannot be read, as the log shows it: its control characters as '?', its first
// 60 characters.
inline QString shownInLog(QString value)
{
    for (QChar &c : value) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    }
    return value.left(60);
}

// Every key above (share/vlok.ini.example names each, with its default).
inline constexpr const Key *All[] = { &UserName, &Password, &Interval, &From, &To, &Hidden, &Training, &Days, &Vary,
    &PausedUntil, &Notify, &HrHost, &MainHost, &PublisherHost };

} // namespace Settings
