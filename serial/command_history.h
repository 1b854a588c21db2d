#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kivo {

// The commands sent in this run, oldest first, each with the mode it was typed
// in, and where the user is while browsing them with Up and Down. A command
// comes back only in its own mode, so that a HEX command is never sent as text.
// Nothing is kept between runs.
class CommandHistory {
public:
    // The oldest command goes when a new one would pass this.
    static constexpr qsizetype CAPACITY = 100;

    // A command the user submitted, whatever became of it. Blank text is left
    // out, and so is a repeat of the newest command of its mode. Ends browsing.
    void add(const QString& text, bool hex);
    // Up: the next older command of the mode; the first Up keeps `typed`, the
    // text being typed, to come back to. Empty when there is none older.
    std::optional<QString> older(const QString& typed, bool hex);
    // Down: the next newer command of the mode, and past the newest the text
    // that was being typed before browsing. Empty while not browsing.
    std::optional<QString> newer(bool hex);

    qsizetype size() const { return _entries.size(); }

private:
    struct Entry {
        QString text;
        bool hex = false;
    };
    // The index of the nearest command of the mode before `before` (after
    // `after`), or -1.
    qsizetype _older_than(qsizetype before, bool hex) const;
    qsizetype _newer_than(qsizetype after, bool hex) const;

    QList<Entry> _entries;
    // The command shown while browsing, or -1; the mode it was browsed in.
    qsizetype _at = -1;
    bool _at_hex = false;
    QString _typed;
};

} // namespace kivo
