/*
 * Builds the page as one string: pageHead(), a list row for each item, then pageTail(), with
 * styles and script inline. The head ends inside an open list element and the tail begins by
 * closing it, so the parts only make a valid document in that order. The base path goes into each
 * download link and into an attribute of the body, from which the script takes it for uploads.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/LocalTransfer/LocalTransferNames.h"

namespace {

// html() looks for the bare body tag by its exact text, so giving that tag an attribute here would
// leave the script without its base path. The script in pageTail() finds its elements by the ids
// set here.
QString pageHead()
{
    // The raw string needs its own delimiter, since the inline handlers contain a closing
    // parenthesis followed by a quote, which would end a plain one.
    return L10N_VERBATIM(R"PAGE(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Tolvane - 局域网极速互传</title>
<style>
* { box-sizing: border-box; }
body { margin: 0; background: #f5f5f7; color: #1d1d1f; font-family: -apple-system, system-ui, "Segoe UI", "Noto Sans CJK SC", sans-serif; }
.container { max-width: 620px; margin: 0 auto; padding: 30px 16px; }
.header { text-align: center; margin-bottom: 24px; }
.header h1 { font-size: 24px; margin: 0 0 8px; }
.header p { color: #86868b; font-size: 14px; margin: 0; }
.card { background: rgba(255, 255, 255, 0.9); border: 1px solid #e5e5ea; border-radius: 20px; padding: 24px; margin-bottom: 20px; box-shadow: 0 4px 16px rgba(0, 0, 0, 0.04); }
.card h2 { font-size: 17px; margin: 0 0 16px; }
.drop-zone { border: 2px dashed #0071e3; border-radius: 16px; padding: 36px 20px; text-align: center; background: #f0f7ff; cursor: pointer; transition: background 0.2s, border-color 0.2s; }
.drop-zone.dragover { background: #e1f0ff; border-color: #005bb5; }
.drop-zone svg { width: 44px; height: 44px; color: #0071e3; }
.drop-zone p { margin: 10px 0 0; }
.drop-zone .hint { color: #86868b; font-size: 13px; margin-top: 6px; }
.progress-bar { display: none; height: 6px; background: #e5e5ea; border-radius: 3px; margin-top: 16px; overflow: hidden; }
.progress-inner { height: 100%; width: 0%; background: #0071e3; transition: width 0.1s; }
.file-list { list-style: none; margin: 0; padding: 0; }
.file-item { display: flex; align-items: center; justify-content: space-between; gap: 12px; padding: 12px 14px; border-bottom: 1px solid #e5e5ea; }
.file-item:last-child { border-bottom: none; }
.file-meta { min-width: 0; flex: 1; }
.file-name { display: block; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; font-size: 15px; }
.file-size { display: block; color: #86868b; font-size: 12px; margin-top: 2px; }
.btn-download { flex: none; background: #0071e3; color: #fff; text-decoration: none; font-size: 13px; padding: 6px 14px; border-radius: 100px; }
.empty-tip { text-align: center; color: #86868b; padding: 20px 0; }
.alert-toast { display: none; position: fixed; top: 20px; left: 50%; transform: translateX(-50%); background: #34c759; color: #fff; padding: 10px 22px; border-radius: 30px; font-size: 15px; z-index: 10; }
</style>
</head>
<body>
<div id="toast" class="alert-toast">✅ 文件上传成功！</div>
<div class="container">
<div class="header">
<h1>Tolvane · 局域网极速互传</h1>
<p>内网点对点高速直连 · 零流量 · 保护隐私</p>
</div>
<div class="card">
<h2>📤 传文件到电脑</h2>
<div id="dropZone" class="drop-zone" onclick="document.getElementById('fileInput').click()">
<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 18a4.5 4.5 0 0 1-.6-8.96A6 6 0 0 1 18 8.5a4 4 0 0 1-.5 7.97"/><path d="M12 12v9"/><path d="M8.5 15.5 12 12l3.5 3.5"/></svg>
<p>点击或将文件拖拽至此处</p>
<p class="hint">支持任意格式，立即传送至电脑</p>
</div>
<input type="file" id="fileInput" style="display:none" onchange="uploadFiles(this.files)">
<div id="progressBar" class="progress-bar"><div id="progressInner" class="progress-inner"></div></div>
</div>
<div class="card">
<h2>📥 从电脑下载文件</h2>
<ul class="file-list">
)PAGE");
}

// The script sends the first chosen or dropped file as the form field "file" to base + "upload".
// Cancelling the default of dragover is what lets the browser deliver a drop, and cancelling that
// of drop keeps it from opening the file instead. After a success the page reloads once the
// message has shown for 1.2 seconds, so the list comes fresh from the server; with status 413 the
// server's own text is shown if it sent one.
QString pageTail()
{
    // uploadFiles must stay a global function, because the file input in pageHead() calls it from
    // an inline handler. The script sits after the elements it looks up, so they exist when it
    // runs.
    return L10N_VERBATIM(R"PAGE(</ul>
</div>
</div>
<script>
const base = document.body.dataset.base;
const dropZone = document.getElementById('dropZone');
['dragenter', 'dragover'].forEach(function (name) {
  dropZone.addEventListener(name, function (e) { e.preventDefault(); dropZone.classList.add('dragover'); });
});
['dragleave', 'drop'].forEach(function (name) {
  dropZone.addEventListener(name, function (e) { e.preventDefault(); dropZone.classList.remove('dragover'); });
});
dropZone.addEventListener('drop', function (e) {
  if (e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files.length) uploadFiles(e.dataTransfer.files);
});
function uploadFiles(files) {
  if (!files || files.length === 0) return;
  const form = new FormData();
  form.append('file', files[0]);
  const bar = document.getElementById('progressBar');
  const inner = document.getElementById('progressInner');
  bar.style.display = 'block';
  const xhr = new XMLHttpRequest();
  xhr.open('POST', base + 'upload', true);
  xhr.upload.onprogress = function (e) {
    if (e.lengthComputable) inner.style.width = (e.loaded / e.total * 100) + '%';
  };
  xhr.onload = function () {
    bar.style.display = 'none';
    inner.style.width = '0%';
    if (xhr.status < 200 || xhr.status >= 300) {
      alert(xhr.status === 413 && xhr.responseText ? xhr.responseText : '上传失败，请重试');
      return;
    }
    const toast = document.getElementById('toast');
    toast.style.display = 'block';
    setTimeout(function () { toast.style.display = 'none'; location.reload(); }, 1200);
  };
  xhr.onerror = function () {
    bar.style.display = 'none';
    alert('网络连接失败，请重试');
  };
  xhr.send(form);
}
</script>
</body>
</html>
)PAGE");
}

} // namespace

QByteArray LocalTransferPage::html(const QList<Item>& items, const QString& base)
{
    QString list;
    for (const Item& item : items) {
        // The name is written in two forms: escaped as visible text, link-encoded in the address.
        // The encoded form needs no further escaping, as only letters, marks, digits and percent
        // escapes are left. With base "/t/", "a b.txt" links to "/t/download?name=a%20b%2Etxt".
        list += QStringLiteral("<li class=\"file-item\"><div class=\"file-meta\"><span class=\"file-name\">")
                + LocalTransferNames::htmlEscaped(item.name) + QStringLiteral("</span><span class=\"file-size\">")
                + LocalTransferNames::htmlEscaped(item.sizeText) + QStringLiteral("</span></div><a href=\"")
                + LocalTransferNames::htmlEscaped(base) + QStringLiteral("download?name=")
                + LocalTransferNames::linkEncoded(item.name)
                + L10N_VERBATIM("\" download class=\"btn-download\">下载</a></li>\n");
    }
    // An empty box gets one row with a note instead of an empty card.
    if (items.isEmpty())
        list = L10N_VERBATIM("<li class='empty-tip'>电脑暂存区暂无文件</li>\n");
    QString head = pageHead();
    // The script finds the token path here rather than in a second copy inside the script.
    head.replace(QStringLiteral("<body>"),
                 QStringLiteral("<body data-base=\"") + LocalTransferNames::htmlEscaped(base) + QStringLiteral("\">"));
    // Encoded as UTF-8 to match the charset the head declares.
    return (head + list + pageTail()).toUtf8();
}
