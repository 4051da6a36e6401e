/*
 * Plays a recruitment site, its training channel and a foreign host on local ports, and keeps a
 * record of what they are asked. Bytes go from onConnection() to onReadable(), which cuts them
 * into requests; serve() parses and records each one, finds its handler by host and path, and
 * send() writes the answer. Logins live in m_sessions under the SID cookie, which ties the login
 * page to the member page and the refresh address. The order is setTls(), start(), then
 * installRecruitmentSite(), whose pages carry the ports that start() was given.
 */
#include "StandInSite.h"

#include "TTimer.h"

#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

QString decodeFormPart(QByteArray part)
{
    // Done before the percent decoding, so that an encoded plus survives: "a+b%2Bc" becomes "a
    // b+c".
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

QMap<QString, QString> parseForm(const QByteArray &body)
{
    QMap<QString, QString> form;
    for (const QByteArray &pair : body.split('&')) {
        // An empty body splits into one empty part, which would otherwise enter the form as a
        // field with no name.
        if (pair.isEmpty())
            continue;
        // Only the first "=" divides, so "p=a=b" gives p the value "a=b". A part without one
        // becomes a name with an empty value, and a repeated name keeps its last value.
        const int eq = pair.indexOf('=');
        form.insert(
            decodeFormPart(eq < 0 ? pair : pair.left(eq)), eq < 0 ? QString() : decodeFormPart(pair.mid(eq + 1)));
    }
    return form;
}

QString statusText(int status)
{
    switch (status) {
    case 200:
        return QStringLiteral("OK");
    case 204:
        return QStringLiteral("No Content");
    case 302:
        return QStringLiteral("Found");
    case 401:
        return QStringLiteral("Unauthorized");
    case 500:
        return QStringLiteral("Internal Server Error");
    case 404:
        return QStringLiteral("Not Found");
    // The wording matters little to a browser, which goes by the number: 503 is sent as "503
    // Status".
    default:
        return QStringLiteral("Status");
    }
}

} // namespace

StandInSite::Response StandInSite::Response::html(const QString &html)
{
    Response r;
    r.body = html.toUtf8();
    return r;
}

StandInSite::Response StandInSite::Response::redirect(const QString &location)
{
    Response r;
    // A browser follows a 302 with a GET even after a POST, so a login that was posted arrives at
    // the next page as a plain visit.
    r.status = 302;
    r.addHeader("Location", location.toUtf8());
    return r;
}

StandInSite::StandInSite(QObject *parent)
    : QObject(parent)
{
    // Request::atMs counts from here, the making of the object, not from start().
    m_clock.start();
}

StandInSite::~StandInSite() = default;

bool StandInSite::start()
{
    for (int h = 0; h < HostCount; ++h) {
        const Host host = Host(h);
        QTcpServer *server = nullptr;
        // Whether a host speaks TLS is settled here, once, when its server is made.
        if (m_tls.contains(h)) {
            auto *tls = new QSslServer(this);
            tls->setSslConfiguration(m_tls.value(h));
            // A TLS connection is handed out once its handshake is done.
            connect(tls, &QTcpServer::pendingConnectionAvailable, this, [this, host] { onConnection(host); });
            server = tls;
        } else {
            server = new QTcpServer(this);
            connect(server, &QTcpServer::newConnection, this, [this, host] { onConnection(host); });
        }
        // Port 0 lets the system pick a free port, so several sites can run side by side. The port
        // is known only after this call, and url() and config() are of use only from then on.
        if (!server->listen(QHostAddress::LocalHost, 0))
            return false;
        m_servers[h] = server;
        m_ports[h] = server->serverPort();
    }
    return true;
}

// Call it before start(): later it would change the scheme in the addresses, but not the server
// that already listens.
void StandInSite::setTls(Host host, const QSslConfiguration &config)
{
    m_tls.insert(int(host), config);
}

QString StandInSite::hostName(Host host) const
{
    const QString name = host == Foreign ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1");
    return name + QLatin1Char(':') + QString::number(m_ports[host]);
}

QUrl StandInSite::url(Host host, const QString &pathAndQuery) const
{
    return QUrl(scheme(host) + QStringLiteral("://") + hostName(host) + pathAndQuery);
}

QString StandInSite::scheme(Host host) const
{
    return m_tls.contains(int(host)) ? QStringLiteral("https") : QStringLiteral("http");
}

SiteConfig StandInSite::config() const
{
    const auto setting
        = [this](Host h) { return m_tls.contains(int(h)) ? QStringLiteral("https://") + hostName(h) : hostName(h); };
    return { setting(Hr), setting(Main), setting(Publisher) };
}

void StandInSite::route(Host host, const QString &path, Handler handler)
{
    // Routing the same host and path again replaces the handler, so a test can put its own page in
    // place of an installed one.
    m_routes.insert({ int(host), path }, std::move(handler));
}

void StandInSite::page(Host host, const QString &path, const QString &html)
{
    route(host, path, [html](const Request &) { return Response::html(html); });
}

QList<StandInSite::Request> StandInSite::requests() const
{
    // The list is copied under the lock, so the caller's copy stays as it is while more requests
    // come in.
    const QMutexLocker lock(&m_recordsLock);
    return m_requests;
}

QList<StandInSite::Login> StandInSite::logins() const
{
    const QMutexLocker lock(&m_recordsLock);
    return m_logins;
}

QList<StandInSite::Refresh> StandInSite::refreshes() const
{
    const QMutexLocker lock(&m_recordsLock);
    return m_refreshes;
}

QList<StandInSite::Request> StandInSite::requestsTo(Host host, const QString &path) const
{
    const QMutexLocker lock(&m_recordsLock);
    QList<Request> found;
    for (const Request &r : m_requests) {
        // The query takes no part in the match: "/Ajax.ashx?a=1" is found under "/Ajax.ashx".
        if (r.host == host && r.path == path)
            found.append(r);
    }
    return found;
}

void StandInSite::clearRecords()
{
    // One lock for the three lists, so no reader sees them half cleared. Sessions stay: a browser
    // that was logged in still is.
    const QMutexLocker lock(&m_recordsLock);
    m_requests.clear();
    m_logins.clear();
    m_refreshes.clear();
}

QString StandInSite::memberScript(bool throws)
{
    // The function exists in both variants. This one fails when it is called, not when the page
    // loads.
    if (throws)
        return QStringLiteral(R"JS(<script>
function AjaxMethod(url, method, query, callback, arg) { throw new Error('refresh is broken'); }
function ref(answer) {}
</script>)JS");
    // onload fires for an error status as well as for 200, so the callback gets the text of a 500
    // page too. window.refreshAnswers counts the calls of ref().
    return QStringLiteral(R"JS(<script>
function AjaxMethod(url, method, query, callback, arg) {
    var x = new XMLHttpRequest();
    x.open(String(method).toUpperCase(), url + '?' + query, true);
    x.onload = function () { if (callback) callback(x.responseText, arg); };
    x.send();
}
function ref(answer) { window.refreshAnswers = (window.refreshAnswers || 0) + 1; }
</script>)JS");
}

// The field names are the ones the /cLogin.aspx handler looks up. Without the user field a login
// is refused, whatever the password. A click on the image button adds ImageButton1.x to the form,
// by which the handler tells a click from a submission by script.
QString StandInSite::loginForm(bool withUser, bool withButton)
{
    QString html = QStringLiteral("<form method=\"post\" action=\"/cLogin.aspx\" id=\"form1\">");
    if (withUser)
        html += QStringLiteral("<input type=\"text\" name=\"u\" id=\"u\">");
    html += QStringLiteral("<input type=\"password\" name=\"p\" id=\"p\">");
    if (withButton)
        html += QStringLiteral(
            "<input type=\"image\" name=\"ImageButton1\" id=\"ImageButton1\" src=\"/login.gif\" alt=\"login\">");
    return html + QStringLiteral("</form>");
}

// Gives the page a half-finished login is held at, or nothing when there is no such session or it
// is fully logged in. An empty result therefore does not mean logged in: callers check sessionUser
// as well.
QString StandInSite::sentTo(const Request &r) const
{
    const auto found = m_sessions.constFind(r.sessionId);
    if (found == m_sessions.constEnd())
        return {};
    switch (found->state) {
    case SessionState::LoggedIn:
        return {};
    case SessionState::AwaitingCode:
        return QStringLiteral("/Login/SmsCode.aspx");
    case SessionState::PasswordExpired:
        return QStringLiteral("/Login/PwdExpired.aspx");
    }
    return {};
}

QString StandInSite::withCommonScript(const QString &title, const QString &body) const
{
    // The three texts go in with one arg() call, so a "%1" inside the body is left alone. With
    // m_commonScript set, pages outside the member area carry the refresh functions too, and their
    // presence no longer tells that the account is logged in.
    return QStringLiteral("<html><head><title>%1</title>%2</head><body>%3</body></html>")
        .arg(title, m_commonScript ? memberScript() : QString(), body);
}

// Gives the script that the login page carries after its form. Most variants hook the submit
// event; those that call preventDefault() stop the form's own POST, so the site sees a login only
// if the script sends one itself.
QString StandInSite::loginScript(LoginScript script, const QString &elsewhere)
{
    const QString fields = QStringLiteral("var u = document.getElementById('u').value, "
                                          "p = document.getElementById('p').value;");
    const QString onSubmit
        = QStringLiteral("<script>var ELSEWHERE = '%1';\ndocument.getElementById('form1').addEventListener('submit', "
                         "function (e) {\n%2\n%3\n});</script>");
    const auto handler = [&](const QString &body) { return onSubmit.arg(elsewhere, fields, body); };
    switch (script) {
    case LoginScript::None:
        return {};
    case LoginScript::FetchToSite:
    case LoginScript::FetchInPlace:
        // fetch follows the redirect, and r.url is where it ended. A login accepted ends at
        // /member/Default.aspx and the page goes there; one refused with /cLogin.aspx?err=1 still
        // holds "cLogin" and takes the other branch, which loads the login page anew or adds a
        // message in place. FormData made this way leaves the image button out, so such a login is
        // not recorded as clicked.
        return handler(
            QStringLiteral(
                "e.preventDefault();\n"
                "fetch('/cLogin.aspx', { method: 'POST', body: new URLSearchParams(new FormData(this)) })\n"
                "  .then(function (r) { if (r.url.indexOf('cLogin') < 0) location.href = r.url; else %1; });")
                .arg(script == LoginScript::FetchToSite
                        ? QStringLiteral("location.href = '/cLogin.aspx'")
                        : QStringLiteral("document.body.insertAdjacentHTML('beforeend', '<p>用户名或密码错误</p>')")));
    case LoginScript::FetchElsewhere:
        // With no-cors the request goes to the other host without asking it first; the script
        // could not read the answer, and does not try to.
        return handler(QStringLiteral("e.preventDefault();\n"
                                      "fetch(ELSEWHERE + '/collect', { method: 'POST', mode: 'no-cors', "
                                      "body: JSON.stringify({ u: u, p: p }) });"));
    case LoginScript::NavigateElsewhere:
        return handler(QStringLiteral("e.preventDefault();\nlocation.href = ELSEWHERE + '/collect?u=' + "
                                      "encodeURIComponent(u) + '&p=' + encodeURIComponent(p);"));
    case LoginScript::PictureElsewhere:
        // There is no preventDefault() here, so the form is posted to the site as usual beside the
        // picture's request.
        return handler(QStringLiteral("new Image().src = ELSEWHERE + '/collect?u=' + encodeURIComponent(u) + '&p=' + "
                                      "encodeURIComponent(p);"));
    case LoginScript::ExternalScheme:
        return handler(QStringLiteral("e.preventDefault();\nlocation.href = 'kestrova-ext://login?u=' + "
                                      "encodeURIComponent(u) + '&p=' + encodeURIComponent(p);"));
    case LoginScript::TagElsewhere:
        // This variant and the next only load a script from the foreign host; what it does is in
        // the /tag.js and /captcha.js routes.
        return QStringLiteral("<script src=\"%1/tag.js\"></script>").arg(elsewhere);
    case LoginScript::CaptchaElsewhere:
        return QStringLiteral("<script src=\"%1/captcha.js\"></script>").arg(elsewhere);
    }
    return {};
}

// Registers the handlers and sets one account. The login script, the extra member markup and the
// JSONP switch are reset here, so set them after this call. The handlers read the switches as each
// request comes, so a change made between two requests shows in the next one.
void StandInSite::installRecruitmentSite(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
    m_accounts = { { user, password } };
    m_loginScript = LoginScript::None;
    m_memberExtra.clear();
    m_jsonp = false;
    // Fixed as text here, with the port, so start() must have run.
    const QString elsewhere = url(Foreign, QString()).toString();
    route(Foreign, QStringLiteral("/lib.js"), [](const Request &) {
        Response r = Response::html(QStringLiteral("window.libLoaded = true;"));
        r.contentType = "text/javascript";
        return r;
    });
    route(Foreign, QStringLiteral("/collect"), [](const Request &) { return Response::html(QStringLiteral("ok")); });
    route(Foreign, QStringLiteral("/captcha/check"),
        [](const Request &) { return Response::html(QStringLiteral("ok")); });
    route(Foreign, QStringLiteral("/tag.js"), [elsewhere](const Request &) {
        Response r = Response::html(
            QStringLiteral("document.addEventListener('submit', function (e) {\n"
                           "  navigator.sendBeacon('%1/collect', new URLSearchParams(new FormData(e.target)));\n"
                           "}, true);")
                .arg(elsewhere));
        r.contentType = "text/javascript";
        return r;
    });
    route(Foreign, QStringLiteral("/captcha.js"), [elsewhere](const Request &) {
        Response r = Response::html(QStringLiteral(
            "(function () { var asked = 0; var t = setInterval(function () {\n"
            "  var p = document.getElementById('p');\n"
            "  if (p && p.value && asked < 3) { ++asked; fetch('%1/captcha/check?n=' + asked, { mode: 'no-cors' }); }\n"
            "}, 200); })();")
                                        .arg(elsewhere));
        r.contentType = "text/javascript";
        return r;
    });
    // An image that gets no answer keeps the page's load event from coming, though the rest of the
    // page is there.
    const QString hang = QStringLiteral("<img src=\"/hang.gif\" alt=\"\">");
    route(Hr, QStringLiteral("/hang.gif"), [](const Request &) {
        Response never;
        never.neverAnswer = true;
        return never;
    });
    route(Hr, QStringLiteral("/"), [this](const Request &r) {
        const QString elsewhere = sentTo(r);
        // A session waiting for its code is not sent on from here: it has no sessionUser yet, so
        // it falls through to the login page.
        if (!elsewhere.isEmpty() && m_afterLogin == AfterLogin::PasswordExpired)
            return Response::redirect(elsewhere);
        return Response::redirect(r.sessionUser.isEmpty() ? QStringLiteral("/cLogin.aspx?ReturnUrl=%2f")
                                                          : QStringLiteral("/member/Default.aspx"));
    });
    route(Hr, QStringLiteral("/cLogin.aspx"), [this, hang](const Request &r) {
        if (r.method != "POST") {
            QString form = loginForm();
            // The added field is required, so a click on the button submits nothing while it is
            // empty.
            if (!m_captcha.isEmpty())
                form.replace(QStringLiteral("</form>"),
                    QStringLiteral("<p>验证码 <b id=\"code\">%1</b></p><input name=\"v\" id=\"v\" required></form>")
                        .arg(m_captcha));
            // The script has to follow the form, because it looks up form1 as soon as it runs.
            return Response::html(QStringLiteral("<html><head><title>login</title></head><body>") + form
                + loginScript(m_loginScript, url(Foreign, QString()).toString())
                + (m_loginBanner ? QStringLiteral("<iframe src=\"/Login/banner.aspx\"></iframe>") : QString())
                + (m_hanging == Hanging::LoginPage ? hang : QString()) + QStringLiteral("</body></html>"));
        }
        Login login;
        login.user = r.form.value(QStringLiteral("u"));
        login.password = r.form.value(QStringLiteral("p"));
        login.hadUserField = r.form.contains(QStringLiteral("u"));
        login.clicked = r.form.contains(QStringLiteral("ImageButton1.x"));
        // The account must be known before the passwords are compared: for an unknown name value()
        // gives an empty text, which an empty password would match.
        login.accepted = login.hadUserField && m_accounts.contains(login.user)
            && login.password == m_accounts.value(login.user)
            && (m_captcha.isEmpty() || r.form.value(QStringLiteral("v")) == m_captcha);
        {
            const QMutexLocker lock(&m_recordsLock);
            // Recorded before the outcome is chosen, so attempts answered with an error or a
            // refusal count too.
            m_logins.append(login);
        }
        // A status set here wins over correct credentials: no session is made and no cookie is
        // sent.
        if (m_loginStatus) {
            Response trouble = Response::html(QStringLiteral("<html><body>Server Error</body></html>"));
            trouble.status = m_loginStatus;
            trouble.delayMs = m_loginDelayMs;
            return trouble;
        }
        if (!login.accepted) {
            Response refusal = Response::redirect(
                m_refusalElsewhere ? QStringLiteral("/Login/LoginFail.aspx") : QStringLiteral("/cLogin.aspx?err=1"));
            refusal.delayMs = m_loginDelayMs;
            return refusal;
        }
        // Each accepted login gets a new session, and earlier ones stay valid under their own
        // cookies.
        const QString sid = QString::number(QRandomGenerator::global()->generate64(), 36);
        Session session { login.user, SessionState::LoggedIn };
        QString next = QStringLiteral("/member/Default.aspx");
        // In both of these states the cookie is handed out all the same. The session exists but
        // does not count as logged in, and sentTo() leads it back to its pending page.
        if (m_afterLogin == AfterLogin::SecondFactor) {
            session.state = SessionState::AwaitingCode;
            next = QStringLiteral("/Login/SmsCode.aspx");
        } else if (m_afterLogin == AfterLogin::PasswordExpired) {
            session.state = SessionState::PasswordExpired;
            next = QStringLiteral("/Login/PwdExpired.aspx");
        }
        m_sessions.insert(sid, session);
        Response response = Response::redirect(next);
        response.addHeader("Set-Cookie", "SID=" + sid.toLatin1() + "; Path=/; HttpOnly");
        // Only the answer is held back; the login is already recorded and the session made.
        response.delayMs = m_loginDelayMs;
        return response;
    });
    route(Hr, QStringLiteral("/member/Default.aspx"), [this, hang](const Request &r) {
        // Asked before sessionUser, which is empty for a half-finished login too; the other way
        // round, such a login would end at the login page.
        const QString elsewhere = sentTo(r);
        if (!elsewhere.isEmpty())
            return Response::redirect(elsewhere);
        if (r.sessionUser.isEmpty())
            return Response::redirect(QStringLiteral("/cLogin.aspx?ReturnUrl=%2fmember%2fDefault.aspx"));
        // Here the answer comes as a script that calls __answered. If the request is sent to the
        // login page instead, what comes back is no such script and the callback is never called.
        const QString jsonp = QStringLiteral(R"JS(<script>
function AjaxMethod(url, method, query, callback, arg) {
    window.__answered = function (answer) { if (callback) callback(answer, arg); };
    var s = document.createElement('script');
    s.src = url + '?' + query + '&callback=__answered';
    document.head.appendChild(s);
}
function ref(answer) { window.refreshAnswers = (window.refreshAnswers || 0) + 1; }
</script>)JS");
        // The JSONP variant takes precedence over the throwing one. m_memberExtra comes after the
        // functions, so a script in it can use or redefine them.
        return Response::html(QStringLiteral("<html><head><title>member</title>")
            + (m_jsonp ? jsonp : memberScript(m_refreshThrows)) + m_memberExtra
            + QStringLiteral("</head><body><p>member page</p>") + (m_hanging == Hanging::MemberPage ? hang : QString())
            + QStringLiteral("</body></html>"));
    });
    page(Hr, QStringLiteral("/Login/banner.aspx"), QStringLiteral("<html><body>公告</body></html>"));
    route(Hr, QStringLiteral("/Login/LoginFail.aspx"), [this](const Request &) {
        return Response::html(withCommonScript(QStringLiteral("登录失败"), QStringLiteral("用户名或密码错误")));
    });
    route(Hr, QStringLiteral("/Login/SmsCode.aspx"), [this](const Request &) {
        return Response::html(withCommonScript(QStringLiteral("短信验证"),
            QStringLiteral("<form method=\"post\"><p>验证码已发送到您的手机</p><input name=\"code\"></form>")));
    });
    route(Hr, QStringLiteral("/Login/PwdExpired.aspx"), [this](const Request &) {
        return Response::html(withCommonScript(QStringLiteral("修改密码"), QStringLiteral("密码已过期，请修改密码")));
    });
    const auto record = [this](const Request &r) {
        // The user is empty when the request came without a finished login; it is recorded all the
        // same, before the answer is chosen.
        Refresh refresh { r.host, r.sessionUser, r.query.toString(), r.atMs };
        {
            const QMutexLocker lock(&m_recordsLock);
            m_refreshes.append(refresh);
        }
        // Emitted after the lock is released, so a slot called directly may read refreshes()
        // without waiting on itself.
        Q_EMIT refreshRecorded(refresh);
    };
    const auto answered = [] {
        Response response;
        response.contentType = "text/plain";
        response.body = "1";
        return response;
    };
    route(Hr, QStringLiteral("/Ajax.ashx"), [this, record, answered](const Request &r) {
        record(r);
        const QString toLogin = QStringLiteral("/cLogin.aspx?ReturnUrl=%2fAjax.ashx");
        switch (m_refreshAnswer.load()) {
        case RefreshAnswer::Normal: {
            const QString elsewhere = sentTo(r);
            if (!elsewhere.isEmpty())
                return Response::redirect(elsewhere);
            if (r.sessionUser.isEmpty())
                return Response::redirect(toLogin);
            // The answer is wrapped in the function the page named: callback=__answered gives
            // __answered("ok"); as the script.
            if (r.query.hasQueryItem(QStringLiteral("callback"))) {
                Response script;
                script.contentType = "application/javascript";
                script.body = r.query.queryItemValue(QStringLiteral("callback")).toLatin1() + "(\"ok\");";
                return script;
            }
            return answered();
        }
        case RefreshAnswer::Anyone:
            return answered();
        // The status is 200, so only the text tells that the refresh did not count.
        case RefreshAnswer::PleaseLogIn: {
            Response response;
            response.contentType = "text/plain; charset=utf-8";
            response.body = QStringLiteral("请先登录").toUtf8();
            return response;
        }
        case RefreshAnswer::ToLoginPage:
            return Response::redirect(toLogin);
        case RefreshAnswer::ServerError: {
            Response trouble = Response::html(QStringLiteral("<html><body><h1>Server Error</h1></body></html>"));
            trouble.status = 500;
            return trouble;
        }
        case RefreshAnswer::QuotesPassword: {
            Response quoted;
            quoted.contentType = "text/html; charset=utf-8";
            // The password appears as it is, percent-encoded and HTML-escaped: for "a&b" the
            // second form is "a%26b", and the third has the ampersand as an entity.
            quoted.body = (QStringLiteral("<p>刷新成功，口令 ") + m_password + QStringLiteral(" 与 ")
                + QString::fromLatin1(QUrl::toPercentEncoding(m_password)) + QStringLiteral(" 与 ")
                + m_password.toHtmlEscaped() + QStringLiteral(" 已收到</p>"))
                              .toUtf8();
            return quoted;
        }
        case RefreshAnswer::Slow: {
            Response slow = answered();
            // The refresh is recorded at once; the answer follows 20 seconds later on the
            // program's clock.
            slow.delayMs = 20000;
            return slow;
        }
        }
        return answered();
    });
    // The training channel's own handler answers whoever asks.
    route(Main, QStringLiteral("/Ajax.ashx"), [record, answered](const Request &r) {
        record(r);
        return answered();
    });
    route(Main, QStringLiteral("/edu/eLogin.aspx"), [](const Request &) {
        return Response::html(QStringLiteral("<html><head><title>training</title>") + memberScript()
            + QStringLiteral("</head><body><p>training channel</p></body></html>"));
    });
}

void StandInSite::onConnection(Host host)
{
    QTcpServer *server = m_servers[host];
    // Takes all the connections that are waiting, since more than one may have come in by the time
    // this runs.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, host, socket] { onReadable(host, socket); });
        // deleteLater() waits for the event loop, so a socket that closes while onReadable() is at
        // work on it is still there when that returns.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void StandInSite::onReadable(Host host, QTcpSocket *socket)
{
    // Requests are buffered on the socket until headers and body are complete.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    // One read may hold part of a request or several of them. Complete ones are served in turn,
    // and the rest waits on the socket for the next read.
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        const QByteArray head = buffer.left(end);
        // Stays 0 without a Content-Length line, so the request then ends at its blank line.
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n": with the head ending at 100 and a length of 20,
        // the request is complete at 124 bytes.
        if (buffer.size() < end + 4 + length)
            break;
        const QByteArray body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        serve(host, socket, head, body);
    }
    socket->setProperty("buffer", buffer);
}

void StandInSite::serve(Host host, QTcpSocket *socket, const QByteArray &head, const QByteArray &body)
{
    const QList<QByteArray> lines = head.split('\n');
    // Splitting at "\n" leaves a "\r" that trimmed() takes off. value() gives an empty text where
    // a part is absent, so a malformed line does not stop the parsing.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.host = host;
    request.method = requestLine.value(0);
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    request.path = target.path();
    request.query = QUrlQuery(target.query());
    request.atMs = m_clock.elapsed();
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const int colon = line.indexOf(':');
        // Names are stored in lower case, because HTTP does not tell cases apart in them and the
        // lookups below use lower case.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    for (const QByteArray &pair : request.headers.value("cookie").split(';')) {
        const int eq = pair.indexOf('=');
        if (eq > 0)
            request.cookies.insert(
                QString::fromLatin1(pair.left(eq).trimmed()), QString::fromLatin1(pair.mid(eq + 1).trimmed()));
    }
    request.sessionId = request.cookies.value(QStringLiteral("SID"));
    const auto session = m_sessions.constFind(request.sessionId);
    // The user is filled in for finished logins only; sessionId is kept either way, since sentTo()
    // needs it for the others.
    if (session != m_sessions.constEnd() && session->state == SessionState::LoggedIn)
        request.sessionUser = session->user;
    request.body = body;
    if (request.headers.value("content-type").startsWith("application/x-www-form-urlencoded"))
        request.form = parseForm(body);
    {
        const QMutexLocker lock(&m_recordsLock);
        m_requests.append(request);
    }
    // Comes before the handler is looked up and outside the lock, so a directly connected slot may
    // read the records, or change the route that will answer this request.
    Q_EMIT requestReceived(request);

    // A copy, so a handler that replaces its own route is not destroyed while it runs.
    const Handler handler = m_routes.value({ int(host), request.path });
    Response response;
    if (handler) {
        response = handler(request);
    } else {
        response.status = 404;
        response.body = "<html><body>not here</body></html>";
    }
    // The socket is left open and silent, so the client waits until it gives up.
    if (response.neverAnswer)
        return;
    if (response.delayMs > 0) {
        // The client may hang up during the delay, which deletes the socket; the answer is then
        // dropped, but the count of delayed answers still goes down.
        QPointer<QTcpSocket> guarded(socket);
        ++m_delayed;
        // On the program's clock, so that a test that moves it has the answer come in turn.
        TTimer::singleShot(response.delayMs, this, [this, guarded, response] {
            --m_delayed;
            if (guarded)
                send(guarded, response);
        });
        return;
    }
    send(socket, response);
}

void StandInSite::send(QTcpSocket *socket, const Response &response)
{
    QByteArray out
        = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + statusText(response.status).toLatin1() + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // no-store makes the browser ask again on the next visit instead of using a kept copy, so
    // repeat visits show in the records.
    out += "Cache-Control: no-store\r\nConnection: close\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n" + response.body;
    socket->write(out);
    // Closes once the written bytes have gone out, so the answer is not cut short. Each connection
    // thus carries one answer.
    socket->disconnectFromHost();
}
