/*
 * Wraps a port enumeration in a cache that repeats the last good list while a fingerprint of the
 * system's tty devices stays the same, up to a set number of answers. On Linux the fingerprint
 * joins the names under /sys/class/tty with the modification time of /dev; elsewhere there is
 * none, and without one every listing enumerates.
 */
#include "serial/port_list_cache.h"

#include <QtGlobal>

#include <memory>

#ifdef Q_OS_LINUX
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>
#endif

namespace kivo {

PortLister cached_port_lister(PortLister enumerate, DeviceFingerprint fingerprint) {
    struct Cache {
        std::optional<QByteArray> fingerprint;
        std::optional<QStringList> ports;
        int answered = 0;
    };
    // Held by pointer, so copies of the returned lambda share one cache, and the lambda can change
    // it without being mutable.
    auto cache = std::make_shared<Cache>();
    return [enumerate = std::move(enumerate), fingerprint = std::move(fingerprint),
            cache]() -> std::optional<QStringList> {
        // Taken before the enumeration, so a device change during it shows as a different
        // fingerprint at the next listing.
        const std::optional<QByteArray> now = fingerprint ? fingerprint() : std::nullopt;
        if (now && cache->ports && now == cache->fingerprint && cache->answered < PORT_LIST_CACHED_LISTINGS) {
            ++cache->answered;
            return cache->ports;
        }
        // A failure (or an exception) leaves nothing cached, so the next listing asks again.
        cache->ports.reset();
        std::optional<QStringList> ports = enumerate ? enumerate() : std::nullopt;
        if (ports && now) {
            cache->fingerprint = now;
            cache->ports = ports;
            cache->answered = 0;
        }
        return ports;
    };
}

std::optional<QByteArray> tty_devices_fingerprint() {
#ifdef Q_OS_LINUX
    DIR* ttys = ::opendir("/sys/class/tty");
    if (!ttys)
        return std::nullopt;
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(ttys))
        names.emplace_back(entry->d_name);
    ::closedir(ttys);
    // readdir promises no order; unsorted, the same devices could give different fingerprints.
    std::sort(names.begin(), names.end());
    QByteArray print;
    for (const QByteArray& name : names)
        print += name + '/';
    struct stat dev {};
    if (::stat("/dev", &dev) == 0)
        print += QByteArray::number(qint64(dev.st_mtim.tv_sec)) + '.' +
                 QByteArray::number(qint64(dev.st_mtim.tv_nsec));
    return print;
#else
    return std::nullopt;
#endif
}

} // namespace kivo
