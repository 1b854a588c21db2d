#include "capture/export_dialog.h"

#include <QFileDialog>
#include <QWindow>

namespace kivo {

QString ask_export_path(QWidget* window, const QString& caption, const QString& name, const QString& filter) {
    QFileDialog dialog(nullptr, caption, name, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (window && window->window()->windowHandle()) {
        // Kept above the window by the window manager, and centred on it when shown.
        dialog.winId();
        dialog.windowHandle()->setTransientParent(window->window()->windowHandle());
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace kivo
