/*
 * Checks the editing menu that build_monitor_menu makes for a QTextEdit. Each test sets up its own
 * edit and parent, builds a menu, looks items up by their visible text, then checks their state or
 * triggers them and reads back the edit and the clipboard. The application's clipboard is shared
 * by all tests, so a test that depends on its content puts that content there first. A menu fixes
 * its enabled states when it is built, so tests build a new one after changing the edit.
 */
#include "app/monitor_menu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

using namespace kivo;

namespace {
// Separators are left out so that an index here lines up with the shortcut list in the order test.
QList<QAction*> items(QMenu& menu) {
    QList<QAction*> result;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            result << action;
    return result;
}

// Matches the whole label exactly and gives null when none fits. Callers dereference the result at
// once, so the text passed must be a label the menu really has.
QAction* item(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

void select_range(QTextEdit& edit, int from, int to) {
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(from);
    // KeepAnchor leaves the anchor at from while the position moves to to. With from equal to to
    // the selection is empty, which enabled_states uses to deselect.
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the selection reaches the edit only through this call.
    edit.setTextCursor(cursor);
}
} // namespace

// The monitor's editing menu: its items, their enabled states and their effects.
class TestMonitorMenu : public QObject {
    Q_OBJECT

private slots:
    void items_in_order_with_shortcuts();
    void enabled_states_data();
    void enabled_states();
    void undo_and_redo_follow_the_history();
    void delete_leaves_the_clipboard_alone();
    void cut_copy_paste_act_on_the_selection();
    void clear_all_empties_text_and_history();
};

void TestMonitorMenu::items_in_order_with_shortcuts() {
    QWidget parent;
    QTextEdit edit;
    const auto menu = build_monitor_menu(&edit, &parent);
    QCOMPARE(menu->parent(), &parent);
    QCOMPARE(menu->styleSheet(), MONITOR_MENU_STYLE);

    QStringList layout;
    for (QAction* action : menu->actions())
        layout << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(layout, (QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All",
                                  "-", "Clear All", "-", QString::fromUtf8("\u26A1 Velmora")}));

    // One entry for each non-separator item, in menu order. The two empty sequences at the end
    // stand for Clear All and the tag, which have no shortcut. The layout check above has already
    // fixed the item count at nine, so the loop stays inside this list.
    const QList<QKeySequence> shortcuts{
        QKeySequence(QKeySequence::Undo),
        QKeySequence(QKeySequence::Redo),
        QKeySequence(QKeySequence::Cut),
        QKeySequence(QKeySequence::Copy),
        QKeySequence(QKeySequence::Paste),
        QKeySequence(QKeySequence::Delete),
        QKeySequence(QKeySequence::SelectAll),
        QKeySequence(),
        QKeySequence(),
    };
    const QList<QAction*> all = items(*menu);
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all[i]->shortcut(), shortcuts[i]);
    // An empty sequence equals another empty one, so without this check the comparisons could pass
    // on a platform with no standard keys.
    QVERIFY(!QKeySequence(QKeySequence::Undo).isEmpty());

    QAction* tag = all.last();
    QVERIFY(!tag->isEnabled());
    QVERIFY(tag->font().bold());
    QCOMPARE(tag->font().pointSize(), 9);
}

void TestMonitorMenu::enabled_states_data() {
    QTest::addColumn<bool>("select");
    QTest::addColumn<QString>("clipboard"); // "text", "empty" or "image"
    // Expected state of Cut, Copy and Delete together; it follows the selection and not the
    // clipboard.
    QTest::addColumn<bool>("selection_items");
    QTest::addColumn<bool>("paste");

    QTest::newRow("nothing selected, text on clipboard") << false << "text" << false << true;
    QTest::newRow("a selection, text on clipboard") << true << "text" << true << true;
    QTest::newRow("a selection, empty clipboard") << true << "empty" << true << false;
    QTest::newRow("nothing selected, image-only clipboard") << false << "image" << false << false;
}

void TestMonitorMenu::enabled_states() {
    QFETCH(bool, select);
    QFETCH(QString, clipboard);
    QFETCH(bool, selection_items);
    QFETCH(bool, paste);

    QClipboard* board = QApplication::clipboard();
    // Removes what an earlier row or test left behind; the "empty" row relies on nothing else
    // being set.
    board->clear();
    if (clipboard == QLatin1String("text")) {
        board->setText(QStringLiteral("pasted"));
    } else if (clipboard == QLatin1String("image")) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        board->setImage(image);
        // Confirms that the image brings no text along, so a disabled Paste can only come from the
        // missing text.
        QVERIFY(board->text().isEmpty());
    }

    QWidget parent;
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("OK\nERROR\n"));
    if (select)
        select_range(edit, 0, 2);

    const auto menu = build_monitor_menu(&edit, &parent);
    QCOMPARE(item(*menu, "Cut")->isEnabled(), selection_items);
    QCOMPARE(item(*menu, "Copy")->isEnabled(), selection_items);
    QCOMPARE(item(*menu, "Delete")->isEnabled(), selection_items);
    QCOMPARE(item(*menu, "Paste")->isEnabled(), paste);
    QVERIFY(item(*menu, "Select All")->isEnabled());
    QVERIFY(item(*menu, "Clear All")->isEnabled());
    QVERIFY(!item(*menu, QString::fromUtf8("\u26A1 Velmora"))->isEnabled());

    // The states are taken when the menu is built and stay as they are.
    select_range(edit, 0, select ? 0 : 2);
    // The selection has just been flipped, so an item that followed the edit live would now show
    // the opposite state.
    QCOMPARE(item(*menu, "Copy")->isEnabled(), selection_items);
}

void TestMonitorMenu::undo_and_redo_follow_the_history() {
    QWidget parent;
    QTextEdit edit;
    {
        const auto menu = build_monitor_menu(&edit, &parent);
        QVERIFY(!item(*menu, "Undo")->isEnabled());
        QVERIFY(!item(*menu, "Redo")->isEnabled());
    }
    // Inserting through a cursor records an undo step, whereas setPlainText would reset the
    // history.
    edit.textCursor().insertText(QStringLiteral("received"));
    {
        const auto menu = build_monitor_menu(&edit, &parent);
        QVERIFY(item(*menu, "Undo")->isEnabled());
        QVERIFY(!item(*menu, "Redo")->isEnabled());
        item(*menu, "Undo")->trigger();
        QCOMPARE(edit.toPlainText(), QString());
    }
    {
        // The undo above created the redo step, and only a menu built after it can offer Redo.
        const auto menu = build_monitor_menu(&edit, &parent);
        QVERIFY(item(*menu, "Redo")->isEnabled());
        item(*menu, "Redo")->trigger();
        QCOMPARE(edit.toPlainText(), QStringLiteral("received"));
    }
}

void TestMonitorMenu::delete_leaves_the_clipboard_alone() {
    QApplication::clipboard()->setText(QStringLiteral("keep me"));
    QWidget parent;
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("OK\nERROR\n"));
    // In "OK\nERROR\n" the range 3 to 8 is exactly "ERROR"; both line breaks lie outside it, so
    // "OK\n\n" remains.
    select_range(edit, 3, 8);

    const auto menu = build_monitor_menu(&edit, &parent);
    item(*menu, "Delete")->trigger();
    QCOMPARE(edit.toPlainText(), QStringLiteral("OK\n\n"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("keep me"));
}

void TestMonitorMenu::cut_copy_paste_act_on_the_selection() {
    QWidget parent;
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("alpha beta"));

    select_range(edit, 0, 5);
    item(*build_monitor_menu(&edit, &parent), "Copy")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("alpha"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("alpha beta"));

    // Characters 6 to 10 are "beta"; the space at 5 stays, which leaves "alpha " for the paste
    // step.
    select_range(edit, 6, 10);
    item(*build_monitor_menu(&edit, &parent), "Cut")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("beta"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("alpha "));

    // Pasting over "alpha" replaces it with the "beta" that Cut put on the clipboard, and the
    // trailing space survives.
    select_range(edit, 0, 5);
    item(*build_monitor_menu(&edit, &parent), "Paste")->trigger();
    QCOMPARE(edit.toPlainText(), QStringLiteral("beta "));

    item(*build_monitor_menu(&edit, &parent), "Select All")->trigger();
    QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("beta "));
}

void TestMonitorMenu::clear_all_empties_text_and_history() {
    QWidget parent;
    QTextEdit edit;
    edit.textCursor().insertText(QStringLiteral("line one\n"));
    // Makes sure there is a history to lose; otherwise the final Undo check would pass without
    // Clear All doing anything.
    QVERIFY(edit.document()->isUndoAvailable());

    item(*build_monitor_menu(&edit, &parent), "Clear All")->trigger();
    QCOMPARE(edit.toPlainText(), QString());
    const auto menu = build_monitor_menu(&edit, &parent);
    QVERIFY(!item(*menu, "Undo")->isEnabled());
}

QTEST_MAIN(TestMonitorMenu)
#include "tst_monitor_menu.moc"
