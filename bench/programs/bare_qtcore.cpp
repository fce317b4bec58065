// The floor for `hanko --version`: a program that links QtCore alone, makes its
// application object and prints a line.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "bare " << QT_VERSION_STR << '\n';
    return 0;
}
