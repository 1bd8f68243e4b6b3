#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Enhancement/Composition/PhotoToolModel.h"
#include "Features/Enhancement/Composition/LongImageService.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// How the screen treats one joint.
enum class SeamChoice { Automatic, Preserve, Manual };
struct SeamChoices : EnumRawValues<SeamChoices, SeamChoice> {
    static constexpr EnumText<SeamChoice> rawValues[] = {
        {SeamChoice::Automatic, u"智能"},
        {SeamChoice::Preserve, u"保留"},
        {SeamChoice::Manual, u"手动"},
    };
    static QString titleKey(SeamChoice c); // "long-image.seam-choice.<raw value>"
};

enum class StitchMode { Vertical, Horizontal };
namespace StitchModes {
QString rawValue(StitchMode m); // "纵向拼接", "横向拼接"
const QList<StitchMode>& allCases();
QString titleKey(StitchMode m);         // "long-image.mode.<raw value>"
QString directionTextKey(StitchMode m); // "long-image.top-to-bottom", "long-image.left-to-right"
} // namespace StitchModes

// What the long-image screen draws from.
struct LongImageState : PhotoToolPicksState {
    QStringList imagePaths; // working copies, in stitching order
    QStringList imageNames; // the picked photos' own names, entry i for imagePaths[i]
    QList<SeamChoice> seamChoices;
    QList<double> seamOffsets;
    StitchMode stitchMode = StitchMode::Vertical;
    std::optional<QString> resultPath;
};

// The long-image screen without its widgets: up to 30 picked photos (private working copies)
// in stitching order, one seam setting per joint, the direction, the run and its result.
// Lives on the GUI thread; every change ends with stateChanged().
class LongImageModel : public PhotoToolModel<LongImageState> {
    Q_OBJECT
public:
    static constexpr int maximumPhotoCount = 30;
    static constexpr int stripStatusBarPixels = 120;
    inline static const QString toolID = QStringLiteral("long-image");

    using State = LongImageState;

    using Environment = ToolEnvironment;

    // A tool the result is handed to without picking it again.
    struct FollowUp {
        QString toolID;
        QString titleKey;
        QString systemImage;
    };
    static const QList<FollowUp>& followUps();

    LongImageModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    ~LongImageModel() override;

    void pickPhotos();
    // A new pick replaces the list; an empty one changes nothing.
    void load(const QList<PhotoPickerItemPtr>& items);

    void setStitchMode(StitchMode mode);
    void moveUp(int index);
    void moveDown(int index);
    void remove(int index);
    void setSeamChoice(int joint, SeamChoice choice);
    void setSeamOffset(int joint, double value);
    void setAllSeams(SeamChoice choice);
    void stripStatusBars();

    // The seams a run passes, one per joint.
    QList<LongImageService::SeamMode> seamModes() const;
    // Starts a run; ignored while one runs (the result card's retry included) or without photos.
    void stitch();

    QString pickerTitle() const;
    QString listHeader() const;
    QString actionTitle() const;

private:
    void resetSeams();
};
