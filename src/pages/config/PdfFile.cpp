/*
 * Renders a PrintedDocument into an in-memory PDF and then stores it through QSaveFile, so the
 * target file is replaced only when the commit succeeds.
 */
#include "pages/config/PdfFile.h"

#include "pages/config/PrintedDocument.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

QString WriteDocumentPdf(const PrintedDocument& document, const QString& path, const QString& title,
                         const QString& creator, QPageLayout::Orientation orientation,
                         const QMarginsF& margins) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(orientation);
        writer.setPageMargins(margins, QPageLayout::Millimeter);
        // The painter converts millimetres and points into pixels through this device's DPI, so
        // all layout sizes scale with this value.
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator(creator);
        document.print(writer);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // A short write and a failed commit both return the file's error text; after a failed commit
    // the previous file is left as it was.
    if (file.write(pdf.data()) != pdf.data().size() || !file.commit()) return file.errorString();
    return {};
}
