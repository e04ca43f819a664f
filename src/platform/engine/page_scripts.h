#pragma once

#include <QList>
#include <QString>

#include <utility>

class QWebEnginePage;

namespace platform {

// Scripts of the program's own that run in the pages it shows.

// A script the program carries (resources/engine/<name>), with each "@KEY@" replaced by its
// value; empty when there is no such script.
QString PageScriptResource(const QString& name,
                           const QList<std::pair<QString, QString>>& values = {});

// Puts a script into every document the page shows, as the document is created: into the main
// frame's only, or into every frame's. `world` is the engine's script world (the page's own, or
// the program's isolated one). Names start with "brisklet-": what such a script logs is the
// program's, not the page's.
void AddDocumentScript(QWebEnginePage* page, const QString& name, const QString& source,
                       quint32 world, bool subFrames);

}  // namespace platform
