#pragma once

#include <QString>

namespace kivo {

// Where the program finds its resources and where it writes its files.
struct AppDirChoice {
    QString app_dir;  // returned by _app_dir: APP_DIR and RESOURCE_DIR
    QString real_dir; // recorded executable directory; empty when not packaged
};

// Decides from the executable's own directory whether this is a packaged build
// that keeps its resources in a folder of its own. A macOS application bundle
// (…/Name.app/Contents/MacOS) keeps them in …/Contents/Resources; every other
// layout is a plain build whose resources lie beside the executable.
AppDirChoice choose_app_dir(const QString& executable_dir);

// _app_dir: the choice for the running executable (absolute, links resolved).
AppDirChoice _app_dir();

} // namespace kivo
