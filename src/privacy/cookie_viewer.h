#pragma once

// The cookie report: the cookies the page of a tab and everything it loaded (frames, images,
// scripts, also from other sites) can see, one row per "name=value", and "Delete All", which
// deletes them with every cookie of their sites' parent paths and parent domains.

#include <QDialog>
#include <QList>
#include <QNetworkCookie>
#include <QPair>
#include <QPointer>
#include <QStringList>

class QPushButton;
class QTreeWidget;

namespace platform {
class BrowserEngine;
}

// The sites whose cookies go with a deletion for `address`, as (host, path) from the address's
// own path up to the host's root and then the host's parent domains:
// "http://a.host.tld/dir/sub/page" gives a.host.tld with "/dir/sub/page/", "/dir/sub/", "/dir/"
// and "/", then host.tld with "/". Empty for an address with nothing after its scheme.
QList<QPair<QString, QString>> CookieSitesOf(const QString& address);

class TCookieInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kName = "TCookieInfo";
    // The report for the tab's browser (not owned); the list is filled here.
    explicit TCookieInfo(platform::BrowserEngine* browser, QWidget* parent = nullptr);

    // Builds the list again.
    void FillCookieList();
    // The cookie header a request to the address would carry; empty for none.
    static QString GetCookieString(const QString& address);
    // The cookies of GetCookieString, split at ";" and trimmed.
    static QStringList SiteCookies(const QString& address);
    // Deletes the named cookie at the address and every cookie of its sites (CookieSitesOf);
    // false when the address has nothing after its scheme. The cookies go to `doomed`.
    static bool DeleteCookie(const QString& name, const QString& address,
                             QList<QNetworkCookie>* doomed);

    // The rows as shown, and the address each was read for.
    QStringList Rows() const;

private:
    void ClearAllButtonClick();

    QPointer<platform::BrowserEngine> browser_;
    QTreeWidget* list_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    bool deleting_ = false;
};
