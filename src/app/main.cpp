#include "app/entry.h"

#include <QApplication>

int main(int argc, char** argv) {
    PrepareProcess();
    QApplication app(argc, argv);
    return RunBrisklet(QApplication::arguments().mid(1));
}
