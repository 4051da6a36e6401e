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
    if (where !== 'top')
        return;
    // The document is parsed and its scripts have run: a subresource that never comes
    // holds its load back, not this.
    document.addEventListener('DOMContentLoaded', function (e) {
        if (e.isTrusted) say('parsed');
    }, true);
    // What the refresh call met, as the page's world saw it (observedCall below): passed
    // on as it came, for the program to check against the token it gave.
    document.addEventListener(%2, function (e) {
        if (typeof e.detail === 'string' && e.detail.length <= 20000)
            console.log(nonce + ' call top ' + id + ' ' + e.detail.replace(/[\r\n]/g, ' '));
    }, true);
})();)JS")
        .arg(literal(nonce), literal(QLatin1String(CallEvent)));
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

// Defines `allowed(location)` from `hosts`: an entry "https://host" takes the host over
// https only; "host" over http or https.
static QString allowedFunction(const QStringList &hosts)
{
    QJsonArray list;
    for (const QString &h : hosts)
        list.append(h.toLower());
    return QStringLiteral("var hosts = %1;\n"
                          "    function allowed(loc) {\n"
                          "        if (loc.protocol !== 'http:' && loc.protocol !== 'https:') return false;\n"
                          "        var here = String(loc.host).toLowerCase();\n"
                          "        return hosts.indexOf(here) >= 0 || (loc.protocol === 'https:' && "
                          "hosts.indexOf('https://' + here) >= 0);\n"
                          "    }\n    ")
        .arg(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

static QString hostGuard(const QStringList &hosts)
{
    if (hosts.isEmpty())
        return QStringLiteral("var docs = [document];\n    ");
    // The page itself, then the frames of the same site it holds (never a frame of
    // another host: it cannot be read, and it gets nothing).
    return allowedFunction(hosts)
        + QStringLiteral("if (!allowed(location)) throw new Error('foreign host');\n"
                         "    var docs = [document];\n"
                         "    var frames = document.querySelectorAll('iframe, frame');\n"
                         "    for (var i = 0; i < frames.length; ++i) {\n"
                         "        try {\n"
                         "            var d = frames[i].contentDocument;\n"
                         "            if (d && d.location && allowed(d.location)) docs.push(d);\n"
                         "        } catch (e) {\n"
                         "        }\n"
                         "    }\n    ");
}

// Finds the element that document.all designates by name or id at `index` (the first one
// is 0) in the first of `docs` that holds one; `doc` is that document.
static QString findElement(const QString &name, int index)
{
    // document.all is falsy by design: test it against undefined, not for truth.
    return QStringLiteral(R"JS(var found = null, doc = null;
    for (var k = 0; k < docs.length && !found; ++k) {
        var all = docs[k].all;
        var f = (all !== undefined && all !== null) ? all.namedItem(%1) : null;
        if (f && typeof f.length === 'number' && typeof f.item === 'function' && !f.tagName)
            f = f.item(%2);
        else if (%2 !== 0)
            f = null;
        if (f) { found = f; doc = docs[k]; }
    }
    if (!found) throw new Error('no element');)JS")
        .arg(literal(name), QString::number(index));
}

// With hosts given, the form the element belongs to (or the button's own formaction) must
// send to one of them, over the scheme they allow.
static QString formGuard(const QStringList &hosts, bool button)
{
    if (hosts.isEmpty())
        return {};
    return QStringLiteral(R"JS(
    var form = found.form || null;
    var target = null;
    if (%1 && found.hasAttribute && found.hasAttribute('formaction'))
        target = found.formAction;
    else if (form)
        target = form.action;
    if (target !== null) {
        var to = null;
        try { to = new URL(String(target), doc.baseURI); } catch (e) {}
        if (!to || !allowed(to)) throw { kestrova: 'foreign-form' };
    })JS")
        .arg(QLatin1String(button ? "true" : "false"));
}

static QString wrapped(const QString &body)
{
    return QStringLiteral("(function () { try { %1\n return 'ok'; } catch (e) { "
                          "return (e && typeof e.kestrova === 'string') ? e.kestrova : 'threw'; } })()")
        .arg(body);
}

QString findElements(const QStringList &names, const QStringList &onlyOnHosts)
{
    QJsonArray list;
    for (const QString &n : names)
        list.append(n);
    return QStringLiteral(R"JS((function () { try { %1
    var names = %2, present = [];
    for (var n = 0; n < names.length; ++n) {
        for (var k = 0; k < docs.length; ++k) {
            var all = docs[k].all;
            if (all !== undefined && all !== null && all.namedItem(names[n])) { present.push(names[n]); break; }
        }
    }
    return present.join('\n');
} catch (e) { return null; } })())JS")
        .arg(hostGuard(onlyOnHosts), QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

QString setElementValue(const QString &name, int index, const QString &value, const QStringList &onlyOnHosts)
{
    return wrapped(hostGuard(onlyOnHosts) + findElement(name, index) + formGuard(onlyOnHosts, false)
        + QStringLiteral("\n    found.value = %1;").arg(literal(value)));
}

QString clickElement(const QString &name, int index, const QStringList &onlyOnHosts, bool onlyIfComplete)
{
    // A form the engine's own validation would stop (a required field left empty) is not
    // clicked: nothing would be sent, and the engine would say so in a bubble of its own.
    // Nor is one with a code box for a person left empty: a field named or labelled as a
    // captcha, or one beside a picture.
    const QString complete = onlyIfComplete ? QStringLiteral(R"JS(
    var f = found.form || null;
    var scope = f || doc;
    var words = /验证码|校验码|captcha|vcode|checkcode|verifycode|validatecode|yzm|^code$/i;
    var boxes = scope.querySelectorAll('input');
    for (var i = 0; i < boxes.length; ++i) {
        var b = boxes[i];
        var kind = String(b.type || 'text').toLowerCase();
        if (b === found || b.value || b.disabled || ['text', 'tel', 'number', ''].indexOf(kind) < 0) continue;
        if (b.name === 'u' || b.id === 'u' || b.name === 'p' || b.id === 'p') continue;
        var said = [b.name, b.id, b.placeholder, b.getAttribute('aria-label'), b.title].join(' ');
        var near = b.parentElement ? b.parentElement.textContent : '';
        if (b.labels) for (var j = 0; j < b.labels.length; ++j) said += ' ' + b.labels[j].textContent;
        var before = b.previousElementSibling ? b.previousElementSibling.textContent : '';
        var picture = b.parentElement && b.parentElement.querySelector('img, canvas');
        if (words.test(String(b.name)) || words.test(String(b.id)) || /验证码|校验码|captcha/i.test(said + ' ' + before)
            || (picture && b.required) || (b.required && /验证码|校验码|captcha/i.test(near)))
            throw { kestrova: 'captcha' };
    }
    if (f && !f.noValidate && !found.formNoValidate && typeof f.checkValidity === 'function' && !f.checkValidity())
        throw { kestrova: 'incomplete' };)JS")
                                            : QString();
    return wrapped(hostGuard(onlyOnHosts) + findElement(name, index) + formGuard(onlyOnHosts, true) + complete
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

QString observedCall(const QString &code, const QString &token, const QString &handlerPath)
{
    // The observers are the page's own XMLHttpRequest and fetch, wrapped, and its callback
    // `ref`: a request opened while the code runs, or any later one to the handler, is
    // watched until its answer, and its status, final address and first text are told.
    // The code itself runs at the page's global scope, as execScript runs it.
    const QString observers = QStringLiteral(R"JS(var __kestrovaCallEnd = (function (token, handler, eventName) {
    var calling = true;
    function tell(o) {
        o.token = token;
        try {
            document.dispatchEvent(new CustomEvent(eventName, { detail: JSON.stringify(o) }));
        } catch (e) {
        }
    }
    function absolute(url) {
        try { return new URL(String(url), document.baseURI).href; } catch (e) { return String(url); }
    }
    function watched(url) {
        if (calling)
            return true;
        try { return new URL(String(url), document.baseURI).pathname === handler; } catch (e) { return false; }
    }
    function cut(text) { return typeof text === 'string' ? text.slice(0, 4000) : ''; }
    var X = window.XMLHttpRequest;
    if (X && X.prototype && !X.prototype.__kestrovaObserved) {
        var open = X.prototype.open, send = X.prototype.send;
        X.prototype.__kestrovaObserved = true;
        X.prototype.open = function (method, url) {
            try { this.__kestrovaUrl = absolute(url); } catch (e) {}
            return open.apply(this, arguments);
        };
        X.prototype.send = function () {
            var xhr = this;
            if (xhr.__kestrovaUrl && watched(xhr.__kestrovaUrl)) {
                tell({ kind: 'sent', url: xhr.__kestrovaUrl });
                xhr.addEventListener('loadend', function () {
                    var text = '';
                    try { text = cut(xhr.responseText); } catch (e) {}
                    tell({ kind: 'answer', status: xhr.status, url: xhr.responseURL || '', text: text });
                });
            }
            return send.apply(this, arguments);
        };
    }
    var f = window.fetch;
    if (typeof f === 'function' && !f.__kestrovaObserved) {
        var wrapped = function (input) {
            var url = absolute(input && typeof input === 'object' && 'url' in input ? input.url : input);
            var promise = f.apply(this, arguments);
            if (watched(url)) {
                tell({ kind: 'sent', url: url });
                promise.then(function (r) {
                    r.clone().text().then(function (t) {
                        tell({ kind: 'answer', status: r.status, url: r.url || url, text: cut(t) });
                    }, function () {
                        tell({ kind: 'answer', status: r.status, url: r.url || url, text: '' });
                    });
                }, function () {
                    tell({ kind: 'answer', status: 0, url: url, text: '' });
                });
            }
            return promise;
        };
        wrapped.__kestrovaObserved = true;
        window.fetch = wrapped;
    }
    var callback = window.ref;
    if (typeof callback === 'function' && !callback.__kestrovaObserved) {
        var told = function () {
            var text = '';
            try { text = cut(typeof arguments[0] === 'string' ? arguments[0] : String(arguments[0])); } catch (e) {}
            tell({ kind: 'ref', text: text });
            return callback.apply(this, arguments);
        };
        told.__kestrovaObserved = true;
        try { window.ref = told; } catch (e) {}
    }
    return function () { calling = false; };
})(%1, %2, %3);
)JS")
                                  .arg(literal(token), literal(handlerPath), literal(QLatin1String(CallEvent)));
    return observers
        + QStringLiteral("var __kestrovaResult = 'threw';\ntry {\n%1\n;__kestrovaResult = 'ok';\n} catch (e) {}\n"
                         "__kestrovaCallEnd();\n__kestrovaResult")
              .arg(code);
}

QString execScript(const QString &code)
{
    // Global scope on purpose: the code may declare globals, as a script tag would.
    return QStringLiteral(
        "var __kestrovaResult = 'threw';\ntry {\n%1\n;__kestrovaResult = 'ok';\n} catch (e) {}\n__kestrovaResult")
        .arg(code);
}

QString clearSiteStorage(const QString &nonce, const QString &documentId)
{
    // Each kind of storage on its own: one the page may not have (caches and service workers
    // outside a secure context) or that fails leaves the others to go all the same. A
    // database the page still holds open goes once the page lets it go: its deletion is
    // asked for, not waited out.
    return QStringLiteral(R"JS((function () {
    var nonce = %1, id = %2, failed = [];
    function step(name, work) {
        return Promise.resolve().then(work).catch(function () { failed.push(name); });
    }
    function deleteDatabase(name) {
        return new Promise(function (resolve, reject) {
            var request = indexedDB.deleteDatabase(name);
            request.onsuccess = request.onblocked = function () { resolve(); };
            request.onerror = function () { reject(request.error); };
        });
    }
    step('localStorage', function () { localStorage.clear(); })
        .then(function () { return step('sessionStorage', function () { sessionStorage.clear(); }); })
        .then(function () {
            return step('indexedDB', function () {
                return indexedDB.databases().then(function (all) {
                    return Promise.all(all.map(function (d) { return deleteDatabase(d.name); }));
                });
            });
        })
        .then(function () {
            if (typeof caches === 'undefined')
                return;
            return step('caches', function () {
                return caches.keys().then(function (keys) {
                    return Promise.all(keys.map(function (k) { return caches.delete(k); }));
                });
            });
        })
        .then(function () {
            if (!navigator.serviceWorker)
                return;
            return step('serviceWorker', function () {
                return navigator.serviceWorker.getRegistrations().then(function (all) {
                    return Promise.all(all.map(function (r) { return r.unregister(); }));
                });
            });
        })
        .then(function () {
            console.log(nonce + ' cleared top ' + id + ' ' + (failed.length ? failed.join(',') : 'ok'));
        });
    return 1;
})())JS")
        .arg(literal(nonce), literal(documentId));
}

} // namespace DomScripts
