#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "Core/Localization/AppLocalization.h"

// The exact bytes the transfer server sends, in Simplified Chinese whatever the program's
// language: the page a phone opens has one text. Every answer closes its connection and tells the
// browser to store nothing, send no referrer and not guess types.
namespace LocalTransferAnswers {
inline const QString uploadFailedText = L10N_VERBATIM("上传失败，请重试");
inline const QString uploadSucceededText = L10N_VERBATIM("上传成功");
inline const QString forbiddenText = L10N_VERBATIM("禁止访问");
inline const QString tooLargeText = L10N_VERBATIM("文件超出电脑可接收的大小或剩余空间");
inline const QString busyText = L10N_VERBATIM("连接过多，请稍后重试");

// A plain-text answer: "HTTP/1.1 <status>", text/plain in UTF-8, its length, the text.
QByteArray plainText(QByteArrayView status, const QString& text);
// "404 Not Found" with the same 13 bytes as body and no content type.
QByteArray notFound();
// The page answer for a page already rendered as UTF-8.
QByteArray page(const QByteArray& html);
// The head of a download; the file's bytes follow it.
QByteArray downloadHead(const QString& fileName, qint64 size);

QByteArray badRequest();      // 400, upload failed
QByteArray internalError();   // 500, upload failed
QByteArray uploadSucceeded(); // 200, upload succeeded
QByteArray forbidden();       // 403
QByteArray tooLarge();        // 413
QByteArray busy();            // 503
} // namespace LocalTransferAnswers
