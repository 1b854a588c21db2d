/*
 * Builds a row of search controls and turns what the user does in them into four signals without
 * arguments. It does no searching itself: whoever receives query_changed reads the text and the
 * case setting from the public widgets, and count_label is left for others to fill. Enter reaches
 * the same signals as the buttons through an event filter on the field, and Esc through a
 * shortcut.
 */
#include "capture/find_bar.h"

#include "app/constants.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace kivo {

namespace {

QPushButton* bar_button(const QString& text, const QString& tip) {
    // Made without a parent; adding it to the bar's layout hands its ownership to the bar.
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("ghost"));
    button->setToolTip(tip);
    return button;
}

} // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // Under the monitor, as far from it as the command row is.
    row->setContentsMargins(0, 10, 0, 0);
    row->setSpacing(10);

    auto* caption = new QLabel(QStringLiteral("Find"));
    caption->setStyleSheet(
        QStringLiteral("color:%1; font-size:13px; font-weight:700;").arg(palette_colour("txt_sub")));
    row->addWidget(caption);
    field = new QLineEdit;
    field->setAccessibleName(QStringLiteral("Find"));
    field->setPlaceholderText(QStringLiteral("Find in the monitor"));
    field->setMinimumWidth(320);
    caption->setBuddy(field);
    row->addWidget(field);
    previous_btn =
        bar_button(QStringLiteral("Previous"), QStringLiteral("Previous match (Shift+Enter, Shift+F3)"));
    row->addWidget(previous_btn);
    next_btn = bar_button(QStringLiteral("Next"), QStringLiteral("Next match (Enter, F3)"));
    row->addWidget(next_btn);
    case_chk = new QCheckBox(QStringLiteral("Match Case"));
    row->addWidget(case_chk);
    count_label = new QLabel;
    count_label->setStyleSheet(
        QStringLiteral("color:%1; font-size:13px; font-weight:600;").arg(palette_colour("txt_sub")));
    // No accessible name of its own: a label's name is what assistive tools read of it, and
    // here that has to be the count ("3 of 41", "No matches").
    row->addWidget(count_label);
    // Takes up the spare width, which keeps Close at the far end of the row.
    row->addStretch();
    close_btn = bar_button(QStringLiteral("Close"), QStringLiteral("Close the find bar (Esc)"));
    close_btn->setAccessibleName(QStringLiteral("Close Find"));
    row->addWidget(close_btn);

    field->installEventFilter(this);
    // Esc wherever the focus is in the bar.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The default context would claim Esc in the whole window, even with the focus outside the
    // bar.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FindBar::close_requested);
    // textChanged also fires when code sets the text, so filling the field from outside emits
    // query_changed as well.
    connect(field, &QLineEdit::textChanged, this, &FindBar::query_changed);
    connect(case_chk, &QCheckBox::toggled, this, &FindBar::query_changed);
    connect(next_btn, &QPushButton::clicked, this, &FindBar::next_requested);
    connect(previous_btn, &QPushButton::clicked, this, &FindBar::previous_requested);
    connect(close_btn, &QPushButton::clicked, this, &FindBar::close_requested);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Tested as a bit, since a keypad Enter carries a modifier flag of its own beside Shift.
    if (key->modifiers() & Qt::ShiftModifier)
        emit previous_requested();
    else
        emit next_requested();
    // The press is consumed here, so the field does not handle it too and emits no returnPressed.
    return true;
}

} // namespace kivo
