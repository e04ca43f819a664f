#pragma once

#include <QString>

#include <memory>

class QMenu;
class QObject;

namespace core {
class IniDocument;
}

// The language loader: every user-visible text, looked up by section and key in the built-in
// English language file.
//
// Design-time texts that begin with "__" name a key of the current form section, texts that begin
// with "~~" a key of section "GLOBAL"; LocalizeForm and LocalizeMenu replace them.
class TStringLoader {
public:
    // Loads the built-in language file. `languageFile` is the user's choice of file; it is
    // recorded but the texts always come from the built-in file.
    explicit TStringLoader(const QString& languageFile = QString());
    ~TStringLoader();
    TStringLoader(const TStringLoader&) = delete;
    TStringLoader& operator=(const TStringLoader&) = delete;

    // The value, or "UNDEFINED: " + section + " > " + key when the key is missing.
    QString GetText(const QString& section, const QString& key) const;
    // GetText in section "GLOBAL".
    QString GetGlobalText(const QString& key) const;
    // The value, or `defaultText` when the key is missing.
    QString ReadText(const QString& section, const QString& key,
                     const QString& defaultText = QString()) const;

    // Localises `form` and every object it owns (widgets, actions, tree items, header labels...),
    // each before the objects it owns. Menus and their items are left to LocalizeMenu. Hints are
    // "short|long": a placeholder in a tool tip gives the tool tip the short part and, while the
    // status tip is empty, the status tip the long part; one in a status tip gives the long part.
    void LocalizeForm(QObject* form, const QString& section);
    // Localises a popup menu and its submenus once; later calls do nothing.
    void LocalizeMenu(QMenu* menu, const QString& section);
    // Marks a menu as localised already, so LocalizeMenu leaves it (and the submenus it holds)
    // alone: for menus whose captions are names from outside, never placeholders.
    static void MarkMenuLocalized(QMenu* menu);
    // One design-time text: the looked-up value for a "__"/"~~" placeholder found in the file,
    // otherwise `text` unchanged.
    QString LocalizeString(const QString& text) const;

    const QString& currentSection() const { return section_; }
    const core::IniDocument& document() const { return *ini_; }

private:
    std::unique_ptr<core::IniDocument> ini_;
    QString section_;
    QString languageFile_;
};

// Hints are "short|long": the short part is for tool tips, the long one for the status bar. A hint
// without "|" serves as both.
QString ShortHint(const QString& hint);
QString LongHint(const QString& hint);

// The process-wide loader, created by the entry sequence after the settings store (nullptr
// before). Tests create their own and install it with SetStringLoader.
TStringLoader* StringLoader();
void SetStringLoader(TStringLoader* loader);

// A text of the process-wide loader: GetText's answer, or the key itself while no loader is
// installed (the first moments of start-up, tests without a language file).
QString Text(const QString& section, const QString& key);
QString Text(const char* section, const char* key);
