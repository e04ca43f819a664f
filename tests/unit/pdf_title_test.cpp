/*
 * Exercises platform::PdfWithTitle, which returns titled bytes, and platform::SetPdfTitle, which
 * changes a file on disk, using small PDFs built in memory. A titled result must begin with the
 * input bytes unchanged, and the external pdfinfo program then reads the title and the older
 * information back. Input whose end cannot be read must give an empty result and leave the file
 * alone.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/system/pdf_title.h"

namespace {

// A one-page document as PDF writers lay it out: objects, a cross-reference table, a trailer.
QByteArray SmallPdf(bool withInfo) {
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // Notes the object's byte offset before appending it and numbers it by its place in the list,
    // so the first becomes "1 0 obj" at offset 9. The order of the add calls must therefore agree
    // with the references written inside the objects.
    const auto add = [&](const QByteArray& object) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
    };
    add("<</Type /Catalog /Pages 2 0 R>>");
    add("<</Type /Pages /Kids [3 0 R] /Count 1>>");
    add("<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]>>");
    // Has to be the fourth object, because the trailer refers to it as "4 0 R".
    if (withInfo) add("<</Creator (Chromium)\n/Producer (Skia/PDF m102)>>");
    const qsizetype xref = pdf.size();
    // The size is one more than the number of objects, since entry 0 heads the free list. Each
    // entry must be exactly 20 bytes long, line end included.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<</Size " + QByteArray::number(offsets.size() + 1) + "\n/Root 1 0 R" +
           (withInfo ? "\n/Info 4 0 R" : "") + ">>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF";
    return pdf;
}

// Whether pdfinfo's report holds the line "<field>: <value>".
bool Reports(const QString& info, const QString& field, const QString& value) {
    // The value is escaped because the title holds parentheses; the field is not, so it must be
    // plain text.
    return info.contains(
        QRegularExpression("^" + field + ":\\s+" + QRegularExpression::escape(value) + "$",
                           QRegularExpression::MultilineOption));
}

QString PdfInfo(const QString& path) {
    QProcess info;
    info.start("pdfinfo", {path});
    // Also false when pdfinfo cannot be started; the empty report then fails the expectations on
    // it.
    if (!info.waitForFinished(20000)) return QString();
    return QString::fromUtf8(info.readAllStandardOutput());
}

TEST(PdfTitle, ATitleIsAddedByAnUpdateThatKeepsTheDocumentAndItsOtherInformation) {
    const QString title = QStringLiteral("Parts order 17 \u2013 (brakes) & \u00e9");
    for (const bool withInfo : {true, false}) {
        SCOPED_TRACE(withInfo ? "with information" : "without information");
        const QByteArray pdf = SmallPdf(withInfo);
        QByteArray titled = platform::PdfWithTitle(pdf, title);
        ASSERT_FALSE(titled.isEmpty());
        EXPECT_TRUE(titled.startsWith(pdf));

        QTemporaryDir dir;
        const QString path = dir.filePath("doc.pdf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        file.close();
        ASSERT_TRUE(platform::SetPdfTitle(path, title));
        const QString info = PdfInfo(path);
        EXPECT_TRUE(Reports(info, "Title", title)) << info.toStdString();
        // Creator must survive the update where it was present and must not appear where it was
        // absent.
        EXPECT_EQ(Reports(info, "Creator", "Chromium"), withInfo) << info.toStdString();
        EXPECT_TRUE(Reports(info, "Pages", "1")) << info.toStdString();

        // Titled again: the newer title is the one read.
        ASSERT_TRUE(platform::SetPdfTitle(path, "Second"));
        EXPECT_TRUE(Reports(PdfInfo(path), "Title", "Second"));
    }
}

TEST(PdfTitle, ADocumentWhoseEndCannotBeReadIsLeftAsItWas) {
    // Empty input, a document with no startxref, and one whose startxref of 99 lies beyond its 31
    // bytes.
    for (const QByteArray& broken : {QByteArray(), QByteArray("%PDF-1.4\nnothing else"),
                                     QByteArray("%PDF-1.7\n...\nstartxref\n99\n%%EOF")}) {
        EXPECT_TRUE(platform::PdfWithTitle(broken, "x").isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.pdf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(broken);
        file.close();
        EXPECT_FALSE(platform::SetPdfTitle(path, "x"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), broken);
    }
}

}  // namespace
