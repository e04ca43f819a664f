/*
 * Builds "mailto:" addresses and passes them, attachments and client starts on to the launch
 * functions of desktop_entries.h. A link runs from SendLinkMailtoUrl through MailtoUrl, which does
 * the encoding, and the caller then gives the result to OpenMailto. A document takes no address at
 * all and goes to xdg-email. No state is kept between calls.
 */
#include "platform/system/mail.h"

#include <QFileInfo>

namespace platform {

QString MailSubjectFromTitle(const QString& title) {
    QString subject = title;
    subject.remove(u'"');
    subject.remove(u'&');
    subject.remove(u'\'');
    return subject;
}

QUrl MailtoUrl(const QString& subject, const QString& body) {
    QByteArray text = "mailto:";
    QByteArrayList fields;
    // Each part is encoded before the separators are added, so the subject "A?B" gives
    // "mailto:?subject=A%3FB" and only the real "?" and "&" stay bare.
    if (!subject.isEmpty()) fields << "subject=" + QUrl::toPercentEncoding(subject);
    if (!body.isEmpty()) fields << "body=" + QUrl::toPercentEncoding(body);
    if (!fields.isEmpty()) text += '?' + fields.join('&');
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QUrl SendLinkMailtoUrl(const QString& title, const QString& address) {
    return MailtoUrl(MailSubjectFromTitle(title), address);
}

bool OpenMailto(const QUrl& url) {
    if (url.scheme() != QLatin1String("mailto")) return false;
    return OpenExternalUrl(url);
}

bool SendDocument(const QString& path, const QString& displayName) {
    Q_UNUSED(displayName);
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    // An absolute path begins with "/", so a file named "-x" is not read as an option.
    return StartProcess(QStringLiteral("xdg-email"),
                        {QStringLiteral("--attach"), info.absoluteFilePath()});
}

bool RunDefaultMailClient() {
    const QString id = DefaultApplicationId(QStringLiteral("x-scheme-handler/mailto"));
    return !id.isEmpty() && StartApplication(id);
}

bool RunDefaultNewsClient() {
    const QString id = DefaultApplicationId(QStringLiteral("x-scheme-handler/news"));
    return !id.isEmpty() && StartApplication(id);
}

QList<MailClientItem> MailClientItems() {
    QList<MailClientItem> items;
    for (const DesktopApplication& app :
         ApplicationsForMimeType(QStringLiteral("x-scheme-handler/mailto")))
        items.append({app.name, app.exec});
    return items;
}

}  // namespace platform
