#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

namespace kivo {

// A non-editable combo box filled with items and a default; its look comes from the window style sheet.
class Combo3D : public QComboBox {
    Q_OBJECT
public:
    explicit Combo3D(const QStringList& items = {}, const QString& default_item = {},
                     QWidget* parent = nullptr);

    // The closed list follows the current item, and a new value is announced (see the .cpp).
    // The box does this when it hears of its new value; one changed while its signals were
    // blocked needs a call.
    void list_follows_current();

    void hidePopup() override;

private:
    // The value the list last followed.
    QString _followed;
    // The list has just been closed: a value picked in it comes next.
    bool _list_closing = false;
};

} // namespace kivo
