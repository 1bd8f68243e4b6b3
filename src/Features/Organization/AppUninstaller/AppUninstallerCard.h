#pragma once

#include "Features/Organization/AppUninstaller/AppUninstallerRecords.h"

#include <QSet>
#include <QWidget>

class QPushButton;

// The 44-point icon tile: the application's icon, else its first character on a gradient.
class AppIconThumbnailView : public QWidget {
    Q_OBJECT
public:
    AppIconThumbnailView(const std::optional<QString>& iconPath, const QString& fallbackText,
                         QWidget* parent = nullptr);
    bool hasImage() const { return !m_image.isNull(); }
    QString fallbackText() const { return m_fallback; }
    // The first user-perceived character of `name` (a whole emoji or accented letter).
    static QString firstCharacter(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QString m_fallback;
};

// One application's card: icon, name, version, badge, sizes, the leftover list when open,
// and the uninstall button. It shows what it is given and reports taps; the screen's model
// decides.
class AppUninstallerCard : public QWidget {
    Q_OBJECT
public:
    struct Display {
        bool running = false;
        bool showFileName = false;
        bool expanded = false;
        QSet<QString> ticked;
    };

    AppUninstallerCard(const InstalledAppItem& app, const Display& display, QWidget* parent = nullptr);

    const QString& appID() const { return m_appID; }
    QPushButton* uninstallButton() const { return m_uninstall; }
    QPushButton* expandButton() const { return m_expand; }

signals:
    void uninstallRequested(const QString& appID);
    void expandToggled(const QString& appID);
    void residualToggled(const QString& appID, const QString& residualID);

private:
    QWidget* buildLeftovers(const InstalledAppItem& app, const QSet<QString>& ticked);

    QString m_appID;
    QPushButton* m_uninstall = nullptr;
    QPushButton* m_expand = nullptr;
};
