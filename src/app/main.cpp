/*
 * Answers information requests before any Qt application exists, otherwise prepares the process
 * and runs the browser.
 */
#include "app/entry.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (const auto exitCode = PrintInformation(argc, argv)) return *exitCode;
    PrepareProcess();
    QApplication app(argc, argv);
    return RunBrisklet(QApplication::arguments().mid(1));
}
