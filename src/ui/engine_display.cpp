#include "ui/engine_display.h"

#include "ui/main_window.h"

TEngineDisplay::TEngineDisplay(TfrmMain* window) : QObject(window), window_(window) {}
