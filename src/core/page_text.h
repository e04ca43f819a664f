#pragma once

#include <QString>

// Text a page controls (its title, its address, a link it points at, the message of its dialog
// or of its script error) made fit to show in the program's own widgets. It is always shown as
// the characters it is, never as markup, so nothing named in it is ever loaded; it is cut to a
// length a widget can lay out; and characters that would break the layout around it go:
// line breaks where one line is shown, tabs and other control characters (each becomes a space),
// the direction overrides and isolates that would turn the rest of a line around, and the
// halves of broken surrogate pairs (each becomes U+FFFD). A cut is marked with an ellipsis.
namespace pagetext {

// One-line texts: titles in captions, tab hints and lists, status texts.
inline constexpr int kLineChars = 256;
// Menu item captions: a menu is as wide as its widest item.
inline constexpr int kMenuChars = 100;
// Tool tips (mostly addresses).
inline constexpr int kTipChars = 300;
// Messages of several lines: a page's dialog or script error.
inline constexpr int kMessageChars = 4096;
inline constexpr int kMessageLines = 40;

// One line of page text.
QString Line(const QString& text, int maxChars = kLineChars);
// Page text of several lines: line breaks (any of CR LF, CR, LF, U+2028, U+2029) stay as "\n"
// up to maxLines lines; later ones become spaces.
QString Message(const QString& text, int maxChars = kMessageChars, int maxLines = kMessageLines);

// A menu item's caption: one line, every "&" doubled so none becomes a mnemonic.
QString MenuCaption(const QString& text, int maxChars = kMenuChars);
// A window title: one line, and "[*]" kept as written (Qt takes it for the modified marker).
QString WindowTitle(const QString& text, int maxChars = kLineChars);

// For widgets that guess between plain and rich text (tool tips, a message box's informative
// text): text already made safe by Line or Message, escaped and marked as rich text when it holds
// anything a widget could take for markup, so the widget shows it literally, line breaks
// included.
QString AsRichText(const QString& safeText);
// One line of page text for a label that shows rich text: escaped.
QString Html(const QString& text, int maxChars = kLineChars);
// A tool tip of page text: Message's text as AsRichText gives it.
QString ToolTip(const QString& text, int maxChars = kTipChars);

}  // namespace pagetext
