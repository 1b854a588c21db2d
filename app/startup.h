#pragma once

#include "app/constants.h"

#include <QString>

#include <optional>

namespace kivo {

// Creates KivoFiles and KivoFiles/Record with any missing parents.
// Returns the reason when they cannot be created.
std::optional<QString> create_data_folders(const AppDirs& dirs);

// Checks that Qt SerialPort is usable in this process: its meta-object
// resolves and a port object can be made. The library itself is linked at
// build time, so a missing shared library stops the system loader before
// main() runs; this covers what is left to check at run time.
std::optional<QString> serial_library_problem();

} // namespace kivo
