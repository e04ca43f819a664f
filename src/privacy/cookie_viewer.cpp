/*
 * Lists the cookies that the addresses recorded for a browser can see, and deletes them on request
 * together with those of the related sites. FillCookieList asks the cookie mirror about each
 * recorded address and stores that address with the row. ClearAllButtonClick reads name and
 * address back from the rows, lets DeleteCookie gather the matching cookies in one list and passes
 * that list to the mirror. The rows are rebuilt only when the mirror calls back, and deleting_
 * blocks a second request until then.
 */
#include "privacy/cookie_viewer.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QUrl>

#include "core/string_loader.h"
#include "platform/engine/browser_engine.h"
#include "platform/zones/cookie_mirror.h"
#include "ui/bars/bar_texts.h"

namespace {

// Holds the address a row's cookie was read for; deletion needs it, and the visible text does not
// show it.
constexpr int kAddressRole = Qt::UserRole;

// Lets a cookie path "/dir" match the site path "/dir/", since CookieSitesOf ends each path with a
// slash.
QString WithSlash(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

}  // namespace

QList<QPair<QString, QString>> CookieSitesOf(const QString& address) {
    QList<QPair<QString, QString>> sites;
    QString rest = address;
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    if (scheme >= 0) rest = rest.mid(scheme + 3);
    // Query and fragment are no part of a cookie's site.
    const qsizetype tail = rest.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (tail >= 0) rest.truncate(tail);
    if (rest.isEmpty()) return sites;
    if (!rest.endsWith(u'/')) rest += u'/';
    while (true) {
        const qsizetype slash = rest.indexOf(u'/');
        QString host = rest.left(slash);
        // Cookies belong to the host whatever its port.
        if (!host.endsWith(u']') && host.count(u':') == 1) host.truncate(host.indexOf(u':'));
        sites.append({host.toLower(), rest.mid(slash)});
        const qsizetype last = rest.size() - 1;
        // Looks for a slash before the closing one; finding it means that a path level is still
        // left to remove.
        if (rest.lastIndexOf(u'/', last - 1) >= 0) {
            // One path level up.
            rest.chop(1);
            // Cuts after the previous slash and keeps it: "host/a/b/" becomes "host/a/".
            rest.truncate(rest.lastIndexOf(u'/') + 1);
            continue;
        }
        // Then the parent domains, as long as one with a dot is left.
        const qsizetype dot = rest.indexOf(u'.');
        if (dot < 0) break;
        rest = rest.mid(dot + 1);
        if (!rest.contains(u'.')) break;
    }
    return sites;
}

// The list is filled last, when the widget it writes to exists. The browser is held by a guarded
// pointer, so one destroyed later reads as null.
TCookieInfo::TCookieInfo(platform::BrowserEngine* browser, QWidget* parent)
    : QDialog(parent), browser_(browser) {
    setObjectName(QString::fromLatin1(kName));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(597, 456);
    setWindowTitle(bars::SectionText(QStringLiteral("COOKIEINFO"), QStringLiteral("Caption")));

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("CookieList"));
    list_->setGeometry(8, 8, 577, 409);
    list_->setColumnCount(1);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    clearAll_ = new QPushButton(
        bars::SectionText(QStringLiteral("COOKIEINFO"), QStringLiteral("DeleteAll")), this);
    clearAll_->setObjectName(QStringLiteral("ClearAllButton"));
    clearAll_->setGeometry(7, 424, 89, 25);
    connect(clearAll_, &QPushButton::clicked, this, &TCookieInfo::ClearAllButtonClick);

    auto* close = new QPushButton(bars::GlobalText(QStringLiteral("Close")), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setGeometry(499, 424, 89, 25);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    FillCookieList();
}

QString TCookieInfo::GetCookieString(const QString& address) {
    return platform::CookieMirror::instance().CookieString(QUrl(address));
}

// Splitting "a=1; b=2" leaves a space before the second piece, hence the trimming. Empty pieces,
// as after a closing semicolon, are dropped.
QStringList TCookieInfo::SiteCookies(const QString& address) {
    QStringList cookies;
    const QString text = GetCookieString(address).trimmed();
    if (text.isEmpty()) return cookies;
    for (const QString& piece : text.split(u';')) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) cookies << trimmed;
    }
    return cookies;
}

// Without a browser the list is left empty. It is cleared first, so the function can be called
// again after a deletion.
void TCookieInfo::FillCookieList() {
    list_->clear();
    if (!browser_) return;
    QSet<QString> listed;
    for (const platform::PrivacyRecord& record : browser_->privacyRecords()) {
        for (const QString& cookie : SiteCookies(record.url)) {
            // Several records of one page often see the same cookie. The first address that shows
            // a given "name=value" text gets the row.
            if (listed.contains(cookie)) continue;
            listed.insert(cookie);
            auto* row = new QTreeWidgetItem(list_, {cookie.trimmed()});
            row->setData(0, kAddressRole, record.url);
        }
    }
}

QStringList TCookieInfo::Rows() const {
    QStringList rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) rows << list_->topLevelItem(i)->text(0);
    return rows;
}

// Deletes nothing itself: matches are appended to `doomed`, which is not cleared, so one list can
// collect the cookies of many rows.
bool TCookieInfo::DeleteCookie(const QString& name, const QString& address,
                               QList<QNetworkCookie>* doomed) {
    const platform::CookieMirror& mirror = platform::CookieMirror::instance();
    // The named cookie as the address sees it.
    for (const QNetworkCookie& cookie : mirror.CookiesFor(QUrl(address))) {
        const QString cookieName = QString::fromUtf8(cookie.name());
        if (cookieName == name ||
            (cookieName.isEmpty() && QString::fromUtf8(cookie.value()) == name))
            doomed->append(cookie);
    }
    const QList<QPair<QString, QString>> sites = CookieSitesOf(address);
    if (sites.isEmpty()) return false;
    // Every cookie of the site, its parent paths and its parent domains.
    for (const QNetworkCookie& cookie : mirror.Cookies()) {
        QString domain = cookie.domain().toLower();
        // A domain cookie may be stored as ".host.tld", while the site list holds "host.tld";
        // without the dot the two compare equal.
        if (domain.startsWith(u'.')) domain = domain.mid(1);
        const QString path =
            WithSlash(cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
        for (const auto& [host, sitePath] : sites) {
            // Host and path must both be equal to an entry. A cookie for "/dir/other/" therefore
            // stays when the address is under "/dir/sub/".
            if (domain == host && path == sitePath) {
                doomed->append(cookie);
                break;
            }
        }
    }
    return true;
}

void TCookieInfo::ClearAllButtonClick() {
    if (deleting_) return;
    QList<QNetworkCookie> doomed;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list_->topLevelItem(i);
        const QString text = row->text(0);
        // Only the first equals sign splits the text, since a value may hold more of them:
        // "id=a=b" has the name "id".
        const qsizetype equals = text.indexOf(u'=');
        const QString name = equals < 0 ? text : text.left(equals);
        DeleteCookie(name, row->data(0, kAddressRole).toString(), &doomed);
    }
    // The list is built again once the store has reported the cookies gone.
    deleting_ = true;
    clearAll_->setEnabled(false);
    // The dialog can be closed and destroyed before the store answers; the guarded pointer then
    // turns null and the callback does nothing.
    QPointer<TCookieInfo> self(this);
    platform::CookieMirror::instance().Delete(doomed, [self] {
        if (!self) return;
        self->deleting_ = false;
        self->clearAll_->setEnabled(true);
        self->FillCookieList();
    });
}
