#pragma once

// Security zones as the program shows and changes them: the zone of an address and its name,
// the sites the user puts into a zone or takes out of it, and four rules of the Internet zone
// switched between Enable, Prompt and Disable.

#include <QList>
#include <QPair>
#include <QString>

#include <array>

namespace platform {
class ZoneManager;
}

// The three settings of a rule, in the order the menu shows them.
enum TZoneChoice { zcAllow = 0, zcQuery = 1, zcDisallow = 2 };

// The four rules of the Internet zone the Security menu switches.
enum class TZoneRule { Scripting, ActiveX, Cookies, SessionCookies };
inline constexpr TZoneRule kZoneRules[] = {TZoneRule::Scripting, TZoneRule::ActiveX,
                                           TZoneRule::Cookies, TZoneRule::SessionCookies};

// The zone manager's action code of a rule.
quint32 RuleActionCode(TZoneRule rule);
// A stored policy as a choice: 0 Enable, 1 Prompt, 3 Disable; any other number Enable.
TZoneChoice ChoiceFromPolicy(quint32 policy);
// A choice as the policy to store: Enable 0, Prompt 1, Disable 3, anything else 0.
quint32 PolicyFromChoice(int choice);

class TIEZoneMgr {
public:
    // Works on `manager` (none: every operation takes its path for a missing manager). The
    // labels are the texts of Enable, Prompt and Disable.
    TIEZoneMgr(platform::ZoneManager* manager, const QString& allowLabel, const QString& queryLabel,
               const QString& disallowLabel);

    bool Available() const { return manager_ != nullptr; }

    // The zone of the address; -1 without a manager or for an address that has none.
    int ZoneOfUrl(const QString& address) const;
    // The zone's name, trimmed; empty without a manager or for an unknown zone.
    QString ZoneDisplayName(int zone) const;
    // Puts the site of `address` (its scheme and host) into `zone`: 0 when done, 1 without a
    // manager, -1 when the address cannot be read, otherwise the manager's refusal.
    int AddSiteToZone(const QString& address, int zone);
    // Takes `pattern` out of `zone`: 0 when done, 1 without a manager, otherwise the manager's
    // refusal.
    int RemoveSiteFromZone(const QString& pattern, int zone);
    // Puts a site pattern as the user typed it ("scheme://host", "scheme://*.domain", "*" for
    // any scheme) into `zone`: 0 when done, 1 without a manager, -1 for no such pattern.
    int AddPatternToZone(const QString& pattern, int zone);
    // Every site put into a zone, as (pattern, zone).
    QList<QPair<QString, int>> SiteMappings() const;
    // The mapping that puts the address into its zone; empty when none does (the zone then
    // comes from the kind of address).
    QString SiteMappingOf(const QString& address) const;

    // The Internet zone's rules; Enable without a manager.
    TZoneChoice GetRuleChoice(TZoneRule rule) const;
    void SetRuleChoice(TZoneRule rule, int choice);

    // The label of Enable, Prompt or Disable; empty for any other value.
    QString ChoiceLabel(int choice) const;

private:
    platform::ZoneManager* manager_;
    std::array<QString, 3> labels_;
};
