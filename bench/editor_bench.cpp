// How long the motion editor takes to show a script of many short lines, which is what bounds the line
// count of the files it opens (motion::kMaxScriptLines). Each text is put into the real editor window's
// script area and painted; the time until then is what the user waits before the window answers. Then a
// file at the bound is opened through "Open" as the user would, and left again; "Start" is pressed on
// scripts at the bound, with and without anything to normalise, keys are typed into one (also where Redo
// has steps to keep) and text is pasted into one.
// Run by hand: build/test/bench/editor_bench [rounds]

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "motion/script_file.hpp"
#include "motion/window9.hpp"
#include "support/temp_folder.hpp"
#include "support/test_app.hpp"

namespace {

// A figure of /proc/self/status, in kB.
long statusKb(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) return line.mid(int(std::strlen(field))).trimmed().split(' ')[0].toLong();
    }
    return 0;
}

struct Cost {
    double ms = 0;
    // How far the resident memory rose above what it was before, at its highest while the action ran.
    double peakMb = 0;
};

// Best time of `action` followed by the editor's painting, and the highest rise of memory of any round.
Cost measure(int rounds, QWidget* w, const std::function<void()>& prepare,
             const std::function<void()>& action) {
    qint64 best = -1;
    long peakKb = 0;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        QCoreApplication::processEvents();
        // The kernel's high-water mark starts again from the memory resident now.
        QFile clear("/proc/self/clear_refs");
        if (clear.open(QIODevice::WriteOnly)) clear.write("5");
        clear.close();
        const long before = statusKb("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        action();
        QCoreApplication::processEvents();
        w->grab();
        const qint64 elapsed = clock.nsecsElapsed();
        if (best < 0 || elapsed < best) best = elapsed;
        peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
    }
    return {best / 1e6, peakKb / 1024.0};
}

double bestMs(int rounds, QWidget* w, const std::function<void()>& prepare,
              const std::function<void()>& action) {
    return measure(rounds, w, prepare, action).ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const testsupport::TestApp test = testsupport::NewTestApp();
    testsupport::ScriptedDialogs* answers = test.dialogs;
    Window9* w = Window9::ImplicitInstance();
    w->Show();
    QCoreApplication::processEvents();

    const struct {
        const char* name;
        QString line;
    } shapes[] = {
        {"empty", ""},
        {"Move, 24 servos", "Move(10,x,-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,300)"},
        {"600 characters", QString(600, u'x')},
    };
    std::printf("Shown in the script area (best of %d):\n%16s %10s %10s %12s\n", rounds, "lines of", "lines",
                "ms", "us per line");
    for (const auto& shape : shapes) {
        for (const int lines : {25000, 50000, 100000, 200000, 400000, 1000000}) {
            // No file larger than this is opened at all.
            if (qint64{lines} * (shape.line.size() + 1) > motion::kMaxScriptFileBytes) break;
            const QString text = (shape.line + u'\n').repeated(lines);
            const double ms = bestMs(
                rounds, w, [w] { w->mEF->clear(); }, [w, &text] { w->mEF->setPlainText(text); });
            std::printf("%16s %10d %10.0f %12.2f\n", shape.name, lines, ms, ms * 1000 / lines);
            std::fflush(stdout);
        }
    }

    // A file at the bound, through "Open" (read, checked, shown, the document before it left unchanged)
    // and left again by "New", which compares its text with the file's.
    w->mEF->clear();
    testsupport::TempFolder folder;
    const QString line = "Move(10,x,-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,300)\n";
    QString text = line.repeated(motion::kMaxScriptLines - 1) + "TorqueOFF(x)";
    folder.Put("bound.txt", text.toUtf8());
    const double open = bestMs(
        rounds, w, [] {},
        [w, answers, &folder] {
            answers->fileAnswers.push_back(folder.Path("bound.txt"));
            w->BevelButton2_Action();
        });
    const double leave = bestMs(
        1, w, [] {}, [w] { w->BevelButton1_Action(); });
    std::printf("\nA file of %lld such lines, at the bound: opened and shown in %.0f ms, left in %.0f ms\n",
                static_cast<long long>(motion::kMaxScriptLines), open, leave);
    if (!answers->asked.contains(testsupport::kOpenAsked) || !answers->messages.isEmpty() ||
        w->filenamelv->text() == "bound.txt") {
        std::fprintf(stderr, "the file at the bound was not opened\n");
        return 1;
    }

    // "Start" on a script at the bound, each round on the text shown afresh: the text compared with its
    // normalised form, the stretch that differs rewritten, the script parsed and the window painted.
    const QString move = line.trimmed();
    const QString moveSpaced =
        QStringLiteral("Move(10,\u00A0x,-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,300)");
    const QString separator(QChar::LineSeparator);
    const qsizetype half = motion::kMaxScriptLines / 2;
    const QString spacedLines = (moveSpaced + u'\n').repeated(motion::kMaxScriptLines - 1) + moveSpaced;
    // The caret at the first character that changes takes the other way of rewriting (WriteBackScript).
    const int firstSpace = static_cast<int>(moveSpaced.indexOf(QChar::Nbsp));
    const struct {
        const char* name;
        QString text;
        int caret;
    } starts[] = {
        {"nothing to normalise", (move + u'\n').repeated(motion::kMaxScriptLines - 1) + move, 0},
        {"one line separator (Shift+Return)",
         (move + u'\n').repeated(half - 1) + move + separator + (move + u'\n').repeated(half - 1) + move, 0},
        {"a no-break space in every line", spacedLines, 0},
        {"the same, the caret at the first", spacedLines, firstSpace},
        {"every other break a line separator",
         (move + separator + move + u'\n').repeated(half - 1) + move + separator + move, 0},
    };
    std::printf("\n\"Start\" on a script of %lld lines (best of %d):\n",
                static_cast<long long>(motion::kMaxScriptLines), rounds);
    for (const auto& start : starts) {
        const double ms = bestMs(
            rounds, w,
            [w, &start] {
                w->Timer1->stop();
                w->mEF->setPlainText(start.text);
                QTextCursor caret = w->mEF->textCursor();
                caret.setPosition(start.caret);
                w->mEF->setTextCursor(caret);
            },
            [w] { w->StartPB->click(); });
        if (w->mQueue.size() != motion::kMaxScriptLines ||
            w->mEF->document()->blockCount() != motion::kMaxScriptLines) {
            std::fprintf(stderr, "%s: Start did not queue and show every line\n", start.name);
            return 1;
        }
        std::printf("%36s %8.0f ms\n", start.name, ms);
        std::fflush(stdout);
    }
    w->Timer1->stop();

    const QString atBound = starts[0].text;
    // Keys typed into a script at the bound: each is measured as it lands, and one that would take the
    // script past the bound is taken back.
    const int middle = static_cast<int>(starts[0].text.size() / 2);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int caret;  // -1: the end
        bool refused;
    } keys[] = {
        {"a letter, mid-script", Qt::Key_Z, Qt::NoModifier, middle, false},
        {"Backspace, mid-script", Qt::Key_Backspace, Qt::NoModifier, middle, false},
        {"Return, refused", Qt::Key_Return, Qt::NoModifier, -1, true},
        {"Shift+Return, refused", Qt::Key_Return, Qt::ShiftModifier, -1, true},
    };
    // Beside each, the same key in a plain editor of the same size and text, which holds no bounds.
    QPlainTextEdit plain;
    plain.setFont(w->mEF->font());
    plain.resize(w->mEF->size());
    plain.show();
    std::printf("\nA key typed into a script at the bound, and painted (best of %d):\n%36s %8s %8s\n", rounds,
                "", "ms", "plain");
    for (const auto& key : keys) {
        double ms[2] = {};
        for (QPlainTextEdit* editor : {static_cast<QPlainTextEdit*>(w->mEF), &plain}) {
            editor->setPlainText(starts[0].text);
            const QString before = editor->toPlainText();
            QTextCursor caret = editor->textCursor();
            if (key.caret < 0) {
                caret.movePosition(QTextCursor::End);
            } else {
                caret.setPosition(key.caret);
            }
            editor->setTextCursor(caret);
            ms[editor == &plain] = bestMs(
                rounds, editor->window(), [] {},
                [editor, &key] { QTest::keyClick(editor, key.key, key.modifiers); });
            if (editor == w->mEF && (editor->toPlainText() == before) != key.refused) {
                std::fprintf(stderr, "%s: the key was %s\n", key.name, key.refused ? "taken" : "refused");
                return 1;
            }
        }
        std::printf("%36s %8.2f %8.2f\n", key.name, ms[0], ms[1]);
    }
    plain.hide();

    // A refused key where Redo has steps: each is redone and undone before the key, to be put back after it.
    std::printf("\nReturn refused at the bound with steps to redo (best of %d):\n", rounds);
    for (const int steps : {1, 10, 100}) {
        QTextDocument* document = w->mEF->document();
        w->mEF->setPlainText(starts[0].text);
        for (int step = 0; step < steps; ++step) {
            document->setModified(false);
            QTextCursor edit(document);
            edit.setPosition(middle + step * 100);
            edit.insertText("z");
        }
        while (document->isUndoAvailable()) document->undo();
        w->mEF->moveCursor(QTextCursor::End);
        const double ms = bestMs(
            rounds, w, [] {}, [w] { QTest::keyClick(w->mEF, Qt::Key_Return); });
        int redone = 0;
        for (; document->isRedoAvailable(); ++redone) document->redo();
        if (redone != steps) {
            std::fprintf(stderr, "%d steps to redo: %d kept\n", steps, redone);
            return 1;
        }
        std::printf("%30d steps %8.2f ms\n", steps, ms);
    }

    // The same script where Redo holds six steps of the whole script (Select All, Cut, Paste, three times,
    // then Undo six times): each action beside itself with nothing to redo, and beside a plain editor's
    // key or command. What is refused must leave every step; what is taken clears them, as anywhere.
    {
        QPlainTextEdit plain;
        plain.setFont(w->mEF->font());
        plain.resize(w->mEF->size());
        plain.show();
        const int lastLine = static_cast<int>(atBound.lastIndexOf(u'\n') + 1);
        const auto menu = [w](const char* item, void (QPlainTextEdit::*command)()) {
            return
                [w, item, command] { w->mEF->RunEditCommand(item, [w, command] { (w->mEF->*command)(); }); };
        };
        const struct {
            const char* name;
            // Where the caret is, or the selection starts, and where it ends; -1: the end.
            int start, end;
            // The clipboard when it runs.
            QString clipboard;
            std::function<void()> action;
            std::function<void(QPlainTextEdit*)> plainAction;
            bool changes;  // the text
        } actions[] = {
            {"Return, refused", -1, -1, "", [w] { QTest::keyClick(w->mEF, Qt::Key_Return); },
             [](QPlainTextEdit* e) { QTest::keyClick(e, Qt::Key_Return); }, false},
            {"Escape", -1, -1, "", [w] { QTest::keyClick(w->mEF, Qt::Key_Escape); },
             [](QPlainTextEdit* e) { QTest::keyClick(e, Qt::Key_Escape); }, false},
            {"a letter, mid-script", middle, middle, "", [w] { QTest::keyClick(w->mEF, Qt::Key_Z); },
             [](QPlainTextEdit* e) { QTest::keyClick(e, Qt::Key_Z); }, true},
            {"Edit > Paste of a line, refused", -1, -1, "TorqueON(x)\n",
             menu("EditPaste", &QPlainTextEdit::paste), [](QPlainTextEdit* e) { e->paste(); }, false},
            {"Edit > Cut of the last line", lastLine, -1, "", menu("EditCut", &QPlainTextEdit::cut),
             [](QPlainTextEdit* e) { e->cut(); }, true},
        };
        const auto select = [](QPlainTextEdit* editor, int start, int end) {
            const int last = editor->document()->characterCount() - 1;
            QTextCursor caret = editor->textCursor();
            caret.setPosition(start < 0 ? last : start);
            caret.setPosition(end < 0 ? last : end, QTextCursor::KeepAnchor);
            editor->setTextCursor(caret);
        };
        // Select All, Cut, Paste, three times, then Undo six times.
        const auto sixStepsToRedo = [](QPlainTextEdit* editor) {
            for (int i = 0; i < 3; ++i) {
                editor->selectAll();
                editor->cut();
                editor->paste();
            }
            for (int i = 0; i < 6; ++i) editor->document()->undo();
        };
        std::printf(
            "\nAt the bound, where Redo holds six steps of the whole script (best of %d; memory: the "
            "highest rise while it ran). An edit that is taken clears Redo, which costs a plain editor "
            "as much:\n%36s %10s %10s %10s %10s %10s %10s\n",
            rounds, "", "ms", "no redo", "plain", "plain redo", "MB", "no redo");
        for (const auto& action : actions) {
            Cost costs[2];
            for (const bool withRedo : {true, false}) {
                costs[!withRedo] = measure(
                    rounds, w,
                    [&] {
                        w->mEF->setPlainText(atBound);
                        if (withRedo) sixStepsToRedo(w->mEF);
                        select(w->mEF, action.start, action.end);
                        QApplication::clipboard()->setText(action.clipboard);
                        answers->messages.clear();
                    },
                    action.action);
                if ((w->mEF->toPlainText() != atBound) != action.changes) {
                    std::fprintf(stderr, "%s: the text %s\n", action.name,
                                 action.changes ? "stayed as it was" : "changed");
                    return 1;
                }
                QTextDocument* document = w->mEF->document();
                int redone = 0;
                for (; document->isRedoAvailable(); ++redone) document->redo();
                if (withRedo && !action.changes && redone != 6) {
                    std::fprintf(stderr, "%s: %d steps of Redo kept\n", action.name, redone);
                    return 1;
                }
            }
            double plainMs[2] = {};
            for (const bool withRedo : {false, true}) {
                plainMs[withRedo] = bestMs(
                    rounds, &plain,
                    [&] {
                        plain.setPlainText(atBound);
                        if (withRedo) sixStepsToRedo(&plain);
                        select(&plain, action.start, action.end);
                        QApplication::clipboard()->setText(action.clipboard);
                    },
                    [&] { action.plainAction(&plain); });
            }
            std::printf("%36s %10.2f %10.2f %10.2f %10.2f %10.1f %10.1f\n", action.name, costs[0].ms,
                        costs[1].ms, plainMs[0], plainMs[1], costs[0].peakMb, costs[1].peakMb);
            std::fflush(stdout);
        }
        plain.hide();
    }

    // Pastes into a script at the bound: the check of the script that would result.
    const struct {
        const char* name;
        QString pasted;
        bool refused;
    } pastes[] = {
        {"one line, into the last", "TorqueON(x)", false},
        {"8 MB of line feeds, refused", QString(8 * 1024 * 1024, u'\n'), true},
        // 99000 lines of 226 characters of three bytes: more than a file may hold, the lines within bounds.
        {"67 MB of UTF-8, refused", (QString(226, u'\u3042') + u'\n').repeated(99000), true},
    };
    std::printf("\nPasted into a script at the bound (best of %d):\n", rounds);
    for (const auto& paste : pastes) {
        QApplication::clipboard()->setText(paste.pasted);
        const double ms = bestMs(
            rounds, w,
            [w, answers, &atBound] {
                answers->messages.clear();
                w->mEF->setPlainText(atBound);
                w->mEF->moveCursor(QTextCursor::End);
            },
            [w] { w->mEF->paste(); });
        if (answers->messages.isEmpty() != !paste.refused) {
            std::fprintf(stderr, "%s: the paste was %s\n", paste.name, paste.refused ? "taken" : "refused");
            return 1;
        }
        std::printf("%36s %8.0f ms\n", paste.name, ms);
    }
    return 0;
}
