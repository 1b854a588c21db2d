/*
 * Writes the arrow and check images into the data folder, then sets a window sheet that refers to
 * them by path. app_dirs() must therefore name the settled folder before this runs.
 */
#include "app/kivo_serial_monitor.h"

#include "app/constants.h"
#include "app/pictograph_fonts.h"
#include "app/window_style.h"

#include <QDir>

namespace kivo {

void KivoSerialMonitor::_style() {
    const QDir data(app_dirs().kivofiles_dir);
    write_arrow_images(data.path());
    write_check_images(data.path());
    setStyleSheet(window_style_sheet({QDir::toNativeSeparators(data.filePath(ARROW_DOWN_FILE)),
                                      QDir::toNativeSeparators(data.filePath(ARROW_UP_FILE)),
                                      QDir::toNativeSeparators(data.filePath(CHECK_FILE)),
                                      pictograph_button_families(WINDOW_FONT_FAMILIES)}));
}

} // namespace kivo
