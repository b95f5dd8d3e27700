#pragma once
// A printed document as a PDF file on A4 pages (Qt's own writer): written aside and moved
// into place, so a failure leaves no half-written file and an earlier file as it was.
#include <QPageLayout>
#include <QString>

class PrintedDocument;

// The page margins in millimetres: left, top, right, bottom.
inline const QMarginsF kPortraitMargins(20, 15, 15, 12);
// The reason when the file could not be written, else an empty text.
QString WriteDocumentPdf(const PrintedDocument& document, const QString& path, const QString& title,
                         const QString& creator,
                         QPageLayout::Orientation orientation = QPageLayout::Portrait,
                         const QMarginsF& margins = kPortraitMargins);
