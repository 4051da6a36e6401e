#pragma once

#include "SiteConfig.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <atomic>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A stand-in of the web sites the program talks to, on loopback: the recruitment site's
// HR host and main host, the publisher's host and a foreign host, each its own listener.
// It records every request for the tests to read. It may serve from a thread of its own
// (moved there before start()): its records are then read under a lock, while its routes
// and settings are set before it starts.
class StandInSite : public QObject {
    Q_OBJECT
public:
    enum Host { Hr, Main, Publisher, Foreign };
    static constexpr int HostCount = 4;

    struct Request {
        Host host = Hr;
        QByteArray method;
        QString path;
        QUrlQuery query;
        QMap<QString, QString> form; // url-encoded POST fields, decoded
        QByteArray body; // as sent
        QMap<QString, QString> cookies;
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QString sessionUser; // the logged-in user of the request's session, if any
        QString sessionId; // the request's session, logged in or not
        qint64 atMs = 0; // since the site started
    };

    struct Response {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0; // before anything is sent
        bool neverAnswer = false; // keep the connection open and say nothing

        void addHeader(const QByteArray &name, const QByteArray &value) { headers.append({ name, value }); }
        static Response html(const QString &html);
        static Response redirect(const QString &location);
    };
    using Handler = std::function<Response(const Request &)>;

    struct Login {
        QString user;
        QString password;
        bool accepted = false;
        bool hadUserField = false;
        bool clicked = false; // the image button's coordinates came with the form
    };
    struct Refresh {
        Host host = Hr;
        QString user;
        QString query;
        qint64 atMs = 0;
    };

    explicit StandInSite(QObject *parent = nullptr);
    ~StandInSite() override;

    bool start();
    // Serves `host` over TLS with `config` (its certificate and key); call before start().
    void setTls(Host host, const QSslConfiguration &config);

    // "127.0.0.1:port" for the site's hosts; the foreign host is another site by name
    // ("localhost:port").
    QString hostName(Host host) const;
    QUrl url(Host host, const QString &pathAndQuery) const;
    QString scheme(Host host) const; // "https" for a host served over TLS
    SiteConfig config() const;

    // Answers requests for exactly `path` on `host`; a later route replaces an earlier one.
    void route(Host host, const QString &path, Handler handler);
    void page(Host host, const QString &path, const QString &html);

    // The recruitment site: "/" sends a browser without a session to the login page
    // "/cLogin.aspx"; the login form's POST checks the account, sets a session cookie and
    // sends it on to the member page, which defines AjaxMethod and ref; "/Ajax.ashx" records
    // each refresh call with the session's user. The main host serves the training channel's
    // "/edu/eLogin.aspx", which defines the same functions.
    void installRecruitmentSite(const QString &user, const QString &password);
    // The login form's POST is answered only after `ms` (a slow site).
    void setLoginDelay(int ms) { m_loginDelayMs = ms; }
    // Answers held back by a delay, not yet sent.
    int delayedAnswers() const { return m_delayed; }
    // The login form's POST is recorded, then answered with this HTTP status and an error
    // text (a site in trouble); 0 answers as the site does.
    void setLoginStatus(int status) { m_loginStatus = status; }
    // Shapes of a real site: the login page holds a frame of the site's own
    // ("/Login/banner.aspx"); a refused login is sent to a page of its own
    // ("/Login/LoginFail.aspx", 200, "用户名或密码错误") instead of the login page.
    void setLoginBanner(bool on) { m_loginBanner = on; }
    void setRefusalPageElsewhere(bool on) { m_refusalElsewhere = on; }
    // Sites put one script in every page: the refusal page (and the pages after a login
    // below) carry AjaxMethod and ref too.
    void setCommonScript(bool on) { m_commonScript = on; }

    // What a good password leads to: the member page; a page that asks for a code sent by
    // SMS ("/Login/SmsCode.aspx", the session not yet logged in); or a page that asks for
    // a new password ("/Login/PwdExpired.aspx", every page of the session sent there).
    enum class AfterLogin { Member, SecondFactor, PasswordExpired };
    void setAfterLogin(AfterLogin after) { m_afterLogin = after; }

    // How "/Ajax.ashx" on the HR host answers the refresh call: as a handler behind the
    // site's login check does (a logged-in session gets "1", any other is sent to the login
    // page; a session sent elsewhere is sent there); with "1" whoever asks; with 200
    // "请先登录" whoever asks; by sending everybody to the login page; with 500; or with "1"
    // only after 20 s.
    // Or with words that quote the password: as it is, URL-encoded and HTML-escaped.
    enum class RefreshAnswer { Normal, Anyone, PleaseLogIn, ToLoginPage, ServerError, Slow, QuotesPassword };
    void setRefreshAnswer(RefreshAnswer answer) { m_refreshAnswer = answer; }
    // The login form also wants a captcha (shown on the page as text, typed into "v", a
    // required field); a login without it is refused. Empty: none.
    void setCaptcha(const QString &code) { m_captcha = code; }
    // Another account the site knows (installRecruitmentSite forgets it).
    void addAccount(const QString &user, const QString &password) { m_accounts.insert(user, password); }

    // The login page's own script, in the shapes real pages take (the account then goes
    // wherever it sends it; "elsewhere" is the foreign host, whose "/collect" takes
    // anything):
    // - FetchToSite: the submission is the script's: a fetch of the form to the site, then
    //   the page the answer ended at (a refusal: the login page again);
    // - FetchInPlace: the same, a refusal told in the page itself (no page comes);
    // - FetchElsewhere: the fields posted elsewhere by fetch, the form held back;
    // - NavigateElsewhere: the window sent elsewhere with the fields in the query;
    // - PictureElsewhere: a picture elsewhere with the fields in its query, the form sent;
    // - TagElsewhere: another host's tag ("/tag.js") that beacons the fields as the form
    //   goes;
    // - CaptchaElsewhere: another host's captcha ("/captcha.js"), which asks its host
    //   ("/captcha/check", nothing of the account) once the password field is filled;
    // - ExternalScheme: the window sent to "kestrova-ext://login" with the fields in the
    //   query, an address only a program of the desktop could open.
    enum class LoginScript {
        None,
        FetchToSite,
        FetchInPlace,
        FetchElsewhere,
        NavigateElsewhere,
        PictureElsewhere,
        TagElsewhere,
        CaptchaElsewhere,
        ExternalScheme
    };
    void setLoginScript(LoginScript script) { m_loginScript = script; }
    static QString loginScript(LoginScript script, const QString &elsewhere);

    // The member page's AjaxMethod calls the handler through a script tag (JSONP): the
    // handler answers with a call of the page's function, `ref("ok")`.
    void setJsonp(bool on) { m_jsonp = on; }

    // More of the member page: a script of a public CDN, say.
    void setMemberPageExtra(const QString &html) { m_memberExtra = html; }

    // The member page's AjaxMethod throws instead of calling.
    void setRefreshThrows(bool on) { m_refreshThrows = on; }
    // A picture whose server never answers ("/hang.gif"), on the member page or the login
    // page: the page's load never finishes.
    enum class Hanging { Nowhere, MemberPage, LoginPage };
    void setHangingPicture(Hanging where) { m_hanging = where; }

    QList<Request> requests() const;
    QList<Request> requestsTo(Host host, const QString &path) const;
    QList<Login> logins() const;
    QList<Refresh> refreshes() const;
    void clearRecords();
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    // Standard pieces of page for the tests.
    static QString memberScript(bool throws = false);
    static QString loginForm(bool withUser = true, bool withButton = true);

Q_SIGNALS:
    void requestReceived(const StandInSite::Request &request);
    void refreshRecorded(const StandInSite::Refresh &refresh);

private:
    void onConnection(Host host);
    void onReadable(Host host, QTcpSocket *socket);
    void serve(Host host, QTcpSocket *socket, const QByteArray &head, const QByteArray &body);
    void send(QTcpSocket *socket, const Response &response);

    std::array<QTcpServer *, HostCount> m_servers {};
    std::array<quint16, HostCount> m_ports {};
    QHash<int, QSslConfiguration> m_tls;
    QHash<QPair<int, QString>, Handler> m_routes;
    enum class SessionState { LoggedIn, AwaitingCode, PasswordExpired };
    struct Session {
        QString user;
        SessionState state = SessionState::LoggedIn;
    };
    QHash<QString, Session> m_sessions; // session id -> its user and state
    // Where a session that is not logged in is sent ("" where it is not one of those).
    QString sentTo(const Request &r) const;
    QString withCommonScript(const QString &title, const QString &body) const;
    QString m_user;
    QString m_password;
    QHash<QString, QString> m_accounts; // user -> password
    LoginScript m_loginScript = LoginScript::None;
    QString m_memberExtra;
    bool m_jsonp = false;
    int m_loginDelayMs = 0;
    int m_delayed = 0;
    int m_loginStatus = 0;
    bool m_loginBanner = false;
    bool m_refusalElsewhere = false;
    bool m_commonScript = false;
    AfterLogin m_afterLogin = AfterLogin::Member;
    // May change while the site serves from a thread of its own (the bench's memory figures).
    std::atomic<RefreshAnswer> m_refreshAnswer { RefreshAnswer::Normal };
    bool m_refreshThrows = false;
    QString m_captcha;
    Hanging m_hanging = Hanging::Nowhere;
    mutable QMutex m_recordsLock; // guards the three records below
    QList<Request> m_requests;
    QList<Login> m_logins;
    QList<Refresh> m_refreshes;
    QElapsedTimer m_clock;
};
