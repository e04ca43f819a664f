#include "views/view_commands.h"

#include "ui/main_window.h"

TViewCommands::TViewCommands(TfrmMain* window) : QObject(window), window_(window) {}
