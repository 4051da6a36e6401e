#include "Application.h"
#include "WebProfile.h"
#include "uvlok.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    Application::setApplicationName(QStringLiteral("kestrova-refresher"));
    Application::setApplicationDisplayName(TFMain::Title);
    Application::setDesktopFileName(QStringLiteral("kestrova-refresher"));

    int rc = 0;
    {
        WebProfile profile;
        TFMain mainWindow;
        FMain = &mainWindow;
        mainWindow.show();
        rc = app.exec();
        // Pages go before the profile: refresh windows, then the main window.
        app.destroyOwnedWindows();
        FMain = nullptr;
    }
    return rc;
}
