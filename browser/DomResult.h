#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

// The outcome of one operation on a page's document. Page script runs in another
// process, so every operation answers later, through a callback that receives this.
struct DomResult {
    bool ok = false;
    QString error; // why it failed; empty when ok

    // Failures the browser layer names (error texts).
    static inline const QString ForeignForm = QStringLiteral("the form sends elsewhere");
    static inline const QString Incomplete = QStringLiteral("the form is incomplete");
    static inline const QString Captcha = QStringLiteral("the form wants a code typed by a person");

    static DomResult success() { return { true, {} }; }
    static DomResult failure(const QString &why) { return { false, why }; }

    // For callers that leave a failure to the application-wide handler.
    void check() const;
};

// Raised by DomResult::check() for a failed lookup or call.
class DomError : public std::runtime_error {
public:
    explicit DomError(const QString &what)
        : std::runtime_error(what.toStdString())
    {
    }
};

inline void DomResult::check() const
{
    if (!ok)
        throw DomError(error);
}

using DomCallback = std::function<void(const DomResult &)>;
