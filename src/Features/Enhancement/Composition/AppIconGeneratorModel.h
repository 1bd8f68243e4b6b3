#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Enhancement/Composition/AppIconGeneratorService.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

// The app-icon screen without its widgets: the source picture (decoded upright, frame 0),
// the four platform switches, the package run on a worker and its own result and error cards.
// Lives on the GUI thread; every change ends with stateChanged().
class AppIconGeneratorModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("app-icon-generator");
    static constexpr int recommendedSide = 1024;

    struct State {
        QImage sourceImage;
        QString imageName;
        int imageWidth = 0;
        int imageHeight = 0;
        IconGenerationOptions options;
        bool isProcessing = false;
        std::optional<QString> generatedPath;
        std::optional<QString> errorMessage;
    };

    // Packages are folders of their own, recorded with their size, not files of the output folder.
    struct Environment : ToolEnvironment {
        // Where packages are made (the private temporary root unless given).
        QString packageFolder;
        static Environment live();
    };

    explicit AppIconGeneratorModel(Environment environment, QObject* parent = nullptr);

    const State& state() const { return m_state; }
    bool showsResolutionWarning() const;
    bool isLoading() const { return m_loading; }

    // Reads the picture on a worker; the newest load wins. A file that is no picture keeps the
    // picture loaded before and shows the error card.
    void loadImage(const QString& path);
    // A file dialog that failed: its message on the error card.
    void showImporterError(const QString& message);
    void setOptions(const IconGenerationOptions& options);
    // Starts a package; ignored while one is being written or without a picture.
    void generateIcons();

    QString resolutionText() const;
    QString actionTitle() const;

private:
    Environment m_environment;
    State m_state;
    quint64 m_loadGeneration = 0;
    bool m_loading = false;
};
