// A bare web engine window: a view that loads the one page it is given, and nothing else.
// The bench times its start-up beside the program's, as the floor the engine itself sets.
//
//   kestrova-bare-engine URL

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    QWebEngineView view;
    view.resize(480, 320);
    view.load(QUrl(app.arguments().at(1)));
    view.show();
    return app.exec();
}
