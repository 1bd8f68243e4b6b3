#include "Core/Services/OutputBatch.h"

#include <QFile>

namespace OutputBatch {

QStringList run(const QStringList& inputs, const Control& control, const std::function<QString(const QString&)>& makeOne)
{
    QStringList written;
    try {
        for (int i = 0; i < inputs.size(); ++i) {
            control.cancel.throwIfCancelled();
            if (control.progress)
                control.progress(i + 1, int(inputs.size()));
            written.append(makeOne(inputs[i]));
        }
    } catch (...) {
        for (const QString& path : std::as_const(written))
            QFile::remove(path);
        throw;
    }
    return written;
}

} // namespace OutputBatch
