/*
 * Keeps the commands of both modes in one list and browses it by index, stepping over entries of
 * the other mode. Browsing starts just past the newest entry.
 */
#include "serial/command_history.h"

namespace kivo {

qsizetype CommandHistory::_older_than(qsizetype before, bool hex) const {
    for (qsizetype i = before - 1; i >= 0; --i)
        if (_entries.at(i).hex == hex)
            return i;
    return -1;
}

qsizetype CommandHistory::_newer_than(qsizetype after, bool hex) const {
    for (qsizetype i = after + 1; i < _entries.size(); ++i)
        if (_entries.at(i).hex == hex)
            return i;
    return -1;
}

void CommandHistory::add(const QString& text, bool hex) {
    // Browsing ends even when nothing is stored, and before removeFirst() below can shift the
    // indexes.
    _at = -1;
    if (text.trimmed().isEmpty())
        return;
    // Entries of the other mode in between don't hide a repeat: text A, HEX B, text A stores the
    // second A only once.
    const qsizetype newest = _older_than(_entries.size(), hex);
    if (newest >= 0 && _entries.at(newest).text == text)
        return;
    _entries.append({text, hex});
    if (_entries.size() > CAPACITY)
        _entries.removeFirst();
}

std::optional<QString> CommandHistory::older(const QString& typed, bool hex) {
    // A mode switched while browsing starts the browsing afresh in the new mode.
    if (_at >= 0 && _at_hex != hex)
        _at = -1;
    const qsizetype found = _older_than(_at >= 0 ? _at : _entries.size(), hex);
    // At the oldest command the position stays put, so the next Down goes on from there.
    if (found < 0)
        return std::nullopt;
    if (_at < 0) {
        _typed = typed;
        _at_hex = hex;
    }
    _at = found;
    return _entries.at(found).text;
}

std::optional<QString> CommandHistory::newer(bool hex) {
    if (_at < 0 || _at_hex != hex)
        return std::nullopt;
    const qsizetype found = _newer_than(_at, hex);
    if (found >= 0) {
        _at = found;
        return _entries.at(found).text;
    }
    _at = -1;
    return _typed;
}

} // namespace kivo
