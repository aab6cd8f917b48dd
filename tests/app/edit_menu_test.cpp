// The Edit menu on read-only fields: the Packet Maker's CheckSum and header, and a read-only field of each
// other kind the menu serves. Chosen from the menu or typed, Undo, Cut, Paste and Clear leave the text and
// the clipboard as they were; Copy and Select All still act.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "app/menubar1.hpp"
#include "maker/window1.hpp"
#include "support/test_app.hpp"

namespace {

using testsupport::WaitFor;

// The text operations of a field of any of the kinds the Edit menu serves.
QLineEdit* lineOf(QWidget* field) {
    // An editable combo's text operations go through its line edit. Plain and rich text fields
    // give nullptr here, so the helpers below fall through to their own branches.
    if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(field);
}

QString textOf(QWidget* field) {
    if (QLineEdit* line = lineOf(field)) return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return plain->toPlainText();
    // Anything that is neither a line edit nor plain text is taken to be a QTextEdit; the fields
    // list holds only these kinds.
    return qobject_cast<QTextEdit*>(field)->toPlainText();
}

QString selectedOf(QWidget* field) {
    if (QLineEdit* line = lineOf(field)) return line->selectedText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return plain->textCursor().selectedText();
    return qobject_cast<QTextEdit*>(field)->textCursor().selectedText();
}

// Also forgets the undo history.
void setTextOf(QWidget* field, const QString& text) {
    if (QLineEdit* line = lineOf(field)) {
        line->setText(text);
        // Puts the cursor at the start, so later steps begin from a known position and no
        // selection.
        line->setCursorPosition(0);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        plain->setPlainText(text);
    } else {
        qobject_cast<QTextEdit*>(field)->setPlainText(text);
    }
}

void setReadOnlyOf(QWidget* field, bool readOnly) {
    if (QLineEdit* line = lineOf(field)) {
        line->setReadOnly(readOnly);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        plain->setReadOnly(readOnly);
    } else {
        qobject_cast<QTextEdit*>(field)->setReadOnly(readOnly);
    }
}

void selectAllOf(QWidget* field) {
    if (QLineEdit* line = lineOf(field)) {
        line->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        plain->selectAll();
    } else {
        qobject_cast<QTextEdit*>(field)->selectAll();
    }
}

// A read-only field of each kind that has none in the program's windows, under the shared menus.
class ReadOnlyFields : public QMainWindow {
public:
    // The shared menu bar is installed in this window too, so the Edit items act on its fields
    // when it is in front.
    ReadOnlyFields() {
        MenuBar1::Instance()->InstallIn(this);
        auto* content = new QWidget(this);
        auto* layout = new QVBoxLayout(content);
        // The combo is made editable first, because a non-editable QComboBox has no line edit to
        // make read-only.
        combo->setEditable(true);
        combo->lineEdit()->setReadOnly(true);
        plain->setReadOnly(true);
        rich->setReadOnly(true);
        for (QWidget* field :
             {static_cast<QWidget*>(combo), static_cast<QWidget*>(plain), static_cast<QWidget*>(rich)}) {
            layout->addWidget(field);
        }
        setCentralWidget(content);
    }

    // The fields are created without a parent; adding them to the layout in the constructor places
    // them under the content widget.
    QComboBox* combo = new QComboBox;
    QPlainTextEdit* plain = new QPlainTextEdit;
    QTextEdit* rich = new QTextEdit;
};

class EditMenuTest : public testsupport::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        maker = Window1::ImplicitInstance();
        // The Packet Maker supplies two real read-only fields, and this window supplies the three
        // remaining kinds.
        others = std::make_unique<ReadOnlyFields>();
        others->show();
    }
    void TearDown() override {
        // Before the application object, whose menu entries it shows.
        others.reset();
        AppTest::TearDown();
    }

    // Brings the field's window to the front and gives the field the focus; returns the widget that has it.
    static QWidget* focus(QWidget* field) {
        QWidget* window = field->window();
        // Raising and activating the window is needed because the Edit items act on the focus of
        // the active window.
        window->raise();
        window->activateWindow();
        field->setFocus();
        // Returns nullptr when the window never becomes active or the field never gets focus, so
        // callers can stop with an assertion.
        if (!WaitFor([&] { return QApplication::activeWindow() == window && field->hasFocus(); }))
            return nullptr;
        return QApplication::focusWidget();
    }

    static void trigger(const char* item) { MenuBar1::Instance()->Item(item)->trigger(); }
    // Sends the Ctrl shortcut straight to the focused widget, covering typed keys as well as the
    // menu path.
    static void type(QWidget* focused, Qt::Key key) { QTest::keyClick(focused, key, Qt::ControlModifier); }

    struct Field {
        const char* name;
        QWidget* widget;
    };
    QList<Field> fields() {
        return {{"Packet Maker CheckSum", maker->pkSum},
                {"Packet Maker header", maker->pkHeader},
                {"editable combo with a read-only line", others->combo},
                {"read-only plain text", others->plain},
                {"read-only rich text", others->rich}};
    }

    Window1* maker = nullptr;
    std::unique_ptr<ReadOnlyFields> others;
};

TEST_F(EditMenuTest, ItemsThatWriteLeaveAReadOnlyFieldAndTheClipboardAlone) {
    enum class Before { Nothing, SelectAll, Edit };
    struct Item {
        const char* name;
        Before before;
        std::function<void(QWidget* focused)> run;
    };
    const Item items[] = {
        {"Edit > Paste", Before::Nothing, [](QWidget*) { trigger("EditPaste"); }},
        {"Edit > Cut", Before::SelectAll, [](QWidget*) { trigger("EditCut"); }},
        {"Edit > Clear", Before::SelectAll, [](QWidget*) { trigger("EditClear"); }},
        {"Edit > Undo", Before::Edit, [](QWidget*) { trigger("EditUndo"); }},
        {"Ctrl+V typed", Before::Nothing, [](QWidget* focused) { type(focused, Qt::Key_V); }},
        {"Ctrl+X typed", Before::SelectAll, [](QWidget* focused) { type(focused, Qt::Key_X); }},
        {"Ctrl+Z typed", Before::Edit, [](QWidget* focused) { type(focused, Qt::Key_Z); }},
    };
    for (const Field& field : fields()) {
        for (const Item& item : items) {
            SCOPED_TRACE(std::string(item.name) + " on " + field.name);
            // Each case resets the text to "5A" and the clipboard to "99", so any write by the
            // item shows as a difference.
            setTextOf(field.widget, "5A");
            QApplication::clipboard()->setText("99");
            QWidget* focused = focus(field.widget);
            ASSERT_NE(focused, nullptr);
            // Cut and Clear get a full selection first; otherwise they would have nothing to act
            // on and the check would prove nothing.
            if (item.before == Before::SelectAll) selectAllOf(field.widget);
            if (item.before == Before::Edit) {
                // An undo history, as from edits made before the field became read-only.
                setReadOnlyOf(field.widget, false);
                QTest::keyClick(focused, Qt::Key_End);
                QTest::keyClicks(focused, "7");
                setReadOnlyOf(field.widget, true);
            }
            const QString before = textOf(field.widget);
            // Worked value: typing "7" at the end of "5A" gives "5A7", which Undo would turn back
            // into "5A" if it were allowed to act.
            ASSERT_EQ(before, item.before == Before::Edit ? "5A7" : "5A");

            item.run(focused);
            // Neither the text nor the clipboard may change, for the menu item and for the typed
            // shortcut alike.
            EXPECT_EQ(textOf(field.widget), before);
            EXPECT_EQ(QApplication::clipboard()->text(), "99");
        }
        // Leaves the field holding "0" once all its cases are done.
        setTextOf(field.widget, "0");
    }
}

TEST_F(EditMenuTest, SelectAllAndCopyStillActOnAReadOnlyField) {
    for (const Field& field : fields()) {
        SCOPED_TRACE(field.name);
        setTextOf(field.widget, "5A");
        QApplication::clipboard()->setText("99");
        ASSERT_NE(focus(field.widget), nullptr);
        // Select All must select the whole read-only text.
        trigger("EditSelectAll");
        EXPECT_EQ(selectedOf(field.widget), "5A");
        trigger("EditCopy");
        // Copy replaces "99" on the clipboard with the selection, and the field's text stays
        // unchanged.
        EXPECT_EQ(QApplication::clipboard()->text(), "5A");
        EXPECT_EQ(textOf(field.widget), "5A");
        setTextOf(field.widget, "0");
    }
}

}  // namespace
