/*
 * Decides whether a path may be removed by comparing it with a shared list of allowed root
 * folders. Roots are resolved when they are stored and the asked path when it is checked, so both
 * sides have the same form. The list sits behind one mutex, and the checks work on a copy of it.
 * Relative paths are ignored as roots and refused as targets.
 */
#include "Core/Services/RemovalGuard.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {
std::mutex& rootsMutex()
{
    // Never destroyed: cleaning threads may still run while the process exits.
    static auto* mutex = new std::mutex;
    return *mutex;
}

QStringList& roots()
{
    static auto* list = new QStringList;
    return *list;
}

// canonicalFilePath() is empty for a path that does not exist; then the text alone is tidied
// ("/a/./b/../c" gives "/a/c") and links stay unresolved.
QString resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}
} // namespace

void RemovalGuard::setAllowedRoots(const QStringList& allowed)
{
    QStringList cleaned;
    for (const QString& root : allowed)
        if (QDir::isAbsolutePath(root))
            cleaned.append(resolved(root));
    std::lock_guard lock(rootsMutex());
    roots() = cleaned;
}

void RemovalGuard::addAllowedRoot(const QString& root)
{
    if (!QDir::isAbsolutePath(root))
        return;
    const QString cleaned = resolved(root);
    std::lock_guard lock(rootsMutex());
    if (!roots().contains(cleaned))
        roots().append(cleaned);
}

QStringList RemovalGuard::allowedRoots()
{
    std::lock_guard lock(rootsMutex());
    return roots();
}

namespace {
// Whether the absolute `path`, resolved, stands as `within` asks in one of the allowed roots.
bool withinAnAllowedRoot(const QString& path, bool (*within)(const QString& path, const QString& root))
{
    if (!QDir::isAbsolutePath(path))
        return false;
    const QString target = resolved(path);
    for (const QString& root : RemovalGuard::allowedRoots())
        if (within(target, root))
            return true;
    return false;
}
} // namespace

bool RemovalGuard::allows(const QString& path)
{
    return withinAnAllowedRoot(path, &RemovalGuard::isStrictlyInside);
}

bool RemovalGuard::allowsInside(const QString& folder)
{
    return withinAnAllowedRoot(folder, &RemovalGuard::isSameOrInside);
}

bool RemovalGuard::isSameOrInside(const QString& path, const QString& root)
{
    const QString p = QDir::cleanPath(path);
    const QString r = QDir::cleanPath(root);
    if (p == r)
        return true;
    // "/" keeps its slash in cleanPath, so the test below would look at the "h" of "/home" and
    // fail.
    if (r == QLatin1String("/"))
        return p.startsWith(QLatin1Char('/'));
    // p differs from r here, so a p that starts with r is longer and at() stays in range. For r
    // "/home/al", "/home/alice" has "i" at index 8 and is refused.
    return p.startsWith(r) && p.at(r.size()) == QLatin1Char('/');
}

bool RemovalGuard::isStrictlyInside(const QString& path, const QString& root)
{
    return QDir::cleanPath(path) != QDir::cleanPath(root) && isSameOrInside(path, root);
}
