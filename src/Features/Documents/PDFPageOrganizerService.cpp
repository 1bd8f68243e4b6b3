/*
 * Turns the organiser's page list into page sources for PDFService::arrange, which writes the new
 * file.
 */
#include "Features/Documents/PDFPageOrganizerService.h"

#include "Core/Services/ProcessingError.h"

QString PDFPageOrganizerService::exportPages(const QString& source, const QList<OrganizedPageConfig>& configurations,
                                             const FileExportService& exporter, const PDFService::Control& control)
{
    QList<PDFPageSource> pages;
    pages.reserve(configurations.size());
    for (const OrganizedPageConfig& config : configurations) {
        // Only quarter turns keep a page's rotation one of 0, 90, 180 and 270.
        if (config.rotationAngle % 90 != 0)
            throw ProcessingError::invalidPageRange();
        // Whole turns drop out of the quarter count: 450 degrees gives 5, then 5 % 4 = 1.
        pages.append({0, config.originalIndex, (config.rotationAngle / 90) % 4});
    }
    // The indices and an empty list reach arrange unchecked.
    return PDFService(exporter).arrange(source, pages, QStringLiteral("organized-pdf"), control);
}
