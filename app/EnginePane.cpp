#include "EnginePane.h"

#include "DomResult.h"
#include "TWebBrowser.h"

#include <QVBoxLayout>

EnginePane::EnginePane(QWebEngineProfile *profile, QWidget *parent)
    : InformationPane(parent)
    , m_browser(new TWebBrowser(profile, this))
{
    m_browser->setObjectName(QStringLiteral("WebBrowser1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    connect(m_browser, &TWebBrowser::OnDocumentComplete, this, &InformationPane::OnDocumentComplete);
}

void EnginePane::Navigate(const QUrl &url)
{
    m_browser->Navigate(url);
}

bool EnginePane::Busy() const
{
    return m_browser->Busy();
}

void EnginePane::setBodyScroll(const QString &value)
{
    m_browser->setBodyScroll(value, [](const DomResult &result) { result.check(); });
}

void EnginePane::discard()
{
    m_browser->discard();
}
