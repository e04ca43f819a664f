#pragma once

#include <QByteArray>
#include <QWebEngineUrlScheme>

namespace platform {

// A scheme of the program's own that pages of every site may ask for, secure pages and pages
// with a strict content policy included. Registered once, before the engine starts.
inline void RegisterPageScheme(const QByteArray& name) {
    if (QWebEngineUrlScheme::schemeByName(name).name() == name) return;
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace platform
