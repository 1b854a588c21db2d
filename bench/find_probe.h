#pragma once

#include <QList>
#include <QString>

namespace kivo {
class KivoSerialMonitor;
}

namespace kivo::bench {

// What one search of the find bar took on the monitor as it was then.
struct FindTiming {
    QString query;
    bool match_case = false;
    qint64 monitor_chars = 0;
    double first_ms = -1;    // typing the text to the first match selected (or none found)
    double count_ms = -1;    // to the count done
    int total = 0;           // the count then
    double next_max_ms = -1; // the slowest of a run of Next presses
};

// Searches a monitor kept full while data comes in, as a user does, a few
// seconds apart: the find bar is opened and a text typed in at once, its
// count waited for, Next pressed a few times; a text found nowhere, one where
// case matters, texts found everywhere.
class FindProbe {
public:
    explicit FindProbe(KivoSerialMonitor& window, bool hex);
    // Starts the searches from start_ms into the run, one every gap_ms.
    void schedule(int start_ms, int gap_ms);
    const QList<FindTiming>& timings() const { return _timings; }
    // Whether the count the bar shows now agrees with counting the monitor afresh.
    bool count_agrees(QString* detail) const;

private:
    void search(const QString& query, bool match_case);

    KivoSerialMonitor& _window;
    QList<std::pair<QString, bool>> _queries;
    QList<FindTiming> _timings;
};

// An indented line under the row for each timing.
QString find_timing_line(const FindTiming& timing);

} // namespace kivo::bench
