#pragma once

#include "Result.h"

#include <QLockFile>
#include <QString>

namespace lumeno {

// One tray program per user session, so two never fight over the global hot key. The lock is a
// file that names its owner's process: a lock left by a killed program is taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &lockPath = defaultLockPath());

    // Held until this object goes away. Fails when a live program holds the lock, or when there
    // is no private folder for it.
    Result acquire();
    // After a failed acquire: whether it failed because another program holds the lock.
    bool heldElsewhere() const { return m_lock.error() == QLockFile::LockFailedError; }

    // A file of this name in the lock's folder; empty where the lock has none.
    QString pathBeside(const QString &name) const;

    // lumeno-ocr.lock in the user's runtime folder: $XDG_RUNTIME_DIR (private to the user and
    // cleared at log-out), or where the session has none, Qt's stand-in for it in the temporary
    // folder, which Qt makes 0700 and uses only when it is the user's own. Empty when neither is
    // fit: in a folder that others may enter, another user could take the lock, or answer in the
    // program's place on the socket beside it.
    static QString defaultLockPath();

private:
    QLockFile m_lock;
};

} // namespace lumeno
