#include "SecretForms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace SecretForms {

namespace {

    const QString Blank = QStringLiteral("…");

    QString jsonEscaped(const QString &secret)
    {
        const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray { secret }).toJson(QJsonDocument::Compact));
        return literal.mid(2, literal.size() - 4); // without [" and "]
    }

    // Every character past ASCII as \uXXXX, as many JSON writers put it.
    QString jsonAsciiEscaped(const QString &escaped)
    {
        QString out;
        for (const QChar c : escaped) {
            if (c.unicode() < 0x80)
                out += c;
            else
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
        return out;
    }

    void add(QStringList &list, const QString &form)
    {
        if (!form.isEmpty() && !list.contains(form))
            list << form;
    }

} // namespace

QStringList forms(const QString &secret)
{
    QStringList list;
    if (secret.isEmpty())
        return list;
    add(list, secret);
    // HTML: the four a writer must escape, and the apostrophe and quote as numbers.
    QString html = secret.toHtmlEscaped();
    add(list, html);
    add(list, QString(html).replace(QLatin1String("&quot;"), QLatin1String("&#34;")));
    add(list, QString(html).replace(QLatin1Char('\''), QLatin1String("&#39;")));
    add(list, QString(html).replace(QLatin1Char('\''), QLatin1String("&#x27;")));
    // URL: what encodeURIComponent, a form and a strict encoder leave as it is.
    for (const QByteArray &kept : { QByteArray(), QByteArray("!'()*"), QByteArray("*") }) {
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret, kept));
        for (const QString &e : { encoded, QString(encoded).replace(QLatin1String("%20"), QLatin1String("+")) }) {
            add(list, e);
            add(list, e.toLower()); // %2f as well as %2F (and a secret in lower case with it)
        }
    }
    // And an encoder that leaves only letters and digits.
    const QString strict = QString::fromLatin1(QUrl::toPercentEncoding(secret, {}, "-._~"));
    add(list, strict);
    add(list, strict.toLower());
    const QString json = jsonEscaped(secret);
    add(list, json);
    add(list, QString(json).replace(QLatin1Char('/'), QLatin1String("\\/")));
    add(list, jsonAsciiEscaped(json));
    const QByteArray utf8 = secret.toUtf8();
    add(list, QString::fromLatin1(utf8.toBase64()));
    add(list, QString::fromLatin1(utf8.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
    return list;
}

QString blanked(QString text, const QString &secret)
{
    if (secret.isEmpty())
        return text;
    const QStringList all = forms(secret);
    for (const QString &form : all)
        text.replace(form, Blank, form == secret ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // What is left of it: any run of four or more of its characters in a row.
    constexpr int Run = 4;
    if (secret.size() < Run)
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (!secret.contains(text.at(i))) {
            out += text.at(i++);
            continue;
        }
        qsizetype longest = 0;
        for (qsizetype from = 0; from + Run <= secret.size(); ++from) {
            qsizetype n = 0;
            while (i + n < text.size() && from + n < secret.size() && text.at(i + n) == secret.at(from + n))
                ++n;
            longest = std::max(longest, n);
        }
        if (longest >= Run) {
            if (!out.endsWith(Blank))
                out += Blank;
            i += longest;
        } else {
            out += text.at(i++);
        }
    }
    return out;
}

bool carriedBy(const QUrl &url, const QString &secret)
{
    if (secret.isEmpty())
        return false;
    const QStringList all = forms(secret);
    const bool embedded = secret.size() >= MinEmbeddedChars;
    // The address as sent, then decoded once and twice (a value encoded again by a page).
    const QString sent = url.toString(QUrl::FullyEncoded);
    const QString once = QUrl::fromPercentEncoding(sent.toUtf8());
    const QStringList readings { sent, once,
        QUrl::fromPercentEncoding(QString(once).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8()) };
    for (const QString &reading : std::as_const(readings)) {
        if (!embedded)
            break;
        for (const QString &form : all) {
            if (reading.contains(form, form == secret ? Qt::CaseSensitive : Qt::CaseInsensitive))
                return true;
        }
    }
    // A short secret: a whole query value or a whole path segment.
    QStringList whole = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        whole << key << value << QString(value).replace(QLatin1Char('+'), QLatin1Char(' '));
    for (const QString &part : std::as_const(whole)) {
        if (all.contains(part))
            return true;
    }
    return false;
}

} // namespace SecretForms
