#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// Says which inpainting model may be loaded now. As the program is configured that is the model
// that ships with it; a manager given a download location and a SHA-256 digest instead keeps an
// installed copy under "<models folder>/v<version>", downloading, checking and installing it
// when the user agreed. Lives on the GUI thread; the download streams to disk as it arrives and
// the digest, the check that the file loads and the installation run on a worker.
class SmartEraseModelManager : public QObject {
    Q_OBJECT
public:
    struct Configuration {
        QString modelVersion = QStringLiteral("1");
        std::optional<QUrl> downloadURL;
        // 64 hexadecimal digits, in either case.
        std::optional<QString> expectedChecksum;
        qint64 requiredFreeSpace = 524'288'000;
        // Empty: "SmartEraseModels" in the application's data folder.
        QString modelsDirectory;
        // The model that ships with the program; empty when there is none.
        QString resourceModelPath;
        // Bytes free for the folder (or its nearest existing parent); none when the volume does
        // not say. Empty: asked of the file system.
        std::function<std::optional<qint64>(const QString&)> freeSpace;
        // Empty: a network access manager of the manager's own.
        QNetworkAccessManager* network = nullptr;

        // What the erase service uses: the shipped model, no download.
        static Configuration standard();
    };

    struct Outcome {
        QString modelPath;
        std::exception_ptr error; // SmartEraseError, or the file system's error
    };

    explicit SmartEraseModelManager(Configuration configuration, QObject* parent = nullptr);
    ~SmartEraseModelManager() override;

    bool hasRemoteModel() const;
    double downloadProgress() const { return m_progress; }
    // Where an installed copy lives.
    QString versionFolder() const;
    QString installedModelPath() const;
    QString checksumPath() const;

    // Finds the model, downloading it when needed and `downloadAuthorized`; `done` runs once on
    // the GUI thread. A second call while a download runs waits for the same answer.
    void prepareModel(bool downloadAuthorized, std::function<void(const Outcome&)> done);

signals:
    void downloadProgressChanged(double progress);

private:
    void setProgress(double progress);
    void finish(const Outcome& outcome);
    void startDownload();
    void onReadyRead();
    void onDownloadFinished();
    void failDownload(std::exception_ptr error);
    bool installedCopyMatches() const;

    Configuration m_config;
    QString m_checksum; // lower case
    double m_progress = 0;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_download;
    qint64 m_expectedLength = 0;
    qint64 m_written = 0;
    bool m_failed = false;
    std::vector<std::function<void(const Outcome&)>> m_waiting;
};
