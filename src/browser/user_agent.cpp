/*
 * Lists the value names of one registry key and deletes the matching ones, in the store passed in
 * or, without one, in the shared store.
 */
#include "browser/user_agent.h"

#include <QStringList>

#include "core/startup.h"
#include "platform/engine/engine_settings.h"
#include "platform/registry/registry_store.h"

void ClearUserAgentTokens(platform::RegistryStore* store) {
    platform::RegistryStore& registry = store ? *store : platform::RegistryStore::instance();
    const QString key = platform::UserAgentTokensKey();
    if (!registry.createKey(platform::Hive::LocalMachine, key)) return;
    const QString product = QString::fromLatin1(kProductName);
    const QStringList names = registry.valueNames(platform::Hive::LocalMachine, key);
    // The names were read before the loop, so deleting a value shifts none of the indexes still to
    // come.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        const QString& name = names.at(i);
        if (name.size() < product.size()) continue;
        if (name.startsWith(QLatin1String("AmbixBrowse")) || name.startsWith(product))
            registry.deleteValue(platform::Hive::LocalMachine, key, name);
    }
}
