#include "serial/reader/window_thread_slice.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstdint>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kivo {

#ifdef Q_OS_LINUX
namespace {

// The system's own sched_attr layout (its first version); glibc has no wrapper.
struct SchedAttr {
    std::uint32_t size;
    std::uint32_t sched_policy;
    std::uint64_t sched_flags;
    std::int32_t sched_nice;
    std::uint32_t sched_priority;
    std::uint64_t sched_runtime; // for a normal thread: the slice it asks for
    std::uint64_t sched_deadline;
    std::uint64_t sched_period;
};

// Several times the system's usual slice (under 3 ms), within what it grants (100 ms).
constexpr std::uint64_t WINDOW_SLICE_NS = 20'000'000;

} // namespace

void let_short_wakeups_preempt_this_thread() {
    // Only a thread of normal policy: one the user started at real-time or
    // batch priority keeps what it was given.
    if (::sched_getscheduler(0) != SCHED_OTHER)
        return;
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
    if (errno != 0)
        return;
    SchedAttr attr{};
    attr.size = sizeof attr;
    attr.sched_policy = SCHED_OTHER;
    attr.sched_nice = nice;
    attr.sched_runtime = WINDOW_SLICE_NS;
    (void)::syscall(SYS_sched_setattr, 0, &attr, 0);
}
#else
void let_short_wakeups_preempt_this_thread() {}
#endif

} // namespace kivo
