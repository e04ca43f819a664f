#pragma once

#include "platform/system/desktop_entries.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace platform {

// A page title made fit for a mail subject: every double quote, ampersand and apostrophe
// removed; everything else, spaces and non-ASCII characters included, kept in place.
QString MailSubjectFromTitle(const QString& title);

// "mailto:" with no recipient, the subject and the body percent-encoded (UTF-8) so that "#",
// "%", "?", "&" and non-ASCII text arrive intact. Empty parts are left out; with neither the
// result is plain "mailto:".
QUrl MailtoUrl(const QString& subject, const QString& body);

// The message that sends a link: subject = MailSubjectFromTitle(title), body = the address.
QUrl SendLinkMailtoUrl(const QString& title, const QString& address);

// Hands a "mailto:" address to the desktop (the default mail client's new-message window).
bool OpenMailto(const QUrl& url);

// Opens the mail client's new-message window with `path` attached (xdg-email --attach), started
// directly, never through a shell. The desktop's mail tools have no separate name for an
// attachment, so `displayName` only serves callers that show one. False when the file does not
// exist or xdg-email could not be started; the file is left where it is.
bool SendDocument(const QString& path, const QString& displayName);

// Start the default handler of "mailto:" (resp. "news:") addresses, from its desktop entry, with
// no address. Nothing happens and false is returned when there is none.
bool RunDefaultMailClient();
bool RunDefaultNewsClient();

// The mail client items: every installed application that handles "mailto:" addresses, as the
// desktop lists them. Caption = Name, hint = the command (its Exec line).
struct MailClientItem {
    QString caption;
    QString command;
};
QList<MailClientItem> MailClientItems();

}  // namespace platform
