#pragma once

#include <QString>

#include <memory>

// Whether the program starts with the user's desktop session. Each platform keeps this in
// its own place (an XDG autostart entry, the per-user Run key); the tray menu only asks
// and sets.
class Autostart {
public:
    virtual ~Autostart() = default;

    virtual bool isEnabled() const = 0;
    // Adds or removes the entry; false when that could not be done.
    virtual bool setEnabled(bool enabled) = 0;

    // The platform's form, starting `program` with `--minimized`.
    static std::unique_ptr<Autostart> create(const QString &program);
};
