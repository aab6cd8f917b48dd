/*
 * Implements the test's scratch folder on a QTemporaryDir, using gtest assertions so that a failed
 * write or mkdir fails the running test.
 */
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace testsupport {

void TempFolder::Put(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    // A short write also fails the test, rather than leaving a truncated file for it to read.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void TempFolder::MakeFolder(const QString& name) const {
    ASSERT_TRUE(QDir(mDir.path()).mkdir(name)) << name.toStdString();
}

QByteArray TempFolder::Bytes(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// QDir::Files leaves out folders made with MakeFolder, as well as "." and "..".
QStringList TempFolder::Files() const { return QDir(mDir.path()).entryList(QDir::Files, QDir::Name); }

}  // namespace testsupport
