#include "ReadyPage.h"

#include "DomScripts.h"
#include "TTimer.h"
#include "UnattendedPage.h"

namespace {
constexpr int DefaultDelayMs = 1500;
}

ReadyPage::ReadyPage(QWebEngineProfile *profile, QObject *parent)
    : QObject(parent)
    , m_profile(profile)
{
    m_delay = new TTimer(DefaultDelayMs, false, this);
    m_delay->setSingleShot(true);
    connect(m_delay, &TTimer::OnTimer, this, &ReadyPage::prepare);
}

ReadyPage::~ReadyPage()
{
    // The page goes before its profile, which outlives this object.
    drop();
}

void ReadyPage::setWanted(bool wanted)
{
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    if (wanted) {
        prepareLater();
    } else {
        m_delay->stop();
        drop();
    }
}

void ReadyPage::setDelay(int delayMs)
{
    m_delay->setInterval(delayMs);
}

UnattendedPage *ReadyPage::take()
{
    if (!isReady())
        return nullptr;
    UnattendedPage *page = m_page.data();
    disconnect(page, nullptr, this, nullptr);
    page->setParent(nullptr);
    m_page.clear();
    m_loaded = false;
    return page;
}

bool ReadyPage::isReady() const
{
    return m_page && m_loaded;
}

void ReadyPage::prepareLater()
{
    if (m_wanted && !m_page)
        m_delay->start();
}

void ReadyPage::prepare()
{
    if (!m_wanted || m_page)
        return;
    m_loaded = false;
    m_page = new UnattendedPage(m_profile, this);
    // A renderer that ended takes the page's readiness with it: the next one is made later.
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        drop();
        prepareLater();
    });
    // A script's answer from the page's first, empty document: its renderer has started, and
    // has laid out a form and some text once, as a site's first page would have it do. No
    // document is loaded for it (nothing to report, nothing in the page's history, and the
    // renderer stays free for whichever site comes first).
    // The answer may come while the page is being destroyed (with no value): the page is
    // then told by its QObject alone, never as the page it no longer is.
    QPointer<ReadyPage> self(this);
    const QPointer<QObject> page(m_page.data());
    m_page->runJavaScript(DomScripts::layoutWarmUp(), UnattendedPage::SafeWorld, [self, page](const QVariant &answer) {
        if (!self || !page || page.data() != static_cast<QObject *>(self->m_page.data()))
            return;
        self->m_loaded = answer.isValid();
        if (!self->m_loaded)
            self->drop(); // made again after the next run
    });
}

void ReadyPage::drop()
{
    m_loaded = false;
    if (m_page) {
        disconnect(m_page, nullptr, this, nullptr);
        // Not from inside one of the page's own signals: it goes once they are done.
        m_page->deleteLater();
        m_page.clear();
    }
}
