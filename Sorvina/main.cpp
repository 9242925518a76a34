#include <QApplication>

// Until the application shell is written, the program starts, loads its
// plug-ins through the plug-in list and ends.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvina"));
    return 0;
}
