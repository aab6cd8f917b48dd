#pragma once

// A temporary folder for file tests: files put in and read back by name, removed with the folder.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempFolder {
public:
    QString Path(const QString& name) const { return mDir.filePath(name); }
    // Writes the file whole; fails the running test when it cannot.
    void Put(const QString& name, const QByteArray& bytes) const;
    void MakeFolder(const QString& name) const;
    // The file's bytes, or "(unreadable)".
    QByteArray Bytes(const QString& name) const;
    // The names of the plain files in the folder, sorted.
    QStringList Files() const;

private:
    QTemporaryDir mDir;
};

}  // namespace testsupport
