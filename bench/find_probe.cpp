/*
 * Times the find bar on a live monitor and afterwards checks its count. schedule() queues one
 * timer per entry in _queries; when it fires, search() types the text, waits in a nested event
 * loop for the count and appends a FindTiming. count_agrees() takes its query from whatever the
 * bar still holds, so it belongs after the last search.
 */
#include "bench/find_probe.h"

#include "app/kivo_serial_monitor.h"
#include "capture/find_bar.h"
#include "capture/find_text.h"
#include "capture/monitor_find.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace kivo::bench {

FindProbe::FindProbe(KivoSerialMonitor& window, bool hex) : _window(window) {
    // A text found nowhere (the whole monitor searched), one that differs in
    // case only, one character found everywhere, and last a text in every
    // filler line, whose count the drops of old lines then take down while
    // the row goes on, to be checked at its end.
    _queries = {{QStringLiteral("not in the monitor"), false},
                {QStringLiteral("FILLER"), true},
                {QStringLiteral("e"), false},
                {QStringLiteral("filler"), false}};
    // Put in front so that "filler" stays last, the query count_agrees() then finds still in the
    // bar.
    if (hex)
        _queries.prepend({QStringLiteral("0e 15"), false});
}

void FindProbe::schedule(int start_ms, int gap_ms) {
    // With start and gap both 3000, four queries run at 3, 6, 9 and 12 s. The lambdas keep a
    // pointer to this probe, so it must still exist when they fire.
    for (qsizetype i = 0; i < _queries.size(); ++i)
        QTimer::singleShot(start_ms + int(i) * gap_ms, &_window,
                           [this, i] { search(_queries.at(i).first, _queries.at(i).second); });
}

void FindProbe::search(const QString& query, bool match_case) {
    auto* find = _window.findChild<MonitorFind*>();
    FindBar* bar = _window.find_bar;
    find->open();
    bar->case_chk->setChecked(match_case);
    FindTiming timing;
    timing.query = query;
    timing.match_case = match_case;
    timing.monitor_chars = _window.monitor->document()->characterCount() - 1;
    QElapsedTimer clock;
    bool counted = false;
    // Connected before the text is set, so that a count finishing inside setText() is noted too;
    // only the first signal sets count_ms.
    const QMetaObject::Connection done = QObject::connect(find, &MonitorFind::counted, [&] {
        if (!counted)
            timing.count_ms = double(clock.nsecsElapsed()) / 1e6;
        counted = true;
    });
    clock.start();
    bar->field->setText(query); // as a paste: the search runs at once
    timing.first_ms = double(clock.nsecsElapsed()) / 1e6;
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        // Data can go on arriving while this waits. After 5 s it gives up, and count_ms then stays
        // -1 if no count came.
        if (counted || clock.elapsed() > 5000)
            wait.quit();
    });
    poll.start(1);
    wait.exec();
    // The lambda refers to locals of this call, so it must not stay connected after it.
    QObject::disconnect(done);
    timing.total = find->count().total();
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer next;
        next.start();
        find->next();
        timing.next_max_ms = std::max(timing.next_max_ms, double(next.nsecsElapsed()) / 1e6);
    }
    _timings.append(timing);
}

bool FindProbe::count_agrees(QString* detail) const {
    auto* find = _window.findChild<MonitorFind*>();
    // Without an open bar and a finished count there is nothing to compare, and detail is left
    // untouched.
    if (!find->is_open() || !find->count().counted())
        return false;
    const QString query = _window.find_bar->field->text();
    const FindQuery fresh{query,
                          _window.find_bar->case_chk->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive};
    const QTextDocument& document = *_window.monitor->document();
    int total = 0;
    visit_matches(document, fresh, 0, document.characterCount() - 1, [&total](const TextMatch&) {
        ++total;
        return true;
    });
    *detail = QStringLiteral("\"%1\": the bar counts %2, afresh %3 (%4)")
                  .arg(query)
                  .arg(find->count().total())
                  .arg(total)
                  .arg(_window.find_bar->count_label->text());
    return total == find->count().total();
}

// A count that never came prints as -1.0 ms.
QString find_timing_line(const FindTiming& timing) {
    return QStringLiteral("  find \"%1\"%2 in %3 characters: first match %4 ms, count %5 ms (%6 matches), "
                          "Next at most %7 ms")
        .arg(timing.query, timing.match_case ? QStringLiteral(" (case)") : QString())
        .arg(timing.monitor_chars)
        .arg(timing.first_ms, 0, 'f', 1)
        .arg(timing.count_ms, 0, 'f', 1)
        .arg(timing.total)
        .arg(timing.next_max_ms, 0, 'f', 1);
}

} // namespace kivo::bench
