#pragma once

#include "Features/Enhancement/Composition/AppIconGeneratorModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

// The screen of the "app-icon-generator" tool: bring in one picture (drop or file dialog),
// choose the platform sets and write an icon package folder, then reveal or share it. It shows
// its own result and error cards. A thin view over AppIconGeneratorModel.
class AppIconGeneratorView : public ToolScreenView<AppIconGeneratorModel> {
    Q_OBJECT
public:
    // What the result card's buttons call; tests replace them.
    struct Services {
        std::function<void(const QString&)> reveal;
        std::function<void(QWidget*, const QStringList&)> share;
        static Services platform();
    };

    // Without a model it makes its live one; a given one (tests) it takes ownership of.

    explicit AppIconGeneratorView(AppIconGeneratorModel* model = nullptr, QWidget* parent = nullptr);

    void setServices(Services services) { m_services = std::move(services); }
    // Opens the file dialog (the drop zone and "更换图标").
    void chooseFile();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build() override;
    void render() override;

    Services m_services;
    bool m_dropTargeted = false;
    QWidget* m_dropZone = nullptr;
    QWidget* m_loaded = nullptr;
    QLabel* m_thumbnail = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_resolution = nullptr;
    QLabel* m_warning = nullptr;
    QList<QCheckBox*> m_switches;
    QWidget* m_result = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorText = nullptr;
    qint64 m_shownImageKey = 0;
};
