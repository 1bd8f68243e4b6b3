#pragma once

#include "Core/Models/ProcessingResultKind.h"
#include "Features/Documents/PDFPasswordService.h"
#include "Features/Documents/SinglePDFToolModel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

enum class PDFPasswordMode { Protect, Unlock };

namespace PDFPasswordModes {
const QList<PDFPasswordMode>& allCases();
QString rawValue(PDFPasswordMode mode); // "protect", "unlock"
QString titleKey(PDFPasswordMode mode);
QString actionTitleKey(PDFPasswordMode mode);
QString cardHeader(PDFPasswordMode mode); // a localisable text
QString actionSymbol(PDFPasswordMode mode);
QString resultTitleKey(PDFPasswordMode mode);
} // namespace PDFPasswordModes

// How strong a typed password looks: its title, the filled share of the meter, and its tone.
struct PDFPasswordStrength {
    enum class Tone { Gray, Red, Orange, Blue, Green };
    QString title; // a localisable text: "无", "较弱", "一般", "良好", "强韧"
    Tone tone = Tone::Gray;
    double ratio = 0;
    friend bool operator==(const PDFPasswordStrength&, const PDFPasswordStrength&) = default;

    // Trimmed; one point each for 6+ characters, 10+ characters, a digit with a letter, and a
    // punctuation mark or symbol. Characters are user-perceived ones.
    static PDFPasswordStrength of(const QString& password);
};

// The PDF password screen without its widgets: the picked PDF copied off the GUI thread into a
// private working folder (whether it is locked decides the mode), the two password entries,
// the clipboard text offered for pasting, runs off the GUI thread that outlive the screen and
// record their file, and the screen's texts. Lives on the GUI thread.
class PDFPasswordModel : public SinglePDFToolModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("pdf-password");
    static constexpr int kMaxPasteCharacters = 64;

    struct State : SinglePDFSelection {
        PDFPasswordMode mode = PDFPasswordMode::Protect;
        std::optional<PDFResultSummary> inputSummary; // none for a copy that does not open
        QString password;
        QString confirmation;
        bool isPasswordVisible = false;
        bool isConfirmationVisible = false;
        std::optional<QString> resultURL;
        std::optional<QString> validationMessage;
        QString clipboardText;
    };

    using Environment = ToolEnvironment;

    explicit PDFPasswordModel(Environment environment, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    void importPDF(const QString& path) override;
    void setMode(PDFPasswordMode mode);
    void setPassword(const QString& text);
    void setConfirmation(const QString& text);
    void togglePasswordVisible();
    void toggleConfirmationVisible();
    // The clipboard's current text, as the screen reads it when the clipboard changes.
    void setClipboardText(const QString& text);
    bool canPaste() const;
    void paste();
    // Protects or unlocks the selection; ignored while a run is under way.
    void process();
    // Why a password may not protect a file, in the chosen language; none when it may. One that
    // preparation changes is refused with the characters it changes and what to type instead.
    static std::optional<QString> protectRefusal(const PDFPasswordPreparation& preparation);

    PDFPasswordStrength strength() const { return PDFPasswordStrength::of(m_state.password); }
    bool showsStrengthMeter() const;
    double previewHeight() const;
    QString actionTitle() const;
    QString pageCountText() const;

private:
    struct ImportOutcome;

    State m_state;
};
