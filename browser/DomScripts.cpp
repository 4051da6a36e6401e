#include "DomScripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace DomScripts {

QString literal(const QString &s)
{
    const QByteArray json = QJsonDocument(QJsonArray { s }).toJson(QJsonDocument::Compact);
    // "[...]" -> "..."
    QString text = QString::fromUtf8(json.mid(1, json.size() - 2));
    // JSON allows these two raw inside strings; older JavaScript parsers do not.
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

QString frameReporter(const QString &nonce)
{
    return QStringLiteral(R"JS((function () {
    var nonce = %1;
    var id = Math.random().toString(36).slice(2) + Date.now().toString(36);
    var where = (window === window.top) ? 'top' : 'frame';
    function say(kind) { console.log(nonce + ' ' + kind + ' ' + where + ' ' + id + ' ' + location.href); }
    say('begin');
    window.addEventListener('load', function (e) {
        if (e.isTrusted && e.target === document) say('complete');
    }, true);
    window.addEventListener('pagehide', function (e) {
        if (e.isTrusted) say('gone');
    }, true);
})();)JS")
        .arg(literal(nonce));
}

QString layoutWarmUp()
{
    // The answer is what tells the renderer has started: it comes whatever the layout does.
    return QStringLiteral(R"JS((function () {
    try {
        var d = document;
        var form = d.createElement('form');
        form.innerHTML = '<input type="text" name="u"><input type="password" name="p">'
            + '<input type="image" alt="login"><p>\u767b\u5f55 Login</p>';
        (d.body || d.documentElement).appendChild(form);
        void form.offsetHeight;
        form.remove();
    } catch (e) {
    }
    return 1;
})())JS");
}

static QString findElement(const QString &name, int index)
{
    // document.all is falsy by design: test it against undefined, not for truth.
    return QStringLiteral(R"JS(var all = document.all;
    var found = (all !== undefined && all !== null) ? all.namedItem(%1) : null;
    if (found && typeof found.length === 'number' && typeof found.item === 'function' && !found.tagName)
        found = found.item(%2);
    else if (%2 !== 0)
        found = null;
    if (!found) throw new Error('no element');)JS")
        .arg(literal(name), QString::number(index));
}

static QString wrapped(const QString &body)
{
    return QStringLiteral("(function () { try { %1\n return 'ok'; } catch (e) { return 'threw'; } })()").arg(body);
}

static QString hostGuard(const QStringList &hosts)
{
    if (hosts.isEmpty())
        return {};
    QJsonArray list;
    for (const QString &h : hosts)
        list.append(h.toLower());
    // An entry "https://host" takes the host over https only; "host" over http or https.
    return QStringLiteral("var here = String(location.host).toLowerCase();\n"
                          "    var hosts = %1;\n"
                          "    if (hosts.indexOf(here) < 0 && !(location.protocol === 'https:' && "
                          "hosts.indexOf('https://' + here) >= 0)) throw new Error('foreign host');\n    ")
        .arg(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

QString setElementValue(const QString &name, int index, const QString &value, const QStringList &onlyOnHosts)
{
    return wrapped(hostGuard(onlyOnHosts) + findElement(name, index)
        + QStringLiteral("\n    found.value = %1;").arg(literal(value)));
}

QString clickElement(const QString &name, int index, const QStringList &onlyOnHosts)
{
    return wrapped(hostGuard(onlyOnHosts) + findElement(name, index)
        + QStringLiteral(
            "\n    if (typeof found.click !== 'function') throw new Error('no click');\n    found.click();"));
}

QString setBodyScroll(const QString &value)
{
    return wrapped(QStringLiteral(R"JS(var body = document.body;
    if (!body) throw new Error('no body');
    var v = %1;
    body.setAttribute('scroll', v);
    if (v.toLowerCase() === 'no') {
        document.documentElement.style.setProperty('overflow', 'hidden', 'important');
        body.style.setProperty('overflow', 'hidden', 'important');
    })JS")
                       .arg(literal(value)));
}

QString execScript(const QString &code)
{
    // Global scope on purpose: the code may declare globals, as a script tag would.
    return QStringLiteral(
        "var __kestrovaResult = 'threw';\ntry {\n%1\n;__kestrovaResult = 'ok';\n} catch (e) {}\n__kestrovaResult")
        .arg(code);
}

} // namespace DomScripts
