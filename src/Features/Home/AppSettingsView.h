#pragma once

#include <QList>
#include <QWidget>

class AppSettingsModel;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class RecentToast;

// The settings page: the header, the general card (language, text size with its preview,
// the offline note), what the program may read (the photo library folder and its access,
// the files the user hands it), the privacy statement and the about card with feedback.
// Choosing a language or a size stores it; the window rebuilds itself from the new value.
class AppSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsView(QWidget* parent = nullptr);
    // Over a model of the caller's (tests).
    explicit AppSettingsView(AppSettingsModel* model, QWidget* parent = nullptr);

    AppSettingsModel* model() const { return m_model; }
    QComboBox* languagePicker() const { return m_language; }
    QList<QPushButton*> textSizeSegments() const;
    RecentToast* toast() const { return m_toast; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    QWidget* buildGeneralCard();
    QWidget* buildPermissionsCard();
    QWidget* buildPrivacyCard();
    QWidget* buildAboutCard();
    void renderPhotoAccess();
    void renderToast();
    void placeToast();

    AppSettingsModel* m_model;
    QComboBox* m_language = nullptr;
    QButtonGroup* m_sizes = nullptr;
    QLabel* m_photoDetail = nullptr;
    QPushButton* m_photoChoose = nullptr;
    RecentToast* m_toast = nullptr;
};
