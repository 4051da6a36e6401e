// A recruitment site on https: login and refresh work as over http, the account still goes
// only to the configured hosts, and a certificate the browser does not trust is refused.
//
// The test's private HOME holds an NSS store with a test CA, which the web engine trusts.

#include "MainWindowFixture.h"
#include "StandInSite.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

using Site = StandInSite;

namespace {

const QString User = QStringLiteral("member01");
const QString Password = QStringLiteral("tls-pass");

QTemporaryDir &pki()
{
    static QTemporaryDir dir;
    return dir;
}

QString file(const QString &name)
{
    return pki().path() + QLatin1Char('/') + name;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A test CA, a server certificate for 127.0.0.1 signed by it, and a self-signed one that
// nobody trusts; the CA goes into the NSS store under $HOME/.pki/nssdb.
bool makeCertificates(const QString &home)
{
    QFile ext(file(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    ext.close();
    const QString nssdb = home + QStringLiteral("/.pki/nssdb");
    QDir().mkpath(nssdb);
    return run(QStringLiteral("openssl"),
               { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Kestrova Test CA",
                   "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                   "-keyout", file("ca.key"), "-out", file("ca.crt") })
        && run(QStringLiteral("openssl"),
            { "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", file("server.key"), "-out",
                file("server.csr") })
        && run(QStringLiteral("openssl"),
            { "x509", "-req", "-in", file("server.csr"), "-CA", file("ca.crt"), "-CAkey", file("ca.key"),
                "-CAcreateserial", "-days", "2", "-extfile", file("server.ext"), "-out", file("server.crt") })
        && run(QStringLiteral("openssl"),
            { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                "subjectAltName=IP:127.0.0.1", "-keyout", file("untrusted.key"), "-out", file("untrusted.crt") })
        && run(QStringLiteral("certutil"), { "-N", "-d", QStringLiteral("sql:") + nssdb, "--empty-password" })
        && run(QStringLiteral("certutil"),
            { "-A", "-d", QStringLiteral("sql:") + nssdb, "-n", "kestrova-test-ca", "-t", "C,,", "-i",
                file("ca.crt") });
}

QSslConfiguration serverConfig(const QString &name)
{
    QFile crt(file(name + QStringLiteral(".crt")));
    QFile key(file(name + QStringLiteral(".key")));
    crt.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(&crt, QSsl::Pem));
    config.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

} // namespace

class TestHttps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void loginAndRefreshOverHttps();
    void untrustedCertificateIsRefused();
    void aLoginFormThatPostsOverHttpSendsNothing();

private:
    Site m_site;
    MainWindowFixture m_main;
};

void TestHttps::initTestCase()
{
    QVERIFY(QFile::exists(file(QStringLiteral("ca.crt"))));
    m_site.setTls(Site::Hr, serverConfig(QStringLiteral("server")));
    m_site.setTls(Site::Main, serverConfig(QStringLiteral("untrusted")));
    QVERIFY(m_site.start());
    m_site.installRecruitmentSite(User, Password);
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));
    QVERIFY(m_site.config().hrHost.startsWith(QLatin1String("https://")));
    QVERIFY(m_main.open(m_site.config()));
    m_main.runs().setTiming({ 300, 8000 });
    m_main.control<QLineEdit>("eUser")->setText(User);
    m_main.control<QLineEdit>("ePassword")->setText(Password);
}

void TestHttps::loginAndRefreshOverHttps()
{
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    KTRY_COMPARE(m_site.refreshes().size(), 1, 15000);
    QCOMPARE(m_site.logins().size(), 1);
    QVERIFY(m_site.logins().first().accepted);
    QCOMPARE(m_site.refreshes().first().user, User);
}

void TestHttps::untrustedCertificateIsRefused()
{
    // The training channel's host presents a certificate no CA vouches for.
    m_site.clearRecords();
    m_main.control<QCheckBox>("CheckBox2")->setChecked(true);
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    QVERIFY(!m_main.opened.isEmpty());
    QPointer<TFweb> window = m_main.opened.last();
    KTRY_VERIFY(!window, 12000); // closed by its watchdog
    QCOMPARE(m_site.requestsTo(Site::Main, QStringLiteral("/edu/eLogin.aspx")).size(), 0);
    QCOMPARE(m_site.refreshes().size(), 0);
    m_main.control<QCheckBox>("CheckBox2")->setChecked(false);
}

void TestHttps::aLoginFormThatPostsOverHttpSendsNothing()
{
    // The host is configured with https://: its login page's form says http://, to the same
    // host and port. Nothing of the account goes out in the clear: nothing is typed, no
    // form leaves, and the run says why.
    const QString plain = QStringLiteral("http://") + m_site.hostName(Site::Hr) + QStringLiteral("/cLogin.aspx");
    QString form = Site::loginForm();
    form.replace(QStringLiteral("action=\"/cLogin.aspx\""), QStringLiteral("action=\"%1\"").arg(plain));
    m_site.route(Site::Hr, QStringLiteral("/"),
        [](const Site::Request &) { return Site::Response::redirect(QStringLiteral("/form/cLogin.aspx")); });
    m_site.page(
        Site::Hr, QStringLiteral("/form/cLogin.aspx"), QStringLiteral("<html><body>%1</body></html>").arg(form));
    m_main.runs().profile()->cookieStore()->deleteAllCookies();
    m_site.clearRecords();
    RunOutcome outcome = RunOutcome::None;
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    QPointer<TFweb> window = m_main.opened.last();
    connect(window, &TFweb::ended, this, [&outcome](RunOutcome o) { outcome = o; });
    KTRY_VERIFY(!window, 12000);
    QCOMPARE(outcome, RunOutcome::FormElsewhere);
    QCOMPARE(m_site.logins().size(), 0);
    for (const Site::Request &r : m_site.requests())
        QVERIFY2(r.method == "GET", qPrintable(r.path));
    QCOMPARE(m_main.runs().loginGuard().unconfirmed(), 0);
    m_site.installRecruitmentSite(User, Password);
}

int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    // The web engine reads its trusted CAs from $HOME/.pki/nssdb: a private HOME holds ours.
    const QString home = pki().path() + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("HOME", home.toLocal8Bit());
    Application app(argc, argv);
    if (!makeCertificates(home)) {
        qWarning("could not make the test certificates (openssl, certutil)");
        return 1;
    }
    return TestSupport::runTests<TestHttps>(argc, argv);
}

#include "tst_https.moc"
