/*
 * Checks how a name chosen for saving gets its ".txt" suffix and what ChooseTextFileToSave asks
 * and returns for each scripted answer. The answers of the save and replace dialogs come from a
 * ScriptedDialogs queue. The files sit in a temporary folder, which stands one "old" file in the
 * way of the chosen name. The sequence of dialogs asked is compared in full, so any extra or
 * missing question fails a case.
 */
#include "platform/dialogs.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <ostream>

#include "support/temp_folder.hpp"
#include "support/test_app.hpp"

// Lets gtest print a QString as quoted text in failure messages instead of as raw bytes.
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
    // Each chosen name goes through WithTextSuffix alone; no file or dialog is involved.
    for (const auto& c : cases)
        EXPECT_EQ(platform::WithTextSuffix(c.chosen), c.path) << c.chosen.toStdString();
}

}  // namespace

namespace {

using testsupport::DialogAsked;
using testsupport::DialogKind;

class ChooseTextFileToSaveTest : public ::testing::Test, protected testsupport::TempFolder {};

// Only "walk" becomes the taken name "walk.txt", so only that answer brings up the Replace
// question. A name typed with its suffix was already checked by the save dialog, so it is not
// asked about again.
TEST_F(ChooseTextFileToSaveTest, AFileNamedOnlyByTheAddedSuffixIsReplacedOnlyWhenTheUserAgrees) {
    Put("walk.txt", "old");
    const DialogAsked first{DialogKind::SaveFile, "名称未設定1.txt"};
    const DialogAsked replace{DialogKind::Replace, "“walk.txt” already exists. Do you want to replace it?"};
    // Not replacing goes back to the dialog, which offers the name with its suffix.
    const DialogAsked again{DialogKind::SaveFile, Path("walk.txt")};
    const struct {
        const char* name;
        std::deque<std::optional<QString>> chosen;  // file names in the folder, nullopt for cancel
        std::deque<bool> replaceAnswers;
        std::optional<QString> result;
        QList<DialogAsked> asked;
    } cases[] = {
        {"typed with its suffix: the dialog asked itself", {"walk.txt"}, {}, "walk.txt", {first}},
        {"no file of the final name", {"run"}, {}, "run.txt", {first}},
        {"replaced", {"walk"}, {true}, "walk.txt", {first, replace}},
        {"not replaced, another name", {"walk", "run"}, {false}, "run.txt", {first, replace, again}},
        {"not replaced, then cancelled",
         {"walk", std::nullopt},
         {false},
         std::nullopt,
         {first, replace, again}},
        {"cancelled", {std::nullopt}, {}, std::nullopt, {first}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScriptedDialogs dialogs;
        for (const std::optional<QString>& name : c.chosen) {
            dialogs.fileAnswers.push_back(name ? std::optional(Path(*name)) : std::nullopt);
        }
        dialogs.replaceAnswers = c.replaceAnswers;
        const std::optional<QString> path =
            platform::ChooseTextFileToSave(dialogs, nullptr, "名称未設定1.txt");
        EXPECT_EQ(path, c.result ? std::optional(Path(*c.result)) : std::nullopt);
        EXPECT_EQ(dialogs.asked, c.asked);
    }
    // Choosing only returns a path and writes nothing, so after every case the existing file still
    // holds "old".
    EXPECT_EQ(Bytes("walk.txt"), "old");
}

}  // namespace
