#include "platform/dialogs.hpp"

#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

TEST(WithTextSuffix, AddsTxtOnlyToANameWithoutADot) {
    const struct {
        QString chosen;
        QString path;
    } cases[] = {
        {"/tmp/walk", "/tmp/walk.txt"},
        {"/tmp/walk.txt", "/tmp/walk.txt"},
        {"/tmp/walk.TXT", "/tmp/walk.TXT"},
        {"/tmp/walk.md", "/tmp/walk.md"},
        {"/tmp/.hidden", "/tmp/.hidden"},
        {"/tmp/a.b/walk", "/tmp/a.b/walk.txt"},  // a dot in a folder name is no suffix of the file
        {"/tmp/歩行 1", "/tmp/歩行 1.txt"},
        {"/tmp/名称未設定1.txt", "/tmp/名称未設定1.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::WithTextSuffix(c.chosen), c.path) << c.chosen.toStdString();
}

}  // namespace
