#pragma once

#include <QStringList>

// Process set-up that must happen before the application object exists.
void PrepareProcess();

// The run of the program, once the application object exists: settings store and language
// loader, the command line, the hand-over server, the main window and its event loop, then
// everything taken down in reverse order. `arguments` leaves out the program's own name.
// Returns the process's exit code.
int RunBrisklet(const QStringList& arguments);
