#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Gives a PDF document a title (the "Title" of its document information), by an incremental
// update appended to the document as PDF readers expect it; what the document held stays as it
// was, its other information entries included. Returns the new bytes, or an empty array when
// the document's end (a classic cross-reference table and trailer) cannot be read.
QByteArray PdfWithTitle(const QByteArray& pdf, const QString& title);

// The same on a file, replaced in one step; false when it could not be read, understood or
// written (the file is then left as it was).
bool SetPdfTitle(const QString& path, const QString& title);

}  // namespace platform
