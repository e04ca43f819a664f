#include "platform/engine/page_scripts.h"

#include <QFile>
#include <QHash>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

// Resources compiled into a static library are only registered when something asks for them.
static void RegisterPageScriptResources() {
    Q_INIT_RESOURCE(engine_scripts);
}

namespace platform {

QString PageScriptResource(const QString& name, const QList<std::pair<QString, QString>>& values) {
    static const bool registered = (RegisterPageScriptResources(), true);
    Q_UNUSED(registered);
    // Every new browser asks for the same scripts: each is read once. Browsers are made on the
    // user-interface thread only.
    static QHash<QString, QString> read;
    auto found = read.constFind(name);
    if (found == read.constEnd()) {
        QFile file(QStringLiteral(":/engine/") + name);
        if (!file.open(QIODevice::ReadOnly)) return {};
        found = read.insert(name, QString::fromUtf8(file.readAll()));
    }
    QString source = *found;
    for (const auto& [key, value] : values) source.replace(u'@' + key + u'@', value);
    return source;
}

void AddDocumentScript(QWebEnginePage* page, const QString& name, const QString& source,
                       quint32 world, bool subFrames) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(subFrames);
    page->scripts().insert(script);
}

}  // namespace platform
