/*
 * Builds the monitor's right-click menu in one pass and hands it over unshown. The selection and
 * clipboard are read first, since they decide which entries start enabled. A local helper then
 * makes the editing entries, and each is connected straight to the monitor, so a click acts on the
 * text without coming back here.
 */
#include "app/monitor_menu.h"

#include <QAction>
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace kivo {

std::unique_ptr<QMenu> build_monitor_menu(QTextEdit* monitor, QWidget* parent) {
    // Both the returned pointer and parent can delete the menu, so the pointer has to be released
    // while parent is still alive.
    auto menu = std::make_unique<QMenu>(parent);
    menu->setStyleSheet(MONITOR_MENU_STYLE);

    const bool has_selection = monitor->textCursor().hasSelection();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Only text counts: a clipboard holding just an image leaves Paste grey.
    const bool can_paste = clipboard && !clipboard->text().isEmpty();

    const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled) {
        QAction* action = menu->addAction(text);
        action->setShortcut(QKeySequence(key));
        action->setEnabled(enabled);
        return action;
    };

    QAction* undo = add(QStringLiteral("Undo"), QKeySequence::Undo, monitor->document()->isUndoAvailable());
    QObject::connect(undo, &QAction::triggered, monitor, &QTextEdit::undo);
    QAction* redo = add(QStringLiteral("Redo"), QKeySequence::Redo, monitor->document()->isRedoAvailable());
    QObject::connect(redo, &QAction::triggered, monitor, &QTextEdit::redo);
    menu->addSeparator();

    QAction* cut = add(QStringLiteral("Cut"), QKeySequence::Cut, has_selection);
    QObject::connect(cut, &QAction::triggered, monitor, &QTextEdit::cut);
    QAction* copy = add(QStringLiteral("Copy"), QKeySequence::Copy, has_selection);
    QObject::connect(copy, &QAction::triggered, monitor, &QTextEdit::copy);
    QAction* paste = add(QStringLiteral("Paste"), QKeySequence::Paste, can_paste);
    QObject::connect(paste, &QAction::triggered, monitor, &QTextEdit::paste);
    QAction* del = add(QStringLiteral("Delete"), QKeySequence::Delete, has_selection);
    // Removing through the cursor keeps the clipboard as it is, unlike cut.
    QObject::connect(del, &QAction::triggered, monitor,
                     [monitor] { monitor->textCursor().removeSelectedText(); });
    menu->addSeparator();

    QAction* select_all = add(QStringLiteral("Select All"), QKeySequence::SelectAll, true);
    QObject::connect(select_all, &QAction::triggered, monitor, &QTextEdit::selectAll);
    menu->addSeparator();

    // Added without the helper, so it has no shortcut and stays enabled even on an empty monitor.
    // QTextEdit::clear also drops the undo history, so Undo cannot bring the text back.
    QAction* clear_all = menu->addAction(QStringLiteral("Clear All"));
    QObject::connect(clear_all, &QAction::triggered, monitor, &QTextEdit::clear);
    menu->addSeparator();

    QAction* tag = menu->addAction(MONITOR_MENU_TAG);
    tag->setEnabled(false);
    // font() returns a copy, so the changes take effect only once it is set back.
    QFont tag_font = tag->font();
    tag_font.setBold(true);
    tag_font.setPointSize(9);
    tag->setFont(tag_font);

    return menu;
}

} // namespace kivo
