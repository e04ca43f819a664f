#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace bars {

// The View menu's language chooser: one radio item per "*.ini" file of the languages folder,
// captioned with the file's [INFO] "Language". Choosing one stores the file name in
// `LanguageFile` and tells the user that it takes effect at the next start.
class TLanguageMenu : public QObject {
    Q_OBJECT
public:
    // Shows the restart notice; the default uses the confirmation box.
    using Notice = std::function<void(QWidget* owner)>;

    TLanguageMenu(QMenu* menu, QWidget* owner, QObject* parent = nullptr);

    // Lists the language files again (done each time the submenu opens).
    void Rebuild();
    // Chooses a language file by its full path; a file that no longer exists is ignored.
    void Choose(const QString& path);

    void SetNotice(Notice notice) { notice_ = std::move(notice); }
    // The file name chosen in this run (empty before any choice).
    QString Chosen() const { return chosen_; }

private:
    QMenu* menu_;
    QWidget* owner_;
    QString chosen_;
    Notice notice_;
};

}  // namespace bars
