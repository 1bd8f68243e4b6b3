#pragma once

// A photo picker whose answers the tests script, and picked items whose copies deliver given
// bytes, fail, or wait until the test opens their gate.

#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QFile>

#include <condition_variable>
#include <mutex>

// Holds item copies until opened (from the test's thread).
class PhotoPickerGate {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

class ScriptedPhotoItem : public PhotoPickerItem {
public:
    // Empty bytes: the photo cannot be had.
    explicit ScriptedPhotoItem(QByteArray bytes, std::shared_ptr<PhotoPickerGate> gate = {})
        : m_bytes(std::move(bytes)), m_gate(std::move(gate))
    {
    }
    QString displayName() const override { return QStringLiteral("scripted"); }
    std::optional<qint64> copyTo(const QString& destination) const override
    {
        if (m_gate)
            m_gate->wait();
        if (m_bytes.isEmpty())
            return std::nullopt;
        QFile file(destination);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_bytes) != m_bytes.size())
            return std::nullopt;
        return m_bytes.size();
    }

private:
    QByteArray m_bytes;
    std::shared_ptr<PhotoPickerGate> m_gate;
};

inline PhotoPickerItemPtr scriptedItem(QByteArray bytes, std::shared_ptr<PhotoPickerGate> gate = {})
{
    return std::make_shared<ScriptedPhotoItem>(std::move(bytes), std::move(gate));
}

class FakePhotoPicker : public PhotoPicker {
public:
    void pick(int maximum, std::function<void(const PhotoPickerResult&)> done) override
    {
        ++pickCount;
        lastMaximum = maximum;
        done(answers.isEmpty() ? PhotoPickerResult{} : answers.takeFirst());
    }

    QList<PhotoPickerResult> answers; // given in order, one per pick
    int pickCount = 0;
    int lastMaximum = 0;
};
