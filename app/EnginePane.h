#pragma once

#include "InformationPane.h"

class QWebEngineProfile;
class TWebBrowser;

// The information pane on the web engine: a browser ("WebBrowser1") filling the pane.
class EnginePane : public InformationPane {
    Q_OBJECT
public:
    // `profile` must outlive the pane.
    explicit EnginePane(QWebEngineProfile *profile, QWidget *parent = nullptr);

    void Navigate(const QUrl &url) override;
    bool Busy() const override;
    void setBodyScroll(const QString &value) override;
    void discard() override;

    TWebBrowser *browser() const { return m_browser; }

private:
    TWebBrowser *m_browser;
};
