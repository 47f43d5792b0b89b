#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumeno {

SingleInstance::SingleInstance(const QString &lockPath) : m_lock(lockPath)
{
    // Only a dead owner makes the lock stale, however long a live program has been running.
    m_lock.setStaleLockTime(0);
}

Result SingleInstance::acquire()
{
    if (m_lock.fileName().isEmpty())
        return {false, QStringLiteral("Lumeno OCR has no private runtime folder for its lock: "
                                      "$XDG_RUNTIME_DIR must be a folder of the user's own with "
                                      "mode 0700.")};
    if (m_lock.tryLock(0))
        return {true, {}};
    if (m_lock.error() == QLockFile::LockFailedError)
        return {false, QStringLiteral("Lumeno OCR is already running.")};
    return {false, QStringLiteral("The lock file %1 cannot be written.").arg(m_lock.fileName())};
}

QString SingleInstance::pathBeside(const QString &name) const
{
    if (m_lock.fileName().isEmpty())
        return {};
    return QFileInfo(m_lock.fileName()).dir().filePath(name);
}

QString SingleInstance::defaultLockPath()
{
    // Qt checks the folder's owner and mode, and says in a line of its own what is wrong.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(QStringLiteral("lumeno-ocr.lock"));
}

} // namespace lumeno
