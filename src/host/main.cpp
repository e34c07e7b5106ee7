#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrune by Ombrevale"));
    window.setMinimumSize(720, 560);
    window.setCentralWidget(new QLabel(QStringLiteral("Kestrune"), &window));
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
