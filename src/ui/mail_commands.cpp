#include "ui/mail_commands.h"

#include "ui/main_window.h"

TMailCommands::TMailCommands(TfrmMain* window) : QObject(window), window_(window) {}
