#pragma once

#include "Features/Conversion/FileHashModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QList>
#include <QWidget>

class PrimaryToolActionButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The screen of the "file-hash" tool: pick one file, watch its four digests being computed,
// compare a pasted digest, copy the digests and export a report to share. A thin view over
// FileHashModel.
class FileHashView : public ToolScreenView<FileHashModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit FileHashView(FileHashModel* model = nullptr, QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct DigestRow {
        HashAlgorithm algorithm;
        QPushButton* button;
        QLabel* name;
        QLabel* badge;
        QLabel* copyMark;
        QLabel* copyText;
        QLabel* digest;
    };

    void build() override;
    QWidget* buildComparison(QWidget* parent);
    QWidget* buildDigests(QWidget* parent);
    QWidget* buildReportActions(QWidget* parent);
    void pickFile();
    void render() override;
    void renderRows();

    PrimaryToolActionButton* m_pick = nullptr;
    QWidget* m_fileCard = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_fileSize = nullptr;
    QWidget* m_progressCard = nullptr;
    QLabel* m_percent = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_bytes = nullptr;
    QWidget* m_comparison = nullptr;
    QLineEdit* m_compareField = nullptr;
    QWidget* m_verdict = nullptr;
    QLabel* m_verdictIcon = nullptr;
    QLabel* m_verdictText = nullptr;
    QWidget* m_digests = nullptr;
    QList<DigestRow> m_rows;
    QWidget* m_reportActions = nullptr;
    QPushButton* m_share = nullptr;
};
