#pragma once

#include "Core/Models/RawValue.h"
#include "Features/Documents/PDFCompressionService.h"
#include "Features/Documents/SinglePDFToolModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>

// Scene presets of the compression screen, each selecting one level.
enum class PDFCompressionPreset { WeChat, Email, HD };

struct PDFCompressionPresets : EnumRawValues<PDFCompressionPresets, PDFCompressionPreset> {
    // Stored values, shown through the string tables.
    static constexpr EnumText<PDFCompressionPreset> rawValues[] = {
        {PDFCompressionPreset::WeChat, u"微信分享 (<10MB)"},
        {PDFCompressionPreset::Email, u"邮件附件 (<5MB)"},
        {PDFCompressionPreset::HD, u"高清留存 (画质优先)"},
    };
    static PDFCompressionLevel level(PDFCompressionPreset preset);
};

// The PDF compression screen without its widgets: the picked PDF copied off the GUI thread
// into a private working folder, the level (directly or by preset), runs off the GUI thread
// with page progress that outlive the screen and record their file, and the screen's texts.
// The working copy stays while it is the selection, so a run can be repeated; a copy that is
// not made smaller reaches the output folder as "pdf-compress-original-….pdf". Lives on the
// GUI thread.
class PDFCompressionModel : public SinglePDFToolModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("pdf-compress");

    struct State : SinglePDFSelection {
        std::optional<qint64> inputSize;
        std::optional<PDFCompressionResult> result;
        PDFCompressionLevel compressionLevel = PDFCompressionLevel::Standard;
        qint64 currentProcessingPage = 0;
        qint64 totalProcessingPages = 0;
        std::optional<QString> previewingURL;
    };

    struct Environment : ToolEnvironment {
        double displayScale = PDFCompressionService::kDefaultDisplayScale;
        static Environment live();
    };

    explicit PDFCompressionModel(Environment environment, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    // Copies the picked file off the GUI thread; the copy becomes the selection.
    void importPDF(const QString& path) override;
    void setLevel(PDFCompressionLevel level);
    void selectPreset(PDFCompressionPreset preset);
    bool isPresetSelected(PDFCompressionPreset preset) const;
    // Compresses the selection at the current level; ignored while a run is under way.
    void compress();
    void showPreview(const QString& path);
    void closePreview();

    QString actionTitle() const;
    QString originalSizeText() const;
    // "2 / 3 页 (66%)"; empty until the first page is reported.
    QString pageCounterText() const;
    double progressFraction() const;

    // Savings panel figures of a result: the saved share in whole percent (halves away from
    // zero, at most 99) and the new size as a share of the old.
    static int savedPercent(const PDFCompressionResult& result);
    static double sizeRatio(const PDFCompressionResult& result);

private:
    struct ImportOutcome;

    double m_displayScale;
    State m_state;
};
