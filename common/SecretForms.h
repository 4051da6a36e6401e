#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The forms a secret (the password, the user name) takes once a page has it: as typed,
// HTML-escaped, URL-encoded (blanks as %20 or +, either letter case), JSON-escaped, in
// base64. What the program keeps of a site's words, and what a page's request to another
// host may carry, are checked against all of them.
namespace SecretForms {

// Secrets shorter than this are matched only where they stand alone (a whole query value,
// a whole path segment): a two-letter password is in every other address.
inline constexpr int MinEmbeddedChars = 4;

// The secret's forms, the secret itself first; none for an empty secret.
QStringList forms(const QString &secret);

// `text` with every form of `secret` blanked out ("…"), and then every run of more than
// three of its characters (a part of it that another encoding or a cut left).
QString blanked(QString text, const QString &secret);

// True when `url` carries `secret` in any of its forms: in its host, path, query or
// fragment, as sent or decoded once or twice.
bool carriedBy(const QUrl &url, const QString &secret);

} // namespace SecretForms
