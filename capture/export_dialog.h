#pragma once

#include <QString>

class QWidget;

namespace kivo {

// Asks for the path to export to with the toolkit's save-file dialog: caption, initial
// file name (no folder, the dialog picks its own) and filter. The dialog is modal and
// stays above window and centred on it, but is not its child, so that the window's style
// sheet (which makes every widget's background transparent) does not reach it: it keeps
// the look of the platform's own dialogs under every platform theme. An empty result
// means cancelled.
QString ask_export_path(QWidget* window, const QString& caption, const QString& name, const QString& filter);

} // namespace kivo
