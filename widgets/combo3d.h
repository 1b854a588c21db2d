#pragma once

#include <QComboBox>
#include <QStringList>

namespace kivo {

// A non-editable combo box filled with items and a default; its look comes from the window style sheet.
class Combo3D : public QComboBox {
    Q_OBJECT
public:
    explicit Combo3D(const QStringList& items = {}, const QString& default_item = {},
                     QWidget* parent = nullptr);
};

} // namespace kivo
