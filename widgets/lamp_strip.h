#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace kivo {

// A row of small captioned lamps, one for each of a few on/off signals (the
// modem lines a device drives): lit while a signal is on, grey while it is
// off, and all faint while the signals are not known.
class LampStrip : public QWidget {
    Q_OBJECT
public:
    explicit LampStrip(const QStringList& captions, QWidget* parent = nullptr);

    // One state for each caption, in order; empty while they are not known.
    void set_states(const std::optional<QList<bool>>& states);
    std::optional<QList<bool>> states() const { return _states; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont _caption_font() const;
    // The states in words, for those who cannot see the lamps.
    void _describe();

    QStringList _captions;
    std::optional<QList<bool>> _states;
};

} // namespace kivo
