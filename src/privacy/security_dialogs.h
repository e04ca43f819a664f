#pragma once

// The program's own security settings (the sites put into zones and the Internet zone's rules),
// privacy settings (the Internet zone's cookie rules) and the privacy report of a page.

#include <QDialog>
#include <QList>

#include "platform/engine/browser_engine.h"
#include "privacy/zones.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;

// Rule choosers as a grid of labels and Enable/Prompt/Disable boxes; OK stores them.
class ZoneRulesDialog : public QDialog {
    Q_OBJECT
protected:
    ZoneRulesDialog(TIEZoneMgr* zones, QWidget* parent);
    // Adds the choosers of `rules` under the heading, into `layout`'s end.
    void AddRules(class QVBoxLayout* layout, const QString& heading, const QList<TZoneRule>& rules);
    void AddButtons(class QVBoxLayout* layout);

public:
    // The chooser of a rule ("cbRuleScripting", "cbRuleActiveX", "cbRuleCookies",
    // "cbRuleSessionCookies").
    static QString RuleBoxName(TZoneRule rule);

    void accept() override;

protected:
    TIEZoneMgr* zones_;
    QList<QPair<TZoneRule, QComboBox*>> boxes_;
};

class SecuritySettingsDialog : public ZoneRulesDialog {
    Q_OBJECT
public:
    static constexpr const char* kName = "dlgSecuritySettings";
    SecuritySettingsDialog(TIEZoneMgr* zones, QWidget* parent = nullptr);

private:
    void FillSites();
    void AddSite();
    void RemoveSite();

    QTreeWidget* sites_ = nullptr;
    QLineEdit* site_ = nullptr;
    QComboBox* zone_ = nullptr;
};

class PrivacySettingsDialog : public ZoneRulesDialog {
    Q_OBJECT
public:
    static constexpr const char* kName = "dlgPrivacySettings";
    PrivacySettingsDialog(TIEZoneMgr* zones, QWidget* parent = nullptr);
};

class PrivacyReportDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kName = "dlgPrivacyReport";
    PrivacyReportDialog(const QString& pageUrl, const QList<platform::PrivacyRecord>& records,
                        QWidget* parent = nullptr);
};
