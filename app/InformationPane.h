#pragma once

#include <QUrl>
#include <QWidget>

// The main window's information pane: the site's information page below the settings. The
// window holds the pane it is given and drives it by these few calls; the program's is the
// web engine's (EnginePane), and a build without the engine gives one of its own.
class InformationPane : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Loads `url` (again).
    virtual void Navigate(const QUrl &url) = 0;
    // Whether a page is still loading.
    virtual bool Busy() const = 0;
    // The page's body scrolls ("yes", "no" or "auto") once it is complete.
    virtual void setBodyScroll(const QString &value) = 0;
    // Nobody sees the pane: what it holds may go until the next Navigate.
    virtual void discard() = 0;

Q_SIGNALS:
    // A document of the pane's page (a frame's or the page's own) finished loading.
    void OnDocumentComplete(const QUrl &URL);
};
