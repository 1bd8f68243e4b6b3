#pragma once

#include "Core/Services/FileExportService.h"
#include "Features/Documents/PDFService.h"

#include <QList>
#include <QString>

// One page of an organised document: page `originalIndex` (0-based) of the source, turned
// clockwise by `rotationAngle` degrees on top of its own rotation.
struct OrganizedPageConfig {
    qint64 originalIndex = 0;
    int rotationAngle = 0;
    friend bool operator==(const OrganizedPageConfig&, const OrganizedPageConfig&) = default;
};

// Writes the page organiser's arrangement as a new "organized-pdf-<UUID>.pdf" in the
// exporter's folder with the PDF engine's page copy: the source is only read, pages are copied
// as objects (never rendered), and a failure leaves no file.
namespace PDFPageOrganizerService {
// Throws ProcessingError::invalidPDF when the source does not open (a user password
// included), ProcessingError::invalidPageRange for an empty list, an index that names no page
// or an angle that is not a whole number of quarter turns; all are checked before anything is
// written. OperationCancelled when `control` is cancelled.
QString exportPages(const QString& source, const QList<OrganizedPageConfig>& configurations,
                    const FileExportService& exporter, const PDFService::Control& control = {});
} // namespace PDFPageOrganizerService
